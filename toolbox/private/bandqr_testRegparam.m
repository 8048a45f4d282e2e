function t = bandqr_testRegparam(t)
% Each rule on the projected problem of k = n steps against the same rule
% on the SVD of A (m > n, 'rows' m), and x against the dense Tikhonov
% solution at that mu.

% SPDX-License-Identifier: BSD-3-Clause

m = 60;
n = 40;
[A, b, e, ~, Ua, sv, Va] = bandqr_illPosed(m, n, 6, 1e-3, 11);
beta = Ua' * b;
[gamma, delta, beta1, V] = bandqr_gkb(A, b, n);
rhs = [beta1; zeros(n, 1)];
rules = {
    'gcv', {}
    'gcv', {'weight', 0.7}
    'lcurve', {}
    'discrepancy', {'noise', norm(e)}
    'discrepancy', {'noise', norm(e), 'tau', 1.2}
};
for r = 1:size(rules, 1)
    [method, options] = rules{r, :};
    label = sprintf('bandqr_regparam %s %s', method, strjoin(cellfun(@num2str, options, 'UniformOutput', false), ' '));
    [mu, info] = bandqr_regparam(gamma, delta, rhs, 'lower', method, 'rows', m, options{:});
    reference = bandqr_svdCurves(sv, beta, m, info.mu, info.weight);
    ok = strcmp(info.method, method) && mu == info.chosen && ~info.edge && ...
         isequal(size(info.mu), [100 1]) && isequal(size(info.gcv), [100 1]);
    t = bandqr_check(t, ok, [label ', info']);
    ok = max(abs(info.rho - reference.rho)) <= 1e-13 * norm(b) && bandqr_relative(info.eta, reference.eta) <= 1e-9 && ...
         bandqr_relative(info.trace, reference.t) <= 1e-12 && ...
         bandqr_relative(info.residualTrace, 1 + reference.residual) <= 1e-12 && bandqr_relative(info.gcv, reference.gcv) <= 1e-10 && ...
         max(abs(info.curvature - reference.curvature)) <= 1e-9 * max(abs(reference.curvature));
    t = bandqr_check(t, ok, [label ', rho, eta, t, m - t, G and the curvature on the grid']);
    muSvd = bandqr_svdChoice(method, sv, beta, m, info, options);
    xSvd = Va * (sv .* beta(1:n) ./ (sv .^ 2 + mu ^ 2));
    x = V * bandqr_tikhonov(gamma, delta, rhs, mu, 'lower');
    t = bandqr_check(t, abs(mu - muSvd) <= 1e-6 * muSvd && norm(x - xSvd) <= 1e-8 * norm(xSvd), ...
              sprintf('%s, mu %.9g against the SVD''s %.9g, and x', label, mu, muSvd));
end
% The rule's point is the one bandqr_tikhonov gives at mu, and with
% weight 1 and the rows of B the grid's G and curvature are its info's
% bit for bit, for either shape.
[gamma2, deltaUpper, deltaLower] = bandqr_randomBidiagonal(12, 3);
for shape = {'upper', 'lower'}
    if strcmp(shape{1}, 'upper')
        d = deltaUpper;
    else
        d = deltaLower;
    end
    rhs2 = cos(1:numel(gamma2) + strcmp(shape{1}, 'lower'))';
    [mu, info] = bandqr_regparam(gamma2, d, rhs2, shape{1}, 'lcurve', 'range', [1e-3 1e2], 'points', 41);
    [~, rho, eta, ti] = bandqr_tikhonov(gamma2, d, rhs2, info.mu, shape{1});
    [~, rhoC, etaC, tc] = bandqr_tikhonov(gamma2, d, rhs2, mu, shape{1});
    ok = bandqr_sameDoubles(info.mu, logspace(-3, 2, 41)') || bandqr_relative(info.mu, logspace(-3, 2, 41)') <= 4 * eps;
    ok = ok && info.mu(1) == 1e-3 && info.mu(end) == 1e2 && bandqr_sameDoubles(info.rho, rho) && ...
         bandqr_sameDoubles(info.eta, eta) && bandqr_sameDoubles(info.gcv, ti.gcv) && bandqr_sameDoubles(info.curvature, ti.curvature) && ...
         bandqr_sameDoubles(info.rhoChosen, rhoC) && bandqr_sameDoubles(info.etaChosen, etaC) && ...
         bandqr_sameDoubles(info.curvatureChosen, tc.curvature);
    t = bandqr_check(t, ok, ['bandqr_regparam ' shape{1} ', the grid and the point as bandqr_tikhonov gives them']);
end
% A choice on the grid's edge is reported as such, unrefined.
[muEdge, infoEdge] = bandqr_regparam(gamma, delta, rhs, 'lower', 'gcv', 'rows', m, 'range', [1e-9 1e-7], 'points', 5);
t = bandqr_check(t, infoEdge.edge && muEdge == 1e-7 && ~isempty(strfind(infoEdge.how, 'edge')) && infoEdge.evaluations == 0, ...
          'bandqr_regparam, a GCV minimum on the grid''s edge');
