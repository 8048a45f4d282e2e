# SPDX-License-Identifier: BSD-3-Clause
"""General form: the penalties against their dense matrices, the projected
solutions at k = p against the dense general-form solution, each rule's mu
in hybrid against the same rule on the dense standard form (the GSVD's
quantities), the error of each step, the toolbox in Octave on the same
problems, and every argument error."""
import numpy as np
import pytest

import bandqr
from conftest import doubles, hex_list

scipy = pytest.importorskip("scipy")
from scipy import sparse  # noqa: E402
from scipy.sparse.linalg import aslinearoperator  # noqa: E402
from svd_rules import Spectrum, choose, ill_posed  # noqa: E402
from bandqr._penalty import check_penalty, penalty  # noqa: E402

pytestmark = pytest.mark.filterwarnings("ignore::bandqr.ChoiceWarning")


def T(k):
    return 2 * np.eye(k) - np.eye(k, k=1) - np.eye(k, k=-1)


def D(k, order=1):
    return np.diff(np.eye(k), order, axis=0)


def laplacian(r, c):
    """The 5-point Laplacian of an r-by-c image in C order (NumPy's), zero outside."""
    return np.kron(T(r), np.eye(c)) + np.kron(np.eye(r), T(c))


def gradient(r, c):
    """[diff(X, axis=0).ravel(); diff(X, axis=1).ravel()] of an image in C order."""
    return np.vstack([np.kron(D(r), np.eye(c)), np.kron(np.eye(r), D(c))])


def c_order(r, c):
    """The column-order index of each pixel in C order: X.ravel() is
    X.ravel(order='F')[c_order(r, c)]."""
    return np.arange(r * c).reshape((r, c), order="F").ravel()


def solves(S, spelling="solve_t"):
    """A square L as the object of solves a user gives."""
    return {"solve": lambda x: np.linalg.solve(S, x), spelling: lambda x: np.linalg.solve(S.T, x),
            "times": lambda x: S @ x}


SPARSE9 = sparse.csr_matrix(D(9, 2)[1:] + D(9)[2:])          # 6-by-9, null space of dimension 3
SQUARE5 = np.array([[17, 24, 1, 8, 15], [23, 5, 7, 14, 16], [4, 6, 13, 20, 22], [10, 12, 19, 21, 3],
                    [11, 18, 25, 2, 9]], dtype=float) + np.eye(5)
PENALTIES = [
    # L as given, n, imagesize, its dense matrix
    ("derivative1", 9, None, D(9)),
    ("DERIVATIVE2", 9, None, D(9, 2)),
    ("laplacian2d", 20, (4, 5), laplacian(4, 5)),
    ("gradient2d", 20, (4, 5), gradient(4, 5)),
    ("gradient2d", 3, (3, 1), D(3)),
    ("laplacian2d", 4, (1, 4), 2 * np.eye(4) + T(4)),
    (SPARSE9, 9, None, SPARSE9.toarray()),
    (SPARSE9.toarray(), 9, None, SPARSE9.toarray()),
    (SQUARE5, 5, None, SQUARE5),
    (sparse.csc_matrix(SQUARE5), 5, None, SQUARE5),
    (solves(SQUARE5), 5, None, SQUARE5),
    (solves(SQUARE5, "solveT"), 5, None, SQUARE5),
]


