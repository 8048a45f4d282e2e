function varargout = lowerBandFactor(varargin)
%LOWERBANDFACTOR  QR factorization of [B; mu*I] for a lower bidiagonal B.
%   [Q, g, d] = lowerBandFactor(gamma, delta, mu) factors the (2n+1)-by-n
%   stacked matrix [B; mu*I], where B is the (n+1)-by-n lower bidiagonal
%   matrix with diagonal gamma and subdiagonal delta (B(i,i) = gamma(i),
%   B(i+1,i) = delta(i)), the matrix that n steps of Golub-Kahan
%   bidiagonalisation produce, with 2n plane rotations:
%
%       Q'*[B; mu*I] = [R; 0],   R = diag(g) + diag(d, 1),
%
%   R being n-by-n upper bidiagonal.  In exact arithmetic R'*R = B'*B + mu^2*I.
%   R is not normalised: its diagonal entries may be negative.
%
%   Arguments (real double; gamma and delta may be rows or columns):
%       gamma  n-by-1 or 1-by-n, n >= 1: the diagonal of B.
%       delta  n-by-1 or 1-by-n: the subdiagonal of B (n entries, also
%              when n = 1).
%       mu     1-by-1: the damping parameter.
%   Outputs:
%       Q      2n-by-2 rotation table: row k holds (c, s) of rotation k, for
%              lowerBandRotate and lowerBandRotateT.  Rows of the stacked
%              matrix numbered from 1 (B's rows 1..n+1, then the damping
%              rows n+2..2n+1), for j = 1..n row 2j-1 of Q acts on rows
%              (j, n+1+j) and row 2j on (j, j+1).
%       g      n-by-1: the diagonal of R.
%       d      (n-1)-by-1 (0-by-1 when n = 1): the superdiagonal of R.
%
%   Nothing numerical is checked: zeros, infinities and NaNs follow IEEE
%   arithmetic.  Errors, in the order the arguments are checked (Octave puts
%   "lowerBandFactor: " in front):
%       lowerBandFactor requires three input arguments.
%       lowerBandFactor requires three output arguments.
%       gamma must be an n-by-1 or a 1-by-n matrix.
%       gamma must be a real double matrix.
%       delta must be an n-by-1 or a 1-by-n matrix.
%       delta must be a real double matrix.
%       mu must be a scalar.
%       mu must be a real double matrix.
%
%   Example: the damped least-squares solution of min ||B*y-b||^2 + mu^2*||y||^2
%       gamma = [1 2]; delta = [1 1]; mu = 1; b = [1; 2; 3]; n = 2;
%       [Q, g, d] = lowerBandFactor(gamma, delta, mu);
%       z = lowerBandRotateT(Q, [b; zeros(n, 1)]);
%       y = upperBandSubst(g, d, z(1:n))        % [2/7; 15/14]
%       minimum = sum(z(n+1:end).^2)            % 79/14
%
%   See also lowerBandRotate, lowerBandRotateT, upperBandSubst,
%   upperBandFactor, bandqr_tikhonov.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'lowerBandFactor is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
