function [A, x, t] = bandqr_blur(m, n, sigma)
%BANDQR_BLUR  A one-dimensional Gaussian blur on [0, 1], m-by-n midpoints.
%   [A, X, T] = BANDQR_BLUR(M, N, SIGMA):
%
%       g(s) = integral over [0, 1] of K(s, t) f(t) dt,
%       K(s, t) = exp(-(s - t)^2/(2*SIGMA^2)) / (sqrt(2*pi)*SIGMA),
%
%   by the midpoint rule, A(i,j) = K(s_i, t_j)/N, s and t (T) the
%   midpoints of M and N cells.  X = f(T) for a signal with edges and a
%   smooth part: a box of height 1 on [0.15, 0.35], a ramp from 0 to 1 on
%   [0.45, 0.6], and 0.8*exp(-((t - 0.8)/0.06)^2).

% SPDX-License-Identifier: BSD-3-Clause

t = ((1:n)' - 0.5) / n;
s = ((1:m)' - 0.5) / m;
[S, T] = ndgrid(s, t);
A = exp(-(S - T) .^ 2 / (2 * sigma ^ 2)) / (sqrt(2 * pi) * sigma * n);
x = double(t >= 0.15 & t <= 0.35) + (t >= 0.45 & t <= 0.6) .* (t - 0.45) / 0.15 + ...
    0.8 * exp(-((t - 0.8) / 0.06) .^ 2);
end
