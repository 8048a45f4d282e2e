function bandqr_demo(pngfile, docdir, scale)
%BANDQR_DEMO  Tikhonov regularisation through Golub-Kahan bidiagonalisation, the choice of mu, general form.
%   BANDQR_DEMO runs five parts.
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
%   4. The automatic stop of bandqr_hybrid on part 2's problems and on the
%      example of bandqr_hybrid's help: 'gcv', 'wgcv' and the default call
%      bandqr_hybrid(A, b), each with its stopping rule; the steps done,
%      the step returned, its mu and error against the least error along
%      the same run (the same K steps again with 'stop', 'none' and
%      'xtrue', whose INFO.error holds the error of every step's
%      solution); the goal is within 10% of it.  The discrepancy
%      principle's stop and 'optimal' (the least error over mu at every
%      step) are shown beside them.
%
%   5. General form, minimise ||A*x - b||^2 + mu^2*||L*x||^2.  On deriv2
%      (n = 200, the smooth solution exp(t), 1% noise), ||x|| against
%      ||L*x|| with 'derivative1' and 'derivative2': each rule's mu and
%      relative error against the least error of dense general-form
%      Tikhonov on the whole problem (x(mu) for every mu from a dense
%      standard-form transformation and SVD, checked against
%      [A; mu*L]\[b; 0]).  Then a 2-D Gaussian blur and the tomography
%      problem (1% noise) in standard form and with 'laplacian2d' and
%      'gradient2d' ('reorth', 'partial'), each run's steps, stop, mu,
%      error and seconds.
%
%   BANDQR_DEMO(PNGFILE) saves the plot of part 1 in PNGFILE instead of
%   bandqr_lcurve.png in the current folder; BANDQR_DEMO('') saves none.
%   BANDQR_DEMO(PNGFILE, DOCDIR) also saves in the folder DOCDIR (none
%   where DOCDIR is ''):
%       bandqr_hybrid_lcurve.png, bandqr_hybrid_gcv.png   part 2's blur
%       bandqr_stop_steps.png        part 4, step by step
%       bandqr_general_1d.png        part 5, the solutions and L-curves
%       bandqr_general_blur.png, bandqr_general_tomography.png
%                                    part 5, the images: exact, data,
%                                    standard form, general form
%   BANDQR_DEMO(PNGFILE, DOCDIR, SCALE) with SCALE 'quick' (the default:
%   the 2-D problems at 48-by-48 and 32-by-32 pixels, a few seconds) or
%   'full' (the blur at 256-by-256 pixels, the tomography at 128-by-128,
%   and part 4 again over ten draws of the noise: about a minute).  The
%   README's images are those of 'full'.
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
%       bandqr_demo('', tempdir());   % and the images, into tempdir
%
%   See also bandqr_hybrid, bandqr_regparam, bandqr_gkb, bandqr_tikhonov,
%   bandqr_plot, bandqr_problem, bandqr_noise.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 1
    pngfile = fullfile(pwd(), 'bandqr_lcurve.png');
end
if nargin < 2
    docdir = '';
end
if nargin < 3
    scale = 'quick';
end
if isstring(scale) && isscalar(scale)
    scale = char(scale);
end
if ~ischar(scale) || ~any(strcmpi(scale, {'quick', 'full'}))
    error('bandqr:demo:scale', 'bandqr_demo: scale must be ''quick'' or ''full''.');
end
full = strcmpi(scale, 'full');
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
automaticStop(docdir, full);
generalForm1d(docdir);
generalForm2d(docdir, full);
end

function plotLCurve(pngfile, rho, eta, chosen, mus, t, xExact, x, noise)
printFigure(pngfile, [1000 480], 'L-curve', @() drawLCurve(rho, eta, chosen, mus, t, xExact, x, noise));
end

function drawLCurve(rho, eta, chosen, mus, t, xExact, x, noise)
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
end

function printFigure(file, extent, what, draw)
% Draw into an invisible figure of EXTENT [width height] pixels and print
% it as a PNG; where the host cannot, say so and go on.
try
    [device, restore] = bandqr_pngDevice(); %#ok<ASGLU>
    figure_ = figure('visible', 'off', 'position', [0 0 extent]);
    closeFigure = onCleanup(@() close(figure_)); %#ok<NASGU>
    draw();
    print(figure_, device, '-r96', file);
    fprintf('%s saved in %s\n', what, file);
catch err
    fprintf('no plot: %s\n', err.message);
