function varargout = upperBandRotateT(varargin)
%UPPERBANDROTATET  Apply the transposed orthogonal factor of upperBandFactor: y = Q'*x.
%   y = upperBandRotateT(Q, x) returns y = Q'*x, where Q is the 2n-by-2n
%   orthogonal matrix that the rotation table of upperBandFactor stands for,
%   so that Q'*[B; mu*I] = [R; 0].  It applies the rotations as stored, row 1 first.
%   Positions 1..n of x follow the rows of B, positions n+1..2n the damping
%   rows of mu*I.
%
%   Arguments (real double):
%       Q      (2n-1)-by-2: the rotation table of upperBandFactor.
%       x      2n-by-1, n >= 1: a column; a row is refused.
%   Output:
%       y      2n-by-1: Q'*x.
%
%   x is checked before Q, since n is taken from the row count of x.  The
%   table is not checked to hold rotations.  Errors, in the order the
%   arguments are checked (Octave puts "upperBandRotateT: " in front):
%       upperBandRotateT requires two input arguments.
%       upperBandRotateT requires one output argument.
%       x must be an (2*n)-by-1 matrix.
%       x must be a real double matrix.
%       Q must be an (2*n-1)-by-2 matrix.
%       Q must be a real double matrix.
%
%   Example:
%       gamma = [1 2]; delta = 1; mu = 1; b = [1; 1]; n = 2;
%       [Q, g, d] = upperBandFactor(gamma, delta, mu);
%       z = upperBandRotateT(Q, [b; zeros(n, 1)]);  % [-0.7071; 1.0660; 0.5774; -0.1741]
%
%   See also upperBandFactor, upperBandRotate, upperBandSubst, lowerBandRotateT.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'upperBandRotateT is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
