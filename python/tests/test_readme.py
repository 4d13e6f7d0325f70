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
