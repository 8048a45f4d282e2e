function findings = bandqr_portability(text, file)
%BANDQR_PORTABILITY  Constructs of an m-file whose meaning differs between MATLAB and Octave.
%   RULES = BANDQR_PORTABILITY() lists what it knows: a row {name, what} per
%   rule.  FINDINGS = BANDQR_PORTABILITY(TEXT, FILE) reads the m-file text
%   TEXT (FILE names it in the findings) and returns a struct array with the
%   fields file, line, rule and text (the line), one element per construct
%   that MATLAB lacks or reads otherwise than Octave:
%
%     double-quoted     "text": a string in MATLAB, a character row with
%                       backslash escapes in Octave
%     hash-comment      # and #{ comments: Octave only
%     octave-keyword    endif, endfor, endwhile, endfunction, endswitch,
%                       end_try_catch, unwind_protect, do ... until
%     octave-operator   !, !=, **, +=, -=, *=, /=, ^=, ++, x--
%     octave-function   a function Octave has and MATLAB lacks (printf,
%                       puts, fflush, columns, rows, nthargout, putenv,
%                       toascii, isdigit, vec, ...) outside a test for
%                       Octave, or an Octave internal (__name__) anywhere:
%                       MATLAB cannot parse a name that begins with _
%     octave-constant   e and NA, which MATLAB lacks (exp(1), NaN), outside
%                       a test for Octave
%     graphics-toolkit  graphics_toolkit and its kin outside a test for
%                       Octave
%     chained-indexing  f(x)(i) or f(x){i}: indexing a result, and [1 2](i),
%                       'text'(i) or B'(i, :): indexing a literal or a
%                       transpose, Octave only
%     pow2              pow2(f, e): ldexp in MATLAB, f.*2.^e in Octave
%                       (there 0*2^3000 is NaN)
%     legacy-generator  rand('seed', s) and its kin: MATLAB switches its
%                       global generator to a legacy one for the session
%     empty-logical     [] && x, x || []: an error in MATLAB, false in Octave
%     empty-loop        for v = zeros(0, n) (ones, cell, ...): MATLAB runs
%                       the body n times (over empty columns), Octave never
%     ismember-index    [tf, loc] = ismember(...): loc the first match in
%                       MATLAB, the last in Octave 7
%     nargout-anonymous nargout(@(x) ...): -1 in MATLAB, 1 in Octave
%     text-check        ischar, in the file's first function, on an argument
%                       of it that the file never passes through
%                       bandqr_chars or bandqr_checkBidiagonal (nor tests
%                       with isstring or isa): a MATLAB string ("lower")
%                       is refused
%
%   A test for Octave is an if or elseif on exist('OCTAVE_VERSION', ...)
%   (or on a variable set from one, as inOctave), its else branch when the
%   test is negated, what follows "inOctave &&" in a statement, or, for one
%   function, an if on exist('name', ...).  Strings and comments are not
%   read as code; a name that the file assigns is a variable, not the
%   function of that name.  This is a stand-in for MATLAB, which cannot run
%   here: it reads, it does not run; what only running shows (sprintf('%d')
%   of a value that is not an integer, a loop over a 0-by-n variable) it
%   does not see.  In Octave bandqr_test also parses every file with the
%   warning Octave:language-extension raised as an error.

% SPDX-License-Identifier: BSD-3-Clause

