function bandqr_demo(pngfile)
%BANDQR_DEMO  Tikhonov regularisation of Shaw's problem through Golub-Kahan bidiagonalisation.
%   BANDQR_DEMO discretises Shaw's first-kind Fredholm integral equation,
%   a classic ill-posed problem, adds 0.1% noise to the data, and runs k
%   steps of Golub-Kahan bidiagonalisation on it, which give a lower
%   bidiagonal (k+1)-by-k matrix B with A*V = U*B.  bandqr_tikhonov then
%   solves the projected problem
%
%       minimise ||B*y - beta*e1||^2 + mu^2*||y||^2,   x = V*y,
%
%   for a sweep of mu in O(k) per mu; mu is chosen by the discrepancy
%   principle (the largest mu whose residual does not exceed the norm of
%   the noise).  A table compares each solution with the exact one and with
%   sparse backslash on [B; mu*I], and an L-curve is saved as a PNG where a
%   graphics toolkit is available (in Octave: gnuplot).
%
%   BANDQR_DEMO(PNGFILE) saves the plot in PNGFILE instead of
%   bandqr_lcurve.png in the current folder; BANDQR_DEMO('') saves none.
%
%   Shaw's problem (C. B. Shaw, Jr., Improvement of the resolution of an
%   instrument by numerical solution of an integral equation, J. Math.
%   Anal. Appl. 37, 1972): for s, t in [-pi/2, pi/2],
%
%       g(s) = integral of K(s, t) f(t) dt,
%       K(s, t) = (cos(s) + cos(t))^2 * (sin(u)/u)^2,  u = pi*(sin(s) + sin(t)),
%       f(t) = 2*exp(-6*(t - 0.8)^2) + exp(-2*(t + 0.5)^2),
%
%   discretised here by the midpoint rule on n points.
%
%   See also bandqr_tikhonov, lowerBandFactor.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 1
    pngfile = fullfile(pwd(), 'bandqr_lcurve.png');
end
n = 128;         % grid points
k = 24;          % Golub-Kahan steps
noiseLevel = 1e-3;

[A, xExact, t] = shaw(n);
bExact = A * xExact;
e = gaussianNoise(n, 2024);
e = noiseLevel * norm(bExact) / norm(e) * e;
b = bExact + e;

[alpha, beta, V] = golubKahan(A, b, k);
rhs = [norm(b); zeros(k, 1)];

mus = logspace(-6, 0, 49);
[Y, rho, eta] = bandqr_tikhonov(alpha, beta, rhs, mus, 'lower');

% The discrepancy principle: the largest mu whose residual is within the
% noise.  ||A*x - b|| = ||B*y - beta*e1|| as long as U keeps orthonormal
% columns, which the reorthogonalisation sees to.
within = find(rho <= norm(e));
if isempty(within)
    chosen = 1;
else
    chosen = within(end);
end

errors = zeros(numel(mus), 1);
differences = zeros(numel(mus), 1);
B = sparse([1:k, 2:k + 1], [1:k, 1:k], [alpha; beta], k + 1, k);
for j = 1:numel(mus)
    errors(j) = norm(V * Y(:, j) - xExact) / norm(xExact);
    reference = [B; mus(j) * speye(k)] \ [rhs; zeros(k, 1)];
    differences(j) = norm(Y(:, j) - reference) / norm(reference);
end
[~, best] = min(errors);

fprintf('Shaw''s problem, n = %d, noise %.1e (||e|| = %.3e), %d Golub-Kahan steps\n', ...
        n, noiseLevel, norm(e), k);
fprintf('%10s  %12s  %12s  %12s  %14s\n', 'mu', '||Ax - b||', '||x||', 'rel. error', 'vs backslash');
for j = unique([1:6:numel(mus), chosen, best, numel(mus)])
    note = '';
    if j == chosen
        note = '  <- discrepancy principle';
    elseif j == best
        note = '  <- smallest error';
    end
    fprintf('%10.3e  %12.5e  %12.5e  %12.5e  %14.2e%s\n', mus(j), rho(j), eta(j), errors(j), ...
            differences(j), note);
