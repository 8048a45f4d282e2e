function r = bandqr_relative(a, b)
% The largest relative difference of two vectors, entry by entry.

% SPDX-License-Identifier: BSD-3-Clause

r = max(abs(a(:) - b(:)) ./ abs(b(:)));
end