rules = {
    'double-quoted',    'double-quoted text: a string in MATLAB, a character row with backslash escapes in Octave'
    'hash-comment',     '# comments: Octave only'
    'octave-keyword',   'endif, endfor, endwhile, endfunction, endswitch, end_try_catch, unwind_protect, do-until: Octave only'
    'octave-operator',  '!, !=, **, +=, -=, *=, /=, ^=, ++, --: Octave only'
    'octave-function',  'a function MATLAB lacks, outside a test for Octave'
    'octave-constant',  'e or NA, constants MATLAB lacks, outside a test for Octave'
    'graphics-toolkit', 'graphics_toolkit and its kin outside a test for Octave'
    'chained-indexing', 'indexing the result of an index or a call, a literal or a transpose, f(x)(i), [1 2](i), B''(i): Octave only'
    'pow2',             'pow2(f, e): ldexp in MATLAB, f.*2.^e in Octave'
    'legacy-generator', 'rand(''seed'') and its kin: a legacy global generator for the rest of a MATLAB session'
    'text-check',       'ischar on an argument never passed through bandqr_chars: MATLAB strings refused'
    'empty-logical',    '[] as an operand of && or ||: an error in MATLAB, false in Octave'
    'empty-loop',       'a for-loop over a 0-by-n array: n times in MATLAB, none in Octave'
    'ismember-index',   'ismember''s second output: the first match in MATLAB, the last in Octave 7'
    'nargout-anonymous', 'nargout of an anonymous function: -1 in MATLAB, 1 in Octave'
};
if nargin == 0
    findings = rules;
    return;
end

octaveOnly = {'printf', 'puts', 'fputs', 'fdisp', 'fflush', 'stdout', 'stderr', 'columns', 'rows', ...
              'nthargout', 'print_usage', 'ifelse', 'merge', 'index', 'rindex', 'postpad', 'prepad', ...
              'lookup', 'ostrsplit', 'substr', 'isargout', 'nproc', 'program_name', 'OCTAVE_HOME', ...
              'have_window_system', 'pkg', 'confirm_recursive_rmdir', 'page_screen_output', 'argv', ...
              'octave_config_info', 'getpid', 'kbhit', 'usleep', 'putenv', 'unsetenv', 'toascii', ...
              'isdigit', 'vec'};
constants = {'e', 'NA'};
graphics = {'graphics_toolkit', 'available_graphics_toolkits', 'loaded_graphics_toolkits', ...
            'register_graphics_toolkit'};
octaveKeywords = {'endif', 'endfor', 'endwhile', 'endfunction', 'endswitch', 'end_try_catch', ...
                  'end_unwind_protect', 'unwind_protect', 'unwind_protect_cleanup', 'until', ...
                  'endparfor', 'do'};
closers = {'end', 'endif', 'endfor', 'endwhile', 'endfunction', 'endswitch', 'end_try_catch', ...
           'end_unwind_protect', 'until', 'endparfor'};

% Octave reads every file of the toolbox in each run of bandqr_test: whole
% texts and cell arrays go to regexp at once, and a rule whose sign the
% file lacks is not looked for statement by statement.
findings = struct('file', {}, 'line', {}, 'rule', {}, 'text', {});
lines = regexp(text, '\r?\n', 'split');
[codes, fulls, lineOf, quoted, hashed] = readStatements(lines);
for k = find(quoted)
    findings = add(findings, file, k, 'double-quoted', lines);
end
for k = find(hashed)
    findings = add(findings, file, k, 'hash-comment', lines);
end
if isempty(codes)
    return;
end
newline = sprintf('\n');
allCode = strjoin(codes, newline);
allFull = strjoin(fulls, newline);
assigned = assignedNames(allCode);
guards = guardVariables(fulls);
params = entryParameters(codes);
convertedNames = regexp(allCode, '(\w+)\s*=\s*bandqr_chars', 'tokens');
convertedNames = [convertedNames{:}];
% The helpers that convert the text they are given (bandqr_checkBidiagonal
% its shape) count as bandqr_chars does.
for c = regexp(allCode, '(?:bandqr_chars|bandqr_checkBidiagonal)\s*\(([^)]*)\)', 'tokens')
    convertedNames = [convertedNames, regexp(c{1}{1}, '\w+', 'match')]; %#ok<AGROW>
