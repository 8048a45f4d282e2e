% A sweep asked for many threads at a large n, in a process limited to
% 1.5 GB of address space (ulimit -v, set by the test that runs this): the
% work buffers stay within their budget whatever the count (here, with
% little room, within 256 MiB of the one-thread call's peak; 64,
% 10^6, automatic; 64 threads once took 64 buffers of 82 MB), with the same
% bits as on one thread, and a request the limit cannot meet fails with the
% module's "Out of memory." before anything is made, the process living on.
% Run with the modules and the toolbox on the path; exits non-zero on a
% failure and prints the figures.

% SPDX-License-Identifier: BSD-3-Clause

1;

function kb = statusKb (field)
  status = fileread ('/proc/self/status');
  value = regexp (status, [field ':\s*(\d+)\s*kB'], 'tokens', 'once');
  kb = str2double (value{1});
end

function expect (ok, what)
  if ! ok
    error ('memoryBudget:failed', 'FAILED: %s', what);
  end
  printf ('ok: %s\n', what);
end

[~, limit] = system ('ulimit -v');
printf ('address space limit %s kB, VmSize %d kB at the start\n', strtrim (limit), statusKb ('VmSize'));
n = 2e5;
gamma = 1 + cos (1:n)' .^ 2;
delta = 0.5 * sin (1:n)';
b = ones (n + 1, 1);
mu = logspace (-4, 1, 2048);
[~, rho1, eta1, t1, d1] = lowerBandTikhonov (gamma, delta, b, mu, [], 1);
before = statusKb ('VmHWM');
for threads = [64 1e6 0]
  [~, rho, eta, t, d] = lowerBandTikhonov (gamma, delta, b, mu, [], threads);
  grown = statusKb ('VmHWM') - before;
  printf ('threads %g: peak resident memory %d kB above the one-thread call\n', threads, grown);
  expect (isequal (rho, rho1) && isequal (eta, eta1) && isequal (t, t1) && isequal (d, d1), ...
          sprintf ('threads %g: the bits of one thread', threads));
  expect (grown <= (256 + 16) * 1024, sprintf ('threads %g: the buffers within 256 MiB', threads));
end

% One thread's buffer alone (51*n doubles, 1.6 GB at n = 4*10^6, with 16 mu
% a batch; 99*n with 32) is beyond the limit: the module refuses the call
% before it makes anything.
n = 4e6;
big = {ones(n, 1), 0.5 * ones(n, 1), ones(n + 1, 1), [0.1 1]};
message = '';
try
  [~, rho, eta, t, d] = lowerBandTikhonov (big{:}, [], 8);
catch err
  message = err.message;
end
expect (strcmp (message, 'lowerBandTikhonov: Out of memory.'), ['beyond the limit: "' message '"']);
identifier = '';
try
  [~, rho] = bandqr_tikhonov (big{:}, 'lower', 'solutions', 'none');
catch err
  identifier = err.identifier;
end
expect (strcmp (identifier, 'bandqr:tikhonov:memory'), ['bandqr_tikhonov raises it as ' identifier]);
[~, rho, eta, t, d] = lowerBandTikhonov (gamma(1:1000), delta(1:1000), b(1:1001), mu, [], 0);
expect (all (isfinite (rho)), 'the process lives on');
