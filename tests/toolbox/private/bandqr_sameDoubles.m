function same = bandqr_sameDoubles(a, b)
% The same size and the same doubles bit for bit; NaN matches any NaN.

% SPDX-License-Identifier: BSD-3-Clause

same = isa(a, 'double') && isa(b, 'double') && isequal(size(a), size(b));
if same
    a = a(:);
    b = b(:);
    nan = isnan(a);
    same = isequal(nan, isnan(b)) && ...
           isequal(typecast(a(~nan), 'uint64'), typecast(b(~nan), 'uint64'));
end
end
