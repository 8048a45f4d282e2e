# SPDX-License-Identifier: BSD-3-Clause
"""The 2-norm of a vector without overflow or underflow in its squares."""
import math

import numpy as np

# Below this sum of squares, squares under 2^-1022 may have been flushed to
# subnormals or zero by more than rounding; a finite sum at or above it lost
# nothing, for each dropped square is below 2^-1074 and the sum above 2^-900.
_SMALLEST_SAFE_SUM = 2.0 ** -900


def norm2(x):
    """||x||_2 of a float64 or complex128 vector as a Python float.

    Where the plain sum of squares is finite and not tiny (every vector of
    ordinary scale) it is sqrt(x @ x), the value np.linalg.norm gives; else
    x is scaled by the power of two 2^-e that brings its largest magnitude
    into [0.5, 1) (exact), and the norm is 2^e sqrt(y @ y): correct for
    entries up to the largest double and down to the subnormals.  An Inf
    entry gives Inf, a NaN gives NaN."""
    x = np.asarray(x)
    if np.iscomplexobj(x):
        # A complex vector of ordinary scale: NumPy's norm; else that of its
        # real and imaginary parts, scaled as below.
        x = np.ascontiguousarray(x, dtype=np.complex128).ravel()
        with np.errstate(over="ignore", under="ignore"):
            plain = float(np.linalg.norm(x))
        if math.isfinite(plain) and plain * plain >= _SMALLEST_SAFE_SUM:
            return plain
        x = x.view(np.float64)
    else:
        x = np.asarray(x, dtype=np.float64).ravel()
    with np.errstate(over="ignore", under="ignore"):
        total = float(np.dot(x, x))
    if math.isfinite(total) and total >= _SMALLEST_SAFE_SUM:
        return math.sqrt(total)
    if x.size == 0:
        return 0.0
    largest = float(np.max(np.abs(x)))
    if largest == 0 or not math.isfinite(largest):
        return largest
    e = math.frexp(largest)[1]
    with np.errstate(under="ignore"):
        y = np.ldexp(x, -e)
    with np.errstate(over="ignore"):
        return float(np.ldexp(math.sqrt(float(np.dot(y, y))), e))
