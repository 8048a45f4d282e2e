function t = bandqr_testReorth(t)
% 'reorth', 'partial' of the Golub-Kahan bidiagonalisation against 'full'
% on ill-posed problems: semi-orthogonal bases, the same bidiagonal and
% the same Tikhonov solutions, at a fraction of the inner products.

% SPDX-License-Identifier: BSD-3-Clause

% Each row: the problem, A, b, k, the largest share of full's inner
% products ('partial' must take fewer where few singular values have
% converged; on the severely ill-posed ones they converge at every step).
[Ab, xb] = bandqr_blur(400, 400, 0.004);
[As, xs] = bandqr_shaw(300, 300);
[Ai, bi] = bandqr_illPosed(300, 200, 10, 1e-3, 3);
cases = {
    'a Gaussian blur', Ab, Ab * xb + 1e-4 * (bandqr_uniforms(400, 5) - 0.5), 150, 0.25
    'Shaw, breaking down', As, As * xs + 1e-4 * (bandqr_uniforms(300, 3) - 0.5), 40, 1
    '10 decades of singular values', Ai, bi, 120, 1
};
for c = 1:size(cases, 1)
    [label, A, b, k, share] = cases{c, :};
    [gf, df, beta1, Vf, Uf, full] = bandqr_gkb(A, b, k);
    [gp, dp, ~, Vp, Up, partial] = bandqr_gkb(A, b, k, 'reorth', 'partial');
    j = numel(gp);
    Bp = spdiags([gp, dp], [0 -1], j + 1, j);
    ok = strcmp(partial.reorth, 'partial') && partial.steps == full.steps && strcmp(partial.stop, full.stop) && ...
         norm(Vp' * Vp - eye(j)) <= sqrt(eps) && norm(Up' * Up - eye(j + 1)) <= sqrt(eps) && ...
         norm(A * Vp - Up * Bp) <= sqrt(eps) * norm(A) && ...
         norm([gp - gf; dp - df]) <= sqrt(eps) * norm([gf; df]);
    t = bandqr_check(t, ok, ['reorth partial, ' label ': semi-orthogonal bases, the bidiagonal of full']);
    rhs = [beta1; zeros(j, 1)];
    mu = [1e-5 1e-3 1e-1] * norm(gf, Inf);
    Xf = Vf * bandqr_tikhonov(gf, df, rhs, mu, 'lower');
    Xp = Vp * bandqr_tikhonov(gp, dp, rhs, mu, 'lower');
    t = bandqr_check(t, max(sqrt(sum((Xp - Xf) .^ 2)) ./ sqrt(sum(Xf .^ 2))) <= 1e-8, ...
                     ['reorth partial, ' label ': the Tikhonov solutions of full']);
    t = bandqr_check(t, full.innerProducts >= j ^ 2 && partial.innerProducts <= share * full.innerProducts && ...
                        partial.reorthogonalised > 0, ['reorth partial, ' label ': inner products']);
end

% bandqr_hybrid without 'reorth' on a sparse diagonal A (nnz = n): full
% passes cost more than the products from step nnz/(m + n) on, so the run
% turns to partial at step 100, the least; up to there it is the full run
% bit for bit, after it the choice is full's.
n = 300;
j = (0:n - 1)';
s = 10 .^ (-3 * j / (n - 1));
e = mod(j * 7919, 1000) / 1000 - 0.4995;
b = s .* cos(j) + e * (1e-4 * norm(s .* cos(j)) / norm(e));
A = spdiags(s, 0, n, n);
restore = bandqr_quietChoice();
[x, mu, info] = bandqr_hybrid(A, b, 180, 'gcv', 'stop', 'none');
[xf, muf, infof] = bandqr_hybrid(A, b, 180, 'gcv', 'stop', 'none', 'reorth', true);
[~, ~, short] = bandqr_hybrid(A, b, 90, 'gcv', 'stop', 'none');
[~, ~, shortf] = bandqr_hybrid(A, b, 90, 'gcv', 'stop', 'none', 'reorth', 'full');
clear restore;
t = bandqr_check(t, strcmp(info.gkb.reorth, 'full+partial') && strcmp(infof.gkb.reorth, 'full') && ...
                    isequal(info.mu(1:100), infof.mu(1:100)) && ~isequal(info.mu, infof.mu) && ...
                    info.gkb.innerProducts < 0.75 * infof.gkb.innerProducts && abs(mu - muf) <= 1e-6 * muf && ...
                    norm(x - xf) <= 1e-6 * norm(xf) && strcmp(short.gkb.reorth, 'full') && ...
                    short.gkb.innerProducts == shortf.gkb.innerProducts, ...
                 'bandqr_hybrid without reorth: full, then partial where full costs more than the products');

