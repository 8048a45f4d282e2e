function t = bandqr_testHybridGeneralForm(t)
% bandqr_hybrid in general form: with k = p steps (m > n) x is the dense
% general-form Tikhonov solution at the chosen mu, and each rule's mu the
% same rule's on the dense problem (G = rho^2/(m - trace(H))^2 with H =
% A*(A'*A + mu^2*L'*L)^-1*A', whose trace counts the null space of L; the
% discrepancy; the L-curve of (rho, ||L*(x - x0)||)), for every built-in L
% and a user's sparse L; the error of each step against x_true.

% SPDX-License-Identifier: BSD-3-Clause

restore = bandqr_quietChoice();
m = 60;
n = 36;                                   % a 6-by-6 image for the 2-D L
[A, b, e, xExact] = bandqr_illPosed(m, n, 5, 1e-2, 21);
x0 = 0.1 * ones(n, 1);
D1 = diff(eye(n));
sparseL = sparse(D1(1:2:end, :) + 0.5 * [D1(2:2:end, :); zeros(mod(n - 1, 2), n)]);
penalties = {
    'derivative1', {}, D1
    'derivative2', {}, diff(eye(n), 2)
    'laplacian2d', {'imagesize', [6 6]}, laplacian(6, 6)
    'gradient2d', {'imagesize', [6 6]}, gradient2(6, 6)
    sparseL, {}, full(sparseL)
};
for q = 1:size(penalties, 1)
    [L, extra, dense] = penalties{q, :};
    p = rank(dense);
    label = penalties{q, 1};
    if ~ischar(label)
        label = 'a sparse L';
    end
    % The discrepancy's target below what x0 and the null space of L fit.
    [Abar, bbar] = standardForm(A, b, dense, x0);
    % A target between the least-squares residual and what x0 and the null
    % space of L fit.
    rho0 = norm(bbar - Abar * (Abar \ bbar));
    noise = min(norm(e), rho0 + 0.5 * (norm(bbar) - rho0));
    [Ub, Sb] = svd(Abar);
    sv = diag(Sb);
    beta = Ub' * bbar;
    for rule = {'gcv', 'discrepancy', 'lcurve'}
        options = [{'L', L, 'x0', x0, 'rows', m, 'stop', 'none', 'noise', noise}, extra];
        [x, mu, info] = bandqr_hybrid(A, b, n, rule{1}, options{:});
        xDense = generalForm(A, b, dense, x0, mu);
        % The rule on the dense standard form's SVD, m - (n - p) the rows
        % counted for GCV.
        if strcmp(rule{1}, 'lcurve')
            muDense = lcurveRule(sv, beta, m, info.regparam.mu);
        else
            muDense = bandqr_svdChoice(rule{1}, sv, beta, m - (n - p), info.regparam, {'noise', noise});
        end
        c = bandqr_svdCurves(sv, beta, m - (n - p), [mu; muDense], 1);
        same = abs(mu - muDense) <= 1e-6 * muDense || ...
               (strcmp(rule{1}, 'gcv') && c.gcv(1) <= c.gcv(2) * (1 + 1e-10)) || ...
               (strcmp(rule{1}, 'lcurve') && c.curvature(1) >= c.curvature(2) * (1 - 1e-10));
        ok = norm(x - xDense) <= 1e-8 * norm(xDense) && info.form.nullity == n - p && same;
        if ~ok
            fprintf('  curvature %g at mu, %g at the dense rule''s\n', c.curvature);
        end
        t = bandqr_check(t, ok, sprintf('bandqr_hybrid %s, L %s: mu %.9g against the dense %.9g, and x', ...
                                        rule{1}, label, mu, muDense));
    end
end
% The error of each step against x_true, and 'optimal' refused, in
% general form.
[~, ~, info] = bandqr_hybrid(A, b, 10, 'gcv', 'L', 'derivative1', 'xtrue', xExact, 'stop', 'none');
[g, d, b1, V, ~, infoG] = bandqr_gkb(A, b, 10, 'L', 'derivative1');
errors = zeros(10, 1);
for j = 1:10
    [y, ~, ~, ~, ~] = lowerBandTikhonov(g(1:j), d(1:j), [b1; zeros(j, 1)], info.mu(j), 1, 0);
    errors(j) = norm(infoG.form.back(V(:, 1:j) * y) - xExact) / norm(xExact);
