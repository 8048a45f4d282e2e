function t = bandqr_testHybrid(t)
% bandqr_hybrid: every rule at k = n against the same rule on the SVD of A,
% each step's choice as bandqr_regparam's on that step's bidiagonal, G_j,
% the adaptive weight and the error of every step against dense SVDs of
% each B_j, the stopping rules, the solution of the step returned, GCV's
% projected count as k grows, progress lines, and every error.

% SPDX-License-Identifier: BSD-3-Clause

restore = bandqr_quietChoice();
m = 60;
n = 40;
[A, b, e, xExact, Ua, sv, Va] = bandqr_illPosed(m, n, 6, 1e-3, 11);
beta = Ua' * b;
[gamma, delta, beta1, V] = bandqr_gkb(A, b, n);
xcoef = Va' * xExact;
% The weight at k = n: the mean over the steps of min(1, omega_j), each
% from the dense SVD of B_j with m = the rows of A.
omegas = zeros(n, 1);
for j = 1:n
    omegas(j) = min(1, bandqr_svdOmega(spdiags([gamma(1:j), delta(1:j)], [0 -1], j + 1, j), beta1, m));
end
rules = {
    'gcv', {'rows', m}, {}
    'modgcv', {}, {}
    'wgcv', {'rows', m}, {'weight', mean(omegas)}
    'lcurve', {}, {}
    'discrepancy', {'noise', norm(e)}, {'noise', norm(e)}
    'optimal', {'xtrue', xExact}, {'xcoef', xcoef, 'outside', 0}
};
for r = 1:size(rules, 1)
    [method, options, svdOptions] = rules{r, :};
    [x, mu, info] = bandqr_hybrid(A, b, n, method, 'stop', 'none', options{:});
    muSvd = bandqr_svdChoice(method, sv, beta, m, info.regparam, [svdOptions, {'weight', info.weight(end)}]);
    xSvd = Va * (sv .* beta(1:n) ./ (sv .^ 2 + mu ^ 2));
    ok = info.steps == n && strcmp(info.stop, 'k') && info.best == n && isequal(size(info.mu), [n 1]) && ...
         ~isempty(strfind(info.regparam.how, 'refined')) && ~info.regparam.edge && ...
         mu == info.mu(n) && info.regparam.chosen == mu;
    t = bandqr_check(t, ok, ['bandqr_hybrid ' method ', info at k = n']);
    near = abs(mu - muSvd) <= 1e-6 * muSvd;
    if ~near && ~strcmp(method, 'discrepancy')
        % Flat to rounding about the minimum: the value, no larger.
        [~, infoAt] = bandqr_regparam(gamma, delta, [beta1; zeros(n, 1)], 'lower', 'fixed', 'rows', m);
        near = false;
        c = bandqr_svdCurves(sv, beta, m, [mu; muSvd], info.weight(end));
        if any(strcmp(method, {'gcv', 'modgcv', 'wgcv'}))
            near = c.gcv(1) <= c.gcv(2) * (1 + 1e-10);
        elseif strcmp(method, 'lcurve')
            near = c.curvature(1) >= c.curvature(2) * (1 - 1e-10);
        end
    end
    t = bandqr_check(t, near && norm(x - xSvd) <= 1e-8 * norm(xSvd) && ...
                        abs(info.rho(end) - norm(A * x - b)) <= 1e-12 * norm(b) && ...
                        abs(info.eta(end) - norm(x)) <= 1e-12 * norm(x), ...
                     sprintf('bandqr_hybrid %s, mu %.9g and x against the SVD of A (%.9g)', method, mu, muSvd));
end

