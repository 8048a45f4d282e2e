function X = bandqr_sheppLogan(n)
%BANDQR_SHEPPLOGAN  The modified Shepp-Logan head phantom, n-by-n pixels.
%   X = BANDQR_SHEPPLOGAN(N): the sum of ten ellipses, each adding its
%   value inside it, evaluated at the pixel centres of [-1, 1]^2 (row 1 at
%   the top, y = 1; column 1 at the left, x = -1).  The ellipses of Shepp
%   and Logan (IEEE Trans. Nucl. Sci. 21, 1974) with the higher contrast of
%   Toft (The Radon Transform, PhD thesis, DTU, 1996): values from 0 to 1.

% SPDX-License-Identifier: BSD-3-Clause

% value, half-axes a and b, centre (x0, y0), rotation in degrees
ellipses = [
     1.0  0.69   0.92   0     0      0
    -0.8  0.6624 0.874  0    -0.0184 0
    -0.2  0.11   0.31   0.22  0    -18
    -0.2  0.16   0.41  -0.22  0     18
     0.1  0.21   0.25   0     0.35   0
     0.1  0.046  0.046  0     0.1    0
     0.1  0.046  0.046  0    -0.1    0
     0.1  0.046  0.023 -0.08 -0.605  0
     0.1  0.023  0.023  0    -0.606  0
     0.1  0.023  0.046  0.06 -0.605  0];
centres = ((1:n) - 0.5) / n * 2 - 1;
[x, y] = meshgrid(centres, -centres);
X = zeros(n);
for k = 1:size(ellipses, 1)
    e = ellipses(k, :);
    c = cosd(e(6));
    s = sind(e(6));
    u = (x - e(4)) * c + (y - e(5)) * s;
    v = -(x - e(4)) * s + (y - e(5)) * c;
    inside = (u / e(2)) .^ 2 + (v / e(3)) .^ 2 <= 1;
    X(inside) = X(inside) + e(1);
end
end
