function t = bandqr_testProblems(t)
% bandqr_problem against the formulas of its help, computed again here
% (spot entries, the exact data g(s) where it is known in closed form, the
% singular values' decay), the blur's handle against its transpose and a
% dense matrix, the tomography's rows against chord lengths; bandqr_noise
% against the bits of a port written from its help, its norms and its
% statistics, and the generator against a plain sequential loop.

% SPDX-License-Identifier: BSD-3-Clause

t = testIntegralEquations(t);
t = testBlur(t);
t = testTomography(t);
t = testProblemErrors(t);
t = testNoise(t);
end

function t = testIntegralEquations(t)
% Each row: name, options, s interval (or 'heat', 'laguerre'), t interval,
% the weight of the quadrature times N, K(s, t), f(t), g(s) or [] where
% no closed form is known, the tolerance of b_exact against g, symmetric
% for m = n, sigma_20/sigma_1 below.
phi = @(v) (1 + cos(pi * v / 3)) .* (abs(v) < 3);
e = exp(1);
cases = {
    'shaw', {}, [-pi/2 pi/2], [-pi/2 pi/2], pi, ...
        @(s, t) (cos(s) + cos(t)) .^ 2 .* sinc2(pi * (sin(s) + sin(t))), ...
        @(t) 2 * exp(-6 * (t - 0.8) .^ 2) + exp(-2 * (t + 0.5) .^ 2), [], 0, true, 1e-10
    'deriv2', {'solution', 1}, [0 1], [0 1], 1, @green, @(t) t, @(s) (s .^ 3 - s) / 6, 1e-3, true, 1e-2
    'deriv2', {'solution', 2}, [0 1], [0 1], 1, @green, @(t) exp(t), @(s) exp(s) + (1 - e) * s - 1, 1e-3, true, 1e-2
    'deriv2', {'solution', 3}, [0 1], [0 1], 1, @green, @(t) (t < 0.5) .* t + (t >= 0.5) .* (1 - t), ...
        @(s) (s < 0.5) .* (4 * s .^ 3 - 3 * s) / 24 + (s >= 0.5) .* (-4 * s .^ 3 + 12 * s .^ 2 - 9 * s + 1) / 24, ...
        1e-3, true, 1e-2
    'heat', {'kappa', 1}, 'heat', [0 1], 1, @(s, t) heatKernel(s - t, 1), @heatSolution, [], 0, false, 0.1
    'heat', {'kappa', 5}, 'heat', [0 1], 1, @(s, t) heatKernel(s - t, 5), @heatSolution, [], 0, false, 1
    'phillips', {}, [-6 6], [-6 6], 12, @(s, t) phi(s - t), phi, ...
        @(s) (6 - abs(s)) .* (1 + 0.5 * cos(pi * s / 3)) + 9 / (2 * pi) * sin(pi * abs(s) / 3), 1e-3, true, 1e-2
    'baart', {}, [0 pi/2], [0 pi], pi, @(s, t) exp(s .* cos(t)), @sin, @(s) 2 * sinh(s) ./ s, 1e-3, false, 1e-14
    'foxgood', {}, [0 1], [0 1], 1, @(s, t) sqrt(s .^ 2 + t .^ 2), @(t) t, ...
        @(s) ((1 + s .^ 2) .^ 1.5 - s .^ 3) / 3, 1e-4, true, 1e-10
    'gravity', {}, [0 1], [0 1], 1, @(s, t) 0.25 ./ (0.25 ^ 2 + (s - t) .^ 2) .^ 1.5, ...
        @(t) sin(pi * t) + 0.5 * sin(2 * pi * t), [], 0, true, 1e-4
    'gravity', {'depth', 0.5}, [0 1], [0 1], 1, @(s, t) 0.5 ./ (0.5 ^ 2 + (s - t) .^ 2) .^ 1.5, ...
        @(t) sin(pi * t) + 0.5 * sin(2 * pi * t), [], 0, true, 1e-8
    'i_laplace', {'solution', 1}, 'laguerre', [], 1, [], @(t) exp(-t / 2), @(s) 1 ./ (s + 0.5), 1e-10, false, 1e-14
    'i_laplace', {'solution', 2}, 'laguerre', [], 1, [], @(t) 1 - exp(-t / 2), @(s) 1 ./ s - 1 ./ (s + 0.5), ...
        1e-2, false, 1e-14
    'i_laplace', {'solution', 3}, 'laguerre', [], 1, [], @(t) t .^ 2 .* exp(-t / 2), @(s) 2 ./ (s + 0.5) .^ 3, ...
        1e-10, false, 1e-14
    'i_laplace', {'solution', 4}, 'laguerre', [], 1, [], @(t) double(t > 2), [], 0, false, 1e-14
    'blur', {'dimension', 1, 'sigma', 4}, [0 1], [0 1], 1, ...
        @(s, t) exp(-(s - t) .^ 2 / (2 * (4 / 64) ^ 2)) / (sqrt(2 * pi) * 4 / 64), [], [], 0, true, 1e-2
};
n = 64;
for c = 1:size(cases, 1)
    [name, options, sRange, tRange, weight, K, f, g, tolerance, symmetric, decay] = cases{c, :};
    label = sprintf('%s %s', name, strjoin(reshape(cellfun(@num2str, options, 'UniformOutput', false), 1, []), ' '));
    for m = [n, 41]
        P = bandqr_problem(name, n, options{:}, 'rows', m);
        [s, tt] = grid(sRange, tRange, m, n);
        ok = isequal(size(P.A), [m n]) && isequal(size(P.x_true), [n 1]) && ...
             max(abs(P.t - tt)) <= 4 * eps * max(abs(tt));
        if ~isempty(f)
            ok = ok && max(abs(P.x_true - f(tt))) <= 1e-13 * max(abs(f(tt)));
        end
        % Spot entries: corners, the middle, a few more.
        spots = [1 1; m n; 1 n; m 1; ceil(m / 2) ceil(n / 2); 3 17; min(m, 30) 29];
        if isempty(K)                   % Gauss-Laguerre: w_j*exp(t_j)*exp(-s_i*t_j)
            [~, logWeight] = bandqr_gaussLaguerre(n);
            entries = arrayfun(@(i, j) exp(logWeight(j) - s(i) * tt(j)), spots(:, 1), spots(:, 2));
        else
            entries = arrayfun(@(i, j) weight / n * K(s(i), tt(j)), spots(:, 1), spots(:, 2));
        end
        values = P.A(sub2ind(size(P.A), spots(:, 1), spots(:, 2)));
        ok = ok && all(abs(values - entries) <= 1e-12 * abs(entries) + 1e-300);
        ok = ok && norm(P.b_exact - P.A * P.x_true) <= 4 * eps * norm(P.A, 1) * norm(P.x_true, 1) && ...
             isequal(P.bExact, P.b_exact) && isequal(P.xTrue, P.x_true);
        if m == n
            ok = ok && isequal(P.A, P.A') == symmetric;
            sv = svd(P.A);
            ok = ok && sv(20) / sv(1) < decay;
            if ~isempty(g)
                % Gauss-Laguerre resolves exp(-s*t) only for moderate s.
                near = s <= 5 | ~strcmp(name, 'i_laplace');
                ok = ok && max(abs(P.b_exact(near) - g(s(near)))) <= tolerance * max(abs(g(s(near))));
            end
        end
        t = bandqr_check(t, ok, sprintf('bandqr_problem %s, m = %d, against its formula', label, m));
    end
end
% The second derivative's singular values tend to those of the operator,
% 1/(pi*k)^2.
sv = svd(bandqr_problem('deriv2', 200).A);
t = bandqr_check(t, max(abs(sv(1:8) .* (pi * (1:8)') .^ 2 - 1)) < 2e-3, 'bandqr_problem deriv2, singular values 1/(pi*k)^2');
% The struct's fields.
P = bandqr_problem('SHAW', 10);
ok = strcmp(P.name, 'shaw') && ischar(P.description) && ~isempty(strfind(P.source, 'Shaw')) && ...
     ~isfield(P, 'imagesize');
t = bandqr_check(t, ok, 'bandqr_problem fields of a 1-D problem, the name in any case');
end

function [s, tt] = grid(sRange, tRange, m, n)
% The collocation and quadrature points of the help.
if ischar(sRange) && strcmp(sRange, 'laguerre')
    tt = bandqr_gaussLaguerre(n);
    s = bandqr_gaussLaguerre(m);
    return;
end
tt = tRange(1) + ((1:n)' - 0.5) * (tRange(2) - tRange(1)) / n;
if ischar(sRange)                   % heat: s_i = i/m
    s = (1:m)' / m;
else
    s = sRange(1) + ((1:m)' - 0.5) * (sRange(2) - sRange(1)) / m;
end
end

function v = sinc2(u)
v = ones(size(u));
v(u ~= 0) = (sin(u(u ~= 0)) ./ u(u ~= 0)) .^ 2;
end

function K = green(s, t)
if s < t
    K = s * (t - 1);
else
    K = t * (s - 1);
end
end

function k = heatKernel(v, kappa)
k = 0;
if v > 0
    k = v ^ -1.5 / (2 * kappa * sqrt(pi)) * exp(-1 / (4 * kappa ^ 2 * v));
end
end

function f = heatSolution(t)
f = zeros(size(t));
for j = 1:numel(t)
    if t(j) <= 0.1
        f(j) = 75 * t(j) ^ 2;
    elseif t(j) <= 0.15
        f(j) = 0.75 + (20 * t(j) - 2) * (3 - 20 * t(j));
    elseif t(j) <= 0.5
        f(j) = 0.75 * exp(-(20 * t(j) - 3) * 2);
    end
end
end

function t = testBlur(t)
% The handle against its transpose and against the dense matrix of the
% help's formula, for both boundaries; the periodic blur keeps the mass.
n = 7;
for boundary = {'zero', 'periodic'}
    P = bandqr_problem('blur', n, 'sigma', 0.9, 'boundary', boundary{1});
    r = ceil(6 * 0.9);
    if strcmp(boundary{1}, 'periodic')
        r = min(r, floor((n - 1) / 2));
    end
    g = exp(-(-r:r) .^ 2 / (2 * 0.9 ^ 2));
    g = g / sum(g);
    G = zeros(n);
    for i = 1:n
        for j = 1:n
            d = i - j;
            if strcmp(boundary{1}, 'periodic')
                d = mod(d + r, n) - r;       % the wrapped offset in -r .. n-1-r
            end
            if abs(d) <= r
                G(i, j) = g(d + r + 1);
            end
        end
    end
    dense = kron(G, G);                  % column order: x(r + (c-1)*n)
    applied = zeros(n * n);
    appliedT = zeros(n * n);
    I = eye(n * n);
    for j = 1:n * n
        applied(:, j) = P.A(I(:, j), 'notransp');
        appliedT(:, j) = P.A(I(:, j), 'transp');
    end
    [u, state] = bandqr_uniforms(2 * n * n, 5);
    x = u(1:n * n) - 0.5;
    y = u(n * n + 1:end) - 0.5;
    ok = max(abs(applied(:) - dense(:))) <= 1e-15 && max(abs(appliedT(:) - reshape(dense', [], 1))) <= 1e-15 && ...
         abs(y' * P.A(x, 'notransp') - P.A(y, 'transp')' * x) <= 1e-15 && ...
         isequal(P.imagesize, [n n]) && norm(P.b_exact - dense * P.x_true) <= 1e-14 * norm(P.b_exact);
    if strcmp(boundary{1}, 'periodic')
        ok = ok && max(abs(P.A(ones(n * n, 1), 'notransp') - 1)) <= 1e-14;
    end
    t = bandqr_check(t, ok, ['bandqr_problem blur, ' boundary{1} ' boundary, against the dense matrix']);
end
% At a size users have, the adjoint identity for random vectors, and the
% handle's own checks.
P = bandqr_problem('blur', 96, 'sigma', 3, 'boundary', 'periodic');
[u, ~] = bandqr_uniforms(2 * 96 ^ 2, state);
x = u(1:96 ^ 2);
y = u(96 ^ 2 + 1:end);
ok = abs(y' * P.A(x, 'notransp') - P.A(y, 'transp')' * x) <= 1e-12 * abs(y' * P.A(x, 'notransp'));
t = bandqr_check(t, ok, 'bandqr_problem blur 96x96, <A x, y> = <x, A''y>');
cases = {
    P.A, 1, {x, 'Transp'}, 'bandqr:problem:flag', 'bandqr_problem: the blur''s A takes (x, ''notransp'') or (x, ''transp'').'
    P.A, 1, {x(1:10), 'notransp'}, 'bandqr:problem:x', 'bandqr_problem: the blur''s A takes a real double x of 9216 entries.'
};
for c = 1:size(cases, 1)
    id = '';
    message = '';
    try
        cases{c, 1}(cases{c, 3}{:});
    catch err
        [id, message] = deal(err.identifier, err.message);
    end
    t = bandqr_check(t, strcmp(id, cases{c, 4}) && strcmp(message, cases{c, 5}), ...
                     sprintf('bandqr_problem blur handle error %d', c));
end
end

function t = testTomography(t)
% Each row's sum is its ray's chord through the square, computed from the
% ray's crossings of the square's four sides; the entries are lengths in
% [0, sqrt(2)]; a vertical ray has length 1 in each pixel of its column.
n = 12;
angles = [0 30 45 90 137.5 180];
detectors = 19;
P = bandqr_problem('tomography', n, 'angles', angles, 'detectors', detectors);
A = P.A;
spacing = sqrt(2) * n / detectors;
p = ((1:detectors)' - (detectors + 1) / 2) * spacing;
chords = zeros(numel(angles) * detectors, 1);
for k = 1:numel(angles)
    normal = [cosd(angles(k)), sind(angles(k))];
    along = [-normal(2), normal(1)];
    for j = 1:detectors
        hits = [];
        for side = [-n / 2, n / 2]
            for axis = 1:2
                if along(axis) ~= 0
                    tau = (side - p(j) * normal(axis)) / along(axis);
                    other = p(j) * normal(3 - axis) + tau * along(3 - axis);
                    if abs(other) <= n / 2 + 1e-12
                        hits(end + 1) = tau; %#ok<AGROW>
                    end
                end
            end
        end
        if ~isempty(hits)
            chords((k - 1) * detectors + j) = max(hits) - min(hits);
        end
    end
end
values = nonzeros(A);
ok = issparse(A) && isequal(size(A), [numel(angles) * detectors, n * n]) && ...
     max(abs(full(sum(A, 2)) - chords)) <= 1e-12 * n && all(values > 0 & values <= sqrt(2) + 1e-12) && ...
     norm(P.b_exact - A * P.x_true) == 0 && isequal(P.imagesize, [n n]);
t = bandqr_check(t, ok, 'bandqr_problem tomography, row sums are the chords');
% One detector: a ray through the centre per angle, its chord n/max(|cos|, |sin|).
one = bandqr_problem('tomography', 8, 'angles', [0 30 45 90], 'detectors', 1);
chord = 8 ./ max(abs(cosd([0 30 45 90])), abs(sind([0 30 45 90])))';
t = bandqr_check(t, isequal(size(one.A), [4 64]) && max(abs(full(sum(one.A, 2)) - chord)) <= 1e-12 * 8, ...
                 'bandqr_problem tomography, one detector: the central chords');
% Angle 0: the rays run along +y at x = n/2 + p: each crosses one column.
j = 7;
x = n / 2 + p(j);
column = floor(x) + 1;
row = full(A(j, :));
expected = zeros(n, n);
expected(:, column) = 1;
t = bandqr_check(t, isequal(row, expected(:)'), 'bandqr_problem tomography, a vertical ray');
% The phantom: values of the modified Shepp-Logan head in [0, 1], the
% skull 1 at the top row's middle, background 0 at the corners.
X = reshape(bandqr_problem('tomography', 64).x_true, 64, 64);
ok = abs(X(5, 32) - 1) < 1e-12 && X(1, 1) == 0 && min(X(:)) > -1e-12 && max(X(:)) < 1 + 1e-12;
t = bandqr_check(t, ok, 'bandqr_problem tomography, the phantom');
end

function t = testProblemErrors(t)
% The checks of name, n and the options, each problem taking its own.
names = '''shaw'', ''deriv2'', ''heat'', ''phillips'', ''baart'', ''foxgood'', ''gravity'', ''i_laplace'', ''blur'', ''tomography'', ''phantom'', ''spikes'', ''stars''';
nMessage = 'bandqr_problem: n must be a positive integer (the unknowns; the image side for ''blur'' and ''tomography'').';
cases = {
    'bandqr_problem', 1, {'shaw'}, 'bandqr:problem:nargin', 'bandqr_problem requires two input arguments (name, n), then name-value options.'
    'bandqr_problem', 1, {'ursell', 10}, 'bandqr:problem:name', ['bandqr_problem: name must be one of ' names '.']
    'bandqr_problem', 1, {3, 10}, 'bandqr:problem:name', ['bandqr_problem: name must be one of ' names '.']
    'bandqr_problem', 1, {'shaw', 0}, 'bandqr:problem:n', nMessage
    'bandqr_problem', 1, {'shaw', 2.5}, 'bandqr:problem:n', nMessage
    'bandqr_problem', 1, {'blur', [4 4]}, 'bandqr:problem:n', nMessage
    'bandqr_problem', 1, {'heat', NaN}, 'bandqr:problem:n', nMessage
    'bandqr_problem', 1, {'heat', 8, 'kappa', 0}, 'bandqr:problem:kappa', 'bandqr_problem: kappa must be a finite scalar > 0.'
    'bandqr_problem', 1, {'gravity', 8, 'depth', -1}, 'bandqr:problem:depth', 'bandqr_problem: depth must be a finite scalar > 0.'
    'bandqr_problem', 1, {'deriv2', 8, 'solution', 4}, 'bandqr:problem:solution', 'bandqr_problem: solution must be 1, 2 or 3.'
    'bandqr_problem', 1, {'i_laplace', 8, 'solution', 0}, 'bandqr:problem:solution', 'bandqr_problem: solution must be 1, 2, 3 or 4.'
    'bandqr_problem', 1, {'baart', 8, 'rows', 0}, 'bandqr:problem:rows', 'bandqr_problem: rows must be a positive integer (the rows of A).'
    'bandqr_problem', 1, {'blur', 8, 'sigma', Inf}, 'bandqr:problem:sigma', 'bandqr_problem: sigma must be a finite scalar > 0 (the width in pixels).'
    'bandqr_problem', 1, {'blur', 8, 'boundary', 'reflexive'}, 'bandqr:problem:boundary', 'bandqr_problem: boundary must be ''zero'' or ''periodic''.'
    'bandqr_problem', 1, {'blur', 8, 'dimension', 3}, 'bandqr:problem:dimension', 'bandqr_problem: dimension must be 1 or 2.'
    'bandqr_problem', 1, {'blur', 8, 'rows', 9}, 'bandqr:problem:rows', 'bandqr_problem: rows applies to the 1-D problems (''blur'' with ''dimension'', 1), not to an image.'
    'bandqr_problem', 1, {'tomography', 8, 'angles', []}, 'bandqr:problem:angles', 'bandqr_problem: angles must be a nonempty vector of finite angles in degrees.'
    'bandqr_problem', 1, {'tomography', 8, 'detectors', 1.5}, 'bandqr:problem:detectors', 'bandqr_problem: detectors must be a positive integer.'
    % Sizes beyond memory or the index type, and options that make values
    % that are not finite.
    'bandqr_problem', 1, {'shaw', 1e300}, 'bandqr:problem:memory', 'bandqr_problem: the shaw problem of n = 1e+300 does not fit in memory.'
    'bandqr_problem', 1, {'phillips', 2^53}, 'bandqr:problem:memory', 'bandqr_problem: the phillips problem of n = 9.00719925474099e+15 does not fit in memory.'
    'bandqr_problem', 1, {'gravity', 8, 'depth', 1e-300}, 'bandqr:problem:depth', 'bandqr_problem: gravity with these options gives A, b_exact or x_true values that are not finite; choose another value of depth.'
    'bandqr_problem', 1, {'blur', 8, 'sigma', 1e-300}, 'bandqr:problem:sigma', 'bandqr_problem: blur with these options gives A, b_exact or x_true values that are not finite; choose another value of sigma.'
    'bandqr_problem', 1, {'tomography', 8, 'angles', 1e300}, 'bandqr:problem:angles', 'bandqr_problem: tomography with these options gives A, b_exact or x_true values that are not finite; choose another value of angles.'
};
t = bandqr_checkRaises(t, cases, 'bandqr_problem error');
% Each problem takes only its own options.
t = bandqr_checkUnknownOption(t, 'bandqr_problem', {'shaw', 8, 'kappa', 2}, 'kappa');
t = bandqr_checkUnknownOption(t, 'bandqr_problem', {'tomography', 8, 'rows', 3}, 'rows');
% Case does not matter in names and text options.
P = bandqr_problem('Blur', 5, 'Boundary', 'PERIODIC');
t = bandqr_check(t, ~isempty(strfind(P.description, 'periodic')), 'bandqr_problem text in any case');
end

function t = testNoise(t)
% The bits of a port of the help's definition to Python (run once, its
% output written here): noise of level 0.05, seed 2024, on [1 2; 3 4; 5 6].
expected = {'3f8a4dcf6c621b2a'; '3fa637af94c1a6d1'; 'bfcbbc6fd12ba50e'; '3f92362594e36edc'; ...
            '3fcde629dfb529d2'; 'bfd68089fa2ff887'};
bExact = [1 2; 3 4; 5 6];
[b, delta, e] = bandqr_noise(bExact, 0.05, 2024);
ok = isequal(size(e), [3 2]) && isequal(cellstr(num2hex(e(:))), expected) && ...
     strcmp(num2hex(delta), '3fde86ab810ea912') && bandqr_sameDoubles(b, bExact + e);
t = bandqr_check(t, ok, 'bandqr_noise, the same bits as the port of its definition');
% Data whose norm overflows, with noise that does not: the noise of the
% data scaled by a power of two, scaled alike; a sum that overflows is
% refused.
[~, d1, e1] = bandqr_noise(ones(5, 1), 0.1, 7);
[b2, d2, e2] = bandqr_noise(2 ^ 1023 * ones(5, 1), 0.1, 7);
t = bandqr_check(t, d2 == d1 * 2 ^ 1023 && isequal(e2, e1 * 2 ^ 1023) && all(isfinite(b2)), ...
                 'bandqr_noise of data whose norm overflows');
cases = {
    'bandqr_noise', 3, {realmax * ones(5, 1), 0.5, 7}, 'bandqr:noise:level', 'bandqr_noise: bExact plus noise of this level overflows.'
    'bandqr_noise', 3, {1e308 * ones(5, 1), 1e10}, 'bandqr:noise:level', 'bandqr_noise: level*norm(bExact) = Inf overflows.'
};
t = bandqr_checkRaises(t, cases, 'bandqr_noise of large data');
% The generator: the lanes against a plain loop over the recurrence, the
% stream of seed 1 at the state an exact integer computation gives, and a
% sequence cut in two equal to the whole.
state = bandqr_mrg32k3a(0);
[u, after] = bandqr_mrg32k3a(1500, state);
x = state(1, :);
y = state(2, :);
v = zeros(1500, 1);
for k = 1:1500
    p = mod(1403580 * x(2) - 810728 * x(1), 4294967087);
    q = mod(527612 * y(3) - 1370589 * y(1), 4294944443);
    x = [x(2:3), p];
    y = [y(2:3), q];
    z = p - q + 4294967087 * (p <= q);
    v(k) = z * (1 / 4294967088);
end
[u1, middle] = bandqr_mrg32k3a(777, state);
u2 = bandqr_mrg32k3a(723, middle);
ok = isequal(u, v) && isequal(after, [x; y]) && isequal([u1; u2], u) && ...
     isequal(bandqr_mrg32k3a(1), [3692455944 1366884236 2968912127; 335948734 4161675175 475798818]) && ...
     strcmp(num2hex(u(1)), '3fc041e683b58b4b');
t = bandqr_check(t, ok, 'bandqr_noise generator against the recurrence, its streams');
% Norms to rounding for data of every scale; the statistics of a long
% sample (mean 0, variance 1, kurtosis 3, no correlation with the next
% number or with another seed's); seeds differ; level 0 adds nothing.
ok = true;
for scale = [1e-300, 1, 1e300]
    bExact = scale * (1:37)';
    [b, delta, e] = bandqr_noise(bExact, 0.01, 3);
    ok = ok && abs(delta - 0.01 * norm(bExact)) <= 4 * eps * delta && abs(norm(e) - delta) <= 4 * eps * delta && ...
         bandqr_sameDoubles(b, bExact + e);
end
t = bandqr_check(t, ok, 'bandqr_noise, norm(e) = level*norm(bExact) at every scale');
count = 2 ^ 17;
[~, ~, e] = bandqr_noise(ones(count, 1), 1, 11);
[~, ~, other] = bandqr_noise(ones(count, 1), 1, 12);
z = e / sqrt(mean(e .^ 2));
w = other / sqrt(mean(other .^ 2));
limit = 5 / sqrt(count);                 % five standard deviations
ok = abs(mean(z)) < limit && abs(mean(z .^ 4) - 3) < sqrt(24) * limit && ...
     abs(mean(z(1:end - 1) .* z(2:end))) < limit && abs(mean(z .* w)) < limit && ...
     abs(mean(z > 1.96) - 0.025) < sqrt(0.025 * 0.975) * limit;
t = bandqr_check(t, ok, 'bandqr_noise, Gaussian white noise, seeds independent');
[b, delta, e] = bandqr_noise([1; -2; 3], 0);
t = bandqr_check(t, isequal(b, [1; -2; 3]) && delta == 0 && all(e == 0), 'bandqr_noise, level 0');
cases = {
    'bandqr_noise', 1, {1}, 'bandqr:noise:nargin', 'bandqr_noise requires two or three input arguments (bExact, level, seed).'
    'bandqr_noise', 1, {[1 NaN], 0.1}, 'bandqr:noise:bExact', 'bandqr_noise: bExact must be a real double array of finite values.'
    'bandqr_noise', 1, {single(1), 0.1}, 'bandqr:noise:bExact', 'bandqr_noise: bExact must be a real double array of finite values.'
    'bandqr_noise', 1, {[1 1i], 0.1}, 'bandqr:noise:bExact', 'bandqr_noise: bExact must be a real double array of finite values.'
    'bandqr_noise', 1, {1, -0.1}, 'bandqr:noise:level', 'bandqr_noise: level must be a finite scalar >= 0 (0.01 for 1% noise).'
    'bandqr_noise', 1, {1, [0.1 0.2]}, 'bandqr:noise:level', 'bandqr_noise: level must be a finite scalar >= 0 (0.01 for 1% noise).'
    'bandqr_noise', 1, {1e300, 1e10}, 'bandqr:noise:level', 'bandqr_noise: level*norm(bExact) = Inf overflows.'
    'bandqr_noise', 1, {1, 0.1, 2 ^ 32}, 'bandqr:noise:seed', 'bandqr_noise: seed must be an integer in [0, 2^32).'
    'bandqr_noise', 1, {1, 0.1, -1}, 'bandqr:noise:seed', 'bandqr_noise: seed must be an integer in [0, 2^32).'
    'bandqr_noise', 1, {1, 0.1, 0.5}, 'bandqr:noise:seed', 'bandqr_noise: seed must be an integer in [0, 2^32).'
};
t = bandqr_checkRaises(t, cases, 'bandqr_noise error');
end
