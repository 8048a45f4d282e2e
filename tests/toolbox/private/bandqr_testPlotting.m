function t = bandqr_testPlotting(t)
% bandqr_plot in the plotting convention (the current axes or the one
% given, a figure only where there is none, hold, the handles drawn), the
% flags in the legend, the L-curve's frame, the steps of a hybrid run and
% solutions; every kind printed headless from the subplots of one
% invisible figure; the argument errors.  The hybrid's info is a fixture
% built by hand with the fields that bandqr_hybrid's steps carry.

% SPDX-License-Identifier: BSD-3-Clause

inOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if ~inOctave && ~usejava('jvm')
    return;                          % MATLAB without graphics
end
[device, restoreDevice] = bandqr_pngDevice(); %#ok<ASGLU>
saved = get(0, 'defaultfigurevisible');
set(0, 'defaultfigurevisible', 'off');
restoreVisible = onCleanup(@() set(0, 'defaultfigurevisible', saved)); %#ok<NASGU>
before = double(findall(0, 'type', 'figure'));
closeNew = onCleanup(@() close(setdiff(double(findall(0, 'type', 'figure')), before))); %#ok<NASGU>

[choice, run, P, x] = fixtures();
t = testConvention(t, choice);
t = testLegendFlags(t, choice, run);
t = testFrame(t, choice);
t = testSteps(t, run);
t = testSolution(t, P, x);
t = testPrinted(t, choice, run, P, x, device);
t = testPlotErrors(t, choice, run, P, x);
t = testFixedMu(t);
end

