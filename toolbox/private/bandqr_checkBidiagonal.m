function lower = bandqr_checkBidiagonal(caller, gamma, delta, b, shape)
%BANDQR_CHECKBIDIAGONAL  Check a bidiagonal least-squares problem's arguments.
%   LOWER = BANDQR_CHECKBIDIAGONAL(CALLER, GAMMA, DELTA, B, SHAPE) checks,
%   in this order, SHAPE ('upper' or 'lower'), then that GAMMA, DELTA and B
%   are real double vectors of finite values with the entries that SHAPE
%   asks for (n >= 1 entries of GAMMA; DELTA n-1 for an upper and n for a
%   lower B; B n and n+1).  The first failure raises
%   bandqr:<CALLER without bandqr_>:<argument>.  LOWER is true for 'lower'.

% SPDX-License-Identifier: BSD-3-Clause

short = regexprep(caller, '^bandqr_', '');
if ~ischar(shape) || ~any(strcmp(shape, {'upper', 'lower'}))
    error(['bandqr:' short ':shape'], '%s: shape must be ''upper'' or ''lower''.', caller);
end
lower = strcmp(shape, 'lower');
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
if ~isFinite(delta, n - 1 + extra == 0) || numel(delta) ~= n - 1 + extra
    error(['bandqr:' short ':delta'], ...
          '%s: delta must be a real double vector of %d finite values (%s for %s B), not %d.', ...
          caller, n - 1 + extra, sizes{1}, sizes{3}, numel(delta));
end
if ~isFinite(b, false) || numel(b) ~= n + extra
    error(['bandqr:' short ':b'], ...
          '%s: b must be a real double vector of %d finite values (%s for %s B), not %d.', ...
          caller, n + extra, sizes{2}, sizes{3}, numel(b));
end
end

function ok = isFinite(a, emptyAllowed)
ok = isa(a, 'double') && isreal(a) && ~issparse(a) && all(isfinite(a(:))) && ...
     ((isempty(a) && emptyAllowed) || isvector(a));
end
