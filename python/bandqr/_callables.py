# SPDX-License-Identifier: BSD-3-Clause
"""Small callables that pickle, for the maps a result keeps (form.back,
form.map, form.Lnorm) and the products they are made of: a closure or a
lambda does not pickle, an instance of a module-level class holding its
data does, so a result can come back from another process."""
import numpy as np

from ._norm import norm2

__all__ = ["Compose", "MatrixProduct", "Shifted", "DistanceNorm"]


class Compose:
    """x -> outer(inner(x))."""

    def __init__(self, outer, inner):
        self.outer, self.inner = outer, inner

    def __call__(self, x):
        return self.outer(self.inner(x))


class MatrixProduct:
    """x -> M @ x, M a NumPy array or a SciPy sparse matrix."""

    def __init__(self, M):
        self.M = M

    def __call__(self, x):
        return self.M @ x


class Shifted:
    """y -> offset + map(y)."""

    def __init__(self, offset, map):
        self.offset, self.map = offset, map

    def __call__(self, y):
        return self.offset + self.map(y)


class DistanceNorm:
    """x -> ||times(x - x0)|| (||x - x0|| without times)."""

    def __init__(self, x0, times=None):
        self.x0, self.times = x0, times

    def __call__(self, x):
        d = x - self.x0
        return float(norm2(d if self.times is None else self.times(d)))