end
% An argument the file tests for a string itself is handled there too.
handled = regexp(allCode, '(?:isstring\s*\(\s*|isa\s*\(\s*)(\w+)', 'tokens');
convertedNames = [convertedNames, handled{:}];
nameTest = ['(?<![\w.])(' strjoin([octaveOnly, graphics, constants], '|') '|__\w+__)(?!\w)'];
shortTest = ['(OCTAVE_VERSION''[^&|]*|(?<![\w.])(' strjoin([guards, {'isOctave'}], '|') ')\s*)&&'];
operatorTest = '!|\*\*|(?<![=<>~.])[-+*/^]=(?!=)|\+\+|(?<=[\w)\]])\s*--\s*$';
keywords = regexp(codes, '^\s*(\w+)', 'tokens', 'once');
if ~isempty(regexp(allCode, nameTest, 'once'))
    [names, where] = regexp(codes, nameTest, 'match', 'start');
else
    names = cell(size(codes));
    where = names;
end
anyOperators = ~isempty(regexp(allCode, operatorTest, 'once'));
anyChained = ~isempty(regexp(allCode, '[)\]''][({]', 'once'));
literalIndex = '[\]''][({]';      % [1 2](i), 'text'(i), B'(i, :)
emptyLogical = '\[\s*\]\s*(&&|\|\|)|(&&|\|\|)\s*\[\s*\]';
emptyLoop = ['^\s*(?:par)?for\s+\(?\s*\w+\s*=\s*(?:zeros|ones|nan|NaN|inf|Inf|false|true|cell|rand|randn|' ...
             'strings)\s*\(\s*0\s*,\s*[1-9A-Za-z]'];
ismemberIndex = '\[[^\]]*,[^\]]*\]\s*=\s*ismember\s*\(';
nargoutAnonymous = '(?<![\w.])nargout\s*\(\s*@\s*\(';
anyOther = ~isempty(regexp(allCode, [emptyLogical '|for|ismember|nargout'], 'once'));
anyPow2 = ~isempty(strfind(allCode, 'pow2'));
anyRand = ~isempty(regexp(allFull, '(?<![\w.])randn?\s*\(\s*''(seed|state|twister)''', 'once'));
anyIschar = ~isempty(params) && ~isempty(strfind(allCode, 'ischar'));

