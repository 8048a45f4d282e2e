function t = bandqr_testGeneralForm(t)
% General-form Tikhonov regularisation through bandqr_gkb: the penalty
% operators against their dense matrices, the projected solutions at k = p
% against the dense general-form solution, GCV with the null space left
% out of the count against the dense GSVD, and the errors.

% SPDX-License-Identifier: BSD-3-Clause

t = testOperators(t);
t = testSolutions(t);
t = testGcv(t);
t = testErrors(t);
end

function t = testOperators(t)
% Each built-in's L, L', L^+, (L^+)' and null space against dense
% matrices written from their definitions; so are a user's matrices.
n = 9;
r = 4;
c = 5;
ones9 = ones(n, 1);
D1 = diff(eye(n));
D2 = diff(eye(n), 2);
Sparse = sparse(D2(2:end, :) + D1(3:end, :));    % 6-by-9, null space of dimension 3
Square = magic(5) + eye(5);
cases = {
    % L as given, n, imagesize, its dense matrix
    'derivative1', n, [], D1
    'DERIVATIVE2', n, [], D2
    'laplacian2d', r * c, [r c], kron(eye(c), tridiagonal(r)) + kron(tridiagonal(c), eye(r))
    'gradient2d', r * c, [r c], [kron(eye(c), diff(eye(r))); kron(diff(eye(c)), eye(r))]
    'gradient2d', 3, [3 1], diff(eye(3))
    'laplacian2d', 4, [1 4], 2 * eye(4) + tridiagonal(4)
    Sparse, n, [], full(Sparse)
    full(Sparse), n, [], full(Sparse)
    Square, 5, [], Square
    sparse(Square), 5, [], Square
};
for k = 1:size(cases, 1)
    [L, columns, imagesize, dense] = cases{k, :};
    P = bandqr_penalty('bandqr_gkb', L, columns, [], imagesize);
    I = full(eye(columns));
    J = full(eye(P.rows));
    scale = norm(pinv(dense));
    W = P.W;
    ok = P.rows == size(dense, 1) && norm(P.times(I) - dense) <= 1e-14 * norm(dense) && ...
         norm(P.timesT(J) - dense') <= 1e-14 * norm(dense) && ...
         norm(P.pinv(J) - pinv(dense)) <= 1e-13 * scale && norm(P.pinvT(I) - pinv(dense)') <= 1e-13 * scale && ...
         size(W, 2) == columns - rank(dense) && norm(W' * W - eye(size(W, 2))) <= 1e-14 && ...
         norm(dense * W) <= 1e-14 * norm(dense) && P.square == (size(W, 2) == 0 && P.rows == columns);
    t = bandqr_check(t, ok, sprintf('penalty operator %d against its dense matrix', k));
end
% The null spaces named: the constants and the linear functions.
P1 = bandqr_penalty('bandqr_gkb', 'derivative1', n, [], []);
P2 = bandqr_penalty('bandqr_gkb', 'derivative2', n, [], []);
t = bandqr_check(t, norm(P1.W * (P1.W' * ones9) - ones9) <= 1e-14 * n && ...
                    norm(P2.W * (P2.W' * (1:n)') - (1:n)') <= 1e-13 * n, 'penalty null spaces: constants, linear functions');
% A null space given is orthonormalised and used.
given = null(full(Sparse)) * [1 2 0; 0 1 0; 3 0 1];
P = bandqr_penalty('bandqr_gkb', Sparse, n, given, []);
t = bandqr_check(t, norm(P.W' * P.W - eye(3)) <= 1e-14 && norm(P.W * (P.W' * given) - given) <= 1e-13 * norm(given), ...
                 'penalty null space given');
end

function T = tridiagonal(r)
T = 2 * eye(r) - diag(ones(r - 1, 1), 1) - diag(ones(r - 1, 1), -1);
end

function t = testSolutions(t)
% With k = rank(L) steps (m >= n) the projection is exact: x mapped back
% from the bidiagonal of the standard form is the dense general-form
% solution [A; mu*L] \ [b; mu*L*x0], its residual is rho and ||L*(x - x0)||
% is eta, for every kind of L, with and without x0.
[A, b] = bandqr_illPosed(60, 40, 6, 1e-2, 11);
n = 40;
x0 = cos((1:n)' / 7);
D1 = diff(eye(n));
D2 = diff(eye(n), 2);
user = sparse(D2(1:end - 1, :));                  % null space of dimension 3
square = [D1; ones(1, n) / n];
handles = struct('solve', @(x) square \ x, 'solveT', @(x) square' \ x, 'times', @(x) square * x);
r = 5;
c = 8;
planar = {'imagesize', [r c]};
laplacian = kron(eye(c), tridiagonal(r)) + kron(tridiagonal(c), eye(r));
gradient = [kron(eye(c), diff(eye(r))); kron(diff(eye(c)), eye(r))];
afun = bandqr_asHandle(A);
cases = {
    % label, A, L, options, dense L, kind, nullity
    'derivative1', A, 'derivative1', {}, D1, 'transformed', 1
    'derivative2', A, 'derivative2', {}, D2, 'transformed', 2
    'derivative2, A a handle', afun, 'derivative2', {}, D2, 'transformed', 2
    'laplacian2d', A, 'laplacian2d', planar, laplacian, 'priorconditioned', 0
    'gradient2d', A, 'gradient2d', planar, gradient, 'transformed', 1
    'a sparse L of full row rank', A, user, {}, full(user), 'transformed', 3
    'a square L by handles', A, handles, {}, square, 'priorconditioned', 0
    'a square sparse L', A, sparse(square), {}, square, 'priorconditioned', 0
    'no L', A, [], {}, eye(n), 'standard', 0
};
for k = 1:size(cases, 1)
    [label, Ak, L, options, dense, kind, nullity] = cases{k, :};
    for guess = {[], x0}
        [g, d, beta1, V, ~, info] = bandqr_gkb(Ak, b, n + 5, 'L', L, 'x0', guess{1}, options{:});
        j = numel(g);
        form = info.form;
        mu = [1e-4 1e-2 1];
        [Y, rho, eta] = bandqr_tikhonov(g, d, [beta1; zeros(j, 1)], mu, 'lower');
        prior = guess{1};
        if isempty(prior)
            prior = zeros(n, 1);
        end
        worst = 0;
        norms = 0;
        for i = 1:numel(mu)
            x = form.back(V * Y(:, i));
            exact = [A; mu(i) * dense] \ [b; mu(i) * dense * prior];
            worst = max(worst, norm(x - exact) / norm(exact));
            norms = max([norms, abs(norm(A * x - b) - rho(i)) / rho(i), ...
                         abs(form.Lnorm(x) - eta(i)) / eta(i), ...
                         norm(x - (form.offset + form.map(V * Y(:, i)))) / norm(x)]);
        end
        ok = strcmp(form.kind, kind) && form.nullity == nullity && j == rank(dense) && ...
             worst <= 1e-8 && norms <= 1e-10;
        t = bandqr_check(t, ok, sprintf('general form, %s%s: k = p gives the dense solution', label, ...
                                        repmat(', x0', 1, ~isempty(guess{1}))));
    end
end
% c*L is the penalty of L at mu/c: the same x, bit for bit where c is a
% power of two, to rounding for c = 1e+-200, dense or sparse, nowhere the
% square of c's scale formed.
quiet = bandqr_quietChoice(); %#ok<NASGU>
for L = {D1, sparse(user)}
    x1 = bandqr_hybrid(A, b, 10, 'gcv', 'L', L{1}, 'stop', 'none');
    same = true;
    near = true;
    for c = [2^700 2^-700 2^1000 2^-1000 1e200 1e-200 1e300 1e-300]
        [x, ~, info] = bandqr_hybrid(A, b, 10, 'gcv', 'L', c * L{1}, 'stop', 'none');
        if c == pow2(round(log2(c)))
            same = same && isequal(x, x1) && info.steps == 10;
        else
            near = near && norm(x - x1) <= 1e-8 * norm(x1) && info.steps == 10;
        end
    end
    kind = {'dense', 'sparse'};
    t = bandqr_check(t, same && near, sprintf('general form, a %s L scaled by 2^+-700, 2^+-1000, 1e+-200, 1e+-300: the same x', ...
                                              kind{1 + issparse(L{1})}));
end
clear quiet
% Data that the null space of L fits exactly: no step, x = x0 + x_N.
W = [ones(n, 1), (1:n)'];
[g, ~, ~, ~, ~, info] = bandqr_gkb(A, A * W * [1; -0.5], 5, 'L', 'derivative2');
t = bandqr_check(t, isempty(g) && strcmp(info.stop, 'b') && norm(info.form.offset - W * [1; -0.5]) <= 1e-10 * n, ...
                 'general form, b = A*W*c: no step, x = x_N');
end

function t = testGcv(t)
% GCV on the bidiagonal of the standard form, with the n - p components
% in null(L) left out of the count (rows m - nullity), against the GCV
% function of the whole general-form problem from the dense GSVD,
%
%     G(mu) = ||A*x(mu) - b||^2/(m - trace of the influence matrix)^2,
%     trace = sum of c.^2./(c.^2 + mu^2*s.^2),  [~, ~, ~, C, S] = gsvd(A, L),
%
% c and s the diagonals of C'*C and S'*S (an s of 0 is a direction of
% null(L), counted 1; a sum, whatever order the host gives them in).  The minimisers agree, or, where G is flat to
% rounding, G at the two is the same to 1e-10.  Without the correction the
% choice moves.
[A, b] = bandqr_illPosed(60, 40, 6, 1e-2, 11);
[m, n] = size(A);
D2 = diff(eye(n), 2);
user = D2(1:end - 1, :);
cases = {
    'derivative2', 'derivative2', D2
    'a sparse L', sparse(user), user
};
for k = 1:size(cases, 1)
    [label, L, dense] = cases{k, :};
    [g, d, beta1, ~, ~, info] = bandqr_gkb(A, b, n, 'L', L);
    rhs = [beta1; zeros(numel(g), 1)];
    q = info.form.nullity;
    mu = bandqr_regparam(g, d, rhs, 'lower', 'gcv', 'rows', m - q);
    uncorrected = bandqr_regparam(g, d, rhs, 'lower', 'gcv', 'rows', m);
    [~, ~, ~, C, S] = gsvd(A, full(dense));
    c2 = diag(C' * C);
    s2 = diag(S' * S);
    G = @(logMu) denseGcv(A, full(dense), b, c2, s2, exp(logMu));
    grid = linspace(log(1e-8), log(10), 300);
    values = arrayfun(G, grid);
    [~, i] = min(values);
    reference = exp(fminbnd(G, grid(i - 1), grid(i + 1), optimset('TolX', 1e-12)));
    same = abs(mu - reference) <= 1e-6 * reference || G(log(mu)) <= G(log(reference)) * (1 + 1e-10);
    t = bandqr_check(t, q == n - rank(dense) && same && abs(uncorrected - reference) > 1e-3 * reference, ...
                     ['general form, GCV with the corrected count against the dense GSVD, ' label]);
end
end

function G = denseGcv(A, L, b, c2, s2, mu)
x = [A; mu * L] \ [b; zeros(size(L, 1), 1)];
G = norm(A * x - b) ^ 2 / (size(A, 1) - sum(c2 ./ (c2 + mu ^ 2 * s2))) ^ 2;
end

function t = testErrors(t)
% The options' errors, the first that fails; a failed call creates
% nothing.
[A, b] = bandqr_illPosed(30, 20, 4, 1e-2, 5);
n = 20;
D1 = diff(eye(n));
constants = A - A * ones(n) / n;                  % A*ones = 0: null(L) in null(A)
bad = struct('solve', @(x) [x; 1], 'solveT', @(x) x);
emptyA = @(x, flag) emptyTransposed(A, x, flag);
wrongA = @(x, flag) wrongProduct(A, x, flag);
what = ['bandqr_gkb: L must be a real double matrix with finite entries (full or sparse), ''derivative1'', ' ...
        '''derivative2'', ''laplacian2d'', ''gradient2d'', or a struct of function handles solve (x -> L\x) ' ...
        'and solveT (x -> L''\x).'];
cases = {
    'bandqr_gkb', 1, {A, b, 3, 'L', 'derivative3'}, 'bandqr:gkb:L', what
    'bandqr_gkb', 1, {A, b, 3, 'L', single(D1)}, 'bandqr:gkb:L', what
    'bandqr_gkb', 1, {A, b, 3, 'L', [D1; NaN(1, n)]}, 'bandqr:gkb:L', what
    'bandqr_gkb', 1, {A, b, 3, 'L', struct('solve', @(x) x)}, 'bandqr:gkb:L', what
    'bandqr_gkb', 1, {A, b, 3, 'L', {'derivative1'}}, 'bandqr:gkb:L', what
    'bandqr_gkb', 1, {A, b, 3, 'L', D1(:, 2:end)}, 'bandqr:gkb:L', 'bandqr_gkb: L must have 20 columns (the columns of A), not 19.'
    'bandqr_gkb', 1, {A, b, 3, 'L', [D1; D1]}, 'bandqr:gkb:L', 'bandqr_gkb: L must be square, or have fewer rows than columns and full row rank, not 38-by-20.'
    'bandqr_gkb', 1, {A, b, 3, 'L', [D1; ones(1, n)] * diag([zeros(1, 1), ones(1, n - 1)])}, 'bandqr:gkb:L', ...
        'bandqr_gkb: L is square but singular to working precision; give an L of full row rank and its nullspace instead.'
    'bandqr_gkb', 1, {A, b, 3, 'L', [D1(1:5, :); D1(1:5, :)]}, 'bandqr:gkb:L', 'bandqr_gkb: L must have full row rank (its 10 rows linearly independent).'
    'bandqr_gkb', 1, {A, b, 3, 'L', 'derivative2', 'x0', ones(n - 1, 1)}, 'bandqr:gkb:x0', 'bandqr_gkb: x0 must be a double vector (real or complex) of 20 finite values (the columns of A).'
    'bandqr_gkb', 1, {A, b, 3, 'x0', ones(n, 2)}, 'bandqr:gkb:x0', 'bandqr_gkb: x0 must be a double vector (real or complex) of finite values.'
    'bandqr_gkb', 1, {A, b, 3, 'x0', [ones(n - 1, 1); Inf]}, 'bandqr:gkb:x0', 'bandqr_gkb: x0 must be a double vector (real or complex) of finite values.'
    'bandqr_gkb', 1, {A, b, 3, 'L', 'derivative1', 'nullspace', ones(n, 1)}, 'bandqr:gkb:nullspace', 'bandqr_gkb: nullspace applies to an L given as a matrix with fewer rows than columns.'
    'bandqr_gkb', 1, {A, b, 3, 'nullspace', ones(n, 1)}, 'bandqr:gkb:nullspace', 'bandqr_gkb: nullspace applies to an L given as a matrix with fewer rows than columns.'
    'bandqr_gkb', 1, {A, b, 3, 'L', D1, 'nullspace', ones(n, 2)}, 'bandqr:gkb:nullspace', 'bandqr_gkb: nullspace must be a 20-by-1 matrix (the n - p = 1 vectors of the null space of L), not 20-by-2.'
    'bandqr_gkb', 1, {A, b, 3, 'L', D1, 'nullspace', (1:n)'}, 'bandqr:gkb:nullspace', 'bandqr_gkb: nullspace must be a basis of the null space of L (L*nullspace = 0, its columns independent).'
    'bandqr_gkb', 1, {A, b, 3, 'L', D1, 'nullspace', {1}}, 'bandqr:gkb:nullspace', 'bandqr_gkb: nullspace must be a real double matrix of finite values (a basis of the null space of L).'
    'bandqr_gkb', 1, {A, b, 3, 'L', 'laplacian2d'}, 'bandqr:gkb:imagesize', 'bandqr_gkb: L = ''laplacian2d'' needs ''imagesize'', [rows cols] with rows*cols = 20 (the columns of A).'
    'bandqr_gkb', 1, {A, b, 3, 'L', 'gradient2d', 'imagesize', [4 4]}, 'bandqr:gkb:imagesize', 'bandqr_gkb: L = ''gradient2d'' needs ''imagesize'', [rows cols] with rows*cols = 20 (the columns of A).'
    'bandqr_gkb', 1, {A, b, 3, 'L', 'derivative1', 'imagesize', [4 5]}, 'bandqr:gkb:imagesize', 'bandqr_gkb: imagesize applies to L = ''laplacian2d'' or ''gradient2d''.'
    'bandqr_gkb', 1, {A, b, 3, 'L', 'laplacian2d', 'imagesize', [0 5]}, 'bandqr:gkb:imagesize', 'bandqr_gkb: imagesize must be [rows cols], two positive integers.'
    'bandqr_gkb', 1, {A, b, 3, 'L', 'laplacian2d', 'imagesize', [4 5.5]}, 'bandqr:gkb:imagesize', 'bandqr_gkb: imagesize must be [rows cols], two positive integers.'
    'bandqr_gkb', 1, {A(:, 1:2), b, 3, 'L', 'derivative2'}, 'bandqr:gkb:L', 'bandqr_gkb: L = ''derivative2'' needs at least 3 columns of A.'
    'bandqr_gkb', 1, {constants, b, 3, 'L', 'derivative1'}, 'bandqr:gkb:L', 'bandqr_gkb: A is rank deficient on the null space of L (A*W has rank below its 1 columns): A and L share a null vector, and the solution is not unique.'
    'bandqr_gkb', 1, {A(1:3, :), b(1:3), 3, 'L', D1(1:15, :)}, 'bandqr:gkb:L', 'bandqr_gkb: A is rank deficient on the null space of L (A*W has rank below its 5 columns): A and L share a null vector, and the solution is not unique.'
    'bandqr_gkb', 1, {A, b, 3, 'L', bad}, 'bandqr:gkb:L', 'bandqr_gkb: L.solve(x) must return a double vector of 20 entries (in the transformation to standard form).'
    'bandqr_gkb', 1, {emptyA, b, 3, 'L', 'derivative1'}, 'bandqr:gkb:A', 'bandqr_gkb: afun(x, ''transp'') must return a nonempty double vector (in the transformation to standard form).'
    'bandqr_gkb', 1, {wrongA, b, 3, 'x0', ones(n, 1)}, 'bandqr:gkb:A', 'bandqr_gkb: afun(x, ''notransp'') must return a double vector of 30 entries (in the transformation to standard form).'
    'bandqr_gkb', 1, {A, b, 3, 'tol', 1}, 'bandqr:gkb:option', 'bandqr_gkb: unknown option ''tol''; the options are reorth, L, x0, nullspace, imagesize.'
};
t = bandqr_checkRaises(t, cases, 'general form error');
end

function y = emptyTransposed(A, x, flag)
% A handle whose products with A' are empty.
y = [];
if strcmp(flag, 'notransp')
    y = A * x;
end
end

function y = wrongProduct(A, x, flag)
% A handle whose products with A have one entry too many.
if strcmp(flag, 'notransp')
    y = [A * x; 1];
else
    y = A' * x;
end
end
