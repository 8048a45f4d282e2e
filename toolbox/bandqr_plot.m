function h = bandqr_plot(varargin)
%BANDQR_PLOT  Draw the L-curve, the GCV function, a solution or the steps of a hybrid run.
%   BANDQR_PLOT(INFO, 'lcurve') draws the L-curve, the residual norm
%   rho(mu) against the solution norm eta(mu) on log axes over INFO's grid
%   of mu, and marks the chosen mu; for the discrepancy principle a dashed
%   line marks rho = tau*noise.  The axes frame the part of the curve
%   where it moves in both directions: of the two straight tails (mu
%   large: rho at its largest while eta falls; mu small: eta at its
%   largest while rho falls) only a quarter of the framed width shows, so
%   that the corner is not squeezed into a corner of the axes.
%   BANDQR_PLOT(INFO, 'gcv') draws the GCV function G(mu) on log axes and
%   marks the chosen mu on it.
%   INFO is the second output of bandqr_regparam or the third of
%   bandqr_hybrid (whose returned step's choice, INFO.regparam, is drawn;
%   in general form its eta is ||L*(x - x0)||, and the axis says so).
%   Either kind can be drawn whatever rule chose mu: INFO holds rho, eta
%   and G on the grid for every rule.  The legend names the rule and mu,
%   and says so where the choice is flagged (INFO.edge: on the grid's
%   edge, the rule's extremum may lie beyond it; INFO.flat: the rule's
%   function is flat over most of the grid, so the choice means little).
%
%   BANDQR_PLOT(INFO, 'steps') draws the history of a bandqr_hybrid run
%   against the step j on a log axis: mu_j (INFO.mu, zeros left out),
%   G_j (INFO.G) and the relative error of x_j (INFO.error, with
%   'xtrue'), where INFO has them, and marks the returned step INFO.best
%   (the last step where INFO has no best) on each, its flags in the
%   legend (INFO.flat, INFO.edge of that step).
%
%   BANDQR_PLOT(INFO, 'outer') draws a bandqr_sparse run against the
%   outer step k on a log axis: lambda_k, the penalty R(x_k), the
%   residual, the inner Golub-Kahan steps and, with 'xtrue', the error.
%
%   BANDQR_PLOT(S, 'solution', ...) draws a solution x against the exact
%   one: for a 1-D problem both against t (default 1:numel(x)), for a 2-D
%   one the image (x_true on the left and x on the right when x_true is
%   known) with imagesize [rows cols], column order.  The legend or the
%   title gives the relative error norm(x - x_true)/norm(x_true).  x, x_true, t and
%   imagesize are taken from the options 'x', 'xtrue', 't', 'imagesize'
%   where given, else from the fields x, x_true (or xTrue), t, imagesize
%   of the struct S (as bandqr_problem makes it; [] for none):
%       P = bandqr_problem('blur', 64);  ...
%       bandqr_plot(P, 'solution', 'x', x);
%
%   BANDQR_PLOT(AX, ...) draws into the axes AX.  Otherwise it draws into
%   the current axes, and makes a figure only when there is none.  It
%   honours hold: with hold on it adds to what the axes show (and sets
%   their scales to log for 'lcurve' and 'gcv', the y scale for 'steps').
%   H = BANDQR_PLOT(...) returns the handles of the objects drawn (lines
%   or an image).
%
%   Options (name-value pairs), beside those of 'solution' above:
%       'visible'  'on' or 'off' (or true, false): whether a figure that
%                  bandqr_plot makes shows; 'off' for one that is only
%                  printed.  Default 'on', but 'off' in Octave without a
%                  window system, where figures are drawn by gnuplot
%                  (chosen here if another toolkit is in use).
%
%   Headless, in octave-cli:
%       f = figure('visible', 'off');
%       subplot(1, 2, 1); bandqr_plot(info, 'lcurve');
%       subplot(1, 2, 2); bandqr_plot(info, 'gcv');
%       print(f, '-dpngcairo', 'choice.png');  % no Ghostscript needed
%
%   An argument that does not fit raises bandqr:plot:<argument> (ax, info,
%   kind, or an option).
%
%   Example:
%       P = bandqr_problem('gravity', 200);
%       [b, delta] = bandqr_noise(P.b_exact, 0.01, 3);
%       [x, mu, info] = bandqr_hybrid(P.A, b, 40, 'discrepancy', 'noise', delta);
%       subplot(2, 2, 1); bandqr_plot(info, 'lcurve');
%       subplot(2, 2, 2); bandqr_plot(info, 'gcv');
%       subplot(2, 2, 3); bandqr_plot(info, 'steps');
%       subplot(2, 2, 4); bandqr_plot(P, 'solution', 'x', x);
%
%   See also bandqr_regparam, bandqr_hybrid, bandqr_problem.

