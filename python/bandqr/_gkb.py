# SPDX-License-Identifier: BSD-3-Clause
"""Golub-Kahan bidiagonalisation of A started from b."""
import math
import operator

import numpy as np

from . import _core
from ._arguments import image_of, integral, warn_if_cut
from ._complex import adjoint_times, vector
from ._general_form import check_guess, standard_form_of, transform
from ._norm import norm2
from ._operator import as_operator, product
from ._penalty import check_imagesize, check_nullspace, check_penalty
from ._results import GkbResult, Info

__all__ = ["gkb"]


def gkb(A, b, k, reorth=True, L=None, x0=None, nullspace=None, imagesize=None):
    """Bidiagonalise A by k steps of Golub-Kahan (Lanczos), started from b.

        beta1*u[0] = b,
        gamma[j]*v[j]   = A.T @ u[j] - delta[j-1]*v[j-1],
        delta[j]*u[j+1] = A @ v[j] - gamma[j]*u[j],

    which gives A @ V = U @ B with B the lower bidiagonal (k+1)-by-k matrix
    of diagonal gamma and subdiagonal delta (B[j+1, j] = delta[j]), the form
    tikhonov(..., 'lower') takes, and b = U @ [beta1, 0, ..., 0].  So

        x = V @ y,  y = argmin ||B @ y - [beta1, 0...]||^2 + mu^2*||y||^2

    is the Tikhonov solution for A and b restricted to the Krylov space
    span(V) = K_k(A.T A, A.T b), with ||A @ x - b|| = ||B @ y - [beta1, 0...]||
    while U has orthonormal columns.

    Parameters
    ----------
    A : array-like, sparse matrix or array, LinearOperator or dask array
        A NumPy array (or what NumPy makes a 2-D real array of), a SciPy
        sparse matrix or array, anything scipy.sparse.linalg.aslinearoperator
        accepts (matvec and rmatvec), or a dask.array.  Only products
        A @ v and A.T @ u are formed; a dask array's are computed by dask
        (on a dask.distributed cluster where a Client is active) and come
        back as NumPy vectors (a dask array of SciPy sparse chunks: each
        chunk's own products, summed by dask).  The entries of arrays must
        be finite; the products of operators and dask arrays are checked as
        they come.  A (and b) may be complex: the recurrence then runs in
        complex arithmetic with A^H (a LinearOperator's rmatvec), gamma
        and delta stay real and nonnegative, V and U are complex.
        Real data run on the compiled driver (the toolbox's, the same bits
        from the same products); complex data run in NumPy.
    b : array_like
        The data, m finite values, real or complex, m the rows of A.
    k : int >= 1
        The steps asked for; no more than min(m, n) exist.
    reorth : True or 'full' (default), 'partial', False or 'none'
        How U and V are kept orthonormal (a text in any case):
        'full'     every new vector orthogonalised against all earlier ones
                   of its basis by classical Gram-Schmidt, a second pass
                   where the first removed more than half of it: U and V
                   orthonormal to rounding; step j costs 2j inner products of
                   length m or n, so k steps O(k^2 (m + n)) beyond the
                   products with A.  Safe always.
        'partial'  Simon's partial reorthogonalisation: recurrences on the
                   bidiagonal bound the loss of orthogonality of both bases
                   (O(j) a step, no inner product), and a vector is
                   orthogonalised only where its bound passes sqrt(eps),
                   against the earlier vectors whose bound passes eps^(3/4)
                   (and so is the next vector of the other basis).  The bases
                   stay semi-orthogonal, ||V.T V - I|| below sqrt(eps), which
                   keeps B the projection of A to rounding and the Tikhonov
                   solutions of the projected problem those of 'full'; the
                   cost is a fraction of 'full''s where few singular values
                   have converged (k well below the rank), up to that of
                   'full' on severely ill-posed problems, whose singular
                   values converge at every step (info.innerProducts tells).
                   Safe always; the choice for large n and k.
        'none'     the plain recurrence, no inner product.  The bases lose
                   orthogonality as soon as the first singular value
                   converges: B then gains spurious copies of it and the
                   Tikhonov solutions converge more slowly in k.  Safe only
                   for few steps.
    L : None, str, array-like, sparse matrix or object, optional
        The penalty of general form: the run is then on the standard form of

            minimise ||A @ x - b||^2 + mu^2*||L @ (x - x0)||^2,

        minimise ||Abar @ ybar - bbar||^2 + mu^2*||ybar||^2, whose Abar and
        bbar are applied, never formed (no n-by-n matrix, no factorisation
        of A):
        - L square and invertible: priorconditioning, Abar = A L^-1, bbar =
          b - A x0, x = x0 + L^-1 ybar (info.form.kind 'priorconditioned');
        - L with p < n rows: the standard-form transformation, Abar =
          A L_A^+ with the A-weighted generalised inverse L_A^+ = (I - W
          (A W)^+ A) L^+, W an orthonormal basis of null(L), and x = x0 +
          x_N + L_A^+ ybar, x_N = W (A W)^+ (b - A x0) the part of x in
          null(L) ('transformed');
        - no L, x0 given: Abar = A, bbar = b - A x0, x = x0 + ybar
          ('standard').
        L is one of
        'derivative1', 'derivative2'  (n-1)-by-n and (n-2)-by-n differences,
              L @ x = np.diff(x) and np.diff(x, 2); null spaces the constants
              and the linear functions; L^+ by running sums, O(n);
        'laplacian2d'  the 5-point Laplacian of an image of imagesize
              (r, c), zero outside: 4 X[i, j] - X[i-1, j] - X[i+1, j] -
              X[i, j-1] - X[i, j+1]; square and invertible, L^-1 by sine
              transforms (scipy.fft);
        'gradient2d'  the stacked first differences of the image,
              [vec(diff(X, axis=0)), vec(diff(X, axis=1))]; null space the
              constants, L^+ by cosine transforms (scipy.fft);
        a NumPy array or SciPy sparse matrix with n columns: square and
              invertible (factored once by LU), or p < n rows of full rank
              (dense: a QR of L.T; sparse: the LU of [[s I, L.T], [L, 0]];
              computed once);
        an object or mapping with callables solve (x -> L^-1 x) and solve_t
              (x -> L^-T x), optionally times (x -> L @ x): a square
              invertible L.
        Images are in NumPy's order: x.reshape(imagesize) is the image, its
        pixels in C order (the toolbox's are in column order, MATLAB's);
        b and x0 may be given as 2-D images, read in C order.
        V is then a basis in ybar's space (p-by-j) and x =
        info.form.back(V @ y).  The bidiagonal's rho and eta are ||A x - b||
        and ||L (x - x0)|| (while U and V are orthonormal), so the
        discrepancy principle and the L-curve take it as it is; GCV must
        not count the info.form.nullity = n - p components in null(L),
        which are fitted without penalty: rows=m - info.form.nullity in
        regparam.  A product with Abar costs one with A, one with L^+ and a
        projection on the n - p columns of A W.
    x0 : array-like, optional
        The prior guess, n finite values (default zeros).
    nullspace : array-like, optional
        A basis of null(L), n-by-(n - p), for a matrix L of p < n rows
        (found from L when not given).
    imagesize : (rows, cols), optional
        The image's size for 'laplacian2d' and 'gradient2d', rows*cols = n.

    Returns
    -------
    GkbResult
        The named tuple (gamma, delta, beta1, V, U, info), with nit, status,
        success and message as SciPy's results have them:
        gamma, delta : (j,) the bidiagonal, j <= k steps done.
        beta1 : float, ||b||.
        V : (n, j) and U : (m, j+1), Fortran-ordered: the bases,
            U[:, 0] = b/beta1.
        info : Info with steps (j), requested (k), stop ('k' all k steps
            done; 'size' min(m, n) steps done; 'alpha' or 'beta' a breakdown,
            named after the recurrence's coefficient; 'b' b is zero),
            message (the same in words), negligible (the coefficient that
            ended the run, else NaN), threshold (max(m, n)*eps*||B_j||_F at
            the end), reorth ('full', 'partial' or 'none': which ran),
            innerProducts (the inner products of a new vector with earlier
            ones that the reorthogonalisation took, each pass counted: about
            j^2 for 'full'), reorthogonalised (the vectors of U and V that
            'partial' orthogonalised), form (which form ran: kind
            'standard', 'priorconditioned' or 'transformed'; L, the
            built-in's name, 'matrix', 'handles' or 'none'; nullity, n - p;
            rows, the unknowns of the standard form; back, ybar -> x;
            offset and map, back(ybar) = offset + map(ybar), map linear;
            Lnorm, x -> ||L (x - x0)||).

    Raises
    ------
    TypeError, ValueError
        Naming the argument that does not fit (A, b, k, reorth, L, x0,
        nullspace, imagesize), before any product with A but for the check
        that A is of full rank on null(L).

    Warns
    -----
    PrecisionWarning
        Where A, b or x0 hold long doubles, cut to float64.

    See Also
    --------
    hybrid : The bidiagonalisation with mu chosen at every step.
    tikhonov : The damped solutions of the bidiagonal problem.
    scipy.sparse.linalg.lsqr : The same recurrence, solved as it goes.

    Notes
    -----
    Breakdown.  A step whose gamma[j] or delta[j] is negligible,

        gamma[j] or delta[j] <= max(m, n)*eps*||B_j||_F,

    with ||B_j||_F the Frobenius norm of all gammas and deltas so far, the
    tested one included (gamma[0] is judged again with delta[0] known),
    ends the run early, and nothing is divided by it: a negligible gamma[j]
    (A.T @ u[j] lies in span(V)) leaves j steps; a negligible delta[j]
    (span(U) is invariant) leaves j+1 steps with delta[j] = 0 and U[:, j+1]
    a unit vector orthogonal to U[:, :j+1] (zero when m = j+1).  b = 0 gives
    no step.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> n = 200; t = (np.arange(1, n + 1) - 0.5) / n
    >>> A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.03 ** 2)) / n  # a Gaussian blur
    >>> b = A @ np.sin(np.pi * t)
    >>> gamma, delta, beta1, V, U, info = bandqr.gkb(A, b, 20)
    >>> B = np.zeros((21, 20)); j = np.arange(20)
    >>> B[j, j] = gamma; B[j + 1, j] = delta       # lower bidiagonal, 21-by-20
    >>> bool(norm2(A @ V - U @ B) < 1e-12), bool(norm2(V.T @ V - np.eye(20)) < 1e-12)
    (True, True)
    >>> y = bandqr.tikhonov(gamma, delta, np.r_[beta1, np.zeros(20)], 1e-3, "lower").X[:, 0]
    >>> x = V @ y                                  # the regularised solution
    >>> g, d, b1, V, U, info = bandqr.gkb(A, b, 100, reorth="partial")
    >>> bool(norm2(V.T @ V - np.eye(info.steps)) < np.sqrt(np.finfo(float).eps))
    True
    >>> g, d, b1, V, U, info = bandqr.gkb(A, b, 20, L="derivative2")   # general form
    >>> y = bandqr.tikhonov(g, d, np.r_[b1, np.zeros(info.steps)], 1e-3, "lower").X[:, 0]
    >>> x = info.form.back(V @ y)                  # smooth: ||diff(x, 2)|| penalised
    >>> info.form.kind, info.form.nullity, V.shape
    ('transformed', 2, (198, 20))
    >>> run = bandqr.gkb(A, b, 20, L="laplacian2d", imagesize=(10, 20))   # x as a 10-by-20 image
    >>> run = bandqr.gkb(A, b, 20, x0=np.full(n, 0.5))                      # a prior guess
    """
    for value, name in ((A, "A"), (b, "b"), (x0, "x0")):
        warn_if_cut(value, name)
    (b, _), (x0, _) = image_of(b), image_of(x0)
    op = as_operator(A)
    b = _rhs(op, b)
    k = _steps(k)
    reorth = reorth_kind(reorth)
    given = general_form_options(L, x0, nullspace, imagesize)
    prepared = standard_form_of(op, **given)
    op, b, form = transform(op, b, prepared)
    run = _bidiagonalise(op, b, k, reorth)
    run.info["form"] = form
    return run