@pytest.mark.parametrize("L, n, imagesize, dense", PENALTIES)
def test_each_penalty_is_its_dense_matrix(L, n, imagesize, dense):
    P = penalty(check_penalty(L), n, None, imagesize)
    p = dense.shape[0]
    I, J = np.eye(n), np.eye(p)
    # column by column (as a run applies them) and on the columns at once
    columns = lambda f, E: np.column_stack([f(e) for e in E.T])  # noqa: E731
    scale = np.linalg.norm(np.linalg.pinv(dense), 2)
    assert P.rows == p and P.square == (np.linalg.matrix_rank(dense) == p == n)
    assert np.linalg.norm(columns(P.pinv, J) - np.linalg.pinv(dense)) <= 1e-13 * scale
    assert np.linalg.norm(columns(P.pinv_t, I) - np.linalg.pinv(dense).T) <= 1e-13 * scale
    if P.times is not None:
        assert np.linalg.norm(columns(P.times, I) - dense) <= 1e-14 * np.linalg.norm(dense)
    if P.name != "handles":
        assert np.linalg.norm(columns(P.times_t, J) - dense.T) <= 1e-14 * np.linalg.norm(dense)
        assert np.linalg.norm(P.pinv(J) - np.linalg.pinv(dense)) <= 1e-13 * scale
        assert np.linalg.norm(P.pinv_t(I) - np.linalg.pinv(dense).T) <= 1e-13 * scale
    W = P.W
    assert W.shape == (n, n - np.linalg.matrix_rank(dense))
    assert np.linalg.norm(W.T @ W - np.eye(W.shape[1])) <= 1e-14 and np.linalg.norm(dense @ W) <= 1e-14 * n


def test_the_null_spaces_named_and_given():
    n = 9
    W1 = penalty("derivative1", n, None, None).W
    W2 = penalty("derivative2", n, None, None).W
    line = np.arange(1.0, n + 1)
    assert np.allclose(W1 @ (W1.T @ np.ones(n)), np.ones(n), rtol=0, atol=1e-14 * n)
    assert np.allclose(W2 @ (W2.T @ line), line, rtol=0, atol=1e-13 * n)
    # A null space given is orthonormalised and used.
    null = scipy.linalg.null_space(SPARSE9.toarray())
    given = null @ np.array([[1.0, 2, 0], [0, 1, 0], [3, 0, 1]])
    W = penalty(check_penalty(SPARSE9), n, given, None).W
    assert np.linalg.norm(W.T @ W - np.eye(3)) <= 1e-14 and np.linalg.norm(W @ (W.T @ given) - given) <= 1e-13 * 4


M, N = 60, 36            # N: a 6-by-6 image for the 2-D L


@pytest.fixture(scope="module")
def problem():
    A, b, e, x = ill_posed(M, N, 5, 1e-2, 21)
    return dict(A=A, b=b, e=e, x=x, x0=np.cos(np.arange(1, N + 1) / 7))


USER = sparse.csr_matrix(D(N, 2)[:-1])                       # null space of dimension 3
SQUARE = np.vstack([D(N), np.ones((1, N)) / N])
IMAGE = dict(imagesize=(6, 6))
FORMS = [
    # label, L, options, dense L, kind, nullity
    ("derivative1", "derivative1", {}, D(N), "transformed", 1),
    ("derivative2", "derivative2", {}, D(N, 2), "transformed", 2),
    ("laplacian2d", "laplacian2d", IMAGE, laplacian(6, 6), "priorconditioned", 0),
    ("gradient2d", "gradient2d", IMAGE, gradient(6, 6), "transformed", 1),
    ("a sparse L of full row rank", USER, {}, USER.toarray(), "transformed", 3),
    ("a dense L of full row rank", USER.toarray(), {}, USER.toarray(), "transformed", 3),
    ("a square sparse L", sparse.csr_matrix(SQUARE), {}, SQUARE, "priorconditioned", 0),
    ("a square L as solves", solves(SQUARE), {}, SQUARE, "priorconditioned", 0),
    ("no L", None, {}, np.eye(N), "standard", 0),
]


def dense_solution(A, b, L, x0, mu):
    """The general-form Tikhonov solution [A; mu L] \\ [b; mu L x0]."""
    return np.linalg.lstsq(np.vstack([A, mu * L]), np.r_[b, mu * L @ x0], rcond=None)[0]