% The breakdowns end a partial run where they end a full one.
[A, b, ~, ~, Ua] = bandqr_illPosed(60, 40, 6, 1e-3, 11);
lowRank = Ua(:, 1:4) * diag([1 0.5 0.25 0.125]) * orth(reshape(bandqr_uniforms(160, 5), 40, 4))';
cases = {
    % label, A, b, k, steps, stop
    'b in an invariant subspace', A, Ua(:, 1:3) * [1; 2; 3], 10, 3, 'beta'
    'A of rank 4', lowRank, b, 10, 4, 'alpha'
    'A''*b = 0', A, Ua(:, 41), 10, 0, 'alpha'
    'm < n', A', b(1:40), 40, 40, 'beta'
    'k > n', A, b, 45, 40, 'size'
};
for c = 1:size(cases, 1)
    [label, Ac, bc, kc, steps, stop] = cases{c, :};
    [g, d, ~, V, U, info] = bandqr_gkb(Ac, bc, kc, 'reorth', 'partial');
    j = numel(g);
    B = spdiags([g, d], [0 -1], j + 1, j);
    ok = info.steps == steps && strcmp(info.stop, stop) && all(isfinite([g; d; V(:); U(:)])) && ...
         norm(Ac * V - U * B) <= sqrt(eps) * norm(Ac) && norm(V' * V - eye(j)) <= sqrt(eps) && ...
         norm(U(:, 1:min(j + 1, size(Ac, 1)))' * U(:, 1:min(j + 1, size(Ac, 1))) - eye(min(j + 1, size(Ac, 1)))) <= sqrt(eps);
    t = bandqr_check(t, ok, ['reorth partial, breakdown: ' label]);
end

% The switches are the texts: the same bits; none takes no inner product.
[A, b] = bandqr_illPosed(60, 40, 6, 1e-3, 11);
[g, d, ~, V, ~, info] = bandqr_gkb(A, b, 30);
rows = {
    % value, which ran
    true, 'full'
    'FULL', 'full'
    1, 'full'
    false, 'none'
    'None', 'none'
    0, 'none'
};
for r = 1:size(rows, 1)
    [value, kind] = rows{r, :};
    [g2, d2, ~, V2, ~, info2] = bandqr_gkb(A, b, 30, 'reorth', value);
    if strcmp(kind, 'full')
        same = bandqr_sameDoubles(g2, g) && bandqr_sameDoubles(d2, d) && bandqr_sameDoubles(V2, V);
    else
        same = info2.innerProducts == 0 && info2.reorthogonalised == 0;
    end
    t = bandqr_check(t, same && strcmp(info2.reorth, kind) && strcmp(info.reorth, 'full'), ...
                     sprintf('reorth %d gives %s', r, kind));
end
cases = {
    'bandqr_gkb', 1, {A, b, 3, 'reorth', 'half'}, 'bandqr:gkb:reorth', 'bandqr_gkb: reorth must be true, false, ''full'', ''none'' or ''partial''.'
    'bandqr_gkb', 1, {A, b, 3, 'reorth', {'partial'}}, 'bandqr:gkb:reorth', 'bandqr_gkb: reorth must be true, false, ''full'', ''none'' or ''partial''.'
    'bandqr_gkb', 1, {A, b, 3, 'reorth', ['full'; 'none']}, 'bandqr:gkb:reorth', 'bandqr_gkb: reorth must be true, false, ''full'', ''none'' or ''partial''.'
};
t = bandqr_checkRaises(t, cases, 'reorth error');
end
