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
%   bandqr_operator.  REORTH (true or 'full', false or 'none', 'partial',
%   text in any case) says how the bases are kept orthogonal:
%
%     'full'     each new vector is orthogonalised against all earlier ones
%                of its basis by classical Gram-Schmidt, a second time when
%                the first pass removed more than half of it (twice is
%                enough): U and V orthonormal to rounding, 2*j inner
%                products of length m or n at step j, each pass.
%     'none'     the plain recurrence.
%     'partial'  Simon's partial reorthogonalisation, in its Golub-Kahan
%                form: the omega-recurrences below bound, at O(j) cost a
%                step, the inner products of each new vector with the
%                earlier ones of its basis; where a bound passes sqrt(eps),
%                the vector is orthogonalised (as for 'full') against the
%                earlier vectors whose bound passes eps^(3/4) only, and so
%                is the next vector of the other basis, which the
%                recurrence hands the loss of the previous vector of its
%                own.  The bases stay semi-orthogonal (|u(i)'*u(j)| and
%                |v(i)'*v(j)| below sqrt(eps)), which keeps B the
%                projection of A on the Krylov spaces to rounding.
%
%     {'full+partial', FROM}  'full' up to step FROM, 'partial' after it,
%                the bounds kept from the start (a full pass leaves
%                sqrt(rows)*eps*(the norm before)/(the norm after)); the
%                steps up to FROM are those of 'full', bit for bit.
%
%   The recurrences follow from the inner products of the two Golub-Kahan
%   relations with earlier vectors, in absolute values, so that they bound
%   what they estimate.  With nu(i) >= |v(j)'*v(i)|, omega(i) >=
%   |u(j+1)'*u(i)|, and omegaOld, nuOld the bounds of u(j) and v(j-1):
%
%       alpha(j)*nu(i)   = alpha(i)*omegaOld(i) + beta(i)*omegaOld(i+1)
%                          + beta(j-1)*nuOld(i) + 2*eps*normA,  i < j,
%       beta(j)*omega(i) = alpha(i)*nu(i) + beta(i-1)*nu(i-1)
%                          + alpha(j)*omegaOld(i) + 2*eps*normA, i <= j,
%
%   with 0 for a vector's product with itself (the terms u'*u - v'*v = 0
%   that it meets cancel exactly) and normA = max(alpha(i), hypot(alpha(i),
%   beta(i))) <= ||A||, the rounding of a product with A.  Once a vector
%   is orthogonalised, its bounds are reset to what the passes leave:
%   sqrt(rows)*eps*(its norm before)/(its norm after), plus sqrt(eps)
%   times the part removed (the earlier vectors are only semi-orthogonal).
%
%   U (m-by-(j+1)) is kept when KEEPU or with reorthogonalisation, else U
%   is empty and only the current u is held.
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
%   K = Inf runs as many steps as the bases' budget holds: V and U take at
%   most 2^27 doubles (1 GiB), K <= (2^27 - m)/(m + n); INFO.requested is
%   then that most.
%
%   INFO: steps, requested (K), stop ('k', 'size', 'alpha', 'beta', 'b' or
%   'rule'), message (naming the outputs gamma = ALPHA and delta = BETA),
%   negligible (the alpha or beta that ended the run, else NaN), threshold (max(m, n)*eps*||B||_F at the end), reorth ('full',
%   'none' or 'partial'), innerProducts (the inner products of basis
%   vectors with a new vector that the reorthogonalisation took, each pass
%   counted), reorthogonalised (the vectors, of U and V, that were
%   orthogonalised).

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 7
    afterStep = [];
    carry = [];
end
[kind, from] = reorthKind(reorth);
full = strcmp(kind, 'full');
partial = strcmp(kind, 'partial');
switched = strcmp(kind, 'full+partial');
m = op.m;
keepU = keepU || full || partial || switched;
beta1 = norm(b);
if beta1 > 0
    u = b / beta1;
else
    u = zeros(m, 1);
