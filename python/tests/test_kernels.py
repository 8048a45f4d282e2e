# SPDX-License-Identifier: BSD-3-Clause
"""The eight kernels: the worked examples, the C++ results bit for bit in
every layout an argument may come in, and every argument error."""
import numpy as np
import pytest

import bandqr
from bandqr import _core
from conftest import assert_same

r2 = 0.7071067811865475

# (function, arguments, expected outputs): the worked examples, values as
# the decimal forms of the doubles.
WORKED = [
    ("factor_upper", ([1, 2], [1], 1),
     ([[-r2, r2], [0.8164965809277261, -0.5773502691896258], [0.8528028654224417, -0.5222329678670935]],
      [-1.414213562373095, 2.3452078799117144], [-r2])),
    ("factor_upper", ([3], [], 4), ([[-0.6000000000000001, 0.8]], [-5], [])),
    ("factor_upper", ([0, 2], [1], 1),
     ([[0, 1], [-r2, r2], [0.8164965809277261, 0.5773502691896258]], [-1, 2.4494897427831783], [0])),
    ("factor_lower", ([1, 2], [1, 1], 1),
     ([[-r2, r2], [0.8164965809277261, 0.5773502691896258], [0.8528028654224417, -0.5222329678670934],
       [0.8864052604279183, -0.4629100498862757]], [-1.7320508075688776, 2.1602468994692865],
      [-1.1547005383792517])),
    ("factor_lower", ([1], [2], 2),
     ([[-0.4472135954999579, 0.8944271909999159], [0.7453559924999299, 0.6666666666666666]], [-3], [])),
    ("factor_lower", ([3], [4], 0), ([[1, 0], [-0.6000000000000001, 0.8]], [-5], [])),
    ("subst_lower", ([2, 4, 5], [1, 2], [2, 5, 12]), [1, 1, 2]),
    ("subst_upper", ([2, 4, 5], [1, 2], [3, 14, 10]), [0.25, 2.5, 2]),
    ("subst_lower", ([1, 2, 4, 8], [3, 5, 7], [1, 7, 22, 53]), [1, 2, 3, 4]),
    ("subst_upper", ([1, 2, 4, 8], [3, 5, 7], [7, 19, 40, 32]), [1, 2, 3, 4]),
    ("subst_lower", ([2, 0, 5], [1, 2], [2, 5, 12]), [1, np.inf, -np.inf]),
    ("subst_lower", ([2, 0, 5], [1, 2], [2, 1, 12]), [1, np.nan, np.nan]),
    ("subst_upper", ([2, 0, 5], [1, 2], [3, 14, 10]), [-np.inf, np.inf, 2]),
    ("subst_upper", ([-0.0], [], [4]), [-np.inf]),
    ("rotate_upper_t", ([[-0.6000000000000001, 0.8]], [3, 4]), [-5, 0]),
    ("rotate_upper_t", ([[-0.6000000000000001, 0.8]], [1, 0]), [-0.6000000000000001, 0.8]),
    ("rotate_upper", ([[-0.6000000000000001, 0.8]], [1, 0]), [-0.6000000000000001, -0.8]),
    ("rotate_lower", (np.zeros((0, 2)), [7.5]), [7.5]),
    ("rotate_lower_t", (np.zeros((0, 2)), [7.5]), [7.5]),
]


@pytest.mark.parametrize("name, args, expected", WORKED)
def test_worked_examples(name, args, expected):
    result = getattr(bandqr, name)(*args)
    if name.startswith("factor"):
        assert isinstance(result, bandqr.Factorization)
        assert result.Q.flags.f_contiguous and result.g.ndim == 1 and result.d.ndim == 1
        for actual, wanted in zip(result, expected):
            assert np.array_equal(actual, np.array(wanted, dtype=float).reshape(actual.shape))
    else:
        assert result.dtype == np.float64 and result.ndim == 1
        assert np.array_equal(result, expected, equal_nan=True)


def vector_layouts(v):
    """The same doubles as each kind of vector argument: 1-D, column, row,
    a strided view, a list."""
    v = np.asarray(v, dtype=np.float64)
    wide = np.full(2 * v.size, 99.0)
    wide[::2] = v
    return [v, v.reshape(-1, 1), v.reshape(1, -1), wide[::2], v.tolist()]


