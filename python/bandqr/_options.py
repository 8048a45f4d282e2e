# SPDX-License-Identifier: BSD-3-Clause
"""The option table of the compiled core (options/optionTable.h), read once
per process: the name-value options of hybrid, regparam, tikhonov and gkb,
their kinds, defaults, bounds, words and help lines, the same table the
toolbox reads through the module bandqrOptions.  _choice makes the checks
of hybrid's and regparam's options from it, one per kind."""
from . import _core

__all__ = []

# Each row a dict: name, kind, default, low, high, low_open, high_open, cap,
# words, functions, hosts, what, what_python.
TABLE = tuple(_core.option_table())


def rows_of(function, host="python"):
    """The rows of the options that function (without a prefix: 'hybrid')
    takes in host ('python' or 'matlab'), in the table's order."""
    return [row for row in TABLE if function in row["functions"] and host in row["hosts"]]


def default_of(row):
    """The default of a row as Python gives it: None where the function
    decides, an int for a count, else the table's number, text or bool."""
    value = row["default"]
    if row["kind"] == "integer" and isinstance(value, float):
        return int(value)
    return value
