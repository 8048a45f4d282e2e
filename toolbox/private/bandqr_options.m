function opts = bandqr_options(caller, options, spec)
%BANDQR_OPTIONS  Name-value options of a bandqr function, parsed once.
%   OPTS = BANDQR_OPTIONS(CALLER, OPTIONS, SPEC) reads the cell array
%   OPTIONS of name-value pairs given to the function CALLER (its full
%   name, as 'bandqr_tikhonov').  SPEC has a row per option:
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

short = regexprep(caller, '^bandqr_', '');
names = spec(:, 1);
opts = struct();
for k = 1:numel(names)
    opts.(names{k}) = spec{k, 2};
end
if mod(numel(options), 2) ~= 0
    last = options{end};
    if ischar(last) && any(strcmpi(last, names))
        error(['bandqr:' short ':' lower(last)], '%s: option ''%s'' needs a value.', caller, last);
    end
    error(['bandqr:' short ':options'], '%s: options come as name-value pairs.', caller);
end
for k = 1:2:numel(options)
    name = options{k};
    if ~ischar(name) || ~isrow(name)
        error(['bandqr:' short ':options'], '%s: option names are text; the options are %s.', ...
              caller, strjoin(names', ', '));
    end
    which = find(strcmpi(name, names), 1);
    if isempty(which)
        id = lower(name);
        if isempty(regexp(id, '^[a-z][a-z0-9_]*$', 'once'))
            id = 'options';
        end
        error(['bandqr:' short ':' id], '%s: unknown option ''%s''; the options are %s.', ...
              caller, name, strjoin(names', ', '));
    end
    value = options{k + 1};
    check = spec{which, 3};
    if ~check(value)
        error(['bandqr:' short ':' names{which}], '%s: %s must be %s.', caller, names{which}, spec{which, 4});
    end
    opts.(names{which}) = value;
end
end
