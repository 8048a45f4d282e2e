function bandqr_demo(pngfile, docdir)
%BANDQR_DEMO  Tikhonov regularisation through Golub-Kahan bidiagonalisation, and the choice of mu.
%   BANDQR_DEMO runs three parts.
%
%   1. Shaw's problem (n = 128) with 0.1% noise: k = 24 steps of
%      Golub-Kahan bidiagonalisation (bandqr_gkb) give a lower bidiagonal
%      (k+1)-by-k matrix B with A*V = U*B; bandqr_tikhonov solves
%
%          minimise ||B*y - beta*e1||^2 + mu^2*||y||^2,   x = V*y,
%
%      for a sweep of mu in O(k) per mu, and mu is chosen by the
%      discrepancy principle (the largest mu of the sweep whose residual
%      does not exceed the norm of the noise).  A table compares each
%      solution with the exact one and with sparse backslash on [B; mu*I],
%      and an L-curve is saved as a PNG where a graphics toolkit is
%      available (in Octave: gnuplot).
%
%   2. The whole pipeline, bandqr_hybrid with each rule (discrepancy
%      principle, GCV, L-curve), on Shaw's problem (n = 400, 0.1% noise)
%      and a Gaussian blur (n = 500, sigma = 0.03, 1% noise): each rule's
%      mu and the relative error of x, against the same rule on the dense
%      SVD of A and against the best mu of the dense SVD Tikhonov solution
%      (the one closest to the exact solution).
%
%   3. Where the normal equations fail and the rotations do not: a graded
%      upper bidiagonal B (condition number 7e15) and mu from 1e-2 down to
%      1e-14, the relative error of (B'*B + mu^2*I)\(B'*b), of the rotations
%      (bandqr_tikhonov) and of sparse QR on [B; mu*I], against the SVD of
%      B (LAPACK's dgesvd, whose bidiagonal QR iteration is accurate to
%      high relative accuracy; Octave's divide and conquer, dgesdd, is
%      shown too: it is not).
%
%   BANDQR_DEMO(PNGFILE) saves the plot of part 1 in PNGFILE instead of
%   bandqr_lcurve.png in the current folder; BANDQR_DEMO('') saves none.
%   BANDQR_DEMO(PNGFILE, DOCDIR) also saves the L-curve and the GCV
%   function of part 2's blur as bandqr_hybrid_lcurve.png and
%   bandqr_hybrid_gcv.png in the folder DOCDIR.
%
%   Shaw's problem (C. B. Shaw, Jr., Improvement of the resolution of an
%   instrument by numerical solution of an integral equation, J. Math.
%   Anal. Appl. 37, 1972): for s, t in [-pi/2, pi/2],
%
%       g(s) = integral of K(s, t) f(t) dt,
%       K(s, t) = (cos(s) + cos(t))^2 * (sin(u)/u)^2,  u = pi*(sin(s) + sin(t)),
%       f(t) = 2*exp(-6*(t - 0.8)^2) + exp(-2*(t + 0.5)^2),
%
%   discretised by the midpoint rule.  The blur: g(s) = integral over
%   [0, 1] of exp(-(s - t)^2/(2*sigma^2))/(sqrt(2*pi)*sigma) f(t) dt, f a
%   box, a ramp and a Gaussian bump, by the midpoint rule.
%
%   Example:
%       bandqr_demo('');              % print the tables, save no plot
%
%   See also bandqr_hybrid, bandqr_regparam, bandqr_gkb, bandqr_tikhonov,
%   bandqr_plot.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 1
    pngfile = fullfile(pwd(), 'bandqr_lcurve.png');
end
if nargin < 2
    docdir = '';
end
n = 128;         % grid points
k = 24;          % Golub-Kahan steps
noiseLevel = 1e-3;

P = bandqr_problem('shaw', n);
[A, xExact, t] = deal(P.A, P.x_true, P.t);
[b, ~, e] = bandqr_noise(P.b_exact, noiseLevel, 2024);

[alpha, beta, beta1, V, ~, gkbInfo] = bandqr_gkb(A, b, k);
k = gkbInfo.steps;                  % fewer where the bidiagonalisation breaks down
rhs = [beta1; zeros(k, 1)];

mus = logspace(-6, 0, 49);
[Y, rho, eta] = bandqr_tikhonov(alpha, beta, rhs, mus, 'lower');