% The blocks open at each statement: whether Octave alone runs there (an
% if on a test for Octave, or the else of a negated one), the names an if
% on exist('name') guards, and their kinds.
guarded = false(1, 0);
elseGuarded = false(1, 0);
kinds = cell(1, 0);
features = cell(1, 0);
functions = 0;                 % the text check reads the first one only
for s = 1:numel(codes)
    code = codes{s};
    full = fulls{s};
    line = lineOf(s);
    keyword = '';
    if ~isempty(keywords{s})
        keyword = keywords{s}{1};
    end
    functions = functions + strcmp(keyword, 'function');
    switch keyword
        case {'if', 'elseif'}
            condition = strtrim(regexprep(full, '^\s*\w+', '', 'once'));
            [positive, negative, feature] = guardOf(condition, guards);
            if strcmp(keyword, 'if')
                guarded(end + 1) = positive; %#ok<AGROW>
                elseGuarded(end + 1) = negative; %#ok<AGROW>
                kinds{end + 1} = 'if'; %#ok<AGROW>
                features{end + 1} = feature; %#ok<AGROW>
            elseif ~isempty(kinds)
                guarded(end) = positive;
                elseGuarded(end) = false;
                features{end} = feature;
            end
        case 'else'
            if ~isempty(kinds)
                guarded(end) = elseGuarded(end);
                features{end} = {};
            end
        case {'for', 'parfor', 'while', 'switch', 'try', 'spmd', 'function'}
            % A function closes with its end or with the next function.
            while strcmp(keyword, 'function') && ~isempty(kinds) && strcmp(kinds{end}, 'function')
                [guarded, elseGuarded, kinds, features] = pop(guarded, elseGuarded, kinds, features);
            end
            guarded(end + 1) = false; %#ok<AGROW>
            elseGuarded(end + 1) = false; %#ok<AGROW>
            kinds{end + 1} = keyword; %#ok<AGROW>
            features{end + 1} = {}; %#ok<AGROW>
        otherwise
            if any(strcmp(keyword, closers)) && ~isempty(kinds)
                [guarded, elseGuarded, kinds, features] = pop(guarded, elseGuarded, kinds, features);
            end
    end
    if any(strcmp(keyword, octaveKeywords))
        findings = add(findings, file, line, 'octave-keyword', lines);
    end
    if anyOperators && ~isempty(regexp(code, operatorTest, 'once'))
        findings = add(findings, file, line, 'octave-operator', lines);
    end
    for m = 1:numel(names{s})
        name = names{s}{m};
        isGraphics = any(strcmp(name, graphics));
        % A name that begins with _ is no MATLAB identifier: the file would
        % not parse, whatever test guards the call.
        internal = strncmp(name, '__', 2);
        if ~internal && ((any(strcmp(name, assigned)) && ~isGraphics) || any(guarded) || ...
                any(strcmp(name, [features{:}])) || ~isempty(regexp(full(1:where{s}(m) - 1), shortTest, 'once')))
            continue;
        end
        if isGraphics
            findings = add(findings, file, line, 'graphics-toolkit', lines);
        elseif any(strcmp(name, constants))
            findings = add(findings, file, line, 'octave-constant', lines);
        else
            findings = add(findings, file, line, 'octave-function', lines);
        end
    end
    if anyChained && (chained(code) || ~isempty(regexp(code, literalIndex, 'once')))
        findings = add(findings, file, line, 'chained-indexing', lines);
    end
    if anyOther
        tests = {emptyLogical, 'empty-logical'; emptyLoop, 'empty-loop'; ismemberIndex, 'ismember-index'; ...
                 nargoutAnonymous, 'nargout-anonymous'};
        for r = 1:size(tests, 1)
            if ~isempty(regexp(code, tests{r, 1}, 'once'))
                findings = add(findings, file, line, tests{r, 2}, lines);
            end
        end
    end
    if anyPow2 && twoArgumentPow2(code)
        findings = add(findings, file, line, 'pow2', lines);
    end
    if anyRand && ~isempty(regexp(full, '(?<![\w.])randn?\s*\(\s*''(seed|state|twister)''', 'once'))
        findings = add(findings, file, line, 'legacy-generator', lines);
    end
    for p = 1:numel(params) * (anyIschar && functions <= 1)
        if ~isempty(regexp(code, ['(?<![\w.])ischar\s*\(\s*' params{p} '\s*\)'], 'once')) && ...
                ~any(strcmp(params{p}, convertedNames))
            findings = add(findings, file, line, 'text-check', lines);
        end
    end
end
end

function [guarded, elseGuarded, kinds, features] = pop(guarded, elseGuarded, kinds, features)
guarded(end) = [];
elseGuarded(end) = [];
kinds(end) = [];
features(end) = [];
end

function findings = add(findings, file, line, rule, lines)
findings(end + 1) = struct('file', file, 'line', line, 'rule', rule, 'text', strtrim(lines{line}));
end

function [codes, fulls, lineOf, quoted, hashed] = readStatements(lines)
% The statements of the file, split at ; and , outside brackets, continued
% lines joined: codes with strings blanked, fulls with strings kept, both
% without comments; lineOf the line each begins on; quoted and hashed the
% lines with double-quoted text and # comments.
count = numel(lines);
quoted = false(1, count);
hashed = false(1, count);
codes = {};
fulls = {};
lineOf = zeros(1, 0);
specials = regexp(lines, '[''"%#]|\.\.\.', 'start');
opens = ~cellfun(@isempty, regexp(lines, '^\s*[%#]\{\s*$', 'once'));
closes = ~cellfun(@isempty, regexp(lines, '^\s*[%#]\}\s*$', 'once'));
inBlock = false;
pendingCode = '';
pendingFull = '';
pendingLine = 0;
for k = 1:count
    line = lines{k};
    if inBlock || opens(k)
        hashed(k) = opens(k) && ~isempty(strfind(line, '#{'));
        inBlock = ~closes(k);
        continue;
    end
    continued = false;
    if isempty(specials{k})
        code = line;
        full = line;
    else
        [code, full, quoted(k), hashed(k), continued] = stripLine(line, specials{k});
    end
    if pendingLine == 0
        pendingLine = k;
    end
    pendingCode = [pendingCode ' ' code]; %#ok<AGROW>
    pendingFull = [pendingFull ' ' full]; %#ok<AGROW>
    if continued
        continue;
    end
    [parts, fullParts] = splitStatements(pendingCode, pendingFull);
    for p = 1:numel(parts)
        if any(~isspace(parts{p}))
            codes{end + 1} = parts{p}; %#ok<AGROW>
            fulls{end + 1} = fullParts{p}; %#ok<AGROW>
            lineOf(end + 1) = pendingLine; %#ok<AGROW>
        end
    end
    pendingCode = '';
    pendingFull = '';
    pendingLine = 0;
