function [V, U] = bandqr_bases(caller, V, U, n, m, columns, keepU)
%BANDQR_BASES  The bases of a bidiagonalisation grown to COLUMNS steps.
%   [V, U] = BANDQR_BASES(CALLER, V, U, N, M, COLUMNS, KEEPU) makes V
%   N-by-COLUMNS and, with KEEPU, U M-by-COLUMNS+1, keeping the columns they
%   hold and zeros beyond (V without columns: both made anew, U then zero);
%   without KEEPU, U is returned as it is.  The bases grow by doubling, so
%   that a long most of steps allocates only what the run uses.  Bases beyond
%   memory raise bandqr:<caller>:memory, naming their sizes
%   (bandqr_basesMemory); another error of the allocation is rethrown.

% SPDX-License-Identifier: BSD-3-Clause

try
    if size(V, 2) == 0
        V = zeros(n, columns);
        if keepU
            U = zeros(m, columns + 1);
        end
    else
        V(n, columns) = 0;
        if keepU
            U(m, columns + 1) = 0;
        end
    end
catch err
    bandqr_basesMemory(err, caller, n, m, columns, keepU);
end
end
