function [A, xExact, b, e] = bandqr_noisyProblem(make, level, seed)
%BANDQR_NOISYPROBLEM  A test problem with noise of a given relative level.
%   [A, XEXACT, B, E] = BANDQR_NOISYPROBLEM(MAKE, LEVEL, SEED) makes A and
%   the exact solution with [A, XEXACT] = MAKE(), and B = A*XEXACT + E with
%   the noise E of bandqr_noise(A*XEXACT, LEVEL, SEED), norm(E) =
%   LEVEL*norm(A*XEXACT).

% SPDX-License-Identifier: BSD-3-Clause

[A, xExact] = make();
[b, ~, e] = bandqr_noise(A * xExact, level, seed);
end
