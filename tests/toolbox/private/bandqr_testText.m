function t = bandqr_testText(t)
% Text as MATLAB users write it: strings ("lower", name=value options) where
% a character row is accepted, text values and option names in any case,
% one identifier for every name that is no option, and messages that say
% what is wrong with a vector whose count is right.  Octave has no string
% class: there a class of the same name, made for the test, stands in for
% MATLAB's string scalars (isstring true, char gives the text).

% SPDX-License-Identifier: BSD-3-Clause

[S, cleanup] = stringMaker(); %#ok<ASGLU>
[gamma, ~, delta] = bandqr_randomBidiagonal(6, 5);
b = cos(1:7)';
mu = [0 0.1 1 10];
[X, rho, eta, info] = bandqr_tikhonov(gamma, delta, b, mu, 'lower');
variants = {
    % what, shape, options, columns of X
    'shape a string',               S('lower'), {},                                 1:4
    'shape in capitals',            'LOWER',    {},                                 1:4
    'shape a string, mixed case',   S('Lower'), {},                                 1:4
    'names and values strings',     'lower',    {S('solutions'), S('none')},        []
    'option name in capitals',      'lower',    {'SOLUTIONS', [3 1]},               [3 1]
    'text value in any case',       'lower',    {'Solutions', 'None'},              []
    'text value a string, capital', 'lower',    {S('solutions'), S('ALL')},         1:4
    'threads given by a string',    'lower',    {S('threads'), 2, 'solutions', 2},  2
};
for v = 1:size(variants, 1)
    [what, shape, opts, columns] = variants{v, :};
    [X2, rho2, eta2, info2] = bandqr_tikhonov(gamma, delta, b, mu, shape, opts{:});
    ok = bandqr_sameDoubles(X2, X(:, columns)) && bandqr_sameDoubles(rho2, rho) && ...
         bandqr_sameDoubles(eta2, eta) && isequal(fieldnames(info2), fieldnames(info));
    for f = fieldnames(info)'
        ok = ok && bandqr_sameDoubles(info2.(f{1}), info.(f{1}));
    end
    t = bandqr_check(t, ok, ['bandqr_tikhonov, ' what]);
end

% The private helpers that other toolbox functions share.
t = bandqr_check(t, bandqr_checkBidiagonal('bandqr_x', gamma, delta, b, S('Lower')) && ...
                 ~bandqr_checkBidiagonal('bandqr_x', gamma, delta(1:5), b(1:6), S('UPPER')), ...
                 'bandqr_checkBidiagonal, shape a string in any case');
accepted = {'threads', 0, @(v) isnumeric(v), 'a number'
            'kind', 'a', @(v) ischar(v) && any(strcmpi(v, {'a', 'b'})), '''a'' or ''b'''};
opts = bandqr_options('bandqr_x', {S('Threads'), 3, 'KIND', S('B')}, accepted);
t = bandqr_check(t, isequal(opts.threads, 3) && strcmpi(opts.kind, 'b') && ischar(opts.kind), ...
                 'bandqr_options, names and text values as strings in any case');
[a, c, d] = bandqr_chars(S('abc'), 7, {S('x')});
t = bandqr_check(t, isequal(a, 'abc') && isequal(c, 7) && iscell(d) && ~ischar(d{1}), ...
                 'bandqr_chars converts string scalars only');