@pytest.mark.parametrize("label, L, options, dense, kind, nullity", FORMS, ids=[f[0] for f in FORMS])
def test_k_p_steps_give_the_dense_general_form_solution(problem, label, L, options, dense, kind, nullity):
    A, b = problem["A"], problem["b"]
    for x0, operator in ((None, A), (problem["x0"], aslinearoperator(A))):
        g, d, beta1, V, U, info = bandqr.gkb(operator, b, N + 5, L=L, x0=x0, **options)
        j, form = info.steps, info.form
        assert (form.kind, form.nullity, j, form.rows, V.shape) == (kind, nullity, N - nullity, dense.shape[0],
                                                                    (dense.shape[0], j))
        assert form.L == (label if label in bandqr._penalty.BUILT_IN else
                          "none" if L is None else "handles" if isinstance(L, dict) else "matrix")
        mu = np.array([1e-4, 1e-2, 1.0])
        Y, rho, eta, _ = bandqr.tikhonov(g, d, np.r_[beta1, np.zeros(j)], mu, "lower")
        prior = np.zeros(N) if x0 is None else x0
        for i in range(mu.size):
            x = form.back(V @ Y[:, i])
            exact = dense_solution(A, b, dense, prior, mu[i])
            assert np.linalg.norm(x - exact) <= 1e-8 * np.linalg.norm(exact), (label, mu[i])
            # rho and eta of the bidiagonal are the general form's norms.
            assert np.isclose(np.linalg.norm(A @ x - b), rho[i], rtol=1e-10)
            assert np.isclose(form.Lnorm(x), eta[i], rtol=1e-10) and np.isclose(
                np.linalg.norm(dense @ (x - prior)), eta[i], rtol=1e-10)
            assert np.linalg.norm(x - (form.offset + form.map(V @ Y[:, i]))) <= 1e-14 * np.linalg.norm(x)


def test_data_the_null_space_fits_take_no_step(problem):
    W = np.column_stack([np.ones(N), np.arange(1.0, N + 1)])
    g, d, beta1, V, U, info = bandqr.gkb(problem["A"], problem["A"] @ W @ [1, -0.5], 5, L="derivative2")
    assert g.size == 0 and info.stop == "b" and np.allclose(info.form.offset, W @ [1, -0.5], rtol=0, atol=1e-10 * N)
    x, mu, hinfo = bandqr.hybrid(problem["A"], problem["A"] @ W @ [1, -0.5], 5, "gcv", L="derivative2")
    assert np.isnan(mu) and hinfo.steps == 0 and np.allclose(x, W @ [1, -0.5], rtol=0, atol=1e-10 * N)


def standard_form(A, b, L, x0):
    """The dense standard form: A L_A^+ with L_A^+ = (I - W (A W)^+ A) L^+ and
    b - A x0 - A x_N, W a basis of null(L) (A L^-1 where L is square)."""
    r0 = b - A @ x0
    W = scipy.linalg.null_space(L)
    if W.shape[1] == 0:
        return A @ np.linalg.inv(L), r0
    AW = np.linalg.pinv(A @ W)
    return A @ (np.eye(A.shape[1]) - W @ AW @ A) @ np.linalg.pinv(L), r0 - A @ (W @ (AW @ r0))


RULED = [f for f in FORMS if f[0] in ("derivative1", "derivative2", "laplacian2d", "gradient2d",
                                      "a sparse L of full row rank")]


