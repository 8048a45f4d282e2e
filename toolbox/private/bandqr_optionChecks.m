function checks = bandqr_optionChecks()
%BANDQR_OPTIONCHECKS  The checks of option values, one per kind of the option table.
%   CHECKS = BANDQR_OPTIONCHECKS() is a struct with a field per kind of
%   bandqrOptions ('positive', 'interval', 'integer', ...), each a handle
%   OK = CHECK(V, ROW) that is true where V is a valid value of an option
%   of that kind, ROW being the option's element of the table (its bounds
%   low, high, lowOpen, highOpen and its words as a cell row).  Scalars
%   must be real, finite, numeric and full; texts match in any case.
%   bandqr_optionRows puts them into the rows of bandqr_options.

% SPDX-License-Identifier: BSD-3-Clause

checks = struct('positive', @isPositive, 'interval', @isInterval, 'integer', @isInteger, ...
                'range', @isRange, 'realVector', @isRealVector, 'vector', @isVector, ...
                'text', @isText, 'switchOrText', @isSwitchOrText, 'penalty', @isPenalty, ...
                'guess', @isGuess, 'basis', @isBasis, 'imageSize', @isImageSize, ...
                'selection', @isSelection);
end

function ok = isRealScalar(v)
ok = isnumeric(v) && isreal(v) && ~issparse(v) && isscalar(v) && isfinite(v);
end

function ok = isPositive(v, ~)
ok = isRealScalar(v) && v > 0;
end

function ok = isInterval(v, row)
ok = isRealScalar(v);
if ok
    if row.lowOpen
        ok = v > row.low;
    else
        ok = v >= row.low;
    end
end
if ok
    if row.highOpen
        ok = v < row.high;
    else
        ok = v <= row.high;
    end
end
end

function ok = isInteger(v, row)
ok = isRealScalar(v) && v >= row.low && v <= row.high && v == fix(v);
end

function ok = isRange(v, ~)
ok = isnumeric(v) && isreal(v) && ~issparse(v) && numel(v) == 2 && all(isfinite(v)) && v(1) > 0 && v(1) < v(2);
end

function ok = isRealVector(v, ~)
ok = isa(v, 'double') && isreal(v) && ~issparse(v) && isvector(v) && all(isfinite(v));
end

function ok = isVector(v, ~)
% Real or complex, as x is for complex data.
if isa(v, 'double') && ~isreal(v)
    v = [real(v(:)); imag(v(:))];
end
ok = isRealVector(v);
end

function ok = isText(v, row)
ok = ischar(v) && size(v, 1) == 1 && any(strcmpi(v, row.words));
end

function ok = isSwitchOrText(v, row)
if isa(v, 'string') && isscalar(v)
    v = char(v);
end
ok = ((islogical(v) || isnumeric(v)) && isreal(v) && isscalar(v) && (v == 0 || v == 1)) || isText(v, row);
end

function ok = isPenalty(v, row)
if isa(v, 'string') && isscalar(v)
    v = char(v);
end
if ischar(v)
    ok = isText(v, row);
elseif isstruct(v)
    ok = isscalar(v) && isfield(v, 'solve') && isfield(v, 'solveT') && ...
         isa(v.solve, 'function_handle') && isa(v.solveT, 'function_handle') && ...
         (~isfield(v, 'times') || isa(v.times, 'function_handle'));
else
    ok = (isnumeric(v) && isempty(v)) || isFiniteMatrix(v);
end
end

function ok = isGuess(v, ~)
% x0 may be complex, as x is for complex data: its parts side by side.
w = v;
if isa(w, 'double') && ~isreal(w)
    w = [real(w), imag(w)];
end
ok = (isnumeric(v) && isempty(v)) || (isFiniteMatrix(w) && ~issparse(v) && isvector(v));
end

function ok = isBasis(v, ~)
ok = (isnumeric(v) && isempty(v)) || isFiniteMatrix(v);
end

function ok = isImageSize(v, ~)
ok = (isnumeric(v) && isempty(v)) || ...
     (isnumeric(v) && isreal(v) && numel(v) == 2 && all(isfinite(v(:))) && all(v(:) >= 1) && all(v(:) == fix(v(:))));
end

function ok = isSelection(v, row)
% One of the words, or indices (positive integers; their bound is checked
% by the function, which knows numel(mu)).
if ischar(v)
    ok = isText(v, row);
    return;
end
ok = isnumeric(v) && isreal(v) && ~issparse(v) && (isempty(v) || isvector(v)) && ...
     all(v(:) >= 1 & v(:) == fix(v(:)));
end

function ok = isFiniteMatrix(v)
ok = isa(v, 'double') && isreal(v) && ismatrix(v) && ~isempty(v);
if ok
    if issparse(v)
        ok = all(isfinite(nonzeros(v)));
    else
        ok = all(isfinite(v(:)));
    end
end
end
