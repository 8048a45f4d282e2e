% Random calls of every module: random numbers of inputs and outputs, random
% classes (double, single, the integers, logical, char, cell, struct, sparse,
% complex), random sizes and special values; for the choice modules a rule
% as text or not, an options struct of random fields and values, and a
% history.  No call may crash Octave or raise a message other than the
% module's own, and a call that succeeds returns real double outputs of the
% sizes its problem size gives (the choice modules: mu, a struct info of its
% fields, a step's row).  Run with the modules on the path; exits with a
% non-zero status on a failure.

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

% Calls the module with nout outputs; a call that fails must raise one of
% the module's own messages (own(message) is true).
function [out, failed] = callModule (name, args, nout, own, trial)
  out = cell (1, nout);
  failed = false;
  try
    if nout == 0
      feval (name, args{:});
    else
      [out{:}] = feval (name, args{:});
    end
  catch err
    if ! own (err.message)
      error ('randomCalls:message', 'call %d, %s: message "%s" is not the module''s own', ...
             trial, name, err.message);
    end
    failed = true;
  end
end

% Whether a message is one the choice module may raise, after its prefix.
function own = choiceMessage (name, message)
  fixed = {sprintf('%s requires five input arguments.', name), ...
           sprintf('%s requires five or six input arguments.', name), ...
           sprintf('%s requires one or two output arguments.', name), ...
           sprintf('%s requires three output arguments with a history.', name), ...
           'gamma must be an n-by-1 or a 1-by-n matrix.', 'gamma must be a real double matrix.', ...
           'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.', 'delta must be an n-by-1 or a 1-by-n matrix.', ...
           'delta must be a real double matrix.', 'gamma and delta must hold finite values.', ...
           'b must be an n-by-1 matrix.', 'b must be an (n+1)-by-1 matrix.', 'b must be a real double matrix.', ...
           'b must hold finite values.', ...
           'rule must be ''gcv'', ''wgcv'', ''lcurve'', ''discrepancy'', ''optimal'' or ''fixed''.', ...
           'options must be a 1-by-1 struct.', ...
           'history must be a real double r-by-13 matrix with r < j, a row per step done.'};
  patterns = {'^options\.\w+ is not an option of this call\.$', '^options\.\w+ must be .+\.$', ...
              '^options\.\w+ is needed (by the rule ''\w+''|with a history|by the stop ''discrepancy''|with options\.xtrue and a history)\.$'};
  prefix = [name ': '];
  own = strncmp (message, prefix, numel (prefix));
  if own
    message = message(numel (prefix) + 1:end);
    own = any (strcmp (message, fixed)) || any (! cellfun (@isempty, regexp (message, patterns, 'once')));
  end
end

% A choice module's options: up to four fields of the options' names (and
% an unknown one), each a value its option takes or a random array.
function o = randomOptions (n)
  words = {'full', 'follow', 'none', 'gcv', 'discrepancy', 'change'};
  valid = {'target', @() rand; 'weight', @() rand; 'rows', @() n + randi (50); 'nullity', @() randi ([0, 1]);
           'range', @() sort (10 .^ (8 * rand (1, 2) - 4)); 'points', @() randi ([3, 30]);
           'tolerance', @() 1e-8; 'refine', @() randi ([0, 1]); 'strict', @() randi ([0, 1]);
           'xtrue', @() rand (n, 1); 'outside', @() rand; 'mu', @() rand; 'threads', @() randi ([0, 2]);
           'previous', @() rand; 'search', @() words{randi(2)}; 'stop', @() words{2 + randi(4)};
           'stoptol', @() 1e-6; 'window', @() randi (5); 'dataRows', @() 20; 'modgcv', @() randi ([0, 1]);
           'xtrueNorm', @() 1 + rand; 'nosie', @() 1};
  o = struct ();
  for f = 1:randi ([0, 4])
    k = randi (rows (valid));
    if rand < 0.25
      o.(valid{k, 1}) = randomArray (randi ([0, 2]), randi ([0, 2]));
    else
      o.(valid{k, 1}) = valid{k, 2}();
    end
  end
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
choiceSucceeded = 0;
rules = {'gcv', 'wgcv', 'lcurve', 'discrepancy', 'optimal', 'fixed', 'GCV', 'lcurv'};
for trial = 1:calls
  if rand < 0.25
    % A choice module: gamma, delta, b near their sizes, the rule, the
    % options and, for the lower family at times, a history.
    lower = rand < 0.5;
    name = {'upperBandRegparam', 'lowerBandRegparam'}{1 + lower};
    n = randi ([0, 6]);
    e = double (lower);
    step = lower && rand < 0.5;
    args = cell (1, 5 + step);
    targets = [n, 1; max(n - 1 + e, 0), 1; n + e, 1];
    for k = 1:3
      if rand < 0.75                         % the size, class and values it takes
        args{k} = rand (targets(k, 1), 1) .^ (1 + 8 * rand);
        if k < 3 && rand < 0.5
          args{k} = args{k}.';
        end
      else
        [m, c] = randomSize (targets(k, 1), targets(k, 2));
        args{k} = randomArray (max (m, 0), max (c, 0));
      end
    end
    if rand < 0.8
      args{4} = rules{randi(numel (rules))};
    else
      args{4} = randomArray (1, randi ([0, 3]));
    end
    args{5} = randomOptions (n);
    if rand < 0.1
      args{5} = randomArray (1, 1);
    end
    if step
      if rand < 0.7 && isstruct (args{5}) && isscalar (args{5})
        args{5}.dataRows = 10;
      end
      [m, c] = randomSize (max (n - 1, 0), 13);
      args{6} = rand (m, c);
    end
    nout = 1 + (rand < 0.7) + step;
    if rand < 0.1, nout = randi ([0, 4]); end
    [out, failed] = callModule (name, args, nout, @(message) choiceMessage (name, message), trial);
    if failed
      continue;
    end
    choiceSucceeded += 1;
    fields = 30 - 23 * step;               % a step's info is the lean one (7 fields)
    if ! (isa (out{1}, 'double') && isreal (out{1}) && isscalar (out{1})) ...
       || (nout > 1 && ! (isstruct (out{2}) && isscalar (out{2}) && numel (fieldnames (out{2})) == fields)) ...
       || (nout > 2 && ! (isa (out{3}, 'double') && size (out{3}, 2) == 13 && size (out{3}, 1) >= 1 ...
                          && size (out{3}, 1) <= n - size (args{6}, 1)))
      error ('randomCalls:output', 'call %d, %s: the outputs are wrong', trial, name);
    end
    continue;
  end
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
  own = @(message) any (strcmp (message, ownMessages (name, nin, nout)));
  [out, failed] = callModule (name, args, callOut, own, trial);
  if failed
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
printf (['%d random calls, %d succeeded (%d of them a choice module''s), every other one failed with ' ...
         'the module''s own message\n'], calls, succeeded + choiceSucceeded, choiceSucceeded);
