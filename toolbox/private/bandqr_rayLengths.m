function A = bandqr_rayLengths(n, angles, detectors)
%BANDQR_RAYLENGTHS  Parallel-beam projection matrix: the lengths of rays through the pixels of an n-by-n image.
%   A = BANDQR_RAYLENGTHS(N, ANGLES, DETECTORS): the image covers [0, N]^2,
%   pixels of side 1, pixel (r, c) the square [c-1, c] x [N-r, N-r+1]
%   (row 1 at the top), numbered r + (c-1)*N.  For each angle theta of
%   ANGLES (degrees) and each detector j = 1 .. DETECTORS, the ray is the
%   line through the image's centre shifted by p_j = (j - (DETECTORS+1)/2)*d,
%   d = sqrt(2)*N/DETECTORS (the detectors span the image's diagonal),
%   along its normal (cos theta, sin theta), in the direction
%   (-sin theta, cos theta); its row is j + (k-1)*DETECTORS for the k-th
%   angle.  A(row, pixel) is the length of the ray inside the pixel
%   (Siddon, Med. Phys. 12, 1985: the ray's parameters where it crosses
%   the grid lines x = 0..N and y = 0..N, sorted, give its segments).  A
%   is sparse, (numel(ANGLES)*DETECTORS)-by-N^2; a row sums to the length
%   of its ray's chord through the square.

% SPDX-License-Identifier: BSD-3-Clause

spacing = sqrt(2) * n / detectors;
p = ((1:detectors)' - (detectors + 1) / 2) * spacing;
lines = 0:n;
rows = cell(numel(angles), 1);
cols = rows;
vals = rows;
for k = 1:numel(angles)
    c = cosd(angles(k));
    s = sind(angles(k));
    x0 = n / 2 + p * c;               % the point of each ray nearest the centre
    y0 = n / 2 + p * s;
    dx = -s;
    dy = c;
    % The parameter interval inside the square, and the crossings.
    [low, high, tx] = slab(x0, dx, n, lines);
    [lowY, highY, ty] = slab(y0, dy, n, lines);
    low = max(low, lowY);
    high = min(high, highY);
    tau = [tx, ty, low, high];
    outside = bsxfun(@lt, tau, low) | bsxfun(@gt, tau, high);
    lowest = repmat(low, 1, size(tau, 2));
    tau(outside) = lowest(outside);
    tau = sort(tau, 2);
    lengths = diff(tau, 1, 2);
    middle = (tau(:, 1:end - 1) + tau(:, 2:end)) / 2;
    kept = lengths > 1e-13 * n;
    ray = repmat((1:detectors)', 1, size(lengths, 2));
    column = min(n, max(1, floor(bsxfun(@plus, x0, dx * middle)) + 1));
    row = min(n, max(1, n - floor(bsxfun(@plus, y0, dy * middle))));
    % As columns: with one detector the arrays are rows, and so would be
    % what logical indexing takes from them.
    [r, c, v] = deal(ray(kept), row(kept) + (column(kept) - 1) * n, lengths(kept));
    rows{k} = r(:) + (k - 1) * detectors;
    cols{k} = c(:);
    vals{k} = v(:);
end
A = sparse(vertcat(rows{:}), vertcat(cols{:}), vertcat(vals{:}), numel(angles) * detectors, n * n);
end

function [low, high, t] = slab(z0, dz, n, lines)
% The parameters where z0 + t*dz lies in [0, n], and where it crosses the
% lines (all of the ray's parameters for dz = 0: the interval is the
% whole line or empty, and there are no crossings).
if dz == 0
    inside = z0 >= 0 & z0 <= n;
    low = -Inf(size(z0));
    high = Inf(size(z0));
    low(~inside) = Inf;
    high(~inside) = -Inf;
    t = zeros(numel(z0), 0);
    return;
end
t = bsxfun(@minus, lines, z0) / dz;
low = min(t(:, 1), t(:, end));
high = max(t(:, 1), t(:, end));
end