end
end

function [code, full, quoted, hashed, continued] = stripLine(line, special)
% One line: strings blanked in code (kept in full), comments and what
% follows ... removed from both.  Only the places of quotes, comment signs
% and dots (special) are visited.
code = line;
quoted = false;
hashed = false;
continued = false;
cut = numel(line) + 1;
next = 1;                      % the first place not inside a string
for k = special
    if k < next
        continue;
    end
    c = line(k);
    if c == '%' || c == '#'
        hashed = c == '#';
        cut = k;
        break;
    elseif c == '.'
        continued = true;
        cut = k;
        break;
    elseif c == '''' && k > 1 && ~isempty(regexp(line(k - 1), '[\w)\]}.''"]', 'once'))
        continue;              % a transpose
    end
    quoted = quoted || c == '"';
    last = closingQuote(line, k);
    code(k + 1:last - 1) = ' ';
    next = last + 1;
end
full = line(1:cut - 1);
code = code(1:cut - 1);
end

function last = closingQuote(line, k)
% The quote that closes the text opened at k (a doubled quote is one quote
% of the text; in double quotes a backslash escapes the next character),
% or one past the end.
q = line(k);
last = k + 1;
n = numel(line);
while last <= n
    if line(last) == q
        if last < n && line(last + 1) == q
            last = last + 2;
            continue;
        end
        return;
    end
    last = last + 1 + (q == '"' && line(last) == '\');
end
end

function [parts, fullParts] = splitStatements(code, full)
% Split at ; and , where no bracket is open (both texts have the same
% length, so the places of the one are the places of the other).
separators = code == ';' | code == ',';
if ~any(separators)
    parts = {code};
    fullParts = {full};
    return;
end
depth = cumsum((code == '(' | code == '[' | code == '{') - (code == ')' | code == ']' | code == '}'));
cuts = [0, find(separators & depth == 0), numel(code) + 1];
parts = cell(1, numel(cuts) - 1);
fullParts = parts;
for p = 1:numel(cuts) - 1
    parts{p} = code(cuts(p) + 1:cuts(p + 1) - 1);
    fullParts{p} = full(cuts(p) + 1:cuts(p + 1) - 1);
end
end

function names = assignedNames(allCode)
% What the file assigns (one statement a line): variables, the arguments
% of its functions and of its anonymous functions, loop variables and
% caught errors.
names = {};
for t = regexp(allCode, '^\s*(\[[^\]=\n]*\]|[A-Za-z]\w*)\s*(\([^=\n]*\))?\s*=(?!=)', 'tokens', 'lineanchors')
    names = [names, regexp(t{1}{1}, '[A-Za-z]\w*', 'match')]; %#ok<AGROW>
end
for t = regexp(allCode, '^\s*function\s+([^\n]*)$', 'tokens', 'lineanchors')
    names = [names, regexp(t{1}{1}, '[A-Za-z]\w*', 'match')]; %#ok<AGROW>
end
for pattern = {'^\s*(?:par)?for\s+\(?\s*([A-Za-z]\w*)', '^\s*catch\s+([A-Za-z]\w*)'}
    more = regexp(allCode, pattern{1}, 'tokens', 'lineanchors');
    names = [names, more{:}]; %#ok<AGROW>
end
for t = regexp(allCode, '@\s*\(([^)]*)\)', 'tokens')
    names = [names, regexp(t{1}{1}, '[A-Za-z]\w*', 'match')]; %#ok<AGROW>
end
end

function guards = guardVariables(fulls)
% Variables set from a test for Octave, as inOctave = exist('OCTAVE_VERSION',
% 'builtin') ~= 0, or from such a variable and more (headless = inOctave &&
% ...).
guards = {};
for s = find(~cellfun(@isempty, strfind(fulls, 'OCTAVE_VERSION')))
    set = regexp(fulls{s}, '^\s*([A-Za-z]\w*)\s*=(?!=)(.*)$', 'tokens', 'once');
    if ~isempty(set) && guardOf(set{2}, guards)
        guards{end + 1} = set{1}; %#ok<AGROW>
    end
end
if isempty(guards)
    return;
end
for s = 1:numel(fulls)
    set = regexp(fulls{s}, '^\s*([A-Za-z]\w*)\s*=(?!=)(.*)$', 'tokens', 'once');
    if ~isempty(set) && ~any(strcmp(set{1}, guards)) && guardOf(set{2}, guards)
        guards{end + 1} = set{1}; %#ok<AGROW>
    end
end
end

function [positive, negative, feature] = guardOf(condition, guards)
% positive: the condition holds only in Octave (a conjunct tests for it);
% negative: it holds only outside Octave (the whole condition is the test
% negated); feature: the names it tests with exist where every alternative
% tests the same name.
positive = false;
negative = false;
feature = {};
test = ['(exist\s*\(\s*''OCTAVE_VERSION''[^)]*\)\s*(~=\s*0)?|(?<![\w.])(' ...
        strjoin([guards, {'isOctave'}], '|') ')(?!\w))'];
alternatives = strsplit(condition, '||');
if numel(alternatives) == 1
    for term = strsplit(condition, '&&')
        t = strtrim(term{1});
        if ~isempty(regexp(t, ['^\(?\s*' test '\s*\)?$'], 'once'))
            positive = true;
        end
    end
    t = strtrim(condition);
    negative = ~isempty(regexp(t, ['^~\s*\(?\s*' test '\s*\)?$'], 'once')) || ...
               ~isempty(regexp(t, '^exist\s*\(\s*''OCTAVE_VERSION''[^)]*\)\s*==\s*0$', 'once'));
end
names = regexp(condition, 'exist\s*\(\s*''(\w+)''', 'tokens');
if ~isempty(names) && numel(names) == numel(alternatives)
    names = cellfun(@(c) c{1}, names, 'UniformOutput', false);
    if all(strcmp(names, names{1})) && isempty(strfind(condition, '~'))
        feature = names(1);
    end
