# SPDX-License-Identifier: BSD-3-Clause
"""Total variation, l1 and x >= 0 by majorisation-minimisation: every outer
step a general-form Tikhonov problem solved by the hybrid in standard form,
its mu chosen by the hybrid's rule.

With g = D @ x (D the gradient, the identity or an orthogonal W) and
phi(g) = sqrt(|g|^2 + epsilon^2),

    phi(g) <= phi(g_k) + (|g|^2 - |g_k|^2)/(2*phi(g_k)),

so outer step k minimises ||A x - b||^2 + mu^2*||W_k^(1/2) D x||^2,
W_k = diag(1/phi(D x_k)), and lambda = 2*mu^2 (mu^2 for 'l2').  The same
steps as the toolbox's bandqr_sparse.m.
"""
import math
import warnings

import numpy as np

from ._choice import ChoiceWarning
from ._hybrid import hybrid
from ._operator import as_operator
from ._results import Info, SparseResult

__all__ = ["sparse"]

_PENALTIES = ("tv", "l1", "l2")
_METHODS = ("estimate", "wgcv", "gcv", "modgcv", "lcurve")


def _positive_integer(name, value):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer, float)) or \
            not math.isfinite(value) or value < 1 or value != int(value):
        raise ValueError(f"{name} must be a positive integer")
    return int(value)


def _scalar(name, value, what, accept):
    if isinstance(value, (bool, np.bool_, str)) or np.ndim(value) != 0:
        raise TypeError(f"{name} must be {what}")
    try:
        v = float(value)
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be {what}") from None
    if not (math.isfinite(v) and accept(v)):
        raise ValueError(f"{name} must be {what}")
    return v


class _Penalty:
    """D as products (times, times_t), its kind and, for the gradient, the
    sparse stencil matrix; planar for the isotropic 2-D gradient (rows i and
    n + i are a pixel's two differences)."""

    def __init__(self, penalty, n, imagesize, transform):
        self.kind, self.planar, self.matrix = "identity", False, None
        self.times = self.times_t = lambda v: v
        if penalty == "l1" and transform is not None:
            W, Wt = transform
            self.kind = "transform"
            self.times = lambda v: _product(W, v, n, "transform", "W(x)")
            self.times_t = lambda v: _product(Wt, v, n, "transform", "Wt(y)")
        elif penalty == "tv":
            from scipy import sparse as sp
            if imagesize is None:
                G = _forward_difference(n)
            else:
                r, c = imagesize
                G = sp.vstack([sp.kron(sp.identity(c), _forward_difference(r)),
                               sp.kron(_forward_difference(c), sp.identity(r))]).tocsr()
                self.planar = True
            self.kind, self.matrix = "gradient", G
            self.times = lambda v: G @ v
            self.times_t = lambda v: G.T @ v


def _forward_difference(n):
    from scipy import sparse as sp
    G = sp.diags([-np.ones(n), np.ones(n - 1)], [0, 1], shape=(n, n), format="lil")
    G[n - 1, n - 1] = 0
    return G.tocsr()


def _product(f, v, n, option, what):
    y = np.asarray(f(v), dtype=np.float64).ravel()
    if y.size != n or not np.all(np.isfinite(y)):
        raise ValueError(f"{option}: {what} must return {n} finite values")
    return y


def _magnitude(D, g):
    if D.planar:
        half = g.size // 2
        return np.sqrt(g[:half] ** 2 + g[half:] ** 2)
    return np.abs(g)


def _weights(penalty, D, x, k, epsilon, nonnegative):
    if k == 1 or penalty == "l2":
        return np.ones(x.size * (2 if (k > 1 and D.planar) else 1))
    a = _magnitude(D, D.times(x))
    phi = np.maximum(a, epsilon) if (penalty == "l1" and nonnegative) else np.sqrt(a ** 2 + epsilon ** 2)
    w = 1 / phi
    return np.concatenate([w, w]) if D.planar else w


def _smoothing(D, x):
    """The default epsilon: 1e-3 of the largest |g| of the first step's x."""
    epsilon = 1e-3 * float(_magnitude(D, D.times(x)).max())
    return epsilon if epsilon > 0 else 1.0


def _penalty_value(penalty, D, x, nonnegative):
    if penalty == "l2":
        return float(x @ x)
    if nonnegative and penalty == "l1":
        return float(x.sum())
    return float(_magnitude(D, D.times(x)).sum())


def _mu_of(penalty, lam):
    return math.sqrt(lam) if penalty == "l2" else math.sqrt(lam / 2)


def _lambda_of(penalty, mu):
    return mu ** 2 if penalty == "l2" else 2 * mu ** 2


