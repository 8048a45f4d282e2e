function [A, x, t] = bandqr_shaw(m, n)
%BANDQR_SHAW  Shaw's first-kind integral equation, discretised on m-by-n midpoints.
%   [A, X, T] = BANDQR_SHAW(M, N): for s, t in [-pi/2, pi/2],
%
%       g(s) = integral of K(s, t) f(t) dt,
%       K(s, t) = (cos(s) + cos(t))^2 * (sin(u)/u)^2,  u = pi*(sin(s) + sin(t)),
%       f(t) = 2*exp(-6*(t - 0.8)^2) + exp(-2*(t + 0.5)^2),
%
%   (C. B. Shaw, Jr., J. Math. Anal. Appl. 37, 1972) by the midpoint rule:
%   A(i,j) = h*K(s_i, t_j), h = pi/N, s on the midpoints of M cells and t
%   (T) on those of N cells of [-pi/2, pi/2]; X = f(T).

% SPDX-License-Identifier: BSD-3-Clause

h = pi / n;
t = -pi / 2 + ((1:n)' - 0.5) * h;
s = -pi / 2 + ((1:m)' - 0.5) * (pi / m);
[S, T] = ndgrid(s, t);
u = pi * (sin(S) + sin(T));
sinc2 = ones(m, n);                  % the limit 1 where u = 0
nonzero = u ~= 0;
sinc2(nonzero) = (sin(u(nonzero)) ./ u(nonzero)) .^ 2;
A = h * (cos(S) + cos(T)) .^ 2 .* sinc2;
x = 2 * exp(-6 * (t - 0.8) .^ 2) + exp(-2 * (t + 0.5) .^ 2);
end
