function r = bandqr_benchReorth(steps, repetitions)
%BANDQR_BENCHREORTH  What bandqr_gkb's 'reorth' settings cost and give on a 256-by-256 deblurring problem.
%   R = BANDQR_BENCHREORTH runs bandqr_gkb on a two-dimensional Gaussian
%   blur of a 256-by-256 image (n = 65536 unknowns), with 'reorth' 'full',
%   'partial' and 'none', for k = 100, 200 and 400 steps, and prints a row
%   per setting and k:
%
%       seconds   the median of the runs (3 of each, the three settings
%                 run in turn, so that a change of the machine's speed
%                 hits them alike);
%       orth      norm(V'*V - I);
%       mu        the GCV choice on the bidiagonal, bandqr_regparam(...,
%                 'lower', 'gcv'), which counts the projected problem's
%                 own k+1 rows;
%       error     norm(x - xTrue)/norm(xTrue), x = V*y at that mu;
%       inner     the inner products of the reorthogonalisation
%                 (INFO.innerProducts) as a share of 'full''s;
%       vs full   the median seconds of 'full' over the setting's, the
%                 relative differences of mu and x from 'full''s, and
%                 G diff, (G(mu) - G(muFull))/G(muFull) for the GCV
%                 function G of 'full''s bidiagonal: where G is flat to
%                 rounding about its minimum, mu moves by the square root
%                 of a change of G's values (a change of B of 1e-12 can
%                 move it by 1e-6), while G at the two choices stays the
%                 same to rounding: the same choice.
%
%   The problem (private/bandqr_periodicBlur): A*x is x (an image of a
%   disk and a smooth bump, in column order) convolved with the point
%   spread function p(k, l) = g(k)*g(l), g(k) = exp(-k^2/(2*2^2))
%   normalised to sum 1 over |k| <= 12, with periodic boundary: two 2-D
%   FFTs a product, A symmetric.  b = A*xTrue + e, e white Gaussian noise
%   of norm 0.01*norm(A*xTrue), the same numbers in MATLAB and Octave.
%
%   BANDQR_BENCHREORTH(STEPS, REPETITIONS) runs the k of STEPS, each
%   setting REPETITIONS times.  R is a struct array, a row per k and
%   setting: k, reorth, seconds (every run), median, orth, mu, error,
%   inner, speedup (median of 'full' over this one), muDifference,
%   xDifference, gcvDifference.
%
%   Example:
%       r = bandqr_benchReorth(50, 1);
%
%   See also bandqr_gkb, bandqr_regparam, bandqr_benchHybrid.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 1 || isempty(steps)
    steps = [100 200 400];
end
if nargin < 2
    repetitions = 3;
end
[afun, xTrue, b] = bandqr_periodicBlur(256, 2, 0.01, 4);
settings = {'full', 'partial', 'none'};
bandqr_gkb(afun, b, 2, 'reorth', 'partial');        % first calls load the code
fprintf('Golub-Kahan on a 256-by-256 Gaussian blur (n = %d, periodic, sigma = 2 pixels, 1%% noise)\n', numel(b));
fprintf('%5s  %-8s %9s %10s %11s %8s %7s %8s %9s %9s %9s\n', 'k', 'reorth', 'seconds', 'orth', 'mu (gcv)', ...
        'error', 'inner', 'vs full', 'mu diff', 'x diff', 'G diff');
r = struct('k', {}, 'reorth', {}, 'seconds', {}, 'median', {}, 'orth', {}, 'mu', {}, 'error', {}, ...
           'inner', {}, 'speedup', {}, 'muDifference', {}, 'xDifference', {}, 'gcvDifference', {});
for k = steps(:)'
    seconds = zeros(repetitions, numel(settings));
    for i = 1:repetitions
        for s = 1:numel(settings)
            start = tic();
            [gamma, delta, beta1, V, ~, info] = bandqr_gkb(afun, b, k, 'reorth', settings{s});
            seconds(i, s) = toc(start);
            if i == 1
                runs(s) = struct('gamma', gamma, 'delta', delta, 'beta1', beta1, 'V', V, 'info', info); %#ok<AGROW>
            end
        end
    end
    full = median(seconds(:, 1));
    for s = 1:numel(settings)
        q = runs(s);
        j = numel(q.gamma);
        rhs = [q.beta1; zeros(j, 1)];
        mu = bandqr_regparam(q.gamma, q.delta, rhs, 'lower', 'gcv');
        x = q.V * bandqr_tikhonov(q.gamma, q.delta, rhs, mu, 'lower');
        row = struct('k', k, 'reorth', settings{s}, 'seconds', seconds(:, s), 'median', median(seconds(:, s)), ...
                     'orth', norm(q.V' * q.V - eye(j)), 'mu', mu, 'error', norm(x - xTrue) / norm(xTrue), ...
                     'inner', q.info.innerProducts / runs(1).info.innerProducts, ...
                     'speedup', full / median(seconds(:, s)), 'muDifference', NaN, 'xDifference', NaN, ...
                     'gcvDifference', NaN);
        if s == 1
            xFull = x;
            muFull = mu;
            fullRhs = rhs;
        else
            row.muDifference = abs(mu - muFull) / muFull;
            row.xDifference = norm(x - xFull) / norm(xFull);
            [~, ~, ~, g] = bandqr_tikhonov(runs(1).gamma, runs(1).delta, fullRhs, [muFull, mu], 'lower', ...
                                           'solutions', 'none');
            row.gcvDifference = (g.gcv(2) - g.gcv(1)) / g.gcv(1);
        end
        r(end + 1) = row; %#ok<AGROW>
        fprintf('%5d  %-8s %9.2f %10.2e %11.4e %8.4f %7.3f %7.2fx %9.1e %9.1e %9.1e\n', k, row.reorth, row.median, ...
                row.orth, row.mu, row.error, row.inner, row.speedup, row.muDifference, row.xDifference, ...
                row.gcvDifference);
    end
end
end
