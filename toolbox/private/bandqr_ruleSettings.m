function o = bandqr_ruleSettings(opts, method)
%BANDQR_RULESETTINGS  The parsed rule options as the choice module's options.
%   O = BANDQR_RULESETTINGS(OPTS, METHOD) takes the struct that
%   bandqr_options made from the option table's rows and the rule of
%   bandqr_method, and gives the options struct of lowerBandRegparam and
%   upperBandRegparam: target = tau*noise (with a noise), weight and rows
%   where given, range, points, mu for a fixed mu, all as full doubles.

% SPDX-License-Identifier: BSD-3-Clause

o = struct('points', double(opts.points));
if ~isempty(opts.noise)
    o.target = double(opts.tau) * double(opts.noise);
end
if ~isempty(opts.weight)
    o.weight = double(opts.weight);
end
if ~isempty(opts.rows)
    o.rows = double(opts.rows);
end
if ~isempty(opts.range)
    o.range = reshape(double(opts.range), 1, 2);
end
if strcmp(method.name, 'fixed')
    o.mu = method.mu;
end
end
