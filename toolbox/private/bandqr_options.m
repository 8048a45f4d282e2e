function opts = bandqr_options(caller, options, accepted, defaults)
%BANDQR_OPTIONS  Name-value options of a bandqr function, parsed once.
%   OPTS = BANDQR_OPTIONS(CALLER, OPTIONS, ACCEPTED) reads the cell array
%   OPTIONS of name-value pairs given to the function CALLER (its full
%   name, as 'bandqr_tikhonov').  ACCEPTED has a row per option:
%
%       {name, default, check, what}
%
%   check is a function handle that is true for a valid value and what
%   says what the value must be.  The rows of the option table
%   (bandqr_optionRows) have a fifth column, the option's element of the
%   table, which their check takes as its second argument; with them comes
%   DEFAULTS, the struct of the defaults, which OPTS starts from.
%
%   Names may be character rows or MATLAB strings (name=value syntax
%   passes strings) and match whatever their case; a text value given as a
%   string reaches its check as a character row (bandqr_chars), and the
%   checks of text values ignore case too.  OPTS has a field per option,
%   its default where not given.
%
%   A value that fails its check, a name without a value, or an option
%   given twice (in any case: 'tau' and 'TAU' are one option; "<CALLER>:
%   option 'tau' given twice.", naming the other spelling where there is
%   one) raises bandqr:<CALLER without bandqr_>:<option> with a message
%   naming the option.  A name that is no option, misspelt or not
%   text, raises bandqr:<CALLER without bandqr_>:option, whatever was
%   written, with a message listing the options.

% SPDX-License-Identifier: BSD-3-Clause

% Plain loops and scalar compares: Octave takes microseconds for each
% call of cell2struct or find, and some callers are that fast themselves;
% bandqr_chars only for what is neither a character array nor a number.
rows = size(accepted, 1);
if nargin > 3
    opts = defaults;
else
    opts = struct();
    for r = 1:rows
        opts.(accepted{r, 1}) = accepted{r, 2};
    end
end
tabled = size(accepted, 2) > 4;
count = numel(options);
given = zeros(1, rows);
for k = 1:2:count
    name = options{k};
    if ~ischar(name)
        name = bandqr_chars(name);
    end
    which = 0;
    if ischar(name) && size(name, 1) == 1
        for r = 1:rows
            if strcmpi(name, accepted{r, 1})
                which = r;
                break;
            end
        end
    end
    if which == 0 || k == count
        fail(caller, name, accepted, which);
    end
    if given(which) > 0
        twice(caller, accepted{which, 1}, options{given(which)}, name);
    end
    given(which) = k;
    value = options{k + 1};
    if ~ischar(value) && ~isnumeric(value)
        value = bandqr_chars(value);
    end
    if tabled
        ok = accepted{which, 3}(value, accepted{which, 5});
    else
        ok = accepted{which, 3}(value);
    end
    if ~ok
        error(['bandqr:' caller(8:end) ':' accepted{which, 1}], '%s: %s must be %s.', caller, ...
              accepted{which, 1}, accepted{which, 4});
    end
    opts.(accepted{which, 1}) = value;
end
end

function fail(caller, name, accepted, which)
% The error for an option name: not text, unknown, or without a value.
short = caller(8:end);
names = strjoin(accepted(:, 1)', ', ');
if which > 0
    error(['bandqr:' short ':' accepted{which, 1}], '%s: option ''%s'' needs a value.', caller, name);
end
if ~ischar(name) || size(name, 1) ~= 1
    error(['bandqr:' short ':option'], '%s: option names are text; the options are %s.', caller, names);
end
error(['bandqr:' short ':option'], '%s: unknown option ''%s''; the options are %s.', caller, name, names);
end

function twice(caller, option, first, second)
% The error for an option given twice; where one spelling is not the
% option's own, the message names it, as Python's does.
if ~ischar(first)
    first = bandqr_chars(first);
end
also = '';
if ~strcmp(second, option)
    also = sprintf(' (also as ''%s'')', second);
elseif ~strcmp(first, option)
    also = sprintf(' (also as ''%s'')', first);
end
error(['bandqr:' caller(8:end) ':' option], '%s: option ''%s'' given twice%s.', caller, option, also);
end
