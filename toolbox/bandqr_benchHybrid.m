function r = bandqr_benchHybrid(repetitions)
%BANDQR_BENCHHYBRID  What the choice of mu costs in bandqr_hybrid, and how exact it is.
%   R = BANDQR_BENCHHYBRID measures two things and prints them.
%
%   Cost: a 2000-by-1000 dense Gaussian blur (bandqr_blur with sigma =
%   0.002, whose singular values stay above the breakdown threshold for
%   far more than 300 steps) and 0.1% noise; bandqr_gkb(A, b, 300) and
%   bandqr_hybrid(A, b, 300, 'gcv') are timed alternately, 5 times each
%   (BANDQR_BENCHHYBRID(REPETITIONS) for another count), so that a change
%   of the machine's speed hits both alike.  The choice of mu at every step
%   costs the difference of the medians; since that difference is small
%   against the noise of a shared machine, the same choices (each step's
%   grid, the last one refined) are also timed alone on bandqr_gkb's
%   bidiagonal in the same runs.  The share is that time over the
%   hybrid's median.
%
%   Exactness: with k = n steps of an m-by-n A (m > n) the bidiagonal
%   carries A's singular values (or all above the breakdown threshold), so
%   each rule on the projected problem, with 'rows' = m for GCV, must give
%   the mu of the same rule computed from the SVD of A, and x the dense
%   Tikhonov solution V*diag(s./(s.^2 + mu^2))*U'*b at that mu.  Measured
%   on Shaw's problem (600-by-400, 0.1% noise) and a Gaussian blur
%   (750-by-500, sigma = 0.03, 1% noise).
%
%   R has the fields gkb, hybrid and choice (the times in seconds, one per
%   run), share (the choices' median over the hybrid's), difference (the
%   difference of the medians over the hybrid's), paired (the median over the
%   runs of (hybrid - gkb)/hybrid, each run timing both back to back), and
%   exact, a table with a
%   row per problem and rule: {problem, rule, steps, mu, muSvd, relative
%   difference of mu, relative difference of x}.
%
%   Example:
%       r = bandqr_benchHybrid(3);
%
%   See also bandqr_hybrid, bandqr_gkb, bandqr_regparam, bandqr_bench.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 1
    repetitions = 5;
end
% Cost.
m = 2000;
n = 1000;
k = 300;
[A, xExact] = bandqr_blur(m, n, 0.002);
bExact = A * xExact;
[~, ~, e] = bandqr_noise(bExact, 1e-3, 7);
b = bExact + 1e-3 * norm(bExact) / norm(e) * e;
bandqr_hybrid(A, b, 5, 'gcv');               % first calls load the code
r.gkb = zeros(repetitions, 1);
r.hybrid = zeros(repetitions, 1);
r.choice = zeros(repetitions, 1);
o = struct('noise', [], 'tau', 1, 'weight', 1, 'rows', m, 'range', [], 'points', 100, 'target', []);
for i = 1:repetitions
    start = tic();
    [gamma, delta, beta1, ~, ~, infoG] = bandqr_gkb(A, b, k);
    r.gkb(i) = toc(start);
    start = tic();
    [~, ~, infoH] = bandqr_hybrid(A, b, k, 'gcv');
    r.hybrid(i) = toc(start);
    % The hybrid's choices alone: the grid at every step, refined at the last.
    start = tic();
    for j = 1:infoG.steps
        bandqr_choose('bandqr_hybrid', gamma(1:j), delta(1:j), [beta1; zeros(j, 1)], true, 'gcv', o, ...
                      j == infoG.steps, false, j < infoG.steps);
    end
    r.choice(i) = toc(start);
end
r.share = median(r.choice) / median(r.hybrid);
r.difference = (median(r.hybrid) - median(r.gkb)) / median(r.hybrid);
% Each run times bandqr_gkb and bandqr_hybrid back to back: the median of
% the pairs' shares is the least disturbed by the machine's changing speed.
r.paired = median((r.hybrid - r.gkb) ./ r.hybrid);
fprintf('%d-by-%d dense A, k = %d (%d and %d steps done), ''gcv'', %d runs each:\n', ...
        m, n, k, infoG.steps, infoH.steps, repetitions);
fprintf('  bandqr_gkb        median %.3f s (%.3f to %.3f)\n', median(r.gkb), min(r.gkb), max(r.gkb));
fprintf('  bandqr_hybrid     median %.3f s (%.3f to %.3f)\n', median(r.hybrid), min(r.hybrid), max(r.hybrid));
fprintf('  the choices alone median %.3f s (%.3f to %.3f), %.0f us a step\n', median(r.choice), ...
        min(r.choice), max(r.choice), 1e6 * median(r.choice) / infoH.steps);
fprintf(['  the choice of mu: %.1f%% of the hybrid run timed alone, %.1f%% as the difference of the\n' ...
         '  medians, %.1f%% as the median of the paired runs'' differences\n'], ...
        100 * r.share, 100 * r.difference, 100 * r.paired);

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
    rules = {'gcv', {}; 'lcurve', {}; 'discrepancy', {'noise', norm(e)}};
    for q = 1:size(rules, 1)
        [x, mu, info] = bandqr_hybrid(A, b, n, rules{q, 1}, 'rows', m, rules{q, 2}{:});
        muSvd = bandqr_svdRule(rules{q, 1}, s, beta, m, struct('noise', norm(e), 'tau', 1, 'weight', 1));
        xDense = Va * (s .* beta(1:n) ./ (s .^ 2 + mu ^ 2));
        row = {problems{p, 1}, rules{q, 1}, info.steps, mu, muSvd, abs(mu - muSvd) / muSvd, ...
               norm(x - xDense) / norm(xDense)};
        r.exact(end + 1, :) = row;
        fprintf('%-20s %-12s %6d %12.6e %12.6e %10.2e %10.2e\n', row{:});
    end
end
end
