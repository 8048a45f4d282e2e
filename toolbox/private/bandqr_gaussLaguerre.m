function [t, logWeight] = bandqr_gaussLaguerre(n)
%BANDQR_GAUSSLAGUERRE  Nodes and scaled weights of n-point Gauss-Laguerre quadrature.
%   [T, LOGWEIGHT] = BANDQR_GAUSSLAGUERRE(N): the rule
%
%       integral from 0 to Inf of exp(-t) g(t) dt ~ sum_j w_j g(T_j)
%
%   exact for polynomials g of degree < 2N, T ascending, and LOGWEIGHT =
%   log(w_j) + T_j, the logarithms of the weights for an integrand without
%   the factor exp(-t) (those weights over- or underflow for N beyond
%   about 180).  T: the eigenvalues of the Jacobi matrix, diagonal 2k - 1
%   and off-diagonal k (Golub and Welsch, Math. Comp. 23, 1969), then two
%   Newton steps on the Laguerre polynomial L_N; the weights from
%   w_j = T_j/((N + 1)^2 L_(N+1)(T_j)^2), the polynomials evaluated by
%   their three-term recurrence with a running power-of-two scale.

% SPDX-License-Identifier: BSD-3-Clause

k = (1:n - 1)';
J = diag(2 * (1:n)' - 1) + diag(k, 1) + diag(k, -1);
t = sort(eig(J));
for newton = 1:2
    [L, Lprevious] = laguerre(n, t);
    t = t - t .* L ./ (n * (L - Lprevious));            % L_n' = n (L_n - L_(n-1))/t
end
[Lnext, ~, logScale] = laguerre(n + 1, t);
logWeight = log(t) - 2 * log(n + 1) - 2 * (log(abs(Lnext)) + logScale) + t;
end

function [L, Lprevious, logScale] = laguerre(n, t)
% L_n(t) and L_(n-1)(t), both times exp(-logScale), by
% (k + 1) L_(k+1) = (2k + 1 - t) L_k - k L_(k-1), L_0 = 1, L_1 = 1 - t.
Lprevious = ones(size(t));
L = 1 - t;
logScale = zeros(size(t));
for k = 1:n - 1
    next = ((2 * k + 1 - t) .* L - k * Lprevious) / (k + 1);
    Lprevious = L;
    L = next;
    big = abs(L) > 2 ^ 500;
    L(big) = L(big) * 2 ^ -500;
    Lprevious(big) = Lprevious(big) * 2 ^ -500;
    logScale(big) = logScale(big) + 500 * log(2);
end
end
