function restore = bandqr_quietChoice()
%BANDQR_QUIETCHOICE Turn off the choice's flat and edge warnings until the result is cleared.
%   restore = bandqr_quietChoice() turns off bandqr:regparam:flat,
%   bandqr:regparam:edge, bandqr:hybrid:flat, bandqr:hybrid:edge and the
%   hybrid's run warnings (unattained, maxsteps, collapse, fitted), and
%   returns an onCleanup object that puts the warning states back when it
%   goes out of scope; the tests and benchmarks that sweep many problems
%   keep it for the length of the function.
%
%   Example:
%       restore = bandqr_quietChoice();
%       clear restore

% SPDX-License-Identifier: BSD-3-Clause

saved = warning();
restore = onCleanup(@() warning(saved));
ids = {'bandqr:regparam:flat', 'bandqr:regparam:edge', 'bandqr:hybrid:flat', 'bandqr:hybrid:edge', ...
       'bandqr:hybrid:unattained', 'bandqr:hybrid:maxsteps', 'bandqr:hybrid:collapse', 'bandqr:hybrid:fitted'};
for i = 1:numel(ids)
    warning('off', ids{i});
end
end
