function [X, rho, eta, info] = bandqr_tikhonov(gamma, delta, b, mu, shape, varargin)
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
%   bidiagonalisation makes.
%
%   After k steps of Golub-Kahan bidiagonalisation of a matrix A started from
%   a vector r (A*V = U*B, U(:,1) = r/norm(r), B lower (k+1)-by-k), call it
%   with b = [norm(r); zeros(k, 1)] and 'lower': the solutions of the full
%   problem, minimise ||A*x - r||^2 + mu(j)^2*||x||^2 over the k-dimensional
%   subspace that the columns of V span, are x = V*X(:,j) (the solutions over
%   the whole space once k reaches the rank of A).  While U and V keep
%   orthonormal columns, rho(j) = ||A*x - r|| and eta(j) = ||x|| for them.
%
%   All mu are solved in one compiled call (upperBandTikhonov or
%   lowerBandTikhonov), O(n) per mu, several mu at a time in SIMD registers
%   and on threads, each X(:,j) bit for bit the result of the three-module
%   chain of factor, product and substitution for mu(j).
%
%   [X, rho, eta, info] = bandqr_tikhonov(...) also returns what chooses
%   mu, a struct of k-by-1 fields:
%       trace          t(mu) = trace(B*(B'*B + mu^2*I)^-1*B'), the trace of
%                      the influence matrix;
%       residualTrace  m - t(mu), m the rows of B, formed directly (it is not
%                      m minus trace: t is close to m where GCV looks);
%       gcv            the GCV function rho.^2 ./ (m - t(mu)).^2; where
%                      m - t(mu) = 0 (a square B at mu = 0) it is 0/0, NaN;
%       dEta2          d(eta^2)/d(mu) = -4*mu*||R^-T*x||^2, with
%                      R'*R = B'*B + mu^2*I (0 at mu = 0 where x is
%                      finite);
%       curvature      the curvature of the L-curve (log(rho), log(eta)),
%                      natural logarithms, positive where it bends towards
%                      the origin (the corner), NaN at mu = 0:
%
%           kappa = 2*U*V*(1 - U - V) / (U^2 + V^2)^(3/2),
%           U = -mu^3*dEta2/(2*rho^2) = d(log rho)/d(log mu),
%           V = -mu*dEta2/(2*eta^2)   = -d(log eta)/d(log mu),
%
%                      which follows from d(rho^2)/d(mu) = -mu^2*dEta2.
%
%   Options (name-value pairs):
%       'solutions'  idx: X(:,c) is the solution for mu(idx(c)), idx indices
%                    into mu in any order; 'none' gives an n-by-0 X (the
%                    norms and info are the same); 'all' (the default).
%       'threads'    T: run on up to T threads (fewer where their work
%                    buffers would pass the budget of upperBandTikhonov:
%                    256 MiB, or for a thread a core the outputs' size or
%                    a third of the free memory); 0, the default, uses the
%                    cores this process may run on when the work pays for
%                    them (in MATLAB at most maxNumCompThreads).  The
%                    results do not depend on T.
%
%   Arguments (real double, finite; vectors may be rows or columns):
%       gamma  n entries, n >= 1: the diagonal of B.
%       delta  n-1 entries ('upper') or n entries ('lower'): its off-diagonal.
%       b      n entries ('upper') or n+1 entries ('lower'): the right-hand side.
%       mu     k >= 1 finite values >= 0 (mu = 0 gives the plain least-squares
%              solution, which needs a nonsingular R).
%       shape  'upper' or 'lower'.
%   Outputs:
%       X      n-by-k (or n-by-numel(idx)): the solutions.
%       rho    k-by-1: the residual norms ||B*X(:,j) - b||.
%       eta    k-by-1: the solution norms ||X(:,j)||.
%   The points (rho, eta) on log axes trace the L-curve.
%
%   Text (shape, option names, 'all' and 'none') may be character rows or
%   MATLAB strings ("lower", solutions="none"), in any case ('Lower'); an
%   option given twice ('threads' and 'Threads' alike) is an error.
%
%   An argument that does not fit raises an error bandqr:tikhonov:<argument>
%   whose message names the argument and what it must be; a bad value of an
%   option raises bandqr:tikhonov:<option>, an unknown option
%   bandqr:tikhonov:option.  An error of the compiled module is raised
%   again with its message and the identifier bandqr:tikhonov:<argument>,
%   or bandqr:tikhonov:memory where the memory cannot be had and
%   bandqr:tikhonov:threads where threads asked for cannot start.
%
%   Example:
%       gamma = [1 2]; delta = [1 1]; b = [1; 2; 3]; mu = logspace(-3, 1, 50);
%       [X, rho, eta, info] = bandqr_tikhonov(gamma, delta, b, mu, 'lower');
%       [~, corner] = max(info.curvature);     % the L-curve's corner
%       [~, best] = min(info.gcv);             % the GCV choice
%       loglog(rho, eta, '-', rho(corner), eta(corner), 'o')
%
%   See also lowerBandTikhonov, upperBandTikhonov, lowerBandFactor,
%   lowerBandRotateT, upperBandSubst, bandqr_demo.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 5
    error('bandqr:tikhonov:nargin', ...
          'bandqr_tikhonov requires five input arguments (gamma, delta, b, mu, shape), then name-value options.');
end
% A string is converted only where the fast test of a character row fails.
if ~ischar(shape) || size(shape, 1) ~= 1 || ~any(strcmpi(shape, {'upper', 'lower'}))
    shape = bandqr_chars(shape);
    if ~ischar(shape) || size(shape, 1) ~= 1 || ~any(strcmpi(shape, {'upper', 'lower'}))
        error('bandqr:tikhonov:shape', 'bandqr_tikhonov: shape must be ''upper'' or ''lower''.');
    end
end
lower = strcmpi(shape, 'lower');
% The module checks the arguments as it goes; only where it (or the
% options) fail are they checked here, to raise bandqr:tikhonov:<argument>
% with what the argument must be.  In Octave each statement of checks
% costs a microsecond or more, and a sweep over 200 mu at n = 80 takes 100.
% One case the module passes: an upper B of n = 1 takes any delta, this
% function an empty one only.
k = numel(mu);
% A full array, not the range 1:k: Octave keeps about 90 bytes of every
% range that reaches a module, call after call (double makes it full there
% and changes nothing in MATLAB).
solutions = double(1:k);
threads = 0;
persistent accepted defaults     % the option table's rows, read once per session
if isempty(accepted)
    [accepted, defaults] = bandqr_optionRows('bandqr_tikhonov');
end
try
    if numel(delta) ~= numel(gamma) - 1 + lower
        checkArguments(gamma, delta, b, mu, lower);
    end
    if ~isempty(varargin)
        opts = bandqr_options('bandqr_tikhonov', varargin, accepted, defaults);
        if ischar(opts.solutions)
            if strcmpi(opts.solutions, 'none')
                solutions = zeros(1, 0);
            end
        else
            solutions = double(opts.solutions);
            if any(solutions(:) > k)
                error('bandqr:tikhonov:solutions', 'bandqr_tikhonov: solutions must be %s.', accepted{1, 4});
            end
        end
        threads = double(opts.threads);
    end
    if lower
        [X, rho, eta, t, dEta2, m_t] = lowerBandTikhonov(gamma, delta, b(:), mu, solutions, threads);
    else
        [X, rho, eta, t, dEta2, m_t] = upperBandTikhonov(gamma, delta, b(:), mu, solutions, threads);
    end
catch err
    checkArguments(gamma, delta, b, mu, lower);
    bandqr_moduleError('bandqr_tikhonov', err);
end
if nargout > 3
    mu = mu(:);
    gcv = rho .^ 2 ./ m_t .^ 2;
    gcv(m_t == 0) = NaN;
    % U and V as ratios, so that nothing overflows before it must.
    a = -mu .* dEta2 / 2;
    U = a .* (mu ./ rho) .^ 2;
    V = a ./ eta .^ 2;
    h = hypot(U, V);
    curvature = 2 * (U ./ h) .* (V ./ h) .* (1 - U - V) ./ h;
    info = struct('trace', t, 'residualTrace', m_t, 'gcv', gcv, 'dEta2', dEta2, ...
                  'curvature', curvature);
end
end

function checkArguments(gamma, delta, b, mu, lower)
% Raises bandqr:tikhonov:<argument> for the first argument that does not fit.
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
% The values of B and b, which the module checks last.
names = {'gamma', 'delta', 'b'};
values = {gamma, delta, b};
for k = 1:3
    if ~all(isfinite(values{k}(:)))
        error(['bandqr:tikhonov:' names{k}], 'bandqr_tikhonov: %s must hold finite values.', names{k});
    end
end
end

function ok = isRealDouble(a, emptyAllowed)
ok = isa(a, 'double') && isreal(a) && ~issparse(a) && (~isempty(a) || (nargin > 1 && emptyAllowed));
end
