function [mu, info] = bandqr_regparam(gamma, delta, b, shape, method, varargin)
%BANDQR_REGPARAM  Choose the Tikhonov parameter mu of a bidiagonal problem.
%   MU = BANDQR_REGPARAM(GAMMA, DELTA, B, SHAPE, METHOD) chooses mu for
%
%       minimise ||Bk*y - B||^2 + mu^2*||y||^2,
%
%   Bk the bidiagonal matrix of diagonal GAMMA and off-diagonal DELTA
%   (SHAPE 'upper': n-by-n, Bk(i,i+1) = DELTA(i); 'lower': (n+1)-by-n,
%   Bk(i+1,i) = DELTA(i), as bandqr_gkb makes it), by the rule METHOD, with
%   rho(mu) = ||Bk*y - B||, eta(mu) = ||y|| and t(mu) the trace of the
%   influence matrix Bk*(Bk'*Bk + mu^2*I)^-1*Bk':
%
%     'gcv'          the minimiser of generalised cross-validation,
%                    G(mu) = rho^2/(m - w*t(mu))^2, m the number of data:
%                    the rows of Bk unless 'rows' says otherwise, w the
%                    weight (1, or 'weight').  m - w*t is formed without
%                    the cancellation of m - t near t = m; where it is not
%                    positive G is NaN, and so it is where m - w*t < 1 and
%                    rho is within 2^10*n*eps*||b|| of the rounding of
%                    Bk*y - b (a square Bk at small mu, which fits b: G is
%                    rounding there, not determined).
%     'wgcv'         weighted GCV with the adaptive weight w = min(1,
%                    omega) (unless 'weight' fixes it), omega the weight
%                    for which G_omega is stationary at mu = sigma_min(Bk),
%                    the smallest singular value of Bk:
%                        omega = N'*m/(N'*t - 2*t'*N),  N = rho^2,
%                    ' = d/dmu, all at sigma_min; sigma_min by bisection on
%                    Sturm counts of the Golub-Kahan tridiagonal form of
%                    Bk (O(n) per count, high relative accuracy), N' =
%                    -mu^2*d(eta^2)/d(mu) from the sweep, t' from O(n)
%                    recurrences on the rows of R^-1 (R the factor of
%                    [Bk; mu*I]).
%     'modgcv'       GCV with m the rows of A: here the same as 'gcv'
%                    unless 'rows' gives them (bandqr_hybrid knows them).
%     'lcurve'       the corner of the L-curve (log rho, log eta): its
%                    largest curvature among the interior local maxima on
%                    the grid.  Points where the curve stalls (it moves,
%                    per unit of log mu, less than 1/100 of its fastest on
%                    the grid) are not candidates: below the smallest
%                    singular value of a lower Bk the curve is nearly a
%                    point, whose curvature can be large and means
%                    nothing.  Without an interior local maximum the
%                    largest value is taken.  With a 'range' reaching
%                    beyond [eps*s, s] (the default grid, s = max|gamma|
%                    + max|delta|), where the curve has only its flat
%                    ends, the corner is sought over the part within it,
%                    on a grid as dense as the range's or the default's
%                    (at most 'points'); INFO's grid is the range's.
%     'discrepancy'  rho(mu) = tau*noise, for the norm of the noise given
%                    by 'noise' (required): the root in log mu by
%                    safeguarded Newton with d(rho)/d(mu) =
%                    -mu^2*dEta2/(2*rho); an error when tau*noise lies
%                    outside [rho(0), norm(B)), the residual norms that a
%                    finite mu >= 0 attains.
%     'optimal'      the minimiser of ||y(mu) - xtrue|| for the true
%                    solution given by 'xtrue' (in y's coordinates: V'*x
%                    after bandqr_gkb): the reference the other rules are
%                    judged against.
%     a number >= 0  that mu, fixed.
%
%   Every rule is first evaluated on a log-spaced grid in one compiled
%   call (lowerBandRegparam or upperBandRegparam, which run the sweep of
%   lowerBandTikhonov, O(n) per mu), so that a rule with several local
%   extrema is searched as a whole.  The grid's best point is then refined
%   between its two neighbours by a bracketing search in log mu that
%   evaluates a batch of mu at once per round (the vertex of a parabola
%   through the best three points, points graded around it, and points
%   spread over the bracket), to a bracket of 1e-10 in log mu or until the
%   rule's values in it agree to rounding; the discrepancy's root by
%   safeguarded Newton to 4*eps in log mu.  A choice on the grid's first or
%   last point is returned unrefined with INFO.edge true (and a warning
%   bandqr:regparam:edge): the rule's optimum may lie beyond the grid.  A
%   discrepancy root beyond the grid is still found (INFO.edge true).
%   Where the rule's function is within 1% of its best over more than half
%   of the grid (judged on every eighth point or so), INFO.flat is true and
%   the warning bandqr:regparam:flat says that its choice means little.
%   Bk and B are scaled by powers of two inside, so that nothing under- or
%   overflows: scaling B by a power of two leaves mu unchanged, and scaling
%   Bk scales mu with it.
%
%   [MU, INFO] = BANDQR_REGPARAM(...) also returns, as a struct:
%       method         METHOD ('fixed' for a number).
%       mu             P-by-1, the grid.
%       rho, eta       P-by-1, rho and eta on the grid (the L-curve).
%       trace          P-by-1, t(mu).
%       residualTrace  P-by-1, mB - t(mu), mB the rows of Bk.
%       gcv            P-by-1, G(mu) with the weight and rows in use.
%       curvature      P-by-1, the L-curve's curvature.
%       discrepancy    P-by-1, rho - tau*noise ([] without 'noise').
%       error          P-by-1, ||y - xtrue||/||xtrue|| ([] without 'xtrue').
%       chosen         the chosen mu (= MU).
%       rhoChosen, etaChosen, traceChosen, residualTraceChosen, gcvChosen,
%       curvatureChosen, errorChosen
%                      those at MU.
%       index          the grid point of the grid's choice (NaN beyond it).
%       edge           true when the choice lies on the grid's edge or
%                      beyond it.
%       flat           true when the rule's function is flat (see above).
%       unattained     false (true only in bandqr_hybrid's steps).
%       how            how MU was chosen, in words.
%       evaluations    batches of mu of the refinement.
%       rows, weight   m and w of the GCV function in use.
%       omega, sigmaMin  'wgcv': omega and sigma_min(Bk) (else NaN).
%       target         tau*noise ([] without 'noise').
%       rho0           rho(0), the least-squares residual norm.
%   bandqr_plot draws INFO.
%
%   Options (name-value pairs; names and text values in any case; an
%   option given twice, 'tau' and 'TAU' alike, is an error
%   bandqr:regparam:<option>; bandqrOptions lists them with their kinds,
%   defaults and ranges):
%       'noise'   the norm of the noise in B         required by 'discrepancy'
%       'tau'     the discrepancy's safety factor    1
%       'weight'  w of weighted GCV, in (0, 1]       1 ('wgcv': adaptive)
%       'rows'    m, the number of data (GCV)        rows of Bk
%       'range'   [mu_min mu_max] of the grid        [eps*s, s]
%       'points'  the number of grid points, >= 3    100
%       'xtrue'   the true solution, n entries       required by 'optimal'
%   s = max(abs(GAMMA)) + max(abs(DELTA)), an upper bound of ||Bk||_2
%   within a factor 2: above it the solution only shrinks, and eps*s is
%   the rounding level of Bk.
%
%   An argument that does not fit raises bandqr:regparam:<argument> (shape,
%   gamma, delta, b, method, option for an unknown option's name, an
%   option's own name for its value, noise when no mu attains tau*noise,
%   range when no mu of the grid gives a finite value) with a message
%   naming it and what it must be.
%
%   Example:
%       n = 200; t = ((1:n)' - 0.5)/n;
%       A = exp(-(t - t').^2/(2*0.03^2))/n;        % a Gaussian blur
%       e = 1e-3*cos(37*(1:n)');                   % the noise
%       b = A*sin(pi*t) + e;
%       [gamma, delta, beta1, V] = bandqr_gkb(A, b, 40);
%       rhs = [beta1; zeros(40, 1)];
%       [mu, info] = bandqr_regparam(gamma, delta, rhs, 'lower', 'gcv', 'rows', n);
%       muW = bandqr_regparam(gamma, delta, rhs, 'lower', 'wgcv');
%       muD = bandqr_regparam(gamma, delta, rhs, 'lower', 'discrepancy', 'noise', norm(e));
%       x = V*bandqr_tikhonov(gamma, delta, rhs, mu, 'lower');
%       bandqr_plot(info, 'gcv');
%
%   See also bandqr_hybrid, bandqr_gkb, bandqr_tikhonov, bandqr_plot,
%   lowerBandRegparam.

% SPDX-License-Identifier: BSD-3-Clause

caller = 'bandqr_regparam';
if nargin < 5
    error('bandqr:regparam:nargin', ...
          'bandqr_regparam requires five input arguments (gamma, delta, b, shape, method), then name-value options.');
end
% The arguments are checked by the module as it goes, and here only where
% it refuses them, to raise bandqr:regparam:<argument>: in Octave each
% statement costs microseconds, and a choice at k = 300 takes some hundred.
if ischar(shape) && strcmp(shape, 'lower')
    lower = true;
elseif ischar(shape) && strcmp(shape, 'upper')
    lower = false;
else
    lower = bandqr_checkBidiagonal(caller, gamma, delta, b, shape);
end
method = bandqr_method(caller, method);
persistent accepted defaults     % the option table's rows, read once per session
if isempty(accepted)
    [accepted, defaults] = bandqr_optionRows(caller);
end
opts = defaults;
if ~isempty(varargin)
    opts = bandqr_options(caller, varargin, accepted, defaults);
end
n = numel(gamma);
o = bandqr_ruleSettings(opts, method);
switch method.name
    case 'discrepancy'
        if isempty(opts.noise)
            error('bandqr:regparam:noise', ...
                  'bandqr_regparam: method ''discrepancy'' needs the option ''noise'', the norm of the noise in b.');
        end
    case 'optimal'
        if isempty(opts.xtrue)
            error('bandqr:regparam:xtrue', ...
                  'bandqr_regparam: method ''optimal'' needs the option ''xtrue'', the true solution (%d entries).', n);
        end
end
if ~isempty(opts.xtrue)
    if numel(opts.xtrue) ~= n
        error('bandqr:regparam:xtrue', 'bandqr_regparam: xtrue must have %d entries (one per column of B), not %d.', ...
              n, numel(opts.xtrue));
    end
    if ~any(opts.xtrue(:))
        error('bandqr:regparam:xtrue', 'bandqr_regparam: xtrue must not be zero (the error is relative to it).');
    end
    o.xtrue = double(opts.xtrue(:));
end
try
    if lower
        [mu, r] = lowerBandRegparam(gamma(:), delta(:), b(:), method.rule, o);
    else
        [mu, r] = upperBandRegparam(gamma(:), delta(:), b(:), method.rule, o);
    end
catch err
    bandqr_checkBidiagonal(caller, gamma, delta, b, shape);
    bandqr_moduleError(caller, err);
end
if ~isempty(r.failure)
    error(['bandqr:regparam:' r.failure], 'bandqr_regparam: %s', r.message);
end
info = bandqr_choiceInfo(method, r, o, n + lower);
if info.flat || info.edge
    bandqr_choiceWarnings(caller, info, method.name);
end
end