def general_form_options(L, x0, nullspace, imagesize):
    """The general form's options checked, in this order, None where not given."""
    return dict(L=None if L is None else check_penalty(L), x0=None if x0 is None else check_guess(x0),
                nullspace=None if nullspace is None else check_nullspace(nullspace),
                imagesize=None if imagesize is None else check_imagesize(imagesize))


def _rhs(op, b):
    """b as a vector of finite values with a row of A each (complex128 where
    complex, else float64)."""
    complex_b = vector(b, "b")
    if complex_b is None:
        kind = np.asarray(b).dtype.kind if not hasattr(b, "dtype") else np.dtype(b.dtype).kind
        if kind in "bSUV":
            raise TypeError(f"b must hold real or complex numbers, not {np.asarray(b).dtype}")
    b = _core.as_vector(b, "b") if complex_b is None else complex_b
    if b.size != op.m:
        raise ValueError(f"b must have m = {op.m} entries (the rows of A), not {b.size}")
    if not np.all(np.isfinite(b)):
        raise ValueError("b must have finite entries")
    return b


def _steps(k):
    what = "k must be a positive integer (the number of steps)"
    if isinstance(k, (bool, np.bool_)):
        raise TypeError(f"{what}, not bool")
    try:
        k = operator.index(integral(k))
    except TypeError:
        raise TypeError(f"{what}, not {type(k).__name__}") from None
    if k < 1:
        raise ValueError(f"{what}, not {k}")
    return k


