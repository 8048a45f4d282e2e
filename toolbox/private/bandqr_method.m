function m = bandqr_method(caller, method)
%BANDQR_METHOD  Check a rule that chooses mu: its name, or a fixed mu.
%   M = BANDQR_METHOD(CALLER, METHOD) returns a struct: name (one of
%   'wgcv', 'gcv', 'modgcv', 'discrepancy', 'lcurve', 'optimal', whatever
%   the case of METHOD, or 'fixed' for a nonnegative finite scalar METHOD),
%   rule (the choice module's rule: 'modgcv' is its 'gcv' with other rows)
%   and mu (the fixed mu, else []).  Anything else raises
%   bandqr:<CALLER without bandqr_>:method.

% SPDX-License-Identifier: BSD-3-Clause

names = {'wgcv', 'gcv', 'modgcv', 'discrepancy', 'lcurve', 'optimal'};
if ~ischar(method) && ~isnumeric(method)
    method = bandqr_chars(method);
end
if ischar(method) && isrow(method)
    which = find(strcmpi(method, names), 1);
    if ~isempty(which)
        rule = names{which};
        if which == 3
            rule = 'gcv';
        end
        m = struct('name', names{which}, 'rule', rule, 'mu', []);
        return;
    end
elseif isnumeric(method) && isreal(method) && ~issparse(method) && isscalar(method) && ...
        isfinite(method) && method >= 0
    m = struct('name', 'fixed', 'rule', 'fixed', 'mu', double(method));
    return;
end
error(['bandqr:' regexprep(caller, '^bandqr_', '') ':method'], ...
      '%s: method must be ''wgcv'', ''gcv'', ''modgcv'', ''discrepancy'', ''lcurve'', ''optimal'' or a fixed mu >= 0.', ...
      caller);
end