end
fprintf('discrepancy principle: mu = %.3e, relative error %.3e (smallest on the sweep %.3e at mu = %.3e)\n', ...
        mus(chosen), errors(chosen), errors(best), mus(best));
fprintf('largest difference from sparse backslash on [B; mu*I]: %.2e\n', max(differences));

if ~isempty(pngfile)
    plotLCurve(pngfile, rho, eta, chosen, mus, t, xExact, V * Y(:, chosen), norm(e));
end
end

function [A, x, t] = shaw(n)
% A(i,j) = h*K(s_i, t_j) on the midpoints of n cells of [-pi/2, pi/2], and
% the exact solution at the midpoints.
h = pi / n;
t = -pi / 2 + ((1:n)' - 0.5) * h;
[S, T] = ndgrid(t, t);
u = pi * (sin(S) + sin(T));
sinc2 = ones(n);                    % the limit 1 where u = 0
nonzero = u ~= 0;
sinc2(nonzero) = (sin(u(nonzero)) ./ u(nonzero)) .^ 2;
A = h * (cos(S) + cos(T)) .^ 2 .* sinc2;
x = 2 * exp(-6 * (t - 0.8) .^ 2) + exp(-2 * (t + 0.5) .^ 2);
end

function [alpha, beta, V] = golubKahan(A, b, k)
% k steps of Golub-Kahan bidiagonalisation started from b, with full
% reorthogonalisation: A*V = U*B, B lower bidiagonal (k+1)-by-k with the
% diagonal alpha and the subdiagonal beta, U(:,1) = b/||b||.
[m, n] = size(A);
U = zeros(m, k + 1);
V = zeros(n, k);
alpha = zeros(k, 1);
beta = zeros(k, 1);
U(:, 1) = b / norm(b);
w = A' * U(:, 1);
for i = 1:k
    if i > 1
        w = A' * U(:, i) - beta(i - 1) * V(:, i - 1);
        w = w - V(:, 1:i - 1) * (V(:, 1:i - 1)' * w);
    end
    alpha(i) = norm(w);
    V(:, i) = w / alpha(i);
    w = A * V(:, i) - alpha(i) * U(:, i);
    w = w - U(:, 1:i) * (U(:, 1:i)' * w);
    beta(i) = norm(w);
    U(:, i + 1) = w / beta(i);
end
end

function e = gaussianNoise(n, seed)
% Standard normal numbers by Box-Muller from a small linear congruential
% generator, the same in MATLAB and Octave.
state = seed;
u = zeros(2 * n, 1);
for j = 1:2 * n
    state = mod(state * 16807, 2147483647);
    u(j) = state / 2147483647;
end
e = sqrt(-2 * log(u(1:n))) .* cos(2 * pi * u(n + 1:end));
end

function plotLCurve(pngfile, rho, eta, chosen, mus, t, xExact, x, noise)
inOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
try
    if inOctave
        % octave-cli draws through gnuplot; Octave advises against it for
        % interactive use, which does not matter for a file.
        warning('off', 'Octave:gnuplot-graphics');
        graphics_toolkit('gnuplot');
        device = '-dpngcairo';
    else
        device = '-dpng';
    end
    figure_ = figure('visible', 'off', 'position', [0 0 1000 480]);
    subplot(1, 2, 1);
    loglog(rho, eta, 'b.-', rho(chosen), eta(chosen), 'ro');
    hold on;
    loglog([noise noise], [min(eta) max(eta)], 'k--');
    hold off;
    xlabel('residual norm ||A x - b||');
    ylabel('solution norm ||x||');
    title('L-curve of Shaw''s problem, mu from 1e-6 to 1');
    legend('x(mu)', sprintf('discrepancy, mu = %.2g', mus(chosen)), 'noise ||e||', ...
           'location', 'northeast');
    subplot(1, 2, 2);
    plot(t, xExact, 'k-', t, x, 'r.-');
    xlabel('t');
    ylabel('f(t)');
    title('exact and regularised solution');
    legend('exact', sprintf('mu = %.2g', mus(chosen)), 'location', 'northwest');
    print(figure_, device, '-r96', pngfile);
    close(figure_);
    fprintf('L-curve saved in %s\n', pngfile);
catch err
    fprintf('no plot: %s\n', err.message);
end
end
