function afun = bandqr_asHandle(A)
% The matrix A as a function handle in the afun convention of lsqr:
% afun(x, 'notransp') = A*x, afun(x, 'transp') = A'*x.

% SPDX-License-Identifier: BSD-3-Clause

afun = @(x, flag) product(A, x, flag);
end

function y = product(A, x, flag)
if strcmp(flag, 'notransp')
    y = A * x;
else
    y = A' * x;
end
end
