function t = bandqr_testPlots(t, toolbox)
% The plots render headless to PNG (Octave through gnuplot, without
% Ghostscript), and the help examples of the new functions run.

% SPDX-License-Identifier: BSD-3-Clause

saved = warning();
restoreWarnings = onCleanup(@() warning(saved));
warning('off', 'bandqr:hybrid:flat');
warning('off', 'bandqr:regparam:flat');
[A, b, e] = bandqr_illPosed(60, 40, 6, 1e-3, 11);
[~, ~, infoH] = bandqr_hybrid(A, b, 20, 'discrepancy', 'noise', norm(e));
[~, ~, infoS] = bandqr_hybrid(A, b, 20, 'gcv', 'xtrue', ones(40, 1), 'stop', 'none');
[gamma, delta, beta1] = bandqr_gkb(A, b, 20);
[~, infoR] = bandqr_regparam(gamma, delta, [beta1; zeros(20, 1)], 'lower', 'gcv');
inOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if inOctave || usejava('jvm')
    [~, ~, infoO] = bandqr_sparse(A, b, 'tv', 'xtrue', ones(40, 1), 'outer', 4);
    cases = {infoH, 'lcurve'; infoR, 'gcv'; infoS, 'steps'; infoO, 'outer'};
    [device, restoreDevice] = bandqr_pngDevice(); %#ok<ASGLU>
    for c = 1:size(cases, 1)
        file = [tempname() '.png'];
        h = figure('visible', 'off');
        bandqr_plot(cases{c, 1}, cases{c, 2});
        print(h, device, file);
        close(h);
        listing = dir(file);
        t = bandqr_check(t, numel(listing) == 1 && listing.bytes > 2000, ['bandqr_plot ' cases{c, 2} ' to PNG']);
        if numel(listing) == 1
            delete(file);
        end
    end
end
cases = {
    'bandqr_plot', 1, {infoR},                       'bandqr:plot:nargin', 'bandqr_plot requires two input arguments (info, kind), then name-value options.'
    'bandqr_plot', 1, {struct('a', 1), 'gcv'},       'bandqr:plot:info', 'bandqr_plot: info must be the info output of bandqr_regparam or bandqr_hybrid.'
    'bandqr_plot', 1, {infoR, 'picard'},             'bandqr:plot:kind', 'bandqr_plot: kind must be ''lcurve'', ''gcv'', ''steps'', ''solution'' or ''outer''.'
    'bandqr_plot', 1, {infoR, 'outer'},              'bandqr:plot:info', 'bandqr_plot: for ''outer'', info must be the info output of bandqr_sparse.'
    'bandqr_plot', 1, {infoR, 'gcv', 'visible', 2},  'bandqr:plot:visible', 'bandqr_plot: visible must be ''on'' or ''off'' (or true or false).'
};
t = bandqr_checkRaises(t, cases, 'bandqr_plot error');
% Every new function's help: the H1 line, an example, See also; the
% examples run (their figures unseen).
names = {'bandqr_gkb', 'bandqr_regparam', 'bandqr_hybrid', 'bandqr_plot', 'bandqr_problem', 'bandqr_noise', ...
         'bandqr_sparse'};
contents = fileread(fullfile(toolbox, 'Contents.m'));
if inOctave
    saved = get(0, 'defaultfigurevisible');
    set(0, 'defaultfigurevisible', 'off');
    restore = onCleanup(@() set(0, 'defaultfigurevisible', saved));
end
for k = 1:numel(names)
    text = evalc(['help ' names{k}]);
    example = regexp(text, 'Example:\s*\n(.*?)\n\s*\n', 'tokens', 'once');
    ok = ~isempty(strfind(upper(text), upper(names{k}))) && ~isempty(example) && ...
         ~isempty(strfind(text, 'See also')) && ~isempty(strfind(contents, names{k}));
    % (MATLAB without its JVM draws nothing: the examples are not run.)
    if ok && (inOctave || usejava('jvm'))
        before = double(findall(0, 'type', 'figure'));
        try
            runExample(example{1});
        catch err
            fprintf('  example of %s: %s\n', names{k}, err.message);
            ok = false;
        end
        close(setdiff(double(findall(0, 'type', 'figure')), before));
    end
    t = bandqr_check(t, ok, ['help and example of ' names{k}]);
end
end

function runExample(code)
% Runs help text as code, in a workspace of its own.
lines = regexprep(strsplit(code, sprintf('\n')), '^\s*%?', '');
evalc(strjoin(lines, sprintf('\n')));
end
