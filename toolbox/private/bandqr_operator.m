function [op, b, k] = bandqr_operator(caller, A, b, k)
%BANDQR_OPERATOR  Check the A, b and k of a bidiagonalisation and wrap A.
%   [OP, B, K] = BANDQR_OPERATOR(CALLER, A, B, K) checks, in this order,
%   that A is a double matrix (real or complex, full or sparse) with finite
%   entries or a function handle, that B is a double vector (real or
%   complex) of finite values with
%   one entry per row of A, and that K is a positive integer; the first
%   failure raises bandqr:<CALLER without bandqr_>:<argument>.  B comes
%   back as a column, K as a double.
%
%   OP is a struct: OP.m, the rows (numel(B)); OP.n, the columns (NaN for a
%   function handle until the first product tells it); OP.times(x) = A*x
%   and OP.timesT(x) = A'*x (the conjugate transpose: complex A and b run
%   the same recurrence in complex arithmetic; in Octave a sparse A's A*x
%   is formed from a copy of A', with the same bits); OP.handle, true for a
%   function handle, whose products bandqr_bidiagonalise checks as they come.

% SPDX-License-Identifier: BSD-3-Clause

short = regexprep(caller, '^bandqr_', '');
isHandle = isa(A, 'function_handle');
if ~isHandle
    if ~isa(A, 'double') || ndims(A) ~= 2 || isempty(A)
        error(['bandqr:' short ':A'], ...
              '%s: A must be a nonempty double matrix (real or complex, full or sparse) or a function handle afun(x, ''notransp'' or ''transp'').', ...
              caller);
    end
    if issparse(A)
        finite = all(isfinite(nonzeros(A)));
    else
        finite = all(isfinite(A(:)));
    end
    if ~finite
        error(['bandqr:' short ':A'], '%s: A must have finite entries.', caller);
    end
end
if isHandle
    rows = 'at least one entry';
    fits = isa(b, 'double') && ~isempty(b);
else
    rows = sprintf('%d entries (the rows of A)', size(A, 1));
    fits = isa(b, 'double') && numel(b) == size(A, 1);
end
if ~fits || issparse(b) || ~isvector(b) || ~all(isfinite(b))
    error(['bandqr:' short ':b'], '%s: b must be a double vector (real or complex) of finite values with %s.', ...
          caller, rows);
end
b = b(:);
if ~isnumeric(k) || ~isreal(k) || ~isscalar(k) || ~isfinite(k) || k < 1 || k ~= fix(k)
    error(['bandqr:' short ':k'], '%s: k must be a positive integer (the number of steps).', caller);
end
k = double(k);

op.m = numel(b);
op.handle = isHandle;
if isHandle
    op.n = NaN;
    op.times = @(x) A(x, 'notransp');
    op.timesT = @(x) A(x, 'transp');
else
    op.n = size(A, 2);
    op.matrix = A;   % for bandqr_bidiagonalise's products without a call
    op.times = @(x) A * x;
    op.timesT = @(x) bandqr_transposedProduct(A, x);
    if issparse(A) && exist('OCTAVE_VERSION', 'builtin') ~= 0
        % Octave forms a sparse A*x column by column, scattering into the
        % result, and A'*x as one dot product per column, about four times
        % faster; both sum each entry's products in the order of the
        % columns of A, so A*x is formed as (A')'*x with the same bits.
        At = A';
        op.times = @(x) bandqr_transposedProduct(At, x);
    end
end
end
