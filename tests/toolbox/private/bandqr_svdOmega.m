function omega = bandqr_svdOmega(B, beta1, m)
% The adaptive weight of weighted GCV from the dense SVD of the lower
% bidiagonal B ((j+1)-by-j), right-hand side [beta1; 0], m rows of data:
% at mu = sigma_min(B),
%   omega = m*mu^2*sum(bh.^2.*s.^2./(s.^2+mu^2).^3) /
%           (mu^2*t*sum(bh.^2.*s.^2./(s.^2+mu^2).^3)
%            + sum(s.^2./(s.^2+mu^2).^2)*(sum(mu^4*bh.^2./(s.^2+mu^2).^2) + b0^2)),
% bh = U'*[beta1; 0] over the singular vectors, b0 the part outside range(B).

% SPDX-License-Identifier: BSD-3-Clause

[U, ~, ~] = svd(full(B));
s = svd(full(B));
rhs = [beta1; zeros(size(B, 1) - 1, 1)];
bh = U' * rhs;
b0 = sum(bh(numel(s) + 1:end) .^ 2);
bh = bh(1:numel(s));
mu = min(s);
D = s .^ 2 + mu ^ 2;
a = sum(bh .^ 2 .* s .^ 2 ./ D .^ 3);
t = sum(s .^ 2 ./ D);
N = sum(mu ^ 4 * bh .^ 2 ./ D .^ 2) + b0;
omega = m * mu ^ 2 * a / (mu ^ 2 * t * a + sum(s .^ 2 ./ D .^ 2) * N);
end
