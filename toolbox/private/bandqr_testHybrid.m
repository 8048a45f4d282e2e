function t = bandqr_testHybrid(t)
% bandqr_hybrid: the rules at k = n against the SVD of A, its last step as
% bandqr_regparam on bandqr_gkb's bidiagonal, the stopping rule, and the
% discrepancy's steps that cannot meet it yet.

% SPDX-License-Identifier: BSD-3-Clause

m = 60;
n = 40;
[A, b, e, xExact, Ua, sv, Va] = bandqr_illPosed(m, n, 6, 1e-3, 11);
beta = Ua' * b;
[gamma, delta, beta1, V] = bandqr_gkb(A, b, n);
rhs = [beta1; zeros(n, 1)];
rules = {
    'gcv', {}
    'lcurve', {}
    'discrepancy', {'noise', norm(e)}
};
for r = 1:size(rules, 1)
    [method, options] = rules{r, :};
    [x, mu, info] = bandqr_hybrid(A, b, n, method, options{:});
    [muP, infoP] = bandqr_regparam(gamma, delta, rhs, 'lower', method, 'rows', m, options{:});
    muSvd = bandqr_svdChoice(method, sv, beta, m, infoP, options);
    xSvd = Va * (sv .* beta(1:n) ./ (sv .^ 2 + mu ^ 2));
    ok = info.steps == n && strcmp(info.stop, 'k') && isequal(size(info.mu), [n 1]) && ...
         isequaln(info.regparam, infoP) && bandqr_sameDoubles(mu, muP) && info.refined(end) && ...
         ~any(info.refined(1:end - 1)) && bandqr_sameDoubles(x, V * bandqr_tikhonov(gamma, delta, rhs, mu, 'lower'));
    t = bandqr_check(t, ok, ['bandqr_hybrid ' method ', its last step is bandqr_regparam on bandqr_gkb''s B']);
    t = bandqr_check(t, abs(mu - muSvd) <= 1e-6 * muSvd && norm(x - xSvd) <= 1e-8 * norm(xSvd) && ...
              abs(info.rho(end) - norm(A * x - b)) <= 1e-12 * norm(b) && abs(info.eta(end) - norm(x)) <= 1e-12 * norm(x), ...
              ['bandqr_hybrid ' method ', mu and x against the SVD of A']);
end
% Each step's choice is bandqr_regparam's unrefined grid choice on that
% step's bidiagonal (the discrepancy's from the step that attains it).
for r = 1:size(rules, 1)
    [method, options] = rules{r, :};
    [~, ~, info] = bandqr_hybrid(A, b, 24, method, 'rows', 100, options{:});
    ok = true;
    for j = [1 4 7 15 22]
        if ~info.unattained(j)
            [~, infoJ] = bandqr_regparam(gamma(1:j), delta(1:j), [beta1; zeros(j, 1)], 'lower', method, ...
                                         'rows', 100, options{:});
            ok = ok && info.mu(j) == infoJ.mu(infoJ.index) && info.edge(j) == infoJ.edge && ...
                 info.rho(j) == infoJ.rho(infoJ.index) && info.eta(j) == infoJ.eta(infoJ.index);
        end
    end
    t = bandqr_check(t, ok && any(~info.unattained(1:22)), ['bandqr_hybrid ' method ', each step''s grid choice']);
end
% The stopping rule: the relative change of x below tol ends the run.
[x, ~, info] = bandqr_hybrid(A, b, n, 'gcv', 'tol', 1e-2);
ok = strcmp(info.stop, 'tol') && info.steps < n && info.change(end) < 1e-2 && all(info.change(2:end - 1) >= 1e-2) && ...
     all(info.refined) && isnan(info.change(1)) && norm(x - xExact) <= 0.5 * norm(xExact);
t = bandqr_check(t, ok, 'bandqr_hybrid, ''tol'' ends the run');
% The discrepancy principle cannot be met in the first steps: mu = 0 there.
[~, ~, info] = bandqr_hybrid(A, b, 20, 'discrepancy', 'noise', norm(e));
first = find(~info.unattained, 1);
ok = ~isempty(first) && first > 1 && all(info.unattained(1:first - 1)) && all(info.mu(1:first - 1) == 0) && ...
     all(info.rho(1:first - 1) > norm(e)) && ~any(info.unattained(first:end)) && all(info.mu(first:end) > 0);
t = bandqr_check(t, ok, 'bandqr_hybrid, discrepancy steps not yet attainable record mu = 0');
% A breakdown ends the run with the solution on the invariant subspace,
% and b = 0 gives x = 0.
[x, mu, info] = bandqr_hybrid(A, Ua(:, 1:3) * [1; 2; 3], 10, 'lcurve');
t = bandqr_check(t, info.steps == 3 && strcmp(info.stop, 'beta') && mu > 0 && numel(x) == n, 'bandqr_hybrid, breakdown');
[x, mu, info] = bandqr_hybrid(A, zeros(m, 1), 10, 'gcv');
t = bandqr_check(t, info.steps == 0 && strcmp(info.stop, 'b') && isnan(mu) && isequal(x, zeros(n, 1)) && isempty(info.regparam), ...
          'bandqr_hybrid, b = 0');

cases = {
    'bandqr_hybrid', 1, {A, b, 5},                     'bandqr:hybrid:nargin', 'bandqr_hybrid requires four input arguments (A, b, k, method), then name-value options.'
    'bandqr_hybrid', 1, {{A}, b, 5, 'gcv'},            'bandqr:hybrid:A', 'bandqr_hybrid: A must be a nonempty real double matrix (full or sparse) or a function handle afun(x, ''notransp'' or ''transp'').'
    'bandqr_hybrid', 1, {A, b(1:10), 5, 'gcv'},        'bandqr:hybrid:b', 'bandqr_hybrid: b must be a real double vector of finite values with 60 entries (the rows of A).'
    'bandqr_hybrid', 1, {A, b, -5, 'gcv'},             'bandqr:hybrid:k', 'bandqr_hybrid: k must be a positive integer (the number of steps).'
    'bandqr_hybrid', 1, {A, b, 5, 'GCVX'},             'bandqr:hybrid:method', 'bandqr_hybrid: method must be ''discrepancy'', ''gcv'' or ''lcurve''.'
    'bandqr_hybrid', 1, {A, b, 5, 'discrepancy'},      'bandqr:hybrid:noise', 'bandqr_hybrid: method ''discrepancy'' needs the option ''noise'', the norm of the noise in b.'
    'bandqr_hybrid', 1, {A, b, 5, 'discrepancy', 'noise', norm(b)}, 'bandqr:hybrid:noise', sprintf('bandqr_hybrid: tau*noise = %.6g must be below norm(b) = %.6g; else x = 0 fits the data.', norm(b), norm(b))
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'tol', -1},   'bandqr:hybrid:tol', 'bandqr_hybrid: tol must be a finite scalar >= 0 (0: no stopping rule).'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'reorth', 'yes'}, 'bandqr:hybrid:reorth', 'bandqr_hybrid: reorth must be true or false.'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'Points', 1}, 'bandqr:hybrid:points', 'bandqr_hybrid: points must be an integer from 3 to 1e6.'
    'bandqr_hybrid', 1, {A, b, 5, 'gcv', 'color', 1},  'bandqr:hybrid:color', 'bandqr_hybrid: unknown option ''color''; the options are noise, tau, weight, rows, range, points, reorth, tol.'
};
t = bandqr_checkRaises(t, cases, 'bandqr_hybrid error');
end
