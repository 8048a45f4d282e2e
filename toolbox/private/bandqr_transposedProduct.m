function y = bandqr_transposedProduct(A, x)
% A'*x for a matrix A, full or sparse, and a vector or matrix x.
%   Written as A'*x in a function of its own: there Octave multiplies by
%   the transpose without forming it (one pass over a sparse A's columns, a
%   transposed BLAS product for a full one), where inside an anonymous
%   function A' would be formed at every call.  The bits are those of
%   (x'*A)', which sums each column's products in the same order.

% SPDX-License-Identifier: BSD-3-Clause

y = A' * x;
end
