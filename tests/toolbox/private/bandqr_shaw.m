function [A, x, t] = bandqr_shaw(m, n)
%BANDQR_SHAW  Shaw's first-kind integral equation, m-by-n, as bandqr_problem makes it.
%   [A, X, T] = BANDQR_SHAW(M, N) is bandqr_problem('shaw', N, 'rows', M):
%   A, the exact solution X and the points T where it is sampled.

% SPDX-License-Identifier: BSD-3-Clause

P = bandqr_problem('shaw', n, 'rows', m);
[A, x, t] = deal(P.A, P.x_true, P.t);
end
