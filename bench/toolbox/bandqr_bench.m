function results = bandqr_bench(sizes, plotfile, sweepSizes, sweepPlotfile)
%BANDQR_BENCH  Time the damped least-squares chain and the sweep against what users would use instead.
%   RESULTS = BANDQR_BENCH builds the modules into a scratch folder, then,
%   for a lower bidiagonal (n+1)-by-n B and n = 10^3 ... 10^6, times one
%   solve of
%
%       minimise ||B*y - b||^2 + mu^2*||y||^2
%
%   by each of
%       chain      lowerBandFactor, lowerBandRotateT, upperBandSubst;
%       backslash  sparse backslash on [B; mu*I] (a sparse QR);
%       normal     the normal equations (B'*B + mu^2*I) \ (B'*b), with B'*B
%                  and B'*b formed once, outside the timing (as [b; 0] for
%                  the chain and the right-hand side of backslash: a user
%                  solving for many mu makes them once);
%       mloop      the same rotations written as an m-file loop;
%   and prints the median times, the time per column and the ratios to the
%   chain.  It also times one call for tiny n against a call of a module
%   that does nothing (the host's own cost of a call), and upperBandFactor
%   alone, its outputs' allocation included, against the latency bound of
%   the factorization measured in the same run by a module that runs the
%   bound's chain of operations.
%
%   RESULTS = BANDQR_BENCH(SIZES) uses the sizes n in the vector SIZES
%   ([] for the default).  RESULTS = BANDQR_BENCH(SIZES, PLOTFILE) also draws
%   the time per column against n into the PNG file PLOTFILE (in Octave with
%   gnuplot and the pngcairo device, as bandqr_demo does); without PLOTFILE
%   nothing is drawn or written.  If drawing fails, the benchmark says why
%   and still returns RESULTS.
%
%   Then it times a whole sweep, the same B, b and 200 values of mu
%   log-spaced over five decades, for n = 80, 1000 and 10^5, each method
%   returning rho = ||B*x - b|| and eta = ||x|| for every mu:
%       sweep      one bandqr_tikhonov call on one thread (X and info too);
%       sweepNorms the same with 'solutions', 'none' (the norms and info);
%       sweepAll   that with the default threads;
%       loop       the three modules for each mu;
%       normal     the normal equations for each mu, B'*B formed once;
%       svd        the SVD of B and the filter factors (n <= 2000 only);
%   and prints how many times faster the three sweeps are than the fastest
%   of loop, normal and svd.  BANDQR_BENCH(SIZES, PLOTFILE, SWEEPSIZES)
%   takes those n from SWEEPSIZES; 0 as SIZES or as SWEEPSIZES leaves that
%   part out.  BANDQR_BENCH(..., SWEEPPLOTFILE) draws the sweep's seconds
%   per mu against n into that PNG file.
%
%   RESULTS is a struct with the fields sizes, methods, seconds (median
%   seconds per solve, one row per size, one column per method), maxerror
%   (the largest relative difference of a method's solution from the
%   chain's), tinySizes and callSeconds (seconds per call of upperBandFactor
%   for those n), emptySeconds (per call of the empty module), and
%   factorSeconds and boundSeconds (upperBandFactor and the latency bound
%   at the largest size), and sweep: a struct with sizes, methods, seconds
%   (median seconds per sweep of 200 mu, NaN where not run), speedup (the
%   fastest of loop, normal and svd over each of the three sweeps), and
%   maxdifference (the largest relative difference of each method's rho
%   and eta from the sweep's).
%
%   The machine is shared and noisy: the figures are medians over
%   repetitions, and the ratios matter more than the absolute times.  The
%   problems are random, from rng with fixed seeds; the state of the
%   random number generator is restored when the benchmark ends.  The file
%   names may be character rows or MATLAB strings.
%
%   Example (a short run; the default sizes take a few minutes):
%       r = bandqr_bench([1e3 1e4], 'chain_vs_alternatives.png');
%       r.seconds(:, 2) ./ r.seconds(:, 1)      % how much faster than backslash
%
%   See also bandqr_build, lowerBandFactor, lowerBandRotateT, upperBandSubst.

% SPDX-License-Identifier: BSD-3-Clause

if nargin >= 2
    plotfile = bandqr_chars(plotfile);
end
if nargin >= 4
    sweepPlotfile = bandqr_chars(sweepPlotfile);
end
if nargin < 1 || isempty(sizes)
    sizes = [1e3 1e4 1e5 1e6];
end
if nargin < 2
    plotfile = '';
end
if nargin < 3 || isempty(sweepSizes)
    sweepSizes = [80 1000 1e5];
end
if nargin < 4
    sweepPlotfile = '';
end
sizes = sizes(sizes > 0);
sweepSizes = sweepSizes(sweepSizes > 0);

root = bandqr_sources();
here = pwd();
if ~isempty(plotfile) && ~isAbsolute(plotfile)
    plotfile = fullfile(here, plotfile);
end
if ~isempty(sweepPlotfile) && ~isAbsolute(sweepPlotfile)
    sweepPlotfile = fullfile(here, sweepPlotfile);
end
% The problems come from seeded generators; the caller's generator state
% is given back at the end.
generator = rng();
restoreGenerator = onCleanup(@() rng(generator));
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() leaveAndRemove(here, folder));
bandqr_build(folder);
buildBenchModules(fullfile(root, 'bench'), folder);
% The current folder comes before the path, so the help files would shadow
% the modules when the benchmark is run from the toolbox folder: time from
% the folder of the modules.
cd(folder);

results = struct();
if ~isempty(sizes)
    methods = {'chain', 'backslash', 'normal', 'mloop'};
    seconds = nan(numel(sizes), numel(methods));
    maxerror = zeros(numel(sizes), numel(methods));
    mu = 0.1;
    rng(42, 'twister');

    for k = 1:numel(sizes)
        n = sizes(k);
        gamma = 0.5 + rand(n, 1);
        delta = rand(n, 1);
        b = randn(n + 1, 1);
        B = sparse([1:n, 2:n + 1], [1:n, 1:n], [gamma; delta], n + 1, n);
        BtB = B' * B;
        Btb = B' * b;
        rhs = [b; zeros(n, 1)];
        I = speye(n);

        solvers = {
            @() chainSolve(gamma, delta, rhs, mu, n)
            @() [B; mu * I] \ rhs
            @() (BtB + mu^2 * I) \ Btb
            @() mloopSolve(gamma, delta, b, mu)
        };
        reference = [];
        for j = 1:numel(methods)
            repetitions = 7;
            if strcmp(methods{j}, 'mloop')
                repetitions = max(1, min(5, round(2e5 / n)));  % the loop is slow
            end
            [seconds(k, j), y] = medianTime(solvers{j}, repetitions);
            if j == 1
                reference = y;
            else
                maxerror(k, j) = norm(y - reference, inf) / norm(reference, inf);
            end
        end
        fprintf('n = %7d:', n);
        for j = 1:numel(methods)
            fprintf('  %s %.3g s', methods{j}, seconds(k, j));
        end
        fprintf('\n');
    end

    % One call for tiny n, against the host's own cost of a call.
    calls = 20000;
    tiny = [1 10];
    callSeconds = zeros(size(tiny));
    for k = 1:numel(tiny)
        n = tiny(k);
        gamma = 0.5 + rand(n, 1);
        delta = rand(n - 1, 1);
        callSeconds(k) = medianTime(@() repeatFactor(gamma, delta, mu, calls), 5) / calls;
    end
    emptySeconds = medianTime(@() repeatEmpty(gamma, delta, mu, calls), 5) / calls;

    % upperBandFactor alone at the largest size, outputs included, against the
    % latency bound measured by the probe module in the same run.
    n = max(sizes);
    gamma = 2 * rand(n, 1) - 1;
    delta = 2 * rand(n - 1, 1) - 1;
    factorSeconds = medianTime(@() upperFactorOnly(gamma, delta, 0.5), 7);
    bounds = zeros(1, 7);
    for r = 1:numel(bounds)
        bounds(r) = latencyProbe(n);
    end
    boundSeconds = median(bounds);

    results = struct('sizes', sizes, 'methods', {methods}, 'seconds', seconds, ...
                     'maxerror', maxerror, 'callSeconds', callSeconds, 'tinySizes', tiny, ...
                     'emptySeconds', emptySeconds, 'factorSeconds', factorSeconds, ...
                     'boundSeconds', boundSeconds);
    printResults(results);
    if ~isempty(plotfile)
        try
            plotResults(results, plotfile);
            fprintf('plot saved in %s\n', plotfile);
        catch err
            fprintf('no plot: %s\n', err.message);
        end
    end
end
if ~isempty(sweepSizes)
    results.sweep = sweepBench(sweepSizes, 200);
    printSweep(results.sweep);
    if ~isempty(sweepPlotfile)
        try
            plotSweep(results.sweep, sweepPlotfile);
            fprintf('plot saved in %s\n', sweepPlotfile);
        catch err
            fprintf('no plot: %s\n', err.message);
        end
    end
end
end
function r = sweepBench(sizes, k)
% Seconds of a sweep of k values of mu by each method, at each n.
methods = {'sweep', 'sweepNorms', 'sweepAll', 'loop', 'normal', 'svd'};
seconds = nan(numel(sizes), numel(methods));
maxdifference = zeros(numel(sizes), numel(methods));
rng(7, 'twister');
for q = 1:numel(sizes)
    n = sizes(q);
    gamma = 0.5 + rand(n, 1);
    delta = rand(n, 1);
    b = randn(n + 1, 1);
    mu = logspace(-4, 1, k);
    solvers = {
        @() sweepOneThread(gamma, delta, b, mu, 'all', 1)
        @() sweepOneThread(gamma, delta, b, mu, 'none', 1)
        @() sweepOneThread(gamma, delta, b, mu, 'none', 0)
        @() moduleLoop(gamma, delta, b, mu)
        @() normalEquations(gamma, delta, b, mu)
        @() svdFilter(gamma, delta, b, mu)
    };
    repetitions = 7;
    if n > 20000
        repetitions = 3;
    end
    reference = [];
    for j = 1:numel(methods)
        if strcmp(methods{j}, 'svd') && n > 2000
            continue;
        end
        [seconds(q, j), norms] = medianTime(solvers{j}, repetitions);
        if j == 1
            reference = norms;
        else
            maxdifference(q, j) = max(abs(norms(:) - reference(:)) ./ abs(reference(:)));
        end
    end
    fprintf('sweep of %d mu, n = %6d:', k, n);
    shown = [methods; num2cell(seconds(q, :))];
    fprintf('  %s %.3g s', shown{:});
    fprintf('\n');
end
alternatives = min(seconds(:, 4:6), [], 2);
r = struct('sizes', sizes, 'mu', k, 'methods', {methods}, 'seconds', seconds, ...
           'speedup', alternatives ./ seconds(:, 1:3), 'maxdifference', maxdifference);
end

function norms = sweepOneThread(gamma, delta, b, mu, solutions, threads)
[X, rho, eta, info] = bandqr_tikhonov(gamma, delta, b, mu, 'lower', 'solutions', solutions, ...
                                      'threads', threads); %#ok<ASGLU>
norms = [rho, eta];
end

function norms = moduleLoop(gamma, delta, b, mu)
n = numel(gamma);
rhs = [b; zeros(n, 1)];
norms = zeros(numel(mu), 2);
for j = 1:numel(mu)
    [Q, g, d] = lowerBandFactor(gamma, delta, mu(j));
    z = lowerBandRotateT(Q, rhs);
    x = upperBandSubst(g, d, z(1:n));
    r = [gamma .* x; 0];
    r(2:end) = r(2:end) + delta .* x;
    norms(j, :) = [norm(r - b), norm(x)];
end
end

function norms = normalEquations(gamma, delta, b, mu)
n = numel(gamma);
B = sparse([1:n, 2:n + 1], [1:n, 1:n], [gamma; delta], n + 1, n);
BtB = B' * B;
Btb = B' * b;
I = speye(n);
norms = zeros(numel(mu), 2);
for j = 1:numel(mu)
    x = (BtB + mu(j)^2 * I) \ Btb;
    norms(j, :) = [norm(B * x - b), norm(x)];
end
end

function norms = svdFilter(gamma, delta, b, mu)
% B = U*S*V', the solutions V*(f.*beta./s) with the filter factors
% f = s.^2./(s.^2 + mu^2), and their norms.
n = numel(gamma);
B = full(sparse([1:n, 2:n + 1], [1:n, 1:n], [gamma; delta], n + 1, n));
[U, S, V] = svd(B, 0);
s = diag(S);
beta = U' * b;
F = s .^ 2 ./ (s .^ 2 + mu .^ 2);
X = V * (F .* (beta ./ s));
outside = norm(b)^2 - norm(beta)^2;
norms = [sqrt(sum(((1 - F) .* beta) .^ 2, 1)' + max(outside, 0)), sqrt(sum(X .^ 2, 1))'];
end

function printSweep(r)
fprintf('\nmedian seconds per sweep of %d mu (lower bidiagonal (n+1)-by-n B)\n', r.mu);
fprintf('%10s', 'n');
fprintf(' %10s', r.methods{:});
fprintf('\n');
for q = 1:numel(r.sizes)
    fprintf('%10d', r.sizes(q));
    fprintf(' %10.4g', r.seconds(q, :));
    fprintf('\n');
end
fprintf('\nhow many times faster than the fastest of loop, normal and svd\n');
fprintf('%10s %10s %10s %10s\n', 'n', r.methods{1:3});
for q = 1:numel(r.sizes)
    fprintf('%10d %9.1fx %9.1fx %9.1fx\n', r.sizes(q), r.speedup(q, :));
end
fprintf('largest relative difference of rho and eta from the sweep''s:');
shown = [r.methods(2:end); num2cell(max(r.maxdifference(:, 2:end), [], 1))];
fprintf(' %s %.1e', shown{:});
fprintf('\n');
end

function plotSweep(r, plotfile)
[device, restore] = bandqr_pngDevice(); %#ok<ASGLU>
figure_ = figure('visible', 'off', 'position', [0 0 900 520]);
cleanup = onCleanup(@() close(figure_));
loglog(r.sizes, r.seconds / r.mu, '-o', 'linewidth', 1.5);
grid on;
xlabel('n (columns of B)');
ylabel('seconds per \mu, median');
legend({'one bandqr_tikhonov call, 1 thread', 'the same, norms only', ...
        'the same, default threads', ...
        'module loop', 'normal equations', 'SVD and filter factors'}, 'location', 'eastoutside', ...
       'interpreter', 'none');
title(sprintf('A sweep of %d values of \\mu, lower bidiagonal B', r.mu));
print(figure_, device, '-r100', plotfile);
end

function y = chainSolve(gamma, delta, rhs, mu, n)
% rhs = [b; zeros(n, 1)], made once for all mu like B'*B and B'*b.
[Q, g, d] = lowerBandFactor(gamma, delta, mu);
z = lowerBandRotateT(Q, rhs);
y = upperBandSubst(g, d, z(1:n));
end

function y = mloopSolve(gamma, delta, b, mu)
% The chain's three steps as m-code, rotation by rotation, written out in
% the loop (a function call per rotation would cost more than the rotation).
n = numel(gamma);
c = zeros(2 * n, 1);
s = zeros(2 * n, 1);
g = zeros(n, 1);
d = zeros(max(n - 1, 0), 1);
r = gamma(1);
for k = 1:2 * n
    % Rotation k annihilates q against r: mu for odd k, delta for even k.
    i = ceil(k / 2);
    if mod(k, 2) == 1
        q = mu;
    else
        q = delta(i);
    end
    if q == 0 || isnan(q)
        ck = 1;
        sk = 0;
    elseif r == 0 || isnan(r)
        ck = 0;
        sk = 1;
    elseif abs(q) >= abs(r)
        t = -(r / q);
        sk = 1 / sqrt(t * t + 1);
        ck = sk * t;
    else
        t = -(q / r);
        ck = 1 / sqrt(t * t + 1);
        sk = ck * t;
    end
    r = ck * r - sk * q;
    c(k) = ck;
    s(k) = sk;
    if mod(k, 2) == 0
        g(i) = r;
        if i < n
            d(i) = -sk * gamma(i + 1);
            r = ck * gamma(i + 1);
        end
    end
end
x = [b; zeros(n, 1)];
for i = 1:n
    k = 2 * i - 1;
    u = x(i);
    v = x(n + 1 + i);
    x(i) = c(k) * u - s(k) * v;
    x(n + 1 + i) = s(k) * u + c(k) * v;
    k = 2 * i;
    u = x(i);
    v = x(i + 1);
    x(i) = c(k) * u - s(k) * v;
    x(i + 1) = s(k) * u + c(k) * v;
end
y = zeros(n, 1);
y(n) = x(n) / g(n);
for i = n - 1:-1:1
    y(i) = (x(i) - d(i) * y(i + 1)) / g(i);
end
end

function y = upperFactorOnly(gamma, delta, mu)
[Q, g, d] = upperBandFactor(gamma, delta, mu); %#ok<ASGLU>
y = g;
end

function y = repeatFactor(gamma, delta, mu, calls)
for k = 1:calls
    [Q, g, d] = upperBandFactor(gamma, delta, mu); %#ok<ASGLU>
end
y = g;
end

function y = repeatEmpty(gamma, delta, mu, calls)
for k = 1:calls
    emptyMex(gamma, delta, mu);
end
y = gamma;
end

function [t, y] = medianTime(f, repetitions)
times = zeros(1, repetitions);
for r = 1:repetitions
    start = tic();
    y = f();
    times(r) = toc(start);
end
t = median(times);
end

function buildBenchModules(bench, folder)
% The do-nothing module and the latency probe, with the toolbox's flags.
mexdir = fullfile(fileparts(bench), 'mex');
modules = {'emptyMex', {'emptyMex.cpp'}; 'latencyProbe', {'latencyProbe.cpp', 'latencyChain.cpp'}};
for k = 1:size(modules, 1)
    bandqr_compile(modules{k, 1}, fullfile(bench, modules{k, 2}), {bench, mexdir}, folder);
end
end

function printResults(r)
fprintf('\nmedian seconds per solve (mu = 0.1, lower bidiagonal (n+1)-by-n B)\n');
fprintf('%10s', 'n');
fprintf(' %12s', r.methods{:});
fprintf('\n');
for k = 1:numel(r.sizes)
    fprintf('%10d', r.sizes(k));
    fprintf(' %12.4g', r.seconds(k, :));
    fprintf('\n');
end
fprintf('\nns per column\n');
for k = 1:numel(r.sizes)
    fprintf('%10d', r.sizes(k));
    fprintf(' %12.1f', 1e9 * r.seconds(k, :) / r.sizes(k));
    fprintf('\n');
end
fprintf('\nhow many times faster the chain is\n');
fprintf('%10s', 'n');
fprintf(' %12s', r.methods{2:end});
fprintf('\n');
for k = 1:numel(r.sizes)
    fprintf('%10d', r.sizes(k));
    fprintf(' %11.1fx', r.seconds(k, 2:end) / r.seconds(k, 1));
    fprintf('\n');
end
fprintf('\nlargest relative difference from the chain''s solution:');
fprintf(' %.1e', max(r.maxerror(:, 2:end), [], 1));
fprintf('\n\n');
for k = 1:numel(r.tinySizes)
    fprintf('one upperBandFactor call, n = %d: %.2f us (empty module call %.2f us, %.2fx)\n', ...
            r.tinySizes(k), 1e6 * r.callSeconds(k), 1e6 * r.emptySeconds, ...
            r.callSeconds(k) / r.emptySeconds);
end
n = max(r.sizes);
fprintf('upperBandFactor, n = %d, outputs included: %.2f ns per column, latency bound %.2f ns: %.2fx\n', ...
        n, 1e9 * r.factorSeconds / n, 1e9 * r.boundSeconds / n, r.factorSeconds / r.boundSeconds);
end

function plotResults(r, plotfile)
[device, restore] = bandqr_pngDevice(); %#ok<ASGLU>
figure_ = figure('visible', 'off', 'position', [0 0 900 520]);
cleanup = onCleanup(@() close(figure_));
perColumn = 1e9 * r.seconds ./ r.sizes(:);
loglog(r.sizes, perColumn, '-o', 'linewidth', 1.5);
hold on;
n = max(r.sizes);
loglog(r.sizes([1 end]), 1e9 * r.boundSeconds / n * [1 1], 'k--');
hold off;
grid on;
xlabel('n (columns of B)');
ylabel('ns per column, median');
legend({'chain (modules)', 'sparse backslash on [B; \mu I]', ...
        'normal equations, sparse solve', 'm-file loop', 'latency bound of the factorization'}, ...
       'location', 'eastoutside');
title('Damped least squares, lower bidiagonal B, one \mu');
print(figure_, device, '-r100', plotfile);
end

function absolute = isAbsolute(file)
absolute = ~isempty(regexp(file, '^([\\/]|[A-Za-z]:)', 'once'));
end

function leaveAndRemove(here, folder)
cd(here);
if exist(folder, 'dir')
    % Windows keeps a loaded MEX file open, and its folder could not be
    % removed: clear the modules built there first.
    built = dir(fullfile(folder, ['*.' mexext()]));
    for k = 1:numel(built)
        [~, name] = fileparts(built(k).name);
        if mislocked(name)
            munlock(name);
        end
        clear(name);
    end
    if exist('confirm_recursive_rmdir', 'builtin') || exist('confirm_recursive_rmdir', 'file')
        confirm_recursive_rmdir(false, 'local');
    end
    rmdir(folder, 's');
end
end