end
transp = 'afun(x, ''transp'')';
notransp = 'afun(x, ''notransp'')';
w = bandqr_product(op.timesT, u, op.n, transp, 0, caller, 'A');
n = numel(w);
kmax = min([k, m, n]);
if isinf(k)
    % As many steps as the bases' budget holds: V (n-by-k) and U (m-by-(k+1))
    % take at most 2^27 doubles, 1 GiB.
    kmax = min(kmax, max(1, floor((2 ^ 27 - m) / (m + n))));
end
requested = k;
if isinf(k)
    requested = kmax;
end
alpha = zeros(kmax, 1);
beta = zeros(kmax, 1);
% The bases grow as the run does, doubling their columns, so that a long
% most of steps allocates only what the run uses; bases beyond memory are
% said with the caller's identifier (bandqr_basesMemory).
try
    V = zeros(n, min(kmax, 64));
    if keepU
        U = zeros(m, min(kmax, 64) + 1);
        U(:, 1) = u;
    else
        U = [];
    end
catch err
    bandqr_basesMemory(err, caller, n, m, min(kmax, 64), keepU);
end
factor = max(m, n) * eps;
normB = 0;
steps = 0;
stop = 'k';
negligible = NaN;
inner = 0;
if beta1 == 0
    stop = 'b';
    kmax = 0;
end
% The partial reorthogonalisation's state: omegaU(i) bounds |u(j)'*u(i)|
% for i < j and nuV(i) bounds |v(j-1)'*v(i)| for i < j-1, each with a 0
% in place of the vector's own index; force: the next vector is
% orthogonalised too.
omegaU = 0;
nuV = zeros(0, 1);
normA = 0;
force = false;
reorthogonalised = 0;
for j = 1:kmax
    % This step orthogonalises against every earlier vector.
    whole = full || (switched && j <= from);
    if j > 1
        w = bandqr_product(op.timesT, u, n, transp, j, caller, 'A') - beta(j - 1) * V(:, j - 1);
        if whole
            before = norm(w);
            [w, passes] = orthogonalise(V(:, 1:j - 1), w);
            inner = inner + passes * (j - 1);
        end
    end
    a = norm(w);
    if partial || switched
        % nu(i) bounds |v(j)'*v(i)|, i < j.
        normA = max(normA, a);
        nu = zeros(0, 1);
        if j > 1 && whole
            % What a full pass against orthonormal vectors leaves.
            nu = sqrt(n) * eps * (before / a) * ones(j - 1, 1);
        elseif j > 1
            i = (1:j - 1)';
            nu = (alpha(i) .* omegaU(i) + beta(i) .* omegaU(i + 1) + beta(j - 1) * nuV + 2 * eps * normA) / a;
            [w, nu, force, count, a] = reorthogonaliseIfLost(V, w, nu, force, a);
            inner = inner + count;
            reorthogonalised = reorthogonalised + (count > 0);
        end
        nuV = [nu; 0];
    end
    normB = hypot(normB, a);
    if a <= factor * normB
        stop = 'alpha';
        negligible = a;
        break;
    end
    alpha(j) = a;
    if j > size(V, 2)
        columns = min(kmax, 2 * size(V, 2));
        try
            V(n, columns) = 0;
            if keepU
                U(m, columns + 1) = 0;
            end
        catch err
            bandqr_basesMemory(err, caller, n, m, columns, keepU);
        end
    end
    V(:, j) = w / a;
    p = bandqr_product(op.times, V(:, j), m, notransp, j, caller, 'A') - a * u;
    if whole
        before = norm(p);
        [p, passes] = orthogonalise(U(:, 1:j), p);
        inner = inner + passes * j;
    end
    c = norm(p);
    if partial || switched
        % omega(i) bounds |u(j+1)'*u(i)|, i <= j; nuV(i) bounds |v(j)'*v(i)|.
        normA = max(normA, hypot(a, c));
        if whole
            omega = sqrt(m) * eps * (before / c) * ones(j, 1);
        else
            i = (1:j)';
            previous = [0; beta(1:j - 1)];
            omega = (alpha(i) .* nuV + previous .* [0; nuV(1:j - 1)] + a * omegaU + 2 * eps * normA) / c;
            [p, omega, force, count, c] = reorthogonaliseIfLost(U, p, omega, force, c);
            inner = inner + count;
            reorthogonalised = reorthogonalised + (count > 0);
        end
        omegaU = [omega; 0];
    end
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
if strcmp(stop, 'k') && steps < k && steps == min(m, n)
    stop = 'size';
