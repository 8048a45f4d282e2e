function [mu, info] = bandqr_regparam(gamma, delta, b, shape, method, varargin)
%BANDQR_REGPARAM  Choose the Tikhonov parameter mu of a bidiagonal problem.
%   MU = BANDQR_REGPARAM(GAMMA, DELTA, B, SHAPE, METHOD) chooses mu for
%
%       minimise ||Bk*y - B||^2 + mu^2*||y||^2,
%
%   Bk the bidiagonal matrix of diagonal GAMMA and off-diagonal DELTA
%   (SHAPE 'upper': n-by-n, Bk(i,i+1) = DELTA(i); 'lower': (n+1)-by-n,
%   Bk(i+1,i) = DELTA(i), as bandqr_gkb makes it), by the rule METHOD, with
%   rho(mu) = ||Bk*y - B|| and eta(mu) = ||y||:
%
%     'discrepancy'  rho(mu) = tau*noise, for the norm of the noise given
%                    by 'noise' (required): the root in log mu, by
%                    safeguarded Newton with d(rho)/d(mu) =
%                    -mu^2*dEta2/(2*rho); an error when tau*noise lies
%                    outside [rho(0), norm(B)), the residual norms that a
%                    finite mu >= 0 attains.
%     'gcv'          the minimiser of generalised cross-validation,
%                    G(mu) = rho^2/(m - w*t(mu))^2, t(mu) the trace of the
%                    influence matrix, w the weight (1: plain GCV, below 1:
%                    weighted GCV), m the number of data (the rows of Bk
%                    unless 'rows' says otherwise).  m - w*t is formed as
%                    (m - w*mB) + w*(mB - t), mB the rows of Bk, from the
%                    sweep's mB - t, without the cancellation of m - t near
%                    t = m; where it is not positive G is NaN.
%     'lcurve'       the corner of the L-curve (log rho, log eta): its
%                    largest curvature (as bandqr_tikhonov's
%                    info.curvature) among the interior local maxima on
%                    the grid.  Points where the curve stalls (it moves,
%                    per unit of log mu, less than 1/100 of its fastest on
%                    the grid) are not candidates: below the smallest
%                    singular value of a lower Bk the curve is nearly a
%                    point, whose curvature can be large and means
%                    nothing, and falls off towards the corner.  Without
%                    an interior local maximum the largest value is taken
%                    (on an edge, so flagged).
%
%   Every rule is first evaluated on a log-spaced grid of mu in one
%   compiled sweep call (bandqr_tikhonov's module, 'solutions' none),
%   O(n) per mu.  GCV and the L-curve may have several local extrema: the
%   grid's best point is taken, then refined by fminbnd in log mu between
%   its two neighbours.  A best point on the first or last grid point
%   (or next to points left out) is returned as it is, not refined, with
%   INFO.edge true: the rule's extremum may lie beyond the grid.  The
%   discrepancy's root is bracketed on the grid (beyond it, by steps of a
%   factor 100, with INFO.edge true) and refined by Newton.
%
%   [MU, INFO] = BANDQR_REGPARAM(...) also returns, as a struct:
%       method         METHOD.
%       mu             P-by-1, the grid.
%       rho, eta       P-by-1, rho and eta on the grid (the L-curve).
%       trace          P-by-1, t(mu).
%       residualTrace  P-by-1, mB - t(mu).
%       gcv            P-by-1, G(mu) with the weight and rows in use.
%       curvature      P-by-1, the L-curve's curvature.
%       discrepancy    P-by-1, rho - tau*noise ([] without 'noise').
%       chosen         the chosen mu (= MU).
%       rhoChosen, etaChosen, gcvChosen, curvatureChosen
%                      rho, eta, G and the curvature at MU.
%       index          the grid point of the grid's choice (NaN beyond it).
%       edge           true when the choice lies on the grid's edge or
%                      beyond it.
%       unattained     false (true only in bandqr_hybrid's steps).
%       how            how MU was chosen, in words.
%       evaluations    sweep calls of the refinement.
%       rows, weight   m and w of the GCV function.
%       target         tau*noise ([] without 'noise').
%       rho0           rho(0), the least-squares residual norm.
%   bandqr_plot draws INFO.
%
%   Options (name-value pairs):
%       'noise'   the norm of the noise in B         required by 'discrepancy'
%       'tau'     the discrepancy's safety factor    1
%       'weight'  w of weighted GCV, in (0, 1]       1
%       'rows'    m, the number of data (GCV)        rows of Bk
%       'range'   [mu_min mu_max] of the grid        [eps*s, s]
%       'points'  the number of grid points, >= 3    100
%   s = max(abs(GAMMA)) + max(abs(DELTA)), an upper bound of ||Bk||_2
%   within a factor 2: above it the solution only shrinks, and eps*s is
%   the rounding level of Bk.
%
%   An argument that does not fit raises bandqr:regparam:<argument> (shape,
%   gamma, delta, b, method, an option, or noise when no mu attains
%   tau*noise) with a message naming it and what it must be.
%
%   Example:
%       n = 200; t = ((1:n)' - 0.5)/n;
%       A = exp(-(t - t').^2/(2*0.03^2))/n;        % a Gaussian blur
%       e = 1e-3*cos(37*(1:n)');                   % the noise
%       b = A*sin(pi*t) + e;
%       [gamma, delta, beta1, V] = bandqr_gkb(A, b, 40);
%       rhs = [beta1; zeros(40, 1)];
%       [mu, info] = bandqr_regparam(gamma, delta, rhs, 'lower', 'gcv', 'rows', n);
%       muD = bandqr_regparam(gamma, delta, rhs, 'lower', 'discrepancy', 'noise', norm(e));
%       x = V*bandqr_tikhonov(gamma, delta, rhs, mu, 'lower');
%       bandqr_plot(info, 'gcv');
%
%   See also bandqr_hybrid, bandqr_gkb, bandqr_tikhonov, bandqr_plot.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 5
    error('bandqr:regparam:nargin', ...
          'bandqr_regparam requires five input arguments (gamma, delta, b, shape, method), then name-value options.');
end
lower = bandqr_checkBidiagonal('bandqr_regparam', gamma, delta, b, shape);
method = bandqr_method('bandqr_regparam', method);
opts = bandqr_options('bandqr_regparam', varargin, bandqr_ruleOptions(numel(b)));
o = bandqr_ruleSettings(opts);
if strcmp(method, 'discrepancy') && isempty(o.noise)
    error('bandqr:regparam:noise', ...
          'bandqr_regparam: method ''discrepancy'' needs the option ''noise'', the norm of the noise in b.');
end
[mu, info] = bandqr_choose('bandqr_regparam', gamma, delta, b, lower, method, o, true, true);
end
