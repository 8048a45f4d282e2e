function r = bandqr_benchHybrid(repetitions, sizes)
%BANDQR_BENCHHYBRID  What the choice of mu costs in bandqr_hybrid, against an SVD per step, and how exact it is.
%   R = BANDQR_BENCHHYBRID measures and prints:
%
%   Share.  A 2000-by-1000 dense Gaussian blur (bandqr_blur with sigma =
%   0.002, whose singular values stay above the breakdown threshold for
%   far more than 300 steps) and 0.1% noise; bandqr_gkb(A, b, 300) and
%   bandqr_hybrid(A, b, 300, 'gcv', 'stop', 'none') (every step's choice
%   refined, all of them made in one call after the bidiagonalisation)
%   and the same run with a stopping rule that is never met ('stop'
%   'change', 'stoptol' 1e-300: a module call at every step) are timed
%   back to back, 5 rounds (BANDQR_BENCHHYBRID(REPETITIONS) for another
%   count).  The share of the choices and the stopping rule is the median
%   over the rounds of (hybrid - gkb)/hybrid; the choices are also timed
%   alone on bandqr_gkb's bidiagonal, in one call and a call per step.
%
%   Against an SVD per step.  The same run's choices made as the SVD-based
%   hybrid solvers make them: at every step j the dense SVD of B_j (once),
%   GCV on the projected problem (m = j + 1) from its singular values on
%   the same 100-point grid, refined by fminbnd (TolX 1e-10) between the
%   best point's neighbours; against the compiled choices of bandqr_hybrid's
%   steps, at k = 100, 300 and 500 (SIZES for others): the ratio of the two
%   choices' times over the run, and the agreement of their mu at every
%   step (relative, or where the GCV function is flat to rounding about
%   its minimum, whether the compiled mu's G is no larger than the
%   reference's to 1e-10 relative).
%
%   One call.  bandqr_regparam 'gcv' on the run's lower bidiagonal of
%   k = 300 columns, and on that continued to k = 1e5 columns at the floor
%   its entries reach (as a long run on noisy data makes them), median of
%   repeated calls.
%
%   Exactness.  With k = n steps of an m-by-n A (m > n) the bidiagonal
%   carries A's singular values, so each rule on the projected problem
%   ('rows' = m for GCV; for 'wgcv' the run's weight at step n) must
%   give the mu of the same rule computed from the SVD of A, and x the
%   dense Tikhonov solution at that mu: Shaw's problem (600-by-400, 0.1%
%   noise) and a Gaussian blur (750-by-500, sigma = 0.03, 1% noise).
%
%   R has the fields gkb, hybrid, stepping, allSteps and choice (seconds,
%   one per round: the runs, and the choices alone in one call and a call
%   per step), paired and alone (the two shares without a stop),
%   pairedStepping and aloneStepping (with the stopping rule), svd (a row per k: k, compiled
%   seconds, SVD seconds, their ratio, the largest relative difference of
%   mu, the steps where mu differs by more than 1e-6 and the compiled G is
%   larger than the reference's by more than 1e-10), oneCall (k, median
%   seconds) and exact ({problem, rule, steps, mu, muSvd, relative
%   difference of mu, relative difference of x}).
%
%   Example:
%       r = bandqr_benchHybrid(1, 30);
%
%   See also bandqr_hybrid, bandqr_gkb, bandqr_regparam, bandqr_bench.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 1
    repetitions = 5;
end
if nargin < 2
    sizes = [100 300 500];
end
restoreWarnings = bandqr_quietChoice();

% The share of the run.
m = 2000;
n = 1000;
k = min(300, max(sizes));
[A, xExact] = bandqr_blur(m, n, 0.002);
[b, noise] = bandqr_noise(A * xExact, 1e-3, 7);
bandqr_hybrid(A, b, 5, 'gcv', 'stop', 'none');     % first calls load the code
stepping = {'gcv', 'stop', 'change', 'stoptol', 1e-300};
bandqr_hybrid(A, b, 5, stepping{:});
r.gkb = zeros(repetitions, 1);
r.hybrid = zeros(repetitions, 1);
r.stepping = zeros(repetitions, 1);
r.choice = zeros(repetitions, 1);
r.allSteps = zeros(repetitions, 1);
for i = 1:repetitions
    % The three runs in turn, the first of them rotating, so that none
    % gains from another's caches or the clock's drift.
    for which = circshift(1:3, [0, i - 1])
        start = tic();
        switch which
            case 1
                [gamma, delta, beta1] = bandqr_gkb(A, b, k);
                r.gkb(i) = toc(start);
            case 2
                bandqr_hybrid(A, b, k, 'gcv', 'stop', 'none');
                r.hybrid(i) = toc(start);
            otherwise
                bandqr_hybrid(A, b, k, stepping{:});
                r.stepping(i) = toc(start);
        end
    end
    [r.choice(i), ~, r.allSteps(i)] = compiledChoices(gamma, delta, beta1, m);
end
r.paired = median((r.hybrid - r.gkb) ./ r.hybrid);
r.alone = median(r.allSteps) / median(r.hybrid);
r.pairedStepping = median((r.stepping - r.gkb) ./ r.stepping);
r.aloneStepping = median(r.choice) / median(r.stepping);
fprintf('%d-by-%d dense A, k = %d, ''gcv'', every step refined, %d rounds of runs:\n', m, n, k, repetitions);
fprintf('  bandqr_gkb                      median %.3f s (%.3f to %.3f)\n', median(r.gkb), min(r.gkb), max(r.gkb));
fprintf('  bandqr_hybrid, ''stop'' ''none''    median %.3f s (%.3f to %.3f)\n', ...
        median(r.hybrid), min(r.hybrid), max(r.hybrid));
fprintf('  bandqr_hybrid, stopping rule    median %.3f s (%.3f to %.3f)\n', ...
        median(r.stepping), min(r.stepping), max(r.stepping));
fprintf('  ''stop'' ''none'' (the choices in one call after the bidiagonalisation):\n');
fprintf('    the choices alone %.3f s; %.1f%% of the run (median of the rounds), %.1f%% timed alone\n', ...
        median(r.allSteps), 100 * r.paired, 100 * r.alone);
fprintf('  with a stopping rule (''change'', never met: a call per step):\n');
fprintf('    the choices alone %.3f s, %.0f us a step; %.1f%% of the run (median of the rounds), %.1f%% timed alone\n', ...
        median(r.choice), 1e6 * median(r.choice) / k, 100 * r.pairedStepping, 100 * r.aloneStepping);

% Against an SVD per step.
r.svd = zeros(0, 6);
[gammaK, deltaK, beta1K] = bandqr_gkb(A, b, max(sizes));
fprintf('\nThe choices of a run against an SVD of B_j at every step (GCV, m = j + 1):\n');
fprintf('%6s %12s %12s %8s %14s %10s\n', 'k', 'compiled s', 'SVD s', 'ratio', 'largest mu rel.', 'worse G');
for kk = sizes
    g = gammaK(1:kk);
    d = deltaK(1:kk);
    [compiled, mus] = compiledChoices(g, d, beta1K, m);
    start = tic();
    musSvd = zeros(kk, 1);
    worse = 0;
    for j = 1:kk
        musSvd(j) = svdChoice(g(1:j), d(1:j), beta1K);
    end
    seconds = toc(start);
    difference = abs(mus - musSvd) ./ musSvd;
    for j = find(difference > 1e-6)'
        Gs = svdGcv(g(1:j), d(1:j), beta1K, [mus(j), musSvd(j)]);
        worse = worse + (Gs(1) > Gs(2) * (1 + 1e-10));
    end
    row = [kk, compiled, seconds, seconds / compiled, max(difference), worse];
    r.svd(end + 1, :) = row;
    fprintf('%6d %12.4f %12.4f %7.0fx %14.2e %10d\n', row);
end

% One call: the first 300 steps of the run above, and those continued to
% 10^5 columns at the floor the steps reach (the entries of a long run on
% noisy data fluctuate about a level), with fluctuations of their own.
r.oneCall = zeros(0, 2);
fprintf('\nOne bandqr_regparam ''gcv'' call on a lower bidiagonal:\n');
more = 1e5 - k;
u = mod((1:more)' * 0.6180339887498949, 1);
long = {gamma, delta; [gamma; gamma(end) * (0.8 + 0.4 * u)], [delta; delta(end) * (0.8 + 0.4 * mod(7 * u, 1))]};
for q = 1:2
    [g, d] = long{q, :};
    kk = numel(g);
    rhs = [beta1; zeros(kk, 1)];
    calls = max(5, min(200, round(3e6 / kk)));
    bandqr_regparam(g, d, rhs, 'lower', 'gcv');
    times = zeros(calls, 1);
    for c = 1:calls
        start = tic();
        bandqr_regparam(g, d, rhs, 'lower', 'gcv');
        times(c) = toc(start);
    end
    r.oneCall(end + 1, :) = [kk, median(times)];
    fprintf('  k = %6d: median %.3g s of %d calls\n', kk, median(times), calls);
end

% Exactness.
problems = {'Shaw 600x400, 0.1%', @() bandqr_shaw(600, 400), 1e-3
            'blur 750x500, 1%', @() bandqr_blur(750, 500, 0.03), 1e-2};
r.exact = cell(0, 7);
fprintf('\nk = n, ''rows'' = m: each rule on B against the same rule on the SVD of A\n');
fprintf('%-20s %-12s %6s %12s %12s %10s %10s\n', 'problem', 'rule', 'steps', 'mu', 'mu (SVD)', 'mu rel.', 'x rel.');
for p = 1:size(problems, 1)
    [A, xExact, b, e] = bandqr_noisyProblem(problems{p, 2}, problems{p, 3}, 11 + p);
    [m, n] = size(A);
    [Ua, S, Va] = svd(A);
    s = diag(S);
    beta = Ua' * b;
    rules = {'gcv', {'rows', m}; 'wgcv', {'rows', m}; 'lcurve', {}; 'discrepancy', {'noise', norm(e)}; ...
             'optimal', {'xtrue', xExact}};
    for q = 1:size(rules, 1)
        [x, mu, info] = bandqr_hybrid(A, b, n, rules{q, 1}, 'stop', 'none', rules{q, 2}{:});
        % (wgcv: GCV of the whole problem with the run's last weight, the
        % mean of min(1, omega_j) over its steps)
        settings = struct('noise', norm(e), 'tau', 1, 'weight', info.weight(end), 'xcoef', Va' * xExact);
        rule = regexprep(regexprep(rules{q, 1}, 'optimal', 'best'), 'wgcv', 'gcv');
        muSvd = bandqr_svdRule(rule, s, beta, m, settings);
        xDense = Va * (s .* beta(1:n) ./ (s .^ 2 + mu ^ 2));
        row = {problems{p, 1}, rules{q, 1}, info.steps, mu, muSvd, abs(mu - muSvd) / muSvd, ...
               norm(x - xDense) / norm(xDense)};
        r.exact(end + 1, :) = row;
        fprintf('%-20s %-12s %6d %12.6e %12.6e %10.2e %10.2e\n', row{:});
    end
end
end

function [seconds, mus, oneCall] = compiledChoices(gamma, delta, beta1, m)
% Every step's choice as bandqr_hybrid makes it with a stopping rule
% ('gcv', stopping never): one call of the choice module per step; and
% as it makes them without one ('stop' 'none'): all steps in one call.
k = numel(gamma);
o = struct('points', 100, 'dataRows', m, 'stop', 'none');
history = zeros(k, 13);
start = tic();
for j = 1:k
    [~, ~, history(j, :)] = lowerBandRegparam(gamma(1:j), delta(1:j), [beta1; zeros(j, 1)], 'gcv', o, ...
                                              history(1:j - 1, :));
end
seconds = toc(start);
mus = history(:, 1);
start = tic();
[~, ~, rows] = lowerBandRegparam(gamma, delta, [beta1; zeros(k, 1)], 'gcv', o, []);
oneCall = toc(start);
if ~isequaln(rows, history)
    error('bandqr:benchHybrid:steps', 'bandqr_benchHybrid: the steps in one call differ from those step by step.');
end
end

function mu = svdChoice(gamma, delta, beta1)
% GCV of the projected problem from the dense SVD of B_j, computed once:
% the grid's best point, refined by fminbnd between its neighbours, as
% the SVD-based hybrid solvers do it.
j = numel(gamma);
[s, bh] = projectedSvd(gamma, delta, beta1);
top = max(abs(gamma)) + max(abs(delta));
grid = exp(linspace(log(eps * top), log(top), 100))';
G = gcvOf(s, bh, j, grid);
[~, i] = min(G);
if i == 1 || i == 100
    mu = grid(i);
    return;
end
f = @(x) gcvOf(s, bh, j, exp(x));
mu = exp(fminbnd(f, log(grid(i - 1)), log(grid(i + 1)), optimset('TolX', 1e-10, 'Display', 'off')));
end

function G = svdGcv(gamma, delta, beta1, mu)
[s, bh] = projectedSvd(gamma, delta, beta1);
G = gcvOf(s, bh, numel(gamma), mu);
end

function [s, bh] = projectedSvd(gamma, delta, beta1)
% The singular values of B_j and U'*[beta1; 0].
j = numel(gamma);
B = full(spdiags([gamma(:), delta(:)], [0 -1], j + 1, j));
[U, S] = svd(B);
s = diag(S(1:j, 1:j));
bh = U(1, :)' * beta1;
end

function G = gcvOf(s, bh, j, mu)
% rho^2/(m - t)^2 with m = j + 1.
G = zeros(size(mu));
for q = 1:numel(mu)
    f = s .^ 2 ./ (s .^ 2 + mu(q) ^ 2);
    G(q) = (sum(((1 - f) .* bh(1:j)) .^ 2) + bh(j + 1) ^ 2) / (j + 1 - sum(f)) ^ 2;
end
end
