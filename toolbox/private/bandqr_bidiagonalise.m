function [alpha, beta, beta1, V, U, info, carry] = bandqr_bidiagonalise(caller, op, b, k, reorth, keepU, afterStep, carry)
%BANDQR_BIDIAGONALISE  Golub-Kahan bidiagonalisation started from b, step by step.
%   [ALPHA, BETA, BETA1, V, U, INFO] = BANDQR_BIDIAGONALISE(CALLER, OP, B,
%   K, REORTH, KEEPU) runs up to K steps of
%
%       beta1*u1 = b,  alpha(j)*v(j) = A'*u(j) - beta(j-1)*v(j-1),
%                      beta(j)*u(j+1) = A*v(j) - alpha(j)*u(j),
%
%   so that A*V = U*B with B the lower bidiagonal (j+1)-by-j matrix of
%   diagonal ALPHA and subdiagonal BETA.  OP is the operator of
%   bandqr_operator.  With REORTH each new vector is orthogonalised against
%   all earlier ones of its basis by classical Gram-Schmidt, a second time
%   when the first pass removed more than half of it (twice is enough).
%   U (m-by-(j+1)) is kept when KEEPU or REORTH, else U is empty and only
%   the current u is held.
%
%   A step ends the run early when its alpha or beta is negligible:
%
%       alpha(j) or beta(j) <= max(m, n)*eps*||B||_F,
%
%   ||B||_F over all alphas and betas so far, the tested one included
%   (accumulated by hypot, so that it cannot overflow); alpha(1) is judged
%   again once beta(1) is known.  Nothing is divided
%   by it.  A negligible alpha(j) leaves j-1 steps: A'*u(j) lies in the
%   span of V already.  A negligible beta(j) leaves j steps with beta(j) =
%   0 and U(:,j+1) a unit vector orthogonal to U(:,1:j), or zero where
%   m = j leaves no room: the span of U is invariant and A*V = U*B still
%   holds.  b = 0 gives no step (U(:,1) = 0).  No more than min(m, n)
%   steps exist; a larger K stops there.
%
%   [...] = BANDQR_BIDIAGONALISE(..., AFTERSTEP, CARRY) calls
%   [STOP, CARRY] = AFTERSTEP(ALPHA(1:j), BETA(1:j), BETA1, j, CARRY, V(:,j))
%   after each step j that is done; STOP true ends the run (INFO.stop
%   'rule').
%   The last CARRY is returned.
%
%   INFO: steps, requested (K), stop ('k', 'size', 'alpha', 'beta', 'b' or
%   'rule'), message (naming the outputs gamma = ALPHA and delta = BETA), negligible (the alpha or beta that ended the run, else
%   NaN), threshold (max(m, n)*eps*||B||_F at the end), reorth.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 7
    afterStep = [];
    carry = [];
end
short = regexprep(caller, '^bandqr_', '');
m = op.m;
keepU = keepU || reorth;
beta1 = norm(b);
if beta1 > 0
    u = b / beta1;
else
    u = zeros(m, 1);
end
w = product(op.timesT, u, op.n, 'transp', 0, caller, short);
n = numel(w);
kmax = min([k, m, n]);
alpha = zeros(kmax, 1);
beta = zeros(kmax, 1);
V = zeros(n, kmax);
if keepU
    U = zeros(m, kmax + 1);
    U(:, 1) = u;
else
    U = [];
end
factor = max(m, n) * eps;
normB = 0;
steps = 0;
stop = 'k';
negligible = NaN;
if beta1 == 0
    stop = 'b';
    kmax = 0;