% SPDX-License-Identifier: BSD-3-Clause

args = varargin;
ax = [];
if ~isempty(args) && isAxes(args{1})
    ax = args{1};
    args = args(2:end);
elseif ~isempty(args) && mayBeHandle(args{1}) && ishghandle(args{1})
    error('bandqr:plot:ax', 'bandqr_plot: ax must be an axes handle.');
end
if numel(args) < 2
    error('bandqr:plot:nargin', ...
          'bandqr_plot requires two input arguments (info, kind), then name-value options.');
end
[info, kind] = deal(args{1:2});
if isstring(kind) && isscalar(kind)
    kind = char(kind);
end
kinds = {'lcurve', 'gcv', 'steps', 'solution', 'outer'};
if ~ischar(kind) || size(kind, 1) ~= 1 || ~any(strcmpi(kind, kinds))
    error('bandqr:plot:kind', 'bandqr_plot: kind must be ''lcurve'', ''gcv'', ''steps'', ''solution'' or ''outer''.');
end
kind = lower(kind);
headless = exist('OCTAVE_VERSION', 'builtin') ~= 0 && ~have_window_system();
visible = 'on';
if headless
    visible = 'off';
end
accepted = {'visible', visible, @isOnOff, '''on'' or ''off'' (or true or false)'};
if strcmp(kind, 'solution')
    vector = @(v) isnumeric(v) && isreal(v) && (isvector(v) || isempty(v)) && all(isfinite(v(:)));
    accepted = [accepted; {
        'x', [], vector, 'a real vector of finite values'
        'xtrue', [], vector, 'a real vector of finite values'
        't', [], vector, 'a real vector of finite values'
        'imagesize', [], @(v) isempty(v) || isSize(v), '[rows cols], two positive integers'}];
end
opts = bandqr_options('bandqr_plot', args(3:end), accepted);
draw = struct('lcurve', @drawLcurve, 'gcv', @drawGcv, 'steps', @drawSteps, 'solution', @drawSolution, ...
              'outer', @drawOuter);
[what, opts] = checkInfo(info, kind, opts);

given = ~isempty(ax);
if given
    % Drawing into the axes given leaves the current figure and axes as
    % they were (Octave's hold and legend make their axes current).
    previousFigure = get(0, 'currentfigure');
    if ~isempty(previousFigure)
        previousAxes = get(previousFigure, 'currentaxes');
        restoreCurrent = onCleanup(@() makeCurrent(previousFigure, previousAxes)); %#ok<NASGU>
    end
else
    if isempty(get(0, 'currentfigure'))
        if headless && ~strcmp(graphics_toolkit(), 'gnuplot')
            graphics_toolkit('gnuplot');
        end
        visible = opts.visible;
        if ~ischar(visible)
            onOff = {'off', 'on'};
            visible = onOff{double(logical(visible)) + 1};
        end
        figure('visible', visible, 'position', [100 100 720 520]);
    end
    ax = gca();
end
if headless
    warned = warning('off', 'Octave:gnuplot-graphics');
    restore = onCleanup(@() warning(warned)); %#ok<NASGU>
end
where = 'best';
if exist('OCTAVE_VERSION', 'builtin') ~= 0
    % Octave 7 has no 'best': the corner an L-curve leaves empty, the
    % small mu where G is usually level.
    corners = struct('lcurve', 'northeast', 'gcv', 'northwest', 'steps', 'northeast', 'solution', 'northeast', ...
                     'outer', 'northeast');
    where = corners.(kind);
end
held = ishold(ax);
[handles, labels] = draw.(kind)(ax, what, opts);
if ~held
    hold(ax, 'off');
end
if ~isempty(labels)
    legend(ax, handles(1:numel(labels)), labels, 'location', where);
end
grid(ax, 'on');
if nargout > 0
    h = handles;
end
end

function [what, opts] = checkInfo(info, kind, opts)
% The struct to draw: a choice (lcurve, gcv), a run (steps) or a solution.
if strcmp(kind, 'solution')
    if isempty(info) && isnumeric(info)
        info = struct();
    end
    if ~isstruct(info) || ~isscalar(info)
        error('bandqr:plot:info', 'bandqr_plot: for ''solution'', info must be a struct (as bandqr_problem makes it) or [].');
    end
    names = {'x', 'x'; 'xtrue', 'x_true'; 'xtrue', 'xTrue'; 't', 't'; 'imagesize', 'imagesize'};
    given = opts;
    for k = 1:size(names, 1)
        if isempty(given.(names{k, 1})) && isfield(info, names{k, 2})
            opts.(names{k, 1}) = info.(names{k, 2});
        end
    end
    what = info;
    opts = checkSolution(opts);
    return;
end
if strcmp(kind, 'outer')
    if ~isstruct(info) || ~isscalar(info) || ~all(isfield(info, {'outer', 'lambda', 'R', 'residual', 'inner'}))
        error('bandqr:plot:info', 'bandqr_plot: for ''outer'', info must be the info output of bandqr_sparse.');
    end
    what = info;
    return;
end
hybrid = isstruct(info) && isscalar(info) && isfield(info, 'regparam');
if strcmp(kind, 'steps')
    if ~hybrid || ~isfield(info, 'mu') || ~isnumeric(info.mu) || isempty(info.mu)
        error('bandqr:plot:info', ...
              'bandqr_plot: for ''steps'', info must be the info output of bandqr_hybrid after one step or more.');
    end
    what = info;
    return;
end
if hybrid
    what = info.regparam;
    if isempty(what)
        error('bandqr:plot:info', 'bandqr_plot: info holds no step of bandqr_hybrid to draw (it did none).');
    end
    what.where = ', hybrid method';
    if isfield(info, 'best') && ~isempty(info.best)
        what.where = sprintf(', hybrid method, step %d', info.best);
    elseif isfield(info, 'steps')
        what.where = sprintf(', hybrid method, step %d', info.steps);
    end
    what.source = 'A*x - b';
    what.solution = penaltyName(info);
else
    what = info;
    if isstruct(what) && isscalar(what)
        what.where = '';
        what.source = 'B*y - b';
        what.solution = 'y';
    end
end
fields = {'method', 'mu', 'rho', 'eta', 'gcv', 'chosen', 'rhoChosen', 'etaChosen', 'gcvChosen', 'edge', 'target'};
if ~isstruct(what) || ~isscalar(what) || ~all(isfield(what, fields))
    error('bandqr:plot:info', 'bandqr_plot: info must be the info output of bandqr_regparam or bandqr_hybrid.');
end
end

function opts = checkSolution(opts)
% x given, and x_true, t and imagesize that fit it; x and x_true (real and
% finite, as the options' checks have it) of any numeric class, drawn as
% doubles.
n = numel(opts.x);
if n == 0
    error('bandqr:plot:x', 'bandqr_plot: ''solution'' needs x, as the option ''x'' or a field of info.');
end
opts.x = double(full(opts.x));
opts.xtrue = double(full(opts.xtrue));
if ~isempty(opts.xtrue) && numel(opts.xtrue) ~= n
    error('bandqr:plot:xtrue', 'bandqr_plot: xtrue must have the %d entries of x.', n);
end
if ~isempty(opts.imagesize)
    if ~isSize(opts.imagesize) || prod(opts.imagesize) ~= n
        error('bandqr:plot:imagesize', 'bandqr_plot: imagesize must be [rows cols] with rows*cols = %d, the entries of x.', n);
    end
elseif ~isempty(opts.t) && numel(opts.t) ~= n
    error('bandqr:plot:t', 'bandqr_plot: t must have the %d entries of x.', n);
end
end

function name = penaltyName(info)
% What eta of a hybrid run measures: ||x||, or ||L*(x - x0)|| in general form.
name = 'x';
if isfield(info, 'form') && isstruct(info.form) && isfield(info.form, 'kind') && ...
        ~strcmp(info.form.kind, 'standard')
    name = 'L*(x - x0)';
elseif isfield(info, 'form') && isstruct(info.form) && isfield(info.form, 'offset') && any(info.form.offset(:))
    name = 'x - x0';
end
end

function [handles, labels] = drawOuter(ax, info, ~)
% A bandqr_sparse run outer step by outer step: lambda, R, the residual,
% the inner steps and the error (with xtrue), on a log axis.
k = (1:info.outer)';
series = {info.lambda, '\lambda_k', 'b.-'; info.R, 'R(x_k)', 'm.-'; info.residual, '||A x_k - b||', 'k.-'; ...
          info.inner, 'inner steps', 'g.-'};
if isfield(info, 'error')
    series(end + 1, :) = {info.error, 'error', 'r.-'};
end
handles = zeros(0, 1);
labels = {};
for s = 1:size(series, 1)
    v = series{s, 1}(:);
    shown = isfinite(v) & v > 0;
    if any(shown)
        handles(end + 1, 1) = semilogy(ax, k(shown), v(shown), series{s, 3}); %#ok<AGROW>
        hold(ax, 'on');
        labels{end + 1} = series{s, 2}; %#ok<AGROW>
    end
end
set(ax, 'yscale', 'log');
xlabel(ax, 'outer step k');
title(ax, sprintf('a sparse run, %s: %d outer steps, stop ''%s''', info.penalty, info.outer, info.stop));
end

