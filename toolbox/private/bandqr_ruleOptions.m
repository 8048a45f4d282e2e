function accepted = bandqr_ruleOptions(rows)
%BANDQR_RULEOPTIONS  The options of the rules that choose mu, for bandqr_options.
%   ACCEPTED = BANDQR_RULEOPTIONS(ROWS) gives the rows {name, default, check,
%   what} of the options that bandqr_regparam and bandqr_hybrid share;
%   ROWS is the default of 'rows'.  After parsing, bandqr_ruleSettings
%   turns them into the settings of bandqr_choose.

% SPDX-License-Identifier: BSD-3-Clause

accepted = {
    'noise', [], @(v) isPositive(v), 'a positive finite scalar, the norm of the noise in b'
    'tau', 1, @(v) isPositive(v), 'a positive finite scalar'
    'weight', 1, @(v) isRealScalar(v) && v > 0 && v <= 1, 'a scalar in (0, 1]'
    'rows', rows, @(v) isPositive(v) && v == fix(v), 'a positive integer, the number of data'
    'range', [], @isRange, 'a vector [mu_min mu_max] with 0 < mu_min < mu_max < Inf'
    'points', 100, @(v) isRealScalar(v) && v >= 3 && v <= 1e6 && v == fix(v), 'an integer from 3 to 1e6'};
end

function ok = isRealScalar(v)
ok = isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v);
end

function ok = isPositive(v)
ok = isRealScalar(v) && v > 0;
end

function ok = isRange(v)
ok = isnumeric(v) && isreal(v) && numel(v) == 2 && all(isfinite(v)) && v(1) > 0 && v(1) < v(2);
end