end
for j = 1:kmax
    if j > 1
        w = product(op.timesT, u, n, 'transp', j, caller, short) - beta(j - 1) * V(:, j - 1);
        if reorth
            w = orthogonalise(V(:, 1:j - 1), w);
        end
    end
    a = norm(w);
    normB = hypot(normB, a);
    if a <= factor * normB
        stop = 'alpha';
        negligible = a;
        break;
    end
    alpha(j) = a;
    V(:, j) = w / a;
    p = product(op.times, V(:, j), m, 'notransp', j, caller, short) - a * u;
    if reorth
        p = orthogonalise(U(:, 1:j), p);
    end
    c = norm(p);
    normB = hypot(normB, c);
    if j == 1 && a <= factor * normB
        % Only now is there a norm to judge alpha(1) against.
        stop = 'alpha';
        negligible = a;
        break;
    end
    steps = j;
    if c <= factor * normB
        stop = 'beta';
        negligible = c;
        if keepU
            U(:, j + 1) = completion(U(:, 1:j));
        end
    else
        beta(j) = c;
        u = p / c;
        if keepU
            U(:, j + 1) = u;
        end
    end
    if ~isempty(afterStep)
        [done, carry] = afterStep(alpha(1:j), beta(1:j), beta1, j, carry, V(:, j));
        if done && strcmp(stop, 'k')
            stop = 'rule';
        end
    else
        done = false;
    end
    if done || strcmp(stop, 'beta')
        break;
    end
end
if strcmp(stop, 'k') && steps < k
    stop = 'size';
end
alpha = alpha(1:steps);
beta = beta(1:steps);
V = V(:, 1:steps);
if keepU
    U = U(:, 1:steps + 1);
end
messages = struct( ...
    'k', sprintf('%d steps, as requested.', steps), ...
    'size', sprintf('%d steps: no more exist for a %d-by-%d A (k = %d was asked for).', steps, m, n, k), ...
    'alpha', sprintf('breakdown after %d steps: the next diagonal entry gamma(%d) = %.3g is negligible (A''*u lies in the span of V).', ...
                     steps, steps + 1, negligible), ...
    'beta', sprintf('breakdown at step %d: delta(%d) = %.3g is negligible (the span of U is invariant); delta(%d) set to 0.', ...
                    steps, steps, negligible, steps), ...
    'b', 'no step: b is zero.', ...
    'rule', sprintf('%d steps: the caller''s stopping rule ended the run.', steps));
if strcmp(stop, 'alpha') && steps == 0
    messages.alpha = sprintf(['no step: A''*b is negligible (gamma(1) = %.3g): b is orthogonal to the range ' ...
                              'of A, so x = 0 is the least-squares solution.'], negligible);
end
info = struct('steps', steps, 'requested', k, 'stop', stop, 'message', messages.(stop), ...
              'negligible', negligible, 'threshold', factor * normB, 'reorth', logical(reorth));
end

function y = product(f, x, rows, flag, step, caller, short)
% One product with A or A', checked where A is a function handle.
y = f(x);
if ~isa(y, 'double') || ~isreal(y) || issparse(y) || ~isvector(y) || ...
        (~isnan(rows) && numel(y) ~= rows) || isempty(y)
    if isnan(rows)
        what = 'a nonempty real double vector';
    else
        what = sprintf('a real double vector of %d entries', rows);
    end
    error(['bandqr:' short ':A'], '%s: afun(x, ''%s'') must return %s (at step %d).', ...
          caller, flag, what, step);
end
y = y(:);
if ~all(isfinite(y))
    error(['bandqr:' short ':A'], '%s: afun(x, ''%s'') returned values that are not finite (at step %d).', ...
          caller, flag, step);
end
end

function w = orthogonalise(Q, w)
% w minus its projection on the orthonormal columns of Q, twice where the
% first pass cancelled more than half of w.
before = norm(w);
w = w - Q * (Q' * w);
if norm(w) < before / sqrt(2)
    w = w - Q * (Q' * w);
end
end

function u = completion(U)
% A unit vector orthogonal to the orthonormal columns of U, started from
% the coordinate vector that U represents least; zero if U is square.
[m, j] = size(U);
u = zeros(m, 1);
if j >= m
    return;
end
[~, i] = min(sum(U .^ 2, 2));
u(i) = 1;
u = u - U * (U' * u);
u = u - U * (U' * u);
u = u / norm(u);
end
