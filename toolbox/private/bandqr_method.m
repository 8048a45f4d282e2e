function method = bandqr_method(caller, method)
%BANDQR_METHOD  Check the name of a rule that chooses mu.
%   METHOD = BANDQR_METHOD(CALLER, METHOD) returns 'discrepancy', 'gcv' or
%   'lcurve', whatever the case of METHOD, and raises
%   bandqr:<CALLER without bandqr_>:method for anything else.

% SPDX-License-Identifier: BSD-3-Clause

names = {'discrepancy', 'gcv', 'lcurve'};
if ischar(method) && isrow(method)
    which = find(strcmpi(method, names), 1);
else
    which = [];
end
if isempty(which)
    error(['bandqr:' regexprep(caller, '^bandqr_', '') ':method'], ...
          '%s: method must be ''discrepancy'', ''gcv'' or ''lcurve''.', caller);
end
method = names{which};
end