% The discrepancy principle: the largest mu whose residual is within the
% noise.  ||A*x - b|| = ||B*y - beta*e1|| as long as U keeps orthonormal
% columns, which the reorthogonalisation sees to.
within = find(rho <= norm(e));
if isempty(within)
    chosen = 1;
else
    chosen = within(end);
end

errors = zeros(numel(mus), 1);
differences = zeros(numel(mus), 1);
B = sparse([1:k, 2:k + 1], [1:k, 1:k], [alpha; beta], k + 1, k);
for j = 1:numel(mus)
    errors(j) = norm(V * Y(:, j) - xExact) / norm(xExact);
    reference = [B; mus(j) * speye(k)] \ [rhs; zeros(k, 1)];
    differences(j) = norm(Y(:, j) - reference) / norm(reference);
end
[~, best] = min(errors);

fprintf('Shaw''s problem, n = %d, noise %.1e (||e|| = %.3e), %d Golub-Kahan steps (%s)\n', ...
        n, noiseLevel, norm(e), k, gkbInfo.message);
fprintf('%10s  %12s  %12s  %12s  %14s\n', 'mu', '||Ax - b||', '||x||', 'rel. error', 'vs backslash');
for j = unique([1:6:numel(mus), chosen, best, numel(mus)])
    note = '';
    if j == chosen
        note = '  <- discrepancy principle';
    elseif j == best
        note = '  <- smallest error';
    end
    fprintf('%10.3e  %12.5e  %12.5e  %12.5e  %14.2e%s\n', mus(j), rho(j), eta(j), errors(j), ...
            differences(j), note);
end
fprintf('discrepancy principle: mu = %.3e, relative error %.3e (smallest on the sweep %.3e at mu = %.3e)\n', ...
        mus(chosen), errors(chosen), errors(best), mus(best));
fprintf('largest difference from sparse backslash on [B; mu*I]: %.2e\n', max(differences));

if ~isempty(pngfile)
    plotLCurve(pngfile, rho, eta, chosen, mus, t, xExact, V * Y(:, chosen), norm(e));
end

pipeline(docdir);
normalEquations();
end

function plotLCurve(pngfile, rho, eta, chosen, mus, t, xExact, x, noise)
try
    [device, restore] = bandqr_pngDevice(); %#ok<ASGLU>
    figure_ = figure('visible', 'off', 'position', [0 0 1000 480]);
    subplot(1, 2, 1);
    loglog(rho, eta, 'b.-', rho(chosen), eta(chosen), 'ro');
    hold on;
    loglog([noise noise], [min(eta) max(eta)], 'k--');
    hold off;
    xlabel('residual norm ||A x - b||');
    ylabel('solution norm ||x||');
    title('L-curve of Shaw''s problem, mu from 1e-6 to 1');
    legend('x(mu)', sprintf('discrepancy, mu = %.2g', mus(chosen)), 'noise ||e||', ...
           'location', 'northeast');
    subplot(1, 2, 2);
    plot(t, xExact, 'k-', t, x, 'r.-');
    xlabel('t');
    ylabel('f(t)');
    title('exact and regularised solution');
    legend('exact', sprintf('mu = %.2g', mus(chosen)), 'location', 'northwest');
    print(figure_, device, '-r96', pngfile);
    close(figure_);
    fprintf('L-curve saved in %s\n', pngfile);
catch err
    fprintf('no plot: %s\n', err.message);
end
end

function pipeline(docdir)
% Each rule through bandqr_hybrid against the same rule and the best mu on
% the dense SVD of A.
problems = {'Shaw, n = 400, noise 0.1%', {'shaw', 400}, 1e-3, 60
            'Gaussian blur, n = 500, noise 1%', {'blur', 500, 'dimension', 1, 'sigma', 15}, 1e-2, 120};
