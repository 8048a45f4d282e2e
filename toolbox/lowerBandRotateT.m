function varargout = lowerBandRotateT(varargin)
%LOWERBANDROTATET  Apply the transposed orthogonal factor of lowerBandFactor: y = Q'*x.
%   y = lowerBandRotateT(Q, x) returns y = Q'*x, where Q is the
%   (2n+1)-by-(2n+1) orthogonal matrix that the rotation table of
%   lowerBandFactor stands for, so that Q'*[B; mu*I] = [R; 0].  It applies
%   the rotations as stored, row 1 first.  Positions 1..n+1 of x follow the rows of B,
%   positions n+2..2n+1 the damping rows of mu*I.
%
%   Arguments (real double):
%       Q      2n-by-2: the rotation table of lowerBandFactor.
%       x      (2n+1)-by-1, n >= 0: a column; a row is refused.  For n = 0,
%              x is 1-by-1, Q is 0-by-2 and y = x.
%   Output:
%       y      (2n+1)-by-1: Q'*x.
%
%   x is checked before Q, since n is taken from the row count of x.  The
%   table is not checked to hold rotations.  Errors, in the order the
%   arguments are checked (Octave puts "lowerBandRotateT: " in front):
%       lowerBandRotateT requires two input arguments.
%       lowerBandRotateT requires one output argument.
%       x must be an (2*n+1)-by-1 matrix.
%       x must be a real double matrix.
%       Q must be an (2*n)-by-2 matrix.
%       Q must be a real double matrix.
%
%   Example:
%       gamma = [1 2]; delta = [1 1]; mu = 1; b = [1; 2; 3]; n = 2;
%       [Q, g, d] = lowerBandFactor(gamma, delta, mu);
%       z = lowerBandRotateT(Q, [b; zeros(n, 1)]);  % [-1.7321; 2.3146; 2.1757; 0.7071; -0.6396]
%
%   See also lowerBandFactor, lowerBandRotate, upperBandSubst, upperBandRotateT.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'lowerBandRotateT is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
