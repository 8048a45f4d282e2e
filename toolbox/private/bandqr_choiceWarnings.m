function bandqr_choiceWarnings(caller, info, method)
%BANDQR_CHOICEWARNINGS  Warn where a choice of mu means little or may lie beyond the grid.
%   BANDQR_CHOICEWARNINGS(CALLER, INFO, METHOD) raises the warning
%   bandqr:<CALLER without bandqr_>:flat where INFO.flat (the rule's
%   function within 1% of its best over more than half the grid) and
%   bandqr:<...>:edge where INFO.edge (the choice on the grid's first or
%   last point, or a root beyond it).  Each can be turned off with
%   warning('off', id).

% SPDX-License-Identifier: BSD-3-Clause

short = regexprep(caller, '^bandqr_', '');
if info.flat
    warning(['bandqr:' short ':flat'], ...
            ['%s: the %s function is flat to within 1%% over more than half of the grid, so its ' ...
             'choice mu = %.3g means little (info.flat).'], caller, method, info.chosen);
end
if info.edge
    warning(['bandqr:' short ':edge'], ...
            ['%s: the %s choice mu = %.3g lies on the edge of the grid [%.3g, %.3g] or beyond; the ' ...
             'rule''s optimum may lie outside it (info.edge; widen ''range'').'], caller, method, ...
            info.chosen, info.mu(1), info.mu(end));
end
end
