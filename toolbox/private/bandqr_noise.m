function e = bandqr_noise(n, seed)
%BANDQR_NOISE  Standard normal numbers, the same in MATLAB and Octave.
%   E = BANDQR_NOISE(N, SEED): N numbers by Box-Muller from a small linear
%   congruential generator (the minimal standard, multiplier 16807)
%   started at SEED, whatever the state of the hosts' own generators.

% SPDX-License-Identifier: BSD-3-Clause

state = seed;
u = zeros(2 * n, 1);
for j = 1:2 * n
    state = mod(state * 16807, 2147483647);
    u(j) = state / 2147483647;
end
e = sqrt(-2 * log(u(1:n))) .* cos(2 * pi * u(n + 1:end));
end