def _gradient(x, op, b, D, penalty, lam, epsilon, nonnegative):
    """The gradient of ||A x - b||^2 + lambda*R_epsilon(x), R smoothed."""
    g = 2 * op.times_t(op.times(x) - b)
    if penalty == "l2":
        return g + 2 * lam * x
    if penalty == "l1" and nonnegative:
        return g + lam
    y = D.times(x)
    phi = np.sqrt(_magnitude(D, y) ** 2 + epsilon ** 2)
    if D.planar:
        phi = np.concatenate([phi, phi])
    return g + lam * D.times_t(y / phi)


def _kkt(x, op, b, D, penalty, lam, epsilon, nonnegative):
    g = _gradient(x, op, b, D, penalty, lam, 1.0 if epsilon is None else epsilon, nonnegative)
    if nonnegative:
        zero = x == 0
        g[zero] = np.minimum(g[zero], 0)
    return float(np.linalg.norm(g) / max(np.linalg.norm(2 * op.times_t(b)), np.finfo(float).tiny))


class _StandardForm:
    """min ||A_F x_F - b||^2 + mu^2*||diag(s) D_F x_F||^2 as a standard-form
    problem in ybar: x_F = x_N + L_A^+ ybar, L = diag(s) D_F; op the
    LinearOperator of A L_A^+ (projected), b its data, back(ybar) x."""

    def __init__(self, op, b, D, s, free):
        from scipy import sparse as sp
        from scipy.sparse.linalg import LinearOperator, splu
        n = free.size
        index = np.flatnonzero(free)

        def scatter(v):
            x = np.zeros(n)
            x[index] = v
            return x

        AF = lambda v: op.times(scatter(v))
        AFt = lambda u: op.times_t(u)[index]
        nullity = False
        if D.kind == "identity":
            sF = s[index]
            Lplus = Lplus_t = lambda v: v / sF
            rows = index.size
        elif D.kind == "transform":
            Lplus = lambda y: D.times_t(y / s)
            Lplus_t = lambda z: D.times(z) / s
            rows = n
        else:
            G = D.matrix[:, index]
            WG = (sp.diags(s) @ G).tocsc()
            M = (WG.T @ WG).tocsc()
            nullity = bool(free.all())
            if nullity:
                # The constants are its null space: pin one entry.
                M = M + sp.csc_matrix(([max(float(M.diagonal().max()), np.finfo(float).tiny)], ([0], [0])),
                                      shape=M.shape)
            factor = splu(M.tocsc(), permc_spec="MMD_AT_PLUS_A", diag_pivot_thresh=0,
                          options={"SymmetricMode": True})
            solve = factor.solve
            if nullity:
                Lplus = lambda y: _centre(solve(WG.T @ y))
                Lplus_t = lambda z: WG @ solve(_centre(z))
            else:
                Lplus = lambda y: solve(WG.T @ y)
                Lplus_t = lambda z: WG @ solve(z)
            rows = G.shape[0]
        m = b.size
        if nullity:
            a = AF(np.ones(index.size))
            q = a / np.linalg.norm(a)
            c = (q @ b) / np.linalg.norm(a)
            project = lambda u: u - q * (q @ u)
            self.b = project(b)
            forward = lambda y: project(AF(Lplus(y)))
            adjoint = lambda u: Lplus_t(AFt(project(u)))
            self.back = lambda y: scatter(_weighted_part(c, Lplus(y), AF, q, a))
        else:
            self.b = b
            forward = lambda y: AF(Lplus(y))
            adjoint = lambda u: Lplus_t(AFt(u))
            self.back = lambda y: scatter(Lplus(y))
        self.rows = rows
        self.op = LinearOperator((m, rows), matvec=lambda y: forward(np.ravel(y)),
                                 rmatvec=lambda u: adjoint(np.ravel(u)), dtype=np.float64)


def _weighted_part(c, z, AF, q, a):
    return c + z - (q @ AF(z)) / np.linalg.norm(a)


def _centre(z):
    return z - z.mean()


def _reweighted_step(op, b, D, w, free, fixed, mu, k_inner, rule):
    """The reweighted problem on the free set by one hybrid run: (x, mu,
    inner steps, the run's info or None)."""
    n = free.size
    if not free.any():
        return np.zeros(n), mu, 0, None
    S = _StandardForm(op, b, D, np.sqrt(w), free)
    norm_b = float(np.linalg.norm(S.b))
    keywords = {}
    if fixed:
        method = mu
        keywords = dict(stop="change", stoptol=1e-10)
        k_inner = min(max(k_inner, 300), op.m, S.rows)
    elif rule["method"] == "discrepancy":
        method = "discrepancy"
        keywords = dict(noise=rule["noise"], tau=rule["tau"])
        if rule["tau"] * rule["noise"] >= norm_b:
            return S.back(np.zeros(S.rows)), mu, 0, None
    else:
        method = rule["method"]
    if norm_b == 0:
        return S.back(np.zeros(S.rows)), mu, 0, None
    k_inner = min(k_inner, S.rows, op.m)
    with warnings.catch_warnings():
        # A flat or edge choice at an intermediate weight says little.
        warnings.simplefilter("ignore", ChoiceWarning)
        y, mu_run, info = hybrid(S.op, S.b, k_inner, method, **keywords)
    if not fixed and (mu_run > 0 or math.isnan(mu)):
        mu = mu_run          # (an unattainable discrepancy gives 0: the last mu stays)
    return S.back(y), mu, info.steps, info


