# SPDX-License-Identifier: BSD-3-Clause
"""A hybrid run's progress: display='iter' lines arrive as they are
printed, callback(step) sees each step's quantities and x, and a
StopIteration raised in it ends the run."""
import os
import subprocess
import sys
import time
import warnings

import numpy as np
import pytest

import bandqr

N = 80
T = (np.arange(N) + 0.5) / N
A = np.exp(-(T[:, None] - T[None, :]) ** 2 / (2 * 0.04 ** 2)) / N
X_TRUE = np.sin(np.pi * T) + (T > 0.5)
B = A @ X_TRUE + 1e-4 * np.cos(37 * np.arange(N))


def run(*args, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", bandqr.ChoiceWarning)
        return bandqr.hybrid(*args, **kwargs)


@pytest.mark.parametrize("options", [{}, {"xtrue": X_TRUE}, {"L": "derivative1"}, {"x0": np.full(N, 0.5)}])
def test_the_callback_sees_every_step_as_the_history_records_it(options):
    seen = []
    result = run(A, B, 30, callback=seen.append, **options)
    info = result.info
    assert [s.step for s in seen] == list(range(1, info.steps + 1))
    for name in ("mu", "rho", "eta", "G", "weight", "edge", "flat", "unattained") + (("error",) if options.get(
            "xtrue") is not None else ()):
        assert np.array_equal([s[name] for s in seen], info[name], equal_nan=True), name
    assert seen[-1].best == info.best
    # The step's x is the solution the run returns for that step, bit for bit.
    assert np.array_equal(seen[info.best].x, result.x)


def test_stop_iteration_in_the_callback_ends_the_run_there():
    def stop_at_5(step):
        if step.step == 5:
            raise StopIteration
    result = run(A, B, 30, "gcv", stop="none", callback=stop_at_5)
    assert (result.nit, result.info.stop, result.status, result.success) == (5, "callback", 99, False)
    assert result.message.startswith("5 steps: the callback raised StopIteration")
    full = run(A, B, 5, "gcv", stop="none")
    assert np.array_equal(result.x, full.x) and result.info.best == full.info.best


def test_a_callback_that_is_not_callable_or_that_fails():
    with pytest.raises(TypeError, match="^callback must be callable"):
        bandqr.hybrid(A, B, callback=3)

    def broken(step):
        raise KeyError("mine")
    with pytest.raises(KeyError, match="mine"):
        run(A, B, callback=broken)


def test_display_iter_lines_arrive_as_the_run_goes():
    # Each step waits 0.3 s in the callback: the first line must come through
    # the pipe long before the run ends.
    code = ("import time, numpy as np, bandqr, warnings\n"
            "warnings.simplefilter('ignore')\n"
            f"n = {N}; t = (np.arange(n) + 0.5) / n\n"
            "A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.04 ** 2)) / n\n"
            "bandqr.hybrid(A, A @ np.sin(np.pi * t), 8, 'gcv', stop='none', display='iter',\n"
            "              callback=lambda s: time.sleep(0.3))\n")
    start = time.monotonic()
    process = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, text=True, env=os.environ)
    header = process.stdout.readline()
    first = process.stdout.readline()
    arrived = time.monotonic() - start
    rest = process.stdout.read()
    assert process.wait() == 0
    total = time.monotonic() - start
    assert header.split() == ["step", "mu", "rho", "G"] and first.split()[0] == "1"
    assert len(rest.splitlines()) == 7 and total - arrived > 1.5, (arrived, total)
