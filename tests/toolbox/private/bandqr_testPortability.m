function t = bandqr_testPortability(t, toolbox)
% A stand-in for MATLAB, which cannot run here: every m-file of the toolbox
% folder read for constructs that MATLAB lacks or reads otherwise than
% Octave (bandqr_portability), after a table of small fixtures shows that
% the check catches each and lets their look-alikes be.

% SPDX-License-Identifier: BSD-3-Clause

nl = sprintf('\n');
fixtures = {
    % the rule expected ('' for none), the code
    'double-quoted',    'x = "lower";'
    '',                 'x = ''say "hi"''; y = ''it''''s'';'
    'hash-comment',     'x = 1;  # set x'
    '',                 'x = ''#1''; % a # in a comment'
    'octave-keyword',   ['if x' nl '  y = 1;' nl 'endif']
    'octave-keyword',   ['do' nl '  x = x + 1;' nl 'until x > 3']
    '',                 ['% endif, endfor' nl 'x = ''endwhile'';']
    'octave-operator',  'if a != b, c = 1; end'
    'octave-operator',  'x += 1;'
    'octave-operator',  'y = !x;'
    'octave-operator',  'z = x ** 2;'
    '',                 'ok = a ~= b && c >= d && u <= f && g == h; s = sprintf(''%d!'', 3); z = x.^2;'
    'octave-function',  'printf(''%d\n'', 3);'
    'octave-function',  'n = columns(A);'
    'octave-function',  'fflush(stdout);'
    'octave-function',  'x = __octave_config_info__();'
    'octave-function',  ['if exist(''OCTAVE_VERSION'', ''builtin'') ~= 0' nl '  x = __octave_config_info__();' nl 'end']
    '',                 ['if exist(''OCTAVE_VERSION'', ''builtin'') ~= 0' nl '  x = feval(''__octave_config_info__'');' nl 'end']
    '',                 'rows = size(A, 1); n = rows + 1; s.index = 2;'
    '',                 ['if exist(''OCTAVE_VERSION'', ''builtin'') ~= 0' nl '  fflush(stdout);' nl 'end']
    '',                 ['inOctave = exist(''OCTAVE_VERSION'', ''builtin'') ~= 0;' nl 'if inOctave' nl '  printf(''x'');' nl 'end']
    '',                 ['if exist(''OCTAVE_VERSION'', ''builtin'') == 0' nl '  x = 1;' nl 'else' nl '  puts(''x'');' nl 'end']
    'octave-function',  ['if exist(''OCTAVE_VERSION'', ''builtin'') ~= 0' nl '  x = 1;' nl 'else' nl '  puts(''x'');' nl 'end']
    '',                 ['inOctave = exist(''OCTAVE_VERSION'', ''builtin'') ~= 0;' nl 'headless = inOctave && ~have_window_system();']
    '',                 ['if exist(''confirm_recursive_rmdir'', ''builtin'') || exist(''confirm_recursive_rmdir'', ''file'')' nl ...
                         '  confirm_recursive_rmdir(false, ''local'');' nl 'end']
    'octave-function',  ['if inOctave || usejava(''jvm'')' nl '  x = nproc();' nl 'end']
    'graphics-toolkit', 'graphics_toolkit(''gnuplot'');'
    '',                 ['if exist(''OCTAVE_VERSION'', ''builtin'') ~= 0, graphics_toolkit(''gnuplot''); end']
    'chained-indexing', 'n = size(A)(1);'
    'chained-indexing', 'c = f(x){2};'
    '',                 'g = @(x)(x + 1); v = c{1}(2); w = s(1).f(3); u = [a(1) (2)];'
    'pow2',             'y = pow2(f, p);'
    '',                 'y = pow2(3) + pow2(f(1, 2));'
    'legacy-generator', 'rand(''seed'', 42);'
    'legacy-generator', 'randn (''state'', 0);'
    '',                 'rng(42, ''twister''); x = rand(3, 2);'
    'text-check',       ['function f(shape)' nl 'if ~ischar(shape)' nl '  error(''x:y'', ''z'');' nl 'end' nl 'end']
    '',                 ['function f(shape)' nl 'shape = bandqr_chars(shape);' nl 'if ~ischar(shape), error(''x:y'', ''z''); end' nl 'end']
    '',                 ['function f(a)' nl 'g(''x'');' nl 'end' nl 'function g(v)' nl 'ok = ischar(v);' nl 'end']
    '',                 ['function f(name)' nl 'ok = ischar(name) || isa(name, ''string'');' nl 'end']
    '',                 ['function f(where)' nl 'g(where);' nl 'end' nl 'function g(where)' nl 'ok = ischar(where);' nl 'end']
    '',                 ['function f(g, d, b, shape)' nl 'if ischar(shape) && strcmp(shape, ''lower'')' nl '  x = 1;' nl ...
                         'else' nl '  x = bandqr_checkBidiagonal(''f'', g, d, b, shape);' nl 'end' nl 'end']
    '',                 ['%{' nl 'endif printf("x") # !=' nl '%}' nl 'x = 1;']
    'double-quoted',    ['x = [1, ...  "a comment after the ellipsis" is not text' nl '  "b"];']
    'octave-operator',  'x--;'
    '',                 'y = a - -b; z = a--b; w = -(-x);'
    'chained-indexing', 'x = [1 2 3](2);'
    'chained-indexing', 'r = B''(1, :);'
    'chained-indexing', 'c = ''abc''(1); d = {''a''}; e2 = [x'' (1)];'
    '',                 'd = {''a''}; e2 = [x'' (1)]; f = x''; g = [a(1)]''; h = c{1}(2);'
    'octave-constant',  'y = 2 * e;'
    'octave-constant',  'x(3) = NA;'
    '',                 'e = exp(1); y = 2 * e; f = @(e) e + 1; z = 1e-3; s.e = 2; isna = isnan(x);'
    'octave-function',  'putenv(''A'', ''1''); unsetenv(''A''); c = toascii(s); ok = isdigit(s); x = vec(A);'
    'empty-logical',    'if [] && x, y = 1; end'
    'empty-logical',    'ok = x || [ ];'
    '',                 'ok = isempty([]) && x; v = []; w = [a] && b;'
    'empty-loop',       ['for v = zeros(0, 3)' nl '  x = 1;' nl 'end']
    'empty-loop',       ['for c = cell(0, n)' nl 'end']
    '',                 ['for v = zeros(3, 0)' nl 'end' nl 'for k = 1:0' nl 'end' nl 'for w = zeros(0, 0)' nl 'end']
    'ismember-index',   '[tf, loc] = ismember(a, b);'
    'ismember-index',   '[~, where] = ismember(x, list);'
    '',                 'tf = ismember(a, b); [p, q] = deal(ismember(x, y), 1);'
    'nargout-anonymous', 'n = nargout(@(x) x + 1);'
    '',                 'n = nargout(''f''); m = nargout(@sin);'
};
rules = bandqr_portability();
ok = true;
for f = 1:size(fixtures, 1)
    [expected, code] = fixtures{f, :};
    found = bandqr_portability(code, 'fixture.m');
    if isempty(expected)
        good = isempty(found);
    else
        good = ~isempty(found) && all(strcmp({found.rule}, expected));
    end
    if ~good
        fprintf('  portability fixture %d: expected %s, found %s\n', f, expected, ...
                strjoin(unique({found.rule}), ', '));
    end
    ok = ok && good;
end
caught = unique(fixtures(~cellfun(@isempty, fixtures(:, 1)), 1));
t = bandqr_check(t, ok && isequal(sort(caught), sort(rules(:, 1))), ...
                 'bandqr_portability: each rule catches its fixtures, and none their look-alikes');

% Octave's own parser on every file of the toolbox folder, with its warning
% for the syntax only Octave takes (Octave:language-extension) raised as an
% error: a second reader of the syntax rules above.  (The names are made
% first: a library function parsed on first use in between could warn.)
if exist('OCTAVE_VERSION', 'builtin') ~= 0
    files = [dir(fullfile(toolbox, '*.m')); dir(fullfile(toolbox, 'private', '*.m'))];
    names = strcat({files.folder}, filesep, {files.name});
    probe = [tempname() '.m'];
    handle = fopen(probe, 'w');
    if handle < 0
        error('bandqr:test:file', 'bandqr_test: cannot create %s.', probe);
    end
    fprintf(handle, 'function y = f(x)\ny = x;\ny += 1;\nend\n');
    fclose(handle);
    names{end + 1} = probe;
    extensions = {};
    saved = warning();
    warning('error', 'Octave:language-extension');
    for k = 1:numel(names)
        try
            feval('__parse_file__', names{k});   % by name: MATLAB's parser takes no leading _
        catch err
            extensions{end + 1} = err.message; %#ok<AGROW>
        end
    end
    warning(saved);
    delete(probe);
    if numel(extensions) > 1
        fprintf('  %s\n', extensions{1:end - 1});
    end
    t = bandqr_check(t, numel(extensions) == 1 && ~isempty(strfind(extensions{end}, probe)), ...
                     sprintf('the %d m-files of the toolbox parse without Octave''s language extensions', numel(files)));
end

% The toolbox's own files.  A finding in a file of another part of the
% project whose owner is mending it is listed here until then, and
% printed, so that it stays in sight.
pending = cell(0, 3);   % rows: file, rule, what it needs
files = [dir(fullfile(toolbox, '*.m')); dir(fullfile(toolbox, 'private', '*.m'))];
unexpected = {};
for k = 1:numel(files)
    file = fullfile(files(k).folder, files(k).name);
    for found = bandqr_portability(fileread(file), files(k).name)
        known = strcmp(pending(:, 1), found.file) & strcmp(pending(:, 2), found.rule);
        if any(known)
            fprintf('  pending: %s:%d: %s (%s)\n', found.file, found.line, found.rule, pending{known, 3});
        else
            unexpected{end + 1} = sprintf('%s:%d: %s: %s', found.file, found.line, found.rule, found.text); %#ok<AGROW>
        end
    end
end
if ~isempty(unexpected)
    fprintf('  %s\n', unexpected{:});
end
t = bandqr_check(t, isempty(unexpected) && numel(files) > 30, ...
                 sprintf('the %d m-files of the toolbox read as MATLAB reads them', numel(files)));
end
