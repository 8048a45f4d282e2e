function h = bandqr_plot(info, kind, varargin)
%BANDQR_PLOT  Draw the L-curve or the GCV function of a choice of mu.
%   H = BANDQR_PLOT(INFO, 'lcurve') draws the L-curve, the residual norm
%   rho(mu) against the solution norm eta(mu) on log axes over INFO's grid
%   of mu, and marks the chosen mu.  For the discrepancy principle a
%   dashed line marks rho = tau*noise.
%   H = BANDQR_PLOT(INFO, 'gcv') draws the GCV function G(mu) on log axes
%   and marks the chosen mu on it.
%
%   INFO is the second output of bandqr_regparam or the third of
%   bandqr_hybrid (whose last step is drawn).  Either kind can be drawn
%   whatever rule chose mu: INFO holds rho, eta and G on the grid for every
%   rule; the legend names the rule.  A choice on the grid's edge is
%   marked as such.  H is the handle of the new figure.
%
%   Options (name-value pairs):
%       'visible'  'on' or 'off' (or true, false): whether the figure
%                  shows; 'off' for a figure that is only printed to a
%                  file.  Default 'on', but 'off' in Octave without a
%                  window system, where the figure is drawn by gnuplot
%                  (chosen here if another toolkit is in use).
%
%   Headless, in octave-cli:
%       h = bandqr_plot(info, 'lcurve', 'visible', 'off');
%       print(h, '-dpngcairo', 'lcurve.png');   % no Ghostscript needed
%       close(h);
%
%   Example:
%       n = 200; t = ((1:n)' - 0.5)/n;
%       A = exp(-(t - t').^2/(2*0.03^2))/n;      % a Gaussian blur
%       b = A*(sin(pi*t) + (t > 0.5)) + 1e-4*randn(n, 1);
%       [x, mu, info] = bandqr_hybrid(A, b, 40, 'lcurve');
%       h = bandqr_plot(info, 'lcurve');
%       g = bandqr_plot(info, 'gcv');
%
%   See also bandqr_regparam, bandqr_hybrid, bandqr_tikhonov.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 2
    error('bandqr:plot:nargin', ...
          'bandqr_plot requires two input arguments (info, kind), then name-value options.');
end
hybrid = isstruct(info) && isscalar(info) && isfield(info, 'regparam') && isfield(info, 'gkb');
if hybrid
    source = 'A*x - b';
    solution = 'x';
    steps = info.steps;
    info = info.regparam;
    if isempty(info)
        error('bandqr:plot:info', 'bandqr_plot: info holds no step of bandqr_hybrid to draw (it did none).');
    end
else
    source = 'B*y - b';
    solution = 'y';
end
fields = {'method', 'mu', 'rho', 'eta', 'gcv', 'chosen', 'rhoChosen', 'etaChosen', 'gcvChosen', ...
          'edge', 'target'};
if ~isstruct(info) || ~isscalar(info) || ~all(isfield(info, fields))
    error('bandqr:plot:info', 'bandqr_plot: info must be the info output of bandqr_regparam or bandqr_hybrid.');
end
if ~ischar(kind) || ~any(strcmpi(kind, {'lcurve', 'gcv'}))
    error('bandqr:plot:kind', 'bandqr_plot: kind must be ''lcurve'' or ''gcv''.');
end
inOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
headless = inOctave && ~have_window_system();
visible = 'on';
if headless
    visible = 'off';
end
opts = bandqr_options('bandqr_plot', varargin, {
    'visible', visible, @isOnOff, '''on'' or ''off'' (or true or false)'});
visible = opts.visible;
if ~ischar(visible)
    onOff = {'off', 'on'};
    visible = onOff{double(logical(visible)) + 1};
end
if headless && ~strcmp(graphics_toolkit(), 'gnuplot')
    graphics_toolkit('gnuplot');
end
if headless
    warning('off', 'Octave:gnuplot-graphics');
end

names = struct('discrepancy', 'discrepancy principle', 'gcv', 'GCV', 'lcurve', 'L-curve corner');
rule = names.(info.method);
label = sprintf('%s, \\mu = %.3g', rule, info.chosen);
if info.edge
    label = [label ' (grid edge)'];
end
if hybrid
    where = sprintf(', hybrid method, step %d', steps);
else
    where = '';
end

h = figure('visible', visible, 'position', [100 100 720 520]);
if strcmpi(kind, 'lcurve')
    shown = isfinite(info.rho) & isfinite(info.eta) & info.rho > 0 & info.eta > 0;
    loglog(info.rho(shown), info.eta(shown), 'b.-');
    hold on;
    legends = {'x(\mu) on the grid'};
    if info.rhoChosen > 0 && info.etaChosen > 0
        loglog(info.rhoChosen, info.etaChosen, 'ro', 'markersize', 10, 'linewidth', 2);
        legends{end + 1} = label;
    end
    if ~isempty(info.target)
        limits = [min(info.eta(shown)), max(info.eta(shown))];
        loglog([info.target info.target], limits, 'k--');
        legends{end + 1} = '\rho = \tau \cdot noise';
    end
    hold off;
    xlabel(sprintf('residual norm ||%s||', source));
    ylabel(sprintf('solution norm ||%s||', solution));
    title(['L-curve' where]);
else
    shown = isfinite(info.gcv) & info.gcv > 0;
    loglog(info.mu(shown), info.gcv(shown), 'b.-');
    hold on;
    legends = {'G(\mu) on the grid'};
    if info.chosen > 0 && isfinite(info.gcvChosen) && info.gcvChosen > 0
        loglog(info.chosen, info.gcvChosen, 'ro', 'markersize', 10, 'linewidth', 2);
        legends{end + 1} = label;
    end
    hold off;
    decadeTicks(info.mu(shown));
    xlabel('\mu');
    ylabel('G(\mu)');
    title(sprintf('GCV function G(\\mu) = \\rho^2/(m - w t(\\mu))^2, m = %d, w = %g%s', ...
                  info.rows, info.weight, where));
end
legend(legends{:}, 'location', 'northeast');
grid on;
end

function decadeTicks(mu)
% Ticks at whole decades, at most about 8 of them.
if isempty(mu)
    return;
end
first = floor(log10(min(mu)));
last = ceil(log10(max(mu)));
step = max(1, ceil((last - first) / 8));
set(gca(), 'xtick', 10 .^ (first:step:last));
end

function ok = isOnOff(v)
ok = (ischar(v) && any(strcmp(v, {'on', 'off'}))) || ...
     ((islogical(v) || isnumeric(v)) && isscalar(v) && (v == 0 || v == 1));
end
