function results = bandqr_benchSparse(varargin)
%BANDQR_BENCHSPARSE  What bandqr_sparse gains over the l2 hybrid, and what it costs.
%   BANDQR_BENCHSPARSE runs bandqr_sparse with its defaults on the test
%   problems made for it (bandqr_problem: 'phantom' under tomography and
%   under a blur with 'tv', 'spikes' with 'l1', 'stars' in 1-D and 2-D with
%   'l1' and x >= 0) at three noise levels (0.1%, 1% and 5%, bandqr_noise),
%   and prints, per case, the error of its x, the error of the l2 default
%   bandqr_hybrid(A, b), how much lower the first is, the outer steps, the
%   time against the l2 run's (medians of three) and, where x >= 0 was
%   asked, min(x) and the KKT residual.  The oracle over lambda of an exact
%   solver is python/bench/bench_sparse.py's.
%   RESULTS = BANDQR_BENCHSPARSE(...) returns the table as a struct array.
%   BANDQR_BENCHSPARSE('n', N) sets the image side (default 32; the 1-D
%   problems have 6*N samples).
%
%   Example:
%       r = bandqr_benchSparse('n', 16);
%       median([r.timeRatio])
%
%   See also bandqr_sparse, bandqr_hybrid, bandqr_problem.

% SPDX-License-Identifier: BSD-3-Clause

o = bandqr_options('bandqr_benchSparse', varargin, {
    'n', 32, @(v) isnumeric(v) && isscalar(v) && v >= 8 && v == fix(v), 'an integer >= 8'});
n = double(o.n);
saved = warning();
restore = onCleanup(@() warning(saved));
warning('off', 'bandqr:hybrid:flat');
warning('off', 'bandqr:hybrid:edge');
cases = {
    'phantom, tomography', bandqr_problem('phantom', n), 'tv', {}
    'phantom, blur', bandqr_problem('phantom', n, 'operator', 'blur'), 'tv', {}
    'spikes', bandqr_problem('spikes', 6 * n), 'l1', {}
    'stars 1-D', bandqr_problem('stars', 6 * n, 'dimension', 1), 'l1', {'nonnegative', true}
    'stars 2-D', bandqr_problem('stars', n), 'l1', {'nonnegative', true}};
levels = [1e-3 1e-2 5e-2];
results = struct('problem', {}, 'level', {}, 'error', {}, 'l2', {}, 'gain', {}, 'outer', {}, ...
                 'timeRatio', {}, 'minx', {}, 'kkt', {});
fprintf('%-22s %6s %8s %8s %6s %5s %7s %9s %9s\n', 'problem', 'noise', 'error', 'l2', 'lower', 'outer', ...
        't/t_l2', 'min x', 'KKT');
for c = 1:size(cases, 1)
    [name, P, penalty, extra] = cases{c, :};
    options = extra;
    if isfield(P, 'imagesize') && strcmp(penalty, 'tv')
        options = [options, {'imagesize', P.imagesize}];
    end
    for level = levels
        b = bandqr_noise(P.b_exact, level, c);
        tS = zeros(3, 1);
        tL = zeros(3, 1);
        for r = 1:3
            t0 = tic();
            [x, ~, info] = bandqr_sparse(P.A, b, penalty, options{:}, 'xtrue', P.x_true);
            tS(r) = toc(t0);
            t0 = tic();
            xl2 = bandqr_hybrid(P.A, b);
            tL(r) = toc(t0);
        end
        row = struct('problem', name, 'level', level, 'error', info.error(end), ...
                     'l2', norm(xl2 - P.x_true) / norm(P.x_true), 'gain', 0, 'outer', info.outer, ...
                     'timeRatio', median(tS) / median(tL), 'minx', NaN, 'kkt', NaN);
        row.gain = 1 - row.error / row.l2;
        if ~isempty(extra)
            row.minx = min(x);
            row.kkt = info.kkt;
        end
        results(end + 1) = row; %#ok<AGROW>
        fprintf('%-22s %6.0e %8.4f %8.4f %5.0f%% %5d %7.1f %9.1e %9.1e\n', name, level, row.error, row.l2, ...
                100 * row.gain, row.outer, row.timeRatio, row.minx, row.kkt);
    end
end
fprintf('error below the l2 default''s: median %.0f%%; time against the l2 run: median %.1fx, worst %.1fx\n', ...
        100 * median([results.gain]), median([results.timeRatio]), max([results.timeRatio]));
end
