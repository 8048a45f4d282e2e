% 10^5 calls that fail and 10^5 calls that succeed leave the resident memory
% of the Octave process flat: no module leaks on its error path or on its
% success path.  Each call's outputs are large enough that a leak of them
% would show many times over.  Run with the modules on the path; exits with
% a non-zero status on a failure and prints the figures.

% SPDX-License-Identifier: BSD-3-Clause

1;

function kb = residentKb ()
  status = fileread ('/proc/self/status');
  field = regexp (status, 'VmRSS:\s*(\d+)\s*kB', 'tokens', 'once');
  kb = str2double (field{1});
end

% Runs each call in turn until count calls have been made; every one must
% fail with its message, or succeed.
function runCalls (calls, count)
  k = 0;
  while k < count
    for c = 1:numel (calls)
      call = calls{c};
      out = cell (1, call.nout);
      if isempty (call.message)
        [out{:}] = feval (call.name, call.args{:});
      else
        try
          [out{:}] = feval (call.name, call.args{:});
          failed = false;
        catch err
          failed = true;
          if ! strcmp (err.message, [call.name ': ' call.message])
            error ('memoryFlat:message', '%s gave "%s"', call.name, err.message);
          end
        end
        if ! failed
          error ('memoryFlat:accepted', '%s accepted a call it must reject', call.name);
        end
      end
    end
    k += numel (calls);
  end
end

% (Octave holds the data of a range such as 1:4 that a module reads until
% the call returns normally, and keeps it when the call then fails: the
% failing calls here read no range.)  The choice modules' calls include a
% hybrid step with its history and calls that fail in the options struct.
n = 200;
rand ('seed', 1);
gamma = 1 + rand (n, 1);
delta = rand (n - 1, 1);
deltaLower = rand (n, 1);
mu = 0.5;
[Qu, gu, du] = upperBandFactor (gamma, delta, mu);
[Ql, gl, dl] = lowerBandFactor (gamma, deltaLower, mu);
xu = rand (2 * n, 1);
xl = rand (2 * n + 1, 1);
b = rand (n, 1);
muSweep = logspace (-3, 0, 8);
% A hybrid run's first 19 steps on B of the first 20 columns, for the
% history of step 20.
steps = 20;
history = zeros (0, 13);
stepOptions = struct ('dataRows', 400, 'stop', 'gcv', 'window', 50);
for j = 1:steps - 1
  [~, ~, row] = lowerBandRegparam (gamma(1:j), deltaLower(1:j), [1; zeros(j, 1)], 'wgcv', stepOptions, history);
  history(j, :) = row;
end