function t = testFixedMu(t)
% A fixed mu has no grid: its L-curve and G plots show the point alone,
% with its legend entry, for bandqr_regparam and bandqr_hybrid.
[gamma, ~, delta] = bandqr_randomBidiagonal(6, 4);
[~, fixed] = bandqr_regparam(gamma, delta, [1; zeros(6, 1)], 'lower', 0.1);
[~, ~, run] = bandqr_hybrid(magic(6), (1:6)', 4, 0.1);
ok = true;
for info = {fixed, run}
    for kind = {'lcurve', 'gcv'}
        f = figure('visible', 'off');
        try
            h = bandqr_plot(info{1}, kind{1});
            text = legendText(f);
            ok = ok && numel(h) == 1 && numel(text) == 1 && ~isempty(strfind(text{1}, '0.1'));
        catch err
            fprintf('  fixed mu, %s: %s\n', kind{1}, err.message);
            ok = false;
        end
        close(f);
    end
end
t = bandqr_check(t, ok, 'bandqr_plot of a fixed mu''s info: the point alone, for the L-curve and G');
% A solution of another numeric class draws as its doubles.
P = bandqr_problem('shaw', 16);
f = figure('visible', 'off');
h = bandqr_plot(P, 'solution', 'x', int32(round(10 * P.x_true)), 'xtrue', single(P.x_true));
drawn = cellfun(@(y) y(:), get(h, 'ydata'), 'UniformOutput', false);
close(f);
t = bandqr_check(t, numel(drawn) == 2 && any(cellfun(@(y) isequal(y, round(10 * P.x_true)), drawn)) && ...
                    any(cellfun(@(y) isequal(y, double(single(P.x_true))), drawn)), ...
                 'bandqr_plot of an int32 x and a single x_true');
end

function [choice, run, P, x] = fixtures()
% A choice of bandqr_regparam on a wide grid (long tails on the L-curve),
% a hybrid run's info by hand, a problem and a solution of it.
P = bandqr_problem('shaw', 60);
[b, delta] = bandqr_noise(P.b_exact, 1e-3, 5);
[gamma, deltaB, beta1, V] = bandqr_gkb(P.A, b, 12);
k = numel(gamma);
[~, choice] = bandqr_regparam(gamma, deltaB, [beta1; zeros(k, 1)], 'lower', 'discrepancy', 'noise', delta, ...
                              'range', [1e-12 1e3]);
y = bandqr_tikhonov(gamma, deltaB, [beta1; zeros(k, 1)], choice.chosen, 'lower');
x = V * y;
steps = 9;
j = (1:steps)';
run = struct('method', 'gcv', 'steps', steps, 'mu', [0; 0; 10 .^ -(1:7)'], 'rho', 2 .^ -j, 'eta', 1 + j, ...
             'G', 10 .^ (-3 - 0.1 * (j - 6) .^ 2 / 4), 'weight', ones(steps, 1), 'error', 0.5 + 0.01 * (j - 6) .^ 2, ...
             'best', 6, 'flat', false(steps, 1), 'edge', false(steps, 1), 'regparam', choice, 'gkb', struct());
end

function t = testConvention(t, choice)
% A figure only where there is none; the current axes or the one given;
% hold; the handles are those of what was drawn.
if isempty(get(0, 'currentfigure'))
    count = numel(findall(0, 'type', 'figure'));
    h = bandqr_plot(choice, 'gcv');
    made = findall(0, 'type', 'figure');
    ok = numel(made) == count + 1 && all(ishghandle(h)) && isequal(get(h(1), 'parent'), gca());
    close(get(get(h(1), 'parent'), 'parent'));
    t = bandqr_check(t, ok, 'bandqr_plot makes a figure where there is none');
end
f = figure('visible', 'off');
left = subplot(1, 2, 1);
right = subplot(1, 2, 2);
count = numel(findall(0, 'type', 'figure'));
h = bandqr_plot(choice, 'lcurve');                  % into the current axes, the right one
hLeft = bandqr_plot(left, choice, 'gcv');           % into the one given
ok = numel(findall(0, 'type', 'figure')) == count && isequal(gca(), right) && ...
     all(arrayfun(@(g) isequal(get(g, 'parent'), right), h)) && ...
     all(arrayfun(@(g) isequal(get(g, 'parent'), left), hLeft)) && ...
     all(strcmp(get(h, 'type'), 'line')) && numel(h) == 3 && numel(hLeft) == 2 && ...
     strcmp(get(left, 'xscale'), 'log') && strcmp(get(right, 'yscale'), 'log');
t = bandqr_check(t, ok, 'bandqr_plot draws into the current axes or the axes given, no new figure');
% Hold off: the second drawing replaces the first; hold on: it adds.
again = bandqr_plot(right, choice, 'lcurve');
replaced = lines(right);
hold(right, 'on');
more = bandqr_plot(right, choice, 'gcv');
added = lines(right);
same = @(a, b) numel(a) == numel(b) && isempty(setxor(double(a), double(b)));
ok = same(replaced, again) && same(added, [again(:); more(:)]) && ishold(right);
hold(left, 'off');
bandqr_plot(left, choice, 'gcv');
ok = ok && ~ishold(left);
t = bandqr_check(t, ok, 'bandqr_plot honours hold and leaves it as it was');
close(f);
end

function h = lines(ax)
% The lines and images an axes shows (a legend is not its child).
h = [findobj(ax, 'type', 'line'); findobj(ax, 'type', 'image')];
h = h(:);
end

function t = testLegendFlags(t, choice, run)
% The legend names the rule and mu, and says where the choice is flagged.
cases = {
    choice, 'lcurve', false, false, {'discrepancy principle, \mu = '}, {'edge', 'flat'}
    setFields(choice, 'edge', true), 'gcv', true, false, {'on the grid''s edge'}, {'flat'}
    setFields(choice, 'flat', true), 'lcurve', false, true, {'flat: the choice means little'}, {'edge'}
    setFields(run, 'regparam', setFields(choice, 'flat', true, 'edge', true)), 'lcurve', true, true, ...
        {'flat', 'edge'}, {}
    setFields(run, 'flat', [false(5, 1); true; false(3, 1)]), 'steps', false, true, {'returned: step 6', 'rule flat'}, {'edge'}
    setFields(run, 'edge', [false(5, 1); true; false(3, 1)]), 'steps', true, false, {'on the grid''s edge'}, {'flat'}
};
for c = 1:size(cases, 1)
    f = figure('visible', 'off');
    bandqr_plot(cases{c, 1:2});
    text = strjoin(legendText(f), ' | ');
    ok = all(cellfun(@(w) ~isempty(strfind(text, w)), cases{c, 5})) && ...
         all(cellfun(@(w) isempty(strfind(text, w)), cases{c, 6}));
    close(f);
    t = bandqr_check(t, ok, sprintf('bandqr_plot legend flags %d (%s)', c, cases{c, 2}));
end
end

function s = setFields(s, varargin)
for k = 1:2:numel(varargin)
    s.(varargin{k}) = varargin{k + 1};
end
end

function text = legendText(f)
legendAxes = findobj(f, 'tag', 'legend');
text = get(legendAxes(1), 'string');
if ischar(text)
    text = cellstr(text);
end
text = reshape(text, 1, []);         % strjoin takes a 1-by-n cell
end

function t = testFrame(t, choice)
% On a grid of 15 decades the L-curve's legs span many more decades of
% eta than its corner: the frame shows the choice and the turn, not the
% legs' whole length.
f = figure('visible', 'off');
ax = gca();
bandqr_plot(ax, choice, 'lcurve');
xl = log10(get(ax, 'xlim'));
yl = log10(get(ax, 'ylim'));
shown = choice.rho > 0 & choice.eta > 0 & isfinite(choice.rho) & isfinite(choice.eta);
spanY = log10(max(choice.eta(shown))) - log10(min(choice.eta(shown)));
inside = @(v, l) log10(v) > l(1) && log10(v) < l(2);
% The points of the grid within a factor 2 of the choice in mu.
near = shown & abs(log10(choice.mu) - log10(choice.chosen)) < log10(2);
ok = inside(choice.rhoChosen, xl) && inside(choice.etaChosen, yl) && diff(yl) < spanY / 2 && ...
     all(arrayfun(@(r, e) inside(r, xl) && inside(e, yl), choice.rho(near), choice.eta(near))) && ...
     inside(choice.target, xl);
close(f);
t = bandqr_check(t, ok, 'bandqr_plot frames the L-curve where it turns');
end

function t = testSteps(t, run)
% mu_j (zeros left out), G_j and the error against j; the returned step
% marked on each; without a best, the last step.
f = figure('visible', 'off');
h = bandqr_plot(run, 'steps');
marks = h(end);
ok = numel(h) == 4 && isequal(get(h(1), 'xdata'), 3:9) && isequal(get(h(1), 'ydata'), run.mu(3:end)') && ...
     isequal(get(h(2), 'ydata'), run.G') && isequal(get(h(3), 'ydata'), run.error') && ...
     isequal(get(marks, 'xdata'), [6 6 6]) && isequal(get(marks, 'ydata'), [run.mu(6), run.G(6), run.error(6)]) && ...
     strcmp(get(gca(), 'yscale'), 'log');
clf(f);
plain = rmfield(run, {'best', 'error', 'G', 'flat', 'edge'});     % today's info: mu only
h = bandqr_plot(plain, 'steps');
ok = ok && numel(h) == 2 && isequal(get(h(2), 'xdata'), 9) && isequal(get(h(2), 'ydata'), run.mu(9));
close(f);
t = bandqr_check(t, ok, 'bandqr_plot steps: mu, G, the error, the returned step marked');
end

function t = testSolution(t, P, x)
% A 1-D solution against x_true on t, from the problem's fields and the
% option x; an image, x_true on the left, from 'imagesize'.
f = figure('visible', 'off');
h = bandqr_plot(P, 'solution', 'x', x);
text = strjoin(legendText(f), ' | ');
expected = sprintf('error %.3g', norm(x - P.x_true) / norm(P.x_true));
ok = numel(h) == 2 && isequal(get(h(1), 'ydata'), P.x_true') && isequal(get(h(2), 'ydata'), x') && ...
     isequal(get(h(2), 'xdata'), P.t') && ~isempty(strfind(text, expected));
clf(f);
h = bandqr_plot([], 'solution', 'x', x);
ok = ok && numel(h) == 1 && isequal(get(h, 'xdata'), 1:numel(x));
clf(f);
X = reshape(1:12, 3, 4);
h = bandqr_plot(struct('x', X(:), 'imagesize', [3 4]), 'solution', 'xtrue', -X(:));
C = get(h, 'cdata');
ok = ok && strcmp(get(h, 'type'), 'image') && isequal(C(:, 1:4), -X) && isequal(C(:, end - 3:end), X) && ...
     all(isnan(C(:, 5)));
close(f);
t = bandqr_check(t, ok, 'bandqr_plot solution: a curve against x_true, an image');
end

function t = testPrinted(t, choice, run, P, x, device)
% Every kind in a subplot of one invisible figure, printed to PNG.
Q = bandqr_problem('blur', 16);
f = figure('visible', 'off');
kinds = {choice, 'lcurve', {}; choice, 'gcv', {}; run, 'steps', {}; run, 'lcurve', {}; ...
         P, 'solution', {'x', x}; Q, 'solution', {'x', Q.b_exact}};
for k = 1:size(kinds, 1)
    subplot(2, 3, k);
    bandqr_plot(kinds{k, 1:2}, kinds{k, 3}{:});
end
file = [tempname() '.png'];
print(f, device, file);
close(f);
listing = dir(file);
t = bandqr_check(t, numel(listing) == 1 && listing.bytes > 5000, 'bandqr_plot every kind in subplots, to PNG');
if numel(listing) == 1
    delete(file);
end
end

function t = testPlotErrors(t, choice, run, P, x)
f = figure('visible', 'off');
closeIt = onCleanup(@() close(f)); %#ok<NASGU>
infoMessage = 'bandqr_plot: for ''steps'', info must be the info output of bandqr_hybrid after one step or more.';
cases = {
    'bandqr_plot', 1, {f, choice, 'gcv'}, 'bandqr:plot:ax', 'bandqr_plot: ax must be an axes handle.'
    'bandqr_plot', 1, {choice, 'steps'}, 'bandqr:plot:info', infoMessage
    'bandqr_plot', 1, {setFields(run, 'mu', []), 'steps'}, 'bandqr:plot:info', infoMessage
    'bandqr_plot', 1, {setFields(run, 'regparam', []), 'gcv'}, 'bandqr:plot:info', 'bandqr_plot: info holds no step of bandqr_hybrid to draw (it did none).'
    'bandqr_plot', 1, {3, 'solution', 'x', x}, 'bandqr:plot:info', 'bandqr_plot: for ''solution'', info must be a struct (as bandqr_problem makes it) or [].'
    'bandqr_plot', 1, {choice, 'solution'}, 'bandqr:plot:x', 'bandqr_plot: ''solution'' needs x, as the option ''x'' or a field of info.'
    'bandqr_plot', 1, {P, 'solution', 'x', x(1:10)}, 'bandqr:plot:xtrue', 'bandqr_plot: xtrue must have the 10 entries of x.'
    'bandqr_plot', 1, {[], 'solution', 'x', x, 't', 1:3}, 'bandqr:plot:t', 'bandqr_plot: t must have the 60 entries of x.'
    'bandqr_plot', 1, {[], 'solution', 'x', x, 'imagesize', [7 7]}, 'bandqr:plot:imagesize', 'bandqr_plot: imagesize must be [rows cols] with rows*cols = 60, the entries of x.'
    'bandqr_plot', 1, {[], 'solution', 'x', x, 'imagesize', [0 60]}, 'bandqr:plot:imagesize', 'bandqr_plot: imagesize must be [rows cols], two positive integers.'
    'bandqr_plot', 1, {[], 'solution', 'x', [x; NaN]}, 'bandqr:plot:x', 'bandqr_plot: x must be a real vector of finite values.'
};
t = bandqr_checkRaises(t, cases, 'bandqr_plot error');
t = bandqr_checkUnknownOption(t, 'bandqr_plot', {choice, 'lcurve', 'x', x}, 'x');
% A failed call draws nothing.
ax = gca();
ok = isempty(lines(ax));
t = bandqr_check(t, ok, 'bandqr_plot draws nothing when it fails');
end