def reorth_kind(value):
    """'full', 'none' or 'partial' from True or False (or 1 or 0) or a text in any case."""
    what = "reorth must be True, False, 'full', 'none' or 'partial'"
    if isinstance(value, str):
        if value.lower() not in ("full", "none", "partial"):
            raise ValueError(f"{what}, not {value!r}")
        return value.lower()
    if isinstance(value, (bool, np.bool_)):
        return "full" if value else "none"
    try:
        index = operator.index(value)
    except TypeError:
        raise TypeError(f"{what}, not {type(value).__name__}") from None
    if index not in (0, 1):
        raise ValueError(f"{what}, not {index}")
    return "full" if index else "none"


def _orthogonalise(Q, w):
    """w minus its projection on the orthonormal columns of Q, twice where the
    first pass cancelled more than half of w."""
    before = norm2(w)
    w = w - Q @ adjoint_times(Q, w)
    if norm2(w) >= before / math.sqrt(2):
        return w, 1
    return w - Q @ adjoint_times(Q, w), 2


_SQRT_EPS = math.sqrt(np.finfo(np.float64).eps)


def _reorthogonalise_if_lost(Q, w, bound, force, norm_w):
    """The partial reorthogonalisation of w, of norm norm_w, against the
    earlier columns of Q, whose inner products with w/norm_w the vector
    bound bounds: where a bound passes sqrt(eps) or force is set, against
    the columns whose bound passes eps^(3/4).  force comes back set where a
    bound passed sqrt(eps): the next vector of the other basis, which the
    recurrence hands the loss of the previous vector of its own, is
    orthogonalised too.  What is left of an inner product is the rounding
    of the passes, sqrt(rows) eps (the norm before)/(the norm after), and
    what the semi-orthogonality of Q leaves of the part removed.  Returns
    (w, bound, force, count, norm_w), count the inner products taken, each
    pass counted."""
    if bound.size == 0:
        return w, bound, force, 0, norm_w
    lost = bool(np.any(bound > _SQRT_EPS))
    if not lost and not force:
        return w, bound, force, 0, norm_w
    force = lost
    offending = bound > np.finfo(np.float64).eps ** 0.75
    # The offending columns as blocks first:last, each a view of Q.
    edges = np.diff(np.concatenate([[0], offending.astype(np.int8), [0]]))
    first, last = np.flatnonzero(edges == 1), np.flatnonzero(edges == -1)
    if first.size == 0:
        return w, bound, force, 0, norm_w
    before = norm_w
    passes = 0
    while True:
        start = norm2(w)
        for f, l in zip(first, last):
            block = Q[:, f:l]
            w = w - block @ adjoint_times(block, w)
        passes += 1
        norm_w = float(norm2(w))
        if passes == 2 or norm_w >= start / math.sqrt(2):
            break
    count = passes * int(np.sum(last - first))
    # Q is semi-orthogonal only: removing h = Q[:, offending].T @ w leaves
    # (I - Q.T Q) h, up to sqrt(eps) ||h|| in every inner product.
    left = _SQRT_EPS * norm2(bound[offending]) * before / norm_w
    bound = bound + left
    bound[offending] = math.sqrt(Q.shape[0]) * np.finfo(np.float64).eps * before / norm_w + left
    return w, bound, force, count, norm_w


