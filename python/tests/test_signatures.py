"""The signatures the stubs and the README show are the module's own. stubtest compares the stubs
with the package's Python functions but cannot read an extension function's parameters, so these
are compared here with the signature pybind11 writes into each docstring."""

import ast
import inspect
import re
from pathlib import Path

import pytest

import trellon
import trellon.dask_batch

README = Path(__file__).resolve().parents[2] / "README.md"
NO_DEFAULT = inspect.Parameter.empty


def extension_parameters(thing):
    """[(name, default)] from the first line of a pybind11 docstring:
    "name(self: ..., a: int, b: str = 'x') -> ..."."""
    first = thing.__doc__.splitlines()[0]
    inner = first[first.index("(") + 1:first.rindex(") ->")]
    found = []
    for part in filter(None, inner.split(", ")):
        name, _, rest = part.partition(": ")
        default = rest.split(" = ", 1)[1] if " = " in rest else None
        found.append((name, NO_DEFAULT if default is None else ast.literal_eval(default)))
    return [p for p in found if p[0] != "self"]


def parameters(thing):
    if inspect.isclass(thing) and "pybind11" in type(thing).__name__:
        thing = thing.__init__
    if inspect.isclass(thing) and hasattr(thing, "_fields"):
        return [(name, NO_DEFAULT) for name in thing._fields]
    try:
        signature = inspect.signature(thing)
    except ValueError:
        return extension_parameters(thing)
    return [(n, p.default) for n, p in signature.parameters.items() if n not in ("self", "cls")]


def stub_parameters(function):
    """[(name, default)] of a function in a stub file."""
    args = function.args
    plain = args.posonlyargs + args.args
    defaults = [NO_DEFAULT] * (len(plain) - len(args.defaults)) + args.defaults
    found = [(a.arg, d if d is NO_DEFAULT else ast.literal_eval(d))
             for a, d in zip(plain, defaults)]
    found += [(a.arg, NO_DEFAULT if d is None else ast.literal_eval(d))
              for a, d in zip(args.kwonlyargs, args.kw_defaults)]
    return [p for p in found if p[0] != "self"]


def extension_stub():
    """{qualified name: stub function} of trellon/_trellon.pyi as the package installs it."""
    tree = ast.parse((Path(trellon.__file__).parent / "_trellon.pyi").read_text())
    functions = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            functions[node.name] = node
        elif isinstance(node, ast.ClassDef):
            for member in node.body:
                if isinstance(member, ast.FunctionDef):
                    functions[f"{node.name}.{member.name}"] = member
    return functions


EXTENSION = ["Estimator.__init__", "Estimator.estimate", "Estimator.estimate_file",
             "Estimator.estimate_many", "Estimator.evidence", "read_ground_truth", "picture_list",
             "batch", "accuracy_curve", "detect_line_segments"]


@pytest.mark.parametrize("name", EXTENSION)
def test_the_extension_stub_has_the_modules_parameters(name):
    runtime = trellon._trellon
    for part in name.split("."):
        runtime = getattr(runtime, part)
    assert stub_parameters(extension_stub()[name]) == extension_parameters(runtime)


def readme_calls():
    """(what, the callable, [(name, default)]) for every call the README shows in backquotes:
    `trellon.batch(folder, jobs=None)`, `estimator.evidence()`."""
    text = README.read_text()
    calls = []
    for match in re.finditer(r"`((?:trellon|estimator)\.[\w.]+)\(([^`]*)\)`", text):
        what, shown = match.group(1), " ".join(match.group(2).split())
        thing = trellon.Estimator if what.startswith("estimator.") else trellon
        for part in what.split(".")[1:]:
            thing = getattr(thing, part)
        arguments = []
        for argument in filter(None, shown.split(", ")):
            name, _, default = argument.partition("=")
            arguments.append((name, ast.literal_eval(default) if default else NO_DEFAULT))
        calls.append((what, thing, arguments))
    return calls


def test_the_readmes_calls_have_the_modules_parameters():
    calls = readme_calls()
    assert len(calls) > 10  # the README's Python section was found
    for what, thing, shown in calls:
        actual = parameters(thing)
        # The README may leave parameters out, but names the others in order, with their defaults.
        assert [p for p in actual if p[0] in dict(shown)] == shown, what
