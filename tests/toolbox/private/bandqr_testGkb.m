function t = bandqr_testGkb(t)
% The bases, the bidiagonal and the breakdowns of bandqr_gkb.

% SPDX-License-Identifier: BSD-3-Clause

m = 60;
n = 40;
[A, b, ~, ~, Ua, sv] = bandqr_illPosed(m, n, 6, 1e-3, 11);
[gamma, delta, beta1, V, U, info] = bandqr_gkb(A, b, n);
B = spdiags([gamma, delta], [0 -1], n + 1, n);
t = bandqr_check(t, isequal(size(gamma), [n 1]) && isequal(size(delta), [n 1]) && isequal(size(V), [n n]) && ...
          isequal(size(U), [m n + 1]) && info.steps == n && strcmp(info.stop, 'k') && ...
          abs(beta1 - norm(b)) <= 2 * eps * norm(b), ...
          'bandqr_gkb, sizes and info');
t = bandqr_check(t, norm(V' * V - eye(n)) <= 1e-14 && norm(U' * U - eye(n + 1)) <= 1e-14 && ...
          norm(A * V - U * B) <= 1e-14 * norm(A) && norm(U(:, 1) * beta1 - b) <= 1e-15 * norm(b), ...
          'bandqr_gkb, orthonormal bases, A*V = U*B, b = beta1*U(:,1)');
