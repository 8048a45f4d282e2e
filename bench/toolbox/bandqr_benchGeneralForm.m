function r = bandqr_benchGeneralForm(repetitions, steps)
%BANDQR_BENCHGENERALFORM  What general-form regularisation costs: the products with L^+, and a run against standard form.
%   R = BANDQR_BENCHGENERALFORM measures and prints:
%
%   (a) The products of the built-in penalties: for 'derivative1' and
%       'derivative2' at n = 1e4, 1e5 and 1e6, the median seconds of
%       y -> L^+*y and z -> (L^+)'*z over REPETITIONS calls (default 21)
%       and the same per unknown (nanoseconds; flat in n for O(n) work);
%       for 'laplacian2d' and 'gradient2d' on images of 128^2, 256^2 and
%       512^2 pixels, the same medians over the median of one fft2 of the
%       image (the transforms a product costs; L^-1 of the Laplacian is
%       two real sine transforms, by FFTs of twice the length, and L^+ of
%       the gradient a product with L' and two cosine transforms).
%   (b) A run: bandqr_gkb on a 256-by-256 Gaussian blur
%       (private/bandqr_periodicBlur: sigma = 2 pixels, periodic, 1%
%       noise), STEPS steps (default 400), 'reorth', 'partial', in standard
%       form and with 'laplacian2d' and 'gradient2d'; the median seconds of
%       3 runs of each (in turn) and their ratio to standard form; and what
%       the run gives: the error norm(x - xTrue)/norm(xTrue) at the
%       discrepancy principle's mu on the bidiagonal (bandqr_regparam,
%       'noise' the norm of the noise; NaN where the Krylov space does not
%       fit the data that well yet) and the least error over 40 values of
%       mu from 1e-4 to 1e3.
%
%   BANDQR_BENCHGENERALFORM(REPETITIONS, STEPS) sets both counts.  R has
%   the fields products (a row per operator and size: L, n, seconds of
%   L^+ and of its transpose, per unknown, over fft2) and runs (a row per
%   form: L, kind, seconds, ratio, mu and error of the discrepancy
%   principle, best and muBest, the least error and its mu).
%
%   Example:
%       r = bandqr_benchGeneralForm(5, 10);
%
%   See also bandqr_gkb, bandqr_benchReorth.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 1 || isempty(repetitions)
    repetitions = 21;
end
if nargin < 2
    steps = 400;
end
fprintf('(a) Products with the built-in penalties: median seconds of %d calls\n', repetitions);
fprintf('%-12s %9s %11s %11s %9s %9s %9s\n', 'L', 'n', 'L^+', '(L^+)''', 'ns/n', 'ns/n T', 'fft2s');
r.products = struct('L', {}, 'n', {}, 'pinv', {}, 'pinvT', {}, 'perUnknown', {}, 'transforms', {});
sizes = {'derivative1', [1e4 1e5 1e6]; 'derivative2', [1e4 1e5 1e6]; ...
         'laplacian2d', [128 256 512]; 'gradient2d', [128 256 512]};
for s = 1:size(sizes, 1)
    name = sizes{s, 1};
    for size1 = sizes{s, 2}
        planar = name(end) == 'd' && ~strncmp(name, 'derivative', 10);
        if planar
            n = size1 ^ 2;
            P = bandqr_penalty('bandqr_benchGeneralForm', name, n, [], [size1 size1]);
            image = reshape(bandqr_uniforms(n, 3), size1, size1);
            transform = median(timed(@() fft2(image), repetitions));
        else
            n = size1;
            P = bandqr_penalty('bandqr_benchGeneralForm', name, n, [], []);
            transform = NaN;
        end
        y = bandqr_uniforms(P.rows, 5) - 0.5;
        z = bandqr_uniforms(n, 6) - 0.5;
        row = struct('L', name, 'n', n, 'pinv', median(timed(@() P.pinv(y), repetitions)), ...
                     'pinvT', median(timed(@() P.pinvT(z), repetitions)), 'perUnknown', NaN, 'transforms', NaN);
        row.perUnknown = [row.pinv, row.pinvT] / n * 1e9;
        row.transforms = [row.pinv, row.pinvT] / transform;
        r.products(end + 1) = row;
        fprintf('%-12s %9d %11.3e %11.3e %9.1f %9.1f %9s\n', name, n, row.pinv, row.pinvT, row.perUnknown, ...
                sprintf('%.1f/%.1f', row.transforms));
    end
end

[afun, xTrue, b] = bandqr_periodicBlur(256, 2, 0.01, 4);
noise = norm(b - afun(xTrue, 'notransp'));
forms = {'none', {}; 'laplacian2d', {'L', 'laplacian2d', 'imagesize', [256 256]}; ...
         'gradient2d', {'L', 'gradient2d', 'imagesize', [256 256]}};
fprintf(['\n(b) bandqr_gkb(A, b, %d, ''reorth'', ''partial'', ...) on the 256-by-256 blur (n = 65536): ' ...
         'median seconds of 3 runs\n'], steps);
fprintf('%-12s %-17s %9s %9s %12s %8s %12s %8s\n', 'L', 'form', 'seconds', 'ratio', 'mu (discr.)', 'error', ...
        'mu (best)', 'error');
seconds = zeros(3, size(forms, 1));
for i = 1:3
    for f = 1:size(forms, 1)
        start = tic();
        [gamma, delta, beta1, V, ~, info] = bandqr_gkb(afun, b, steps, 'reorth', 'partial', forms{f, 2}{:});
        seconds(i, f) = toc(start);
        if i == 1
            runs(f) = struct('gamma', gamma, 'delta', delta, 'beta1', beta1, 'V', V, 'form', info.form); %#ok<AGROW>
        end
    end
end
r.runs = struct('L', {}, 'kind', {}, 'seconds', {}, 'ratio', {}, 'mu', {}, 'error', {}, 'best', {}, 'muBest', {});
for f = 1:size(forms, 1)
    q = runs(f);
    j = numel(q.gamma);
    rhs = [q.beta1; zeros(j, 1)];
    error = @(mu) norm(q.form.back(q.V * bandqr_tikhonov(q.gamma, q.delta, rhs, mu, 'lower')) - xTrue) / norm(xTrue);
    row = struct('L', forms{f, 1}, 'kind', q.form.kind, 'seconds', seconds(:, f), ...
                 'ratio', median(seconds(:, f)) / median(seconds(:, 1)), 'mu', NaN, 'error', NaN, ...
                 'best', NaN, 'muBest', NaN);
    try
        row.mu = bandqr_regparam(q.gamma, q.delta, rhs, 'lower', 'discrepancy', 'noise', noise);
        row.error = error(row.mu);
    catch failure
        if ~strcmp(failure.identifier, 'bandqr:regparam:noise')   % not attainable on this Krylov space
            rethrow(failure);
        end
    end
    grid = logspace(-4, 3, 40);
    errors = arrayfun(error, grid);
    [row.best, i] = min(errors);
    row.muBest = grid(i);
    r.runs(end + 1) = row;
    fprintf('%-12s %-17s %9.2f %8.2fx %12.4e %8.4f %12.4e %8.4f\n', row.L, row.kind, median(row.seconds), ...
            row.ratio, row.mu, row.error, row.muBest, row.best);
end
end

function t = timed(f, repetitions)
% Seconds of each of REPETITIONS calls of f, after one untimed call.
f();
t = zeros(repetitions, 1);
for i = 1:repetitions
    start = tic();
    f();
    t(i) = toc(start);
end
end
