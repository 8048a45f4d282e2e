function [gamma, delta, beta1, V, U, info] = bandqr_gkb(A, b, k, varargin)
%BANDQR_GKB  Golub-Kahan bidiagonalisation of A started from b.
%   [GAMMA, DELTA, BETA1, V] = BANDQR_GKB(A, B, K) runs K steps of
%   Golub-Kahan (Lanczos) bidiagonalisation,
%
%       beta1*u(1) = b,
%       gamma(j)*v(j)   = A'*u(j) - delta(j-1)*v(j-1),
%       delta(j)*u(j+1) = A*v(j) - gamma(j)*u(j),
%
%   which gives A*V = U*Bk with Bk the lower bidiagonal (K+1)-by-K matrix
%   of diagonal GAMMA and subdiagonal DELTA (Bk(j+1,j) = DELTA(j)), the
%   form that lowerBandTikhonov and bandqr_tikhonov(..., 'lower') take, and
%   b = U*[BETA1; zeros(K,1)].  So
%
%       x = V*y,  y = argmin ||Bk*y - [BETA1; 0]||^2 + mu^2*||y||^2
%
%   is the Tikhonov solution for A and b restricted to the Krylov space
%   span(V) = K_K(A'*A, A'*b), with ||A*x - b|| = ||Bk*y - [BETA1; 0]||
%   while U has orthonormal columns.
%
%   General form.  With the option 'L' (or 'x0'), the run is on the
%   standard form of
%
%       minimise ||A*x - b||^2 + mu^2*||L*(x - x0)||^2,
%
%   minimise ||Abar*ybar - bbar||^2 + mu^2*||ybar||^2, whose Abar and bbar
%   are applied, never formed (no n-by-n matrix, no factorisation of A):
%     - L square and invertible: priorconditioning, Abar = A*L^-1, bbar =
%       b - A*x0, x = x0 + L^-1*ybar (INFO.form.kind 'priorconditioned');
%     - L with p < n rows (or of rank below n): the standard-form
%       transformation, Abar = A*L_A^+ with the A-weighted generalised
%       inverse L_A^+ = (I - W*(A*W)^+*A)*L^+, W an orthonormal basis of
%       null(L), and x = x0 + x_N + L_A^+*ybar, x_N = W*(A*W)^+*(b -
%       A*x0) the part of x in null(L) ('transformed');
%     - no L, x0 given: Abar = A, bbar = b - A*x0, x = x0 + ybar
%       ('standard').
%   V is then a basis in ybar's space (p-by-j), and x =
%   INFO.form.back(V*y).  The bidiagonal's rho and eta are ||A*x - b|| and
%   ||L*(x - x0)|| (while U and V are orthonormal), so the discrepancy
%   principle and the L-curve take it as it is; GCV must not count the
%   INFO.form.nullity = n - p components in null(L), which are fitted
%   without penalty: G = rho^2/(m - nullity - t(mu)) ('rows', m - nullity
%   in bandqr_regparam).  With L, a product with Abar costs one with A, one
%   with L^+ (O(n) for the built-in differences, two FFTs for the 2-D
%   ones, two triangular solves for a user's matrix) and a projection on
%   the n - p columns of A*W; W, A*W and its QR are formed once.
%
%   [GAMMA, DELTA, BETA1, V, U] = BANDQR_GKB(...) also returns U, m-by-(K+1);
%   without reorthogonalisation U is only formed when asked for.
%   [..., INFO] = BANDQR_GKB(...) tells how the run went.
%
%   A is a double matrix, real or complex, full or sparse, with finite
%   entries, or a function handle in the convention of MATLAB's lsqr
%   (Octave has no lsqr): afun(x, 'notransp') returns A*x and afun(x,
%   'transp') returns A'*x (the conjugate transpose), as double vectors.
%   Complex A or b run the same recurrence in complex arithmetic: gamma and
%   delta stay real and nonnegative, V and U are complex.  Real data run
%   on the compiled driver lowerBandBidiagonalise, which asks this function
%   only for the products (the same bits as bandqr.gkb's in Python from
%   the same products); complex data run in m-code, and a function handle
%   whose product comes back complex starts the run again so.
%
%   Options (name-value pairs; an option given twice, in any case, is an
%   error bandqr:gkb:<option>):
%       'reorth'  how U and V are kept orthonormal:
%                 true or 'full' (the default): full reorthogonalisation
%                   of both bases, classical Gram-Schmidt against every
%                   earlier vector, a second pass where the first removed
%                   more than half of the vector.  U and V orthonormal to
%                   rounding; step j costs 2*j inner products of length m
%                   or n, so k steps O(k^2*(m+n)), on top of the products
%                   with A.  Safe always.
%                 'partial': Simon's partial reorthogonalisation.  The
%                   loss of orthogonality of both bases is bounded by
%                   recurrences on the bidiagonal (O(j) a step, no inner
%                   product), and a vector is orthogonalised only where its
%                   bound passes sqrt(eps), against the earlier vectors
%                   whose bound passes eps^(3/4) (and so is the next vector
%                   of the other basis).  U and V stay semi-orthogonal,
%                   norm(V'*V - eye(k)) below sqrt(eps), which is enough
%                   for the bidiagonal to be the projection of A to
%                   rounding and for the Tikhonov solutions of the
%                   projected problem to be those of 'full'; their cost is
%                   a fraction of 'full' where few singular values have
%                   converged yet (k well below the rank), up to that of
%                   'full' on severely ill-posed problems, whose singular
%                   values converge at every step (INFO.innerProducts
%                   tells).  Safe always; the choice for large n and k.
%                 false or 'none': the plain recurrence: no inner product,
%                   and U is kept only when asked for (O(m) memory a step
%                   less).  The bases lose orthogonality as soon as the
%                   first singular value converges: beyond that B gains
%                   spurious copies of the converged singular values, and
%                   the Tikhonov solutions converge more slowly in k.  Safe
%                   only for few steps, or where that does not matter.
%                 Text in any case.
%       'L'       the penalty of general form (default none):
%                 'derivative1', 'derivative2'  (n-1)-by-n and (n-2)-by-n
%                   differences, L*x = diff(x) and diff(x, 2); null spaces
%                   the constants and the linear functions;
%                 'laplacian2d'  the 5-point Laplacian of an image of
%                   'imagesize' [r c] (n = r*c, column order), zero
%                   outside: 4*x(i,j) - x(i-1,j) - x(i+1,j) - x(i,j-1) -
%                   x(i,j+1); square and invertible;
%                 'gradient2d'  the stacked first differences of the image,
%                   [vec(diff(X, 1, 1)); vec(diff(X, 1, 2))]; null space
%                   the constants;
%                 a real double matrix, full or sparse, with n columns:
%                   square and invertible (factored once by LU), or p < n
%                   rows of full rank (a QR of L' computed once);
%                 a struct of function handles solve (x -> L\x) and solveT
%                   (x -> L'\x), optionally times (x -> L*x): a square
%                   invertible L.
%       'x0'      the prior guess (default zeros(n, 1)).
%       'nullspace'  a basis of null(L), n-by-(n-p), for a matrix L of
%                 p < n rows (found from L when not given).
%       'imagesize'  [rows cols] of the image, for 'laplacian2d' and
%                 'gradient2d'.
%
%   Breakdown.  A step whose gamma(j) or delta(j) is negligible,
%
%       gamma(j) or delta(j) <= max(m, n)*eps*||Bj||_F,
%
%   with ||Bj||_F the Frobenius norm of all gammas and deltas so far, the
%   tested one included (gamma(1) is judged again with delta(1) known),
%   ends the run early, and nothing is divided by it:
%     - a negligible gamma(j) (A'*u(j) lies in span(V)) leaves j-1 steps;
%     - a negligible delta(j) (span(U) is invariant: b lies in an invariant
%       subspace) leaves j steps with DELTA(j) = 0 and U(:,j+1) a unit
%       vector orthogonal to U(:,1:j) (zero when m = j);
%   in both cases the least-squares solution lies in span(V).  b = 0 gives
%   no step.  No more than min(m, n) steps exist; a larger K stops there.
%
%   Outputs:
%       GAMMA  j-by-1, DELTA j-by-1: the bidiagonal, j <= K steps done.
%       BETA1  norm(b).
%       V      n-by-j, U m-by-(j+1): the bases (U(:,1) = b/BETA1).
%       INFO   struct: steps (j), requested (K), stop ('k' all K steps
%              done; 'size' min(m, n) steps done; 'alpha' or 'beta' a
%              breakdown, named after the recurrence's coefficient;
%              'b' b is zero), message (the same in words), negligible
%              (the coefficient that ended the run, else NaN), threshold
%              (max(m, n)*eps*||Bj||_F at the end), reorth ('full',
%              'partial' or 'none': which ran), innerProducts (the inner
%              products of a new vector with earlier ones that the
%              reorthogonalisation took, each pass counted: j^2 for
%              'full'), reorthogonalised (the vectors of U and V that
%              'partial' orthogonalised), form (which form ran: kind
%              'standard', 'priorconditioned' or 'transformed'; L, the
%              built-in's name, 'matrix', 'handles' or 'none'; nullity,
%              n - p; rows, the unknowns of the standard form; back,
%              ybar -> x; offset and map, back(ybar) = offset +
%              map(ybar), map linear; Lnorm, x -> ||L*(x - x0)||).
%
%   An argument that does not fit raises bandqr:gkb:<argument> (A, b, k
%   or the option: reorth, L, x0, nullspace, imagesize) with a message
%   naming it and what it must be.
%
%   Example:
%       n = 200; t = ((1:n)' - 0.5)/n;
%       A = exp(-(t - t').^2/(2*0.03^2))/n;     % a Gaussian blur
%       b = A*sin(pi*t);
%       [gamma, delta, beta1, V, U, info] = bandqr_gkb(A, b, 20);
%       B = spdiags([gamma, delta], [0 -1], 21, 20);
%       norm(A*V - U*B)              % rounding level
%       norm(V'*V - eye(20))         % rounding level
%       y = bandqr_tikhonov(gamma, delta, [beta1; zeros(20, 1)], 1e-3, 'lower');
%       x = V*y;                     % the regularised solution
%       [g, d, b1, V] = bandqr_gkb(A, b, 100, 'reorth', 'partial');
%       norm(V'*V - eye(numel(g)))   % below sqrt(eps)
%       [g, d, b1, V, ~, info] = bandqr_gkb(A, b, 20, 'L', 'derivative2');  % general form
%       y = bandqr_tikhonov(g, d, [b1; zeros(numel(g), 1)], 1e-3, 'lower');
%       x = info.form.back(V*y);     % smooth: ||diff(x, 2)|| penalised
%       mu = bandqr_regparam(g, d, [b1; zeros(numel(g), 1)], 'lower', 'gcv', ...
%                            'rows', n - info.form.nullity);
%       [g, d, b1, V, ~, info] = bandqr_gkb(A, b, 20, 'L', 'laplacian2d', ...
%                                           'imagesize', [10 20]);  % x as an image
%       [g, d, b1, V, ~, info] = bandqr_gkb(A, b, 20, 'x0', 0.5*ones(n, 1));  % a prior guess
%
%   See also bandqr_hybrid, bandqr_regparam, bandqr_tikhonov.  For LSQR on
%   the Krylov space: bandqr_hybrid(A, b, k, 0) (a fixed mu of 0), where
%   Octave has no lsqr.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 3
    error('bandqr:gkb:nargin', ...
          'bandqr_gkb requires three input arguments (A, b, k), then name-value options.');
end
[op, b, k] = bandqr_operator('bandqr_gkb', A, b, k);
persistent accepted defaults     % the option table's rows, read once per session
if isempty(accepted)
    [accepted, defaults] = bandqr_optionRows('bandqr_gkb');
end
opts = bandqr_options('bandqr_gkb', varargin, accepted, defaults);
[op, b, form] = bandqr_generalForm('bandqr_gkb', op, b, opts.L, opts.x0, opts.nullspace, opts.imagesize);
[gamma, delta, beta1, V, U, info] = bandqr_bidiagonalise('bandqr_gkb', op, b, k, opts.reorth, nargout > 4);
info.form = form;
end
