function t = bandqr_testTransposedProduct(t)
% The transposed products that the bidiagonalisation and the penalty use,
% A'*x, give the bits of (x'*A)' for sparse and full A, and the operator's
% A*x the bits of A*x (in Octave formed from A' for a sparse A): a
% tomography matrix, sparse matrices with empty and dense columns, full
% matrices with entries over many binades, a vector and a block of vectors.

% SPDX-License-Identifier: BSD-3-Clause

u = mod((1:4000)' * 0.6180339887498949, 1);
wide = (u - 0.5) .* 2 .^ round(40 * (u - 0.5));
tomography = bandqr_problem('tomography', 24);
sparseWide = sparse(reshape(wide(1:1200) .* (u(1:1200) > 0.7), 40, 30));
sparseWide(:, 5) = 0;
sparseWide(:, 7) = wide(1:40);
cases = {'tomography', tomography.A; ...
         'sparse, empty and dense columns', sparseWide; ...
         'full, wide entries', reshape(wide(1:3000), 60, 50); ...
         'full, one column', wide(1:70); ...
         'full, one row', wide(1:70)'};
for c = 1:size(cases, 1)
    A = cases{c, 2};
    x = wide(end - size(A, 1) + 1:end);
    op = bandqr_operator('bandqr_gkb', A, x, 1);
    ok = bandqr_sameDoubles(full(op.timesT(x)), full((x' * A)'));
    t = bandqr_check(t, ok, ['A''*x has the bits of (x''*A)'': ' cases{c, 1}]);
    v = wide(1:size(A, 2));
    ok = bandqr_sameDoubles(full(op.times(v)), full(A * v));
    t = bandqr_check(t, ok, ['the operator''s A*x has the bits of A*x: ' cases{c, 1}]);
    X = reshape(wide(1:3 * size(A, 1)), [], 3);
    ok = bandqr_sameDoubles(full(bandqr_transposedProduct(A, X)), full((X' * A)'));
    t = bandqr_check(t, ok, ['A''*X has the bits of (X''*A)'', three columns: ' cases{c, 1}]);
end
end