def _active_set_step(x, z, free, op, b, D, penalty, lam, epsilon, identify, feasible):
    """From the feasible x and the free set's minimiser z.  Block principal
    pivoting (Judice and Pires): x = z, its negative entries leave the free
    set for zero, entries at zero whose gradient points inwards enter it
    (with identify, entries below epsilon whose gradient points outwards
    are fixed at zero).  With feasible, Lawson and Hanson's step where z < 0
    somewhere: to the first bound, the entries it reaches fixed at zero.
    Returns (x, free, changed, count), count the entries that changed sides."""
    leaving = free & (z < 0)
    if feasible and leaving.any():
        ratio = x[leaving] / (x[leaving] - z[leaving])
        t = ratio.min()
        hit = np.flatnonzero(leaving)[ratio <= t]
        x = x + t * (z - x)
        x[hit] = 0
        x[(x < 0) | ~free] = 0
        free = free.copy()
        free[hit] = False
        return x, free, True, hit.size
    x = z.copy()
    x[~free] = 0
    x[leaving] = 0
    eps = 1.0 if epsilon is None else epsilon
    g = _gradient(x, op, b, D, penalty, lam, eps, True)
    tiny = identify & free & (x > 0) & (x < eps) & (g > 0)
    x[tiny] = 0
    entering = ~free & (g < 0)
    new_free = (free & ~leaving & ~tiny) | entering
    count = int((new_free != free).sum())
    return x, new_free, count > 0, count


class _AgainstCycling:
    """Block pivoting may cycle: after three steps without fewer changes
    than the fewest so far, the steps are Lawson and Hanson's."""

    def __init__(self):
        self.feasible, self.fewest, self.stalls = False, math.inf, 0

    def update(self, count):
        if count < self.fewest:
            self.fewest, self.stalls = count, 0
        else:
            self.stalls += 1
        self.feasible = self.feasible or self.stalls >= 3


def _conjugate_gradients(H, c, z, sweeps):
    """H z = c by conjugate gradients from z, to a relative residual of
    1e-12 (or sweeps steps); where H is singular along p, z minimises on
    the rest."""
    r = c - H(z)
    p = r.copy()
    rr = float(r @ r)
    target = 1e-24 * float(c @ c)
    for _ in range(sweeps):
        if rr <= target:
            break
        Hp = H(p)
        curvature = float(p @ Hp)
        if not curvature > 0:
            break
        alpha = rr / curvature
        z = z + alpha * p
        r = r - alpha * Hp
        rr_new = float(r @ r)
        p = r + (rr_new / rr) * p
        rr = rr_new
    return z


def _free_set_solve(x, free, op, b, penalty, lam):
    """The minimiser on the free set of ||A_F x_F - b||^2 + lambda*(x_F'x_F or
    sum(x_F)): conjugate gradients on its normal equations from x, to a
    relative residual of 1e-12."""
    index = np.flatnonzero(free)
    n = x.size

    def H(v):
        full = np.zeros(n)
        full[index] = v
        y = op.times_t(op.times(full))[index]
        return y + lam * v if penalty == "l2" else y

    c = op.times_t(b)[index]
    if penalty == "l1":
        c = c - lam / 2
    z = _conjugate_gradients(H, c, x[index].copy(), max(10 * index.size, 100))
    out = np.zeros(n)
    out[index] = z
    return out


class _Coefficients:
    """The coordinates z in which R is a sum of |z_i| (on the penalised
    entries): for 'l1' z = x or W x; for the 1-D total variation z = [x_1,
    x_2 - x_1, ..., x_n - x_(n-1)], x = cumsum(z), the first unpenalised.
    x(z), z(x) and the adjoint of x(z), each O(n) besides W."""

    def __init__(self, D, n):
        self.penalised = np.ones(n, dtype=bool)
        if D.kind == "identity":
            self.x = self.z = self.x_t = lambda v: v
        elif D.kind == "transform":
            self.x, self.z, self.x_t = D.times_t, D.times, D.times
        else:
            self.x = np.cumsum
            self.z = lambda v: np.concatenate([v[:1], np.diff(v)])
            self.x_t = lambda v: np.cumsum(v[::-1])[::-1]
            self.penalised[0] = False


