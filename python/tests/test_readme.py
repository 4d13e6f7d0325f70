"""The README's Python example runs as shown and prints what the README says it prints."""

import subprocess
import sys
from pathlib import Path

README = Path(__file__).resolve().parents[2] / "README.md"


def test_the_readme_example_prints_what_it_shows():
    text = README.read_text()
    start = text.index("$ /usr/bin/python3 - <<'END'\n") + len("$ /usr/bin/python3 - <<'END'\n")
    end = text.index("\nEND\n", start)
    shown = text[end + len("\nEND\n"):].splitlines()[0]
    run = subprocess.run([sys.executable, "-"], input=text[start:end], capture_output=True,
                         text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == shown


def test_the_notebook_example_prints_what_it_shows(tmp_path):
    """The README's notebook-style script, with tqdm and pandas and a local Dask cluster, on the
    demo scenes (rendered as make demo renders them), prints the lines the README shows."""
    from conftest import render_scenes

    text = README.read_text()
    start = text.index("```python\n# walkways.py\n") + len("```python\n")
    end = text.index("```\n", start)
    shown_start = text.index("```\n", end + 4) + len("```\n")
    shown = text[shown_start:text.index("```\n", shown_start)]
    demo = tmp_path / "build" / "test-scenes" / "demo"
    demo.mkdir(parents=True)
    render_scenes(demo, 24, seed=1)
    (tmp_path / "walkways.py").write_text(text[start:end])
    run = subprocess.run([sys.executable, "walkways.py"], cwd=tmp_path, capture_output=True,
                         text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout == shown
