function t = bandqr_check(t, ok, label)
% Counts a check of bandqr_test and its helpers: passed, or failed with its label printed.
% SPDX-License-Identifier: BSD-3-Clause

if ok
    t.passed = t.passed + 1;
else
    t.failed = t.failed + 1;
    fprintf('FAILED: %s\n', label);
end
end
