function [u, state] = bandqr_mrg32k3a(count, state)
%BANDQR_MRG32K3A  L'Ecuyer's MRG32k3a uniforms in exact double arithmetic, the same bits on every host.
%   STATE = BANDQR_MRG32K3A(SEED) is the start of stream SEED (an integer
%   in [0, 2^32)): the default state, every entry 12345, advanced by
%   SEED*2^127 steps, the layout of streams in L'Ecuyer, Simard, Chen and
%   Kelton, Oper. Res. 50 (2002).  STATE is 2-by-3, a row per component,
%   oldest entry first.
%   [U, STATE] = BANDQR_MRG32K3A(COUNT, STATE) gives the next COUNT uniforms
%   of the stream in (0, 1) as a column, and the state after them.
%
%   The generator (L'Ecuyer, Oper. Res. 47, 1999), m1 = 2^32 - 209 and
%   m2 = 2^32 - 22853, state (x1, x2, x3) and (y1, y2, y3):
%       p = (1403580*x2 - 810728*x1) mod m1,  x = (x2, x3, p),
%       q = (527612*y3 - 1370589*y1) mod m2,  y = (y2, y3, q),
%       u = (p - q)*c if p > q, else (p - q + m1)*c,  c = 1/(m1 + 1)
%   (c the double nearest 1/4294967088, u one rounded product).  Every
%   product is an integer below 2^53, exact in a double, and each residue
%   is exact, so the integers are those of any exact implementation.
%
%   Many uniforms are made in lanes: lane l starts l*S steps on, the state
%   times the S-th power of the recurrence's matrix (products modulo m by
%   16-bit halves, each below 2^49), and the lanes' outputs, lane after
%   lane, are the sequence in its order.

% SPDX-License-Identifier: BSD-3-Clause

persistent stride                    % the recurrences' matrices to the power 2^127
m = [4294967087; 4294944443];
A = {[0 1 0; 0 0 1; m(1) - 810728, 1403580, 0], [0 1 0; 0 0 1; m(2) - 1370589, 0, 527612]};
if nargin == 1
    seed = count;
    if isempty(stride)
        stride = A;
        for c = 1:2
            for k = 1:127
                stride{c} = matrixProduct(stride{c}, stride{c}, m(c));
            end
        end
    end
    u = 12345 * ones(2, 3);
    for c = 1:2
        u(c, :) = matrixProduct(matrixPower(stride{c}, seed, m(c)), u(c, :)', m(c))';
    end
    return;
end
if count == 0
    u = zeros(0, 1);
    return;
end
lanes = max(1, min(count, round(sqrt(count))));
steps = ceil(count / lanes);
x = lanesFrom(state(1, :)', matrixPower(A{1}, steps, m(1)), lanes, m(1));   % a column per lane
y = lanesFrom(state(2, :)', matrixPower(A{2}, steps, m(2)), lanes, m(2));
u = zeros(steps, lanes);
for i = 1:steps
    p = residue(1403580 * x(2, :) - 810728 * x(1, :), m(1));
    q = residue(527612 * y(3, :) - 1370589 * y(1, :), m(2));
    x = [x(2:3, :); p];
    y = [y(2:3, :); q];
    z = p - q;
    z(z <= 0) = z(z <= 0) + m(1);
    u(i, :) = z * (1 / 4294967088);
end
u = u(1:count)';
state = [matrixProduct(matrixPower(A{1}, count, m(1)), state(1, :)', m(1))'
         matrixProduct(matrixPower(A{2}, count, m(2)), state(2, :)', m(2))'];
end

function r = residue(v, m)
% v mod m for integers |v| < 2^53: the quotient rounded may be one off.
r = v - floor(v / m) * m;
r(r < 0) = r(r < 0) + m;
r(r >= m) = r(r >= m) - m;
end

function r = productMod(a, b, m)
% a.*b mod m for integers in [0, m), m < 2^32, by the 16-bit halves of a.
high = floor(a / 65536);
low = a - high * 65536;
r = residue(high .* b, m);
r = residue(r * 65536 + low .* b, m);
end

function C = matrixProduct(A, B, m)
% A*B mod m, A 3-by-3 and B 3-by-k.
C = residue(productMod(A(:, 1), B(1, :), m) + productMod(A(:, 2), B(2, :), m) + ...
            productMod(A(:, 3), B(3, :), m), m);
end

function P = matrixPower(A, e, m)
% A^e mod m for an integer e >= 0, by squaring.
P = eye(3);
while e > 0
    if mod(e, 2) == 1
        P = matrixProduct(P, A, m);
    end
    e = floor(e / 2);
    if e > 0
        A = matrixProduct(A, A, m);
    end
end
end

function X = lanesFrom(x, A, lanes, m)
% The columns A^l*x mod m, l = 0 .. lanes-1, by doubling the columns made.
X = x;
while size(X, 2) < lanes
    X = [X, matrixProduct(A, X, m)]; %#ok<AGROW>
    A = matrixProduct(A, A, m);
end
X = X(:, 1:lanes);
end
