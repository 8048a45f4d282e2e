function [u, state] = bandqr_uniforms(count, state)
% Uniform numbers in [0, 1) from a small linear congruential generator, so
% that the cases are the same in MATLAB and Octave, whatever their own
% generators' state.

% SPDX-License-Identifier: BSD-3-Clause

u = zeros(count, 1);
for k = 1:count
    state = mod(state * 16807, 2147483647);
    u(k) = state / 2147483647;
end
end