def _completion(U):
    """A unit vector orthogonal to the orthonormal columns of U, from the
    coordinate vector U represents least; zero if U is square."""
    m, j = U.shape
    u = np.zeros(m)
    if j >= m:
        return u
    u = np.zeros(m, dtype=U.dtype)
    u[np.argmin(np.sum(np.abs(U) ** 2, axis=1))] = 1.0
    u = u - U @ adjoint_times(U, u)
    u = u - U @ adjoint_times(U, u)
    return u / norm2(u)


def _bidiagonalise(op, b, k, reorth, after_step=None):
    """The run of gkb on a checked Operator and b; reorth 'full', 'none' or
    'partial', or ('full+partial', s): 'full' up to step s, then 'partial',
    the bounds kept from the start (a full pass leaves sqrt(rows) eps (the
    norm before)/(the norm after)), the steps up to s those of 'full' bit
    for bit; k = inf runs as many steps as steps_in_budget allows.  after_step(gamma, delta, beta1, j, v), if given, is called
    after each step j that is done (gamma and delta the first j entries,
    v = V[:, j-1]); True ends the run, with stop 'rule' unless it ended
    anyway (the hybrid solver's stopping rules).

    'partial' bounds the loss of orthogonality by the omega-recurrences of
    Simon's partial reorthogonalisation in its Golub-Kahan form, which
    follow from the inner products of the two Golub-Kahan relations with
    earlier vectors, in absolute values, so that they bound what they
    estimate.  With nu[i] >= |v_j.T v_i|, omega[i] >= |u_(j+1).T u_i|, and
    omega_old, nu_old the bounds of u_j and v_(j-1) (1-based steps j):

        alpha_j nu[i]    = alpha_i omega_old[i] + beta_i omega_old[i+1]
                           + beta_(j-1) nu_old[i] + 2 eps normA,     i < j,
        beta_j omega[i]  = alpha_i nu[i] + beta_(i-1) nu[i-1]
                           + alpha_j omega_old[i] + 2 eps normA,     i <= j,

    with 0 for a vector's product with itself and normA = max(alpha_i,
    hypot(alpha_i, beta_i)) <= ||A||, the rounding of a product with A."""
    m, n = op.m, op.n
    if op.complex or np.iscomplexobj(b):
        return _bidiagonalise_complex(op, b, k, reorth, after_step)
    # ('full+partial', from): 'full' up to step from, then 'partial'.
    kind, switch = reorth if isinstance(reorth, tuple) else (reorth, math.inf)
    full_steps = {"full": math.inf, "full+partial": switch}.get(kind, 0)
    # The compiled driver asks for the products and computes everything
    # else; V[:, j-1] and U[:, j] carry each product in and the new vector
    # out, in place.
    u = np.array(b, dtype=np.float64)
    most = steps_in_budget(m, n) if k == math.inf else k
    state, ask, kmax = _core.gkb_start(u, n, most, full_steps, kind in ("partial", "full+partial"), True)
    alpha, beta, beta1 = _core.gkb_coefficients(state)
    V = np.zeros((n, min(kmax, 64)), order="F")
    U = np.zeros((m, min(kmax, 64) + 1), order="F")
    U[:, 0] = u
    j = 0
    while ask:
        if ask == 1:
            j += 1
            if j > V.shape[1]:
                V, U = _grown(V, min(kmax, 2 * V.shape[1])), _grown(U, min(kmax, 2 * V.shape[1]) + 1)
            x = V[:, j - 1]
            x[:] = product(op, 1, U[:, j - 1], n, f"at step {j if j > 1 else 0}")
            ask, steps = _core.gkb_advance(state, U, V, x)
        else:
            x = U[:, j]
            x[:] = product(op, 0, V[:, j - 1], m, f"at step {j}")
            ask, steps = _core.gkb_advance(state, U, V, x)
            if steps == j and after_step is not None and after_step(alpha[:j], beta[:j], beta1, j, V[:, j - 1]):
                ask, steps = _core.gkb_advance(state, U, V, None)
    r = _core.gkb_results(state)
    # k = inf ran to the budget as a finite k: min(m, n) steps are still 'size'.
    stop = "size" if r["stop"] == "k" and r["steps"] < k and r["steps"] == min(m, n) else r["stop"]
    return _result(m, n, k, kmax if k == math.inf else k, kind, switch, r["alpha"], r["beta"], r["beta1"], V, U,
                   r["steps"], stop, r["negligible"], r["threshold"], r["innerProducts"], r["reorthogonalised"])