@pytest.mark.parametrize("label, L, options, dense, kind, nullity", RULED, ids=[f[0] for f in RULED])
def test_each_rule_at_k_p_is_the_rule_on_the_dense_standard_form(problem, label, L, options, dense, kind, nullity):
    A, b, x0 = problem["A"], problem["b"], 0.1 * np.ones(N)
    Abar, bbar = standard_form(A, b, dense, x0)
    spectrum = Spectrum(Abar, bbar)
    # a target between the least-squares residual and what x0 and null(L) fit
    rho0 = np.sqrt(spectrum.outside)
    noise = min(np.linalg.norm(problem["e"]), rho0 + 0.5 * (np.linalg.norm(bbar) - rho0))
    for rule in ("gcv", "discrepancy", "lcurve"):
        x, mu, info = bandqr.hybrid(A, b, N, rule, L=L, x0=x0, rows=M, stop="none", noise=noise, **options)
        assert info.form.nullity == nullity and info.regparam.chosen == mu
        assert np.linalg.norm(np.ravel(x) - dense_solution(A, b, dense, x0, mu)) <= 1e-8 * np.linalg.norm(x)
        grid = info.regparam.mu
        # GCV counts m - (n - p) rows: the null space's components are fitted freely.
        reference = choose(rule, spectrum, grid[0], grid[-1], m=M - nullity, target=noise)
        if not np.isclose(mu, reference, rtol=1e-6, atol=0):
            value = {"gcv": lambda u: spectrum.gcv(u, M - nullity)[0],
                     "lcurve": lambda u: -spectrum.curvature(u)[0]}[rule]
            assert value(mu) <= value(reference) + 1e-10 * abs(value(reference)), (rule, mu, reference)
        if rule == "gcv" and nullity > 0:
            uncounted = choose(rule, spectrum, grid[0], grid[-1], m=M)
            assert abs(mu - uncounted) > 1e-3 * uncounted


def test_the_error_of_each_step_and_the_choice_returned(problem):
    A, b, x = problem["A"], problem["b"], problem["x"]
    # In general form the error is that of each step's x itself.
    info = bandqr.hybrid(A, b, 10, "gcv", L="derivative1", xtrue=x, stop="none").info
    g, d, beta1, V, U, run = bandqr.gkb(A, b, 10, L="derivative1")
    for j in (1, 4, 10):
        y = bandqr.tikhonov(g[:j], d[:j], np.r_[beta1, np.zeros(j)], info.mu[j - 1], "lower").X[:, 0]
        error = np.linalg.norm(run.form.back(V[:, :j] @ y) - x) / np.linalg.norm(x)
        assert np.isclose(info.error[j - 1], error, rtol=1e-12)
    # With x0 in standard form, relative to ||x_true|| too (not to ||x_true - x0||),
    # and where x_true is x0 itself.
    for method, x0 in (("gcv", x + 0.01 * np.cos(np.arange(1, N + 1))), ("optimal", x + 0.05 * np.sin(np.arange(N))),
                       ("gcv", x)):
        xs, mu, info = bandqr.hybrid(A, b, 10, method, x0=x0, xtrue=x, stop="none")
        error = np.linalg.norm(xs - x) / np.linalg.norm(x)
        assert np.isclose(info.error[-1], error, rtol=1e-10), method
        if method == "optimal":
            assert np.isclose(info.regparam.errorChosen, error, rtol=1e-8)
    # The choice returned is that of the step, the null space off the rows
    # counted, for the rules that count the rows of A.
    for method, options in (("modgcv", {}), ("gcv", dict(rows=M)), ("wgcv", dict(rows=M))):
        xs, mu, info = bandqr.hybrid(A, b, N, method, L="derivative2", stop="none", **options)
        assert info.regparam.chosen == mu and info.regparam.rows == M, method


