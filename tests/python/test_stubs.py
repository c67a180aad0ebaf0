"""Every public name of the package has a docstring, and the extension's stubs list exactly its members."""
import ast
import inspect
import pathlib

import orvalisx
from orvalisx import _orvalisx


def stub_classes():
    """{class name: set of member names} of _orvalisx.pyi, members of stub-only bases included."""
    tree = ast.parse(pathlib.Path(orvalisx.__file__).with_name("_orvalisx.pyi").read_text())
    own, bases = {}, {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            own[node.name] = {n.target.id if isinstance(n, ast.AnnAssign) else n.name for n in node.body
                              if isinstance(n, (ast.FunctionDef, ast.AnnAssign))}
            bases[node.name] = [b.id for b in node.bases]

    def members(name):
        result = set(own[name])
        for base in bases[name]:
            result |= members(base)
        return result

    functions = {n.name for n in tree.body if isinstance(n, ast.FunctionDef)}
    return {name: members(name) for name in own if not name.startswith("_")}, functions


def runtime_members(name):
    cls = getattr(_orvalisx, name)
    members = {m for m in dir(cls) if not m.startswith("_")}
    members |= {m for m in ("__call__", "__len__") if m in vars(cls)}
    return members | ({"__init__"} if name != "Control" else set())  # Control is made by its subclasses only


def test_the_stubs_list_every_class_function_and_member_of_the_extension():
    classes, functions = stub_classes()
    runtime_classes = {n for n, v in vars(_orvalisx).items() if inspect.isclass(v) and not n.startswith("__")}
    runtime_functions = {n for n, v in vars(_orvalisx).items() if callable(v) and not inspect.isclass(v)
                         and not n.startswith("__")}
    assert set(classes) == runtime_classes
    assert functions == runtime_functions
    for name, members in classes.items():
        assert members == runtime_members(name), name


def test_every_public_name_has_a_docstring():
    missing = []
    for name in orvalisx.__all__:
        value = getattr(orvalisx, name)
        if not (value.__doc__ or "").strip():
            missing.append(name)
        if inspect.isclass(value):
            for member, attribute in vars(value).items():
                if member.startswith("_") and member != "__call__":  # the class's docstring tells __init__
                    continue
                if callable(attribute) or isinstance(attribute, property):
                    if not (getattr(attribute, "__doc__", "") or "").strip():
                        missing.append(f"{name}.{member}")
    assert missing == []
