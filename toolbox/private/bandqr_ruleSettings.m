function o = bandqr_ruleSettings(opts)
%BANDQR_RULESETTINGS  The parsed rule options as doubles, with the target tau*noise.
%   O = BANDQR_RULESETTINGS(OPTS) takes the struct that bandqr_options made
%   from bandqr_ruleOptions' rows and gives the struct bandqr_choose reads:
%   noise, tau, weight, rows, range (1-by-2 or []), points, and target =
%   tau*noise ([] without a noise).

% SPDX-License-Identifier: BSD-3-Clause

o.noise = double(opts.noise);
o.tau = double(opts.tau);
o.weight = double(opts.weight);
o.rows = double(opts.rows);
o.range = reshape(double(opts.range), 1, []);
o.points = double(opts.points);
if isempty(o.noise)
    o.target = [];
else
    o.target = o.tau * o.noise;
end
end
