% Random calls of every module: random numbers of inputs and outputs, random
% classes (double, single, the integers, logical, char, cell, struct, sparse,
% complex), random sizes and special values.  No call may crash Octave or
% raise a message other than the module's own, and a call that succeeds
% returns real double outputs of the sizes its problem size gives.  Run with
% the modules on the path; exits with a non-zero status on a failure.

% SPDX-License-Identifier: BSD-3-Clause

1;

% The messages a module may raise, each after its "name: " prefix.
function messages = ownMessages (name, nin, nout)
  words = {'zero', 'one', 'two', 'three'};
  plural = {'s', '', 's', 's'};
  messages = {sprintf('%s requires %s input argument%s.', name, words{nin + 1}, plural{nin + 1}), ...
              sprintf('%s requires %s output argument%s.', name, words{nout + 1}, plural{nout + 1}), ...
              'gamma must be an n-by-1 or a 1-by-n matrix.', ...
              'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.', ...
              'delta must be an n-by-1 or a 1-by-n matrix.', ...
              'mu must be a scalar.', 'b must be an n-by-1 matrix.', ...
              'x must be an (2*n)-by-1 matrix.', 'x must be an (2*n+1)-by-1 matrix.', ...
              'Q must be an (2*n-1)-by-2 matrix.', 'Q must be an (2*n)-by-2 matrix.'};
  for arg = {'gamma', 'delta', 'mu', 'b', 'x', 'Q'}
    messages{end + 1} = [arg{1} ' must be a real double matrix.'];
  end
  messages = cellfun (@(m) [name ': ' m], messages, 'UniformOutput', false);
end

function v = randomValues (m, n)
  specials = [0, -0, realmin * eps, -realmin, realmin, Inf, -Inf, NaN, realmax, -realmax, 1, -1];
  v = 4 * rand (m, n) - 2;
  pick = rand (m, n) < 0.3;
  v(pick) = specials(randi (numel (specials), nnz (pick), 1));
end

function a = randomArray (m, n)
  % Mostly double, so that many calls pass every check.
  others = {'single', 'int8', 'uint8', 'int16', 'uint16', 'int32', 'uint32', 'int64', ...
            'uint64', 'logical', 'char', 'cell', 'struct', 'sparse', 'complex'};
  values = randomValues (m, n);
  if rand < 0.75
    cls = 'double';
  else
    cls = others{randi(numel (others))};
  end
  switch cls
    case 'double'
      a = values;
    case 'logical'
      a = values > 0;
    case 'char'
      a = char (64 + randi (26, m, n));
    case 'cell'
      a = num2cell (values);
    case 'struct'
      a = repmat (struct ('value', 1), m, n);
    case 'sparse'
      a = sparse (values);
    case 'complex'
      a = complex (values, randomValues (m, n));
    otherwise
      a = cast (values, cls);
  end
end

% A size near the one the module takes for problem size n, or another.
function [m, n] = randomSize (m0, n0)
  switch randi (6)
    case 1
      m = randi ([0, 5]); n = randi ([0, 5]);
    case 2
      m = n0; n = m0;
    case 3
      m = max (0, m0 + randi ([-1, 1])); n = n0;
    otherwise
      m = m0; n = n0;
  end
end

modules = {'upperBandFactor', 3, 3, false; 'lowerBandFactor', 3, 3, true;
           'upperBandRotate', 2, 1, false; 'upperBandRotateT', 2, 1, false;
           'lowerBandRotate', 2, 1, true; 'lowerBandRotateT', 2, 1, true;
           'upperBandSubst', 3, 1, false; 'lowerBandSubst', 3, 1, true};

rand ('seed', 42);
randn ('seed', 42);
calls = 10000;
succeeded = 0;
for trial = 1:calls
  row = randi (size (modules, 1));
  [name, nin, nout, lower] = modules{row, :};
  callIn = nin;
  callOut = nout;
  if rand < 0.15, callIn = randi ([0, 4]); end
  if rand < 0.15, callOut = randi ([0, 4]); end
  n = randi ([0, 6]);
  e = double (lower);
  if nin == 2
    targets = [max(2 * n + e - 1, 0), 2; 2 * n + e, 1];
  elseif nout == 3
    targets = [n, 1; n - 1 + e, 1; 1, 1];
  else
    targets = [n, 1; max(n - 1, 0), 1; n, 1];
  end
  args = cell (1, callIn);
  for k = 1:callIn
    if k <= rows (targets)
      [m, c] = randomSize (targets(k, 1), targets(k, 2));
    else
      m = randi ([0, 3]); c = randi ([0, 3]);
    end
    args{k} = randomArray (max (m, 0), max (c, 0));
  end
  out = cell (1, callOut);
  try
    if callOut == 0
      feval (name, args{:});
    else
      [out{:}] = feval (name, args{:});
    end
  catch err
    if ! any (strcmp (err.message, ownMessages (name, nin, nout)))
      error ('randomCalls:message', 'call %d, %s: message "%s" is not the module''s own', ...
             trial, name, err.message);
    end
    continue;
  end
  % A successful call: its outputs are real double matrices of the sizes
  % its problem size gives.
  succeeded += 1;
  if nin == 2
    expected = {size(args{2})};
  elseif nout == 3
    n = numel (args{1});
    expected = {[2 * n + e - 1, 2], [n, 1], [n - 1, 1]};
  else
    expected = {[numel(args{1}), 1]};
  end
  for k = 1:nout
    if ! (isa (out{k}, 'double') && isreal (out{k}) && ! issparse (out{k}) ...
          && isequal (size (out{k}), expected{k}))
      error ('randomCalls:output', 'call %d, %s: output %d is wrong', trial, name, k);
    end
  end
end
printf ('%d random calls, %d succeeded, every other one failed with the module''s own message\n', ...
        calls, succeeded);