% Each step: its mu is bandqr_regparam's on B_j with the step's weight and
% rows, bit for bit; G_j, t_j and the error against the dense SVD of B_j.
[x, mu, info] = bandqr_hybrid(A, b, 30, 'wgcv', 'stop', 'none', 'xtrue', xExact);
ok = true;
okG = true;
for j = [1 2 5 12 20 30]
    rhsJ = [beta1; zeros(j, 1)];
    % (the steps refine to 1e-7 in log mu)
    muJ = lowerBandRegparam(gamma(1:j), delta(1:j), rhsJ, 'wgcv', struct('weight', info.weight(j), 'tolerance', 1e-7));
    ok = ok && muJ == info.mu(j);
    Bj = full(spdiags([gamma(1:j), delta(1:j)], [0 -1], j + 1, j));
    [U, ~, W] = svd(Bj);
    s = svd(Bj);
    bh = U' * rhsJ;
    f = s .^ 2 ./ (s .^ 2 + info.mu(j) ^ 2);
    rho2 = sum(((1 - f) .* bh(1:j)) .^ 2) + sum(bh(j + 1:end) .^ 2);
    G = rho2 / (m - sum(f)) ^ 2;
    y = W * (s .* bh(1:j) ./ (s .^ 2 + info.mu(j) ^ 2));
    err = norm(V(:, 1:j) * y - xExact) / norm(xExact);
    okG = okG && abs(info.G(j) - G) <= 1e-10 * G && abs(info.error(j) - err) <= 1e-10 * err;
