function t = bandqr_testSweepAtZero(t)
% d(eta^2)/d(mu) = -4*mu*||R^-T*y||^2 at mu = 0 is a zero (the sign of
% -4*mu), also where ||R^-T*y|| lies beyond the doubles, and NaN only where
% y is not finite; near 0 it is -4*mu*y'*(B'*B)^-1*y to first order, from
% a dense solve.  And the exact scaling by powers of two that the scaled
% sweep tests rely on rounds as C's ldexp in both hosts.

% SPDX-License-Identifier: BSD-3-Clause

tiny = realmin * eps;                           % 2^-1074
rows = {
    % v, e, v*2^e as ldexp gives it
    0.75,       -1074,  tiny                    % 1.5*2^-1075 rounds up
    0.5,        -1074,  0                       % 2^-1075, a tie, to even
    -0.5,       -1074,  -0
    1.5,        -1075,  tiny
    1 + eps,    -1074,  tiny
    realmin,    -52,    tiny
    3 * tiny,   1,      6 * tiny                % subnormal to subnormal
    3,          1022,   1.5 * 2^1023
    1,          1024,   Inf
    -1,         1024,   -Inf
    2^-100,     -1000,  0
    0,          3000,   0                       % pow2 of Octave: NaN
    -0,         -3000,  -0
    -Inf,       -3000,  -Inf
    NaN,        7,      NaN
    [0.1 -3],   0,      [0.1 -3]
    [1 -0 2],   -1,     [0.5 -0 1]
};
ok = true;
for r = 1:size(rows, 1)
    [v, e, expected] = rows{r, :};
    ok = ok && bandqr_sameDoubles(bandqr_timesPow2(v, e), expected);
end
t = bandqr_check(t, ok, 'bandqr_timesPow2 rounds as ldexp, at every edge of the range');

[gamma, deltaUpper, deltaLower] = bandqr_randomBidiagonal(15, 23);
gamma = 2 + abs(gamma);
for shape = {'upper', 'lower'}
    lower = strcmp(shape{1}, 'lower');
    delta = deltaUpper;
    if lower
        delta = deltaLower;
    end
    b = sin(2 + (1:15 + lower))';
    B = full(bidiagonal(lower, gamma, delta));
    y = B \ b;
    slope = -4 * (y' * ((B' * B) \ y));           % d(eta^2)/d(mu) / mu at 0
    mu = [0 -0 1e-9];
    [~, ~, ~, info] = bandqr_tikhonov(gamma, delta, b, mu, shape{1});
    t = bandqr_check(t, bandqr_sameDoubles(info.dEta2(1:2), [-0; 0]) && ...
                     abs(info.dEta2(3) / 1e-9 - slope) <= 1e-10 * abs(slope) && isnan(info.curvature(1)), ...
                     sprintf('dEta2 %s at mu = 0 and near it', shape{1}));
    % B scaled by 2^-1000: y near 2^1000, R^-T*y near 2^2000.
    scaled = {bandqr_timesPow2(gamma, -1000), bandqr_timesPow2(delta, -1000), b, [0 -0], [], 0};
    if lower
        [~, ~, ~, ~, dEta2] = lowerBandTikhonov(scaled{:});
    else
        [~, ~, ~, ~, dEta2] = upperBandTikhonov(scaled{:});
    end
    t = bandqr_check(t, bandqr_sameDoubles(dEta2, [-0; 0]), ...
                     sprintf('dEta2 %s at mu = 0, ||R^-T*y|| beyond the doubles', shape{1}));
    % A singular B (column 4 zero): y is not finite at mu = 0, nor is the
    % derivative.
    singular = gamma;
    singular(4) = 0;
    deltaSingular = delta;
    deltaSingular(4 - ~lower) = 0;
    if lower
        [Y, ~, ~, ~, dEta2] = lowerBandTikhonov(singular, deltaSingular, b, 0, 1, 0);
    else
        [Y, ~, ~, ~, dEta2] = upperBandTikhonov(singular, deltaSingular, b, 0, 1, 0);
    end
    t = bandqr_check(t, ~all(isfinite(Y)) && isnan(dEta2), sprintf('dEta2 %s, singular B at mu = 0', shape{1}));
end
end

function B = bidiagonal(lower, gamma, delta)
n = numel(gamma);
if lower
    B = sparse([1:n, 2:n + 1], [1:n, 1:n], [gamma(:); delta(:)], n + 1, n);
else
    B = sparse([1:n, 1:n - 1], [1:n, 2:n], [gamma(:); delta(:)], n, n);
end
end