def test_the_toolbox_in_octave_gives_the_same_general_form_runs(octave, problem):
    # The same A, b, x0 and L; Octave's products round otherwise than NumPy's
    # and its sine and cosine transforms are its own FFTs: the runs agree step
    # for step, mu where the step's choice is sharp, G and x to the rounding a
    # minimiser moves by (as the standard-form comparison says).  An image is
    # each host's own: in Octave a vector in column order, in Python the 2-D
    # array in C order, so the same image is A with its columns in C order
    # here, x0 as a 2-D image, and x comes back as the image Octave's x is.
    A, b, x0 = problem["A"], problem["b"], problem["x0"]
    noise = 1.2 * np.linalg.norm(problem["e"])
    cases = [
        ("'wgcv'", "'L', 'derivative2'", dict(L="derivative2")),
        ("'gcv'", "'L', 'gradient2d', 'imagesize', [6 6], 'x0', x0", dict(L="gradient2d", imagesize=(6, 6), x0=x0)),
        ("'discrepancy'", "'L', sparse(Ls), 'noise', noise", dict(L=USER, noise=noise)),
        ("'lcurve'", "'L', 'laplacian2d', 'imagesize', [6 6], 'reorth', 'partial'",
         dict(L="laplacian2d", imagesize=(6, 6), reorth="partial")),
        ("'modgcv'", "'L', 'derivative1', 'x0', x0, 'stop', 'none'", dict(L="derivative1", x0=x0, stop="none")),
    ]
    code = (f"A = reshape(hex2num({hex_list(A.ravel(order='F'))}), {M}, {N}); b = hex2num({hex_list(b)}); "
            f"x0 = hex2num({hex_list(x0)}); noise = hex2num({hex_list([noise])}); "
            f"Ls = reshape(hex2num({hex_list(USER.toarray().ravel(order='F'))}), {USER.shape[0]}, {N}); "
            "warning('off', 'all'); put = @(v) printf('%s\\n', strjoin(cellstr(num2hex(v(:)))', ','));")
    for method, options, _ in cases:
        code += (f"[xo, muo, io] = bandqr_hybrid(A, b, 30, {method}, {options}); "
                 "printf('%d %d %s %s %d\\n', io.steps, io.best, io.stop, io.form.kind, io.form.nullity); "
                 "put(xo); put([io.mu; io.G]);")
    lines = octave(code).strip().splitlines()
    assert len(lines) == 3 * len(cases)
    for c, (method, _, keywords) in enumerate(cases):
        image = "imagesize" in keywords
        if image:
            order = c_order(6, 6)
            keywords = {**keywords, **({"x0": x0.reshape((6, 6), order="F")} if "x0" in keywords else {})}
        x, mu, info = bandqr.hybrid(A[:, order] if image else A, b, 30, method.strip("'"), **keywords)
        steps, best, stop, kind, nullity = lines[3 * c].split()
        assert (info.steps, info.best + 1, info.stop, info.form.kind, info.form.nullity) == (
            int(steps), int(best), stop, kind, int(nullity)), method
        xo = doubles(["0x" + h for h in lines[3 * c + 1].split(",")])
        if image:
            assert x.shape == (6, 6)
            xo = xo.reshape((6, 6), order="F")                   # Octave's x as the image
        mus, G = doubles(["0x" + h for h in lines[3 * c + 2].split(",")]).reshape(2, -1)
        assert np.linalg.norm(x - xo) <= 2e-7 * np.linalg.norm(xo), method   # here up to 4e-8
        sharp = ~(info.flat | info.edge)
        assert sharp.sum() >= 3 and np.allclose(info.mu[sharp], mus[sharp], rtol=1e-5, atol=0), method
        assert np.allclose(info.G, G, rtol=1e-6, atol=0), method


class Counted:
    """A LinearOperator's products of A, counted."""

    def __init__(self, A):
        self.A, self.shape, self.dtype, self.calls = A, A.shape, A.dtype, 0

    def matvec(self, v):
        self.calls += 1
        return self.A @ v

    def rmatvec(self, u):
        self.calls += 1
        return self.A.T @ u


A0, B0 = ill_posed(30, 20, 4, 1e-2, 5)[:2]
D20 = D(20)
WHAT = (r"^L must be a real 2-D array with finite entries \(NumPy, or a SciPy sparse matrix or array\), "
        r"'derivative1', 'derivative2', 'laplacian2d', 'gradient2d', or an object with solve \(x -> L\^-1 x\) "
        r"and solve_t \(x -> L\^-T x\)")
