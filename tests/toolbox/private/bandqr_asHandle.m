function afun = bandqr_asHandle(A)
% The matrix A as a function handle in the afun convention of lsqr:
% afun(x, 'notransp') = A*x, afun(x, 'transp') = A'*x, each formed by the
% expression bandqr_operator forms for the matrix itself ((x'*A)' for the
% transposed product), so that a run with the handle computes the same
% products, bit for bit, whatever the host's BLAS does with A'*x.

% SPDX-License-Identifier: BSD-3-Clause

afun = @(x, flag) product(A, x, flag);
end

function y = product(A, x, flag)
if strcmp(flag, 'notransp')
    y = A * x;
else
    y = (x' * A)';
end
end
