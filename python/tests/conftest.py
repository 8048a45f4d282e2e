# SPDX-License-Identifier: BSD-3-Clause
"""What the tests share: exact comparison of doubles, the C++ results of the
fixture program (BANDQR_FIXTURES), and the Octave build of the modules
(BANDQR_OCTAVE_CLI, BANDQR_OCTAVE_DIR, BANDQR_TOOLBOX_DIR), which CTest
passes in; the tests that need them skip where they are not given."""
import json
import os
import subprocess
import threading
import time

import numpy as np
import pytest


def same_doubles(actual, expected):
    """Equal shapes and equal bits, so +0 and -0 differ; any NaN equals any NaN."""
    actual, expected = np.asarray(actual, dtype=np.float64), np.asarray(expected, dtype=np.float64)
    if actual.shape != expected.shape:
        return False
    nan = np.isnan(actual)
    if not np.array_equal(nan, np.isnan(expected)):
        return False
    return np.array_equal(actual.view(np.uint64)[~nan], expected.view(np.uint64)[~nan])


def assert_same(actual, expected, what=""):
    assert same_doubles(actual, expected), f"{what}: {actual!r} is not bit for bit {expected!r}"


def hex_list(values):
    """values as an Octave cell of hex strings, for hex2num: the same doubles."""
    return "{" + ",".join(f"'{v:016x}'" for v in np.asarray(values, dtype=np.float64).view(np.uint64)) + "}"


def spin(seconds=None, until=None):
    """Times at which a Python loop went round, for that long or until
    until() is false."""
    times = []
    stop = time.perf_counter() + (seconds or 0.0)
    while (until() if until else time.perf_counter() < stop):
        times.append(time.perf_counter())
    return np.array(times)


def assert_lets_python_run(call):
    """While call() (some tenths of a second) runs on another thread, a
    Python loop here must go round about as often as it does alone: a call
    that held the GIL would let it in only now and then (1 in 100 or so)."""
    alone = spin(0.05)
    alone = (len(alone) - 1) / (alone[-1] - alone[0])
    window = []

    def timed():
        window.append(time.perf_counter())
        call()
        window.append(time.perf_counter())
    worker = threading.Thread(target=timed)
    worker.start()
    times = spin(until=worker.is_alive)
    worker.join()
    inside = times[(times > window[0]) & (times < window[1])]
    rate = len(inside) / (window[1] - window[0])
    assert rate > alone / 10, f"{rate:.3g} rounds a second during the call, {alone:.3g} alone"


def bidiagonal(gamma, delta, shape):
    """The dense B: upper n-by-n (B[i, i+1] = delta[i]) or lower (n+1)-by-n
    (B[i+1, i] = delta[i])."""
    n = len(gamma)
    B = np.zeros((n + (shape == "lower"), n))
    j = np.arange(n)
    B[j, j] = gamma
    if shape == "lower":
        B[j + 1, j] = delta
    else:
        B[j[:-1], j[:-1] + 1] = delta
    return B


def at_once(call, arguments):
    """call(a) for each a on a Python thread of its own, all at once."""
    workers = [threading.Thread(target=call, args=(a,)) for a in arguments]
    for w in workers:
        w.start()
    for w in workers:
        w.join()


def doubles(hexes):
    return np.array([int(h, 16) for h in hexes], dtype=np.uint64).view(np.float64)


class Case:
    """One result of the fixture program: kind, shape, n, its inputs and
    outputs as float64 arrays (column-major data), solutions as indices."""

    def __init__(self, record):
        self.kind, self.shape, self.n = record["kind"], record["shape"], record["n"]
        self.inputs = {name: (np.array(v, dtype=np.int64) if name == "solutions" else doubles(v))
                       for name, v in record["in"].items()}
        self.outputs = {name: doubles(v) for name, v in record["out"].items()}

    def __repr__(self):
        return f"<{self.kind} {self.shape} n={self.n}>"


@pytest.fixture(scope="session")
def cpp_cases():
    program = os.environ.get("BANDQR_FIXTURES")
    if not program:
        pytest.skip("BANDQR_FIXTURES (the fixture program) not given")
    text = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    return [Case(record) for record in json.loads(text)["cases"]]


@pytest.fixture(scope="session")
def octave():
    """A function running Octave code with the modules and the toolbox on
    the path, returning its standard output."""
    cli, modules, toolbox = (os.environ.get(v) for v in
                             ("BANDQR_OCTAVE_CLI", "BANDQR_OCTAVE_DIR", "BANDQR_TOOLBOX_DIR"))
    if not (cli and modules and toolbox):
        pytest.skip("the Octave build of the modules is not given")

    def run(code):
        script = f"addpath('{toolbox}'); addpath('{modules}'); {code}"
        return subprocess.run([cli, "--norc", "--no-history", "--quiet", "--no-window-system", "--eval", script],
                              check=True, capture_output=True, text=True).stdout
    return run