[muEdge, infoEdge] = bandqr_regparam(gamma, delta, rhs, 'lower', 'lcurve', 'range', [1 10], 'points', 7);
t = bandqr_check(t, infoEdge.edge && any(muEdge == [1 10]), 'bandqr_regparam, an L-curve corner beyond the grid');
% The discrepancy's root beyond the grid is found all the same.
[muOut, infoOut] = bandqr_regparam(gamma, delta, rhs, 'lower', 'discrepancy', 'noise', norm(e), 'range', [1 10]);
[muIn] = bandqr_regparam(gamma, delta, rhs, 'lower', 'discrepancy', 'noise', norm(e));
t = bandqr_check(t, infoOut.edge && abs(muOut - muIn) <= 1e-10 * muIn && abs(infoOut.rhoChosen - norm(e)) <= 1e-13 * norm(e), ...
          'bandqr_regparam, a discrepancy root below the grid');
% A lower B whose L-curve stalls below its smallest singular value: there
% the curvature tends to a constant that beats the real corner.
sv2 = [1; 0.3; 0.1; 1e-2; 1e-3];
stall = diag(sv2);
stall(end + 1, end) = 0;
bStall = [sv2 .* [1; 0.6; 0.4; 0.3; 0.2] + 1e-4 * [1; -1; 1; -1; 1]; 2e-5];
[gs, ds, b1s] = bandqr_gkb(stall, bStall, 5);
[muS, infoS] = bandqr_regparam(gs, ds, [b1s; zeros(5, 1)], 'lower', 'lcurve');
grid = infoS.mu;
below = grid < min(sv2) / 10;
muRef = bandqr_svdChoice('lcurve', sv2, [bStall(1:5); 2e-5], 6, infoS, {});
t = bandqr_check(t, max(infoS.curvature(below)) > infoS.curvatureChosen && abs(muS - muRef) <= 1e-6 * muRef, ...
          'bandqr_regparam, the L-curve''s stalled end is no corner');

g = gamma';
cases = {
    'bandqr_regparam', 1, {g, delta, rhs, 'lower'},              'bandqr:regparam:nargin', 'bandqr_regparam requires five input arguments (gamma, delta, b, shape, method), then name-value options.'
    'bandqr_regparam', 1, {g, delta, rhs, 'side', 'gcv'},        'bandqr:regparam:shape', 'bandqr_regparam: shape must be ''upper'' or ''lower''.'
    'bandqr_regparam', 1, {[g NaN], delta, rhs, 'lower', 'gcv'}, 'bandqr:regparam:gamma', 'bandqr_regparam: gamma must be a real double vector of finite values with at least one entry.'
    'bandqr_regparam', 1, {[], [], 1, 'upper', 'gcv'},           'bandqr:regparam:gamma', 'bandqr_regparam: gamma must be a real double vector of finite values with at least one entry.'
    'bandqr_regparam', 1, {g, delta(2:end), rhs, 'lower', 'gcv'}, 'bandqr:regparam:delta', 'bandqr_regparam: delta must be a real double vector of 40 finite values (n for a lower B), not 39.'
    'bandqr_regparam', 1, {g, delta, rhs, 'upper', 'gcv'},       'bandqr:regparam:delta', 'bandqr_regparam: delta must be a real double vector of 39 finite values (n-1 for an upper B), not 40.'
    'bandqr_regparam', 1, {g, delta, rhs(2:end), 'lower', 'gcv'}, 'bandqr:regparam:b', 'bandqr_regparam: b must be a real double vector of 41 finite values (n+1 for a lower B), not 40.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'aic'},       'bandqr:regparam:method', 'bandqr_regparam: method must be ''discrepancy'', ''gcv'' or ''lcurve''.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 3},           'bandqr:regparam:method', 'bandqr_regparam: method must be ''discrepancy'', ''gcv'' or ''lcurve''.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'discrepancy'}, 'bandqr:regparam:noise', 'bandqr_regparam: method ''discrepancy'' needs the option ''noise'', the norm of the noise in b.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'noise', -1}, 'bandqr:regparam:noise', 'bandqr_regparam: noise must be a positive finite scalar, the norm of the noise in b.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'weight', 0}, 'bandqr:regparam:weight', 'bandqr_regparam: weight must be a scalar in (0, 1].'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'rows', 2.5}, 'bandqr:regparam:rows', 'bandqr_regparam: rows must be a positive integer, the number of data.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'range', [1 1]}, 'bandqr:regparam:range', 'bandqr_regparam: range must be a vector [mu_min mu_max] with 0 < mu_min < mu_max < Inf.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'points', 2}, 'bandqr:regparam:points', 'bandqr_regparam: points must be an integer from 3 to 1e6.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'tau', 0}, 'bandqr:regparam:tau', 'bandqr_regparam: tau must be a positive finite scalar.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'reorth', true}, 'bandqr:regparam:reorth', 'bandqr_regparam: unknown option ''reorth''; the options are noise, tau, weight, rows, range, points.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'discrepancy', 'noise', 2 * beta1}, 'bandqr:regparam:noise', sprintf('bandqr_regparam: tau*noise = %.6g is outside [rho(0), norm(b)) = [%.6g, %.6g), the residual norms that a mu attains; no mu meets the discrepancy principle.', 2 * beta1, norm(beta(n + 1:end)), beta1)
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'discrepancy', 'noise', norm(e) / 10}, 'bandqr:regparam:noise', sprintf('bandqr_regparam: tau*noise = %.6g is outside [rho(0), norm(b)) = [%.6g, %.6g), the residual norms that a mu attains; no mu meets the discrepancy principle.', norm(e) / 10, norm(beta(n + 1:end)), beta1)
};
t = bandqr_checkRaises(t, cases, 'bandqr_regparam error');
end
