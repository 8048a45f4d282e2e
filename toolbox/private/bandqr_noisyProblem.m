function [A, xExact, b, e] = bandqr_noisyProblem(make, level, seed)
%BANDQR_NOISYPROBLEM  A test problem with noise of a given relative level.
%   [A, XEXACT, B, E] = BANDQR_NOISYPROBLEM(MAKE, LEVEL, SEED) makes A and
%   the exact solution with [A, XEXACT] = MAKE(), and B = A*XEXACT + E with
%   the noise E from BANDQR_NOISE(rows of A, SEED) scaled to
%   norm(E) = LEVEL*norm(A*XEXACT).

% SPDX-License-Identifier: BSD-3-Clause

[A, xExact] = make();
bExact = A * xExact;
e = bandqr_noise(size(A, 1), seed);
e = level * norm(bExact) / norm(e) * e;
b = bExact + e;
end
