function [mu, c] = bandqr_svdRule(method, s, beta, m, options)
%BANDQR_SVDRULE  A rule's mu for the whole problem, from the SVD of A.
%   [MU, C] = BANDQR_SVDRULE(METHOD, S, BETA, M, OPTIONS): A = U*diag(S)*V'
%   with S its n singular values and BETA = U'*b (all m entries, so that
%   the part of b outside the range of A counts in rho), M the rows of A.
%   METHOD is 'discrepancy', 'gcv', 'lcurve' or 'best'; OPTIONS a struct
%   with noise, tau and weight (for 'best': xcoef = V'*xExact).  For the
%   Tikhonov solution x(mu) = V*(S.*BETA(1:n)./(S.^2 + mu^2)):
%
%       rho^2 = sum((mu^2./(S.^2 + mu^2)).^2.*BETA(1:n).^2) + sum(BETA(n+1:m).^2),
%       eta^2 = sum((S.*BETA(1:n)./(S.^2 + mu^2)).^2),
%       t     = sum(S.^2./(S.^2 + mu^2)),
%       G     = rho^2/((M - w*n) + w*sum(mu^2./(S.^2 + mu^2)))^2,
%
%   the curvature from d(eta^2)/d(mu) = -4*mu*sum(S.^2.*BETA.^2./(S.^2 + mu^2).^3).
%   'best' minimises ||x(mu) - xExact||.  Each is searched on 400 points
%   from S(1)*1e-14 to S(1) (the L-curve from max(S(n), S(1)*1e-14)),
%   then refined: fminbnd in log mu between the best point's neighbours,
%   fzero for the discrepancy.  C is the curves on that grid.

% SPDX-License-Identifier: BSD-3-Clause

grid = 10 .^ linspace(log10(s(1)) - 14, log10(s(1)), 400)';
c = curves(s, beta, m, grid, options);
settings = optimset('TolX', 1e-12, 'Display', 'off');
switch method
    case 'discrepancy'
        target = options.tau * options.noise;
        i = find(c.rho <= target, 1, 'last');
        f = @(x) log(field(s, beta, m, exp(x), options, 'rho') / target);
        mu = exp(fzero(f, log(grid([i, i + 1])), optimset('TolX', 1e-15)));
        return;
    case 'gcv'
        values = c.gcv;
        allowed = true(size(grid));
    case 'lcurve'
        values = -c.curvature;
        allowed = grid >= s(end);
    otherwise
        values = c.error;
        allowed = true(size(grid));
end
candidates = find(allowed & isfinite(values));
[~, best] = min(values(candidates));
i = candidates(best);
names = struct('gcv', 'gcv', 'lcurve', 'curvature', 'best', 'error');
sign = 1 - 2 * strcmp(method, 'lcurve');
g = @(x) sign * field(s, beta, m, exp(log(grid(i)) + x), options, names.(method));
left = log(grid(max(i - 1, 1))) - log(grid(i));
right = log(grid(min(i + 1, end))) - log(grid(i));
mu = exp(log(grid(i)) + fminbnd(g, left, right, settings));
end

function v = field(s, beta, m, mu, options, name)
c = curves(s, beta, m, mu, options);
v = c.(name);
end

function c = curves(s, beta, m, mu, options)
n = numel(s);
mu = mu(:)';
D = s .^ 2 + mu .^ 2;
top = beta(1:n);
perp = sum(beta(n + 1:end) .^ 2);
c.rho = sqrt(sum((mu .^ 2 ./ D) .^ 2 .* top .^ 2, 1) + perp)';
c.eta = sqrt(sum((s .* top ./ D) .^ 2, 1))';
c.t = sum(s .^ 2 ./ D, 1)';
w = 1;
if isfield(options, 'weight') && ~isempty(options.weight)
    w = options.weight;
end
c.gcv = c.rho .^ 2 ./ ((m - w * n) + w * sum(mu .^ 2 ./ D, 1)') .^ 2;
dEta2 = -4 * mu' .* sum(s .^ 2 .* top .^ 2 ./ D .^ 3, 1)';
U = -mu' .^ 3 .* dEta2 ./ (2 * c.rho .^ 2);
V = -mu' .* dEta2 ./ (2 * c.eta .^ 2);
c.curvature = 2 * U .* V .* (1 - U - V) ./ (U .^ 2 + V .^ 2) .^ 1.5;
if isfield(options, 'xcoef')
    c.error = sqrt(sum((s .* top ./ D - options.xcoef) .^ 2, 1))';
end
end
