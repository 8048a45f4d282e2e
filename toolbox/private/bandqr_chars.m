function varargout = bandqr_chars(varargin)
%BANDQR_CHARS  Text arguments as character rows: MATLAB strings converted.
%   [A, B, ...] = BANDQR_CHARS(A, B, ...) returns each argument, a MATLAB
%   string scalar ("lower", as current MATLAB code writes text) converted to
%   the character row it holds; anything else comes back unchanged, so that
%   the checks after it refuse what they refuse (a string array, a missing
%   string, a number).  Octave has no string class (its isstring is always
%   false): there every argument comes back as it is, and the same code
%   serves both hosts.  The toolbox functions call it once, at their entry,
%   on every argument that may be text.

% SPDX-License-Identifier: BSD-3-Clause

varargout = varargin;
for k = 1:nargin
    a = varargin{k};
    if isstring(a) && isscalar(a) && ~ismissing(a)
        varargout{k} = char(a);
    end
end
end
