function opts = bandqr_options(caller, options, accepted)
%BANDQR_OPTIONS  Name-value options of a bandqr function, parsed once.
%   OPTS = BANDQR_OPTIONS(CALLER, OPTIONS, ACCEPTED) reads the cell array
%   OPTIONS of name-value pairs given to the function CALLER (its full
%   name, as 'bandqr_tikhonov').  ACCEPTED has a row per option:
%
%       {name, default, check, what}
%
%   check is a function handle that is true for a valid value and what
%   says what the value must be.  Names match whatever their case.  OPTS
%   has a field per option, its default where not given; an option given
%   twice takes the last value.
%
%   An unknown option, a name without a value, or a value that fails its
%   check raises bandqr:<CALLER without bandqr_>:<option> with a message
%   naming the option and what it must be.

% SPDX-License-Identifier: BSD-3-Clause

% Plain loops and scalar compares: Octave takes microseconds for each
% call of cell2struct or find, and some callers are that fast themselves.
rows = size(accepted, 1);
opts = struct();
for r = 1:rows
    opts.(accepted{r, 1}) = accepted{r, 2};
end
count = numel(options);
for k = 1:2:count
    name = options{k};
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
        fail(caller, options, accepted, k);
    end
    value = options{k + 1};
    if ~accepted{which, 3}(value)
        error(['bandqr:' caller(8:end) ':' accepted{which, 1}], '%s: %s must be %s.', caller, ...
              accepted{which, 1}, accepted{which, 4});
    end
    opts.(accepted{which, 1}) = value;
end
end

function fail(caller, options, accepted, k)
% The error for option k: unknown, not text, or without a value.
short = caller(8:end);
names = strjoin(accepted(:, 1)', ', ');
name = options{k};
if ~ischar(name) || size(name, 1) ~= 1
    error(['bandqr:' short ':options'], '%s: option names are text; the options are %s.', caller, names);
end
known = find(strcmpi(name, accepted(:, 1)), 1);
if isempty(known)
    id = lower(name);
    if isempty(regexp(id, '^[a-z][a-z0-9_]*$', 'once'))
        id = 'options';
    end
    error(['bandqr:' short ':' id], '%s: unknown option ''%s''; the options are %s.', caller, name, names);
end
error(['bandqr:' short ':' accepted{known, 1}], '%s: option ''%s'' needs a value.', caller, name);
end
