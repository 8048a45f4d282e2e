function c = bandqr_svdCurves(sv, beta, m, mu, weight)
% rho, eta, t, mB - t (here the sum of mu^2/(s^2 + mu^2)), G, the
% curvature and the speed |d(log rho, log eta)/d(log mu)| of the Tikhonov
% solutions of A = U*diag(sv)*V' for b with
% U'*b = beta, at each mu, from the singular values.

% SPDX-License-Identifier: BSD-3-Clause

n = numel(sv);
mu = mu(:)';
D = sv .^ 2 + mu .^ 2;
beta = beta(:);
perp = sum(beta(n + 1:end) .^ 2);
top = beta(1:n);
c.rho = sqrt(sum((mu .^ 2 ./ D) .^ 2 .* top .^ 2, 1) + perp)';
c.eta = sqrt(sum((sv .* top ./ D) .^ 2, 1))';
c.t = sum(sv .^ 2 ./ D, 1)';
c.residual = sum(mu .^ 2 ./ D, 1)';
c.gcv = c.rho .^ 2 ./ ((m - weight * n) + weight * c.residual) .^ 2;
dEta2 = -4 * mu' .* sum(sv .^ 2 .* top .^ 2 ./ D .^ 3, 1)';
U = -mu' .^ 3 .* dEta2 ./ (2 * c.rho .^ 2);
V = -mu' .* dEta2 ./ (2 * c.eta .^ 2);
c.curvature = 2 * U .* V .* (1 - U - V) ./ (U .^ 2 + V .^ 2) .^ 1.5;
c.speed = hypot(U, V);
end