mk = @(name, nout, args, message) struct ('name', name, 'nout', nout, 'args', {args}, 'message', message);
failing = {
  mk('upperBandFactor', 3, {gamma, delta}, 'upperBandFactor requires three input arguments.')
  mk('lowerBandFactor', 2, {gamma, deltaLower, mu}, 'lowerBandFactor requires three output arguments.')
  mk('upperBandFactor', 3, {gamma, deltaLower, mu}, 'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.')
  mk('lowerBandFactor', 3, {gamma, deltaLower, [mu mu]}, 'mu must be a scalar.')
  mk('upperBandRotate', 1, {Qu, xl}, 'x must be an (2*n)-by-1 matrix.')
  mk('upperBandRotateT', 1, {Ql, xu}, 'Q must be an (2*n-1)-by-2 matrix.')
  mk('lowerBandRotate', 1, {Ql, single(xl)}, 'x must be a real double matrix.')
  mk('lowerBandRotateT', 1, {sparse(Ql), xl}, 'Q must be a real double matrix.')
  mk('upperBandSubst', 1, {gamma, delta, b'}, 'b must be an n-by-1 matrix.')
  mk('lowerBandSubst', 1, {gamma, num2cell(delta), b}, 'delta must be a real double matrix.')
  mk('lowerBandSubst', 1, {complex(gamma, 1), delta, b}, 'gamma must be a real double matrix.')
  mk('lowerBandTikhonov', 5, {gamma, deltaLower, [b; 1], muSweep, 1:4}, 'lowerBandTikhonov requires six input arguments.')
  mk('upperBandTikhonov', 6, {gamma, delta, b, [muSweep NaN], 1:4, 1}, 'mu must hold finite values >= 0.')
  mk('lowerBandTikhonov', 5, {gamma, deltaLower, [b; 1], muSweep, [1 2 3 4], 1.5}, 'threads must be 0 (automatic) or a positive integer.')
  mk('upperBandRegparam', 2, {gamma, delta, b, 'gcv'}, 'upperBandRegparam requires five input arguments.')
  mk('lowerBandRegparam', 2, {gamma, deltaLower, [b; 1], 'GCV', struct()}, 'rule must be ''gcv'', ''wgcv'', ''lcurve'', ''discrepancy'', ''optimal'' or ''fixed''.')
  mk('upperBandRegparam', 2, {gamma, delta, b, 'gcv', struct('points', 50, 'nosie', 1)}, 'options.nosie is not an option of this call.')
  mk('lowerBandRegparam', 1, {gamma, deltaLower, [b; 1], 'lcurve', struct('range', [1 1])}, 'options.range must be a vector [low high] with 0 < low < high < Inf.')
  mk('upperBandRegparam', 2, {gamma, delta, b, 'discrepancy', struct('points', 50)}, 'options.target is needed by the rule ''discrepancy''.')
  mk('lowerBandRegparam', 3, {gamma(1:steps), deltaLower(1:steps), [1; zeros(steps, 1)], 'gcv', stepOptions, [history; history(end, :)]}, 'history must be a real double r-by-13 matrix with r < j, a row per step done.')
};
succeeding = {
  mk('upperBandFactor', 3, {gamma, delta, mu}, '')
  mk('lowerBandFactor', 3, {gamma', deltaLower, mu}, '')
  mk('upperBandRotate', 1, {Qu, xu}, '')
  mk('upperBandRotateT', 1, {Qu, xu}, '')
  mk('lowerBandRotate', 1, {Ql, xl}, '')
  mk('lowerBandRotateT', 1, {Ql, xl}, '')
  mk('upperBandSubst', 1, {gu, du, b}, '')
  mk('lowerBandSubst', 1, {gamma, delta, b}, '')
  mk('upperBandTikhonov', 6, {gamma, delta, b, muSweep, 1:4, 1}, '')
  mk('lowerBandTikhonov', 5, {gamma, deltaLower, [b; 1], muSweep, [], 2}, '')
  mk('upperBandRegparam', 2, {gamma, delta, b, 'gcv', struct('points', 30)}, '')
  mk('lowerBandRegparam', 2, {gamma, deltaLower, [b; 1], 'lcurve', struct('points', 30, 'threads', 2)}, '')
  mk('lowerBandRegparam', 1, {gamma, deltaLower, [b; 1], 'fixed', struct('mu', 0.1)}, '')
  mk('lowerBandRegparam', 3, {gamma(1:steps), deltaLower(1:steps), [1; zeros(steps, 1)], 'wgcv', stepOptions, history}, '')
  mk('lowerBandRegparam', 3, {gamma(1:steps), deltaLower(1:steps), [1; zeros(steps, 1)], 'wgcv', stepOptions, history(1:15, :)}, '')
};

calls = 1e5;
runCalls (failing, 2000);        % warm up: let the allocator settle
runCalls (succeeding, 2000);
start = residentKb ();
runCalls (failing, calls);
afterFailing = residentKb ();
runCalls (succeeding, calls);
afterSucceeding = residentKb ();

printf ('resident memory: %d kB at the start, %d kB after %d failing calls, %d kB after %d succeeding calls\n',
        start, afterFailing, calls, afterSucceeding, calls);
% A leak of one output per call would be at least 1.6 kB * 10^5 = 160 MB;
% the allocator's own drift stays far below the limit.
limitKb = 2048;
if afterFailing - start > limitKb || afterSucceeding - afterFailing > limitKb
  error ('memoryFlat:grew', 'resident memory grew by more than %d kB', limitKb);
end
printf ('memory flat: %+d kB over the failing calls, %+d kB over the succeeding calls\n',
        afterFailing - start, afterSucceeding - afterFailing);

% bandqr_tikhonov in a loop, its solutions left to the default: it passes
% the module full arrays, for Octave keeps about 90 bytes of every range
% such as 1:k that reaches a module (2*10^4 calls: 1.7 MB).
for k = 1:500
  X = bandqr_tikhonov (gamma, delta, b, muSweep(1:4), 'upper');
end
start = residentKb ();
for k = 1:2e4
  X = bandqr_tikhonov (gamma, delta, b, muSweep(1:4), 'upper');
end
grown = residentKb () - start;
printf ('bandqr_tikhonov: %+d kB over 2*10^4 calls\n', grown);
if grown > 400
  error ('memoryFlat:grew', 'bandqr_tikhonov: resident memory grew by %d kB over 2*10^4 calls', grown);
end
