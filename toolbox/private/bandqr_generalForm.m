function [op2, b2, form] = bandqr_generalForm(caller, op, b, L, x0, nullspace, imagesize)
%BANDQR_GENERALFORM  General-form Tikhonov regularisation as a standard-form problem, implicitly.
%   [OP2, B2, FORM] = BANDQR_GENERALFORM(CALLER, OP, B, L, X0, NULLSPACE,
%   IMAGESIZE) turns
%
%       minimise ||A*x - b||^2 + mu^2*||L*(x - x0)||^2
%
%   into the standard-form problem
%
%       minimise ||Abar*ybar - B2||^2 + mu^2*||ybar||^2,
%
%   OP2 the operator of Abar (a struct as bandqr_operator makes, so that
%   bandqr_bidiagonalise runs on it as it is) and B2 its right-hand side,
%   without forming Abar, an n-by-n matrix or a factorisation of A.  OP is
%   the operator of A, B the data; L, X0, NULLSPACE and IMAGESIZE are the
%   options of the option table as given ([] where not).  With
%   r0 = b - A*x0:
%
%     no L         FORM.kind 'standard': Abar = A, B2 = r0, x = x0 + ybar.
%     square L     'priorconditioned': Abar = A*L^-1, B2 = r0,
%                  x = x0 + L^-1*ybar.
%     p < n rows   'transformed', the standard-form transformation with the
%     (or rank     A-weighted generalised inverse: W an orthonormal basis of
%     below n)     null(L), A*W = Qw*Rw (QR, computed once),
%                      L_A^+ = (I - W*(A*W)^+*A)*L^+,  x_N = W*(A*W)^+*r0,
%                      Abar = A*L_A^+ = (I - Qw*Qw')*A*L^+,
%                      B2 = r0 - A*x_N = (I - Qw*Qw')*r0,
%                      x = x0 + x_N + L_A^+*ybar;
%                  a product with Abar or Abar' costs one with A or A',
%                  one with L^+ or its transpose and a projection on the
%                  n - p columns of Qw; mapping back, one more product with
%                  A.
%
%   Where B2 is negligible against r0 (norm(B2) <= max(m, n)*eps*norm(r0):
%   x_N fits the data to rounding), it is set to zero.
%
%   In each kind ||A*x - b|| = ||Abar*ybar - B2|| and ||L*(x - x0)|| =
%   ||ybar|| for the x that ybar maps to: the residual and the solution
%   norms of the projected standard-form problem (rho and eta of its
%   bidiagonal) are those of the general-form problem, so that the
%   discrepancy principle and the L-curve need nothing else.  Only the
%   counts of GCV change: the n - p components in the null space of L
%   are fitted without penalty, so its denominator is m - (n - p) - t(mu).
%
%   FORM is a struct:
%       kind     'standard', 'priorconditioned' or 'transformed'.
%       L        what L is: 'none', the built-in's name, 'matrix' or
%                'handles'.
%       nullity  n - p, the dimension of null(L) (0 but for 'transformed').
%       rows     the unknowns of the standard form (n, or p).
%       back     ybar -> x, the solution in the original variables.
%       offset, map
%                back(ybar) = offset + map(ybar), map linear (for the
%                error of a solution against a known x, which is not
%                ||ybar - ...|| since map is no isometry); offset is x0 +
%                x_N (0 where both are zero).
%       Lnorm    x -> ||L*(x - x0)|| in the original variables ([] for L
%                as handles without a field times).
%
%   A is applied through OP, its results checked (bandqr_product) where it
%   is a function handle; so are the user's handles of L.  Errors raise
%   bandqr:<CALLER without bandqr_>:<option> (L, x0, nullspace or
%   imagesize, or A) with a message naming it and what it must be.

% SPDX-License-Identifier: BSD-3-Clause

short = caller(8:end);
m = op.m;
form = struct('kind', 'standard', 'L', 'none', 'nullity', 0, 'rows', op.n, ...
              'back', @(y) y, 'offset', 0, 'map', @(y) y, 'Lnorm', @(x) norm(x));
if isempty(L) && isempty(x0) && isempty(nullspace) && isempty(imagesize)
    op2 = op;
    b2 = b;
    return;
end
where = 'in the transformation to standard form';
times = op.times;
timesT = op.timesT;
if op.handle
    n = numel(bandqr_product(timesT, b, NaN, 'afun(x, ''transp'')', where, caller, 'A'));
    times = @(x) bandqr_product(op.times, x, m, 'afun(x, ''notransp'')', where, caller, 'A');
    timesT = @(u) bandqr_product(op.timesT, u, n, 'afun(x, ''transp'')', where, caller, 'A');
else
    n = op.n;
end
if ~isempty(x0) && numel(x0) ~= n
    error(['bandqr:' short ':x0'], '%s: x0 must be a double vector (real or complex) of %d finite values (the columns of A).', ...
          caller, n);
end
if isempty(x0) || ~any(x0)
    x0 = zeros(n, 1);
    r0 = b;
else
    x0 = x0(:);
    r0 = b - times(x0);
end
op2 = struct('m', m, 'n', n, 'handle', false, 'times', times, 'timesT', timesT);
form.rows = n;
if isempty(L) && isempty(nullspace) && isempty(imagesize)
    b2 = r0;
    form.back = @(y) x0 + y;
    form.offset = x0;
    form.Lnorm = @(x) norm(x - x0);
    return;
end
% Without L, bandqr_penalty refuses 'nullspace' and 'imagesize'.
P = bandqr_penalty(caller, L, n, nullspace, imagesize);
% L is real: on the complex vectors of complex data it acts on their real
% and imaginary parts (the built-ins' transforms take real vectors only).
for name = {'times', 'timesT', 'pinv', 'pinvT'}
    if isfield(P, name{1}) && ~isempty(P.(name{1}))
        P.(name{1}) = byParts(P.(name{1}));
    end
end
form.L = P.name;
form.rows = P.rows;
if isempty(P.times)
    form.Lnorm = [];
else
    form.Lnorm = @(x) norm(P.times(x - x0));
end
if P.square
    form.kind = 'priorconditioned';
    op2.times = @(y) times(P.pinv(y));
    op2.timesT = @(u) P.pinvT(timesT(u));
    b2 = r0;
    form.map = P.pinv;
    form.offset = x0;
    form.back = @(y) x0 + P.pinv(y);
    return;
end
W = P.W;
q = size(W, 2);
if op.handle
    AW = zeros(m, q);
    for j = 1:q
        AW(:, j) = times(W(:, j));
    end
else
    AW = times(W);
end
[Qw, Rw] = qr(AW, 0);
s = svd(Rw);
% Rw is min(m, q)-by-q: fewer rows of A than null vectors leave A*W of
% rank below q, with fewer singular values than columns.
if numel(s) < q || ~(s(end) > max(m, n) * eps * max(s(1), normEstimate(times, timesT, n)))
    error(['bandqr:' short ':L'], ...
          '%s: A is rank deficient on the null space of L (A*W has rank below its %d columns): A and L share a null vector, and the solution is not unique.', ...
          caller, q);
end
project = @(u) u - Qw * (Qw' * u);
xN = W * (Rw \ (Qw' * r0));
b2 = project(r0);
if norm(b2) <= max(m, n) * eps * norm(r0)
    % The null space of L fits the data to rounding: nothing is left to
    % regularise (as a negligible coefficient ends a bidiagonalisation).
    b2 = zeros(m, 1);
end
op2.n = P.rows;
op2.times = @(y) project(times(P.pinv(y)));
op2.timesT = @(u) P.pinvT(timesT(project(u)));
map = @(y) weighted(P.pinv(y), W, Qw, Rw, times);
form.kind = 'transformed';
form.nullity = q;
form.map = map;
form.offset = x0 + xN;
form.back = @(y) (x0 + xN) + map(y);
end

function x = weighted(z, W, Qw, Rw, times)
% L_A^+*y from z = L^+*y: z less its A-weighted part in null(L).
x = z - W * (Rw \ (Qw' * times(z)));
end

function sigma = normEstimate(times, timesT, n)
% A lower estimate of ||A||_2: two steps of the power method on A'*A from
% a Weyl sequence (equidistributed in [-1/2, 1/2), no loop), the scale
% against which A*W is judged rank deficient.
v = mod((1:n)' * sqrt(2), 1) - 0.5;
sigma = 0;
for step = 1:2
    v = v / norm(v);
    v = timesT(times(v));
    sigma = sqrt(norm(v));
    if sigma == 0
        return;
    end
end
end

function g = byParts(f)
% x -> f(x) for a real x, f(real(x)) + 1i*f(imag(x)) for a complex one.
g = @(x) applyByParts(f, x);
end

function y = applyByParts(f, x)
if isreal(x)
    y = f(x);
else
    y = f(real(x)) + 1i * f(imag(x));
end
end
