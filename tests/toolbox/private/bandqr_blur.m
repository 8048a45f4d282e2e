function [A, x, t] = bandqr_blur(m, n, sigma)
%BANDQR_BLUR  A one-dimensional Gaussian blur on [0, 1], m-by-n, as bandqr_problem makes it.
%   [A, X, T] = BANDQR_BLUR(M, N, SIGMA): the kernel
%   exp(-(s - t)^2/(2*SIGMA^2))/(sqrt(2*pi)*SIGMA), SIGMA a width in [0, 1],
%   that is bandqr_problem('blur', N, 'dimension', 1, 'rows', M, 'sigma',
%   SIGMA*N) (whose sigma counts samples of the solution): A, the exact
%   solution X (a box, a ramp and a bump) and the points T.

% SPDX-License-Identifier: BSD-3-Clause

P = bandqr_problem('blur', n, 'dimension', 1, 'rows', m, 'sigma', sigma * n);
[A, x, t] = deal(P.A, P.x_true, P.t);
end