end
end

function cases = hybridProblems(seed)
% Part 2's problems: Shaw's (n = 400, 0.1% noise) and a Gaussian blur (n =
% 500, 1%), the noise of SEED, SEED + 1 (100 + p in part 2), and the most
% steps each run may take.
specs = {'Shaw, n = 400, noise 0.1%', {'shaw', 400}, 1e-3, 60, 'Shaw'
         'Gaussian blur, n = 500, noise 1%', {'blur', 500, 'dimension', 1, 'sigma', 15}, 1e-2, 120, 'blur'};
cases = struct('name', specs(:, 1), 'short', specs(:, 5), 'A', [], 'xExact', [], 'b', [], 'noise', [], ...
               'k', specs(:, 4));
for p = 1:numel(cases)
    P = bandqr_problem(specs{p, 2}{:});
    [b, delta] = bandqr_noise(P.b_exact, specs{p, 3}, seed + p - 1);
    [cases(p).A, cases(p).xExact, cases(p).b, cases(p).noise] = deal(P.A, P.x_true, b, delta);
end
end

function pipeline(docdir)
% Each rule through bandqr_hybrid against the same rule and the best mu on
% the dense SVD of A.
problems = hybridProblems(101);
fprintf('\nThe pipeline: bandqr_hybrid(A, b, k, rule) against the dense SVD of A\n');
for p = 1:numel(problems)
    [A, xExact, b, delta, k] = deal(problems(p).A, problems(p).xExact, problems(p).b, ...
                                     problems(p).noise, problems(p).k);
    [m, n] = size(A);
    [Ua, S, Va] = svd(A);
    s = diag(S);
    beta = Ua' * b;
    dense = @(mu) Va * (s .* beta(1:n) ./ (s .^ 2 + mu ^ 2));
    relError = @(x) norm(x - xExact) / norm(xExact);
    settings = struct('noise', delta, 'tau', 1, 'weight', 1, 'xcoef', Va' * xExact);
    muBest = bandqr_svdRule('best', s, beta, m, settings);
    fprintf('\n%s, k = %d Golub-Kahan steps at most; ||e|| = %.3e\n', problems(p).name, k, delta);
    fprintf('  %-22s %6s %11s %11s %11s %11s %9s\n', 'rule', 'steps', 'mu', 'rel. error', ...
            'mu (SVD)', 'rel. error', 'vs best');
    rules = {'discrepancy principle', 'discrepancy', {'noise', delta}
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
    if p == numel(problems) && ~isempty(docdir)
        savePlot(infos.lcurve, 'lcurve', fullfile(docdir, 'bandqr_hybrid_lcurve.png'));
        savePlot(infos.gcv, 'gcv', fullfile(docdir, 'bandqr_hybrid_gcv.png'));
    end
end
end

function savePlot(info, kind, file)
printFigure(file, [720 520], ['  ' kind], @() bandqr_plot(info, kind));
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

function automaticStop(docdir, full)
% Each rule stopped by itself against the least error along the same run:
% the same K steps again with 'stop', 'none' and 'xtrue', whose info.error
% is the error of every step's solution (the choice at a step does not
% depend on the stopping rule, so the stopped run is their beginning).
quiet = bandqr_quietChoice(); %#ok<NASGU>  (the flags are in the tables)
cases = [hybridProblems(101); helpExample()];
calls = stopCalls();
fprintf(['\nThe automatic stop: bandqr_hybrid stopped by its rule, against the least error along the ' ...
         'same run\n(the same K steps with ''stop'', ''none'' and ''xtrue''); the goal: within 10%% of it\n']);
runs = cell(numel(cases), size(calls, 1));
for p = 1:numel(cases)
    c = cases(p);
    fprintf('\n%s; ||e|| = %.3e\n', c.name, c.noise);
    fprintf('  %-22s %4s %-12s %5s %5s %11s %9s %9s %5s %7s %5s  %s\n', 'call', 'K', 'stop', 'steps', ...
            'step', 'mu', 'error', 'least', 'at', 'ratio', 'goal', 'flags');
    for q = 1:size(calls, 1)
        r = stopRun(c, calls(q, :));
        runs{p, q} = r;
        goal = '';
        if calls{q, 4}
            goal = 'no';
            if r.ratio <= 1.1
                goal = 'yes';
            end
        end
        fprintf('  %-22s %4d %-12s %5d %5d %11.3e %9.4f %9.4f %5d %7.3f %5s  %s\n', calls{q, 1}, r.k, r.stop, ...
                r.steps, r.best, r.mu, r.error, r.least, r.leastStep, r.ratio, goal, r.flags);
        if abs(r.full.error(r.best) - r.error) > 1e-8 * r.error
            fprintf('  (the stopped run''s step %d has error %.4f in the run of K steps)\n', r.best, ...
                    r.full.error(r.best));
        end
    end
    [~, ~, o] = bandqr_hybrid(c.A, c.b, c.k, 'optimal', 'xtrue', c.xExact);
    [least, at] = min(o.error);
    fprintf('  %-22s %4d %-12s %5d %5d %11.3e %9.4f   (the least error over mu at every step)\n', ...
            'optimal (reference)', o.steps, o.stop, o.steps, at, o.mu(at), least);
end
if full
    stopOverDraws(calls, 10);
end
if ~isempty(docdir)
    printFigure(fullfile(docdir, 'bandqr_stop_steps.png'), [1500 820], 'the stops step by step', ...
                @() drawStops(cases, calls, runs));
end
end

function calls = stopCalls()
% The calls of the automatic stop: a label, the method, its options, and
% whether the goal applies; 'default' is bandqr_hybrid(A, b) as it stands.
calls = {'gcv', 'gcv', {}, true
         'wgcv', 'wgcv', {}, true
         'bandqr_hybrid(A, b)', 'default', {}, true
         'discrepancy', 'discrepancy', {'noise'}, false};
end

function r = stopRun(c, call)
% One stopped run and the run of the same K steps that records every error.
[method, options] = deal(call{2:3});
k = c.k;
if strcmp(method, 'default')
    [x, mu, info] = bandqr_hybrid(c.A, c.b);
    k = info.gkb.requested;
    method = 'wgcv';
else
    if ~isempty(options)
        options = {'noise', c.noise};
    end
    [x, mu, info] = bandqr_hybrid(c.A, c.b, k, method, options{:});
end
[~, ~, whole] = bandqr_hybrid(c.A, c.b, k, method, options{:}, 'stop', 'none', 'xtrue', c.xExact);
[least, leastStep] = min(whole.error);
err = norm(x - c.xExact) / norm(c.xExact);
r = struct('k', k, 'stop', info.stop, 'steps', info.steps, 'best', info.best, 'mu', mu, 'error', err, ...
           'least', least, 'leastStep', leastStep, 'ratio', err / least, 'flags', flags(info), 'full', whole);
end

function c = helpExample()
% The example of bandqr_hybrid's help: a Gaussian blur, 0.1% noise of one
% frequency; K = [] as there (the steps its rule needs).
n = 300;
t = ((1:n)' - 0.5) / n;
A = exp(-(t - t') .^ 2 / (2 * 0.03 ^ 2)) / n;
xExact = sin(pi * t) + (t > 0.5);
e = 1e-3 * norm(A * xExact) * cos(71 * (1:n)') / sqrt(n / 2);
c = struct('name', 'bandqr_hybrid''s help example, n = 300, noise 0.1%', 'short', 'help example', 'A', A, ...
           'xExact', xExact, 'b', A * xExact + e, 'noise', norm(e), 'k', min([100, size(A)]));
end

function stopOverDraws(calls, draws)
% The same on part 2's problems over other draws of the noise.
goal = find([calls{:, 4}]);
ratios = zeros(draws, 2, numel(goal));
for d = 1:draws
    cases = hybridProblems(1000 + 2 * d);
    for p = 1:numel(cases)
        for q = 1:numel(goal)
            r = stopRun(cases(p), calls(goal(q), :));
            ratios(d, p, q) = r.ratio;
        end
    end
end
fprintf('\nThe same over %d other draws of the noise (bandqr_noise seeds 1002, 1004, ...): error / least error\n', ...
        draws);
fprintf('  %-34s %-22s %8s %8s %8s\n', 'problem', 'call', 'median', 'worst', 'within');
for p = 1:numel(cases)
    for q = 1:numel(goal)
        v = ratios(:, p, q);
        fprintf('  %-34s %-22s %8.3f %8.3f %5d/%d\n', cases(p).name, calls{goal(q), 1}, median(v), max(v), ...
                sum(v <= 1.1), draws);
    end
end
end

function drawStops(cases, calls, runs)
% Rows: gcv, wgcv; columns: the problems. Each the run of K steps, its
% error at every step, and the step the stopped run returned.
rows = [1 2];
for i = 1:numel(rows)
    for p = 1:numel(cases)
        r = runs{p, rows(i)};
        shown = r.full;
        shown.best = r.best;
        ax = subplot(numel(rows), numel(cases), (i - 1) * numel(cases) + p);
        bandqr_plot(ax, shown, 'steps');
        title(ax, sprintf('%s, %s: stopped at %d of %d steps', cases(p).short, calls{rows(i), 1}, r.steps, ...
                          numel(r.full.mu)));
        xlabel(ax, sprintf('step j (error %.3g, least %.3g)', r.error, r.least));
    end
end
end

function generalForm1d(docdir)
% ||x|| against ||L*x|| on a smooth problem, each rule against the least
% error of dense general-form Tikhonov on the whole problem.
n = 200;
P = bandqr_problem('deriv2', n, 'solution', 2);
[A, xExact] = deal(P.A, P.x_true);
[b, delta] = bandqr_noise(P.b_exact, 1e-2, 7);
penalties = {'none: ||x||', '', speye(n)
             'derivative1', 'derivative1', diff(speye(n))
             'derivative2', 'derivative2', diff(speye(n), 2)};
rules = {'discrepancy', 'gcv', 'wgcv', 'lcurve'};
quiet = bandqr_quietChoice(); %#ok<NASGU>  (the flags are in the tables)
fprintf(['\nGeneral form on deriv2 (n = %d, x = exp(t), 1%% noise, ||e|| = %.3e), min ||A*x - b||^2 + ' ...
         'mu^2*||L*x||^2:\nbandqr_hybrid(A, b, [], rule, ''L'', L) against dense general-form Tikhonov on ' ...
         'the whole problem\n'], n, delta);
fprintf('  (dense rule: the same rule on the whole problem, GCV with m - (n - p) rows)\n');
fprintf('  %-12s %-12s %-12s %5s %11s %9s %8s %11s %9s  %s\n', 'L', 'rule', 'stop', 'steps', 'mu', 'error', ...
        'vs least', 'dense rule', 'its error', 'flags');
shown = cell(size(penalties, 1), 2);
m = size(A, 1);
for q = 1:size(penalties, 1)
    L = penalties{q, 3};
    dense = bandqr_denseGeneralForm(A, b, L);
    [muLeast, least] = dense.best(xExact);
    [Q, R] = qr([A; muLeast * full(L)], 0);
    stacked = R \ (Q' * [b; zeros(size(L, 1), 1)]);
    check = norm(dense.solve(muLeast) - stacked) / norm(stacked);
    settings = struct('noise', delta, 'tau', 1, 'weight', 1);
    for r = 1:numel(rules)
        options = {};
        if ~isempty(penalties{q, 2})
            options = {'L', penalties{q, 2}};
        end
        if strcmp(rules{r}, 'discrepancy')
            options = [options, {'noise', delta}]; %#ok<AGROW>
        end
        [x, mu, info] = bandqr_hybrid(A, b, [], rules{r}, options{:});
        err = norm(x - xExact) / norm(xExact);
        [muRule, errRule] = deal(NaN);
        if ~strcmp(rules{r}, 'wgcv')
            muRule = bandqr_svdRule(rules{r}, dense.s, [dense.beta; sqrt(dense.outside)], m - dense.nullity, ...
                                    settings);
            errRule = norm(dense.solve(muRule) - xExact) / norm(xExact);
        end
        fprintf('  %-12s %-12s %-12s %5d %11.3e %9.4f %7.2fx %11.3e %9.4f  %s\n', penalties{q, 1}, rules{r}, ...
                info.stop, info.steps, mu, err, err / least, muRule, errRule, flags(info));
        if strcmp(rules{r}, 'wgcv')
            shown(q, :) = {x, info};
        end
    end
    fprintf('  %-12s %-12s %-12s %5s %11.3e %9.4f   (dense, the least error; [A; mu*L]\\[b; 0] differs by %.1e)\n', ...
            penalties{q, 1}, 'least error', '', '', muLeast, least, check);
end
if ~isempty(docdir)
    printFigure(fullfile(docdir, 'bandqr_general_1d.png'), [1500 820], 'general form, 1-D', ...
                @() drawGeneral1d(P, penalties(:, 1), shown));
end
end

function drawGeneral1d(P, names, shown)
% Top: each penalty's solution (weighted GCV) against x_true; bottom: its
% L-curve, ||A*x - b|| against ||L*x||.
for q = 1:numel(names)
    ax = subplot(2, numel(names), q);
    bandqr_plot(ax, P, 'solution', 'x', shown{q, 1});
    title(ax, sprintf('L = %s, weighted GCV, %d steps', names{q}, shown{q, 2}.steps));
    ax = subplot(2, numel(names), numel(names) + q);
    bandqr_plot(ax, shown{q, 2}, 'lcurve');
end
end

function generalForm2d(docdir, full)
% A 2-D blur and the tomography problem, standard and general form.
sides = [48 32];
if full
    sides = [256 128];
end
problems = {'blur', sides(1), 'Gaussian blur', 'bandqr_general_blur.png'
            'tomography', sides(2), 'tomography', 'bandqr_general_tomography.png'};
penalties = {'', 'laplacian2d', 'gradient2d'};
rules = {'wgcv', 'discrepancy'};
k = 500;
quiet = bandqr_quietChoice(); %#ok<NASGU>  (the flags are in the tables)
for p = 1:size(problems, 1)
    P = bandqr_problem(problems{p, 1:2});
    [b, delta] = bandqr_noise(P.b_exact, 1e-2, 11);
    xExact = P.x_true;
    fprintf(['\n%s, %d-by-%d pixels (%d unknowns, %d data), 1%% noise: bandqr_hybrid(A, b, %d, rule, ' ...
             '''reorth'', ''partial'', ...)\n'], problems{p, 3}, sides(p), sides(p), numel(xExact), numel(b), k);
    fprintf('  %-12s %-12s %5s %-12s %11s %9s %9s  %s\n', 'L', 'rule', 'steps', 'stop', 'mu', 'error', 'seconds', ...
            'flags');
    images = {xExact, 'exact', sprintf('%d-by-%d', P.imagesize)};
    for q = 1:numel(penalties)
        options = {'reorth', 'partial'};
        name = 'none: ||x||';
        if ~isempty(penalties{q})
            options = [options, {'L', penalties{q}, 'imagesize', P.imagesize}]; %#ok<AGROW>
            name = penalties{q};
        end
        for r = 1:numel(rules)
            extra = {};
            if strcmp(rules{r}, 'discrepancy')
                extra = {'noise', delta};
            end
            started = tic();
            [x, mu, info] = bandqr_hybrid(P.A, b, k, rules{r}, options{:}, extra{:});
            seconds = toc(started);
            err = norm(x - xExact) / norm(xExact);
            fprintf('  %-12s %-12s %5d %-12s %11.3e %9.4f %9.2f  %s\n', name, rules{r}, info.steps, info.stop, ...
                    mu, err, seconds, flags(info));
            if strcmp(rules{r}, 'discrepancy')
                images(end + 1, :) = {x, name, sprintf('discrepancy, error %.3f', err)}; %#ok<AGROW>
            end
        end
    end
    if ~isempty(docdir)
        data = {b, P.imagesize, 'data b', '1% noise'};
        if strcmp(problems{p, 1}, 'tomography')
            data = {b, [numel(b) / numel(P.angles), numel(P.angles)], 'data b, 1% noise', 'detector by angle'};
        end
        printFigure(fullfile(docdir, problems{p, 4}), [1600 380], ['general form, ' problems{p, 3}], ...
                    @() drawImages(P.imagesize, images, data));
    end
end
end

function drawImages(imagesize, images, data)
% The exact image, the data, and the solutions, side by side.
panels = size(images, 1) + 1;
order = [1, 0, 2:size(images, 1)];
for i = 1:panels
    ax = subplot(1, panels, i);
    if order(i) == 0
        bandqr_plot(ax, struct(), 'solution', 'x', data{1}, 'imagesize', data{2});
        axis(ax, 'normal');
        [heading, below] = deal(data{3:4});
    else
        bandqr_plot(ax, struct(), 'solution', 'x', images{order(i), 1}, 'imagesize', imagesize);
        [heading, below] = deal(images{order(i), 2:3});
    end
    title(ax, heading);
    xlabel(ax, below);
end
end

function text = flags(info)
% The returned step's flags: its rule flat over the grid, its choice on
% the grid's edge (the warnings bandqr:hybrid:flat and :edge, off here).
names = {'flat', 'edge'};
on = [info.flat(info.best), info.edge(info.best)];
text = strjoin(names(on), ', ');
end