def _bidiagonalise_complex(op, b, k, reorth, after_step=None):
    """The run of _bidiagonalise on complex data, in NumPy: the same
    recurrence with A^H (op.times_t), alpha and beta real."""
    m, n = op.m, op.n
    # ('full+partial', from): 'full' up to step from, then 'partial'.
    reorth, switch = reorth if isinstance(reorth, tuple) else (reorth, math.inf)
    full, partial, switched = reorth == "full", reorth == "partial", reorth == "full+partial"
    eps = np.finfo(np.float64).eps
    beta1 = float(norm2(b))
    # Complex data: the same recurrence with A^H (op.times_t), alpha and beta real.
    dtype = np.complex128 if op.complex or np.iscomplexobj(b) else np.float64
    u = b / beta1 if beta1 > 0 else np.zeros(m, dtype)
    w = product(op, 1, u, n, "at step 0")
    kmax = min(k, m, n)
    if k == math.inf:
        kmax = min(kmax, steps_in_budget(m, n))
    requested = kmax if k == math.inf else k
    alpha = np.zeros(kmax)
    beta = np.zeros(kmax)
    # The bases grow as the run does, doubling their columns, so that a long
    # most of steps allocates only what the run uses.
    V = np.zeros((n, min(kmax, 64)), dtype, order="F")
    U = np.zeros((m, min(kmax, 64) + 1), dtype, order="F")
    U[:, 0] = u
    factor = max(m, n) * eps
    normB = 0.0
    steps = 0
    stop = "k"
    negligible = math.nan
    inner = reorthogonalised = 0
    if beta1 == 0:
        stop = "b"
        kmax = 0
    # The partial reorthogonalisation's state: omega_u[i] bounds |u_j.T u_i|
    # for i < j and nu_v[i] bounds |v_(j-1).T v_i| for i < j-1, each with a
    # 0 in place of the vector's own index; force: the next vector is
    # orthogonalised too.
    omega_u, nu_v = np.zeros(1), np.zeros(0)
    normA = 0.0
    force = False
    for j in range(kmax):  # step j+1
        # This step orthogonalises against every earlier vector.
        whole = full or (switched and j < switch)
        if j > 0:
            w = product(op, 1, u, n, f"at step {j + 1}") - beta[j - 1] * V[:, j - 1]
            if whole:
                before = float(norm2(w))
                w, passes = _orthogonalise(V[:, :j], w)
                inner += passes * j
        a = float(norm2(w))
        if partial or switched:
            normA = max(normA, a)
            nu = np.zeros(0)
            if j > 0 and whole:
                # What a full pass against orthonormal vectors leaves.
                with np.errstate(divide="ignore", invalid="ignore"):
                    nu = math.sqrt(n) * eps * (before / a) * np.ones(j)
            elif j > 0:
                with np.errstate(divide="ignore"):
                    nu = (alpha[:j] * omega_u[:j] + beta[:j] * omega_u[1:j + 1] + beta[j - 1] * nu_v
                          + 2 * eps * normA) / a
                w, nu, force, count, a = _reorthogonalise_if_lost(V, w, nu, force, a)
                inner += count
                reorthogonalised += count > 0
            nu_v = np.r_[nu, 0.0]
        normB = math.hypot(normB, a)
        if a <= factor * normB:
            stop, negligible = "alpha", a
            break
        alpha[j] = a
        if j == V.shape[1]:
            V, U = _grown(V, min(kmax, 2 * j)), _grown(U, min(kmax, 2 * j) + 1)
        V[:, j] = w / a
        p = product(op, 0, V[:, j], m, f"at step {j + 1}") - a * u
        if whole:
            before = float(norm2(p))
            p, passes = _orthogonalise(U[:, :j + 1], p)
            inner += passes * (j + 1)
        c = float(norm2(p))
        if partial or switched:
            normA = max(normA, math.hypot(a, c))
            if whole:
                with np.errstate(divide="ignore", invalid="ignore"):
                    omega = math.sqrt(m) * eps * (np.float64(before) / c) * np.ones(j + 1)
            else:
                previous = np.r_[0.0, beta[:j]]
                with np.errstate(divide="ignore"):
                    omega = (alpha[:j + 1] * nu_v + previous * np.r_[0.0, nu_v[:j]] + a * omega_u
                             + 2 * eps * normA) / c
                p, omega, force, count, c = _reorthogonalise_if_lost(U, p, omega, force, c)
                inner += count
                reorthogonalised += count > 0
            omega_u = np.r_[omega, 0.0]
        normB = math.hypot(normB, c)
        if j == 0 and a <= factor * normB:
            # Only now is there a norm to judge gamma[0] against.
            stop, negligible = "alpha", a
            break
        steps = j + 1
        if c <= factor * normB:
            stop, negligible = "beta", c
            U[:, j + 1] = _completion(U[:, :j + 1])
        else:
            beta[j] = c
            u = p / c
            U[:, j + 1] = u
        done = after_step is not None and bool(after_step(alpha[:steps], beta[:steps], beta1, steps, V[:, j]))
        if done and stop == "k":
            stop = "rule"
        if done or stop == "beta":
            break
    if stop == "k" and steps < k and steps == min(m, n):
        stop = "size"
    return _result(m, n, k, requested, reorth, switch, alpha, beta, beta1, V, U, steps, stop, negligible,
                   factor * normB, inner, reorthogonalised)


