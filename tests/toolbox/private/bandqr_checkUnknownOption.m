function t = bandqr_checkUnknownOption(t, caller, args, option)
% A call of CALLER with ARGS that holds the option name OPTION, which
% CALLER does not take, fails with a message that names it first; the
% identifier is bandqr:<CALLER without bandqr_>: and the name or 'option'.

% SPDX-License-Identifier: BSD-3-Clause

short = caller(8:end);
id = '';
message = '';
try
    feval(caller, args{:});
catch err
    [id, message] = deal(err.identifier, err.message);
end
start = sprintf('%s: unknown option ''%s''', caller, option);
ok = any(strcmp(id, {['bandqr:' short ':' option], ['bandqr:' short ':option']})) && ...
     strncmp(message, start, numel(start));
if ~ok
    fprintf('  %s: expected "%s...", got %s "%s"\n', caller, start, id, message);
end
t = bandqr_check(t, ok, sprintf('%s refuses the option %s', caller, option));
end