ERRORS = [
    # the keywords, error, message, whether a product with A was formed first
    (dict(L="derivative3"), ValueError, WHAT + r", not 'derivative3'$", False),
    (dict(L=D20.astype(np.complex128)), TypeError, WHAT + r", not ndarray of complex128$", False),
    (dict(L=np.vstack([D20, np.full(20, np.nan)])), ValueError, WHAT + r": this one has entries that are not finite$",
     False),
    (dict(L=np.ones(20)), ValueError, WHAT + r", not an array of shape \(20,\)$", False),
    (dict(L={"solve": lambda x: x}), TypeError, WHAT + r": this object lacks solve_t$", False),
    (dict(L={"solve": abs, "solve_t": abs, "solveT": abs}), TypeError, r"^L: give solve_t or solveT, not both$", False),
    (dict(L=["derivative1"]), TypeError, WHAT + r", not list of <U11$", False),
    (dict(L=D20[:, 1:]), ValueError, r"^L must have 20 columns \(the columns of A\), not 19$", False),
    (dict(L=np.vstack([D20, D20])), ValueError,
     r"^L must be square, or have fewer rows than columns and full row rank, not 38-by-20$", False),
    (dict(L=np.vstack([D20, np.ones(20)]) @ np.diag(np.r_[0.0, np.ones(19)])), ValueError,
     r"^L is square but singular to working precision; give an L of full row rank and its nullspace instead$", False),
    (dict(L=sparse.csr_matrix(np.vstack([D20, np.ones(20)]) @ np.diag(np.r_[0.0, np.ones(19)]))), ValueError,
     r"^L is square but singular to working precision", False),
    (dict(L=np.vstack([D20[:5], D20[:5]])), ValueError, r"^L must have full row rank \(its 10 rows linearly "
                                                        r"independent\)$", False),
    (dict(L=sparse.csr_matrix(np.vstack([D20[:5], D20[:5]]))), ValueError, r"^L must have full row rank", False),
    (dict(L="derivative2", x0=np.ones(19)), ValueError, r"^x0 must have 20 entries \(the columns of A\), not 19$",
     False),
    (dict(x0=np.ones((20, 2, 1))), ValueError, r"^x0 must be a vector", False),
    (dict(x0=np.r_[np.ones(19), np.inf]), ValueError, r"^x0 must have finite entries$", False),
    (dict(L="derivative1", nullspace=np.ones((20, 1))), ValueError,
     r"^nullspace applies to an L given as a matrix with fewer rows than columns$", False),
    (dict(nullspace=np.ones((20, 1))), ValueError, r"^nullspace applies to an L given as a matrix", False),
    (dict(L=D20, nullspace=np.ones((20, 2))), ValueError,
     r"^nullspace must be a 20-by-1 array \(the n - p = 1 vectors of the null space of L\), not 20-by-2$", False),
    (dict(L=D20, nullspace=np.arange(20.0)[:, None]), ValueError,
     r"^nullspace must be a basis of the null space of L \(L @ nullspace = 0, its columns independent\)$", False),
    (dict(L=D20, nullspace=[["a"]]), TypeError, r"^nullspace must be a real 2-D array of finite values", False),
    (dict(L="laplacian2d"), ValueError, r"^L = 'laplacian2d' needs imagesize, \(rows, cols\) with rows\*cols = 20 "
                                        r"\(the columns of A\)$", False),
    (dict(L="gradient2d", imagesize=(4, 4)), ValueError, r"^L = 'gradient2d' needs imagesize", False),
    (dict(L="derivative1", imagesize=(4, 5)), ValueError,
     r"^imagesize applies to L = 'laplacian2d' or 'gradient2d'$", False),
    (dict(imagesize=(4, 5)), ValueError, r"^imagesize applies to L = 'laplacian2d' or 'gradient2d'$", False),
    (dict(L="laplacian2d", imagesize=(0, 5)), ValueError, r"^imagesize must be \(rows, cols\), two positive integers, "
                                                          r"not \(0, 5\)$", False),
    (dict(L="laplacian2d", imagesize=(4, 5.5)), TypeError, r"^imagesize must be \(rows, cols\), two positive", False),
    (dict(L="laplacian2d", imagesize=20), TypeError, r"^imagesize must be \(rows, cols\), two positive", False),
    (dict(A=A0[:, :2], L="derivative2"), ValueError, r"^L = 'derivative2' needs at least 3 columns of A$", False),
    (dict(A=A0 - A0 @ np.ones((20, 20)) / 20, L="derivative1"), ValueError,
     r"^A is rank deficient on the null space of L \(A @ W has rank below its 1 columns\): A and L share a null "
     r"vector, and the solution is not unique$", True),
    (dict(L={"solve": lambda x: np.r_[x, 1.0], "solve_t": lambda x: x}), ValueError,
     r"^L: L.solve\(x\) must give a real vector of 20 entries, not an array of float64 of shape \(21,\) "
     r"\(in the transformation to standard form\)$", True),
]


