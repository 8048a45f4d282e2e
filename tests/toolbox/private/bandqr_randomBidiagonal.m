function [gamma, deltaUpper, deltaLower] = bandqr_randomBidiagonal(n, seed)
% A well-conditioned bidiagonal: |gamma| in [2, 3], delta in [-1, 1].

% SPDX-License-Identifier: BSD-3-Clause

[u, state] = bandqr_uniforms(2 * n, 7919 * seed);
signs = 2 * (u(1:n) > 0.5) - 1;
gamma = (2 + u(n + 1:2 * n)) .* signs;
[v, ~] = bandqr_uniforms(n, state);
deltaLower = 2 * v - 1;
deltaUpper = deltaLower(1:n - 1);
gamma = gamma(:)';
deltaLower = deltaLower(:)';
deltaUpper = deltaUpper(:)';
end
