function varargout = lowerBandBidiagonalise(varargin)
%LOWERBANDBIDIAGONALISE  Golub-Kahan bidiagonalisation driven by its caller's products.
%   The driver of bandqr_gkb and bandqr_hybrid: it asks for the products
%   A'*u and A*v, one at a time, and computes everything else (the
%   recurrence's coefficients, the reorthogonalisation, the breakdowns).
%   Its state is a column of doubles that the caller holds; the bases U
%   and V are the caller's too, and the module only reads them.
%
%   [state, x, ask] = lowerBandBidiagonalise(b, n, k, reorth, keepU)
%       starts a run on an m-by-n A: x = b/norm(b) is u(1); ask is 1 (the
%       caller answers with A'*x) or 0 (b = 0: no step).
%   [state, x, ask] = lowerBandBidiagonalise(state, U, V, y)
%       takes y, the product asked for, and returns the new vector x, which
%       the caller stores: with ask 2, x = v(j) (V(:, j) = x, answer A*x);
%       with ask 1, x = u(j+1) and step j is done (U(:, j+1) = x, answer
%       A'*x); with ask 0 the run has ended, and x, where not empty, is the
%       last u(j+1) (or the unit vector that completes U where beta(j) is
%       negligible).  y = [] ends the run by the caller's own rule.
%   [gamma, delta, info] = lowerBandBidiagonalise(state)
%       the bidiagonal (gamma the diagonal, delta the subdiagonal of the
%       lower (j+1)-by-j B with A*V = U*B) and the run's counters.
%
%   Arguments (real double):
%       b       m-by-1, finite: the start.
%       n       the columns of A.
%       k       the steps asked for, a positive integer or Inf (as many as
%               bases of 2^27 doubles hold); no more than min(m, n).
%       reorth  [fullSteps partial]: steps 1..fullSteps orthogonalise each
%               new vector against all earlier ones of its basis (0 none,
%               Inf all); partial = 1 runs the partial reorthogonalisation
%               on the other steps.  [Inf 0] is 'full', [0 0] 'none',
%               [0 1] 'partial', [FROM 1] {'full+partial', FROM}.
%       keepU   1 where the caller keeps every column of U; 0 (without
%               reorthogonalisation only) where U holds the current u alone.
%       state   as the last call returned it.
%       U, V    m-by-(at least j) and n-by-(at least j-1): u(1..j), v(1..j-1).
%       y       A'*u(j) (n-by-1) or A*v(j) (m-by-1), finite; or [].
%   info: beta1, steps, most (the most steps the run may take: min(k, m, n)
%   and the bases' budget for k = Inf), stop ('k', 'size', 'alpha', 'beta', 'b', 'rule'),
%   negligible, threshold, innerProducts, reorthogonalised (see bandqr_gkb).
%
%   Real data only: bandqr_gkb runs complex data in m-code.
%
%   Errors (Octave puts "lowerBandBidiagonalise: " in front):
%       lowerBandBidiagonalise requires one, four or five input arguments.
%       lowerBandBidiagonalise requires three output arguments.
%       b must be an m-by-1 matrix, m >= 1.
%       b must be a real double matrix.
%       b must hold finite values.
%       n must be a positive integer.
%       k must be a positive integer or Inf.
%       reorth must be [fullSteps partial]: a count of steps or Inf, and 0 or 1.
%       keepU must be 0 or 1.
%       state must be a state that lowerBandBidiagonalise returned.
%       U must be a real double matrix of m rows holding u(1), ..., u(j).
%       V must be a real double matrix of n rows holding v(1), ..., v(j-1).
%       y must be A'*u, an n-by-1 matrix.
%       y must be A*v, an m-by-1 matrix.
%       y must be a real double matrix.
%       y must hold finite values.
%
%   Example (A a matrix; bandqr_gkb does this, with checks):
%       A = magic(6); b = ones(6, 1); k = 3;
%       [state, u, ask] = lowerBandBidiagonalise(b, 6, k, [Inf 0], 1);
%       U = u; V = zeros(6, 0); j = 0;
%       while ask ~= 0
%           if ask == 1
%               j = j + 1; [state, x, ask] = lowerBandBidiagonalise(state, U, V, A' * U(:, j));
%               if ~isempty(x), V(:, j) = x; end
%           else
%               [state, x, ask] = lowerBandBidiagonalise(state, U, V, A * V(:, j));
%               if ~isempty(x), U(:, j + 1) = x; end
%           end
%       end
%       [gamma, delta, info] = lowerBandBidiagonalise(state);
%
%   See also bandqr_gkb, bandqr_hybrid, lowerBandTikhonov.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'lowerBandBidiagonalise is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
