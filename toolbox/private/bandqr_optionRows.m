function [accepted, defaults] = bandqr_optionRows(caller)
%BANDQR_OPTIONROWS  The options a function takes, from the option table, for bandqr_options.
%   [ACCEPTED, DEFAULTS] = BANDQR_OPTIONROWS(CALLER) gives the rows
%   {name, default, check, what, row} of bandqr_options for the options of
%   the function CALLER (its full name, 'bandqr_hybrid') in the table of
%   the module bandqrOptions, in the table's order, and DEFAULTS, the
%   struct of their defaults.  check is the check of the option's kind
%   (bandqr_optionChecks), called as check(value, row).  A default the
%   function decides itself is [] ('' for a text, which compares as text);
%   a logical default is a logical.
%
%   Each function keeps them in a persistent variable: the table is read
%   once per session, and the options of every call are parsed against it.

% SPDX-License-Identifier: BSD-3-Clause

short = caller(8:end);
table = bandqrOptions();
checks = bandqr_optionChecks();
accepted = cell(0, 5);
defaults = struct();
for r = 1:numel(table)
    row = table(r);
    if ~any(strcmp(short, strsplit(row.functions, ','))) || ~any(strcmp('matlab', strsplit(row.hosts, ',')))
        continue;
    end
    row.words = {};
    if ~isempty(table(r).words)
        row.words = strsplit(table(r).words, ',');
    end
    value = row.default;
    switch row.defaultKind
        case 'logical'
            value = logical(value);
        case 'none'
            if strcmp(row.kind, 'text')
                value = '';
            end
    end
    accepted(end + 1, :) = {row.name, value, checks.(row.kind), row.what, row}; %#ok<AGROW>
    defaults.(row.name) = value;
end
end
