function t = bandqr_testComplex(t)
% Complex A and b in bandqr_gkb and bandqr_hybrid: the bidiagonalisation in
% complex arithmetic with real gamma and delta, against the dense damped
% solution, the real 2n-by-2n embedding and dense general-form solutions.

% SPDX-License-Identifier: BSD-3-Clause

m = 60;
n = 40;
[R, b0] = bandqr_illPosed(m, n, 6, 1e-3, 24);
[S, b1] = bandqr_illPosed(m, n, 6, 1e-3, 25);
A = R + 1i * S;
b = b0 + 1i * b1;
mu = 3e-3;
rel = @(x, y) norm(x(:) - y(:)) / norm(y(:));
dense = (A' * A + mu ^ 2 * eye(n)) \ (A' * b);

[gamma, delta, beta1, V, U, info] = bandqr_gkb(A, b, n);
B = spdiags([gamma, delta], [0 -1], n + 1, n);
t = bandqr_check(t, isreal(gamma) && isreal(delta) && all(gamma > 0) && all(delta >= 0) && ~isreal(V) && ...
          norm(V' * V - eye(n)) <= 1e-13 && norm(A * V - U * B) <= 1e-13 * norm(A) && ...
          norm(beta1 * U(:, 1) - b) <= 1e-14 * norm(b) && info.steps == n, ...
          'complex A: gamma and delta real, V''*V = I, A*V = U*B');

kinds = {A, sparse(A), bandqr_asHandle(A)};
names = {'full', 'sparse', 'a function handle'};
for c = 1:numel(kinds)
    x = bandqr_hybrid(kinds{c}, b, n, mu, 'stop', 'none');
    t = bandqr_check(t, ~isreal(x) && rel(x, dense) <= 1e-10, ...
              sprintf('complex A (%s): k = n with a fixed mu is the damped solution', names{c}));
end
E = [real(A), -imag(A); imag(A), real(A)];
x = bandqr_hybrid(A, b, n, mu, 'stop', 'none');
xe = bandqr_hybrid(E, [real(b); imag(b)], 2 * n, mu, 'stop', 'none');
t = bandqr_check(t, rel(x, xe(1:n) + 1i * xe(n + 1:end)) <= 1e-12, 'complex A: the real 2n-by-2n embedding''s solution');

% Every rule, with the identities of its run; the optimal rule's error is
% that of the complex x.
xtrue = exp(2i * pi * (0:n - 1)' / n);
bt = A * xtrue + 1e-3 * (b0 / norm(b0));
methods = {'wgcv', 'gcv', 'discrepancy', 'lcurve', 'optimal'};
ok = true;
restore = bandqr_quietChoice();
for c = 1:numel(methods)
    [x, ~, io] = bandqr_hybrid(A, bt, 30, methods{c}, 'xtrue', xtrue, 'noise', 1.01e-3);
    j = io.best;
    ok = ok && ~isreal(x) && abs(norm(A * x - bt) - io.rho(j)) <= 1e-9 * io.rho(j) && ...
         abs(norm(x) - io.eta(j)) <= 1e-9 * io.eta(j) && abs(io.error(j) - rel(x, xtrue)) <= 1e-9 * io.error(j);
end
clear restore
t = bandqr_check(t, ok, 'complex A: every rule''s x has the rho, eta and error of its step');

D = diff(eye(n));
x0 = (0.5 + 0.25i) * ones(n, 1);
penalties = {'derivative1', D, sparse(D)};
ok = true;
for c = 1:numel(penalties)
    x = bandqr_hybrid(A, b, n, mu, 'L', penalties{c}, 'x0', x0, 'stop', 'none');
    ok = ok && rel(x, [A; mu * D] \ [b; mu * D * x0]) <= 1e-9;
end
T = @(k) 2 * eye(k) - diag(ones(k - 1, 1), 1) - diag(ones(k - 1, 1), -1);
Lap = kron(eye(8), T(5)) + kron(T(8), eye(5));
x = bandqr_hybrid(A, b, n, mu, 'L', 'laplacian2d', 'imagesize', [5 8], 'stop', 'none');
ok = ok && rel(x, [A; mu * Lap] \ [b; zeros(n, 1)]) <= 1e-9;
t = bandqr_check(t, ok, 'complex A: general form, built-in, dense and sparse L, and x0, are the dense solutions');
end
