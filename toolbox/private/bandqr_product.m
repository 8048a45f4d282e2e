function y = bandqr_product(f, x, rows, what, where, caller, option)
%BANDQR_PRODUCT  One product with a user's function, its result checked.
%   Y = BANDQR_PRODUCT(F, X, ROWS, WHAT, WHERE, CALLER, OPTION) returns
%   Y = F(X) as a column.  Y must be a double vector (real or complex, not
%   sparse) of
%   ROWS entries (any nonempty count where ROWS is NaN) with finite values;
%   else bandqr:<CALLER without bandqr_>:<OPTION> is raised, its message
%   naming the function as WHAT (as 'afun(x, ''transp'')') and the moment
%   as WHERE: a step number (0 before the first step) or a text.

% SPDX-License-Identifier: BSD-3-Clause

y = f(x);
if ~isa(y, 'double') || issparse(y) || ~isvector(y) || ...
        (~isnan(rows) && numel(y) ~= rows) || isempty(y)
    if isnan(rows)
        shape = 'a nonempty double vector';
    else
        shape = sprintf('a double vector of %d entries', rows);
    end
    error(['bandqr:' caller(8:end) ':' option], '%s: %s must return %s (%s).', ...
          caller, what, shape, moment(where));
end
y = y(:);
if ~all(isfinite(y))
    error(['bandqr:' caller(8:end) ':' option], '%s: %s returned values that are not finite (%s).', ...
          caller, what, moment(where));
end
end

function text = moment(where)
if ischar(where)
    text = where;
else
    text = sprintf('at step %d', where);
end
end
