function t = bandqr_testDemo(t)
% What bandqr_demo's tables rest on: the dense general-form reference
% against the stacked least-squares problem [A; mu*L]\[b; 0] and its rules
% against the SVD of A; a stopped hybrid run as the beginning of the run of
% K steps with 'stop', 'none' (whose errors the demo reads); a function
% handle A in standard form the same as its matrix; the L-curve of a
% general-form run labelled with ||L*(x - x0)||; the demo's scale argument.

% SPDX-License-Identifier: BSD-3-Clause

t = testDenseGeneralForm(t);
t = testStoppedRunIsPrefix(t);
t = testHandleStandardForm(t);
t = testGeneralFormLcurveLabel(t);
t = testDemoScale(t);
end

function t = testDenseGeneralForm(t)
% x(mu), ||A*x - b|| and ||L*x|| for each kind of L at mu across the range,
% against the stacked problem solved by QR (the data outside range(A)
% included: m > n), to what its condition allows: 100*eps*cond([A; mu*L])
% relative, ||L*x|| against ||L||*||x|| (it falls to 1e-13 at mu = 100).
[A, b] = bandqr_illPosed(40, 24, 8, 1e-2, 31);
n = size(A, 2);
[u, ~] = bandqr_uniforms(n * n, 7);
sparseL = sparse(triu(reshape(u, n, n) - 0.5) .* (abs(reshape(u, n, n) - 0.5) > 0.3) + 2 * speye(n));
penalties = {'identity', speye(n)
             'first differences', diff(speye(n))
             'second differences', diff(speye(n), 2)
             'sparse, 5 of 24 rows', sparseL(1:5, :)
             'square upper triangular', sparseL};