def _start(z, pen, epsilon, runs):
    """The active set's first z: entries below max(epsilon, 1e-2*max|z|)
    at zero; with runs (differences), each run of neighbouring entries of
    one sign gathered into its largest entry, as one jump."""
    z = z.copy()
    a = np.abs(z)
    z[pen & (a < max(epsilon, 1e-2 * float(a[pen].max(initial=0))))] = 0
    if runs:
        s = np.sign(z) * pen
        i = 0
        while i < z.size:
            if s[i] == 0:
                i += 1
                continue
            j = i
            while j + 1 < z.size and s[j + 1] == s[i]:
                j += 1
            if j > i:
                k = i + int(np.argmax(np.abs(z[i:j + 1])))
                total = z[i:j + 1].sum()
                z[i:j + 1] = 0
                z[k] = total
            i = j + 1
    return z


def _signed_active_set(x, op, b, D, lam, epsilon, nonnegative=False, columns=None):
    """lambda fixed: the exact minimiser of ||A x - b||^2 + lambda*sum|z_i|
    from the reweighted steps' x, by an active set on the signs of z (after
    the feature-sign search of Lee, Battle, Raina and Ng), started from
    _start(z).  On the nonzero entries, whose signs theta make the penalty
    lambda*theta'z, the quadratic's minimiser w from the columns of B =
    A*x(z) on the set (a QR factorisation with column pivoting, updated
    where one column enters by Gram-Schmidt twice, an entering column
    dependent to 1e-8 on the others kept out); where w changes no
    sign it is z, else w with the entries that changed sign at zero where
    that lowers the objective, else the step to the first of them, which
    never raises it.  With no sign changed, of the zero entries whose
    gradient exceeds lambda the largest enters with the sign that lowers
    the objective.  Ends when none enters; after 200 rounds, where a column
    already in the set is dependent on the others, or if the objective is
    not below x's, x itself.  With nonnegative ('l1', z = x >= 0) only
    positive signs: an entry enters where g < -lambda, and one that
    reaches zero leaves.  columns: B's columns by entry, kept between calls
    on the same B.  Returns (x, converged, the optimality residual or
    None)."""
    from scipy import linalg as scipy_linalg
    C = _Coefficients(D, x.size)
    pen = C.penalised
    B = lambda v: op.times(C.x(v))
    Bt = lambda u: C.x_t(op.times_t(u))
    f = lambda v: float(np.sum((B(v) - b) ** 2) + lam * np.abs(v[pen]).sum())
    z = _start(C.z(x), pen, epsilon, D.kind == "gradient")
    if columns is None:
        columns = {}
    solved = False          # z the minimiser on its signs
    converged = False
    basis = None            # the last factorisation's columns: Q R = B[:, basis]
    for _ in range(200):
        theta = np.sign(z) * pen
        on = (z != 0) | ~pen
        entered = None
        if solved:
            g = 2 * Bt(B(z) - b)
            entering = pen & (z == 0) & ((-g if nonnegative else np.abs(g)) > lam * (1 + 1e-10))
            if not entering.any():
                converged = True
                break
            # The largest alone (the entries of z are near dependent: a
            # block of them would make the set's columns so).
            i = int(np.argmax(np.where(entering, np.abs(g), 0)))
            theta[i] = -np.sign(g[i])
            if basis is not None and np.array_equal(np.flatnonzero(on), np.sort(basis)):
                entered = i
            on[i] = True
        index = np.flatnonzero(on)
        for i in index:
            if i not in columns:
                e = np.zeros(z.size)
                e[i] = 1
                columns[i] = B(e)
        if entered is not None:
            # One column more: Gram-Schmidt twice against Q; within 1e-8
            # of their span it stays out (at zero).
            c = columns[entered]
            h = Q.T @ c
            v = c - Q @ h
            h2 = Q.T @ v
            v = v - Q @ h2
            r = float(np.linalg.norm(v))
            top = max(top, float(np.linalg.norm(c)))
            if r > 1e-8 * top:
                basis = np.append(basis, entered)
                Q = np.column_stack([Q, v / r])
                R = np.block([[R, (h + h2)[:, None]], [np.zeros((1, R.shape[1])), np.array([[r]])]])
            keep = basis
        else:
            # Columns pivoted: an entering column within 1e-8 of the span of
            # the others stays out (at zero); any other such column ends the
            # search.
            Q, R, order = scipy_linalg.qr(np.column_stack([columns[i] for i in index]), mode="economic",
                                          pivoting=True)
            d = np.abs(np.diag(R))
            rank = int(np.sum(d > 1e-8 * d[0])) if d.size else 0
            keep = index[order[:rank]]
            if (z[index[order[rank:]]] != 0).any() or (~pen[index[order[rank:]]]).any():
                return x, False, None
            Q, R = Q[:, :rank], R[:rank, :rank]
            basis, top = keep, float(d[0]) if d.size else 0.0
        on = np.zeros(z.size, dtype=bool)
        on[keep] = True
        w = np.zeros(z.size)
        w[keep] = np.linalg.solve(R, Q.T @ b - lam / 2 * np.linalg.solve(R.T, theta[keep]))
        crossing = on & pen & (theta * w <= 0)
        solved = not crossing.any()
        if solved:
            z = w
            continue
        both = w.copy()
        both[crossing] = 0
        step = (z != 0) & crossing
        if step.any():
            ratio = z[step] / (z[step] - w[step])
            t = ratio.min()
            first = z + t * (w - z)
            first[np.flatnonzero(step)[ratio <= t]] = 0
            first[crossing & (z == 0)] = 0
            z = both if f(both) < f(z) else first
        else:
            z = both
    if not converged or not f(z) < f(C.z(x)):
        return x, False, None
    # The optimality residual: g + lambda*sign(z) on the nonzero entries,
    # the excess of |g| over lambda on the zero ones, relative to ||2 B'b||.
    g = 2 * Bt(B(z) - b)
    v = g + lam * np.sign(z) * pen
    zero = pen & (z == 0)
    v[zero] = np.sign(g[zero]) * np.maximum(np.abs(g[zero]) - lam, 0)
    if nonnegative:
        v[zero] = np.minimum(g[zero] + lam, 0)
    kkt = float(np.linalg.norm(v) / max(np.linalg.norm(2 * Bt(b)), np.finfo(float).tiny))
    return C.x(z), True, kkt


