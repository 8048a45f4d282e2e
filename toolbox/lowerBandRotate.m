function varargout = lowerBandRotate(varargin)
%LOWERBANDROTATE  Apply the orthogonal factor of lowerBandFactor: y = Q*x.
%   y = lowerBandRotate(Q, x) returns y = Q*x, where Q is the
%   (2n+1)-by-(2n+1) orthogonal matrix that the rotation table of
%   lowerBandFactor stands for, so that Q'*[B; mu*I] = [R; 0].  It applies
%   the transposed rotations, last row first.  Positions 1..n+1 of x follow the rows of B,
%   positions n+2..2n+1 the damping rows of mu*I.
%
%   Arguments (real double):
%       Q      2n-by-2: the rotation table of lowerBandFactor.
%       x      (2n+1)-by-1, n >= 0: a column; a row is refused.  For n = 0,
%              x is 1-by-1, Q is 0-by-2 and y = x.
%   Output:
%       y      (2n+1)-by-1: Q*x.
%
%   x is checked before Q, since n is taken from the row count of x.  The
%   table is not checked to hold rotations.  Errors, in the order the
%   arguments are checked (Octave puts "lowerBandRotate: " in front):
%       lowerBandRotate requires two input arguments.
%       lowerBandRotate requires one output argument.
%       x must be an (2*n+1)-by-1 matrix.
%       x must be a real double matrix.
%       Q must be an (2*n)-by-2 matrix.
%       Q must be a real double matrix.
%
%   Example:
%       gamma = [1 2]; delta = [1 1]; mu = 1;
%       x0 = [1; 2; 3; 0; 0];
%       [Q, g, d] = lowerBandFactor(gamma, delta, mu);
%       x = lowerBandRotate(Q, lowerBandRotateT(Q, x0))   % x0 again, to rounding
%
%   See also lowerBandFactor, lowerBandRotateT, upperBandSubst, upperBandRotate.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'lowerBandRotate is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
