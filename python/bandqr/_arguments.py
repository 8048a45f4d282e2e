# SPDX-License-Identifier: BSD-3-Clause
"""The conventions every function's arguments follow, in one place: text
options in any case, counts given as integral floats (k=5.0), the number of
threads and its default from BANDQR_NUM_THREADS, and a warning where an
array of long doubles is cut to the float64 the compiled core computes in."""
import math
import os
import warnings

import numpy as np

__all__ = ["PrecisionWarning"]

ENVIRONMENT = "BANDQR_NUM_THREADS"


class PrecisionWarning(UserWarning):
    """An argument of long doubles was cut to float64, the precision of the core.

    np.longdouble becomes float64, np.clongdouble complex128.

    See Also
    --------
    FlatWarning, EdgeWarning : The warnings of a choice.

    Examples
    --------
    >>> import warnings, bandqr
    >>> warnings.simplefilter("ignore", bandqr.PrecisionWarning)
    >>> warnings.resetwarnings()
    """


def text(value):
    """A text option in lower case; anything else as it is, for its check."""
    return value.lower() if isinstance(value, str) else value


def integral(value):
    """A count given as an integral float (5.0, np.float64(5)) as an int;
    anything else as it is, for the count's own check."""
    if isinstance(value, (float, np.floating)) and math.isfinite(value) and float(value).is_integer():
        return int(value)
    return value


def threads_of(value):
    """The threads of a compiled call: the argument where given (None: not
    given), else BANDQR_NUM_THREADS where set, else 0 (as many as pay)."""
    if value is not None:
        return integral(value)
    given = os.environ.get(ENVIRONMENT, "").strip()
    if not given:
        return 0
    try:
        count = int(given)
    except ValueError:
        count = -1
    if count < 0:
        raise ValueError(f"{ENVIRONMENT} must be an integer >= 0 (the threads of the compiled code; 0 as many "
                         f"as pay), not {given!r}")
    return count


_LONG = {np.dtype(np.longdouble), np.dtype(np.clongdouble)} - {np.dtype(np.float64), np.dtype(np.complex128)}


def warn_if_cut(value, name, stacklevel=3):
    """A PrecisionWarning where value holds long doubles wider than float64."""
    dtype = getattr(value, "dtype", None)
    if dtype is None and isinstance(value, (list, tuple)) and value:
        dtype = getattr(value[0], "dtype", None)
    if dtype is not None and np.dtype(dtype) in _LONG:
        warnings.warn(f"{name} holds {np.dtype(dtype)}, which is cut to "
                      f"{'complex128' if np.dtype(dtype).kind == 'c' else 'float64'}: the compiled core computes "
                      "in double precision", PrecisionWarning, stacklevel=stacklevel + 1)


def image_of(value):
    """An image argument (a 2-D array of more than one row and column) as its
    pixels in C order, NumPy's, and its shape; anything else as it is, and
    None."""
    if isinstance(value, (list, tuple)):
        try:
            array = np.asarray(value)
        except (TypeError, ValueError):
            return value, None
    else:
        array = value
    shape = getattr(array, "shape", None)
    if isinstance(array, np.ndarray) and array.ndim == 2 and min(shape) > 1 and array.dtype.kind in "fiuc":
        return array.ravel(), tuple(shape)
    return value, None


def image_shape(imagesize, *given):
    """The shape x comes back in: imagesize where given, else that of the
    first image among given ((name, shape) pairs); ValueError where an
    image's shape is not imagesize's."""
    shape = None if imagesize is None else tuple(imagesize)
    for name, s in given:
        if s is None:
            continue
        if shape is None:
            shape = s
        elif s != shape:
            raise ValueError(f"{name} is an image of shape {s}, not {shape} "
                             f"({'imagesize' if imagesize is not None else 'the shape of the images before it'})")
    return shape
