function bandqr_basesMemory(err, caller, n, m, columns, keepU)
%BANDQR_BASESMEMORY  Raise the caller's memory error where the bases of a bidiagonalisation cannot be had.
%   BANDQR_BASESMEMORY(ERR, CALLER, N, M, COLUMNS, KEEPU) rethrows ERR, the
%   error of allocating V (N-by-COLUMNS) and, with KEEPU, U (M-by-COLUMNS+1),
%   as bandqr:<caller>:memory where it is the host's out-of-memory error, and
%   as it is otherwise.

% SPDX-License-Identifier: BSD-3-Clause

if any(strcmp(err.identifier, {'MATLAB:nomem', 'MATLAB:array:SizeLimitExceeded', 'MATLAB:pmaxsize', ...
                               'Octave:bad-alloc'})) || ~isempty(regexpi(err.message, 'out of memory', 'once'))
    bases = sprintf('%d-by-%d', n, columns);
    if keepU
        bases = sprintf('%s and %d-by-%d', bases, m, columns + 1);
    end
    error(['bandqr:' regexprep(caller, '^bandqr_', '') ':memory'], ...
          '%s: Out of memory: the bases of %d steps (%s doubles) cannot be had; ask for fewer steps (k).', ...
          caller, columns, bases);
end
rethrow(err);
end