def _result(m, n, k, requested, reorth, switch, alpha, beta, beta1, V, U, steps, stop, negligible, threshold,
            inner, reorthogonalised):
    """The GkbResult of a run: the bidiagonal and the bases cut to the steps
    done, and the info with the message of the stop."""
    negligible = math.nan if math.isnan(negligible) else negligible
    messages = {
        "k": f"{steps} steps, as requested.",
        "size": f"{steps} steps: no more exist for a {m}-by-{n} A"
                + ("." if k == math.inf else f" (k = {k} was asked for)."),
        "alpha": f"breakdown after {steps} steps: the next diagonal entry gamma[{steps}] = "
                 f"{negligible:.3g} is negligible (A.T @ u lies in the span of V).",
        "beta": f"breakdown at step {steps}: delta[{steps - 1}] = {negligible:.3g} is negligible "
                f"(the span of U is invariant); delta[{steps - 1}] set to 0.",
        "b": "no step: b is zero.",
        "rule": f"{steps} steps: the caller's stopping rule ended the run.",
    }
    if stop == "alpha" and steps == 0:
        messages["alpha"] = (f"no step: A.T @ b is negligible (gamma[0] = {negligible:.3g}): b is orthogonal "
                             "to the range of A, so x = 0 is the least-squares solution.")
    info = Info(steps=steps, requested=requested, stop=stop, message=messages[stop],
                negligible=negligible, threshold=threshold,
                reorth="full" if reorth == "full+partial" and steps <= switch else reorth, innerProducts=inner,
                reorthogonalised=reorthogonalised)
    if steps < alpha.size:
        alpha, beta = alpha[:steps].copy(), beta[:steps].copy()
    if steps < V.shape[1]:
        V, U = V[:, :steps].copy(order="F"), U[:, :steps + 1].copy(order="F")
    return GkbResult(alpha, beta, beta1, V, U, info)


def steps_in_budget(m, n):
    """The most steps whose bases V (n-by-k) and U (m-by-(k+1)) take at most
    2^27 doubles, 1 GiB: a run of k = inf stops there."""
    return _core.gkb_budget(m, n)


def _grown(Q, columns):
    """Q with its columns grown to columns, the new ones zero."""
    grown = np.zeros((Q.shape[0], columns), Q.dtype, order="F")
    grown[:, :Q.shape[1]] = Q
    return grown
