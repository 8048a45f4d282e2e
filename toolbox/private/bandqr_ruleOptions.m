function accepted = bandqr_ruleOptions(rows, complexTruth)
%BANDQR_RULEOPTIONS  The options of the rules that choose mu, for bandqr_options.
%   ACCEPTED = BANDQR_RULEOPTIONS(ROWS) gives the rows {name, default, check,
%   what} of the options that bandqr_regparam and bandqr_hybrid share; ROWS
%   is the default of 'rows' ([] for the rule's own).  bandqr_ruleSettings
%   turns the parsed options into the choice module's.  No check takes a
%   sparse or complex value, but with COMPLEXTRUTH true 'xtrue' may be
%   complex (bandqr_hybrid's, in the unknowns of A, which may be complex).

% SPDX-License-Identifier: BSD-3-Clause

accepted = {
    'noise', [], @isPositive, 'a positive finite scalar, the norm of the noise in b'
    'tau', 1, @isPositive, 'a positive finite scalar'
    'weight', [], @isWeight, 'a scalar in (0, 1]'
    'rows', rows, @isCount, 'a positive integer, the number of data'
    'range', [], @isRange, 'a vector [mu_min mu_max] with 0 < mu_min < mu_max < Inf'
    'points', 100, @isPoints, 'an integer from 3 to 1e6'
    'xtrue', [], @isVector, 'a real double vector of finite values, the true solution'};
if nargin > 1 && complexTruth
    accepted(end, 3:4) = {@isTruth, 'a double vector (real or complex) of finite values, the true solution'};
end
end

function ok = isRealScalar(v)
ok = isnumeric(v) && isreal(v) && ~issparse(v) && isscalar(v) && isfinite(v);
end

function ok = isPositive(v)
ok = isRealScalar(v) && v > 0;
end

function ok = isWeight(v)
ok = isRealScalar(v) && v > 0 && v <= 1;
end

function ok = isCount(v)
ok = isRealScalar(v) && v >= 1 && v == fix(v);
end

function ok = isPoints(v)
ok = isRealScalar(v) && v >= 3 && v <= 1e6 && v == fix(v);
end

function ok = isRange(v)
ok = isnumeric(v) && isreal(v) && ~issparse(v) && numel(v) == 2 && all(isfinite(v)) && v(1) > 0 && v(1) < v(2);
end

function ok = isTruth(v)
% x_true may be complex, as x is for complex data.
if isa(v, 'double') && ~isreal(v)
    v = [real(v(:)); imag(v(:))];
end
ok = isVector(v);
end

function ok = isVector(v)
ok = isa(v, 'double') && isreal(v) && ~issparse(v) && isvector(v) && all(isfinite(v));
end
