function opts = bandqr_options(caller, options, accepted)
%BANDQR_OPTIONS  Name-value options of a bandqr function, parsed once.
%   OPTS = BANDQR_OPTIONS(CALLER, OPTIONS, ACCEPTED) reads the cell array
%   OPTIONS of name-value pairs given to the function CALLER (its full
%   name, as 'bandqr_tikhonov').  ACCEPTED has a row per option:
%
%       {name, default, check, what}
%
%   check is a function handle that is true for a valid value and what
%   says what the value must be.  Names may be character rows or MATLAB
%   strings (name=value syntax passes strings) and match whatever their
%   case; a text value given as a string reaches its check as a character
%   row (bandqr_chars), and the checks of text values ignore case too.  OPTS
%   has a field per option, its default where not given; an option given
%   twice takes the last value.
%
%   A value that fails its check, or a name without a value, raises
%   bandqr:<CALLER without bandqr_>:<option> with a message naming the
%   option and what it must be.  A name that is no option, misspelt or not
%   text, raises bandqr:<CALLER without bandqr_>:option, whatever was
%   written, with a message listing the options.

% SPDX-License-Identifier: BSD-3-Clause

% Plain loops and scalar compares: Octave takes microseconds for each
% call of cell2struct or find, and some callers are that fast themselves;
% bandqr_chars only for what is neither a character array nor a number.
rows = size(accepted, 1);
opts = struct();
for r = 1:rows
    opts.(accepted{r, 1}) = accepted{r, 2};
end
count = numel(options);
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
    value = options{k + 1};
    if ~ischar(value) && ~isnumeric(value)
        value = bandqr_chars(value);
    end
    if ~accepted{which, 3}(value)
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
