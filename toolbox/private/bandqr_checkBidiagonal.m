function lower = bandqr_checkBidiagonal(caller, gamma, delta, b, shape)
%BANDQR_CHECKBIDIAGONAL  Check a bidiagonal least-squares problem's arguments.
%   LOWER = BANDQR_CHECKBIDIAGONAL(CALLER, GAMMA, DELTA, B, SHAPE) checks,
%   in this order, SHAPE ('upper' or 'lower', whatever the case, a character
%   row or a MATLAB string), then that GAMMA, DELTA and B are real double
%   vectors of finite values with the entries that SHAPE asks for (n >= 1
%   entries of GAMMA; DELTA n-1 for an upper and n for a lower B; B n and
%   n+1).  The first failure raises bandqr:<CALLER without bandqr_>:<argument>
%   with a message that says what the argument must be and what it is: its
%   count, or where the count is right its class, complexity, sparsity,
%   shape or values.  LOWER is true for 'lower'.

% SPDX-License-Identifier: BSD-3-Clause

short = regexprep(caller, '^bandqr_', '');
if ~ischar(shape)
    shape = bandqr_chars(shape);
end
if ~ischar(shape) || size(shape, 1) ~= 1 || ~any(strcmpi(shape, {'upper', 'lower'}))
    error(['bandqr:' short ':shape'], '%s: shape must be ''upper'' or ''lower''.', caller);
end
lower = strcmpi(shape, 'lower');
if lower
    sizes = {'n', 'n+1', 'a lower'};
else
    sizes = {'n-1', 'n', 'an upper'};
end
if ~isFinite(gamma, false)
    error(['bandqr:' short ':gamma'], ...
          '%s: gamma must be a real double vector of finite values with at least one entry.', caller);
end
n = numel(gamma);
extra = double(lower);
expected = n - 1 + extra;
if ~isFinite(delta, expected == 0) || numel(delta) ~= expected
    error(['bandqr:' short ':delta'], ...
          '%s: delta must be a real double vector of %d finite values (%s for %s B), not %s.', ...
          caller, expected, sizes{1}, sizes{3}, whatItIs(delta, expected));
end
if ~isFinite(b, false) || numel(b) ~= n + extra
    error(['bandqr:' short ':b'], ...
          '%s: b must be a real double vector of %d finite values (%s for %s B), not %s.', ...
          caller, n + extra, sizes{2}, sizes{3}, whatItIs(b, n + extra));
end
end

function ok = isFinite(a, emptyAllowed)
ok = isa(a, 'double') && isreal(a) && ~issparse(a) && all(isfinite(a(:))) && ...
     ((isempty(a) && emptyAllowed) || isvector(a));
end

function text = whatItIs(a, expected)
% What a vector that failed its check is: its count where that is wrong,
% else the first thing that is.
if numel(a) ~= expected
    text = sprintf('%d', numel(a));
elseif ~isa(a, 'double')
    name = class(a);
    article = 'a';
    if any(name(1) == 'aeio')
        article = 'an';
    end
    text = sprintf('%s %s array', article, name);
elseif ~isreal(a)
    text = 'a complex array';
elseif issparse(a)
    text = 'a sparse array';
elseif ~isvector(a)
    dims = strjoin(arrayfun(@num2str, size(a), 'UniformOutput', false), '-by-');
    text = ['a ' dims ' matrix'];
else
    text = 'a vector holding NaN or Inf';
end
end