end
weights = zeros(30, 1);
for j = 1:30
    weights(j) = mean(min(1, arrayfun(@(i) bandqr_svdOmega(spdiags([gamma(1:i), delta(1:i)], [0 -1], i + 1, i), ...
                                                           beta1, i + 1), (1:j)')));
end
t = bandqr_check(t, ok, 'bandqr_hybrid wgcv, each step''s mu is the choice module''s on B_j with the whole grid');
t = bandqr_check(t, okG, 'bandqr_hybrid, G_j and the error of each step against the SVD of B_j');
% A as a handle: the columns are known at the first step, and the run is the matrix's.
[xH, muH, infoH] = bandqr_hybrid(bandqr_asHandle(A), b, 12, 'wgcv', 'stop', 'none', 'xtrue', xExact);
[xM, muM, infoM] = bandqr_hybrid(A, b, 12, 'wgcv', 'stop', 'none', 'xtrue', xExact);
t = bandqr_check(t, muH == muM && isequal(infoH.error, infoM.error) && norm(xH - xM) <= 1e-13 * norm(xM), ...
                 'bandqr_hybrid, A as a handle with xtrue: the matrix''s mu and errors');
t = bandqr_check(t, max(abs(info.weight - weights) ./ weights) <= 1e-8, ...
                 'bandqr_hybrid wgcv, the weight at each step: the mean of min(1, omega_i) from the SVDs of the B_i');

% The stopping rules.  GCV's judges the steps from the first whose mu
% damps about half a filter factor (sum mu^2/(s^2 + mu^2) >= 1/2 - 1/16,
% from the SVD of B_j here): it stops where G is flat against the step
% before, where its smallest value lies 'window' steps back, or where a
% step undamps again.
[x, mu, info] = bandqr_hybrid(A, b, n, 'gcv', 'stoptol', 1e-2);
j = info.steps;
G = info.G;
damping = zeros(j, 1);
for i = 1:j
    s = svd(full(spdiags([gamma(1:i), delta(1:i)], [0 -1], i + 1, i)));
    damping(i) = sum(info.mu(i) ^ 2 ./ (s .^ 2 + info.mu(i) ^ 2));
end
first = find(((damping >= 0.4375 & (1:j)' > 1) | (1:j)' >= 10) & ~info.edge, 1);
ruleAt = @(i) ruleStops(G(1:i), damping(1:i), info.edge(1:i), info.mu(1:i), first, 1e-2, 3);
stopsEarlier = false;
for i = first:j - 1
    stopsEarlier = stopsEarlier || ruleAt(i);
end
[~, best] = ruleStops(G, damping, info.edge, info.mu, first, 1e-2, 3);
ok = strcmp(info.stop, 'gcv') && j < n && ruleAt(j) && ~stopsEarlier && info.best == best && mu == info.mu(best);
[yBest, ~, ~, ~, ~] = lowerBandTikhonov(gamma(1:best), delta(1:best), [beta1; zeros(best, 1)], mu, 1, 0);
t = bandqr_check(t, ok && isequal(x, V(:, 1:best) * yBest), ...
                 'bandqr_hybrid gcv: stops where G is flat or has risen, returns the step of the smallest G');
% A projected GCV that falls to its unregularised end (a problem only
% mildly ill-posed, where the Krylov space soon fits the noise) ends the
% run, and the step returned is one before.
p = bandqr_problem('deriv2', 400);
[bD, noiseD] = bandqr_noise(p.b_exact, 0.01, 3);
[xD, ~, infoD] = bandqr_hybrid(p.A, bD, 150, 'gcv');
[~, ~, infoN] = bandqr_hybrid(p.A, bD, infoD.steps, 'gcv', 'stop', 'none');
t = bandqr_check(t, infoD.steps < 150 && infoN.mu(end) < 1e-3 * infoN.mu(end - 1) && infoD.best < infoD.steps && ...
                    norm(xD - p.x_true) <= 1.2 * norm(bandqr_hybrid(p.A, bD, 150, 'discrepancy', 'noise', noiseD) - p.x_true), ...
                 'bandqr_hybrid gcv: a step whose choice collapses ends the run, a step before it returned');
[x, mu, info] = bandqr_hybrid(A, b, n, 'discrepancy', 'noise', norm(e));
first = find(~info.unattained, 1);
j = info.steps;
t = bandqr_check(t, strcmp(info.stop, 'discrepancy') && j > first && info.best == j && ...
                    info.change(j) < 1e-4 && all(info.change(first:j - 1) >= 1e-4) && ~any(info.unattained(first:j)) && ...
                    abs(info.rho(end) - norm(e)) <= 1e-12 * norm(e) && all(info.mu(1:first - 1) == 0), ...
                 'bandqr_hybrid discrepancy: goes on from the first step that attains it until x at its mu settles');
[x, mu, info] = bandqr_hybrid(A, b, n, 0, 'noise', norm(e));
t = bandqr_check(t, strcmp(info.stop, 'discrepancy') && all(info.mu == 0) && info.rho(end) <= norm(e) && ...
                    all(info.rho(1:end - 1) > norm(e)), ...
                 'bandqr_hybrid, mu = 0 with a noise: LSQR stopped by the discrepancy principle');
[x, mu, info] = bandqr_hybrid(A, b, n, 'gcv', 'tol', 1e-2);
ok = strcmp(info.stop, 'tol') && info.steps < n && info.change(end) < 1e-2 && ...
     all(info.change(2:end - 1) >= 1e-2) && isnan(info.change(1)) && norm(x - xExact) <= 0.5 * norm(xExact);
t = bandqr_check(t, ok, 'bandqr_hybrid, ''tol'' stops on the change of x');
[~, ~, info] = bandqr_hybrid(A, b, n, 'discrepancy', 'noise', norm(e), 'stop', 'change', 'stoptol', 0.5);
first = find(~info.unattained, 1);
t = bandqr_check(t, strcmp(info.stop, 'change') && info.steps == first && all(info.unattained(1:first - 1)) && ...
                    all(info.change(2:first - 1) < 0.5), ...
                 'bandqr_hybrid, the change never stops a discrepancy run before it is attainable');
% 'optimal' and 'lcurve' run every step; 'optimal' returns the step whose
% error is the smallest of its own mu.
[~, ~, info] = bandqr_hybrid(A, b, 25, 'optimal', 'xtrue', xExact);
t = bandqr_check(t, strcmp(info.stop, 'k') && info.steps == 25 && info.best == 25 && all(isfinite(info.error)), ...
                 'bandqr_hybrid optimal: all steps run, the error known at each');

% A breakdown ends the run with the solution on the invariant subspace,
% b = 0 gives x = 0, A'*b = 0 says so, a root just above a step's grid and
% k far above min(m, n) are no trouble.
[x, mu, info] = bandqr_hybrid(A, Ua(:, 1:3) * [1; 2; 3], 10, 'lcurve');
t = bandqr_check(t, info.steps == 3 && strcmp(info.stop, 'beta') && mu > 0 && numel(x) == n, 'bandqr_hybrid, breakdown');
[x, mu, info] = bandqr_hybrid(A, zeros(m, 1), 10, 'gcv');
t = bandqr_check(t, info.steps == 0 && strcmp(info.stop, 'b') && isnan(mu) && isequal(x, zeros(n, 1)) && ...
                    isempty(info.regparam), 'bandqr_hybrid, b = 0');
[x, mu, info] = bandqr_hybrid(A, Ua(:, n + 1), 10, 'gcv');
t = bandqr_check(t, info.steps == 0 && strcmp(info.stop, 'alpha') && isequal(x, zeros(n, 1)) && ...
                    ~isempty(strfind(info.message, 'orthogonal to the range of A')), ...
                 'bandqr_hybrid, A''*b = 0: no step, and the message says why');
[x, mu, info] = bandqr_hybrid(magic(4), (1:4)', 1, 'discrepancy', 'noise', 0.7 * norm(1:4));
t = bandqr_check(t, info.steps == 1 && abs(info.rho(1) - 0.7 * norm(1:4)) <= 1e-12 * norm(1:4), ...
                 'bandqr_hybrid, a discrepancy root just above the grid of a step');
tic;
[~, ~, info] = bandqr_hybrid(A, b, 1e9, 'lcurve', 'stop', 'none');
seconds = toc;
[~, ~, infoS] = bandqr_hybrid(A, b, sparse(5), 'gcv', 'stop', 'none');
t = bandqr_check(t, info.steps == n && strcmp(info.stop, 'size') && seconds < 30 && ~issparse(infoS.mu) && ...
                    ~issparse(infoS.G) && ~issparse(infoS.regparam.gcv), ...
                 'bandqr_hybrid, k = 1e9 stops at min(m, n); a sparse k gives full fields');
% Defaults: wgcv, k up to min(m, n), stopping by itself.
[~, ~, info] = bandqr_hybrid(A, b);
t = bandqr_check(t, strcmp(info.method, 'wgcv') && any(strcmp(info.stop, {'gcv', 'size'})) && info.gkb.requested == n, ...
                 'bandqr_hybrid(A, b): wgcv, stopping by GCV');
% Progress: a line per step, or one at the end.
text = evalc('bandqr_hybrid(A, b, 8, ''gcv'', ''stop'', ''none'', ''display'', ''iter'', ''xtrue'', xExact);');
lines = strsplit(strtrim(text), sprintf('\n'));
finalText = evalc('bandqr_hybrid(A, b, 8, ''gcv'', ''stop'', ''none'', ''display'', ''final'');');
t = bandqr_check(t, numel(lines) == 9 && ~isempty(strfind(lines{end}, 'error')) && ...
                    ~isempty(strfind(finalText, 'step 8 returned')), 'bandqr_hybrid, ''display'' ''iter'' and ''final''');
% Without a stop, the progress lines change no bit of the run.
same = true;
for method = {'wgcv', 'gcv', 'lcurve'}
    [xAll, muAll, infoAll] = bandqr_hybrid(A, b, 20, method{1}, 'stop', 'none');
    evalc('[xStep, muStep, infoStep] = bandqr_hybrid(A, b, 20, method{1}, ''stop'', ''none'', ''display'', ''iter'');');
    fields = {'mu', 'rho', 'eta', 'G', 'weight', 'change', 'edge', 'flat', 'unattained', 'best', 'steps'};
    for f = fields
        same = same && isequaln(infoAll.(f{1}), infoStep.(f{1}));
    end
    same = same && isequal(xAll, xStep) && isequal(muAll, muStep) && infoAll.steps == 20;
end
t = bandqr_check(t, same, 'bandqr_hybrid without a stop: the choices in one call are those step by step, bit for bit');

t = testCountAsKGrows(t);
t = testOwnChoice(t);
t = testRunEnds(t);
t = testDefaultSteps(t);
t = testWideLcurve(t);
t = testErrors(t, A, b, e);
end

function t = testWideLcurve(t)
% The L-curve on a range far beyond the data (100 points over 600 decades,
% the curve beyond ||B|| straight with a curvature of rounding): its corner
% is sought over the part of the range within [eps*s, s], here all of the
% default grid, so the choice is the default's bit for bit.
n = 64;
s = ((1:n)' - 0.5) / n;
A = exp(-(s - s') .^ 2 / (2 * 0.03 ^ 2)) / n;
xExact = sin(pi * s) + (s > 0.5);
b = bandqr_noise(A * xExact, 1e-2, 1);
restore = bandqr_quietChoice();
[x, mu, wide] = bandqr_hybrid(A, b, 20, 'lcurve', 'range', [1e-300 1e300]);
[~, ~, default] = bandqr_hybrid(A, b, 20, 'lcurve');
r = wide.regparam;
t = bandqr_check(t, isequal(wide.mu, default.mu) && r.mu(1) == 1e-300 && r.mu(end) == 1e300 && ...
                    r.chosen == mu && ~r.edge && abs(log(r.mu(r.index) / mu)) <= log(r.mu(2) / r.mu(1)) / 2 && ...
                    norm(x - xExact) <= 0.1 * norm(xExact), ...
                 sprintf('bandqr_hybrid lcurve, a range of 1e-300 to 1e300 finds the default''s corner (%.3g)', mu));
end

function t = testDefaultSteps(t)
% A barely ill-posed diagonal A (singular values from 1 to 1e-3) at 0.01%
% noise: the rules need more than 100 steps; without k the run is the run
% of k = n, which stops where its rule says.
n = 300;
j = (0:n - 1)';
A = diag(10 .^ (-3 * j / (n - 1)));
e = mod(j * 7919, 1000) / 1000 - 0.4995;
bExact = A * cos(j);
b = bExact + e * (1e-4 * norm(bExact) / norm(e));
noise = 1e-4 * norm(bExact);
ok = true;
for rule = {'discrepancy', 'wgcv'}
    options = {};
    if strcmp(rule{1}, 'discrepancy')
        options = {'noise', noise};
    end
    [x, mu, info] = bandqr_hybrid(A, b, [], rule{1}, options{:});
    [xk, muk, infok] = bandqr_hybrid(A, b, n, rule{1}, options{:});
    ok = ok && info.steps > 120 && strcmp(info.stop, infok.stop) && ~strcmp(info.stop, 'k') && ...
         info.steps == infok.steps && info.best == infok.best && mu == muk && isequal(x, xk) && ...
         ~info.maxsteps && info.gkb.requested == n;
end
[~, ~, given] = bandqr_hybrid(A, b, 120, 'discrepancy', 'noise', noise);
[~, ~, lcurve] = bandqr_hybrid(A, b, [], 'lcurve');
[~, ~, none] = bandqr_hybrid(A, b, [], 'wgcv', 'stop', 'none');
t = bandqr_check(t, ok && given.steps == 120 && lcurve.steps == 100 && none.steps == 100, ...
                 'bandqr_hybrid, k by default: the steps the stopping rule needs; 100 without one');
end

function t = testRunEnds(t)
% A run that ends badly says so: a warning with its identifier and an info
% field, on a mildly ill-posed problem (the Green's function of the second
% derivative, n = 200) at 0.1% noise, whose projected GCV soon falls to its
% unregularised end.
n = 200;
s = ((1:n)' - 0.5) / n;
[S, T] = ndgrid(s, s);
A = (S .* (T - 1) .* (S < T) + T .* (S - 1) .* (S >= T)) / n;
xExact = s .* (1 - s) .* sin(3 * s);
[b, noise] = bandqr_noise(A * xExact, 1e-3, 3);
% 'stop', 'none': the last step's GCV has fallen to mu ~ 1e-13.
[text, id, x, mu, info] = warned(@() bandqr_hybrid(A, b, 100, 'gcv', 'stop', 'none'));
expected = sprintf(['bandqr_hybrid: the gcv choice mu = %.3g at step 100, the step returned, has collapsed to ' ...
                    'the projected problem''s unregularised end (its damping fell to below a hundredth of the ' ...
                    'earlier steps''): x may fit the noise; a stopping rule or fewer steps avoid it ' ...
                    '(info.collapsed).'], mu);
t = bandqr_check(t, strcmp(id, 'bandqr:hybrid:collapse') && ~isempty(strfind(text, expected)) && ...
                    info.collapsed(info.best) && ~any(info.collapsed(1:20)) && ~info.maxsteps && ...
                    norm(x - xExact) > 10 * norm(xExact), 'bandqr_hybrid, a collapsed choice warns');
% A discrepancy never attained within k, which is also a run ended at k.
target = 1e-3 * noise;
[text, id, ~, mu, info] = warned(@() bandqr_hybrid(A, b, 5, 'discrepancy', 'noise', target));
first = sprintf(['bandqr_hybrid: no step of the 5 meets the discrepancy rho <= tau*noise = %.6g (rho = %.6g ' ...
                 'at step 5, the step returned): its x is not regularised by the principle; more steps or a ' ...
                 'larger noise may meet it (info.unattained).'], target, info.rho(5));
second = ['bandqr_hybrid: 5 steps, as requested. The stopping rule ''discrepancy'' had not ended the run: ' ...
          'more steps (k) may give a better x (info.maxsteps).'];
at = [strfind(text, first), strfind(text, second)];
t = bandqr_check(t, strcmp(id, 'bandqr:hybrid:maxsteps') && numel(at) == 2 && at(1) < at(2) && mu == 0 && ...
                    strcmp(info.stop, 'k') && all(info.unattained) && info.maxsteps, ...
                 'bandqr_hybrid, an unattained discrepancy and the end at k warn, in that order');
[text, id, ~, ~, info] = warned(@() bandqr_hybrid(A, b, 3));
t = bandqr_check(t, strcmp(id, 'bandqr:hybrid:maxsteps') && strcmp(info.message, '3 steps, as requested.') && ...
                    info.maxsteps && numel(strfind(text, 'info.maxsteps')) == 1, ...
                 'bandqr_hybrid, a run ended at k before its stopping rule warns');
% x0 = x_true: its residual, the noise, fits the data to 1.01 times its norm.
[text, id, x, mu, info] = warned(@() bandqr_hybrid(A, b, [], 'discrepancy', 'noise', 1.01 * noise, 'x0', xExact));
expected = sprintf(['no step: tau*noise = %.6g is not below the residual norm %.6g of x0 and the null space ' ...
                    'of L, so x = x0 + x_N fits the data (mu = Inf).'], 1.01 * noise, norm(b - A * xExact));
t = bandqr_check(t, strcmp(id, 'bandqr:hybrid:fitted') && strcmp(info.message, expected) && ...
                    ~isempty(strfind(text, ['bandqr_hybrid: ' expected])) && mu == Inf && isequal(x, xExact) && ...
                    info.steps == 0 && strcmp(info.stop, 'fitted') && info.best == 0 && isempty(info.regparam), ...
                 'bandqr_hybrid, a prior that fits the data: x = x0 + x_N, mu = Inf, a warning');
% The default run ends by its rule; a rule without one runs its fixed default.
[text, ~, ~, ~, info] = warned(@() bandqr_hybrid(A, b));
[text2, ~, ~, ~, info2] = warned(@() bandqr_hybrid(A, b, [], 'lcurve'));
runWarned = @(text) ~isempty(regexp(text, '\(info\.(maxsteps|unattained|collapsed)\)|fits the data', 'once'));
t = bandqr_check(t, ~runWarned(text) && strcmp(info.stop, 'gcv') && ~info.maxsteps && ...
                    ~runWarned(text2) && info2.steps == 100 && ...
                    strcmp(info2.message, '100 steps, the most allowed.') && ~info2.maxsteps, ...
                 'bandqr_hybrid, runs that end well say nothing; k not given is the most allowed');
end

function t = testOwnChoice(t)
% Consistent data (b = A*x): G of every step's projected problem falls to
% rounding as mu -> 0, where a search of the whole grid that sees only
% rounding could choose elsewhere than the step did.  info.regparam is the
% returned step's own choice: its mu, its flags, its edge warning.
ok = true;
edges = 0;
for seed = 1:6
    for shape = [30 20; 20 20; 50 10]'
        [~, ~, A] = bandqr_noise(ones(shape'), 1, seed);
        b = A * (1:shape(2))';
        for rule = {'modgcv', 'gcv', 'wgcv'}
            [text, id, x, mu, info] = warned(@() bandqr_hybrid(A, b, [], rule{1}, 'stop', 'none'));
            r = info.regparam;
            j = info.best;
            ok = ok && r.chosen == mu && r.edge == info.edge(j) && r.flat == info.flat(j) && ...
                 r.weight == info.weight(j) && numel(r.mu) == 100 && ...
                 ~isempty(strfind(text, 'lies on the edge of the grid')) == info.edge(j);
            edges = edges + info.edge(j);
        end
    end
end
t = bandqr_check(t, ok && edges > 0, ...
                 sprintf('bandqr_hybrid, info.regparam is the returned step''s own choice (%d on the edge)', edges));
end

function [text, id, x, mu, info] = warned(f)
% What f() printed with the hybrid's warnings on, and the last warning's id.
saved = warning();
restore = onCleanup(@() warning(saved));
ids = {'bandqr:hybrid:flat', 'bandqr:hybrid:edge', 'bandqr:hybrid:unattained', 'bandqr:hybrid:maxsteps', ...
       'bandqr:hybrid:collapse', 'bandqr:hybrid:fitted'};
for i = 1:numel(ids)
    warning('on', ids{i});
end
lastwarn('');
text = evalc('[x, mu, info] = f();');
[~, id] = lastwarn();
end

function [stop, smallest] = ruleStops(G, damping, edge, mu, first, tolerance, window)
% The GCV stopping rule at the last of the steps given: judged from step
% first (the first after step 1 that damps about half a filter factor off its grid's
% edge), flat relative to the step before's G; a step whose damping falls
% below a hundredth of the step before's, or whose mu falls to its grid's
% lower edge, has collapsed.
j = numel(G);
collapsedAt = [false; damping(2:end) < damping(1:end - 1) / 100 | (edge(2:end) & mu(2:end) < mu(1:end - 1))];
collapsedAt(1:first) = false;
candidates = G;
candidates(collapsedAt) = Inf;
candidates(1:first - 1) = Inf;
[~, smallest] = min(candidates);
if isempty(first) || j <= first
    stop = false;
    return;
end
flat = ~collapsedAt(j) && abs(G(j) - G(j - 1)) / G(j - 1) < tolerance;
stop = collapsedAt(j) || flat || j - smallest >= window;
end

function t = testCountAsKGrows(t)
% The new user's second-derivative problem: 'gcv' counts the projected
% problem and stops by itself, so its error stays near the discrepancy
% principle's whatever the largest k (with the rows of A, the old count,
% it grew with k).
p = bandqr_problem('deriv2', 400);
[b, noise] = bandqr_noise(p.b_exact, 0.01, 4);
err = @(x) norm(x - p.x_true) / norm(p.x_true);
xd = bandqr_hybrid(p.A, b, 200, 'discrepancy', 'noise', noise);
worst = 0;
for k = [20 50 100 200]
    worst = max([worst, err(bandqr_hybrid(p.A, b, k, 'gcv')) / err(xd), err(bandqr_hybrid(p.A, b, k)) / err(xd)]);
end
xOld = bandqr_hybrid(p.A, b, 50, 'modgcv', 'stop', 'none');
t = bandqr_check(t, worst <= 1.3 && err(xOld) > 2 * err(xd), ...
                 sprintf('bandqr_hybrid gcv and wgcv on deriv2, k up to 20 to 200: error within %.3gx of the discrepancy''s', worst));
end

function t = testErrors(t, A, b, e)
methods = '''wgcv'', ''gcv'', ''modgcv'', ''discrepancy'', ''lcurve'', ''optimal'' or a fixed mu >= 0';
% A step whose choice fails, on each path a run takes: step by step, all
% steps in one call, with the true solution.
rangeBeyond = ['bandqr_hybrid: at step 1: the range [1e-305, 1e-304] lies more than 2^1000 below or above ' ...
               'B''s scale; choose another range.'];
cases = {
    'bandqr_hybrid', 1, {A},                           'bandqr:hybrid:nargin', 'bandqr_hybrid requires two input arguments (A, b), then k, method and name-value options.'
    'bandqr_hybrid', 1, {{A}, b, 5, 'gcv'},            'bandqr:hybrid:A', 'bandqr_hybrid: A must be a nonempty double matrix (real or complex, full or sparse) or a function handle afun(x, ''notransp'' or ''transp'').'
    'bandqr_hybrid', 1, {A, b(1:10), 5, 'gcv'},        'bandqr:hybrid:b', 'bandqr_hybrid: b must be a double vector (real or complex) of finite values with 60 entries (the rows of A).'
    'bandqr_hybrid', 1, {A, b, -5, 'gcv'},             'bandqr:hybrid:k', 'bandqr_hybrid: k must be a positive integer (the number of steps).'
    'bandqr_hybrid', 1, {A, b, 5, 'GCVX'},             'bandqr:hybrid:method', ['bandqr_hybrid: method must be ' methods '.']
    'bandqr_hybrid', 1, {A, b, 5, 'discrepancy'},      'bandqr:hybrid:noise', 'bandqr_hybrid: method or stop ''discrepancy'' needs the option ''noise'', the norm of the noise in b.'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'stop', 'discrepancy'}, 'bandqr:hybrid:noise', 'bandqr_hybrid: method or stop ''discrepancy'' needs the option ''noise'', the norm of the noise in b.'
    'bandqr_hybrid', 1, {A, b, 5, 'discrepancy', 'noise', norm(b)}, 'bandqr:hybrid:noise', sprintf('bandqr_hybrid: tau*noise = %.6g must be below norm(b) = %.6g; else x = 0 fits the data.', norm(b), norm(b))
    'bandqr_hybrid', 1, {A, b, 5, 'optimal'},          'bandqr:hybrid:xtrue', 'bandqr_hybrid: method ''optimal'' needs the option ''xtrue'', the true solution.'
    'bandqr_hybrid', 1, {A, b, 5, 'optimal', 'xtrue', ones(39, 1)}, 'bandqr:hybrid:xtrue', 'bandqr_hybrid: xtrue must have 40 entries (the columns of A), not 39.'
    'bandqr_hybrid', 1, {bandqr_asHandle(A), b, 5, 'gcv', 'xtrue', ones(39, 1)}, 'bandqr:hybrid:xtrue', 'bandqr_hybrid: xtrue must have 40 entries (the columns of A), not 39.'
    'bandqr_hybrid', 1, {A, b, 5, 'optimal', 'xtrue', zeros(40, 1)}, 'bandqr:hybrid:xtrue', 'bandqr_hybrid: xtrue must not be zero (the error is relative to it).'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'range', [1e-305 1e-304]}, 'bandqr:hybrid:range', rangeBeyond
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'range', [1e-305 1e-304], 'stop', 'none'}, 'bandqr:hybrid:range', rangeBeyond
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'range', [1e-305 1e-304], 'xtrue', ones(40, 1)}, 'bandqr:hybrid:range', rangeBeyond
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'tol', -1},   'bandqr:hybrid:tol', 'bandqr_hybrid: tol must be a finite scalar >= 0 (0: no stopping on the change).'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'stop', 'soon'}, 'bandqr:hybrid:stop', 'bandqr_hybrid: stop must be ''gcv'', ''discrepancy'', ''change'' or ''none''.'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'stoptol', 0}, 'bandqr:hybrid:stoptol', 'bandqr_hybrid: stoptol must be a positive finite scalar.'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'window', 1.5}, 'bandqr:hybrid:window', 'bandqr_hybrid: window must be a positive integer.'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'display', 'loud'}, 'bandqr:hybrid:display', 'bandqr_hybrid: display must be ''off'', ''iter'' or ''final''.'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'reorth', 'yes'}, 'bandqr:hybrid:reorth', 'bandqr_hybrid: reorth must be true, false, ''full'', ''none'' or ''partial''.'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'Points', 1}, 'bandqr:hybrid:points', 'bandqr_hybrid: points must be an integer from 3 to 1e6.'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'points', sparse(50)}, 'bandqr:hybrid:points', 'bandqr_hybrid: points must be an integer from 3 to 1e6.'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'rows', sparse(60)}, 'bandqr:hybrid:rows', 'bandqr_hybrid: rows must be a positive integer, the number of data.'
};
t = bandqr_checkRaises(t, cases, 'bandqr_hybrid error');
% An error of the user's A passes unchanged (only a module's gets a
% bandqr identifier).
id = '';
try
    bandqr_hybrid(@(x, how) error('user:product', 'the product failed'), b, 5, 'gcv');
catch err
    id = err.identifier;
end
t = bandqr_check(t, strcmp(id, 'user:product'), 'bandqr_hybrid, an error of the user''s A keeps its identifier');
t = bandqr_checkUnknownOption(t, 'bandqr_hybrid', {A, b, 5, 'gcv', 'nosie', 1}, 'nosie');
end
