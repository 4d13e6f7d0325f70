"""The public names' docstrings: numpydoc's sections (as scikit-image writes them), a Parameters
section naming exactly the parameters the callable takes, and Examples that run as written."""

import doctest
import inspect
import re

import pytest

import trellon
import trellon.dask_batch

PUBLIC = {f"trellon.{name}": getattr(trellon, name) for name in trellon.__all__
          if inspect.isclass(getattr(trellon, name)) or callable(getattr(trellon, name))}
PUBLIC.update({f"trellon.Estimator.{name}": getattr(trellon.Estimator, name)
               for name in ("estimate", "estimate_file", "estimate_many", "evidence")})
PUBLIC.update({f"trellon.dask_batch.{name}": getattr(trellon.dask_batch, name)
               for name in ("run", "run_pictures", "BatchOutcome", "main")})
# Type names (a Literal, a TypedDict) and named tuples have fields, not parameters.
PUBLIC.pop("trellon.Method")
# main reports every failure by its exit status.
RAISES_NOTHING = {"trellon.dask_batch.main"}
FIELDS = {"trellon.Record", "trellon.Estimate", "trellon.PathEstimate", "trellon.FrameEstimate",
          "trellon.Score", "trellon.dask_batch.BatchOutcome"}


def sections(doc):
    """{title: body} of a numpydoc docstring (a title line underlined by as many dashes)."""
    found = {}
    parts = re.split(r"^(\w[\w ]*)\n-+\n", inspect.cleandoc(doc), flags=re.M)
    for title, body in zip(parts[1::2], parts[2::2]):
        found[title] = body
    return found


def documented_parameters(body):
    """The names a Parameters section documents ("a, b : int" documents a and b)."""
    names = []
    for line in body.splitlines():
        if line and not line[0].isspace():
            names += [n.strip().lstrip("*") for n in line.split(" : ")[0].split(",")]
    return names


def parameters(thing):
    """The parameters the callable takes: from its signature, or from the first line pybind11
    writes into an extension function's docstring."""
    if inspect.isclass(thing) and "pybind11" in type(thing).__name__:
        thing = thing.__init__
    try:
        signature = inspect.signature(thing)
        names = list(signature.parameters)
    except ValueError:
        first = thing.__doc__.splitlines()[0]
        names = re.findall(r"(\w+): ", first[first.index("(") + 1:first.rindex("->")])
    return [n for n in names if n not in ("self", "cls")]


@pytest.mark.parametrize("name", sorted(PUBLIC))
def test_docstrings_have_numpydoc_sections(name):
    thing = PUBLIC[name]
    found = sections(thing.__doc__ or "")
    wanted = {"Examples"}
    if name in FIELDS:
        wanted.add("Attributes")
    elif inspect.isclass(thing):
        wanted |= {"Parameters", "Raises"}
    else:
        wanted |= {"Returns"} if name in RAISES_NOTHING else {"Returns", "Raises"}
        if parameters(thing):
            wanted.add("Parameters")
    assert wanted <= found.keys(), f"{name} lacks {sorted(wanted - found.keys())}"
    if "Parameters" in found:
        assert documented_parameters(found["Parameters"]) == parameters(thing)


@pytest.mark.parametrize("name", sorted(PUBLIC))
def test_examples_run_as_written(name, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # the examples write their pictures into the working folder
    test = doctest.DocTestParser().get_doctest(PUBLIC[name].__doc__, {}, name, None, 0)
    assert test.examples, f"{name} has no example"
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    report = []
    runner.run(test, out=report.append)
    assert runner.failures == 0, "".join(report)


def test_method_parameters_name_every_method():
    """Each `method : {...}` entry names every method of trellon.METHODS, in order: a method added
    to the runtime alone fails here until the docstrings name it."""
    every = ", ".join(f"'{name}'" for name in trellon.METHODS)
    listed = {(name, choices) for name, thing in PUBLIC.items()
              for choices in re.findall(r"^\s*method : \{([^}]*)\}", thing.__doc__ or "", re.M)}
    assert listed, "no docstring lists the methods"
    assert sorted(entry for entry in listed if entry[1] != every) == []
