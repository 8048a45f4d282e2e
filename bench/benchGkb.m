% SPDX-License-Identifier: BSD-3-Clause
%
% bandqr_gkb against its products alone, in the Octave (or MATLAB) whose
% path holds the toolbox and its modules:
%
%   octave --eval "addpath([pwd '/build/toolbox'], [pwd '/build/octave']); run('bench/benchGkb.m')"
%
% Prints, for each case, the median seconds of bandqr_gkb, of the same
% number of products with A and A' alone (a loop of y = A'*x, x = A*y), and
% their ratio:
%   dense n = 200,  k = 150, 'full' (the driver's cost per step),
%   dense n = 2000, k = 150, 'full',
%   a 256-by-256 periodic Gaussian blur (two FFTs a product, a function
%   handle), k = 400, 'full' (where the reorthogonalisation dominates).
% BENCH_CASES (an environment variable: a subset of 'small large fft')
% picks the cases; BENCH_REPEATS the runs of each (default 7, 3 for fft).

cases = strsplit(getenv('BENCH_CASES'));
if isempty(cases{1})
    cases = {'small', 'large', 'fft'};
end
repeats = str2double(getenv('BENCH_REPEATS'));
randn('state', 1);
for c = 1:numel(cases)
    switch cases{c}
        case 'small'
            n = 200; k = 150; runs = 21;
        case 'large'
            n = 2000; k = 150; runs = 7;
        case 'fft'
            n = 256; k = 400; runs = 3;
    end
    if ~isnan(repeats)
        runs = repeats;
    end
    if strcmp(cases{c}, 'fft')
        g = exp(-(-12:12) .^ 2 / (2 * 2 ^ 2));
        g = g / sum(g);
        psf = zeros(n);
        psf([1:13, n - 11:n], [1:13, n - 11:n]) = g([13:25, 1:12])' * g([13:25, 1:12]);
        P = real(fft2(psf));
        afun = @(x, t) reshape(real(ifft2(fft2(reshape(x, n, n)) .* P)), [], 1);
        A = afun;
        times = @(x) afun(x, 'notransp');
        timesT = @(x) afun(x, 'transp');
        [r, s] = ndgrid(((1:n) - n / 2) / n);
        xTrue = double(r .^ 2 + s .^ 2 < 0.1) + exp(-((r - 0.2) .^ 2 + s .^ 2) / 0.01);
        b = afun(xTrue(:), 'notransp');
        b = b + 0.01 * norm(b) * randn(size(b)) / sqrt(numel(b));
        what = sprintf('256^2 FFT blur, k = %d', k);
    else
        t = ((1:n)' - 0.5) / n;
        A = exp(-(t - t') .^ 2 / (2 * 0.03 ^ 2)) / n + 1e-3 * randn(n) / n;
        times = @(x) A * x;
        timesT = @(x) (x' * A)';
        b = A * sin(pi * t);
        what = sprintf('dense n = %d, k = %d', n, k);
    end
    bandqr_gkb(A, b, 3);
    seconds = zeros(runs, 2);
    for i = 1:runs
        start = tic();
        [gamma, delta, beta1, V, U, info] = bandqr_gkb(A, b, k, 'reorth', 'full');
        seconds(i, 1) = toc(start);
        start = tic();
        x = b / norm(b);
        for j = 1:k
            y = timesT(x);
            x = times(y / norm(y));
            x = x / norm(x);
        end
        seconds(i, 2) = toc(start);
    end
    m = median(seconds);
    fprintf('%-28s gkb %9.4f s  products %9.4f s  ratio %6.2f  (%d steps, median of %d)\n', what, m(1), m(2), ...
            m(1) / m(2), info.steps, runs);
end
