# SPDX-License-Identifier: BSD-3-Clause
"""The package's types: the stub's signatures are the functions', and mypy
checks a user's script against the package (passes it, and catches the
mistakes a user makes)."""
import ast
import importlib.util
import inspect
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import bandqr

HERE = Path(__file__).resolve().parent
PACKAGE = Path(bandqr.__file__).resolve().parent


def _stub_functions():
    tree = ast.parse((PACKAGE / "__init__.pyi").read_text())
    return {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}


def test_the_package_is_typed():
    assert (PACKAGE / "py.typed").is_file() and (PACKAGE / "__init__.pyi").is_file()


def test_the_stub_has_every_public_function_with_its_signature():
    stubs = _stub_functions()
    functions = [name for name in bandqr.__all__ if inspect.isfunction(getattr(bandqr, name))]
    assert sorted(stubs) == sorted(functions)
    kinds = {"posonlyargs": inspect.Parameter.POSITIONAL_ONLY, "args": inspect.Parameter.POSITIONAL_OR_KEYWORD,
             "kwonlyargs": inspect.Parameter.KEYWORD_ONLY}
    for name, node in stubs.items():
        declared = [(a.arg, kinds[group]) for group in ("posonlyargs", "args", "kwonlyargs")
                    for a in getattr(node.args, group)]
        if node.args.kwarg is not None:
            declared.append((node.args.kwarg.arg, inspect.Parameter.VAR_KEYWORD))
        defaults = len(node.args.defaults) + sum(d is not None for d in node.args.kw_defaults)
        signature = inspect.signature(getattr(bandqr, name)).parameters.values()
        assert declared == [(p.name, p.kind) for p in signature], name
        assert defaults == sum(p.default is not p.empty for p in signature), name


def _mypy(script, tmp_path):
    if importlib.util.find_spec("mypy") is None:
        pytest.skip("mypy is not installed (Debian: mypy)")
    environment = dict(os.environ)
    environment.pop("MYPYPATH", None)
    if "site-packages" not in PACKAGE.parts and "dist-packages" not in PACKAGE.parts:
        environment["MYPYPATH"] = str(PACKAGE.parent)      # the build tree's package
    run = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--cache-dir", str(tmp_path / "cache"),
                          "--no-error-summary", str(HERE / "typing" / script)],
                         capture_output=True, text=True, env=environment, cwd=tmp_path)
    return run.returncode, run.stdout + run.stderr


def test_mypy_passes_a_users_script(tmp_path):
    code, output = _mypy("user_script.py", tmp_path)
    assert code == 0 and output.strip() == "", output


def test_mypy_catches_a_users_mistakes(tmp_path):
    code, output = _mypy("user_mistakes.py", tmp_path)
    marked = [i + 1 for i, line in enumerate((HERE / "typing" / "user_mistakes.py").read_text().splitlines())
              if line.rstrip().endswith("# error")]
    reported = sorted({int(m) for m in re.findall(r"user_mistakes\.py:(\d+): error", output)})
    assert code == 1 and reported == marked, output
