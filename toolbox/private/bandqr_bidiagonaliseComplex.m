function [alpha, beta, beta1, V, U, info, carry] = bandqr_bidiagonaliseComplex(caller, op, b, k, kind, from, keepU, afterStep, carry)
%BANDQR_BIDIAGONALISECOMPLEX  The Golub-Kahan bidiagonalisation of complex data, in m-code.
%   The run of bandqr_bidiagonalise (see its help) where A or b is complex
%   (or a function handle returns complex products): the same recurrence,
%   breakdowns, reorthogonalisation and outputs, in complex arithmetic with
%   A' the conjugate transpose; alpha and beta stay real.  KIND and FROM
%   come parsed ('full', 'none', 'partial' or 'full+partial' up to FROM).
%   Real data run on the compiled driver lowerBandBidiagonalise instead.

% SPDX-License-Identifier: BSD-3-Clause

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
% The bases grow as the run does, doubling their columns (bandqr_bases).
[V, U] = bandqr_bases(caller, [], [], n, m, min(kmax, 64), keepU);
if keepU
    U(:, 1) = u;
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
        [V, U] = bandqr_bases(caller, V, U, n, m, min(kmax, 2 * size(V, 2)), keepU);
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
info = bandqr_gkbInfo(m, n, k, requested, stop, steps, negligible, factor * normB, kind, from, inner, reorthogonalised);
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