def table_layouts(data, rows):
    """A table from its column-major data: Fortran-ordered, C-ordered, a
    strided view, a list of rows (but of no rows, which would not be 2-D)."""
    Q = data.reshape(2, rows).T
    wide = np.full((rows, 4), 99.0)
    wide[:, ::2] = Q
    return [Q, np.ascontiguousarray(Q), wide[:, ::2], Q.tolist() if rows > 0 else Q]


def test_every_kernel_gives_the_cpp_results_in_every_layout(cpp_cases):
    checked = 0
    for case in cpp_cases:
        i, o = case.inputs, case.outputs
        if case.kind.startswith("factor"):
            f = getattr(bandqr, case.kind)
            for gamma, delta in zip(vector_layouts(i["gamma"]), vector_layouts(i["delta"])):
                Q, g, d = f(gamma, delta, i["mu"][0])
                assert Q.shape == (o["Q"].size // 2, 2) and Q.flags.f_contiguous
                assert_same(Q.ravel(order="F"), o["Q"], case)
                assert_same(g, o["g"], case)
                assert_same(d, o["d"], case)
        elif case.kind == "rotate":
            plain = getattr(bandqr, f"rotate_{case.shape}")
            transposed = getattr(bandqr, f"rotate_{case.shape}_t")
            rows = i["Q"].size // 2
            for Q, x in zip(table_layouts(i["Q"], rows), vector_layouts(i["x"])):
                assert_same(plain(Q, x), o["y"], case)
                assert_same(transposed(Q, x), o["yt"], case)
        elif case.kind == "subst":
            for gamma, delta, b in zip(*(vector_layouts(i[v]) for v in ("gamma", "delta", "b"))):
                assert_same(bandqr.subst_lower(gamma, delta, b), o["lower"], case)
                assert_same(bandqr.subst_upper(gamma, delta, b), o["upper"], case)
        else:
            continue
        checked += 1
    assert checked > 300


def test_inputs_are_only_read():
    gamma, delta, x = np.array([1.0, 2.0]), np.array([1.0, 1.0]), np.arange(5.0)
    Q, g, d = bandqr.factor_lower(gamma, delta, 1.0)
    kept = [a.copy() for a in (gamma, delta, x, Q)]
    bandqr.rotate_lower_t(Q, x)
    bandqr.rotate_lower(Q, x)
    bandqr.subst_lower(gamma, [1.0], x[:2])
    for before, after in zip(kept, (gamma, delta, x, Q)):
        assert_same(after, before)


def test_a_float64_vector_that_fits_is_not_copied():
    v = np.arange(6.0)
    for fits in (v, v.reshape(-1, 1), v.reshape(1, -1)):
        assert np.shares_memory(_core.as_vector(fits, "v"), v)
    assert not np.shares_memory(_core.as_vector(v[::2], "v"), v)  # one copy, contiguous


Q1 = np.array([[-0.6, 0.8]])  # an upper table of n = 1
Q2 = np.zeros((3, 2))         # an upper table of n = 2
ERRORS = [
    # gamma: not real numbers, not a vector, empty
    ("factor_upper", ([1j], [], 1), TypeError, r"^gamma must hold real numbers, not complex128$"),
    ("factor_upper", ("abc", [], 1), TypeError, r"^gamma must hold real numbers, not <U3$"),
    ("factor_upper", (None, [], 1), TypeError, r"^gamma must hold real numbers, not object$"),
    ("factor_upper", ([True], [], 1), TypeError, r"^gamma must hold real numbers, not bool \(bool\)$"),
    ("subst_upper", ([[1, 2], [3]], [1], [1, 2]), TypeError, r"^gamma must be an array of real numbers, not list$"),
    ("factor_lower", (np.ones((2, 3)), [1, 1], 1), ValueError,
     r"^gamma must be a vector \(1-D, or 2-D with one row or one column\), not an array of shape \(2, 3\)$"),
    ("factor_lower", (np.ones((1, 1, 2)), [1, 1], 1), ValueError, r"^gamma must be a vector .*\(1, 1, 2\)$"),
    ("subst_lower", ([], [], []), ValueError, r"^gamma must have at least one entry$"),
    # delta: n-1 entries for a square B (n = 1 included), n for a lower one
    ("factor_upper", ([1, 2, 3], [1], 1), ValueError,
     r"^delta must have n-1 = 2 entries for a square n-by-n B of n = 3 \(the length of gamma\), not 1$"),
    ("factor_upper", ([1], [2], 1), ValueError, r"^delta must have n-1 = 0 entries .* not 1$"),
    ("subst_lower", ([1, 2], [1, 2], [1, 2]), ValueError, r"^delta must have n-1 = 1 entries .* not 2$"),
    ("factor_lower", ([1, 2], [1], 1), ValueError,
     r"^delta must have n = 2 entries for a lower \(n\+1\)-by-n B of n = 2 \(the length of gamma\), not 1$"),
    ("factor_lower", ([1], [], 1), ValueError, r"^delta must have n = 1 entries .* not 0$"),
    ("factor_lower", ([1, 2], [1j, 1], 1), TypeError, r"^delta must hold real numbers"),
    # mu: one real number; a wrong delta is reported before a wrong mu
    ("factor_upper", ([1], [], [1, 2]), ValueError, r"^mu must be a real scalar, not an array of shape \(2,\)$"),
    ("factor_lower", ([1], [1], np.ones((1, 1, 1))), ValueError, r"^mu must be a real scalar.*\(1, 1, 1\)$"),
    ("factor_upper", ([1], [], 1j), TypeError, r"^mu must hold real numbers, not complex128$"),
    ("factor_upper", ([1], [], None), TypeError, r"^mu must hold real numbers, not object$"),
    ("factor_upper", ([1, 2], [], [1, 2]), ValueError, r"^delta must have"),
    # b: n entries
    ("subst_upper", ([1, 2], [1], [1, 2, 3]), ValueError, r"^b must have n = 2 entries \(the length of gamma\), not 3$"),
    ("subst_upper", ([1, 2], [1], np.ones((2, 2))), ValueError, r"^b must be a vector"),
    ("subst_lower", ([1], [], "x"), TypeError, r"^b must hold real numbers"),
    # x before Q: 2n entries (n >= 1) for an upper table, 2n+1 for a lower one
    ("rotate_upper", (Q1, [1, 2, 3]), ValueError,
     r"^x must have 2n entries, n >= 1, for an upper table \(the rows of \[B; mu\*I\]\), not 3$"),
    ("rotate_upper_t", (Q1, []), ValueError, r"^x must have 2n entries, n >= 1, .* not 0$"),
    ("rotate_lower", (Q1, [1, 2]), ValueError,
     r"^x must have 2n\+1 entries, n >= 0, for a lower table \(the rows of \[B; mu\*I\]\), not 2$"),
    ("rotate_lower_t", (Q1, []), ValueError, r"^x must have 2n\+1 entries, .* not 0$"),
    ("rotate_upper", ("not a table", [1, 2, 3]), ValueError, r"^x must have 2n entries"),
    ("rotate_lower", (Q1, np.ones((3, 3))), ValueError, r"^x must be a vector"),
    ("rotate_upper", (Q1, [1j, 2]), TypeError, r"^x must hold real numbers"),
    ("rotate_upper", (Q2, [1, 2]), ValueError, r"^Q must have 2n-1 = 1 rows for x of 2 entries, not 3$"),
    ("rotate_lower_t", (Q2, [1, 2, 3, 4, 5]), ValueError, r"^Q must have 2n = 4 rows for x of 5 entries, not 3$"),
    ("rotate_lower", (np.zeros((2, 2)), [1]), ValueError, r"^Q must have 2n = 0 rows for x of 1 entries, not 2$"),
    ("rotate_upper_t", (Q2.T, [1, 2, 3, 4]), ValueError,
     r"^Q must be a rotation table, an array of shape \(K, 2\), not \(2, 3\)$"),
    ("rotate_upper_t", (np.zeros(6), [1, 2, 3, 4]), ValueError, r"^Q must be a rotation table.*\(6,\)$"),
    ("rotate_upper", (Q2.astype(complex), [1, 2, 3, 4]), TypeError, r"^Q must hold real numbers, not complex128$"),
]


@pytest.mark.parametrize("name, args, error, message", ERRORS)
def test_argument_errors_name_the_argument(name, args, error, message):
    with pytest.raises(error, match=message):
        getattr(bandqr, name)(*args)


def test_arguments_by_keyword_and_count():
    Q, g, d = bandqr.factor_upper(gamma=[3.0], delta=[], mu=4.0)
    assert_same(bandqr.rotate_upper_t(x=[3.0, 4.0], Q=Q), bandqr.rotate_upper_t(Q, [3.0, 4.0]))
    with pytest.raises(TypeError):
        bandqr.factor_upper([3.0], [])
    with pytest.raises(TypeError):
        bandqr.subst_upper([3.0], [], [1.0], [2.0])
