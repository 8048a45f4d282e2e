# SPDX-License-Identifier: BSD-3-Clause
"""The option table: the functions take the options it lists for them and
no other, with its defaults; the checks say its lines; the toolbox reads the
same table."""
import inspect
import json

import numpy as np
import pytest

import bandqr
from bandqr import _core
from bandqr._choice import HYBRID_OPTIONS, REGPARAM_OPTIONS
from bandqr._options import TABLE, default_of, rows_of

FUNCTIONS = {"hybrid": bandqr.hybrid, "regparam": bandqr.regparam, "tikhonov": bandqr.tikhonov, "gkb": bandqr.gkb}
NAMES = {row["name"] for row in TABLE}


def _parameters(function):
    return inspect.signature(inspect.unwrap(function)).parameters


@pytest.mark.parametrize("name", FUNCTIONS)
def test_each_function_takes_its_options_of_the_table_with_their_defaults(name):
    parameters = _parameters(FUNCTIONS[name])
    mine = {row["name"]: row for row in rows_of(name)}
    assert mine, name
    for option, row in mine.items():
        assert option in parameters, (name, option)
        assert parameters[option].default == default_of(row), (name, option)
    for option in NAMES - set(mine):
        assert option not in parameters, (name, option)


@pytest.mark.parametrize("name, call", [
    ("hybrid", lambda **o: bandqr.hybrid(np.eye(3), np.ones(3), 2, "gcv", **o)),
    ("regparam", lambda **o: bandqr.regparam([1.0, 2.0], [0.5, 0.5], [1.0, 2.0, 3.0], "lower", "gcv", **o)),
])
def test_options_of_other_functions_are_refused_by_name(name, call):
    for option in sorted(NAMES - {row["name"] for row in rows_of(name)}):
        with pytest.raises(TypeError, match=f"^{name}: unknown option '{option}'; the options are "
                                            f"{', '.join(row['name'] for row in rows_of(name))}$"):
            call(**{option: 1})


# A value of each kind that its check refuses by the table's line.
BAD = {"positive": -1.0, "interval": -1.0, "integer": -7, "range": (2.0, 1.0), "text": "nope",
       "switchOrText": "nope", "penalty": "nope", "basis": np.ones((2, 2, 2)), "imageSize": (0, 3)}


@pytest.mark.parametrize("accepted, function", [(HYBRID_OPTIONS, "hybrid"), (REGPARAM_OPTIONS, "regparam")])
def test_checks_say_the_lines_of_the_table(accepted, function):
    for row in rows_of(function):
        default, check = accepted[row["name"]]
        assert default == default_of(row)
        if row["kind"] not in BAD:
            continue
        with pytest.raises((TypeError, ValueError)) as raised:
            check(BAD[row["kind"]])
        assert str(raised.value).startswith(f"{row['name']} must be {row['what_python']}"), str(raised.value)


def test_a_count_above_its_cap_means_the_cap():
    row = next(r for r in rows_of("hybrid") if r["name"] == "window")
    assert HYBRID_OPTIONS["window"][1](10 ** 30) == int(row["cap"])
    with pytest.raises(ValueError, match=r"^rows must be a positive integer, the number of data \(at most 2\*\*53\)"):
        REGPARAM_OPTIONS["rows"][1](2 ** 53 + 1)


def test_the_toolbox_reads_the_same_table(octave):
    text = octave("T = bandqrOptions(); disp(jsonencode(T));")
    matlab = json.loads(text.strip().splitlines()[-1])
    table = _core.option_table()
    assert [t["name"] for t in matlab] == [row["name"] for row in table]
    for t, row in zip(matlab, table):
        assert t["kind"] == row["kind"] and t["what"] == row["what"] and t["whatPython"] == row["what_python"]
        assert t["functions"].split(",") == list(row["functions"])
        assert t["hosts"].split(",") == list(row["hosts"])
        assert (t["words"].split(",") if t["words"] else []) == list(row["words"])
        assert (t["low"], t["lowOpen"], t["highOpen"], t["cap"]) == \
            (row["low"], row["low_open"], row["high_open"], row["cap"])
        assert t["high"] == row["high"] or (t["high"] is None and row["high"] == float("inf"))
        default = row["default"]
        if default is None:
            assert t["defaultKind"] == "none" and t["default"] == []
        elif isinstance(default, bool):
            assert t["defaultKind"] == "logical" and t["default"] == int(default)
        else:
            assert t["default"] == default
