function y = bandqr_timesPow2(v, e)
% v.*2.^e exactly, rounded once as C's ldexp rounds (to a subnormal, to 0 or
% to an infinity where the result leaves the normal range), the same in
% MATLAB and Octave; +-0, +-Inf and NaN come back unchanged.  (Two-argument
% pow2 is ldexp in MATLAB but v.*2.^e in Octave, where 0*2^3000 is NaN and
% a subnormal result is rounded twice.)

% SPDX-License-Identifier: BSD-3-Clause

y = v;
scaled = isfinite(v) & v ~= 0;
[f, x] = log2(v(scaled));            % v = f*2^x, 0.5 <= |f| < 1
t = x + e;
% f*2^(t - s) is a normal double, so exact; only the product with 2^s rounds.
s = 1000 * ((t >= 1000) - (t <= -1000));
y(scaled) = (f .* 2 .^ (t - s)) .* 2 .^ s;
end
