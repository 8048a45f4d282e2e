function t = bandqr_checkRaises(t, cases, what)
% Each row: function, outputs requested, inputs, the error's identifier
% and its message.  The call must fail with exactly these and leave no
% output.

% SPDX-License-Identifier: BSD-3-Clause

for k = 1:size(cases, 1)
    [name, nout, args, identifier, expected] = cases{k, :};
    f = str2func(name);
    outs = cell(1, nout);
    id = '';
    message = '';
    try
        [outs{:}] = f(args{:});
    catch err
        id = err.identifier;
        message = err.message;
    end
    ok = strcmp(id, identifier) && strcmp(message, expected) && all(cellfun(@isempty, outs));
    if ~ok
        fprintf('  %s: expected %s "%s", got %s "%s"\n', name, identifier, expected, id, message);
    end
    t = bandqr_check(t, ok, sprintf('%s %d, %s', what, k, name));
end
end
