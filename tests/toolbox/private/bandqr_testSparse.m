function t = bandqr_testSparse(t)
% bandqr_sparse: x >= 0 exactly and the KKT conditions of the constrained
% problem at the returned lambda; at a fixed lambda the nonnegative l2
% problem is lsqnonneg's on [A; sqrt(lambda)*I]; total variation beats the
% l2 hybrid on a piecewise-constant phantom; the test problems' spikes and
% stars; and the errors, a table of bad arguments.

% SPDX-License-Identifier: BSD-3-Clause

restore = bandqr_quietChoice();
n = 60;
s = ((1:n)' - 0.5) / n;
A = exp(-(s - s') .^ 2 / (2 * 0.03 ^ 2)) / n;
xs = zeros(n, 1);
xs([10 25 26 40]) = [1 0.5 0.8 1.2];
b = A * xs + 1e-3 * cos(37 * (0:n - 1)');

% x >= 0 and the KKT conditions, automatic and fixed lambda, for every
% penalty: g = grad of the objective, g = 0 where x > 0, g >= 0 where x = 0
% (computed here from the formulas, 1-D differences for 'tv').
for penalty = {'l2', 'l1', 'tv'}
    for lambda = {[], 1e-4}
        [x, lam, info] = bandqr_sparse(A, b, penalty{1}, 'nonnegative', true, 'lambda', lambda{1});
        g = 2 * A' * (A * x - b);
        switch penalty{1}
            case 'l2'
                g = g + 2 * lam * x;
            case 'l1'
                g = g + lam;
            otherwise
                d = diff(x);
                e = info.epsilon;
                q = [d ./ sqrt(d .^ 2 + e ^ 2); 0];
                g = g + lam * ([0; q(1:end - 1)] - q);
        end
        g(x == 0) = min(g(x == 0), 0);
        kkt = norm(g) / norm(2 * A' * b);
        % (For 'tv' the final rounds are lagged-diffusivity steps, which
        % converge linearly: to 1e-2 in 100 rounds, not to 1e-6.)
        bound = 1e-6 + 5e-2 * strcmp(penalty{1}, 'tv');
        ok = all(x >= 0) && kkt <= bound && abs(kkt - info.kkt) <= 1e-3 * bound + 1e-9 * kkt && ...
             (isempty(lambda{1}) || lam == lambda{1});
        t = bandqr_check(t, ok, sprintf('bandqr_sparse %s, x >= 0, lambda %s: KKT %.3g', penalty{1}, ...
                                        mat2str(lambda{1}), kkt));
    end
end

% 'l1' with x >= 0 and lambda chosen: GCV of the constrained minimisers,
% G = ||A*x - b||^2/(m - df)^2 with df the positive entries, recomputed
% from the returned x; lambda the grid's smallest G.
[x, lam, info] = bandqr_sparse(A, b, 'l1', 'nonnegative', true);
df = nnz(x > 0);
grid = info.lambda(end) * 10 .^ ((2:-1:3 - numel(info.gcv))' / 4);
[Gmin, j] = min(info.gcv);
ok = max(abs(info.gcvlambda - grid) ./ grid) <= 1e-14 && lam == info.gcvlambda(j) && ...
     abs(norm(A * x - b) ^ 2 / (n - df) ^ 2 - Gmin) <= 1e-6 * Gmin;
[~, ~, ifix] = bandqr_sparse(A, b, 'l1', 'nonnegative', true, 'lambda', 1e-4);
t = bandqr_check(t, ok && ~isfield(ifix, 'gcv'), 'bandqr_sparse l1, x >= 0: lambda by GCV of the constrained minimisers');

% An underdetermined A (4-by-10): the free set's normal equations are
% singular, and x >= 0 still meets the KKT conditions.
Au = cos((1:4)' * (1:10) / 3);
[xu, ~, iu] = bandqr_sparse(Au, [1; -0.5; 0.25; 2], 'l1', 'nonnegative', true);
t = bandqr_check(t, all(isfinite(xu)) && all(xu >= 0) && iu.kkt <= 1e-6, ...
                 sprintf('bandqr_sparse l1, x >= 0, A 4-by-10: KKT %.3g', iu.kkt));

% The nonnegative l2 problem at a fixed lambda: lsqnonneg's (Lawson and
% Hanson's active set, dense) on the stacked least-squares problem.
lambda = 1e-5;
x = bandqr_sparse(A, b, 'l2', 'nonnegative', true, 'lambda', lambda);
xr = lsqnonneg([A; sqrt(lambda) * eye(n)], [b; zeros(n, 1)]);
t = bandqr_check(t, norm(x - xr) <= 1e-6 * norm(xr) && isequal(x == 0, xr == 0), ...
                 'bandqr_sparse l2, x >= 0, lambda fixed: lsqnonneg''s solution and zeros');

% l1 without the bound, at a fixed lambda: the smoothed problem's
% stationarity, and the objective no worse than the l2 hybrid's x.
[x, ~, info] = bandqr_sparse(A, b, 'l1', 'lambda', 1e-4, 'tol', 1e-8, 'outer', 300);
f = @(v) norm(A * v - b) ^ 2 + 1e-4 * norm(v, 1);
t = bandqr_check(t, info.kkt <= 1e-3 && f(x) < f(bandqr_hybrid(A, b)), ...
                 sprintf('bandqr_sparse l1, lambda fixed: KKT %.3g and the objective', info.kkt));

% The active set on the signs ('exact', by default): at a fixed lambda the
% subgradient condition of the l1 and 1-D total-variation problems holds
% to rounding (|g| <= lambda where z = 0, g = -lambda*sign(z) elsewhere),
% and its objective is below the reweighted steps' own.
for penalty = {'l1', 'tv'}
    [xe, ~, ie] = bandqr_sparse(A, b, penalty{1}, 'lambda', 1e-4, 'outer', 10);
    [xm, ~, im] = bandqr_sparse(A, b, penalty{1}, 'lambda', 1e-4, 'outer', 10, 'exact', false);
    if strcmp(penalty{1}, 'l1')
        z = xe;
        gz = 2 * A' * (A * xe - b);
        R = @(v) norm(v, 1);
    else
        z = [xe(1); diff(xe)];
        gz = flipud(cumsum(flipud(2 * A' * (A * xe - b))));
        R = @(v) sum(abs(diff(v)));
    end
    p = true(n, 1);
    p(1) = strcmp(penalty{1}, 'l1');
    v = gz + 1e-4 * sign(z) .* p;
    v(p & z == 0) = max(abs(gz(p & z == 0)) - 1e-4, 0);
    fe = norm(A * xe - b) ^ 2 + 1e-4 * R(xe);
    fm = norm(A * xm - b) ^ 2 + 1e-4 * R(xm);
    ok = ie.exact && ~im.exact && norm(v) <= 1e-9 * norm(2 * A' * b) && abs(ie.kkt - norm(v) / norm(2 * A' * b)) <= 1e-12 && fe < fm;
    t = bandqr_check(t, ok, sprintf('bandqr_sparse %s, exact: optimality %.3g, objective %.10g against %.10g', ...
                                    penalty{1}, norm(v) / norm(2 * A' * b), fe, fm));
end

% Thirty spikes under a wide blur: the active set's factorisation grows one
% column at a time (updated, not refactored).  Dense least squares on the
% returned support and the subgradient off it.
ns = 150;
ss = ((1:ns)' - 0.5) / ns;
As = exp(-(ss - ss') .^ 2 / (2 * 0.02 ^ 2)) / ns;
xs = zeros(ns, 1);
xs(7:5:152 - 5) = (0.5 + mod((1:29)', 3) / 2) .* (-1) .^ (1:29)';
bs = As * xs + 1e-4 * cos(37 * (1:ns)');
[xe, ~, ie] = bandqr_sparse(As, bs, 'l1', 'lambda', 1e-6, 'outer', 10);
S = find(xe);
gs = 2 * As' * (As * xe - bs);
xl = (As(:, S)' * As(:, S)) \ (As(:, S)' * bs - 1e-6 / 2 * sign(xe(S)));
ok = ie.exact && ie.kkt <= 1e-9 && numel(S) >= 10 && all(abs(gs(xe == 0)) <= 1e-6 * (1 + 1e-6)) && ...
     norm(xe(S) - xl) <= 1e-6 * norm(xl);
t = bandqr_check(t, ok, sprintf('bandqr_sparse l1, %d entries entering one by one: KKT %.3g, support %.3g', ...
                                numel(S), ie.kkt, norm(xe(S) - xl) / norm(xl)));

% The identity as a user's transform: the same run as plain l1.
[xw, lw] = bandqr_sparse(A, b, 'l1', 'transform', {@(v) v, @(v) v});
[xp, lp] = bandqr_sparse(A, b, 'l1');
t = bandqr_check(t, norm(xw - xp) <= 1e-12 * norm(xp) && abs(lw - lp) <= 1e-12 * lp, ...
                 'bandqr_sparse l1, the identity as a transform: the plain l1 run');

% Total variation on the piecewise-constant phantom under tomography:
% well below the l2 hybrid's error, lambda by the estimated noise.
P = bandqr_problem('phantom', 24, 'angles', 0:10:170);
e = 1e-2 * norm(P.b_exact) * cos(11 * (1:numel(P.b_exact))') / sqrt(numel(P.b_exact) / 2);
bp = P.b_exact + e;
[~, ~, info] = bandqr_sparse(P.A, bp, 'tv', 'imagesize', P.imagesize, 'xtrue', P.x_true);
l2 = norm(bandqr_hybrid(P.A, bp) - P.x_true) / norm(P.x_true);
t = bandqr_check(t, info.error(end) <= 0.7 * l2 && info.error(1) == l2, ...
                 sprintf('bandqr_sparse tv on the phantom: error %.3g against the l2 hybrid''s %.3g', ...
                         info.error(end), l2));
t = bandqr_check(t, numel(info.mu) == info.outer && all(info.lambda == 2 * info.mu .^ 2) && ...
                 all(info.inner >= 1) && numel(info.residual) == info.outer, 'bandqr_sparse info, a row per outer step');

% The test problems: the MRG32k3a stream gives the same spikes and stars
% on every host.
S = bandqr_problem('spikes', 100);
T = bandqr_problem('stars', 16);
U = bandqr_problem('stars', 50, 'dimension', 1);
Q = bandqr_problem('phantom', 16, 'operator', 'blur');
ok = isequal(find(S.x_true)', [42 43 58 61 75]) && strcmp(num2hex(sum(S.x_true .* (1:100)')), 'c04519f3982d15f0') && ...
     isequal(find(T.x_true)', [58 61 232]) && strcmp(num2hex(sum(T.x_true .* (1:256)')), '408ee13da71c85e7') && ...
     isequal(find(U.x_true)', [5 30 42 43 49]) && all(U.x_true >= 0) && isequal(size(U.A), [50 50]) && ...
     isequal(unique(Q.x_true)', [0 0.25 0.5 0.75 1]) && isequal(Q.imagesize, [16 16]) && ...
     norm(Q.A(Q.x_true, 'notransp') - Q.b_exact) == 0 && ~isempty(S.source) && ~isempty(T.source);
t = bandqr_check(t, ok, 'bandqr_problem phantom, spikes and stars: the same samples on every host');

% The errors, each naming its argument; nothing is returned.
f = @(v) v;
cases = {
    'bandqr_sparse', 1, {A, b}, 'bandqr:sparse:nargin', 'bandqr_sparse requires three input arguments (A, b, penalty), then name-value options.'
    'bandqr_sparse', 1, {A, b, 'l0'}, 'bandqr:sparse:penalty', 'bandqr_sparse: penalty must be ''tv'', ''l1'' or ''l2''.'
    'bandqr_sparse', 1, {A, b, 3}, 'bandqr:sparse:penalty', 'bandqr_sparse: penalty must be ''tv'', ''l1'' or ''l2''.'
    'bandqr_sparse', 1, {A, b(1:5), 'tv'}, 'bandqr:sparse:b', 'bandqr_sparse: b must be a double vector (real or complex) of finite values with 60 entries (the rows of A).'
    'bandqr_sparse', 1, {A, b, 'tv', 'imagesize', [7 7]}, 'bandqr:sparse:imagesize', 'bandqr_sparse: imagesize must be [rows cols] with rows*cols = 60 (the columns of A).'
    'bandqr_sparse', 1, {A, b, 'l1', 'imagesize', [6 10]}, 'bandqr:sparse:imagesize', 'bandqr_sparse: imagesize applies to penalty ''tv''.'
    'bandqr_sparse', 1, {A, b, 'tv', 'transform', {f, f}}, 'bandqr:sparse:transform', 'bandqr_sparse: transform applies to penalty ''l1''.'
    'bandqr_sparse', 1, {A, b, 'l1', 'transform', f}, 'bandqr:sparse:transform', 'bandqr_sparse: transform must be a cell {W, Wt} of two function handles.'
    'bandqr_sparse', 1, {A, b, 'l1', 'transform', {f, f}, 'nonnegative', true}, 'bandqr:sparse:nonnegative', 'bandqr_sparse: nonnegative applies to ''tv'', ''l2'' and ''l1'' without a transform (x >= 0 is not a bound on W*x).'
    'bandqr_sparse', 1, {A, b, 'l1', 'nonnegative', 2}, 'bandqr:sparse:nonnegative', 'bandqr_sparse: nonnegative must be true or false.'
    'bandqr_sparse', 1, {A, b, 'l1', 'exact', 2}, 'bandqr:sparse:exact', 'bandqr_sparse: exact must be true or false.'
    'bandqr_sparse', 1, {A, b, 'l1', 'lambda', -1}, 'bandqr:sparse:lambda', 'bandqr_sparse: lambda must be a finite scalar >= 0 (or [] to choose it).'
    'bandqr_sparse', 1, {A, b, 'l1', 'lambda', 1, 'noise', 1e-3}, 'bandqr:sparse:lambda', 'bandqr_sparse: give lambda or noise, not both.'
    'bandqr_sparse', 1, {A, b, 'l1', 'noise', 0}, 'bandqr:sparse:noise', 'bandqr_sparse: noise must be a positive finite scalar.'
    'bandqr_sparse', 1, {A, b, 'l1', 'noise', 10}, 'bandqr:sparse:noise', sprintf('bandqr_sparse: tau*noise = 10 must be below norm(b) = %.6g; else x = 0 fits the data.', norm(b))
    'bandqr_sparse', 1, {A, b, 'l1', 'outer', 0}, 'bandqr:sparse:outer', 'bandqr_sparse: outer must be a positive integer.'
    'bandqr_sparse', 1, {A, b, 'l1', 'epsilon', NaN}, 'bandqr:sparse:epsilon', 'bandqr_sparse: epsilon must be a positive finite scalar.'
    'bandqr_sparse', 1, {A, b, 'l1', 'xtrue', ones(3, 1)}, 'bandqr:sparse:xtrue', 'bandqr_sparse: xtrue must have 60 entries (the columns of A), not 3.'
    'bandqr_sparse', 1, {A, b, 'l1', 'method', 'optimal'}, 'bandqr:sparse:method', 'bandqr_sparse: method must be ''estimate'', ''wgcv'', ''gcv'', ''modgcv'' or ''lcurve''.'
    'bandqr_sparse', 1, {A, b, 'l1', 'method', 'gcv', 'noise', 1e-3}, 'bandqr:sparse:method', 'bandqr_sparse: method applies without noise and lambda (they set the choice).'
    'bandqr_sparse', 1, {A, b, 'l1', 'display', 'on'}, 'bandqr:sparse:display', 'bandqr_sparse: display must be ''off'', ''iter'' or ''final''.'
    'bandqr_sparse', 1, {A, b, 'l1', 'lambda'}, 'bandqr:sparse:lambda', 'bandqr_sparse: option ''lambda'' needs a value.'
    'bandqr_sparse', 1, {A, b, 'l1', 'lamda', 1}, 'bandqr:sparse:option', 'bandqr_sparse: unknown option ''lamda''; the options are imagesize, transform, nonnegative, lambda, noise, tau, xtrue, outer, tol, epsilon, k, method, exact, display.'
    'bandqr_sparse', 1, {A, b, 'l1', 'transform', {@(v) v(1:3), f}}, 'bandqr:sparse:transform', 'bandqr_sparse: W(x) must return a double vector of 60 entries (in the transform).'
};
t = bandqr_checkRaises(t, cases, 'bandqr_sparse bad argument');
clear restore;
end
