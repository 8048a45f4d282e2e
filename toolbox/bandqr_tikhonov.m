function [X, rho, eta] = bandqr_tikhonov(gamma, delta, b, mu, shape)
%BANDQR_TIKHONOV  Tikhonov solutions of a bidiagonal least-squares problem for many mu.
%   [X, rho, eta] = bandqr_tikhonov(gamma, delta, b, mu, shape) solves, for
%   each damping parameter mu(j),
%
%       minimise ||B*x - b||^2 + mu(j)^2*||x||^2,
%
%   where B is the bidiagonal matrix with diagonal gamma and off-diagonal
%   delta, and b the right-hand side: for shape 'upper' B is the n-by-n upper
%   bidiagonal matrix (B(i,i+1) = delta(i)), for shape 'lower' the
%   (n+1)-by-n lower bidiagonal matrix (B(i+1,i) = delta(i)) that Golub-Kahan
%   bidiagonalisation makes.  Each mu costs O(n): one factorization of
%   [B; mu*I], one product with its orthogonal factor and one substitution.
%
%   Arguments (real double; vectors may be rows or columns):
%       gamma  n entries, n >= 1: the diagonal of B.
%       delta  n-1 entries ('upper') or n entries ('lower'): its off-diagonal.
%       b      n entries ('upper') or n+1 entries ('lower'): the right-hand side.
%       mu     k >= 1 finite values >= 0 (mu = 0 gives the plain least-squares
%              solution, which needs a nonsingular square part).
%       shape  'upper' or 'lower'.
%   Outputs:
%       X      n-by-k: X(:,j) is the solution for mu(j).
%       rho    k-by-1: the residual norms ||B*X(:,j) - b||.
%       eta    k-by-1: the solution norms ||X(:,j)||.
%   The points (rho, eta) on log axes trace the L-curve.
%
%   After k steps of Golub-Kahan bidiagonalisation of a matrix A started from
%   a vector r (A*V = U*B, U(:,1) = r/norm(r), B lower (k+1)-by-k), call it
%   with b = [norm(r); zeros(k, 1)] and 'lower': the solutions of the full
%   problem, minimise ||A*x - r||^2 + mu(j)^2*||x||^2 over the k-dimensional
%   subspace that the columns of V span, are x = V*X(:,j) (the solutions over
%   the whole space once k reaches the rank of A).  While U and V keep
%   orthonormal columns, rho(j) = ||A*x - r|| and eta(j) = ||x|| for them.
%
%   An argument that does not fit raises an error bandqr:tikhonov:<argument>
%   whose message names the argument and what it must be.
%
%   Example:
%       [X, rho, eta] = bandqr_tikhonov([1 2], [1 1], [1; 2; 3], [0.1 1], 'lower');
%
%   See also lowerBandFactor, lowerBandRotateT, upperBandFactor,
%   upperBandRotateT, upperBandSubst, bandqr_demo.

% SPDX-License-Identifier: BSD-3-Clause

if nargin ~= 5
    error('bandqr:tikhonov:nargin', 'bandqr_tikhonov requires five input arguments.');
end
if ~ischar(shape) || ~any(strcmp(shape, {'upper', 'lower'}))
    error('bandqr:tikhonov:shape', 'bandqr_tikhonov: shape must be ''upper'' or ''lower''.');
end
lower = strcmp(shape, 'lower');
if lower
    sizes = {'n', 'n+1', 'a lower'};   % delta, b, which B
else
    sizes = {'n-1', 'n', 'an upper'};
end
if ~isRealDouble(gamma) || ~isvector(gamma)
    error('bandqr:tikhonov:gamma', ...
          'bandqr_tikhonov: gamma must be a real double vector with at least one entry.');
end
n = numel(gamma);
extra = double(lower);
if ~isRealDouble(delta, n - 1 + extra == 0) || numel(delta) ~= n - 1 + extra || ...
        (numel(delta) > 0 && ~isvector(delta))
    error('bandqr:tikhonov:delta', ...
          'bandqr_tikhonov: delta must be a real double vector of %d entries (%s for %s B), not %d.', ...
          n - 1 + extra, sizes{1}, sizes{3}, numel(delta));
end
if ~isRealDouble(b) || ~isvector(b) || numel(b) ~= n + extra
    error('bandqr:tikhonov:b', ...
          'bandqr_tikhonov: b must be a real double vector of %d entries (%s for %s B), not %d.', ...
          n + extra, sizes{2}, sizes{3}, numel(b));
end
if ~isRealDouble(mu) || ~isvector(mu) || ~all(isfinite(mu)) || any(mu < 0)
    error('bandqr:tikhonov:mu', ...
          'bandqr_tikhonov: mu must be a real double vector of finite values >= 0.');
end

gamma = gamma(:);
delta = delta(:);
b = b(:);
k = numel(mu);
X = zeros(n, k);
rho = zeros(k, 1);
eta = zeros(k, 1);
for j = 1:k
    if lower
        [Q, g, d] = lowerBandFactor(gamma, delta, mu(j));
        z = lowerBandRotateT(Q, [b; zeros(n, 1)]);
    else
        [Q, g, d] = upperBandFactor(gamma, delta, mu(j));
        z = upperBandRotateT(Q, [b; zeros(n, 1)]);
    end
    x = upperBandSubst(g, d, z(1:n));
    % The residual from B itself: the sum of squares of z(n+1:end) is the
    % damped minimum, rho^2 + mu^2*eta^2, and subtracting mu^2*eta^2 from it
    % would lose the small rho that matters most.
    if lower
        r = [gamma .* x; 0];
        r(2:end) = r(2:end) + delta .* x;
    else
        r = gamma .* x;
        r(1:end - 1) = r(1:end - 1) + delta .* x(2:end);
    end
    X(:, j) = x;
    rho(j) = norm(r - b);
    eta(j) = norm(x);
end
end

function ok = isRealDouble(a, emptyAllowed)
ok = isa(a, 'double') && isreal(a) && ~issparse(a) && (~isempty(a) || (nargin > 1 && emptyAllowed));
end