function [handles, labels] = drawLcurve(ax, info, ~)
% The L-curve, framed where it moves, and the choice on it.
shown = isfinite(info.rho) & isfinite(info.eta) & info.rho > 0 & info.eta > 0;
rho = info.rho(shown);
eta = info.eta(shown);
[handles, labels] = gridCurve(ax, rho, eta, 'x(\mu) on the grid');
if info.rhoChosen > 0 && info.etaChosen > 0
    handles(end + 1, 1) = loglog(ax, info.rhoChosen, info.etaChosen, 'ro', 'markersize', 10, 'linewidth', 2);
    labels{end + 1} = choiceLabel(info);
end
[xlimits, ylimits] = lcurveFrame(rho, eta, [info.rhoChosen, info.etaChosen]);
if ~isempty(info.target)
    handles(end + 1, 1) = loglog(ax, [info.target info.target], ylimits, 'k--');
    labels{end + 1} = '\rho = \tau \cdot noise';
    xlimits = [min(xlimits(1), info.target / 1.2), max(xlimits(2), info.target * 1.2)];
end
set(ax, 'xscale', 'log', 'yscale', 'log');
if all(isfinite([xlimits ylimits])) && xlimits(2) > xlimits(1) && ylimits(2) > ylimits(1)
    set(ax, 'xlim', xlimits, 'ylim', ylimits, 'xtick', logTicks(xlimits), 'ytick', logTicks(ylimits));