fprintf('\nThe pipeline: bandqr_hybrid(A, b, k, rule) against the dense SVD of A\n');
for p = 1:size(problems, 1)
    P = bandqr_problem(problems{p, 2}{:});
    [A, xExact] = deal(P.A, P.x_true);
    [b, ~, e] = bandqr_noise(P.b_exact, problems{p, 3}, 100 + p);
    [m, n] = size(A);
    k = problems{p, 4};
    [Ua, S, Va] = svd(A);
    s = diag(S);
    beta = Ua' * b;
    dense = @(mu) Va * (s .* beta(1:n) ./ (s .^ 2 + mu ^ 2));
    relError = @(x) norm(x - xExact) / norm(xExact);
    settings = struct('noise', norm(e), 'tau', 1, 'weight', 1, 'xcoef', Va' * xExact);
    muBest = bandqr_svdRule('best', s, beta, m, settings);
    fprintf('\n%s, k = %d Golub-Kahan steps at most; ||e|| = %.3e\n', problems{p, 1}, k, norm(e));
    fprintf('  %-22s %6s %11s %11s %11s %11s %9s\n', 'rule', 'steps', 'mu', 'rel. error', ...
            'mu (SVD)', 'rel. error', 'vs best');
    rules = {'discrepancy principle', 'discrepancy', {'noise', norm(e)}
             'GCV', 'gcv', {}
             'L-curve', 'lcurve', {}};
    infos = struct();
    for q = 1:size(rules, 1)
        [x, mu, info] = bandqr_hybrid(A, b, k, rules{q, 2}, rules{q, 3}{:});
        infos.(rules{q, 2}) = info;
        muSvd = bandqr_svdRule(rules{q, 2}, s, beta, m, settings);
        edge = '';
        if info.edge(end)
            edge = ' (edge)';
        end
        fprintf('  %-22s %6d %11.3e %11.3e %11.3e %11.3e %8.3gx%s\n', rules{q, 1}, info.steps, mu, ...
                relError(x), muSvd, relError(dense(muSvd)), relError(x) / relError(dense(muBest)), edge);
    end
    fprintf('  %-22s %6s %11s %11s %11.3e %11.3e\n', 'best mu (SVD)', '', '', '', muBest, ...
            relError(dense(muBest)));
    if p == size(problems, 1) && ~isempty(docdir)
        savePlot(infos.lcurve, 'lcurve', fullfile(docdir, 'bandqr_hybrid_lcurve.png'));
        savePlot(infos.gcv, 'gcv', fullfile(docdir, 'bandqr_hybrid_gcv.png'));
    end
end
end

function savePlot(info, kind, file)
try
    [device, restore] = bandqr_pngDevice(); %#ok<ASGLU>
    h = figure('visible', 'off', 'position', [100 100 720 520]);
    bandqr_plot(info, kind);
    print(h, device, '-r96', file);
    close(h);
    fprintf('  %s saved in %s\n', kind, file);
catch err
    fprintf('  no plot: %s\n', err.message);
end
end

function normalEquations()
% A graded upper bidiagonal: gamma(i) = 10^(-0.4*(i-1)), delta(i) =
% 0.7*gamma(i), n = 40, b = ones; the reference from the SVD of B.
n = 40;
gamma = 10 .^ (-0.4 * (0:n - 1)');
delta = 0.7 * gamma(1:n - 1);
B = spdiags([gamma, [0; delta]], [0 1], n, n);
b = ones(n, 1);
inOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if inOctave
    saved = svd_driver('gesvd');
end
[U, S, V] = svd(full(B));
s = diag(S);
if inOctave
    svd_driver('gesdd');
    [U2, S2, V2] = svd(full(B));
    svd_driver(saved);
end
fprintf('\nNormal equations and rotations, a graded upper bidiagonal B, n = %d, cond(B) = %.1e\n', ...
        n, s(1) / s(end));
fprintf('  relative error of y against the SVD (dgesvd)\n');
fprintf('  %8s %14s %14s %14s', 'mu', 'normal eq.', 'rotations', 'sparse QR');
if inOctave
    fprintf(' %14s', 'SVD (dgesdd)');
end
fprintf('\n');
warned = warning('off', 'all');
restore = onCleanup(@() warning(warned));
for mu = 10 .^ (-2:-2:-14)
    reference = V * ((s ./ (s .^ 2 + mu ^ 2)) .* (U' * b));
    relError = @(y) norm(y - reference) / norm(reference);
    normal = (B' * B + mu ^ 2 * speye(n)) \ (B' * b);
    rotations = bandqr_tikhonov(gamma, delta, b, mu, 'upper');
    qr = [B; mu * speye(n)] \ [b; zeros(n, 1)];
    fprintf('  %8.0e %14.2e %14.2e %14.2e', mu, relError(normal), relError(rotations), relError(qr));
    if inOctave
        s2 = diag(S2);
        fprintf(' %14.2e', relError(V2 * ((s2 ./ (s2 .^ 2 + mu ^ 2)) .* (U2' * b))));
    end
    fprintf('\n');
end
end
