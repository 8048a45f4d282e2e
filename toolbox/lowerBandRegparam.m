function varargout = lowerBandRegparam(varargin)
%LOWERBANDREGPARAM  Choose the Tikhonov parameter mu of a lower bidiagonal problem.
%   [MU, INFO] = lowerBandRegparam(GAMMA, DELTA, B, RULE, OPTIONS)
%   [MU, INFO, ROW] = lowerBandRegparam(GAMMA, DELTA, B, RULE, OPTIONS, HISTORY)
%   chooses mu for
%
%       minimise ||B*y - b||^2 + mu^2*||y||^2,
%
%   B the (n+1)-by-n lower bidiagonal matrix with diagonal gamma and
%   subdiagonal delta (B(i,i) = gamma(i), B(i+1,i) = delta(i)), by the rule RULE with OPTIONS.
%   bandqr_regparam and bandqr_hybrid call this module once per choice;
%   they are the functions to use.
%
%   RULE, as text:
%       'gcv'          the smallest G(mu) = rho^2/(m - nullity - w*t(mu))^2,
%                      t the trace of the influence matrix;
%       'wgcv'         the same with the adaptive weight of weighted GCV;
%       'lcurve'       the L-curve's corner: the largest of the interior
%                      local maxima of the curvature of (log rho, log eta)
%                      where the curve moves (speed at least 1/100 of the
%                      fastest), else the largest there;
%       'discrepancy'  rho(mu) = target, the root by safeguarded Newton;
%       'optimal'      the smallest ||y(mu) - xtrue||^2 + outside;
%       'fixed'        mu given.
%   The rule is evaluated on a log-spaced grid in one sweep (the sweep
%   modules' arithmetic), then the grid's best point is refined between its
%   neighbours by a bracketing search in log(mu) that evaluates a batch of
%   mu per round (to the tolerance, or to where the values agree to
%   rounding); a choice on the grid's first or last point is not refined
%   (INFO.edge).  B and b are scaled by powers of two first, so no rule
%   depends on the scale of the data.
%
%   Arguments:
%       GAMMA      n-by-1 or 1-by-n, n >= 1, finite.
%       DELTA      n-by-1 or 1-by-n, finite.
%       B          (n+1)-by-1, finite.
%   OPTIONS, a struct; every field optional unless the rule needs it:
%       target     tau*noise > 0 ('discrepancy'; needed).
%       weight     w in (0, 1] of G = rho^2/(m - nullity - w*t)^2; 'wgcv'
%                  without it takes the adaptive weight min(1, omega(B)).
%       rows       m, the rows counted as data (default the rows of B).
%       nullity    n - p >= 0 of a null-space component (default 0).
%       range      [low high] of the grid (default [eps*s, s], s =
%                  max|gamma| + max|delta|).
%       points     grid points, 3 to 1e6 (100).
%       tolerance  of the refinement, in log(mu) (1e-10).
%       refine     0 leaves the grid's point unrefined (1).
%       strict     0 makes a target below rho(0) give mu = 0 (1: no choice).
%       xtrue      the true solution in y's coordinates ('optimal'; needed).
%       outside    ||x_true||^2 - ||xtrue||^2 >= 0 ('optimal', default 0).
%       mu         mu >= 0 ('fixed'; needed).
%       threads    0 (automatic) or a count; no result depends on it.
%       search     'full' (every grid point, returned) or 'follow' (a
%                  hybrid step's search, the same choice), with previous,
%                  the last choice.
%   strict, outside, search and previous are no options of a step, which
%   sets them itself.  Text (RULE, search, stop) is taken exactly as
%   written here, in lower case.
%
%   INFO, a struct: the grid's mu, rho, eta, trace, residualTrace, gcv,
%   curvature and value (the rule's own function), points-by-1 each (NaN
%   at points not evaluated: every point for a fixed mu or a B or b that
%   is zero, those the 'follow' search passes over); at the
%   chosen mu: chosen, rhoChosen, etaChosen, traceChosen,
%   residualTraceChosen, dEta2Chosen, gcvChosen, curvatureChosen,
%   valueChosen; weight (used), omega and sigmaMin ('wgcv'), rho0 (rho at
%   mu = 0, the least-squares residual), bNorm, index (the grid point chosen
%   or refined from, NaN beyond the grid), edge, flat (the rule's values
%   within 1% of their best over more than half the grid's coarse points),
%   unattained, evaluations (batches of the refinement), how (in words),
%   failure and message: where no mu can be chosen (B or b zero, no finite
%   value on the grid, a target outside [rho(0), norm(b))), failure names
%   the argument at fault ('gamma', 'b', 'range', 'noise'), message says
%   why, and MU is NaN; this is no error of the module.
%
%   With HISTORY it is step j = n of a hybrid run (bandqr_hybrid): B = B_j,
%   b = [beta1; 0], HISTORY the (j-1)-by-13 rows of the steps before (mu,
%   rho, eta, G, weight, omega, error, change, edge, flat, unattained,
%   residualTrace, collapsed), ROW the step's own.  A HISTORY of r < j - 1 rows (or
%   [] for none) makes steps r+1 to j in turn, step i on the leading i
%   columns of B and i + 1 entries of b (and of xtrue), each after the
%   rows before it, to the step where the stop ends the run or whose
%   choice fails, or to j: ROW then holds a row per step made, and MU and
%   INFO are the last step's.  The grid is searched as 'follow';
%   'wgcv' takes the mean of min(1, omega) over the steps; OPTIONS may also
%   hold dataRows (the rows of A; needed), modgcv (1: rows default to
%   dataRows), stop ('none', 'gcv', 'discrepancy', 'change'), stoptol,
%   window and xtrueNorm (||x_true||, with xtrue = V_j'*x_true).  INFO then
%   holds only how, failure, message, evaluations, stop (1 where the run
%   stops here), reason and best (the step whose solution the run
%   returns): ROW holds the step's quantities.  With options.grid 1 and a
%   HISTORY of j - 1 rows, INFO is instead the step's own choice (the same
%   mu and flags) with the rule on the whole grid, the fields of the first
%   form: the returned step's choice as bandqr_hybrid shows it.  See
%   bandqr_hybrid for the rules.
%
%   Errors, in the order the arguments are checked (Octave puts
%   "lowerBandRegparam: " in front):
%       lowerBandRegparam requires five or six input arguments.
%       lowerBandRegparam requires one or two output arguments.
%       lowerBandRegparam requires three output arguments with a history.
%       gamma must be an n-by-1 or a 1-by-n matrix.
%       gamma must be a real double matrix.
%       delta must be an n-by-1 or a 1-by-n matrix.
%       delta must be a real double matrix.
%       gamma and delta must hold finite values.
%       b must be an (n+1)-by-1 matrix.
%       b must be a real double matrix.
%       b must hold finite values.
%       rule must be 'gcv', 'wgcv', 'lcurve', 'discrepancy', 'optimal' or 'fixed'.
%       options must be a 1-by-1 struct.
%       options.NAME is not an option of this call.  (NAME's first 64
%           characters; an option of a step alone, or of a choice alone,
%           is none of the other call)
%       options.NAME must be WHAT.  (each field in the order of the
%           struct, WHAT by field:)
%           target, tolerance, stoptol, xtrueNorm  a positive finite scalar
%           weight         a scalar in (0, 1]
%           rows, window, dataRows  a positive integer
%           nullity        an integer >= 0
%           range          a vector [low high] with 0 < low < high < Inf
%           points         an integer from 3 to 1e6
%           refine, strict, modgcv  0 or 1
%           xtrue          a real double vector of finite values, one per column of B
%           outside, mu, previous  a finite scalar >= 0
%           threads        0 (automatic) or a positive integer
%           search         'full' or 'follow'
%           stop           'none', 'gcv', 'discrepancy' or 'change'
%       options.target is needed by the rule 'discrepancy'.
%       options.xtrue is needed by the rule 'optimal'.
%       options.mu is needed by the rule 'fixed'.
%       options.dataRows is needed with a history.
%       options.target is needed by the stop 'discrepancy'.
%       options.xtrueNorm is needed with options.xtrue and a history.
%       history must be a real double r-by-13 matrix with r < j, a row per step done.
%       history must have j - 1 rows with options.grid.
%       Out of memory.
%       lowerBandRegparam could not start its threads.
%
%   Example:
%       gamma = [1 0.5 0.1 0.02]; delta = [0.3 0.1 0.05 0.01];
%       b = [1; 0.4; 0.1; 0.02; 0.001];
%       [mu, info] = lowerBandRegparam(gamma, delta, b, 'gcv', struct());
%       semilogx(info.mu, info.gcv, mu, info.gcvChosen, 'o')
%       % The steps of a hybrid run on B_1 to B_4 with A of 50 rows:
%       [~, ~, rows] = lowerBandRegparam(gamma, delta, [1; 0; 0; 0; 0], 'gcv', ...
%                                        struct('dataRows', 50), []);
%       rows(:, 1)'   % mu of each step
%
%   See also bandqr_regparam, bandqr_hybrid, lowerBandTikhonov.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'lowerBandRegparam is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