end
xlabel(ax, sprintf('residual norm ||%s||', info.source));
ylabel(ax, sprintf('solution norm ||%s||', info.solution));
title(ax, ['L-curve' info.where]);
end

function [handles, labels] = gridCurve(ax, x, y, label)
% The grid's curve on log axes and its legend entry; neither where the
% grid has no point to draw (a fixed mu has no grid), so that the choice
% drawn next is the first entry.
handles = [];                        % takes the class of what is put in it (MATLAB's graphics objects)
labels = {};
if ~isempty(x)
    handles = loglog(ax, x, y, 'b.-');
    handles = handles(:);
    labels = {label};
end
hold(ax, 'on');
end

function [xlimits, ylimits] = lcurveFrame(rho, eta, chosen)
% Limits that show the curve where both coordinates move.  In log10, a
% leg of the curve along which one coordinate stays within 2% of its
% range of an extreme (the vertical leg of small mu, rho near its
% smallest; the fall of eta towards 0 at large mu, rho near its largest;
% the horizontal legs alike) does not stretch the other coordinate's
% range; a quarter of each range more shows those legs, and the choice
% is always inside.
x = log10(rho);
y = log10(eta);
if numel(x) < 2
    [xlimits, ylimits] = deal([NaN NaN]);
    return;
end
ys = y(~nearExtreme(x));
xs = x(~nearExtreme(y));
if isempty(ys)
    ys = y;
end
if isempty(xs)
    xs = x;
end
low = [min(xs), min(ys)];
high = [max(xs), max(ys)];
if all(chosen > 0 & isfinite(chosen))
    low = min(low, log10(chosen));
    high = max(high, log10(chosen));
end
width = max(high - low, 1e-3);
low = low - width / 4;
high = high + width / 4;
xlimits = 10 .^ [low(1) high(1)];
ylimits = 10 .^ [low(2) high(2)];
end

function near = nearExtreme(v)
% Within 2% of v's range of its smallest or largest value.
margin = 0.02 * (max(v) - min(v));
near = v <= min(v) + margin | v >= max(v) - margin;
end

function [handles, labels] = drawGcv(ax, info, ~)
% G(mu) on the grid and the choice on it.
shown = isfinite(info.gcv) & info.gcv > 0;
[handles, labels] = gridCurve(ax, info.mu(shown), info.gcv(shown), 'G(\mu) on the grid');
if info.chosen > 0 && isfinite(info.gcvChosen) && info.gcvChosen > 0
    handles(end + 1, 1) = loglog(ax, info.chosen, info.gcvChosen, 'ro', 'markersize', 10, 'linewidth', 2);
    labels{end + 1} = choiceLabel(info);
end
set(ax, 'xscale', 'log', 'yscale', 'log');
decadeTicks(ax, info.mu(shown));
xlabel(ax, '\mu');
ylabel(ax, 'G(\mu) = \rho^2/(m - w t(\mu))^2');
m = '';
if isfield(info, 'rows') && isfield(info, 'weight')
    m = sprintf(', m = %d, w = %g', info.rows, info.weight);
end
title(ax, sprintf('GCV function%s%s', m, info.where));
end

function [handles, labels] = drawSteps(ax, info, ~)
% mu_j, G_j and the error against j, the returned step marked.
j = (1:numel(info.mu))';
best = numel(j);
if isfield(info, 'best') && ~isempty(info.best) && info.best >= 1 && info.best <= numel(j)
    best = info.best;
end
series = {'mu', '\mu_j', 'b.-'; 'G', 'G_j', 'm.-'; 'error', '||x_j - x_{true}|| / ||x_{true}||', 'k.-'};
handles = noHandles();
labels = {};
marked = [];
for s = 1:size(series, 1)
    if ~isfield(info, series{s, 1}) || numel(info.(series{s, 1})) ~= numel(j)
        continue;
    end
    v = info.(series{s, 1})(:);
    shown = isfinite(v) & v > 0;
    if ~any(shown)
        continue;
    end
    handles(end + 1, 1) = semilogy(ax, j(shown), v(shown), series{s, 3}); %#ok<AGROW>
    hold(ax, 'on');
    labels{end + 1} = series{s, 2}; %#ok<AGROW>
    if shown(best)
        marked(end + 1, :) = [best, v(best)]; %#ok<AGROW>
    end
end
if isempty(handles)
    handles = semilogy(ax, NaN, NaN);
    hold(ax, 'on');
end
if ~isempty(marked)
    handles(end + 1, 1) = semilogy(ax, marked(:, 1), marked(:, 2), 'ro', 'markersize', 10, 'linewidth', 2);
    label = sprintf('returned: step %d, \\mu = %.3g', best, info.mu(best));
    flags = {};
    for f = {'flat', 'edge'}
        if isfield(info, f{1}) && numel(info.(f{1})) >= best && info.(f{1})(best)
            flags{end + 1} = f{1}; %#ok<AGROW>
        end
    end
    words = struct('flat', 'rule flat', 'edge', 'on the grid''s edge');
    if ~isempty(flags)
        label = sprintf('%s (%s)', label, strjoin(cellfun(@(f) words.(f), flags, 'UniformOutput', false), ', '));
    end
    labels{end + 1} = label;
end
set(ax, 'yscale', 'log');
xlabel(ax, 'step j');
method = '';
if isfield(info, 'method')
    method = [', ' ruleName(info.method)];
end
title(ax, sprintf('the hybrid run step by step%s', method));
end

function [handles, labels] = drawSolution(ax, ~, o)
% x against x_true, as a curve or as an image.
x = o.x(:);
known = ~isempty(o.xtrue);
text = '';
if known
    xt = o.xtrue(:);
    if norm(xt) > 0
        text = sprintf(', error %.3g', norm(x - xt) / norm(xt));
    end
end
if ~isempty(o.imagesize)
    rows = o.imagesize(1);
    X = reshape(x, o.imagesize);
    if known
        X = [reshape(xt, o.imagesize), NaN(rows, max(1, round(rows / 32))), X];
        heading = ['x_{true} | x' text];
    else
        heading = 'x';
    end
    handles = imagesc(ax, X);
    hold(ax, 'on');
    colormap(ax, gray(256));
    axis(ax, 'image');
    set(ax, 'xtick', [], 'ytick', []);
    title(ax, heading);
    labels = {};
    return;
end
t = o.t(:);
if isempty(t)
    t = (1:numel(x))';
end
handles = noHandles();
labels = {};
if known
    handles = plot(ax, t, xt, 'k-', 'linewidth', 1.5);
    hold(ax, 'on');
    labels = {'x_{true}'};
end
handles(end + 1, 1) = plot(ax, t, x, 'r.-');
hold(ax, 'on');
labels{end + 1} = ['x' text];
xlabel(ax, 't');
title(ax, 'solution');
end

function label = choiceLabel(info)
% The rule, mu and the flags of a choice.
label = sprintf('%s, \\mu = %.3g', ruleName(info.method), info.chosen);
flags = {};
if isfield(info, 'flat') && ~isempty(info.flat) && info.flat(end)
    flags{end + 1} = 'flat: the choice means little';
end
if ~isempty(info.edge) && info.edge(end)
    flags{end + 1} = 'on the grid''s edge';
end
if ~isempty(flags)
    label = sprintf('%s (%s)', label, strjoin(flags, '; '));
end
end

function name = ruleName(method)
% The rule in words.
if isnumeric(method)
    name = 'fixed \mu';
    return;
end
names = struct('discrepancy', 'discrepancy principle', 'gcv', 'GCV', 'lcurve', 'L-curve corner', ...
               'wgcv', 'weighted GCV', 'modgcv', 'GCV, m the rows of A', 'optimal', 'optimal \mu (x_{true})', ...
               'fixed', 'fixed \mu');
name = char(method);
if isfield(names, name)
    name = names.(name);
end
end

function decadeTicks(ax, mu)
% Ticks at whole decades, at most about 8 of them.
if isempty(mu)
    return;
end
first = floor(log10(min(mu)));
last = ceil(log10(max(mu)));
step = max(1, ceil((last - first) / 8));
set(ax, 'xtick', 10 .^ (first:step:last));
end

function makeCurrent(figureHandle, axesHandle)
% The current figure and axes again, where they still exist.
if ishghandle(figureHandle)
    set(0, 'currentfigure', figureHandle);
    if ~isempty(axesHandle) && ishghandle(axesHandle)
        set(figureHandle, 'currentaxes', axesHandle);
    end
end
end

function ticks = logTicks(limits)
% Ticks at 1, 2 and 5 times the decades where the limits span at most a
% decade and a half, else at decades, at most about 6 of them.
first = floor(log10(limits(1)));
last = ceil(log10(limits(2)));
if log10(limits(2) / limits(1)) <= 1.5
    ticks = reshape([1; 2; 5] * 10 .^ (first:last), 1, []);
else
    ticks = 10 .^ (first:max(1, ceil((last - first) / 6)):last);
end
ticks = ticks(ticks >= limits(1) & ticks <= limits(2));
end

function ok = isAxes(v)
% An axes handle: an object in MATLAB, a double in Octave.
ok = mayBeHandle(v) && ishghandle(v) && strcmp(get(v, 'type'), 'axes');
end

function ok = mayBeHandle(v)
ok = isscalar(v) && ~isstruct(v) && ~iscell(v) && ~ischar(v) && ~isstring(v);
end

function h = noHandles()
% An empty column of graphics handles (objects in MATLAB, doubles in Octave 7).
if exist('gobjects', 'file') || exist('gobjects', 'builtin')
    h = gobjects(0, 1);
else
    h = zeros(0, 1);
end
end

function ok = isSize(v)
ok = isnumeric(v) && isreal(v) && numel(v) == 2 && all(isfinite(v)) && all(v >= 1) && all(v == fix(v));
end

function ok = isOnOff(v)
ok = (ischar(v) && any(strcmp(v, {'on', 'off'}))) || ...
     ((islogical(v) || isnumeric(v)) && isscalar(v) && (v == 0 || v == 1));
end
