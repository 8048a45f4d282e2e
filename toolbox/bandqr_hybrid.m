function [x, mu, info] = bandqr_hybrid(A, b, k, method, varargin)
%BANDQR_HYBRID  Tikhonov regularisation of A*x = b by Golub-Kahan bidiagonalisation, mu chosen at every step.
%   X = BANDQR_HYBRID(A, B, K, METHOD) runs up to K steps of Golub-Kahan
%   bidiagonalisation of A started from B (as bandqr_gkb), and after each
%   step j chooses mu for the projected problem
%
%       minimise ||Bj*y - [beta1; 0]||^2 + mu^2*||y||^2,
%
%   Bj the lower bidiagonal (j+1)-by-j matrix so far, by the rule METHOD
%   ('discrepancy', 'gcv' or 'lcurve', as in bandqr_regparam).  X = V*y at
%   the last step is the regularised solution: it minimises ||A*x - b||^2 +
%   mu^2*||x||^2 over the Krylov space span(V).  With j = n steps (m > n)
%   it is the Tikhonov solution of the whole problem.
%
%   Each step's choice is made on bandqr_regparam's log-spaced grid in one
%   compiled sweep call, O(j) per mu; the last step's is refined (fminbnd,
%   or Newton for the discrepancy), and so is every step's when 'tol' is
%   set, since the stopping rule compares refined choices.  GCV counts
%   the data of the whole problem: m = numel(B) unless 'rows' is given, so
%   G_j(mu) = rho_j^2/(m - w*t_j(mu))^2.  For 'discrepancy', a step whose
%   rho_j(0), the least-squares residual on span(V), is still above
%   tau*noise records mu_j = 0 and INFO.unattained(j) true, and the run
%   goes on.
%
%   [X, MU] = BANDQR_HYBRID(...) also returns the last step's mu (NaN when
%   no step was possible: B = 0 or A'*B = 0, where X = 0).
%   [X, MU, INFO] = BANDQR_HYBRID(...) also returns, as a struct (j the
%   steps done):
%       method       METHOD.
%       steps        j.
%       stop         'k' (K steps), 'size' (min(m, n) steps), 'tol' (the
%                    stopping rule), 'alpha' or 'beta' (a breakdown, see
%                    bandqr_gkb) or 'b' (B = 0).
%       message      the same in words.
%       mu           j-by-1: mu_j, the choice at each step.
%       rho, eta     j-by-1: ||Bj*y_j - [beta1; 0]|| (= ||A*x_j - b||
%                    while U is orthonormal) and ||y_j|| (= ||x_j||).
%       change       j-by-1: ||x_j - x_(j-1)||/||x_j|| with 'tol' (NaN
%                    at step 1 and without 'tol'), measured on y, which
%                    is the same while V has orthonormal columns.
%       edge         j-by-1 logical: the step's choice lay on its grid's
%                    edge (see bandqr_regparam).
%       unattained   j-by-1 logical: 'discrepancy' only, rho_j(0) above
%                    tau*noise, so mu_j = 0.
%       refined      j-by-1 logical: the step's choice was refined.
%       regparam     the last step's choice as bandqr_regparam's INFO (its
%                    grid, rho, eta, gcv, curvature, ...), which
%                    bandqr_plot draws ([] without a step).
%       gkb          bandqr_gkb's INFO of the bidiagonalisation.
%
%   A is a real double matrix, full or sparse, or a function handle
%   afun(x, 'notransp') = A*x, afun(x, 'transp') = A'*x, as in lsqr.
%
%   Options (name-value pairs):
%       'noise'   the norm of the noise in B       required by 'discrepancy'
%       'tau'     the discrepancy's safety factor  1
%       'weight'  w of weighted GCV, in (0, 1]     1
%       'rows'    m, the number of data (GCV)      numel(B)
%       'range'   [mu_min mu_max] of every grid    from each Bj, as in
%                                                  bandqr_regparam
%       'points'  grid points, >= 3                100
%       'reorth'  full reorthogonalisation         true
%       'tol'     stop at the first step j >= 2    0 (no stopping rule)
%                 with change(j) < tol
%
%   An argument that does not fit raises bandqr:hybrid:<argument> (A, b,
%   k, method, an option, or noise when tau*noise is not below norm(B))
%   with a message naming it and what it must be.
%
%   Example:
%       n = 300; t = ((1:n)' - 0.5)/n;
%       A = exp(-(t - t').^2/(2*0.03^2))/n;      % a Gaussian blur
%       xExact = sin(pi*t) + (t > 0.5);
%       e = 1e-3*norm(A*xExact)*randn(n, 1)/sqrt(n);
%       b = A*xExact + e;
%       [x, mu, info] = bandqr_hybrid(A, b, 60, 'discrepancy', 'noise', norm(e));
%       [xg, mug] = bandqr_hybrid(A, b, 60, 'gcv', 'tol', 1e-3);
%       norm(x - xExact)/norm(xExact)
%       semilogy(info.mu)                        % the choice step by step
%       bandqr_plot(info, 'lcurve');
%
%   See also bandqr_gkb, bandqr_regparam, bandqr_tikhonov, bandqr_plot, lsqr.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 4
    error('bandqr:hybrid:nargin', ...
          'bandqr_hybrid requires four input arguments (A, b, k, method), then name-value options.');
end
[op, b, k] = bandqr_operator('bandqr_hybrid', A, b, k);
method = bandqr_method('bandqr_hybrid', method);
accepted = [bandqr_ruleOptions(numel(b)); bandqr_reorthOption(); {
    'tol', 0, @(v) isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v) && v >= 0, ...
        'a finite scalar >= 0 (0: no stopping rule)'}];
opts = bandqr_options('bandqr_hybrid', varargin, accepted);
o = bandqr_ruleSettings(opts);
if strcmp(method, 'discrepancy')
    if isempty(o.noise)
        error('bandqr:hybrid:noise', ...
              'bandqr_hybrid: method ''discrepancy'' needs the option ''noise'', the norm of the noise in b.');
    end
    if o.target >= norm(b)
        error('bandqr:hybrid:noise', ...
              'bandqr_hybrid: tau*noise = %.6g must be below norm(b) = %.6g; else x = 0 fits the data.', ...
              o.target, norm(b));
    end
end

% A row of records per step: mu, rho, eta, change, edge, unattained,
% refined.
carry = struct('method', method, 'o', o, 'tol', double(opts.tol), 'records', NaN(k, 7), ...
               'y', [], 'last', [], 'lastStep', 0);
[gamma, delta, beta1, V, ~, gkbInfo, carry] = bandqr_bidiagonalise('bandqr_hybrid', op, b, k, ...
    logical(opts.reorth), false, @afterStep, carry);
j = gkbInfo.steps;
if j == 0
    x = zeros(size(V, 1), 1);
    mu = NaN;
    last = [];
else
    if carry.lastStep ~= j
        % The last step, refined.
        carry = choose(carry, gamma, delta, beta1, j, true);
    end
    last = carry.last;
    mu = last.chosen;
    x = V * carry.y;
end
stop = gkbInfo.stop;
message = gkbInfo.message;
if strcmp(stop, 'rule')
    stop = 'tol';
    message = sprintf('%d steps: the relative change of x fell below tol = %g.', j, carry.tol);
end
records = carry.records(1:j, :);
info = struct('method', method, 'steps', j, 'stop', stop, 'message', message, ...
              'mu', records(:, 1), 'rho', records(:, 2), 'eta', records(:, 3), ...
              'change', records(:, 4), 'edge', records(:, 5) == 1, ...
              'unattained', records(:, 6) == 1, 'refined', records(:, 7) == 1, ...
              'regparam', [], 'gkb', gkbInfo);
info.regparam = last;
end

function [stop, carry] = afterStep(gamma, delta, beta1, j, carry)
% The choice of mu at step j; with 'tol', the stopping rule.
refine = carry.tol > 0;
carry = choose(carry, gamma, delta, beta1, j, refine);
stop = false;
if refine
    stop = j > 1 && carry.records(j, 4) < carry.tol;
end
end

function carry = choose(carry, gamma, delta, beta1, j, refine)
rhs = [beta1; zeros(j, 1)];
[mu, r] = bandqr_choose('bandqr_hybrid', gamma, delta, rhs, true, carry.method, carry.o, refine, false, ~refine);
change = NaN;
if refine
    [y, ~, ~, ~, ~] = lowerBandTikhonov(gamma, delta, rhs, mu, 1, 0);
    if carry.tol > 0 && ~isempty(carry.y)
        change = norm(y - [carry.y; zeros(numel(y) - numel(carry.y), 1)]) / norm(y);
    end
    carry.y = y;
    carry.last = r;
    carry.lastStep = j;
end
carry.records(j, :) = [mu, r.rhoChosen, r.etaChosen, change, r.edge, r.unattained, refine];
end
