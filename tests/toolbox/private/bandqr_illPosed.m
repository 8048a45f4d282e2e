function [A, b, e, xExact, U, sv, V] = bandqr_illPosed(m, n, decades, noise, seed)
% A = U(:,1:n)*diag(sv)*V' with singular values from 1 down to
% 10^-decades, an exact solution that meets the discrete Picard condition,
% and b = A*xExact + e with ||e|| = noise*||A*xExact||, e Gaussian.  The
% same numbers in MATLAB and Octave (the orthogonal factors up to signs).

% SPDX-License-Identifier: BSD-3-Clause

[u, state] = bandqr_uniforms(m * m + n * n, seed);
[U, ~] = qr(reshape(u(1:m * m), m, m) - 0.5);
[V, ~] = qr(reshape(u(m * m + 1:end), n, n) - 0.5);
sv = 10 .^ linspace(0, -decades, n)';
A = U(:, 1:n) * diag(sv) * V';
xExact = V * (sqrt(sv) .* (1 + 0.5 * cos(1:n)'));
[u, ~] = bandqr_uniforms(2 * m, state);
e = sqrt(-2 * log(u(1:m))) .* cos(2 * pi * u(m + 1:end));
bExact = A * xExact;
e = noise * norm(bExact) / norm(e) * e;
b = bExact + e;
end