@pytest.mark.parametrize("changes, error, message, products", ERRORS)
def test_argument_errors_name_the_option(changes, error, message, products):
    changes = dict(changes)
    A = Counted(changes.pop("A", A0))
    with pytest.raises(error, match=message):
        bandqr.gkb(A, B0, 3, **changes)
    assert (A.calls > 0) == products
    A = Counted(A.A)
    with pytest.raises(error, match=message):
        bandqr.hybrid(A, B0, 3, "gcv", **changes)
    assert (A.calls > 0) == products


def test_products_of_a_that_do_not_fit_in_the_transformation():
    wrong = scipy.sparse.linalg.LinearOperator((30, 20), matvec=lambda v: np.r_[A0 @ v, 1.0],
                                               rmatvec=lambda u: A0.T @ u, dtype=float)
    with pytest.raises(ValueError, match=r"^A: A.matvec\(v\) failed \(in the transformation to standard form\): "):
        bandqr.gkb(wrong, B0, 3, x0=np.ones(20))
    nan = scipy.sparse.linalg.LinearOperator((30, 20), matvec=lambda v: np.full(30, np.nan),
                                             rmatvec=lambda u: A0.T @ u, dtype=float)
    with pytest.raises(ValueError, match=r"^A: A.matvec\(v\) gave values that are not finite \(in the "
                                         r"transformation to standard form\)$"):
        bandqr.hybrid(nan, B0, 3, L="derivative1")


def test_hybrid_in_general_form_refuses_optimal_and_returns_x_n_where_the_null_space_fits(problem):
    A, b, x = problem["A"], problem["b"], problem["x"]
    counted = Counted(A)
    with pytest.raises(ValueError, match=r"^method 'optimal' needs the standard form \(no L\): its error is not one "
                                         r"of the projected problem$"):
        bandqr.hybrid(counted, b, 5, "optimal", xtrue=x, L="derivative1")
    assert counted.calls == 0
    _, bbar = standard_form(A, b, D(N, 2), np.zeros(N))
    noise = 1.000001 * np.linalg.norm(bbar)
    # The null space of L fits the data to tau*noise: the principle's limit
    # mu -> inf, x = x_N (the least-squares fit in the linear functions).
    counted = Counted(A)
    with pytest.warns(bandqr.FittedWarning, match=rf"^hybrid: no step: tau\*noise = {noise:.6g} is not below the "
                                                   rf"residual norm {np.linalg.norm(bbar):.6g} of x0 and the null "
                                                   r"space of L, so x = x0 \+ x_N fits the data \(mu = Inf\)\.$"):
        fit, mu, info = bandqr.hybrid(counted, b, 5, "discrepancy", noise=noise, L="derivative2")
    W = np.c_[np.ones(N), np.arange(N)]
    x_n = W @ np.linalg.lstsq(A @ W, b, rcond=None)[0]
    assert mu == np.inf and (info.steps, info.stop, info.best, info.regparam) == (0, "fitted", None, None)
    assert info.mu.shape == (0,) and info.collapsed.shape == (0,) and not info.maxsteps
    assert np.linalg.norm(fit - x_n) <= 1e-10 * np.linalg.norm(x_n)
    with pytest.raises(ValueError, match=r"^method 'optimal' needs an xtrue other than x0"):
        bandqr.hybrid(A, b, 5, "optimal", xtrue=x, x0=x)
    # The option's name in any case, as every option of hybrid.
    assert bandqr.hybrid(A, b, 5, "gcv", l="derivative1", X0=x)[1] == bandqr.hybrid(A, b, 5, "gcv", L="derivative1",
                                                                                    x0=x)[1]