def _polish(x, free, op, b, D, penalty, lam, epsilon, k_inner):
    """lambda fixed: the active set iterated until the KKT conditions hold
    to 1e-7 (or 100 rounds); for 'tv' by reweighted steps (lagged
    diffusivity, linear convergence)."""
    guard = _AgainstCycling()
    for _ in range(100):
        if _kkt(x, op, b, D, penalty, lam, epsilon, True) <= 1e-7:
            break
        if penalty == "tv":
            w = _weights(penalty, D, x, 2, epsilon, True)
            z = _reweighted_step(op, b, D, w, free, True, _mu_of(penalty, lam), k_inner, None)[0]
        else:
            z = _free_set_solve(x, free, op, b, penalty, lam)
        x, free, _, count = _active_set_step(x, z, free, op, b, D, penalty, lam, epsilon, False, guard.feasible)
        guard.update(count)
    return x


def _gcv_choice(x, op, b, D, lam, epsilon):
    """lambda for 'l1' with x >= 0 by GCV of the constrained minimisers:
    G(lambda) = ||A x_lambda - b||^2/(m - df)^2, df the positive entries of
    x_lambda (the degrees of freedom of a nonnegative l1 fit), on a log
    grid of four a decade from 10^0.5*lam down to 1e-3*lam (lam the outer
    steps'), each x_lambda by the active set on positive signs from the
    last (_signed_active_set); the
    descent ends three points past the smallest G.  Returns (lambda, x,
    the grid's lambda so far, G on them); the first of equal G wins."""
    m = b.size
    grid = lam * 10.0 ** (np.arange(2, -13, -1) / 4)
    G = np.full(grid.size, np.inf)
    best = (lam, x)
    start = x
    since = 0
    columns = {}
    for j, value in enumerate(grid):
        if since == 3:
            grid, G = grid[:j], G[:j]
            break
        start = _signed_active_set(start, op, b, D, value, epsilon, True, columns)[0]
        df = int(np.count_nonzero(start > 0))
        if df < m:
            G[j] = float(np.sum((op.times(start) - b) ** 2)) / (m - df) ** 2
        if G[j] < G[:j].min(initial=np.inf):
            best = (float(value), start)
            since = 0
        else:
            since += 1
    return best[0], best[1], grid, G