worst = zeros(size(penalties, 1), 3);
for q = 1:size(penalties, 1)
    L = full(penalties{q, 2});
    D = bandqr_denseGeneralForm(A, b, L);
    for mu = [1e-6, 1e-3, 1, 1e2]
        [Q, R] = qr([A; mu * L], 0);
        x = R \ (Q' * [b; zeros(size(L, 1), 1)]);
        differences = [norm(D.solve(mu) - x) / norm(x), abs(D.rho(mu) - norm(A * x - b)) / norm(A * x - b), ...
                       abs(D.eta(mu) - norm(L * x)) / (norm(L) * norm(x))];
        worst(q, :) = max(worst(q, :), differences / (100 * eps * cond(R)));
    end
    t = bandqr_check(t, all(worst(q, :) <= 1), ...
                     sprintf('bandqr_denseGeneralForm, %s: x, rho, eta against [A; mu*L]\\[b; 0] (%.2g %.2g %.2g of the bound)', ...
                             penalties{q, 1}, worst(q, :)));
    t = bandqr_check(t, D.nullity == n - size(L, 1), ...
                     sprintf('bandqr_denseGeneralForm, %s: the nullity', penalties{q, 1}));
end
% With L = I the transformed problem is A itself: the rules on D's
% quantities are the rules on the SVD of A.
D = bandqr_denseGeneralForm(A, b, speye(n));
[U, S, ~] = svd(A);
settings = struct('noise', 1e-2 * norm(b), 'tau', 1, 'weight', 1);
for rule = {'discrepancy', 'gcv', 'lcurve'}
    mine = bandqr_svdRule(rule{1}, D.s, [D.beta; sqrt(D.outside)], size(A, 1), settings);
    theirs = bandqr_svdRule(rule{1}, diag(S), U' * b, size(A, 1), settings);
    t = bandqr_check(t, abs(mine - theirs) <= 1e-8 * theirs, ...
                     sprintf('bandqr_denseGeneralForm, L = I: %s''s mu as on the SVD of A', rule{1}));
end
% The least error: no point of a fine grid around it does better.
xTrue = D.solve(1e-2);
[mu, err] = D.best(xTrue);
around = mu * 10 .^ linspace(-1, 1, 201);
errors = sqrt(sum((D.solve(around) - xTrue) .^ 2, 1)) / norm(xTrue);
t = bandqr_check(t, abs(mu - 1e-2) < 1e-6 && err < 1e-10 && all(errors >= err), ...
                 'bandqr_denseGeneralForm: the least error where x_true is x(mu) itself');
end

function t = testStoppedRunIsPrefix(t)
% The choice at a step does not depend on the stopping rule: a stopped
% run's mu are those of the run of K steps bit for bit, and the error of
% its x is that run's error at the step returned.
[A, b, e, xExact] = bandqr_illPosed(80, 60, 10, 1e-2, 12);
calls = {'gcv', {}
         'wgcv', {}
         'discrepancy', {'noise', norm(e)}
         'lcurve', {'stop', 'gcv'}};
for q = 1:size(calls, 1)
    [x, ~, stopped] = bandqr_hybrid(A, b, 40, calls{q, 1}, calls{q, 2}{:});
    given = calls{q, 2};
    keep = ~strcmp(given(1:2:end), 'stop');    % the run of 40 steps has a stop of its own
    given = given(reshape([keep; keep], 1, []));
    [~, ~, whole] = bandqr_hybrid(A, b, 40, calls{q, 1}, given{:}, 'stop', 'none', 'xtrue', xExact);
    j = stopped.steps;
    err = norm(x - xExact) / norm(xExact);
    t = bandqr_check(t, j <= whole.steps && bandqr_sameDoubles(stopped.mu, whole.mu(1:j)) && ...
                     bandqr_sameDoubles(stopped.G, whole.G(1:j)) && ...
                     abs(whole.error(stopped.best) - err) <= 1e-10 * err, ...
                     sprintf('bandqr_hybrid %s: the stopped run (%d steps) begins the run of 40', calls{q, 1}, j));
end
end

function t = testHandleStandardForm(t)
% A as a function handle in standard form, 'xtrue' with it: the matrix's
% results bit for bit.
[A, b, ~, xExact] = bandqr_illPosed(50, 30, 8, 1e-3, 5);
afun = bandqr_asHandle(A);
for method = {'gcv', 'optimal'}
    [x1, mu1, i1] = bandqr_hybrid(A, b, 20, method{1}, 'xtrue', xExact);
    try
        [x2, mu2, i2] = bandqr_hybrid(afun, b, 20, method{1}, 'xtrue', xExact);
        same = bandqr_sameDoubles(x1, x2) && bandqr_sameDoubles(mu1, mu2) && ...
               bandqr_sameDoubles(i1.mu, i2.mu) && bandqr_sameDoubles(i1.error, i2.error);
    catch err
        fprintf('  %s\n', err.message);
        same = false;
    end
    t = bandqr_check(t, same, sprintf('bandqr_hybrid %s: a function handle A as its matrix', method{1}));
end
end

function t = testGeneralFormLcurveLabel(t)
% The L-curve of a run says what eta measures.
inOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if ~inOctave && ~usejava('jvm')
    return;                          % MATLAB without graphics
end
[device, restoreDevice] = bandqr_pngDevice(); %#ok<ASGLU>
[A, b] = bandqr_illPosed(40, 30, 8, 1e-2, 9);
cases = {{}, 'solution norm ||x||'
         {'x0', ones(30, 1)}, 'solution norm ||x - x0||'
         {'L', 'derivative1'}, 'solution norm ||L*(x - x0)||'};
f = figure('visible', 'off');
closeFigure = onCleanup(@() close(f)); %#ok<NASGU>
for q = 1:size(cases, 1)
    [~, ~, info] = bandqr_hybrid(A, b, 10, 'gcv', cases{q, 1}{:});
    ax = subplot(1, size(cases, 1), q);
    bandqr_plot(ax, info, 'lcurve');
    label = get(get(ax, 'ylabel'), 'string');
    t = bandqr_check(t, strcmp(label, cases{q, 2}), sprintf('bandqr_plot lcurve of a run: "%s"', cases{q, 2}));
end
end

function t = testDemoScale(t)
% A bad scale fails before anything is drawn or written.
folder = tempname();
mkdir(folder);
removeFolder = onCleanup(@() rmdir(folder, 's')); %#ok<NASGU>
png = fullfile(folder, 'lcurve.png');
for scale = {'large', 2}
    [identifier, message] = deal('');
    try
        bandqr_demo(png, folder, scale{1});
    catch err
        [identifier, message] = deal(err.identifier, err.message);
    end
    t = bandqr_check(t, strcmp(identifier, 'bandqr:demo:scale') && ...
                     strcmp(message, 'bandqr_demo: scale must be ''quick'' or ''full''.'), ...
                     sprintf('bandqr_demo scale: %s "%s"', identifier, message));
end
listing = dir(folder);
t = bandqr_check(t, numel(listing) == 2, 'bandqr_demo with a bad scale writes nothing');
end