def test_the_l_curve_of_a_general_form_run_names_its_norm(problem):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    A, b, x0 = problem["A"], problem["b"], problem["x0"]
    cases = [(dict(L="derivative1"), "||L (x - x0)||"), (dict(x0=x0), "||x - x0||"), ({}, "||x||")]
    for options, norm in cases:
        info = bandqr.hybrid(A, b, 8, "gcv", **options).info
        assert bandqr.plot(info, "lcurve").get_ylabel() == f"solution norm {norm}"
    plt.close("all")


def test_images_are_numpys_2d_arrays_in_c_order():
    # A blur written the NumPy way, on the image as a 2-D array: X -> Br X Bc.T,
    # the matrix kron(Br, Bc) on X.ravel().  b and x0 given as images, x comes
    # back as one, and the penalty is the Laplacian of that image.
    from scipy.sparse.linalg import LinearOperator
    r, c = 5, 7
    t_r, t_c = np.arange(r)[:, None] - np.arange(r), np.arange(c)[:, None] - np.arange(c)
    Br, Bc = np.exp(-t_r ** 2 / 2.0), np.exp(-t_c ** 2 / 3.0)
    blur = LinearOperator((r * c, r * c), dtype=np.float64,
                          matvec=lambda x: (Br @ x.reshape(r, c) @ Bc.T).ravel(),
                          rmatvec=lambda y: (Br.T @ y.reshape(r, c) @ Bc).ravel())
    X = np.add.outer(np.sin(np.arange(r)), np.cos(np.arange(c) / 2))
    B = Br @ X @ Bc.T + 1e-3 * np.cos(np.arange(r * c)).reshape(r, c)
    X0 = np.full((r, c), 0.1)
    x, mu, info = bandqr.hybrid(blur, B, r * c, "gcv", L="laplacian2d", imagesize=(r, c), x0=X0, stop="none")
    assert x.shape == (r, c) and info.form.kind == "priorconditioned"
    dense = dense_solution(np.kron(Br, Bc), B.ravel(), laplacian(r, c), X0.ravel(), mu)
    assert np.linalg.norm(x.ravel() - dense) <= 1e-9 * np.linalg.norm(dense)
    # The same run on the dense matrix, and with the vectors given flat.
    flat = bandqr.hybrid(np.kron(Br, Bc), B.ravel(), r * c, "gcv", L="laplacian2d", imagesize=(r, c),
                         x0=X0.ravel(), stop="none")
    assert np.allclose(flat.x, x, rtol=1e-10, atol=1e-12) and flat.x.shape == (r, c)
    # Without imagesize, x takes the shape of x0 or xtrue given as images.
    assert bandqr.hybrid(blur, B, 5, x0=X0).x.shape == (r, c)
    assert bandqr.hybrid(blur, B, 5, xtrue=X).x.shape == (r, c)
    assert bandqr.hybrid(blur, B, 5).x.shape == (r * c,)
    with pytest.raises(ValueError, match=r"^x0 is an image of shape \(7, 5\), not \(5, 7\) \(imagesize\)$"):
        bandqr.hybrid(blur, B, 5, L="laplacian2d", imagesize=(r, c), x0=X0.T)
