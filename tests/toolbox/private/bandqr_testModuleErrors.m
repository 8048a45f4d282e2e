function t = bandqr_testModuleErrors(t)
% A module's error, raised again by the toolbox function that called it,
% carries the identifier bandqr:<function>:<argument> and the module's
% message unchanged: the argument read from the message in either host's
% form, the hosts' out-of-memory errors as memory, the toolbox's own errors
% untouched.

% SPDX-License-Identifier: BSD-3-Clause

rows = {
    % identifier, message (as the host gives it), the identifier raised
    '', 'mu must hold finite values >= 0.',                               'bandqr:f:mu'
    '', 'lowerBandTikhonov: mu must hold finite values >= 0.',            'bandqr:f:mu'
    '', 'Q must be an (2*n)-by-2 matrix.',                                'bandqr:f:Q'
    '', 'upperBandRegparam: options.noise must be a positive scalar.',    'bandqr:f:noise'
    '', 'lowerBandTikhonov requires six input arguments.',                'bandqr:f:nargin'
    '', 'upperBandFactor: upperBandFactor requires three output arguments.', 'bandqr:f:nargout'
    '', 'lowerBandTikhonov: lowerBandTikhonov could not start its threads.', 'bandqr:f:threads'
    '', 'Out of memory.',                                                 'bandqr:f:memory'
    '', 'lowerBandTikhonov: failed to allocate 1632001408 bytes of memory', 'bandqr:f:memory'
    'MATLAB:nomem', 'Out of memory. Type "help memory" for your options.', 'bandqr:f:memory'
    'Octave:bad-alloc', 'out of memory or dimension too large for Octave''s index type', 'bandqr:f:memory'
    '', 'something no argument explains',                                 'bandqr:f:module'
    'bandqr:f:gamma', 'bandqr_f: gamma must be a real double vector.',    'bandqr:f:gamma'
};
for r = 1:size(rows, 1)
    [identifier, message, expected] = rows{r, :};
    try
        error(struct('message', message, 'identifier', identifier));
    catch original
    end
    id = '';
    got = '';
    try
        bandqr_moduleError('bandqr_f', original);
    catch err
        id = err.identifier;
        got = err.message;
    end
    t = bandqr_check(t, strcmp(id, expected) && strcmp(got, message), ...
                     sprintf('module error %d: "%s" as %s (got %s "%s")', r, message, expected, id, got));
end

% Through bandqr_tikhonov: a sweep whose Y (10^6-by-4*10^4) no machine
% holds fails in the module before anything is made; the toolbox raises
% that message as bandqr:tikhonov:memory.
n = 1e6;
k = 4e4;
args = {ones(n, 1), 0.5 * ones(n, 1), ones(n + 1, 1), linspace(0, 1, k)};
direct = '';
try
    [Y, rho, eta, trace, dEta2] = lowerBandTikhonov(args{:}, double(1:k), 0); %#ok<ASGLU>
catch err
    direct = err.message;
end
cases = {'bandqr_tikhonov', 3, [args, {'lower'}], 'bandqr:tikhonov:memory', direct};
t = bandqr_check(t, ~isempty(strfind(direct, 'Out of memory.')), 'the module refuses a sweep beyond the machine');
t = bandqr_checkRaises(t, cases, 'bandqr_tikhonov, a module error');
end
