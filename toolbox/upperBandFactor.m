function varargout = upperBandFactor(varargin)
%UPPERBANDFACTOR  QR factorization of [B; mu*I] for an upper bidiagonal B.
%   [Q, g, d] = upperBandFactor(gamma, delta, mu) factors the 2n-by-n stacked
%   matrix [B; mu*I], where B is the n-by-n upper bidiagonal matrix with
%   diagonal gamma and superdiagonal delta (B(i,i) = gamma(i),
%   B(i,i+1) = delta(i)), with 2n-1 plane rotations:
%
%       Q'*[B; mu*I] = [R; 0],   R = diag(g) + diag(d, 1),
%
%   R being n-by-n upper bidiagonal.  In exact arithmetic R'*R = B'*B + mu^2*I.
%   R is not normalised: its diagonal entries may be negative.
%
%   Arguments (real double; gamma and delta may be rows or columns):
%       gamma  n-by-1 or 1-by-n, n >= 1: the diagonal of B.
%       delta  (n-1)-by-1 or 1-by-(n-1): the superdiagonal of B.  When n = 1
%              it is neither examined nor read, so [] will do.
%       mu     1-by-1: the damping parameter.
%   Outputs:
%       Q      (2n-1)-by-2 rotation table: row k holds (c, s) of rotation k,
%              for upperBandRotate and upperBandRotateT.  Rows of the
%              stacked matrix numbered from 1 (B's rows 1..n, then the
%              damping rows n+1..2n), row 1 of Q acts on rows (1, n+1), and
%              for j = 2..n row 2j-2 on (n+j, n+j-1), row 2j-1 on (j, n+j).
%       g      n-by-1: the diagonal of R.
%       d      (n-1)-by-1 (0-by-1 when n = 1): the superdiagonal of R.
%
%   Nothing numerical is checked: zeros, infinities and NaNs follow IEEE
%   arithmetic.  Errors, in the order the arguments are checked (Octave puts
%   "upperBandFactor: " in front):
%       upperBandFactor requires three input arguments.
%       upperBandFactor requires three output arguments.
%       gamma must be an n-by-1 or a 1-by-n matrix.
%       gamma must be a real double matrix.
%       delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.
%       delta must be a real double matrix.
%       mu must be a scalar.
%       mu must be a real double matrix.
%
%   Example: the damped least-squares solution of min ||B*y-b||^2 + mu^2*||y||^2
%       gamma = [1 2]; delta = 1; mu = 1; b = [1; 1]; n = 2;
%       [Q, g, d] = upperBandFactor(gamma, delta, mu);
%       z = upperBandRotateT(Q, [b; zeros(n, 1)]);
%       y = upperBandSubst(g, d, z(1:n))        % [3/11; 5/11]
%
%   See also upperBandRotate, upperBandRotateT, upperBandSubst,
%   lowerBandFactor, bandqr_tikhonov.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'upperBandFactor is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
