function rows = bandqr_generalFormOptions()
%BANDQR_GENERALFORMOPTIONS  The options of general-form regularisation, for bandqr_options.
%   ROWS = BANDQR_GENERALFORMOPTIONS() gives the rows {name, default, check,
%   what} of the options that bandqr_generalForm takes:
%
%       'L'          [] (none), a real double matrix (full or sparse) with
%                    finite entries, a built-in's name ('derivative1',
%                    'derivative2', 'laplacian2d', 'gradient2d', in any
%                    case), or a struct with function handles solve (x ->
%                    L\x) and solveT (x -> L'\x), optionally times (x ->
%                    L*x);
%       'x0'         [] or a real double vector of finite values;
%       'nullspace'  [] or a real double matrix of finite values;
%       'imagesize'  [] or [rows cols], positive integers.
%
%   Their sizes against A are checked by bandqr_generalForm.

% SPDX-License-Identifier: BSD-3-Clause

rows = {
    'L', [], @isPenalty, ['a real double matrix with finite entries (full or sparse), ''derivative1'', ' ...
                          '''derivative2'', ''laplacian2d'', ''gradient2d'', or a struct of function handles ' ...
                          'solve (x -> L\x) and solveT (x -> L''\x)']
    'x0', [], @isGuess, 'a double vector (real or complex) of finite values'
    'nullspace', [], @isBasis, 'a real double matrix of finite values (a basis of the null space of L)'
    'imagesize', [], @isImageSize, '[rows cols], two positive integers'
};
end

function ok = isPenalty(v)
if isa(v, 'string') && isscalar(v)
    v = char(v);
end
if ischar(v)
    ok = size(v, 1) == 1 && any(strcmpi(v, {'derivative1', 'derivative2', 'laplacian2d', 'gradient2d'}));
elseif isstruct(v)
    ok = isscalar(v) && isfield(v, 'solve') && isfield(v, 'solveT') && ...
         isa(v.solve, 'function_handle') && isa(v.solveT, 'function_handle') && ...
         (~isfield(v, 'times') || isa(v.times, 'function_handle'));
else
    ok = (isnumeric(v) && isempty(v)) || isFiniteMatrix(v);
end
end

function ok = isGuess(v)
% x0 may be complex, as x is for complex data.
ok = (isnumeric(v) && isempty(v)) || (isFiniteMatrix(complexPart(v)) && ~issparse(v) && isvector(v));
end

function v = complexPart(v)
% A complex double array as its real and imaginary parts side by side, for the real checks.
if isa(v, 'double') && ~isreal(v)
    v = [real(v), imag(v)];
end
end

function ok = isBasis(v)
ok = (isnumeric(v) && isempty(v)) || isFiniteMatrix(v);
end

function ok = isImageSize(v)
ok = (isnumeric(v) && isempty(v)) || ...
     (isnumeric(v) && isreal(v) && numel(v) == 2 && all(isfinite(v(:))) && all(v(:) >= 1) && all(v(:) == fix(v(:))));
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
