function varargout = upperBandSubst(varargin)
%UPPERBANDSUBST  Solve B*y = b for a square upper bidiagonal B.
%   y = upperBandSubst(gamma, delta, b) solves B*y = b by back substitution, last entry first,
%   where B is the n-by-n upper bidiagonal matrix with diagonal gamma and
%   superdiagonal delta (B(i,i) = gamma(i), B(i,i+1) = delta(i)).
%   With the diagonal g and superdiagonal d of R from upperBandFactor or
%   lowerBandFactor it is the last step of the damped least-squares solve.
%   There is no pivoting and no test for a zero diagonal entry: a zero
%   divisor gives an infinity or a NaN, as IEEE arithmetic says.
%
%   Arguments (real double; gamma and delta may be rows or columns):
%       gamma  n-by-1 or 1-by-n, n >= 1: the diagonal of B.
%       delta  (n-1)-by-1 or 1-by-(n-1): the superdiagonal of B.  When n = 1
%              it is neither examined nor read, so [] will do.
%       b      n-by-1: the right-hand side, a column; a row is refused.
%   Output:
%       y      n-by-1: the solution.
%
%   Errors, in the order the arguments are checked (Octave puts
%   "upperBandSubst: " in front):
%       upperBandSubst requires three input arguments.
%       upperBandSubst requires one output argument.
%       gamma must be an n-by-1 or a 1-by-n matrix.
%       gamma must be a real double matrix.
%       delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.
%       delta must be a real double matrix.
%       b must be an n-by-1 matrix.
%       b must be a real double matrix.
%
%   Example:
%       y = upperBandSubst([2 4 5], [1 2], [3; 14; 10])   % [0.25; 2.5; 2]
%
%   See also lowerBandSubst, upperBandFactor, lowerBandFactor, bandqr_tikhonov.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'upperBandSubst is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
