function D = bandqr_denseGeneralForm(A, b, L)
%BANDQR_DENSEGENERALFORM  Dense general-form Tikhonov on the whole problem, for any mu.
%   D = BANDQR_DENSEGENERALFORM(A, B, L) prepares, for a dense m-by-n A, the
%   data B and a p-by-n L of full row rank (p <= n, full or sparse, with
%   A*W of full column rank for W a basis of null(L)), the solutions of
%
%       minimise ||A*x - b||^2 + mu^2*||L*x||^2
%
%   for any mu > 0, by the standard-form transformation done densely: from
%   the SVD of L, L^+ and an orthonormal basis W of null(L); the QR
%   factorisation A*W = Q0*R0; the part of x in null(L) that the data fix
%   without penalty, x_N = W*(R0\(Q0'*b)); the projector P = I - Q0*Q0'
%   that leaves the rest of the data; the standard-form problem
%   Abar = P*A*L^+, bbar = P*b with its SVD Abar = Ub*diag(s)*Vb'; and
%   x(mu) = x_N + (I - W*(R0\(Q0'*A)))*L^+*ybar(mu), ybar(mu) =
%   Vb*(s.*(Ub'*bbar)./(s.^2 + mu^2)).  Then ||L*x|| = ||ybar|| and
%   A*x - b = Abar*ybar - bbar.  L = speye(n) is standard form.
%
%   D.solve(mu)   n-by-numel(mu): x(mu) for each mu of the vector mu.
%   D.rho(mu), D.eta(mu)   ||A*x(mu) - b|| and ||L*x(mu)||, row vectors.
%   D.best(xTrue) [mu, error]: the mu of the least relative error
%                 ||x(mu) - xTrue||/||xTrue||, on 400 points log-spaced
%                 over [max(s(end), 1e-16*s(1))/10, 10*s(1)] (s of Abar), refined by fminbnd
%                 in log mu between the best point's neighbours.
%   D.s, D.beta   the singular values of Abar and Ub'*bbar, D.outside the
%                 square of the part of bbar outside range(Abar): the rules
%                 of the whole problem follow from them as from an SVD of A
%                 (bandqr_svdRule with S = D.s, BETA = [D.beta;
%                 sqrt(D.outside)], M = m - D.nullity).  D.nullity = n - p.
%
%   A reference for the demo and the tests: O(n^3) once, O(n*p) a mu.  It
%   shares no code with bandqr_generalForm, which does the same
%   transformation implicitly.

% SPDX-License-Identifier: BSD-3-Clause

[m, n] = size(A);
L = full(L);
p = size(L, 1);
[UL, SL, VL] = svd(L);
sL = diag(SL);
Lpinv = VL(:, 1:p) * (UL' ./ sL);             % L^+ = V1*inv(S)*U'
W = VL(:, p + 1:n);
if isempty(W)
    Q0 = zeros(m, 0);
    xN = zeros(n, 1);
    oblique = Lpinv;
else
    [Q0, R0] = qr(A * W, 0);
    xN = W * (R0 \ (Q0' * b));
    oblique = Lpinv - W * (R0 \ (Q0' * (A * Lpinv)));   % L_A^+ = (I - W*(A*W)^+*A)*L^+
end
project = @(v) v - Q0 * (Q0' * v);
Abar = project(A * Lpinv);
bbar = project(b);
[Ub, S, Vb] = svd(Abar, 'econ');
s = diag(S);
beta = Ub' * bbar;
outside = max(0, norm(bbar) ^ 2 - norm(beta) ^ 2);   % bbar outside range(Abar)
M = oblique * Vb;

D = struct('s', s, 'beta', beta, 'outside', outside, 'nullity', n - p);
D.solve = @(mu) xN + M * (s .* beta ./ (s .^ 2 + mu(:)' .^ 2));
D.eta = @(mu) sqrt(sum((s .* beta ./ (s .^ 2 + mu(:)' .^ 2)) .^ 2, 1));
D.rho = @(mu) sqrt(sum((mu(:)' .^ 2 .* beta ./ (s .^ 2 + mu(:)' .^ 2)) .^ 2, 1) + outside);
D.best = @(xTrue) bestMu(D.solve, xTrue, s);
end

function [mu, err] = bestMu(solve, xTrue, s)
relError = @(mu) sqrt(sum((solve(mu) - xTrue(:)) .^ 2, 1)) / norm(xTrue);
grid = logspace(log10(max(s(end), 1e-16 * s(1)) / 10), log10(10 * s(1)), 400);
errors = relError(grid);
[~, i] = min(errors);
lo = log(grid(max(i - 1, 1)));
hi = log(grid(min(i + 1, end)));
logMu = fminbnd(@(t) relError(exp(t)), lo, hi, optimset('TolX', 1e-10, 'Display', 'off'));
mu = exp(logMu);
err = relError(mu);
if errors(i) < err
    mu = grid(i);
    err = errors(i);
end
end
