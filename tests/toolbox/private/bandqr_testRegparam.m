function t = bandqr_testRegparam(t)
% bandqr_regparam: each rule on the projected problem of k = n steps
% against the same rule on the SVD of A (m > n, 'rows' m), x against the
% dense Tikhonov solution at that mu, the grid as bandqr_tikhonov gives it,
% the edges, the flat flag and its warnings, scale, the edges of the double
% range, and every error.

% SPDX-License-Identifier: BSD-3-Clause

m = 60;
n = 40;
[A, b, e, xExact, Ua, sv, Va] = bandqr_illPosed(m, n, 6, 1e-3, 11);
beta = Ua' * b;
[gamma, delta, beta1, V] = bandqr_gkb(A, b, n);
rhs = [beta1; zeros(n, 1)];
B = spdiags([gamma, delta], [0 -1], n + 1, n);
xcoef = Va' * xExact;                 % x_true in the coordinates of A's SVD
omega = min(1, bandqr_svdOmega(B, beta1, m));
restore = bandqr_quietChoice();
rules = {
    'gcv', {}, {}
    'gcv', {'weight', 0.7}, {'weight', 0.7}
    'modgcv', {}, {}
    'wgcv', {}, {'weight', omega}
    'lcurve', {}, {}
    'discrepancy', {'noise', norm(e)}, {'noise', norm(e)}
    'discrepancy', {'noise', norm(e), 'tau', 1.2}, {'noise', norm(e), 'tau', 1.2}
    'optimal', {'xtrue', V' * xExact}, {'xcoef', xcoef, 'outside', 0}
};
for r = 1:size(rules, 1)
    [method, options, svdOptions] = rules{r, :};
    label = sprintf('bandqr_regparam %s %s', method, strjoin(cellfun(@num2str, options(1:2:end), 'UniformOutput', false), ' '));
    [mu, info] = bandqr_regparam(gamma, delta, rhs, 'lower', method, 'rows', m, options{:});
    ok = strcmp(info.method, method) && mu == info.chosen && ~info.edge && ...
         isequal(size(info.mu), [100 1]) && isequal(size(info.gcv), [100 1]) && info.rows == m;
    t = bandqr_check(t, ok, [label ', info']);
    reference = bandqr_svdCurves(sv, beta, m, info.mu, info.weight);
    ok = max(abs(info.rho - reference.rho)) <= 1e-13 * norm(b) && bandqr_relative(info.eta, reference.eta) <= 1e-9 && ...
         bandqr_relative(info.trace, reference.t) <= 1e-12 && ...
         bandqr_relative(info.residualTrace, 1 + reference.residual) <= 1e-12 && ...
         bandqr_relative(info.gcv, reference.gcv) <= 1e-10 && ...
         max(abs(info.curvature - reference.curvature)) <= 1e-9 * max(abs(reference.curvature));
    t = bandqr_check(t, ok, [label ', rho, eta, t, m - t, G and the curvature on the grid']);
    muSvd = bandqr_svdChoice(method, sv, beta, m, info, [svdOptions, {'weight', info.weight}]);
    xSvd = Va * (sv .* beta(1:n) ./ (sv .^ 2 + mu ^ 2));
    x = V * bandqr_tikhonov(gamma, delta, rhs, mu, 'lower');
    t = bandqr_check(t, sameMinimiser(method, mu, muSvd, sv, beta, m, info.weight, svdOptions) && ...
                        norm(x - xSvd) <= 1e-8 * norm(xSvd), ...
                     sprintf('%s, mu %.9g against the SVD''s %.9g, and x', label, mu, muSvd));
end
[~, infoW] = bandqr_regparam(gamma, delta, rhs, 'lower', 'wgcv', 'rows', m);
t = bandqr_check(t, abs(infoW.omega - bandqr_svdOmega(B, beta1, m)) <= 1e-9 * infoW.omega && ...
                    abs(infoW.sigmaMin - sv(end)) <= 1e-10 * sv(end) && infoW.weight == min(1, infoW.omega), ...
                 'bandqr_regparam wgcv, the adaptive weight and sigma_min against the SVD');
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
    ok = bandqr_relative(info.mu, logspace(-3, 2, 41)') <= 32 * eps;
    ok = ok && info.mu(1) == 1e-3 && info.mu(end) == 1e2 && bandqr_sameDoubles(info.rho, rho) && ...
         bandqr_sameDoubles(info.eta, eta) && bandqr_sameDoubles(info.gcv, ti.gcv) && ...
         bandqr_sameDoubles(info.curvature, ti.curvature) && bandqr_sameDoubles(info.rhoChosen, rhoC) && ...
         bandqr_sameDoubles(info.etaChosen, etaC) && bandqr_sameDoubles(info.curvatureChosen, tc.curvature);
    t = bandqr_check(t, ok, ['bandqr_regparam ' shape{1} ', the grid and the point as bandqr_tikhonov gives them']);
end
% A fixed mu has no grid: NaN there, not the grid of the call before
% (the module keeps its work from call to call).
bandqr_regparam(gamma, delta, rhs, 'lower', 'gcv');
[muF, infoF] = bandqr_regparam(gamma, delta, rhs, 'lower', 0.1);
t = bandqr_check(t, muF == 0.1 && all(isnan(infoF.gcv)) && all(isnan(infoF.rho)) && isnan(infoF.index), ...
                 'bandqr_regparam, a fixed mu: its point, and no grid');
% A choice on the grid's edge is reported as such, unrefined, with a
% warning that can be turned off.
warning('on', 'bandqr:regparam:edge');
lastwarn('');
[muEdge, infoEdge] = evalc1(@() bandqr_regparam(gamma, delta, rhs, 'lower', 'gcv', 'rows', m, 'range', [1e-9 1e-7], 'points', 5));
[~, id] = lastwarn();
t = bandqr_check(t, infoEdge.edge && muEdge == 1e-7 && ~isempty(strfind(infoEdge.how, 'edge')) && ...
                    infoEdge.evaluations == 0 && strcmp(id, 'bandqr:regparam:edge'), ...
                 'bandqr_regparam, a GCV minimum on the grid''s edge, and its warning');
% A warning turned off prints nothing; lastwarn is no witness, for MATLAB
% records a warning whatever its state.
lcurveEdge = @() bandqr_regparam(gamma, delta, rhs, 'lower', 'lcurve', 'range', [1 10], 'points', 7);
printedOn = evalc('lcurveEdge();');
warning('off', 'bandqr:regparam:edge');
printedOff = evalc('[muEdge, infoEdge] = lcurveEdge();');
t = bandqr_check(t, infoEdge.edge && any(muEdge == [1 10]) && isempty(printedOff) && ...
                    ~isempty(strfind(printedOn, 'grid')), ...
                 'bandqr_regparam, an L-curve corner beyond the grid; the warning turned off prints nothing');
% The discrepancy's root beyond the grid is found all the same.
[muOut, infoOut] = bandqr_regparam(gamma, delta, rhs, 'lower', 'discrepancy', 'noise', norm(e), 'range', [1 10]);
muIn = bandqr_regparam(gamma, delta, rhs, 'lower', 'discrepancy', 'noise', norm(e));
t = bandqr_check(t, infoOut.edge && abs(muOut - muIn) <= 1e-10 * muIn && ...
                    abs(infoOut.rhoChosen - norm(e)) <= 1e-13 * norm(e), ...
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
% Shaw's problem: its L-curve's corner moves so slowly in log mu that the
% stall filter leaves it out, between two candidates; the refinement
% between those finds it (the SVD of A's rule, on its own grid).
[As, xs, bs, es] = bandqr_noisyProblem(@() bandqr_shaw(300, 200), 1e-3, 12);
[Us, Ss] = svd(As);
[gs2, ds2, b1s2] = bandqr_gkb(As, bs, 200);
muCorner = bandqr_regparam(gs2, ds2, [b1s2; zeros(numel(gs2), 1)], 'lower', 'lcurve');
muSvd = bandqr_svdRule('lcurve', diag(Ss), Us' * bs, 300, struct('noise', norm(es), 'tau', 1, 'weight', 1));
t = bandqr_check(t, abs(muCorner - muSvd) <= 1e-6 * muSvd, ...
                 sprintf('bandqr_regparam lcurve, a corner the stall filter leaves out (%.6g, %.6g)', muCorner, muSvd));
% A flat GCV function: 20 steps of a problem of 1000 data, counted as rows.
warning('on', 'bandqr:regparam:flat');
lastwarn('');
[~, infoF] = evalc1(@() bandqr_regparam(gamma(1:20), delta(1:20), [beta1; zeros(20, 1)], 'lower', 'gcv', 'rows', 1000));
[~, id] = lastwarn();
warning('off', 'bandqr:regparam:flat');
[~, infoN] = bandqr_regparam(gamma, delta, rhs, 'lower', 'lcurve');
t = bandqr_check(t, infoF.flat && strcmp(id, 'bandqr:regparam:flat') && ~infoN.flat, ...
                 'bandqr_regparam, a flat GCV function is flagged and warned of');
% Most of G's coarse points within 1% of the best of them, far above a
% minimum between them: not flat, judged against the grid's best.
gf = [0.9982952346888779 0.38866365934034347 0.14214139591518013 0.05555989969774364 0.02164108388984509 ...
      0.008671401917984968 0.003480687227481986 0.0007203639997405829 9.498873713070993e-05];
df = [0.3077775045818924 0.23469267724759463 0.09000673216059406 0.010573560942117815 0.01694047275128348 ...
      0.007785536631055799 0.002462732663808112 6.435519292223068e-05 7.671393974508974e-05];
[~, infoG] = bandqr_regparam(gf, df, [1; zeros(9, 1)], 'lower', 'gcv', 'rows', 15);
G = infoG.gcv(isfinite(infoG.gcv));
t = bandqr_check(t, mean(G <= 1.01 * min(G)) < 0.1 && ~infoG.flat, ...
                 'bandqr_regparam, flatness judged against the best of the grid, not of its coarse points');
% A square B fits b as mu falls: rho and m - t(mu) vanish together and
% rho's rounding took over G.  G is NaN there and the SVD's elsewhere; B = I,
% b = ones has G = 0.2 for every mu, flat and on no edge.
quiet = bandqr_quietChoice(); %#ok<NASGU>
u = bandqr_uniforms(44, 3) - 0.5;
squares = {ones(5, 1), zeros(4, 1), ones(5, 1); u(1:15), u(16:29), u(30:44)};
for k = 1:size(squares, 1)
    [gs, ds, bs] = squares{k, :};
    [muS, infoS] = bandqr_regparam(gs, ds, bs, 'upper', 'gcv');
    [Us, Ss] = svd(diag(gs) + diag(ds, 1));
    c = infoS.mu .^ 2 ./ (diag(Ss)' .^ 2 + infoS.mu .^ 2);
    expected = sum((c .* (Us' * bs)') .^ 2, 2) ./ sum(c, 2) .^ 2;
    determined = isfinite(infoS.gcv);
    first = find(determined, 1);
    cs = muS ^ 2 ./ (diag(Ss)' .^ 2 + muS ^ 2);
    ok = ~isempty(first) && first > 1 && first < 90 && all(determined(first:end)) && ...
         max(abs(infoS.gcv(determined) - expected(determined)) ./ expected(determined)) <= 1e-2 && ...
         sum((cs .* (Us' * bs)') .^ 2) / sum(cs) ^ 2 <= 1.01 * min(expected) && ...
         (k > 1 || (infoS.flat && ~infoS.edge));
    t = bandqr_check(t, ok, sprintf('bandqr_regparam, a square %d-by-%d B at small mu: G NaN where rounding, else the SVD''s', ...
                                    numel(gs), numel(gs)));
end
clear quiet

t = testScale(t, gamma, delta, rhs, e);
t = testErrors(t, gamma, delta, rhs, e, beta, beta1, n);
end

function [a, b] = evalc1(f)
% f() with its two outputs, the warning it prints kept from the log.
a = [];
b = [];
evalc('[a, b] = f();');
end

function ok = sameMinimiser(method, mu, muSvd, sv, beta, m, weight, svdOptions)
% The same minimiser: mu to 1e-6, or, where the rule's function is flat to
% rounding around its minimum, a value of it no larger than the
% reference's to 1e-10 relative.
ok = abs(mu - muSvd) <= 1e-6 * muSvd;
if ok || strcmp(method, 'discrepancy')
    return;
end
c = bandqr_svdCurves(sv, beta, m, [mu; muSvd], weight);
switch method
    case 'lcurve'
        v = -c.curvature;
    case 'optimal'
        opts = struct('xcoef', [], 'outside', 0);
        for k = 1:2:numel(svdOptions)
            opts.(svdOptions{k}) = svdOptions{k + 1};
        end
        x = sv .* beta(1:numel(sv)) ./ (sv .^ 2 + [mu muSvd] .^ 2);
        v = sum((x - opts.xcoef) .^ 2, 1)';
    otherwise
        v = c.gcv;
end
ok = v(1) <= v(2) + 1e-10 * abs(v(2));
end

function t = testScale(t, gamma, delta, rhs, e)
% b times a power of two leaves every rule's mu as it is and scales rho;
% B times one scales mu.  Far from powers of two, where rho^2 or eta^2
% under- or overflow, the choice stays (the L-curve at norm(b) = 1e-155,
% GCV at 1e-160 and above 1e155 once went astray), and so does the
% L-curve's corner on a grid of 1e-300 to 1e300.
rules = {'gcv', {}; 'wgcv', {}; 'lcurve', {}; 'discrepancy', {'noise', norm(e)}};
for r = 1:size(rules, 1)
    [method, options] = rules{r, :};
    [mu, info] = bandqr_regparam(gamma, delta, rhs, 'lower', method, options{:});
    ok = true;
    for p = [-1000, -520, 520, 1000]
        scaledOptions = options;
        if ~isempty(options)
            scaledOptions{2} = bandqr_timesPow2(options{2}, p);
        end
        [muP, infoP] = bandqr_regparam(gamma, delta, bandqr_timesPow2(rhs, p), 'lower', method, scaledOptions{:});
        ok = ok && muP == mu && infoP.rhoChosen == bandqr_timesPow2(info.rhoChosen, p);
    end
    muA = bandqr_regparam(bandqr_timesPow2(gamma, 600), bandqr_timesPow2(delta, 600), rhs, 'lower', method, options{:});
    ok = ok && muA == bandqr_timesPow2(mu, 600);
    for s = [1e-160, 1e-155, 1e155, 1e160]
        scaledOptions = options;
        if ~isempty(options)
            scaledOptions{2} = options{2} * s;
        end
        muS = bandqr_regparam(gamma, delta, rhs * s, 'lower', method, scaledOptions{:});
        ok = ok && abs(muS - mu) <= 1e-6 * mu;
    end
    t = bandqr_check(t, ok, ['bandqr_regparam ' method ', scale: powers of two exactly, 1e-160 to 1e160']);
end
muL = bandqr_regparam(gamma, delta, rhs, 'lower', 'lcurve');
muWide = bandqr_regparam(gamma, delta, rhs, 'lower', 'lcurve', 'range', [1e-300 1e300], 'points', 400);
t = bandqr_check(t, abs(muWide - muL) <= 1e-6 * muL, ...
                 sprintf('bandqr_regparam lcurve, a grid of 1e-300 to 1e300 keeps the corner (%.6g, %.6g)', muWide, muL));
% A range beyond the doubles at B's scale (1e-300 against a B of norm 1e30):
% its end is held at 2^-1000 of that scale, so that no grid point is 0 and
% a hybrid step (which follows the last choice) ends; a range wholly beyond
% is refused.
gBig = 1e30 * [1 .5 .2];
dBig = 1e30 * [.3 .1 .05];
[muBig, infoBig] = bandqr_regparam(gBig, dBig, [1; 0; 0; 0], 'lower', 'gcv', 'range', [1e-300 1e300]);
[muStep, rStep, ~] = lowerBandRegparam(gBig, dBig, [1; 0; 0; 0], 'gcv', struct('range', [1e-300 1e300], 'dataRows', 100), ...
                                          zeros(2, 13));
t = bandqr_check(t, all(isfinite(infoBig.mu)) && infoBig.mu(1) > 0 && infoBig.mu(end) == 1e300 && ...
                    isfinite(muBig) && isfinite(muStep) && isempty(rStep.failure), ...
                 'bandqr_regparam and a hybrid step, a range beyond the doubles at B''s scale');
% Where y has lost its digits at mu = 0 (an upper B numerically singular,
% cond about 2.2^60), rho(0) is the least-squares residual 0, so that any
% target in (0, norm(b)) is attained.
nS = 60;
gS = 1 + 0.1 * cos(1:nS);
dS = 2.2 + 0.1 * sin(1:nS - 1);
bS = cos(3 * (1:nS))' / sqrt(nS);
[muD, infoD] = bandqr_regparam(gS, dS, bS, 'upper', 'discrepancy', 'noise', 0.01 * norm(bS));
t = bandqr_check(t, infoD.rho0 == 0 && muD > 0 && abs(infoD.rhoChosen - 0.01 * norm(bS)) <= 1e-12 * norm(bS), ...
                 'bandqr_regparam discrepancy, a numerically singular B attains a small target');
end

function t = testErrors(t, gamma, delta, rhs, e, beta, beta1, n)
g = gamma';
% Targets just outside the attainable range print with the digits that
% tell them apart.
rho0 = norm(beta(n + 1:end));
[~, info0] = bandqr_regparam(gamma, delta, rhs, 'lower', 'gcv');
close = info0.rho0 * (1 - 1e-9);
digits = 6;
while strcmp(sprintf('%.*g', digits, close), sprintf('%.*g', digits, info0.rho0))
    digits = digits + 1;
end
closeText = sprintf('bandqr_regparam: tau*noise = %.*g is outside [rho(0), norm(b)) = [%.*g, %.*g), the residual norms that a mu attains; no mu meets the discrepancy principle.', ...
                    digits, close, digits, info0.rho0, digits, beta1);
outside = sprintf('bandqr_regparam: tau*noise = %.6g is outside [rho(0), norm(b)) = [%.6g, %.6g), the residual norms that a mu attains; no mu meets the discrepancy principle.', ...
                  2 * beta1, rho0, beta1);
below = sprintf('bandqr_regparam: tau*noise = %.6g is outside [rho(0), norm(b)) = [%.6g, %.6g), the residual norms that a mu attains; no mu meets the discrepancy principle.', ...
                norm(e) / 10, rho0, beta1);
methods = '''wgcv'', ''gcv'', ''modgcv'', ''discrepancy'', ''lcurve'', ''optimal'' or a fixed mu >= 0';
cases = {
    'bandqr_regparam', 1, {g, delta, rhs, 'lower'},              'bandqr:regparam:nargin', 'bandqr_regparam requires five input arguments (gamma, delta, b, shape, method), then name-value options.'
    'bandqr_regparam', 1, {g, delta, rhs, 'side', 'gcv'},        'bandqr:regparam:shape', 'bandqr_regparam: shape must be ''upper'' or ''lower''.'
    'bandqr_regparam', 1, {[g NaN], delta, rhs, 'lower', 'gcv'}, 'bandqr:regparam:gamma', 'bandqr_regparam: gamma must be a real double vector of finite values with at least one entry.'
    'bandqr_regparam', 1, {[], [], 1, 'upper', 'gcv'},           'bandqr:regparam:gamma', 'bandqr_regparam: gamma must be a real double vector of finite values with at least one entry.'
    'bandqr_regparam', 1, {g, delta(2:end), rhs, 'lower', 'gcv'}, 'bandqr:regparam:delta', 'bandqr_regparam: delta must be a real double vector of 40 finite values (n for a lower B), not 39.'
    'bandqr_regparam', 1, {g, delta, rhs, 'upper', 'gcv'},       'bandqr:regparam:delta', 'bandqr_regparam: delta must be a real double vector of 39 finite values (n-1 for an upper B), not 40.'
    'bandqr_regparam', 1, {g, delta, rhs(2:end), 'lower', 'gcv'}, 'bandqr:regparam:b', 'bandqr_regparam: b must be a real double vector of 41 finite values (n+1 for a lower B), not 40.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'aic'},       'bandqr:regparam:method', ['bandqr_regparam: method must be ' methods '.']
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', -3},          'bandqr:regparam:method', ['bandqr_regparam: method must be ' methods '.']
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', [1 2]},       'bandqr:regparam:method', ['bandqr_regparam: method must be ' methods '.']
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'discrepancy'}, 'bandqr:regparam:noise', 'bandqr_regparam: method ''discrepancy'' needs the option ''noise'', the norm of the noise in b.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'optimal'},   'bandqr:regparam:xtrue', 'bandqr_regparam: method ''optimal'' needs the option ''xtrue'', the true solution (40 entries).'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'optimal', 'xtrue', ones(39, 1)}, 'bandqr:regparam:xtrue', 'bandqr_regparam: xtrue must have 40 entries (one per column of B), not 39.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'optimal', 'xtrue', zeros(40, 1)}, 'bandqr:regparam:xtrue', 'bandqr_regparam: xtrue must not be zero (the error is relative to it).'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'optimal', 'xtrue', [ones(39, 1); NaN]}, 'bandqr:regparam:xtrue', 'bandqr_regparam: xtrue must be a real double vector of finite values, the true solution.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'noise', -1}, 'bandqr:regparam:noise', 'bandqr_regparam: noise must be a positive finite scalar, the norm of the noise in b.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'weight', 0}, 'bandqr:regparam:weight', 'bandqr_regparam: weight must be a scalar in (0, 1].'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'rows', 2.5}, 'bandqr:regparam:rows', 'bandqr_regparam: rows must be a positive integer, the number of data.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'rows', sparse(50)}, 'bandqr:regparam:rows', 'bandqr_regparam: rows must be a positive integer, the number of data.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'range', [1 1]}, 'bandqr:regparam:range', 'bandqr_regparam: range must be a vector [mu_min mu_max] with 0 < mu_min < mu_max < Inf.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'points', 2}, 'bandqr:regparam:points', 'bandqr_regparam: points must be an integer from 3 to 1e6.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'points', sparse(50)}, 'bandqr:regparam:points', 'bandqr_regparam: points must be an integer from 3 to 1e6.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'gcv', 'tau', 0}, 'bandqr:regparam:tau', 'bandqr_regparam: tau must be a positive finite scalar.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'discrepancy', 'noise', 2 * beta1}, 'bandqr:regparam:noise', outside
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'discrepancy', 'noise', norm(e) / 10}, 'bandqr:regparam:noise', below
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'discrepancy', 'noise', close}, 'bandqr:regparam:noise', closeText
    'bandqr_regparam', 1, {0 * g, 0 * delta, rhs, 'lower', 'gcv'}, 'bandqr:regparam:gamma', 'bandqr_regparam: gamma and delta are all zero: B = 0 gives y = 0 for every mu, so no mu can be chosen.'
    'bandqr_regparam', 1, {g, delta, 0 * rhs, 'lower', 'lcurve'}, 'bandqr:regparam:b', 'bandqr_regparam: b is zero: y = 0 for every mu, so no mu can be chosen.'
    'bandqr_regparam', 1, {g, delta, rhs, 'lower', 'lcurve', 'range', [1e300 1e301]}, 'bandqr:regparam:range', 'bandqr_regparam: no mu of the grid [1e+300, 1e+301] gives a finite value of the rule; choose another range.'
    'bandqr_regparam', 1, {1e30 * [1 .5 .2], 1e30 * [.3 .1 .05], [1; 0; 0; 0], 'lower', 'gcv', 'range', [1e-320 1e-310]}, 'bandqr:regparam:range', 'bandqr_regparam: the range [9.99989e-321, 1e-310] lies more than 2^1000 below or above B''s scale; choose another range.'
};
t = bandqr_checkRaises(t, cases, 'bandqr_regparam error');
t = bandqr_checkUnknownOption(t, 'bandqr_regparam', {g, delta, rhs, 'lower', 'gcv', 'reorth', true}, 'reorth');
end
