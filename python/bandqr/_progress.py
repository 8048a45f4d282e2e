# SPDX-License-Identifier: BSD-3-Clause
"""A hybrid run's progress as the caller sees it: callback(step) after each
step, with that step's quantities; a StopIteration raised in it ends the
run there, as SciPy's newer solvers allow."""
import numpy as np

from . import _core
from ._results import Info

__all__ = ["Step", "check_callback", "report"]


class Step(Info):
    """One step of a hybrid run, as the callback receives it: step (j,
    1-based), mu, rho, eta, G, weight, change, edge, flat, unattained and,
    with xtrue, error (the history's row j - 1); best, the step the run
    would return now (0-based); and the attribute x, the solution of this
    step, formed when first read (O(n j))."""

    __slots__ = ("_solution", "_x")

    @property
    def x(self):
        """The solution of this step, x_j = V_j y_j mapped back to x."""
        if getattr(self, "_x", None) is None:
            self._x = self._solution()
        return self._x


def check_callback(callback):
    """callback as given: None or a callable; TypeError naming it."""
    if callback is not None and not callable(callback):
        raise TypeError(f"callback must be callable (callback(step) after each step) or None, not "
                        f"{type(callback).__name__}")
    return callback


class _Solution:
    """The step's x = back(V_j y_j), y_j the projected Tikhonov solution at mu_j."""

    def __init__(self, gamma, delta, rhs, mu, V, back, shape):
        self.args = (gamma.copy(), delta.copy(), rhs.copy(), mu, V, back, shape)

    def __call__(self):
        gamma, delta, rhs, mu, V, back, shape = self.args
        y = _core.tikhonov(gamma, delta, rhs, mu, "lower", [0], 0, None)[0][:, 0]
        x = np.asarray(back(V @ y))
        return x if shape is None else x.reshape(shape)


def report(callback, j, row, columns, best, gamma, delta, rhs, V, back, has_error, shape=None):
    """callback(Step) for step j (row its history); True where the callback
    raised StopIteration: the run is to end."""
    quantities = {name: (bool(row[c] == 1) if name in ("edge", "flat", "unattained") else float(row[c]))
                  for name, c in columns.items() if name != "error" or has_error}
    step = Step(step=j, best=best, **quantities)
    step._solution = _Solution(gamma, delta, rhs, float(row[columns["mu"]]), V, back, shape)
    try:
        callback(step)
    except StopIteration:
        return True
    return False