def sparse(A, b, penalty, *, imagesize=None, transform=None, nonnegative=False, lambda_=None, noise=None, tau=1,
           xtrue=None, outer=30, tol=None, epsilon=None, k=None, method="estimate", exact=True, display="off"):
    """Total variation, l1 and x >= 0 by reweighted hybrid runs, the parameter chosen at every outer step.

    Minimises ||A @ x - b||^2 + lambda*R(x), subject to x >= 0 with
    nonnegative=True.

    Parameters
    ----------
    A : array-like, sparse matrix, LinearOperator or dask array
        As hybrid's A.
    b : array-like
        The data: m finite real values, m the rows of A.
    penalty : str
        'tv': R(x) the isotropic total variation of an image of imagesize
        (forward differences), or without imagesize sum |x[i+1] - x[i]| of
        a signal; 'l1': ||x||_1, or ||W x||_1 with transform; 'l2': ||x||^2,
        the hybrid's own (for nonnegative=True).
    imagesize : (int, int), optional
        The image's (rows, cols) for 'tv', x holding it in C order as NumPy
        holds images (the toolbox's bandqr_sparse takes column order).
    transform : (callable, callable), optional
        W and Wt of an orthogonal transform for 'l1': W(x) = W @ x,
        Wt(y) = W.T @ y.
    nonnegative : bool, default False
        Whether x >= 0, by an active-set method (not by clipping).
    lambda_ : float, optional
        A fixed lambda (lambda is a Python keyword).
    noise : float, optional
        The norm of the noise in b: every outer step's mu by the
        discrepancy principle ||A x - b|| = tau*noise.
    tau : float, default 1
        The discrepancy principle's factor.
    xtrue : array-like, optional
        The true solution: info.error per outer step.
    outer : int, default 30
        The most outer steps.
    tol : float, optional
        The run ends when x changes by less than tol (once epsilon is
        reached, or at once where the active set on the signs finishes x:
        exact, 'l1' and the 1-D 'tv' without x >= 0, whose outer steps
        need only find the signs and lambda); default 1e-2 where it
        finishes x, else 1e-3.
    epsilon : float, optional
        The smoothing of |D x|; default 1e-3*max|D x_1|.
    k : int, optional
        The most steps of each inner hybrid run.
    method : str, default 'estimate'
        'estimate': the first step's mu by the hybrid's default rule, the
        noise estimated from its GCV (sigma^2 = rho^2/(m - t)), every later
        step's mu by the discrepancy principle with it; for 'l1' with x >=
        0 then lambda by GCV of the constrained minimisers on a grid from
        10^0.5 to 1e-3 times the last outer step's (G = ||A x - b||^2/(m -
        df)^2, df the positive entries; info.gcvlambda, info.gcv: the noise
        estimate over-regularises stars 1.1 to 8 times its norm); 'wgcv',
        'gcv', 'modgcv' or 'lcurve': that rule of the hybrid at every outer
        step.
    exact : bool, default True
        For 'l1' and the 1-D 'tv' without x >= 0: at the last outer
        step's lambda, the reweighted steps' x finished by an active set on
        the signs of z (z = x, W x or x's differences, R = sum |z_i| on
        its penalised entries) to the exact minimiser, kept where the
        active set ends with the optimality conditions met and a lower
        objective (info.exact says whether it did).
    display : {'off', 'iter', 'final'}, default 'off'
        Progress lines.

    Returns
    -------
    SparseResult
        The named tuple (x, lambda_, info); info: penalty, nonnegative,
        epsilon, outer, stop ('tol' or 'outer'), and per outer step mu,
        lambda, R (not smoothed), residual ||A x - b||, inner (the hybrid's
        steps), change, error (with xtrue), free (nonnegative); exact;
        gcvlambda and gcv (the GCV choice of 'l1' with x >= 0);
        kkt, the
        KKT residual of x relative to ||2 A' b|| (where the active set on
        the signs finished x, its optimality residual in z, relative to
        ||2 B' b||, B = A x(z)).

    Raises
    ------
    TypeError, ValueError
        Naming the argument that does not fit.

    See Also
    --------
    hybrid : The l2 runs each outer step makes.
    plot : Draws the outer steps, plot(info, 'outer').

    Notes
    -----
    By majorisation-minimisation (iteratively reweighted least squares):
    outer step k solves min ||A x - b||^2 + mu^2*||W_k^(1/2) D x||^2 with
    the weights W_k = diag(1/sqrt(|D x_k|^2 + epsilon^2)) of the last x,
    by one hybrid run in standard form (x = x_N + L_A^+ ybar for L =
    W_k^(1/2) D: for the identity or W a division, for the gradient L^+ =
    (D' W_k D)^+ D' W_k^(1/2), the weighted 5-point Laplacian factored once
    per outer step, the constants fitted without penalty): the exact
    minimiser of the majoriser, so at a fixed lambda every outer step
    lowers the smoothed objective.  lambda = 2*mu^2 (mu^2 for 'l2').  The
    first outer step is the hybrid's own l2 run; epsilon is reached by
    continuation from 100 times it, 0.3 times less each step.

    nonnegative=True adds x >= 0 by block principal pivoting on the
    reweighted problems (Lawson and Hanson's steps to the first bound once
    that stalls for three steps), then, lambda frozen, iterated to the KKT
    conditions of the constrained problem to 1e-7 (for 'l1' and 'l2' the
    free set's normal equations by conjugate gradients to 1e-12; for 'tv'
    reweighted steps, linear): x >= 0 exactly, never a clipped solution.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> n = 200; t = (np.arange(n) + 0.5) / n
    >>> A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.02 ** 2)) / n
    >>> x_true = (t > 0.3) * 1.0 - (t > 0.6) * 0.5
    >>> b = A @ x_true + 1e-3 * np.cos(37 * np.arange(n))
    >>> x, lam, info = bandqr.sparse(A, b, "tv", xtrue=x_true)
    >>> bool(info.error[-1] < info.error[0])
    True
    """
    op = as_operator(A)
    b = np.asarray(b, dtype=np.float64)
    if b.ndim != 1 and not (b.ndim == 2 and 1 in b.shape):
        raise ValueError(f"b must be a vector of {op.m} entries (the rows of A)")
    b = b.ravel()
    if b.size != op.m or not np.all(np.isfinite(b)):
        raise ValueError(f"b must be a vector of {op.m} finite values (the rows of A)")
    if not isinstance(penalty, str) or penalty.lower() not in _PENALTIES:
        raise ValueError("penalty must be 'tv', 'l1' or 'l2'")
    penalty = penalty.lower()
    m, n = op.m, op.n
    if imagesize is not None:
        if penalty != "tv":
            raise ValueError("imagesize applies to penalty 'tv'")
        try:
            size = [float(v) for v in imagesize]
        except (TypeError, ValueError):
            raise TypeError("imagesize must be a pair (rows, cols) of positive integers") from None
        if len(size) != 2 or not all(math.isfinite(v) and v >= 1 and v == int(v) for v in size):
            raise ValueError("imagesize must be a pair (rows, cols) of positive integers")
        size = [int(v) for v in size]
        if size[0] * size[1] != n:
            raise ValueError(f"imagesize must be (rows, cols) with rows*cols = {n} (the columns of A)")
        imagesize = tuple(size)
    if transform is not None:
        if penalty != "l1":
            raise ValueError("transform applies to penalty 'l1'")
        if not (isinstance(transform, (tuple, list)) and len(transform) == 2 and all(map(callable, transform))):
            raise TypeError("transform must be a pair (W, Wt) of callables")
    if not isinstance(nonnegative, (bool, np.bool_)):
        raise TypeError("nonnegative must be True or False")
    if not isinstance(exact, (bool, np.bool_)):
        raise TypeError("exact must be True or False")
    nonnegative = bool(nonnegative)
    finishing = bool(exact) and not nonnegative and (penalty == "l1" or (penalty == "tv" and imagesize is None))
    if tol is None:
        tol = 1e-2 if finishing else 1e-3
    if transform is not None and nonnegative:
        raise ValueError("nonnegative applies to 'tv', 'l2' and 'l1' without a transform "
                         "(x >= 0 is not a bound on W x)")
    if lambda_ is not None:
        lambda_ = _scalar("lambda_", lambda_, "a finite scalar >= 0 (or None to choose it)", lambda v: v >= 0)
    if noise is not None:
        noise = _scalar("noise", noise, "a positive finite scalar", lambda v: v > 0)
    tau = _scalar("tau", tau, "a positive finite scalar", lambda v: v > 0)
    outer = _positive_integer("outer", outer)
    if tol is not None:
        tol = _scalar("tol", tol, "a positive finite scalar", lambda v: v > 0)
    if epsilon is not None:
        epsilon = _scalar("epsilon", epsilon, "a positive finite scalar", lambda v: v > 0)
    k_inner = min(100, m, n) if k is None else _positive_integer("k", k)
    if not isinstance(method, str) or method.lower() not in _METHODS:
        raise ValueError("method must be 'estimate', 'wgcv', 'gcv', 'modgcv' or 'lcurve'")
    method = method.lower()
    if not isinstance(display, str) or display.lower() not in ("off", "iter", "final"):
        raise ValueError("display must be 'off', 'iter' or 'final'")
    display = display.lower()
    if xtrue is not None:
        xtrue = np.asarray(xtrue, dtype=np.float64).ravel()
        if xtrue.size != n or not np.all(np.isfinite(xtrue)):
            raise ValueError(f"xtrue must have {n} finite entries (the columns of A), not {xtrue.size}")
    if noise is not None and tau * noise >= np.linalg.norm(b):
        raise ValueError(f"tau*noise = {tau * noise:.6g} must be below norm(b) = {np.linalg.norm(b):.6g}; "
                         "else x = 0 fits the data")
    if lambda_ is not None and noise is not None:
        raise ValueError("lambda_: give lambda_ or noise, not both")
    if method != "estimate" and (noise is not None or lambda_ is not None):
        raise ValueError("method applies without noise and lambda_ (they set the choice)")
    fixed = lambda_ is not None
    if noise is not None or fixed:
        method = "given"

    # An image in C order is the column-order image of its transpose, whose
    # isotropic total variation is the image's.
    D = _Penalty(penalty, n, None if imagesize is None else (imagesize[1], imagesize[0]), transform)
    identity = _Penalty("l2", n, None, None)
    x = np.zeros(n)
    free = np.ones(n, dtype=bool)
    if nonnegative:
        free = op.times_t(b) > 0
    history = np.zeros((outer, 7))
    free_count = np.zeros(outer, dtype=int)
    estimate = None
    guard = _AgainstCycling()
    mu = math.nan
    stop = "outer"
    for step in range(1, outer + 1):
        # epsilon by continuation: 100 times the target at the second step,
        # 0.3 times the last at each step after, down to the target.
        current = epsilon
        if step > 1 and epsilon is not None:
            current = epsilon * max(1.0, 100 * 0.3 ** (step - 2))
        w = _weights(penalty, D, x, step, current, nonnegative)
        if fixed:
            mu = _mu_of(penalty, lambda_)
        rule = dict(method=method, noise=noise, tau=tau)
        if method == "estimate":
            rule["method"] = "wgcv" if estimate is None else "discrepancy"
            rule["noise"] = estimate
        elif noise is not None:
            rule["method"] = "discrepancy"
        z, mu, inner, hinfo = _reweighted_step(op, b, identity if step == 1 else D, w, free, fixed, mu,
                                               k_inner, rule)
        if estimate is None and method == "estimate" and hinfo is not None and hinfo.steps > 0:
            # Wahba's estimate of the noise: sigma^2 = rho^2/(m - t), G = rho^2/(m - t)^2.
            j = hinfo.best
            estimate = math.sqrt(m * hinfo.rho[j] * math.sqrt(hinfo.G[j]))
            if not 0 < estimate < math.inf:
                estimate = None     # (a data fit to rounding: the rule stays)
        lam = _lambda_of(penalty, mu)
        if step == 1 and epsilon is None and penalty != "l2":
            epsilon = _smoothing(D, z)
        changed = False
        if nonnegative:
            z, free, changed, count = _active_set_step(x, z, free, op, b, D, penalty, lam, epsilon, True,
                                                       guard.feasible)
            guard.update(count)
        change = float(np.linalg.norm(z - x) / max(np.linalg.norm(z), np.finfo(float).tiny))
        x = z
        history[step - 1, :6] = (mu, lam, _penalty_value(penalty, D, x, nonnegative),
                                 np.linalg.norm(op.times(x) - b), inner, change)
        if xtrue is not None:
            history[step - 1, 6] = np.linalg.norm(x - xtrue) / np.linalg.norm(xtrue)
        free_count[step - 1] = int(free.sum())
        if display == "iter":
            if step == 1:
                print("  outer          mu      lambda           R    residual  inner")
            print("%7d  %10.4g  %10.4g  %10.4g  %10.4g  %5d" % (step, *history[step - 1, :4],
                                                                  int(history[step - 1, 4])))
        if step > 1 and change < tol and not changed and (current == epsilon or finishing):
            stop = "tol"
            break
    history = history[:step]
    lam = float(history[-1, 1])
    history_x = x
    finished, residual = False, None
    gcv = None
    if nonnegative and penalty == "l1" and method == "estimate" and lam > 0:
        lam, x, *gcv = _gcv_choice(x, op, b, D, lam, epsilon)
        x = _polish(x, x > 0, op, b, D, penalty, lam, epsilon, k_inner)
    elif nonnegative:
        x = _polish(x, free, op, b, D, penalty, lam, epsilon, k_inner)
    elif finishing and lam > 0:
        x, finished, residual = _signed_active_set(x, op, b, D, lam, epsilon)
    info = Info(penalty=penalty, nonnegative=nonnegative, epsilon=epsilon, imagesize=imagesize, outer=step,
                stop=stop, mu=history[:, 0].copy(), **{"lambda": history[:, 1].copy()}, R=history[:, 2].copy(),
                residual=history[:, 3].copy(), inner=history[:, 4].astype(int), change=history[:, 5].copy())
    info["exact"] = finished
    if gcv is not None:
        info["gcvlambda"], info["gcv"] = gcv
    if x is not history_x:
        info.R[-1] = _penalty_value(penalty, D, x, nonnegative)
        info.residual[-1] = np.linalg.norm(op.times(x) - b)
    if nonnegative:
        info["free"] = free_count[:step]
    if xtrue is not None:
        info["error"] = history[:, 6].copy()
        info["error"][-1] = np.linalg.norm(x - xtrue) / np.linalg.norm(xtrue)
    info["kkt"] = residual if finished else _kkt(x, op, b, D, penalty, lam, epsilon, nonnegative)
    if display == "final":
        print(f"sparse: {penalty}, {step} outer steps (stop '{stop}'), lambda = {lam:.4g}, "
              f"residual {info.residual[-1]:.4g}, KKT {info.kkt:.2g}")
    return SparseResult(x, lam, info)