end
t = bandqr_check(t, max(abs(info.error - errors) ./ errors) <= 1e-12, 'bandqr_hybrid, general form: the error of each step');
% A 2-D blur with the Laplacian: the first Krylov vectors carry only large
% singular values, so the damping of the chosen mu falls from about one
% filter factor to a fifth at step 4 and stays small; no collapse, and the
% GCV stop returns a step near the least error of the whole run.
P = bandqr_problem('blur', 32);
bBlur = bandqr_noise(P.b_exact, 1e-2, 11);
gf = {'wgcv', 'L', 'laplacian2d', 'imagesize', P.imagesize, 'xtrue', P.x_true};
[~, ~, stopped] = bandqr_hybrid(P.A, bBlur, 200, gf{:});
[~, ~, whole] = bandqr_hybrid(P.A, bBlur, 200, gf{:}, 'stop', 'none');
steps = (1:whole.steps)';
damping = steps - (numel(bBlur) - whole.form.nullity - whole.rho ./ sqrt(whole.G));
t = bandqr_check(t, damping(3) > 0.5 && damping(4) < 0.5 && strcmp(stopped.stop, 'gcv') && stopped.steps > 10 && ...
                    stopped.error(stopped.best) <= 1.1 * min(whole.error), ...
                 sprintf('bandqr_hybrid, general form on a 2-D blur: a damping that stays small ends no run (%d steps)', stopped.steps));
% x0 in standard form: the error is x's, relative to ||xtrue|| (with xtrue
% = x0 too); the returned step's choice is the step's, rows counted less
% the null space's degrees of freedom.
errOf = @(x) norm(x - xExact) / norm(xExact);
[x, ~, info] = bandqr_hybrid(A, b, 12, 'gcv', 'x0', x0, 'xtrue', xExact, 'stop', 'none');
[xSame, ~, infoSame] = bandqr_hybrid(A, b, 12, 'gcv', 'x0', xExact, 'xtrue', xExact, 'stop', 'none');
[~, muRows, infoRows] = bandqr_hybrid(A, b, 12, 'modgcv', 'L', 'derivative1', 'stop', 'none');
t = bandqr_check(t, abs(info.error(end) - errOf(x)) <= 1e-12 * errOf(x) && ...
                    abs(infoSame.error(end) - errOf(xSame)) <= 1e-12 * errOf(xSame) && ...
                    infoRows.regparam.chosen == muRows, ...
                 'bandqr_hybrid with x0: the error relative to ||xtrue||, xtrue = x0 too; modgcv with L: info.regparam.chosen is mu');
cases = {
    'bandqr_hybrid', 1, {A, b, 5, 'optimal', 'xtrue', xExact, 'x0', xExact}, 'bandqr:hybrid:xtrue', 'bandqr_hybrid: method ''optimal'' needs an xtrue other than x0 (it minimises the error of x - x0).'
    'bandqr_hybrid', 1, {A, b, 5, 'optimal', 'xtrue', xExact, 'L', 'derivative1'}, 'bandqr:hybrid:method', 'bandqr_hybrid: method ''optimal'' needs the standard form (no ''L''): its error is not one of the projected problem.'
};
t = bandqr_checkRaises(t, cases, 'bandqr_hybrid general form error');
end

function L = laplacian(r, c)
% The 5-point Laplacian with zero boundary values.
T = @(k) 2 * eye(k) - diag(ones(k - 1, 1), 1) - diag(ones(k - 1, 1), -1);
L = kron(eye(c), T(r)) + kron(T(c), eye(r));
end

function L = gradient2(r, c)
L = [kron(eye(c), diff(eye(r))); kron(diff(eye(c)), eye(r))];
end

function x = generalForm(A, b, L, x0, mu)
x = [A; mu * L] \ [b; mu * L * x0];
end

function mu = lcurveRule(sv, beta, m, grid)
% The L-curve's rule on the singular values: the largest interior local
% maximum of the curvature among the points moving at 1/100 of the
% fastest, refined by fminbnd between the neighbouring such points.
c = bandqr_svdCurves(sv, beta, m, grid, 1);
moving = find(isfinite(c.curvature) & c.speed >= max(c.speed(isfinite(c.curvature))) / 100);
v = -c.curvature(moving);
inside = find(v(2:end - 1) < v(1:end - 2) & v(2:end - 1) <= v(3:end)) + 1;
[~, k] = min(v(inside));
at = inside(k);
s = log(grid);
f = @(x) -curvatureAt(sv, beta, m, exp(x));
mu = exp(fminbnd(f, s(moving(at - 1)), s(moving(at + 1)), optimset('TolX', 1e-12, 'Display', 'off')));
end

function kappa = curvatureAt(sv, beta, m, mu)
c = bandqr_svdCurves(sv, beta, m, mu, 1);
kappa = c.curvature;
end

function [Abar, bbar] = standardForm(A, b, L, x0)
% The standard form, densely: L_A^+ = (I - W*(A*W)^+*A)*L^+ and x_N =
% W*(A*W)^+*(b - A*x0), W a basis of null(L) (priorconditioning where L
% is square and invertible).
r0 = b - A * x0;
W = null(L);
if isempty(W)
    Abar = A / L;
    bbar = r0;
    return;
end
AW = pinv(A * W);
Abar = A * (eye(size(A, 2)) - W * AW * A) * pinv(L);
bbar = r0 - A * (W * (AW * r0));
end