end
end

function params = entryParameters(codes)
% The input arguments of the file's first function.
params = {};
signature = regexp(codes{1}, '^\s*function\s+.*?(\w+)\s*\(([^)]*)\)', 'tokens', 'once');
if ~isempty(signature)
    params = regexp(signature{2}, '[A-Za-z]\w*', 'match');
    params = params(~strcmp(params, 'varargin'));
end
end

function found = chained(code)
% A call or an index whose result is indexed again at once, f(x)(i) or
% f(x){i}; not @(x)(...), nor c{i}(j), which MATLAB takes.
found = false;
starts = regexp(code, '(?<![\w.@])[A-Za-z]\w*\(', 'end');
for s = starts
    depth = 0;
    for k = s:numel(code)
        if code(k) == '('
            depth = depth + 1;
        elseif code(k) == ')'
            depth = depth - 1;
            if depth == 0
                found = k < numel(code) && any(code(k + 1) == '({');
                break;
            end
        end
    end
    if found
        return;
    end
end
end

function found = twoArgumentPow2(code)
found = false;
for s = regexp(code, '(?<![\w.])pow2\s*\(', 'end')
    depth = 0;
    for k = s:numel(code)
        if any(code(k) == '([{')
            depth = depth + 1;
        elseif any(code(k) == ')]}')
            depth = depth - 1;
            if depth == 0
                break;
            end
        elseif code(k) == ',' && depth == 1
            found = true;
            return;
        end
    end
end
end