end
alpha = alpha(1:steps);
beta = beta(1:steps);
V = V(:, 1:steps);
if keepU
    U = U(:, 1:steps + 1);
end
asked = sprintf(' (k = %d was asked for)', k);
if isinf(k)
    asked = '';
end
messages = struct( ...
    'k', sprintf('%d steps, as requested.', steps), ...
    'size', sprintf('%d steps: no more exist for a %d-by-%d A%s.', steps, m, n, asked), ...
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
info = struct('steps', steps, 'requested', requested, 'stop', stop, 'message', messages.(stop), ...
              'negligible', negligible, 'threshold', factor * normB, 'reorth', reorthText(kind, from, steps), ...
              'innerProducts', inner, 'reorthogonalised', reorthogonalised);
end

function [kind, from] = reorthKind(reorth)
% 'full', 'none' or 'partial' from a logical, a number or a text; or
% 'full+partial' from {'full+partial', FROM}: full up to step FROM, then
% partial.
from = NaN;
if iscell(reorth)
    kind = reorth{1};
    from = reorth{2};
elseif ischar(reorth) || isa(reorth, 'string')
    kind = lower(char(reorth));
elseif reorth
    kind = 'full';
else
    kind = 'none';
end
end

function text = reorthText(kind, from, steps)
% The reorthogonalisation the run did: 'full+partial' only past FROM.
text = kind;
if strcmp(kind, 'full+partial') && steps <= from
    text = 'full';
end
end

function [w, bound, force, count, normW] = reorthogonaliseIfLost(Q, w, bound, force, normW)
% The partial reorthogonalisation of w, of norm NORMW, against the earlier
% columns of Q, whose inner products with w/NORMW the vector BOUND bounds:
% where a bound passes sqrt(eps) or FORCE is set, against the columns
% whose bound passes eps^(3/4).  FORCE comes back set where a bound passed
% sqrt(eps): the next vector of the other basis, which the recurrence
% hands the loss of the previous vector of its own, is orthogonalised
% too.  What is left of an inner product is the rounding of the passes,
% sqrt(rows)*eps*(the norm before)/(the norm after), and what the
% semi-orthogonality of Q leaves of the part removed.  COUNT: the inner
% products taken, each pass counted.
count = 0;
if isempty(bound)
    return;
end
lost = max(bound) > sqrt(eps);
if ~lost && ~force
    return;
end
force = lost;
offending = bound > eps ^ 0.75;
% The offending columns as intervals first:last, whose columns Octave
% reads in place where a list of indices would copy them.
edges = diff([0; offending; 0]);
first = find(edges == 1);
last = find(edges == -1) - 1;
if isempty(first)
    return;
end
before = normW;
passes = 0;
while true
    start = norm(w);
    for r = 1:numel(first)
        block = Q(:, first(r):last(r));
        w = w - block * (block' * w);
    end
    passes = passes + 1;
    normW = norm(w);
    if passes == 2 || normW >= start / sqrt(2)
        break;
    end
end
count = passes * sum(last - first + 1);
% Q is semi-orthogonal only: removing h = Q(:,offending)'*w leaves
% (I - Q'*Q)*h, up to sqrt(eps)*norm(h) in every inner product.
left = sqrt(eps) * norm(bound(offending)) * before / normW;
bound = bound + left;
bound(offending) = sqrt(size(Q, 1)) * eps * before / normW + left;
end

function [w, passes] = orthogonalise(Q, w)
% w minus its projection on the orthonormal columns of Q, twice where the
% first pass cancelled more than half of w.
before = norm(w);
w = w - Q * (Q' * w);
passes = 1;
if norm(w) < before / sqrt(2)
    w = w - Q * (Q' * w);
    passes = 2;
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
[~, i] = min(sum(abs(U) .^ 2, 2));
u(i) = 1;
u = u - U * (U' * u);
u = u - U * (U' * u);
u = u / norm(u);
end
