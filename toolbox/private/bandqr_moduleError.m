function bandqr_moduleError(caller, err)
%BANDQR_MODULEERROR  Raise a module's error again with a bandqr identifier.
%   BANDQR_MODULEERROR(CALLER, ERR) raises the error ERR, caught around a
%   call of a compiled module by the toolbox function CALLER (its full name,
%   as 'bandqr_tikhonov'), again with the identifier
%   bandqr:<CALLER without bandqr_>:<argument> and its message unchanged.
%   The modules raise their errors with mexErrMsgTxt, which gives them no
%   identifier (MATLAB's is empty; Octave puts "<module>: " in front of the
%   message), so that a user could not catch them by identifier as the
%   toolbox's own.  The argument is read from the message, which begins
%   with the argument's name or with the module's:
%
%       <name> must ...                     <name> (the last part of a.b)
%       <module> requires ... input ...     nargin
%       <module> requires ... output ...    nargout
%       <module> could not start its ...    threads
%       Out of memory. (and the hosts' own  memory
%       messages and identifiers for it)
%       anything else                       module
%
%   An error that already has a bandqr identifier (a check of the toolbox
%   function's own) is raised again unchanged.

% SPDX-License-Identifier: BSD-3-Clause

if strncmp(err.identifier, 'bandqr:', 7)
    rethrow(err);
end
text = regexprep(err.message, '^[A-Za-z]\w*: ', '', 'once');
memory = {'MATLAB:nomem', 'MATLAB:array:SizeLimitExceeded', 'MATLAB:pmaxsize', 'Octave:bad-alloc'};
words = regexp(text, '^([A-Za-z][\w.]*) (must|requires|could not start) ', 'tokens', 'once');
if any(strcmp(err.identifier, memory)) || ~isempty(regexpi(text, 'out of memory|failed to allocate', 'once'))
    argument = 'memory';
elseif isempty(words)
    argument = 'module';
elseif strcmp(words{2}, 'must')
    argument = regexprep(words{1}, '^.*\.', '');
elseif strcmp(words{2}, 'requires')
    if isempty(strfind(text, ' output argument'))
        argument = 'nargin';
    else
        argument = 'nargout';
    end
else
    argument = 'threads';
end
rethrow(struct('message', err.message, ...
               'identifier', ['bandqr:' regexprep(caller, '^bandqr_', '') ':' argument], ...
               'stack', err.stack));
end
