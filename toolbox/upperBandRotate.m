function varargout = upperBandRotate(varargin)
%UPPERBANDROTATE  Apply the orthogonal factor of upperBandFactor: y = Q*x.
%   y = upperBandRotate(Q, x) returns y = Q*x, where Q is the 2n-by-2n
%   orthogonal matrix that the rotation table of upperBandFactor stands for,
%   so that Q'*[B; mu*I] = [R; 0].  It applies the transposed rotations, last row first.
%   Positions 1..n of x follow the rows of B, positions n+1..2n the damping
%   rows of mu*I.
%
%   Arguments (real double):
%       Q      (2n-1)-by-2: the rotation table of upperBandFactor.
%       x      2n-by-1, n >= 1: a column; a row is refused.
%   Output:
%       y      2n-by-1: Q*x.
%
%   x is checked before Q, since n is taken from the row count of x.  The
%   table is not checked to hold rotations.  Errors, in the order the
%   arguments are checked (Octave puts "upperBandRotate: " in front):
%       upperBandRotate requires two input arguments.
%       upperBandRotate requires one output argument.
%       x must be an (2*n)-by-1 matrix.
%       x must be a real double matrix.
%       Q must be an (2*n-1)-by-2 matrix.
%       Q must be a real double matrix.
%
%   Example:
%       gamma = [1 2]; delta = 1; mu = 1; x0 = [1; 2; 3; 4];
%       [Q, g, d] = upperBandFactor(gamma, delta, mu);
%       x = upperBandRotate(Q, upperBandRotateT(Q, x0))   % x0 again, to rounding
%
%   See also upperBandFactor, upperBandRotateT, upperBandSubst, lowerBandRotate.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'upperBandRotate is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
