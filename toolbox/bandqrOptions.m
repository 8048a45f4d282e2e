function varargout = bandqrOptions(varargin)
%BANDQROPTIONS  The table of the name-value options of the bandqr functions.
%   T = bandqrOptions() returns a 1-by-N struct array, one element per
%   option of bandqr_hybrid, bandqr_regparam, bandqr_tikhonov and
%   bandqr_gkb (and of their Python counterparts), with the fields
%       name         the option's name ('noise', 'tau', ...)
%       kind         what its value must be, one of 'positive' (a finite
%                    scalar > 0), 'interval' (a finite scalar from low to
%                    high, an end excluded where lowOpen or highOpen is 1),
%                    'integer' (an integral scalar from low to high; above a
%                    cap > 0 it means no more than cap), 'range' ([mu_min
%                    mu_max], 0 < mu_min < mu_max < Inf), 'realVector',
%                    'vector' (real or complex), 'text' (one of words, in
%                    any case), 'switchOrText' (true, false or one of
%                    words), 'penalty', 'guess', 'basis', 'imageSize',
%                    'selection' (indices or one of words)
%       default      its default: a number, a text, or [] where the
%                    function decides (defaultKind 'none')
%       defaultKind  'none', 'number', 'text' or 'logical' (default 0 or 1)
%       low, high    the bounds of 'interval' and 'integer' (high may be Inf)
%       lowOpen, highOpen, cap
%       words        the words of a text value, comma-separated ('' none)
%       functions    the functions that take it, comma-separated, without
%                    the prefix bandqr_ ('hybrid,regparam')
%       hosts        where: 'matlab,python' or 'python' (MATLAB and Octave
%                    alike are 'matlab')
%       what         what a value must be, as the error messages say it:
%                    "<function>: <name> must be <what>."
%       whatPython   the same line in Python's messages
%   An option whose kind or line differ between functions has an element
%   for each (xtrue: real in bandqr_regparam, real or complex in
%   bandqr_hybrid).  The toolbox reads the table once per session.
%
%   Errors (Octave puts "bandqrOptions: " in front):
%       bandqrOptions requires zero input arguments.
%       bandqrOptions requires one output argument.
%
%   Example:
%       T = bandqrOptions();
%       T(strcmp({T.name}, 'points'))     % an integer from 3 to 1e6, default 100
%
%   See also bandqr_hybrid, bandqr_regparam, bandqr_tikhonov, bandqr_gkb.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'bandqrOptions is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
