function varargout = lowerBandTikhonov(varargin)
%LOWERBANDTIKHONOV  Tikhonov solutions and their norms for many mu, B lower bidiagonal.
%   [Y, rho, eta, trace, dEta2] = lowerBandTikhonov(gamma, delta, b, mu, solutions,
%                                              threads)
%   [Y, rho, eta, trace, dEta2, residualTrace] = lowerBandTikhonov(...)
%   For each damping parameter mu(j) it solves
%
%       minimise ||B*y - b||^2 + mu(j)^2*||y||^2
%
%   where B is the (n+1)-by-n lower bidiagonal matrix with diagonal gamma
%   and subdiagonal delta (B(i,i) = gamma(i), B(i+1,i) = delta(i)), the
%   matrix that Golub-Kahan bidiagonalisation makes.  Each mu costs O(n):
%   the plane rotations of lowerBandFactor, applied to [b; zeros(n,1)] as
%   they are made, and a back substitution, so Y(:,c) is bit for bit the
%   solution of
%
%       [Q, g, d] = lowerBandFactor(gamma, delta, mu(j));
%       z = lowerBandRotateT(Q, [b; zeros(n, 1)]);
%       y = upperBandSubst(g, d, z(1:n));
%
%   Several mu are carried side by side in SIMD registers (AVX-512 where
%   the processor has it and its divider takes 8 lanes at well under twice
%   the cost of 4, timed once when the module first runs; AVX2 where it has
%   that; SSE2 otherwise on x86-64; BANDQR_SIMD=scalar, sse2, avx2 or
%   avx512 in the environment chooses another path the processor runs) and
%   blocks of mu on threads.  No result depends on the path, the number of
%   threads, the order of mu or the solutions asked for.
%
%   Arguments (real double; gamma, delta, mu and solutions may be rows or
%   columns):
%       gamma      n-by-1 or 1-by-n, n >= 1: the diagonal of B.
%       delta      n-by-1 or 1-by-n: the subdiagonal of B.
%       b          (n+1)-by-1: the right-hand side, a column.
%       mu         k-by-1 or 1-by-k, k >= 1: finite values >= 0.
%       solutions  indices into mu, 1 to k, in any order, repeats allowed;
%                  [] for none.
%       threads    0 for the automatic choice (the cores this process may
%                  run on, when the work pays for them; in MATLAB at most
%                  maxNumCompThreads), or a count.
%   Outputs (k-by-1 but Y):
%       Y              n-by-numel(solutions): Y(:,c) is the solution for
%                      mu(solutions(c)).
%       rho            ||B*y - b||, summed from the residual of y entry by
%                      entry (not from the damped minimum, which would lose
%                      a small rho), but never above ||z2||, the norm of the
%                      entries of Q'*[b; 0] below R: rho^2 + mu^2*eta^2 =
%                      ||z2||^2, which the rotations give backward stably
%                      where y itself has lost its digits (B numerically
%                      singular, mu tiny).  At mu = 0 rho is ||z2||, the
%                      least-squares residual.
%       eta            ||y||.
%       trace          t(mu) = trace(B*(B'*B + mu^2*I)^-1*B')
%                      = n - mu^2*||R^-1||_F^2, R the factor of [B; mu*I].
%       dEta2          d(eta^2)/d(mu) = -4*mu*||R^-T*y||^2; 0 at mu = 0
%                      wherever y is finite (||R^-T*y|| is then finite,
%                      though it may lie beyond the doubles).
%       residualTrace  m - t(mu) = (m - n) + mu^2*||R^-1||_F^2 with m = n+1
%                      the rows of B, formed directly: t is close to m where
%                      GCV looks, and m - t would cancel.  Optional.
%   The norms are compensated sums of squares, summed again with scaling
%   where they would overflow or underflow.  A zero divisor gives an
%   infinity or a NaN, as IEEE arithmetic says; t(mu) is NaN where mu = 0
%   and B is singular.
%
%   Memory and threads: a thread's work buffer takes 3*n doubles for each
%   mu of its batch (16 or 32 with AVX-512, 16 with AVX2) and about 3*n
%   more.  All threads' buffers together stay within a budget whatever
%   threads asks for: 256 MiB for any count, and for up to one thread a
%   core the largest of 256 MiB, the size of the outputs asked for and a
%   third of the memory the machine can still give.  A count is a request
%   for parallelism: fewer threads run where the budget demands (one thread
%   runs whatever its buffer takes).  The module keeps its buffer for the
%   next call up to the same budget, and frees it when it is cleared
%   (clear, clear mex) or the host exits.  Before
%   anything is made, a call that needs more memory than the machine can
%   give (free memory and swap, under ulimit -v and the control group's
%   limit on Linux) runs on fewer threads or, if one thread's buffer and
%   the outputs do not fit, fails with "Out of memory.".  The host's own
%   allocations may fail with its own message (Octave: "failed to allocate
%   N bytes of memory").  With threads = 0, threads that cannot start
%   (a low ulimit -v or -u) leave their share to the calling thread, with
%   the same results; a count asked for fails instead.
%
%   Errors, in the order the arguments are checked (Octave puts
%   "lowerBandTikhonov: " in front):
%       lowerBandTikhonov requires six input arguments.
%       lowerBandTikhonov requires five or six output arguments.
%       gamma must be an n-by-1 or a 1-by-n matrix.
%       gamma must be a real double matrix.
%       delta must be an n-by-1 or a 1-by-n matrix.
%       delta must be a real double matrix.
%       b must be an (n+1)-by-1 matrix.
%       b must be a real double matrix.
%       mu must be a k-by-1 or a 1-by-k matrix.
%       mu must be a real double matrix.
%       mu must hold finite values >= 0.
%       solutions must be a vector or empty.
%       solutions must be a real double matrix.
%       solutions must hold integers from 1 to numel(mu).
%       threads must be a scalar.
%       threads must be a real double matrix.
%       threads must be 0 (automatic) or a positive integer.
%       Out of memory.  (the outputs or the work buffer cannot be had)
%       gamma and delta must hold finite values.
%       b must hold finite values.
%       lowerBandTikhonov could not start its threads.  (a count asked for)
%
%   Example:
%       % k steps of Golub-Kahan bidiagonalisation give gamma, delta and
%       % b = [beta1; zeros(k, 1)]; the L-curve and GCV of the projected
%       % problem for 200 mu, with no solution formed:
%       gamma = [1 2]; delta = [1 1]; b = [1; 2; 3]; mu = logspace(-3, 1, 200);
%       [~, rho, eta, t, dEta2, m_t] = lowerBandTikhonov(gamma, delta, b, mu, [], 0);
%       G = rho.^2 ./ m_t.^2;                   % the GCV function
%       loglog(rho, eta)                        % the L-curve
%
%   See also bandqr_tikhonov, lowerBandFactor, lowerBandRotateT, upperBandSubst,
%   upperBandTikhonov.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'lowerBandTikhonov is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