t = bandqr_check(t, max(abs(svd(full(B)) - sv)) <= 1e-14 * sv(1), 'bandqr_gkb, k = n: B has the singular values of A');
% A function handle runs the same products, so the same bits; a sparse A
% rounds differently.
afun = bandqr_asHandle(A);
[g2, d2, ~, V2] = bandqr_gkb(afun, b', n);
t = bandqr_check(t, bandqr_sameDoubles(g2, gamma) && bandqr_sameDoubles(d2, delta) && bandqr_sameDoubles(V2, V), ...
          'bandqr_gkb, a function handle (and a row b) gives the same bits');
[g3, d3] = bandqr_gkb(sparse(A), b, 10);
t = bandqr_check(t, norm([g3; d3] - [gamma(1:10); delta(1:10)]) <= 1e-12 * norm([g3; d3]), 'bandqr_gkb, sparse A');
% Without reorthogonalisation the recurrence still holds, the first steps
% agree, and the basis loses orthogonality as the singular values converge.
[g4, d4, ~, V4, U4, info4] = bandqr_gkb(A, b, n, 'reorth', false);
B4 = spdiags([g4, d4], [0 -1], n + 1, n);
t = bandqr_check(t, strcmp(info4.reorth, 'none') && norm(A * V4 - U4 * B4) <= 1e-13 * norm(A) && ...
          norm(g4(1:3) - gamma(1:3)) <= 1e-12 * norm(gamma(1:3)) && norm(V4' * V4 - eye(n)) > 1e-6, ...
          'bandqr_gkb, ''reorth'' false');

% Breakdowns: each row A, b, k, then the steps and the reason expected.
lowRank = Ua(:, 1:4) * diag([1 0.5 0.25 0.125]) * orth(reshape(bandqr_uniforms(4 * n, 5), n, 4))';
cases = {
    'b in an invariant subspace', A, Ua(:, 1:3) * [1; 2; 3], 10, 3, 'beta'
    'A of rank 4', lowRank, b, 10, 4, 'alpha'
    'b = 0', A, zeros(m, 1), 10, 0, 'b'
    'A''*b = 0', A, Ua(:, n + 1), 10, 0, 'alpha'
    'k > n', A, b, n + 5, n, 'size'
};
for c = 1:size(cases, 1)
    [label, Ac, bc, kc, steps, stop] = cases{c, :};
    [gc, dc, b1, Vc, Uc, ic] = bandqr_gkb(Ac, bc, kc);
    j = numel(gc);
    Bc = spdiags([gc, dc], [0 -1], j + 1, j);
    scale = max(1, norm(Ac));
    ok = ic.steps == steps && j == steps && strcmp(ic.stop, stop) && isequal(size(Vc), [size(Ac, 2), j]) && ...
         isequal(size(Uc), [size(Ac, 1), j + 1]) && all(isfinite([gc; dc; Vc(:); Uc(:)]));
    if j > 0
        ok = ok && norm(Ac * Vc - Uc * Bc) <= 1e-13 * scale && norm(Vc' * Vc - eye(j)) <= 1e-13 && ...
             norm(Uc' * Uc - eye(j + 1)) <= 1e-13;
    end
    if strcmp(stop, 'beta')
        ok = ok && dc(end) == 0 && ~isnan(ic.negligible) && ic.negligible <= ic.threshold;
    end
    if strcmp(stop, 'b')
        ok = ok && b1 == 0 && ~any(Uc(:));
    end
    t = bandqr_check(t, ok, ['bandqr_gkb breakdown, ' label]);
end
% m < n: the last of m steps leaves no room for another u.
[gm, dm, ~, ~, Um, im] = bandqr_gkb(A', b(1:n), n);
t = bandqr_check(t, numel(gm) == n && strcmp(im.stop, 'beta') && dm(end) == 0 && ~any(Um(:, end)), ...
          'bandqr_gkb, m steps of an m-by-n A with m < n');

badAlloc = struct('identifier', 'Octave:bad-alloc', 'message', 'out of memory or dimension too large for Octave''s index type');
otherError = struct('identifier', 'bandqr:test:other', 'message', 'something else');
badHandle = @(x, flag) [x; 1];
nanHandle = @(x, flag) NaN(size(A, 3 - strcmp(flag, 'notransp')), 1);
cases = {
    'bandqr_gkb', 1, {A, b},                    'bandqr:gkb:nargin', 'bandqr_gkb requires three input arguments (A, b, k), then name-value options.'
    'bandqr_gkb', 1, {'A', b, 3},               'bandqr:gkb:A', 'bandqr_gkb: A must be a nonempty double matrix (real or complex, full or sparse) or a function handle afun(x, ''notransp'' or ''transp'').'
    'bandqr_gkb', 1, {single(A), b, 3},         'bandqr:gkb:A', 'bandqr_gkb: A must be a nonempty double matrix (real or complex, full or sparse) or a function handle afun(x, ''notransp'' or ''transp'').'
    'bandqr_gkb', 1, {int32(A), b, 3},          'bandqr:gkb:A', 'bandqr_gkb: A must be a nonempty double matrix (real or complex, full or sparse) or a function handle afun(x, ''notransp'' or ''transp'').'
    'bandqr_gkb', 1, {[A; NaN(1, n)], [b; 1], 3}, 'bandqr:gkb:A', 'bandqr_gkb: A must have finite entries.'
    'bandqr_gkb', 1, {A, b(2:end), 3},          'bandqr:gkb:b', 'bandqr_gkb: b must be a double vector (real or complex) of finite values with 60 entries (the rows of A).'
    'bandqr_gkb', 1, {A, [b(2:end); Inf], 3},   'bandqr:gkb:b', 'bandqr_gkb: b must be a double vector (real or complex) of finite values with 60 entries (the rows of A).'
    'bandqr_gkb', 1, {afun, [], 3},             'bandqr:gkb:b', 'bandqr_gkb: b must be a double vector (real or complex) of finite values with at least one entry.'
    'bandqr_gkb', 1, {A, b, 0},                 'bandqr:gkb:k', 'bandqr_gkb: k must be a positive integer (the number of steps).'
    'bandqr_gkb', 1, {A, b, 2.5},               'bandqr:gkb:k', 'bandqr_gkb: k must be a positive integer (the number of steps).'
    'bandqr_gkb', 1, {A, b, [2 3]},             'bandqr:gkb:k', 'bandqr_gkb: k must be a positive integer (the number of steps).'
    'bandqr_gkb', 1, {A, b, 3, 'reorth', 2},    'bandqr:gkb:reorth', 'bandqr_gkb: reorth must be true, false, ''full'', ''none'' or ''partial''.'
    'bandqr_gkb', 1, {A, b, 3, 'reorth'},       'bandqr:gkb:reorth', 'bandqr_gkb: option ''reorth'' needs a value.'
    'bandqr_gkb', 1, {A, b, 3, 'tol', 1},       'bandqr:gkb:option', 'bandqr_gkb: unknown option ''tol''; the options are reorth, L, x0, nullspace, imagesize.'
    'bandqr_gkb', 1, {badHandle, b, 3},         'bandqr:gkb:A', 'bandqr_gkb: afun(x, ''notransp'') must return a double vector of 60 entries (at step 1).'
    'bandqr_gkb', 1, {nanHandle, b, 3},         'bandqr:gkb:A', 'bandqr_gkb: afun(x, ''transp'') returned values that are not finite (at step 0).'
    % Bases beyond memory (they grow as a run does, so a host's allocation
    % failure comes at a step): said as the caller's.
    'bandqr_basesMemory', 0, {badAlloc, 'bandqr_gkb', 1e6, 1e6, 1e6, true}, 'bandqr:gkb:memory', 'bandqr_gkb: Out of memory: the bases of 1000000 steps (1000000-by-1000000 and 1000000-by-1000001 doubles) cannot be had; ask for fewer steps (k).'
    'bandqr_basesMemory', 0, {badAlloc, 'bandqr_hybrid', 1e6, 1e6, 1e6, false}, 'bandqr:hybrid:memory', 'bandqr_hybrid: Out of memory: the bases of 1000000 steps (1000000-by-1000000 doubles) cannot be had; ask for fewer steps (k).'
    'bandqr_basesMemory', 0, {otherError, 'bandqr_gkb', 5, 5, 5, true}, 'bandqr:test:other', 'something else'
};
t = bandqr_checkRaises(t, cases, 'bandqr_gkb error');
end
