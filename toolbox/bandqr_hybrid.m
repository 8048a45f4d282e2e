function [x, mu, info] = bandqr_hybrid(A, b, k, method, varargin)
%BANDQR_HYBRID  Tikhonov regularisation of A*x = b by Golub-Kahan bidiagonalisation, mu chosen at every step.
%   X = BANDQR_HYBRID(A, B) runs Golub-Kahan bidiagonalisation of A started
%   from B (as bandqr_gkb), and after each step j chooses mu for the
%   projected problem
%
%       minimise ||Bj*y - [beta1; 0]||^2 + mu^2*||y||^2,
%
%   Bj the lower bidiagonal (j+1)-by-j matrix so far, by weighted GCV with
%   the adaptive weight, and stops by itself where the GCV function of the
%   whole problem no longer improves.  X = V*y of the step returned is the
%   regularised solution: it minimises ||A*x - b||^2 + mu^2*||x||^2 over the
%   Krylov space span(V).  With j = n steps (m > n) it is the Tikhonov
%   solution of the whole problem.
%
%   X = BANDQR_HYBRID(A, B, K, METHOD) runs at most K steps and chooses mu
%   by METHOD.  K = [] (or not given): with a stopping rule, as many steps
%   as it needs, at most min(m, n) and what a budget of 1 GiB holds of the
%   bases V and U (K <= (2^27 - m)/(m + n)); without one ('stop', 'none',
%   the default of 'lcurve' and 'optimal') min(m, n, 100).  The methods:
%     'wgcv'         (the default) weighted GCV on the projected problem,
%                    G_w(mu) = rho^2/(m - w*t(mu))^2 with m = j + 1, the
%                    rows of Bj ('rows' overrides), and the adaptive weight:
%                    at step j, omega_j is the weight for which G_omega of
%                    Bj is stationary at mu = sigma_min(Bj), and the weight
%                    used is the mean of min(1, omega_1), ..., min(1,
%                    omega_j) ('weight' fixes it); see bandqr_regparam.
%     'gcv'          GCV on the projected problem, m = j + 1 at step j
%                    ('rows' sets a fixed m).
%     'modgcv'       GCV with m the rows of A, numel(B) ('rows' overrides).
%     'discrepancy'  rho_j(mu) = tau*noise ('noise' required); a step whose
%                    rho_j(0), the least-squares residual on span(V), is
%                    still above tau*noise records mu_j = 0 and
%                    INFO.unattained(j) true.
%     'lcurve'       the L-curve's corner of the projected problem.
%     'optimal'      the mu that minimises ||x_j(mu) - x_true|| ('xtrue'
%                    required), from the projected problem: the reference
%                    research users judge the other rules by.
%     a number >= 0  that mu, fixed at every step (0: LSQR on the Krylov
%                    space; with 'stop', 'discrepancy' the discrepancy
%                    principle's stopping of LSQR).
%   Every step's choice is made in one compiled call (lowerBandRegparam),
%   on bandqr_regparam's log-spaced grid searched from the last step's mu
%   (GCV's rules by branch and bound on the grid's points, which cannot
%   miss a point of the whole grid that beats the one found; the
%   discrepancy by bisection on the grid), then refined (to 1e-7 in log
%   mu, where bandqr_regparam refines to 1e-10).
%
%   The stopping rule, option 'stop' (K becomes a maximum):
%     'gcv'          (default for 'wgcv', 'gcv', 'modgcv' and a fixed mu
%                    without 'noise') G_j = rho_j^2/(m - t_j(mu_j))^2, the
%                    GCV function of the whole problem at each step's
%                    solution (m the rows of A, t_j the trace of the
%                    projected influence matrix at mu_j): stop when G is
%                    flat against the step before, |G_j - G_(j-1)|/G_(j-1)
%                    < 'stoptol', or when G has
%                    not come below its smallest value for 'window' steps;
%                    the solution of the step of the smallest G is
%                    returned.  Where the rule chooses mu, the steps are
%                    judged from the first step whose mu damps about half
%                    a filter factor, sum mu^2/(s_i^2 + mu^2) >= 1/2 - 1/16
%                    over the singular values s_i of B_j (the steps before
%                    are Krylov iterates all but undamped; the margin keeps
%                    a damping of 1/2 to rounding, as at mu = ||B_1||, on
%                    one side on every host), and a step whose
%                    damping falls to below a
%                    hundredth of the step before's (the projected rule has
%                    collapsed to its unregularised end, where G counts the
%                    fit to the noise as signal) ends the run and is not
%                    returned.  With a fixed mu every step counts.
%     'discrepancy'  (default for 'discrepancy' and a fixed mu with
%                    'noise') where the rule chooses mu, stop at the first
%                    step whose solution meets rho_j <= tau*noise and whose
%                    solution at its mu has settled: a relative change
%                    below 1e-4 from the step before's projection at the
%                    same mu (INFO.change), so that X is Tikhonov's at the
%                    principle's mu on the whole problem; with a fixed mu,
%                    the first step that meets it.
%     'change'       stop at the first step j >= 2 whose solution changes
%                    by less than 'stoptol' relative (today's 'tol', which
%                    sets it too), never while the discrepancy is
%                    unattainable.
%     'none'         (default for 'lcurve' and 'optimal') run K steps.
%   The run also ends at a breakdown (see bandqr_gkb) or after min(m, n)
%   steps.  Where tau*noise is not below the residual norm of x0 and the
%   null space of L, x = x0 + x_N fits the data already: no step is made,
%   MU is Inf (the discrepancy principle's limit) and INFO.stop 'fitted'.
%
%   [X, MU] = BANDQR_HYBRID(...) also returns mu of the step returned (NaN
%   when no step was possible: B = 0 or A'*B = 0, where X = 0; Inf where
%   x0 + x_N fits the data).
%   [X, MU, INFO] = BANDQR_HYBRID(...) also returns, as a struct (j the
%   steps done):
%       method       METHOD ('fixed' for a number).
%       steps        j.
%       stop         'gcv', 'discrepancy', 'change' (or 'tol' where 'tol'
%                    set it), 'k' (K steps), 'size' (min(m, n) steps),
%                    'alpha' or 'beta' (a breakdown, see bandqr_gkb), 'b'
%                    (B = 0) or 'fitted' (x0 + x_N fits the data).
%       message      the same in words ('... steps, as requested.' where K
%                    was given, '... steps, the most allowed.' where not).
%       best         the step whose solution X is (MU = mu(best)).
%       mu           j-by-1: mu_j, the choice at each step.
%       rho, eta     j-by-1: ||Bj*y_j - [beta1; 0]|| (= ||A*x_j - b||
%                    while U is orthonormal) and ||y_j|| (= ||x_j||).
%       G            j-by-1: G_j of the whole problem (every rule).
%       weight       j-by-1: the weight used at each step (1 where none).
%       error        j-by-1, with 'xtrue': ||x_j - x_true||/||x_true||,
%                    from the projected problem (O(j) a step).
%       change       j-by-1: ||x_j - x_(j-1)||/||x_j|| with 'stop', 'change'
%                    (else NaN), measured on y, the same while V has
%                    orthonormal columns.
%       edge, flat   j-by-1 logical: the step's choice lay on its grid's
%                    edge; its rule's function was flat (bandqr_regparam).
%       unattained   j-by-1 logical: 'discrepancy' only, rho_j(0) above
%                    tau*noise, so mu_j = 0.
%       collapsed    j-by-1 logical: where the rule chooses mu from the data
%                    alone ('gcv', 'wgcv', 'modgcv', 'lcurve'), the step's
%                    damping sum mu^2/(s_i^2 + mu^2) fell below a hundredth
%                    of the largest of the steps before, that largest at
%                    least 1: its choice collapsed to the projected
%                    problem's unregularised end, where x fits the noise.
%       refined      j-by-1 logical: every step's choice is refined.
%       maxsteps     true where the run ended at its most steps before its
%                    stopping rule ended it, and more steps exist.
%       regparam     the returned step's own choice (the same mu and flags,
%                    made again by the choice module) as bandqr_regparam's
%                    INFO, with the rule on its whole grid (rho, eta, gcv,
%                    curvature, ...), which bandqr_plot draws ([] without a
%                    step).
%       gkb          bandqr_gkb's INFO of the bidiagonalisation.
%       form         the form that ran: kind ('standard', 'priorconditioned'
%                    or 'transformed'), L, nullity (n - p), ...
%   bandqr_plot(INFO, 'steps') draws mu_j, G_j and the error step by step.
%   Where the best step's choice is flat or on its grid's edge, the warning
%   bandqr:hybrid:flat or bandqr:hybrid:edge says so.  A run that ends
%   badly warns too: bandqr:hybrid:unattained (no step meets the
%   discrepancy rho <= tau*noise), bandqr:hybrid:maxsteps (INFO.maxsteps),
%   bandqr:hybrid:collapse (INFO.collapsed at the step returned) and
%   bandqr:hybrid:fitted (x0 + x_N fits the data).
%
%   General form.  With 'L' (and 'x0') the run solves
%
%       minimise ||A*x - b||^2 + mu^2*||L*(x - x0)||^2
%
%   by a transformation to standard form, done implicitly (no n-by-n
%   matrix, no factorisation of A; see bandqr_gkb): a square invertible L
%   (a matrix, or a struct of handles solve and solveT) by
%   priorconditioning, A*L^-1 with x = x0 + L^-1*ybar; an L of p < n rows
%   by the A-weighted generalised inverse, x = x0 + x_N + L_A^+*ybar, x_N
%   the part in null(L) fitted without penalty.  Built-in L by name:
%   'derivative1' and 'derivative2' ((n-1)-by-n and (n-2)-by-n
%   differences, null spaces the constants and the linear functions),
%   'laplacian2d' (the 5-point Laplacian of an image of 'imagesize', zero
%   boundary values, square) and 'gradient2d' (the stacked first
%   differences of an image, null space the constants); an image is a
%   vector in column order, reshape(x, imagesize), as MATLAB's arrays are
%   (Python's package takes NumPy's 2-D arrays in C order).  rho is then
%   ||A*x - b|| and eta ||L*(x - x0)|| (the L-curve draws that); the n - p
%   degrees of freedom of x_N come off the rows of A in G (and off 'rows'),
%   m - (n - p) - t, while the projected count j + 1 already leaves them
%   out.  'optimal' needs the standard form; 'xtrue' with L costs one
%   solution of n entries a step.  INFO.form says which form ran
%   (bandqr_gkb's INFO.form).
%
%   A is a double matrix, real or complex, full or sparse, or a function
%   handle afun(x, 'notransp') = A*x, afun(x, 'transp') = A'*x (the
%   convention of MATLAB's lsqr; Octave has no lsqr; A' the conjugate
%   transpose).  Complex A or b run the bidiagonalisation in complex
%   arithmetic, its alpha and beta real, so the compiled choice runs as it
%   is; x is then complex, and x0 and 'xtrue' may be.
%
%   Options (name-value pairs; names and text values in any case; an
%   option given twice, 'tau' and 'TAU' alike, is an error
%   bandqr:hybrid:<option>; bandqrOptions lists them with their kinds,
%   defaults and ranges):
%       'noise'    the norm of the noise in B      required by 'discrepancy'
%       'tau'      the discrepancy's safety factor 1
%       'weight'   w of weighted GCV, in (0, 1]   'wgcv': adaptive; else 1
%       'rows'     m of the GCV rules             the rule's (above)
%       'range'    [mu_min mu_max] of every grid  from each Bj, as in
%                                                 bandqr_regparam
%       'points'   grid points, >= 3              100
%       'xtrue'    the true solution, n entries   required by 'optimal'
%       'L'        the penalty of general form    none: ||x||
%       'x0'       a prior guess of x             none (0)
%       'nullspace' a basis of null(L)            found, or known for the
%                                                 built-in L
%       'imagesize' [rows cols] of x as an image  needed by the 2-D L
%       'reorth'   true or 'full', 'partial', false or 'none'  see below
%       'stop'     the stopping rule              by METHOD (above)
%       'stoptol'  of 'gcv' and 'change'          1e-6
%       'window'   steps of 'gcv' after a minimum 3
%       'tol'      'stop', 'change' with 'stoptol' tol (kept from before)
%       'display'  'off', 'iter' (a line per step: j, mu_j, rho_j, G_j and
%                  the error with 'xtrue') or 'final' (a line at the end)
%
%   Without 'reorth' the run reorthogonalises fully (as 'full') while a
%   full pass, 4*j*(m + n) flops at step j, costs less than the two
%   products with A, 4*nnz(A) (m*n for a full A), for at least 100 steps
%   (100 for a function handle, whose cost is not known), and partially
%   after (as 'partial', its bounds kept from the first step):
%   INFO.gkb.reorth is 'full+partial' where it turned.
%
%   An argument that does not fit raises bandqr:hybrid:<argument> (A, b,
%   k, method, option for an unknown option's name, an option's own name
%   for its value, noise when tau*noise is not below norm(B) in standard
%   form without x0) with a message naming it and what it must be.
%
%   Example:
%       n = 300; t = ((1:n)' - 0.5)/n;
%       A = exp(-(t - t').^2/(2*0.03^2))/n;      % a Gaussian blur
%       xExact = sin(pi*t) + (t > 0.5);
%       e = 1e-3*norm(A*xExact)*cos(71*(1:n)')/sqrt(n/2);
%       b = A*xExact + e;
%       [x, mu, info] = bandqr_hybrid(A, b);               % wgcv, stops by itself
%       [xd, mud] = bandqr_hybrid(A, b, [], 'discrepancy', 'noise', norm(e));
%       [xo, muo, io] = bandqr_hybrid(A, b, 60, 'optimal', 'xtrue', xExact);
%       xs = bandqr_hybrid(A, b, [], 'wgcv', 'L', 'derivative1');   % smooth x
%       norm(x - xExact)/norm(xExact)
%       bandqr_plot(io, 'steps');
%
%   See also bandqr_gkb, bandqr_regparam, bandqr_tikhonov, bandqr_plot.

% SPDX-License-Identifier: BSD-3-Clause

caller = 'bandqr_hybrid';
if nargin < 2
    error('bandqr:hybrid:nargin', ...
          'bandqr_hybrid requires two input arguments (A, b), then k, method and name-value options.');
end
kGiven = ~(nargin < 3 || (isnumeric(k) && isempty(k) && ~issparse(k)));
if ~kGiven
    k = 100;
    if ~isa(A, 'function_handle')
        k = min([k, size(A)]);
    end
    k = max(k, 1);
end
if nargin < 4
    method = 'wgcv';
end
[op, b, k] = bandqr_operator(caller, A, b, k);
k = full(k);
method = bandqr_method(caller, method);
persistent accepted defaults     % the option table's rows, read once per session
if isempty(accepted)
    [accepted, defaults] = bandqr_optionRows(caller);
end
opts = bandqr_options(caller, varargin, accepted, defaults);
% Without 'reorth' (its default []): full reorthogonalisation while it
% costs less than the products, partial after.
% The run's stopping rule, the steps of full reorthogonalisation without
% 'reorth' and the history's columns by name (bandqrHybridReport).
cost = -1;                        % a function handle's cost is not known
if isnumeric(A)
    cost = numel(A);
    if issparse(A)
        cost = nnz(A);
    end
end
start = bandqrHybridReport(struct('method', method.name, 'stop', lower(opts.stop), 'tol', double(opts.tol), ...
                                  'noise', double(~isempty(opts.noise)), 'kGiven', double(kGiven), ...
                                  'cost', full(double(cost)), 'rows', size(A, 1) * isnumeric(A), ...
                                  'columns', size(A, 2) * isnumeric(A)));
stop = start.rule;
col = start.columns;
reorth = opts.reorth;
if isempty(reorth)
    reorth = {'full+partial', start.fullSteps};
end
o = bandqr_ruleSettings(opts, method);
% General form: the run is on the standard-form problem of
% bandqr_generalForm, whose residual and solution norms are the general
% form's ||A*x - b|| and ||L*(x - x0)||.
[op, b, form] = bandqr_generalForm(caller, op, b, opts.L, opts.x0, opts.nullspace, opts.imagesize);
% A prior (x0, and the null space of L) whose residual meets tau*noise
% already is the discrepancy principle's limit mu -> Inf: x = x0 + x_N.
fitted = ~isempty(opts.noise) && o.target >= norm(b);
if fitted && strcmp(form.kind, 'standard') && isempty(opts.x0)
    error('bandqr:hybrid:noise', ...
          'bandqr_hybrid: tau*noise = %.6g must be below norm(b) = %.6g; else x = 0 fits the data.', ...
          o.target, norm(b));
end
if start.unbounded
    % As many steps as the stopping rule needs, within min(m, n) and the
    % bases' budget (bandqr_bidiagonalise).
    k = Inf;
end
if (strcmp(method.name, 'discrepancy') || strcmp(stop, 'discrepancy')) && isempty(opts.noise)
    error('bandqr:hybrid:noise', ...
          'bandqr_hybrid: method or stop ''discrepancy'' needs the option ''noise'', the norm of the noise in b.');
end
if strcmp(method.name, 'optimal') && isempty(opts.xtrue)
    error('bandqr:hybrid:xtrue', 'bandqr_hybrid: method ''optimal'' needs the option ''xtrue'', the true solution.');
end
if ~isempty(opts.xtrue) && ~isnan(form.rows)
    % (With A a handle the columns are known at the first step.)
    checkTruth(opts.xtrue, form, form.rows);
end
if strcmp(method.name, 'optimal') && ~strcmp(form.kind, 'standard')
    error('bandqr:hybrid:method', ...
          'bandqr_hybrid: method ''optimal'' needs the standard form (no ''L''): its error is not one of the projected problem.');
end
o.dataRows = op.m;
o.stop = stop;
o.stoptol = double(opts.stoptol);
if opts.tol > 0 && isempty(opts.stop)
    o.stoptol = double(opts.tol);
end
o.window = double(opts.window);
o.modgcv = double(strcmp(method.name, 'modgcv'));
o.nullity = form.nullity;
xtrue = double(opts.xtrue(:));
projected = [];           % x_true in the standard form's variables
if ~isempty(xtrue)
    o.xtrueNorm = norm(xtrue);
    if o.xtrueNorm == 0
        error('bandqr:hybrid:xtrue', 'bandqr_hybrid: xtrue must not be zero (the error is relative to it).');
    end
    if strcmp(form.kind, 'standard')
        % x = offset + ybar: the error is that of ybar against xtrue - offset.
        projected = xtrue - form.offset;
        if norm(projected) > 0
            o.xtrueNorm = norm(projected);
        elseif strcmp(method.name, 'optimal')
            error('bandqr:hybrid:xtrue', ['bandqr_hybrid: method ''optimal'' needs an xtrue other than x0 ' ...
                                          '(it minimises the error of x - x0).']);
        else
            projected = [];     % xtrue = x0: the error of each step's x itself
        end
    end
end
% The core's error is relative to the norm of what ybar is compared with,
% ||xtrue - x0||; x's is relative to ||xtrue||.
errorScale = 1;
if ~isempty(projected)
    errorScale = o.xtrueNorm / norm(xtrue);
end

carry = struct('rule', method.rule, 'o', o, 'xtrue', projected, 'c', zeros(0, 1), ...
               'history', zeros(0, numel(fieldnames(col))), 'col', col, ...
               'best', 0, 'display', lower(opts.display), 'form', form, 'truth', xtrue, 'V', [], ...
               'errorScale', errorScale, 'plain', isempty(xtrue) && ~strcmp(lower(opts.display), 'iter'));
if fitted
    gkbInfo = struct('steps', 0, 'requested', k, 'stop', 'fitted', 'message', '', 'negligible', NaN, ...
                     'threshold', 0, 'reorth', reorthName(opts.reorth), 'innerProducts', 0, ...
                     'reorthogonalised', 0);
else
    [gamma, delta, beta1, V, ~, gkbInfo, carry] = bandqr_bidiagonalise(caller, op, b, k, ...
        reorth, false, @afterStep, carry);
end
j = gkbInfo.steps;
history = carry.history(1:j, :);
% Why the run stopped, in words, its display line and its warnings.
target = 0;
if isfield(o, 'target')
    target = o.target;
end
columns = 0;
if ~fitted
    columns = size(V, 1);
end
report = bandqrHybridReport(struct('method', method.name, 'rule', stop, 'ended', gkbInfo.stop, ...
                                   'endedMessage', gkbInfo.message, ...
                                   'tolSetRule', double(opts.tol > 0 && isempty(opts.stop)), ...
                                   'kGiven', double(kGiven), 'steps', j, 'best', carry.best, 'rows', op.m, ...
                                   'columns', columns, 'target', target, 'stoptol', o.stoptol, ...
                                   'window', o.window, 'residualNorm', norm(b), ...
                                   'hasError', double(~isempty(xtrue)), 'history', history));
if fitted
    gkbInfo.message = report.message;
end
if fitted
    x = form.offset(:);
    mu = Inf;
    regparam = [];
elseif j == 0
    x = form.back(zeros(form.rows, 1));
    mu = NaN;
    regparam = [];
else
    best = carry.best;
    mu = history(best, col.mu);
    try
        [y, ~, ~, ~, ~] = lowerBandTikhonov(gamma(1:best), delta(1:best), [beta1; zeros(best, 1)], mu, 1, 0);
    catch err
        bandqr_moduleError('bandqr_hybrid', err);
    end
    x = form.back(V(:, 1:best) * y);
    regparam = bestChoice(method, gamma(1:best), delta(1:best), beta1, carry.o, history, carry.c);
    if isfield(regparam, 'error') && ~isempty(regparam.error)
        regparam.error = regparam.error * errorScale;          % relative to ||xtrue||, as info.error
        regparam.errorChosen = regparam.errorChosen * errorScale;
    end
end
info = struct('method', method.name, 'steps', j, 'stop', report.stop, 'message', report.message, ...
              'best', carry.best, 'mu', history(:, col.mu), 'rho', history(:, col.rho), ...
              'eta', history(:, col.eta), 'G', history(:, col.G), 'weight', history(:, col.weight), ...
              'change', history(:, col.change), 'edge', history(:, col.edge) == 1, ...
              'flat', history(:, col.flat) == 1, 'unattained', history(:, col.unattained) == 1, ...
              'collapsed', history(:, col.collapsed) == 1, 'refined', true(j, 1), ...
              'maxsteps', report.maxsteps == 1, 'regparam', [], 'gkb', gkbInfo, 'form', form);
if ~isempty(xtrue)
    info.error = history(:, col.error);
end
info.regparam = regparam;
if strcmp(carry.display, 'final')
    fprintf('%s\n', report.finalLine);
end
if j > 0
    bandqr_choiceWarnings(caller, regparam, method.name);
end
for w = report.warnings
    warning(w.id, '%s', w.text);
end
end

function kind = reorthName(reorth)
% 'full', 'none' or 'partial' from the option 'reorth' ([]: not given).
if isempty(reorth)
    kind = 'full';
elseif ischar(reorth)
    kind = lower(reorth);
elseif reorth
    kind = 'full';
else
    kind = 'none';
end
end

function stepFailed(r, j)
% The error of a step whose choice could not be made, naming the argument.
error(['bandqr:hybrid:' r.failure], 'bandqr_hybrid: at step %d: %s', j, r.message);
end

function [done, carry] = afterStep(gamma, delta, beta1, j, carry, v)
% The step's choice and the stopping rule, in one call of the choice module.
if carry.plain
    % No true solution, no progress lines: the call alone (each statement
    % of the interpreter costs microseconds, and this runs at every step).
    % (The try is around the module alone: an error of the user's A passes
    % unchanged.)
    try
        [~, r, row] = lowerBandRegparam(gamma, delta, [beta1; zeros(j, 1)], carry.rule, carry.o, ...
                                        carry.history(1:j - 1, :));
    catch err
        bandqr_moduleError('bandqr_hybrid', err);
    end
    carry.history(j, :) = row;
    if ~isempty(r.failure)
        stepFailed(r, j);
    end
    carry.best = r.best;
    done = r.stop ~= 0;
    return;
end
o = carry.o;
rhs = [beta1; zeros(j, 1)];
if j == 1 && ~isempty(carry.truth)
    checkTruth(carry.truth, carry.form, numel(v));
end
if ~isempty(carry.xtrue)
    % y is real: ||V*y - xtrue||^2 = ||y - real(c)||^2 + ||xtrue||^2 - ||real(c)||^2, c = V'*xtrue.
    carry.c(j, 1) = real(v' * carry.xtrue);
    o.xtrue = carry.c;
end
try
    [~, r, row] = lowerBandRegparam(gamma, delta, rhs, carry.rule, o, carry.history(1:j - 1, :));
catch err
    bandqr_moduleError('bandqr_hybrid', err);
end
if ~isempty(r.failure)
    stepFailed(r, j);
end
if ~isempty(carry.xtrue)
    row(carry.col.error) = row(carry.col.error) * carry.errorScale;
end
if ~isempty(carry.truth) && isempty(carry.xtrue)
    % General form (or xtrue = x0): the error of the step's x itself
    % (O(n*j) a step), as the map back to x is no isometry.
    carry.V(:, j) = v;
    try
        [y, ~, ~, ~, ~] = lowerBandTikhonov(gamma, delta, rhs, row(carry.col.mu), 1, 0);
    catch err
        bandqr_moduleError('bandqr_hybrid', err);
    end
    row(carry.col.error) = norm(carry.form.back(carry.V * y) - carry.truth) / norm(carry.truth);
end
if j > size(carry.history, 1)
    carry.history(2 * j, end) = 0;         % room for as many steps again
end
carry.history(j, :) = row;
carry.best = r.best;
done = r.stop ~= 0;
if strcmp(carry.display, 'iter')
    if j == 1
        fprintf('   step          mu         rho           G\n');
    end
    c = carry.col;
    line = sprintf('%7d  %10.4g  %10.4g  %10.4g', j, row(c.mu), row(c.rho), row(c.G));
    if ~isempty(carry.xtrue)
        line = sprintf('%s  error %9.4g', line, row(c.error));
    end
    fprintf('%s\n', line);
end
end

function checkTruth(xtrue, form, rows)
% xtrue has an entry per column of A: as many as x, which the form maps
% the standard form's rows to.
columns = numel(form.back(zeros(rows, 1)));
if numel(xtrue) ~= columns
    error('bandqr:hybrid:xtrue', 'bandqr_hybrid: xtrue must have %d entries (the columns of A), not %d.', ...
          columns, numel(xtrue));
end
end

function r = bestChoice(method, gamma, delta, beta1, o, history, c)
% The returned step's own choice as bandqr_regparam's INFO: the step made
% again by the choice module from the history before it (the same mu and
% flags, bit for bit), with the rule's values on its whole grid.
j = numel(gamma);
if ~isempty(c)
    o.xtrue = c(1:j);
end
o.grid = 1;
try
    [~, info, ~] = lowerBandRegparam(gamma, delta, [beta1; zeros(j, 1)], method.rule, o, history(1:j - 1, :));
catch err
    bandqr_moduleError('bandqr_hybrid', err);
end
shown = struct();
if isfield(o, 'target')
    shown.target = o.target;
end
if isfield(o, 'rows')
    shown.rows = o.rows;
elseif strcmp(method.name, 'modgcv')
    shown.rows = o.dataRows;
end
r = bandqr_choiceInfo(method, info, shown, j + 1);
end
