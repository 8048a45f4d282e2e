% The option table (bandqrOptions) against the toolbox functions: each
% function takes the options the table lists for it, refuses every other
% option of the table by name, says the table's line for a bad value, gives
% the same result with an option's default given as without it, and
% refuses an option given twice, in one spelling or two.  Run with the
% modules and the toolbox on the path; an error ends it with a non-zero
% status.

% SPDX-License-Identifier: BSD-3-Clause

1;

% A call of a function (without its prefix) on a small problem, with the
% options opts, giving its results that depend on the options.
function out = callOf (short, opts)
  A = [4 1 0 0; 1 3 1 0; 0 1 2 1; 0 0 1 1; 1 0 0 1; 0 1 1 0];
  b = A * [1; -1; 2; 0.5] + [1e-2; -2e-2; 1e-2; 0; 3e-2; -1e-2];
  gamma = [2 1 3 1.5];
  delta = [0.5 -1 2 0.25];
  switch short
    case 'hybrid'
      [x, mu, info] = bandqr_hybrid (A, b, 3, 'gcv', opts{:});
      out = {x, mu, info.mu};
    case 'regparam'
      [mu, info] = bandqr_regparam (gamma, delta, (1:5)', 'lower', 'gcv', opts{:});
      out = {mu, info.gcv};
    case 'tikhonov'
      [X, rho, eta] = bandqr_tikhonov (gamma, delta, (1:5)', [0.1 1 10], 'lower', opts{:});
      out = {X, rho, eta};
    case 'gkb'
      [g, d, b1, V] = bandqr_gkb (A, b, 3, opts{:});
      out = {g, d, b1, V};
  end
end

% The message and identifier of a call that must fail.
function [id, message] = failure (short, opts)
  id = '';
  message = '';
  try
    callOf (short, opts);
  catch err
    [id, message] = deal (err.identifier, err.message);
  end
end

function expect (ok, varargin)
  if ! ok
    error ('optionTable:failed', varargin{:});
  end
end

% A value of each kind that its check refuses.
bad = struct ('positive', -1, 'interval', -1, 'integer', 0.5, 'range', [2 1], 'realVector', 'x', ...
              'vector', 'x', 'text', 'nope', 'switchOrText', 'nope', 'penalty', 'nope', 'guess', 'x', ...
              'basis', 'x', 'imageSize', [0 1], 'selection', 'nope');

warning ('off', 'all');
T = bandqrOptions ();
names = unique ({T.name});
functions = {'hybrid', 'regparam', 'tikhonov', 'gkb'};
checked = 0;
for f = functions
  short = f{1};
  caller = ['bandqr_' short];
  mine = T(arrayfun (@(t) any (strcmp (short, strsplit (t.functions, ','))) && ...
                          any (strcmp ('matlab', strsplit (t.hosts, ','))), T));
  expect (! isempty (mine), '%s has no options in the table', caller);
  plain = callOf (short, {});
  for name = names
    row = mine(strcmp ({mine.name}, name{1}));
    if isempty (row)
      % Another function's option: unknown here, by name.
      [id, message] = failure (short, {name{1}, 1});
      start = sprintf ('%s: unknown option ''%s''; the options are %s.', caller, name{1}, strjoin ({mine.name}, ', '));
      expect (strcmp (id, ['bandqr:' short ':option']) && strcmp (message, start), ...
              '%s %s: got %s "%s"', caller, name{1}, id, message);
    else
      [id, message] = failure (short, {name{1}, bad.(row.kind)});
      expected = sprintf ('%s: %s must be %s.', caller, row.name, row.what);
      expect (strcmp (id, ['bandqr:' short ':' row.name]) && strcmp (message, expected), ...
              '%s %s: expected "%s", got %s "%s"', caller, row.name, expected, id, message);
      if ! strcmp (row.defaultKind, 'none')
        value = row.default;
        if strcmp (row.defaultKind, 'logical')
          value = logical (value);
        end
        expect (isequal (callOf (short, {row.name, value}), plain), ...
                '%s: %s given as its default changes the result', caller, row.name);
      end
    end
    checked += 1;
  end
  % Given twice: in one spelling, and in two.
  row = mine(find (! strcmp ({mine.defaultKind}, 'none'), 1));
  value = row.default;
  twice = sprintf ('%s: option ''%s'' given twice', caller, row.name);
  other = upper (row.name);
  cases = {{row.name, value, row.name, value}, [twice '.']
           {row.name, value, other, value}, sprintf('%s (also as ''%s'').', twice, other)
           {other, value, row.name, value}, sprintf('%s (also as ''%s'').', twice, other)};
  for c = 1:rows (cases)
    [id, message] = failure (short, cases{c, 1});
    expect (strcmp (id, ['bandqr:' short ':' row.name]) && strcmp (message, cases{c, 2}), ...
            '%s: expected "%s", got %s "%s"', caller, cases{c, 2}, id, message);
  end
end
printf ('%d options of %d functions checked against the table\n', checked, numel (functions));