% Refusals: the same identifiers and messages whatever form the text had.
unknown = 'bandqr_tikhonov: unknown option ''%s''; the options are solutions, threads.';
g = [1 2 3];
valid = {g, [1 1], [1; 1; 1], [0.5 1 2]};
cases = {
    'bandqr_tikhonov', 1, [valid, {S('middle')}],                  'bandqr:tikhonov:shape',     'bandqr_tikhonov: shape must be ''upper'' or ''lower''.'
    'bandqr_tikhonov', 1, [valid, {['upper'; 'lower']}],           'bandqr:tikhonov:shape',     'bandqr_tikhonov: shape must be ''upper'' or ''lower''.'
    'bandqr_tikhonov', 1, [valid, {'upper', S('colour'), 1}],      'bandqr:tikhonov:option',    sprintf(unknown, 'colour')
    'bandqr_tikhonov', 1, [valid, {'upper', 'Threadz', 1}],        'bandqr:tikhonov:option',    sprintf(unknown, 'Threadz')
    'bandqr_tikhonov', 1, [valid, {'upper', {'threads'}, 1}],      'bandqr:tikhonov:option',    'bandqr_tikhonov: option names are text; the options are solutions, threads.'
    'bandqr_tikhonov', 1, [valid, {'upper', S('threads')}],        'bandqr:tikhonov:threads',   'bandqr_tikhonov: option ''threads'' needs a value.'
    'bandqr_tikhonov', 1, [valid, {'upper', 'solutions', S('some')}], 'bandqr:tikhonov:solutions', ['bandqr_tikhonov: solutions must be indices into mu (integers from 1 to ' ...
                                                                                                   'numel(mu)), ''all'' or ''none''.']
    'bandqr_tikhonov', 1, [valid, {'upper', 'threads', S('2')}],   'bandqr:tikhonov:threads',   'bandqr_tikhonov: threads must be 0 (automatic) or a positive integer.'
    'bandqr_tikhonov', 1, [valid, {'upper', 'solutions', sparse(1)}], 'bandqr:tikhonov:solutions', ['bandqr_tikhonov: solutions must be indices into mu (integers from 1 to ' ...
                                                                                                   'numel(mu)), ''all'' or ''none''.']
    'bandqr_build',    0, {1},                                      'bandqr:build:outdir',       'bandqr_build: OUTDIR must be text, the name of a folder.'
    'bandqr_build',    0, {S(''), 7},                               'bandqr:build:names',        'bandqr_build: NAMES must be text, the names of modules, or a cell array of them.'
    'bandqr_build',    0, {S(''), {S('noSuchModule')}},             'bandqr:build:unknownModule', 'bandqr_build: noSuchModule is not a module of modules.txt.'
    'bandqr_build',    0, {'', S('alsoNoModule')},                  'bandqr:build:unknownModule', 'bandqr_build: alsoNoModule is not a module of modules.txt.'
};
t = bandqr_checkRaises(t, cases, 'text refused');

% A delta or b of the right count but wrong in another way says what is
% wrong (for 12 entries, not "..., not 12.").
what = 'bandqr_x: delta must be a real double vector of 3 finite values (n for a lower B), not %s.';
whatB = 'bandqr_x: b must be a real double vector of 4 finite values (n+1 for a lower B), not %s.';
g = [1 2 3];
rows = {
    % delta, b, what the message says it is
    single([1 1 1]),     (1:4)',            sprintf(what, 'a single array')
    int8([1 1 1]),       (1:4)',            sprintf(what, 'an int8 array')
    [1 1 1i],            (1:4)',            sprintf(what, 'a complex array')
    sparse([1 1 1]),     (1:4)',            sprintf(what, 'a sparse array')
    [1 NaN 1],           (1:4)',            sprintf(what, 'a vector holding NaN or Inf')
    [1 1 -Inf],          (1:4)',            sprintf(what, 'a vector holding NaN or Inf')
    [1 1],               (1:4)',            sprintf(what, '2')
    [1 1 1],             [1 2; 3 4],        sprintf(whatB, 'a 2-by-2 matrix')
    [1 1 1],             {1, 2, 3, 4},      sprintf(whatB, 'a cell array')
    [1 1 1],             (1:5)',            sprintf(whatB, '5')
};
cases = cell(size(rows, 1), 5);
for r = 1:size(rows, 1)
    argument = regexp(rows{r, 3}, '(delta|b) must', 'tokens', 'once');
    cases(r, :) = {'bandqr_checkBidiagonal', 1, {'bandqr_x', g, rows{r, 1}, rows{r, 2}, 'lower'}, ...
                   ['bandqr:x:' argument{1}], rows{r, 3}};
end
t = bandqr_checkRaises(t, cases, 'bandqr_checkBidiagonal, what is wrong');
end

function [S, cleanup] = stringMaker()
% S(text) makes a string scalar: MATLAB's own, or in Octave an object of a
% class string defined for the test in a folder of its own, put on the
% path until cleanup goes.
if exist('OCTAVE_VERSION', 'builtin') == 0
    S = @string;
    cleanup = [];
    return;
end
folder = tempname();
mkdir(folder);
file = fopen(fullfile(folder, 'string.m'), 'w');
fprintf(file, '%s\n', ...
        'classdef string', ...
        '    properties (Access = private)', ...
        '        text', ...
        '    end', ...
        '    methods', ...
        '        function s = string(text)', ...
        '            s.text = text;', ...
        '        end', ...
        '        function c = char(s)', ...
        '            c = s.text;', ...
        '        end', ...
        '        function yes = isstring(s) %#ok<MANU>', ...
        '            yes = true;', ...
        '        end', ...
        '        function no = ismissing(s) %#ok<MANU>', ...
        '            no = false;', ...
        '        end', ...
        '    end', ...
        'end');
fclose(file);
addpath(folder);
S = @(text) feval('string', text);
cleanup = onCleanup(@() removeFolder(folder));
end

function removeFolder(folder)
rmpath(folder);
delete(fullfile(folder, 'string.m'));
rmdir(folder);
end
