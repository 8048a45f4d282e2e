function r = bandqr_benchQuality(file, varargin)
%BANDQR_BENCHQUALITY  How good bandqr_hybrid's answers are: the error against the best Tikhonov can do, on saved problems.
%   R = BANDQR_BENCHQUALITY(FILE) reads the quality benchmark's problems
%   from FILE, the .mat file that the Python benchmark writes
%
%       /usr/bin/python3 python/bench/bench_quality.py --save FILE
%
%   (the problems' formulas live there once, in
%   python/bench/quality_problems.py; this function only runs them), runs
%   bandqr_hybrid on every saved right-hand side with each method, and
%   prints, per method, the median of error/oracle, the worst, the counts
%   within 1.1x, 1.25x and 1.5x, and the ten worst runs (case, noise,
%   seed, ratio, steps, the step returned, the stop).  The error is
%   norm(x - x_true)/norm(x_true); the oracle, saved with the data, is the
%   least such error over mu of Tikhonov on the whole A (for the -L1 and
%   -L2 methods of min ||A*x - b||^2 + mu^2*||L*x||^2, L the first or second
%   differences).  The methods (option 'methods', a cell array of some of
%   them; by default all):
%       'default'        bandqr_hybrid(A, b)
%       'gcv', 'lcurve'  that METHOD
%       'discrepancy'    'noise' the true noise norm (saved)
%       'optimal'        (every run is given 'xtrue', the true solution)
%       'default-L1', 'gcv-L1', 'discrepancy-L1', 'lcurve-L1'
%                        with 'L', 'derivative1' (on the smooth 1-D cases
%                        whose x_true is not nearly in L's null space);
%                        -L2 with 'derivative2'
%       'tik-dp', 'tik-gcv', 'tik-dp-L1', ...
%                        Tikhonov on the whole A with the discrepancy
%                        principle's mu and GCV's, as saved (computed in
%                        Python, the same in every host)
%   A is rebuilt from what is saved: a matrix (dense or sparse), a
%   separable blur with zero boundary as the handle x -> vec(K1*X*K2.'),
%   a periodic blur as FFTs of the saved PSF (so its products round as
%   this host's fft2 rounds, not as NumPy's).
%
%   Options: 'methods' (above), 'filter' (a regular expression the case
%   names must match), 'save' (a .mat file to write R to, as
%   bench_quality.py --octave reads it), 'quiet' (true: no tables).
%
%   R.results has a field per column, a row per run: case, kind, level, seed,
%   method (cell arrays of text where text), steps, best (the step
%   returned, 1-based), stop, mu, error, oracle, ratio, leastStep and
%   leastRatio (the step of least error along the run, from info.error:
%   every run is given 'xtrue', which changes nothing in it, and that
%   error over the oracle's), seconds, warning
%   (the identifier of the last warning the run raised, '' for none; in
%   Octave, which records only warnings it shows, they print as they come).
%
%   Example:
%       % in the shell: /usr/bin/python3 python/bench/bench_quality.py --quick --save /tmp/q.mat
%       r = bandqr_benchQuality('/tmp/q.mat', 'methods', {'default', 'discrepancy'});
%
%   See also bandqr_hybrid, bandqr_benchHybrid, bandqr_problem.

% SPDX-License-Identifier: BSD-3-Clause

known = {'default', 'gcv', 'discrepancy', 'lcurve', 'optimal', 'tik-dp', 'tik-gcv', ...
         'default-L1', 'gcv-L1', 'discrepancy-L1', 'lcurve-L1', 'tik-dp-L1', 'tik-gcv-L1', ...
         'default-L2', 'gcv-L2', 'discrepancy-L2', 'lcurve-L2', 'tik-dp-L2', 'tik-gcv-L2'};
if nargin >= 1
    file = bandqr_chars(file);
end
if nargin < 1 || ~ischar(file)
    error('bandqr:benchQuality:file', 'bandqr_benchQuality: file must name the .mat file bench_quality.py --save wrote.');
end
o = bandqr_options('bandqr_benchQuality', varargin, ...
    {'methods', known, @(v) iscellstr(v) && all(ismember(v, known)), ['a cell array of ' strjoin(known, ', ')]; ...
     'filter', '', @ischar, 'a regular expression (text)'; ...
     'save', '', @ischar, 'a file name (text)'; ...
     'quiet', false, @(v) islogical(v) && isscalar(v), 'true or false'});
S = load(file);
cases = S.cases;
octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
rows = struct('case', {}, 'kind', {}, 'level', {}, 'seed', {}, 'method', {}, 'steps', {}, 'best', {}, 'stop', {}, ...
              'mu', {}, 'error', {}, 'oracle', {}, 'ratio', {}, 'leastStep', {}, 'leastRatio', {}, ...
              'seconds', {}, 'warning', {});
started = tic;
for c = 1:numel(cases)
    P = cases{c};
    if ~isempty(o.filter) && isempty(regexp(P.name, o.filter, 'once'))
        continue
    end
    A = operator(P);
    x = P.x_true(:);
    for i = 1:numel(P.levels)
        b = P.B(:, i);
        for im = 1:numel(o.methods)
            method = o.methods{im};
            general = numel(method) > 3 && strcmp(method(end - 2:end - 1), '-L');
            if general && (~any(P.orders == method(end) - '0') || ~isfield(P, ['oracle' method(end - 1:end)]))
                continue
            end
            [oracle, whole] = saved(P, i, method, general);
            row = struct('case', P.name, 'kind', P.kind, 'level', P.levels(i), 'seed', P.seeds(i), 'method', method, ...
                         'steps', 0, 'best', 0, 'stop', '', 'mu', NaN, 'error', NaN, 'oracle', oracle, ...
                         'ratio', NaN, 'leastStep', 0, 'leastRatio', NaN, 'seconds', 0, 'warning', '');
            if strncmp(method, 'tik-', 4)
                row.mu = whole(1);
                row.error = whole(2);
                row.stop = 'whole';
            else
                [rule, options] = hybridOptions(method, general, P.noises(i), x);
                % MATLAB records a warning it does not show, Octave only one
                % it shows: Octave's runs print theirs
                lastwarn('', '');
                state = warning('off', 'backtrace');
                if ~octave
                    warning('off', 'all');
                end
                t = tic;
                try
                    [xs, mu, info] = bandqr_hybrid(A, b, [], rule, options{:});
                    row.seconds = toc(t);
                    row.error = norm(xs - x) / norm(x);
                    row.mu = mu;
                    row.steps = info.steps;
                    row.best = info.best;
                    row.stop = info.stop;
                    if info.steps > 0
                        [least, row.leastStep] = min(info.error);
                        row.leastRatio = least / oracle;
                    end
                catch err
                    row.stop = ['error: ' err.message];
                end
                warning(state);
                [~, row.warning] = lastwarn();
            end
            row.ratio = row.error / oracle;
            rows(end + 1) = row; %#ok<AGROW>
        end
    end
end
elapsed = toc(started);
r.results = columns(rows);
r.seconds = elapsed;
if ~o.quiet
    fprintf('Octave: %d runs in %.0f s\n', numel(rows), elapsed);
    report(rows, o.methods);
end
if ~isempty(o.save)
    results = r.results; %#ok<NASGU>
    save(o.save, 'results', '-v7');
end
end

function A = operator(P)
% A of a saved case: a matrix, or a handle afun(x, 'notransp' | 'transp').
switch P.form
    case {'dense', 'sparse'}
        A = P.A;
    case 'kronecker'
        side = double(P.side);
        K1 = P.K1;
        K2 = P.K2;
        A = @(v, flag) kronecker(v, flag, K1, K2, side);
    case 'fft'
        % periodic convolution: the PSF wrapped onto the image's torus, its
        % 2-D DFT the eigenvalues
        side = double(P.side);
        psf = P.psf;
        radius = (size(psf, 1) - 1) / 2;
        E = zeros(side);
        for a = -radius:radius
            for c = -radius:radius
                E(mod(a, side) + 1, mod(c, side) + 1) = E(mod(a, side) + 1, mod(c, side) + 1) + ...
                    psf(a + radius + 1, c + radius + 1);
            end
        end
        lambda = fft2(E);
        A = @(v, flag) periodic(v, flag, lambda, side);
    otherwise
        error('bandqr:benchQuality:file', 'bandqr_benchQuality: case %s has an unknown form %s.', P.name, P.form);
end
end

function y = kronecker(v, flag, K1, K2, side)
X = reshape(v, side, side);
if strcmp(flag, 'notransp')
    y = reshape(K1 * X * K2.', [], 1);
else
    y = reshape(K1.' * X * K2, [], 1);
end
end

function y = periodic(v, flag, lambda, side)
if strcmp(flag, 'notransp')
    y = reshape(real(ifft2(lambda .* fft2(reshape(v, side, side)))), [], 1);
else
    y = reshape(real(ifft2(conj(lambda) .* fft2(reshape(v, side, side)))), [], 1);
end
end

function [oracle, whole] = saved(P, i, method, general)
% The oracle's error and the whole-A choice (mu, error) of a run, as saved.
suffix = '';
if general
    suffix = method(end - 1:end);
end
oracle = P.(['oracle' suffix])(i, 2);
whole = [NaN NaN];
if strncmp(method, 'tik-dp', 6)
    whole = P.(['dp' suffix])(i, :);
elseif strncmp(method, 'tik-gcv', 7)
    whole = P.(['gcv' suffix])(i, :);
end
end

function [rule, options] = hybridOptions(method, general, noise, x)
base = method;
options = {};
if general
    base = method(1:end - 3);
    options = {'L', ['derivative' method(end)]};
end
switch base
    case 'default'
        rule = 'wgcv';
    case 'discrepancy'
        rule = base;
        options = [options, {'noise', noise}];
    otherwise
        rule = base;
end
% 'xtrue' gives every step's error (info.error) and changes nothing in the run
options = [options, {'xtrue', x}];
end

function C = columns(rows)
% A struct of columns: numbers as column vectors, text as cell arrays.
C = struct();
names = fieldnames(rows);
for f = 1:numel(names)
    v = {rows.(names{f})};
    if isempty(v)
        C.(names{f}) = zeros(0, 1);
    elseif ischar(v{1})
        C.(names{f}) = v(:);
    else
        C.(names{f}) = [v{:}]';
    end
end
end

function report(rows, methods)
fprintf(['Octave: error / oracle per method (oracle: the least error over mu of Tikhonov on the whole A; ' ...
         '-L1/-L2 against the general-form oracle)\n']);
fprintf('(least: the median over the runs of the ratio of the step of least error along each run)\n');
fprintf('%-16s %5s %8s %8s %7s %8s %7s %7s\n', 'method', 'runs', 'median', 'worst', '<=1.1x', '<=1.25x', ...
        '<=1.5x', 'least');
names = {rows.method};
for m = 1:numel(methods)
    q = [rows(strcmp(names, methods{m})).ratio];
    if isempty(q)
        continue
    end
    least = [rows(strcmp(names, methods{m})).leastRatio];
    least = least(~isnan(least));
    failed = sum(isnan(q));
    q(isnan(q)) = Inf;
    line = sprintf('%-16s %5d %8.4g %8.3g %7d %8d %7d', methods{m}, numel(q), median(q), max(q), ...
                   sum(q <= 1.1), sum(q <= 1.25), sum(q <= 1.5));
    if ~isempty(least)
        line = sprintf('%s %7.4g', line, median(least));
    end
    if failed
        line = sprintf('%s  (%d failed)', line, failed);
    end
    fprintf('%s\n', line);
end
for m = 1:numel(methods)
    R = rows(strcmp(names, methods{m}));
    if isempty(R)
        continue
    end
    q = [R.ratio];
    q(isnan(q)) = Inf;
    [~, order] = sort(-q);
    fprintf(['\n%s: the ten worst runs (best: the step returned; least: the step of least error and its ' ...
             'ratio)\n  %-40s %6s %4s %7s %5s %5s %5s %7s  stop\n'], methods{m}, 'case', 'noise', 'seed', 'ratio', ...
            'steps', 'best', 'least', 'ratio');
    for i = order(1:min(10, end))
        fprintf('  %-40s %6.3g %4d %7.4g %5d %5d %5d %7.4g  %s\n', R(i).case, R(i).level, R(i).seed, q(i), ...
                R(i).steps, R(i).best, R(i).leastStep, R(i).leastRatio, R(i).stop);
    end
end
end
