function [x, lambda, info] = bandqr_sparse(A, b, penalty, varargin)
%BANDQR_SPARSE  Total variation, l1 and x >= 0 by reweighted general-form hybrid runs, the parameter chosen at every outer step.
%   X = BANDQR_SPARSE(A, B, PENALTY) minimises
%
%       ||A*x - b||^2 + lambda*R(x)        (subject to x >= 0 with 'nonnegative')
%
%   for PENALTY
%     'tv'   R(x) = sum over the pixels of |grad x|, the isotropic total
%            variation of an image of 'imagesize' [rows cols] (forward
%            differences, none across the last row and column); without
%            'imagesize' the total variation sum |x(i+1) - x(i)| of a 1-D
%            signal.
%     'l1'   R(x) = ||x||_1, or ||W*x||_1 with 'transform', {W, Wt}: two
%            function handles, W(x) = W*x and Wt(y) = W'*y, of an
%            orthogonal transform (a wavelet, a cosine transform).
%     'l2'   R(x) = ||x||^2, the hybrid's own penalty (for 'nonnegative').
%   and chooses lambda by itself.
%
%   The method: majorisation-minimisation (iteratively reweighted least
%   squares).  With g = D*x (D the gradient, the identity or W) and the
%   smoothed magnitude phi(g) = sqrt(|g|^2 + epsilon^2) in place of |g|,
%
%       phi(g) <= phi(g_k) + (|g|^2 - |g_k|^2)/(2*phi(g_k)),
%
%   so that outer step k solves the general-form Tikhonov problem
%
%       minimise ||A*x - b||^2 + mu^2*||W_k^(1/2)*D*x||^2,  W_k = diag(1./phi(D*x_k)),
%
%   whose minimiser decreases the objective with lambda = 2*mu^2 (mu^2 for
%   'l2').  The first outer step is the hybrid's own l2 problem (D = I, no
%   weights), bandqr_hybrid(A, b) itself where there is no bound.  Each
%   step is one bandqr_hybrid run in standard form (its mu chosen at every
%   Golub-Kahan step, the run ended by its stopping rule), through the
%   transformation x = x_N + L_A^+*ybar for L = W_k^(1/2)*D: for the
%   identity and an orthogonal W, L is square and L^-1 a division (O(n) a
%   product besides W); for the gradient, which is not square, L^+ =
%   (D'*W_k*D)^+*D'*W_k^(1/2), the weighted Laplacian D'*W_k*D (5 points,
%   sparse) factored once per outer step by a sparse Cholesky
%   factorisation with a fill-reducing order, its null space (the
%   constants) fitted without penalty.  This is the exact minimiser of the
%   majoriser, so at a fixed lambda every outer step lowers the smoothed
%   objective (a square "almost gradient", a difference matrix with an
%   extra row, would minimise another functional).  D and D' are sparse
%   stencils, O(n); the factorisation is the cost of an outer step beyond
%   an l2 hybrid run.  epsilon is reached by continuation, from 100
%   times its value at the second step, 0.3 times less each step after.
%   The hybrid's x0 is the centre of its penalty, not a starting guess, so
%   the outer steps are not warm started through it.
%
%   The parameter: by default ('method', 'estimate') the first step's mu by
%   the hybrid's default rule, the noise estimated from that run's GCV
%   (Wahba: sigma^2 = rho^2/(m - t), so delta = sqrt(m*rho^2/(m - t))),
%   and every later step's mu by the discrepancy principle with that
%   estimate; for 'l1' with x >= 0 lambda is then chosen by GCV of the
%   constrained minimisers, G = ||A*x - b||^2/(m - df)^2 with df the
%   positive entries of x, on a log grid of four a decade from 10^0.5 down
%   to 1e-3 times the last outer step's lambda, each minimiser by an active
%   set on positive signs from the last, the descent ended three points past
%   the smallest G (the estimated noise is 1.1 to 8 times the true norm on
%   star fields, the discrepancy principle then over-regularises);
%   'method', 'wgcv' (or 'gcv', 'modgcv', 'lcurve') that rule of
%   the hybrid at every outer step instead (it drifts slowly over the outer
%   steps, 64 of them on a 32-by-32 phantom, to a lambda 2.1 times the
%   best); with 'noise', delta the discrepancy principle ||A*x - b|| =
%   tau*delta with the delta given; with 'lambda' a fixed lambda (mu =
%   sqrt(lambda/2), the inner runs iterated until x changes by less than
%   1e-10).  The run ends when x changes by less than 'tol' relative (once
%   epsilon is reached, or at once where 'exact' finishes x: its outer
%   steps need only find the signs and lambda), or after 'outer' steps.
%
%   'nonnegative', true adds x >= 0, by an active-set method on the
%   reweighted problems: each outer step solves on the free set F (x > 0,
%   or the gradient of the objective pointing inwards) and updates F by
%   block principal pivoting (Judice and Pires: entries the solution makes
%   negative leave F at zero, entries at zero whose gradient points inwards
%   enter it); where that stalls for three steps, by Lawson and Hanson's
%   steps to the first bound, which cannot cycle.  Entries below epsilon
%   whose gradient pushes outwards are fixed at zero.  With 'l1' and x >= 0
%   the penalty is sum(x), smooth on x >= 0.  At the end lambda is frozen
%   and the active set iterated to the KKT conditions of the constrained
%   problem, to 1e-7 (for 'l1' and 'l2' the free set's normal equations
%   solved by conjugate gradients to 1e-12; for 'tv' reweighted steps,
%   which converge linearly): the returned x is >= 0 exactly, a minimiser
%   on its free set, never a clipped solution.
%
%   'exact' (by default true), for 'l1' and the 1-D 'tv' without x >= 0:
%   at the last outer step's lambda the reweighted steps' x is finished to
%   the exact minimiser by an active set on the signs of z, R = sum |z_i|
%   (z = x, W*x, or [x(1); diff(x)] for the total variation, its first
%   entry unpenalised): lagged diffusivity smears a jump over neighbouring
%   differences and converges slowly, while the signs and the zeros of z
%   it finds are close; on them the problem is a least-squares problem in
%   the nonzero entries (a QR factorisation with column pivoting of the
%   columns of A*x(z) on the set), its sign changes and the zero entries
%   whose gradient exceeds lambda move the set.  The answer is kept when
%   the optimality conditions hold and its objective is below x's
%   (INFO.exact).
%
%   [X, LAMBDA, INFO] = BANDQR_SPARSE(...) also returns lambda of the last
%   outer step and a struct:
%       penalty, nonnegative, epsilon (the smoothing used), imagesize.
%       outer         the outer steps done; stop: 'tol' or 'outer'.
%       mu, lambda    outer-by-1: each outer step's mu and lambda = 2*mu^2
%                     (mu^2 for 'l2').
%       R             the penalty R(x) (not smoothed) after each step.
%       residual      ||A*x - b|| after each step.
%       inner         the hybrid's Golub-Kahan steps at each step.
%       change        ||x_k - x_(k-1)||/||x_k||.
%       error         with 'xtrue': ||x_k - x_true||/||x_true||.
%       kkt           the KKT residual of the returned x: the gradient of
%                     the smoothed objective, on the free entries, and its
%                     negative part where x = 0, relative to ||2*A'*b||;
%                     where the active set on the signs finished x, its
%                     optimality residual in z (relative to ||2*B'*b||).
%       free          with 'nonnegative': the free entries at each step.
%       exact         whether the active set on the signs finished x.
%       gcvlambda, gcv  for 'l1' with x >= 0 by default: the grid's lambda
%                     and G on them.
%   bandqr_plot(INFO, 'outer') draws them step by step.
%
%   Options (name-value pairs; names and text values in any case):
%       'imagesize'   [rows cols] of x as an image ('tv')   1-D
%       'transform'   {W, Wt}, an orthogonal transform ('l1') the identity
%       'nonnegative' true: x >= 0                          false
%       'lambda'      a fixed lambda >= 0                   chosen
%       'noise'       the norm of the noise in B: the       none
%                     discrepancy principle
%       'tau'         the discrepancy's safety factor       1
%       'xtrue'       the true solution (for INFO.error)    none
%       'outer'       the most outer steps                  30
%       'tol'         the outer steps' relative change      1e-2 where 'exact'
%                                                           finishes x, else
%                                                           1e-3
%       'epsilon'     the smoothing of |g| (> 0), reached   1e-3*max|D*x_1|,
%                     by continuation from 100*epsilon      x_1 the first step's
%                     (times 0.3 a step)
%       'k'           the most Golub-Kahan steps a run      min(m, n, 100)
%       'exact'       'l1' and 1-D 'tv' without x >= 0: x   true
%                     finished at the last lambda by an
%                     active set on the signs (below)
%       'display'     'off', 'iter' (a line per outer step) or 'final'
%
%   An argument that does not fit raises bandqr:sparse:<argument> (A, b,
%   penalty, option for an unknown option's name, an option's own name for
%   its value) with a message naming it.
%
%   Example:
%       P = bandqr_problem('phantom', 32);
%       [b, delta] = bandqr_noise(P.b_exact, 1e-2, 1);
%       [x, lambda, info] = bandqr_sparse(P.A, b, 'tv', 'imagesize', P.imagesize, ...
%                                         'xtrue', P.x_true);
%       xl2 = bandqr_hybrid(P.A, b);
%       [info.error(end), norm(xl2 - P.x_true)/norm(P.x_true)]
%       S = bandqr_problem('spikes', 200);
%       [bs, ds] = bandqr_noise(S.b_exact, 1e-2, 2);
%       xs = bandqr_sparse(S.A, bs, 'l1', 'nonnegative', true, 'noise', ds);
%       bandqr_plot(info, 'outer');
%
%   See also bandqr_hybrid, bandqr_problem, bandqr_plot.

% SPDX-License-Identifier: BSD-3-Clause

caller = 'bandqr_sparse';
if nargin < 3
    error('bandqr:sparse:nargin', ...
          'bandqr_sparse requires three input arguments (A, b, penalty), then name-value options.');
end
[op, b] = bandqr_operator(caller, A, b, 1);
penalties = {'tv', 'l1', 'l2'};
if isstring(penalty) && isscalar(penalty)
    penalty = char(penalty);
end
if ~ischar(penalty) || size(penalty, 1) ~= 1 || ~any(strcmpi(penalty, penalties))
    error('bandqr:sparse:penalty', 'bandqr_sparse: penalty must be ''tv'', ''l1'' or ''l2''.');
end
penalty = lower(penalty);
scalar = @(v) isnumeric(v) && isreal(v) && ~issparse(v) && isscalar(v) && isfinite(v);
accepted = {
    'imagesize', [], @(v) isnumeric(v) && isreal(v) && numel(v) == 2 && all(v >= 1) && all(v == fix(v)), ...
        'a pair [rows cols] of positive integers'
    'transform', [], @(v) iscell(v) && numel(v) == 2 && all(cellfun(@(f) isa(f, 'function_handle'), v)), ...
        'a cell {W, Wt} of two function handles'
    'nonnegative', false, @(v) (islogical(v) || isnumeric(v)) && isscalar(v) && isreal(v) && (v == 0 || v == 1), ...
        'true or false'
    'lambda', [], @(v) isempty(v) || (scalar(v) && v >= 0), 'a finite scalar >= 0 (or [] to choose it)'
    'noise', [], @(v) isempty(v) || (scalar(v) && v > 0), 'a positive finite scalar'
    'tau', 1, @(v) scalar(v) && v > 0, 'a positive finite scalar'
    'xtrue', [], @(v) isempty(v) || (isa(v, 'double') && isreal(v) && isvector(v) && all(isfinite(v))), ...
        'a real double vector of finite values'
    'outer', 30, @(v) scalar(v) && v >= 1 && v == fix(v), 'a positive integer'
    'tol', [], @(v) isempty(v) || (scalar(v) && v > 0), 'a positive finite scalar'
    'epsilon', [], @(v) isempty(v) || (scalar(v) && v > 0), 'a positive finite scalar'
    'k', [], @(v) isempty(v) || (scalar(v) && v >= 1 && v == fix(v)), 'a positive integer'
    'method', 'estimate', @(v) ischar(v) && any(strcmpi(v, {'estimate', 'wgcv', 'gcv', 'modgcv', 'lcurve'})), ...
        '''estimate'', ''wgcv'', ''gcv'', ''modgcv'' or ''lcurve'''
    'exact', true, @(v) (islogical(v) || isnumeric(v)) && isscalar(v) && isreal(v) && (v == 0 || v == 1), ...
        'true or false'
    'display', 'off', @(v) ischar(v) && any(strcmpi(v, {'off', 'iter', 'final'})), '''off'', ''iter'' or ''final'''};
opts = bandqr_options(caller, varargin, accepted);
opts.method = lower(opts.method);
if any(strcmpi(varargin(1:2:end), 'method')) && (~isempty(opts.noise) || ~isempty(opts.lambda))
    error('bandqr:sparse:method', 'bandqr_sparse: method applies without noise and lambda (they set the choice).');
end
m = op.m;
if op.handle
    n = numel(bandqr_product(op.timesT, b, NaN, 'afun(x, ''transp'')', 'before the first step', caller, 'A'));
    times = @(v) bandqr_product(op.times, v, m, 'afun(x, ''notransp'')', 'in an outer step', caller, 'A');
    timesT = @(u) bandqr_product(op.timesT, u, n, 'afun(x, ''transp'')', 'in an outer step', caller, 'A');
else
    n = op.n;
    times = op.times;
    timesT = op.timesT;
end
if ~isempty(opts.imagesize) && ~strcmp(penalty, 'tv')
    error('bandqr:sparse:imagesize', 'bandqr_sparse: imagesize applies to penalty ''tv''.');
end
if ~isempty(opts.imagesize) && prod(double(opts.imagesize)) ~= n
    error('bandqr:sparse:imagesize', ...
          'bandqr_sparse: imagesize must be [rows cols] with rows*cols = %d (the columns of A).', n);
end
if ~isempty(opts.transform) && ~strcmp(penalty, 'l1')
    error('bandqr:sparse:transform', 'bandqr_sparse: transform applies to penalty ''l1''.');
end
nonnegative = logical(opts.nonnegative);
if ~isempty(opts.transform) && nonnegative
    error('bandqr:sparse:nonnegative', ...
          'bandqr_sparse: nonnegative applies to ''tv'', ''l2'' and ''l1'' without a transform (x >= 0 is not a bound on W*x).');
end
if ~isempty(opts.xtrue) && numel(opts.xtrue) ~= n
    error('bandqr:sparse:xtrue', 'bandqr_sparse: xtrue must have %d entries (the columns of A), not %d.', ...
          n, numel(opts.xtrue));
end
if ~isempty(opts.noise) && opts.tau * opts.noise >= norm(b)
    error('bandqr:sparse:noise', ...
          'bandqr_sparse: tau*noise = %.6g must be below norm(b) = %.6g; else x = 0 fits the data.', ...
          opts.tau * opts.noise, norm(b));
end
if ~isempty(opts.lambda) && ~isempty(opts.noise)
    error('bandqr:sparse:lambda', 'bandqr_sparse: give lambda or noise, not both.');
end
if strcmp(penalty, 'l2') && ~nonnegative && isempty(opts.transform)
    % No reweighting: one hybrid run is the answer (kept for uniformity).
end
finishing = logical(opts.exact) && ~nonnegative && (strcmp(penalty, 'l1') || ...
                                                  (strcmp(penalty, 'tv') && isempty(opts.imagesize)));
if isempty(opts.tol)
    % With the active set finishing x the outer steps need only find its
    % signs and lambda.
    opts.tol = 1e-3;
    if finishing
        opts.tol = 1e-2;
    end
end
kInner = opts.k;
if isempty(kInner)
    kInner = min([100, m, n]);
end
fixedLambda = ~isempty(opts.lambda);

D = penaltyOperator(penalty, n, opts.imagesize, opts.transform);
identity = penaltyOperator('l2', n, [], []);
xtrue = opts.xtrue(:);
outerMax = double(opts.outer);
history = zeros(outerMax, 7);               % mu lambda R residual inner change error
freeCount = zeros(outerMax, 1);
x = zeros(n, 1);
free = true(n, 1);
if nonnegative
    free = timesT(b) > 0;
end
epsilon = opts.epsilon;
estimate = [];                              % the noise estimated at the first step
if ~isempty(opts.noise) || fixedLambda
    opts.method = 'given';
end
mu = NaN;
feasible = false;                           % the active set's steps: block pivoting until it stalls
fewest = Inf;
stalls = 0;
stop = 'outer';
display = lower(opts.display);
for k = 1:outerMax
    % epsilon by continuation: 100 times the target at the second step,
    % 0.3 times the last at each step after, down to the target.
    current = epsilon;
    if k > 1 && ~isempty(epsilon)
        current = epsilon * max(1, 100 * 0.3 ^ (k - 2));
    end
    w = weights(penalty, D, x, k, current, nonnegative);
    if fixedLambda
        mu = muOf(penalty, opts.lambda);
    end
    Dk = D;
    if k == 1
        Dk = identity;                      % the first step: the hybrid's own l2 problem
    end
    [z, mu, inner, hinfo] = reweightedStep(times, timesT, b, Dk, w, free, fixedLambda, mu, kInner, ...
                                           stepMethod(opts, estimate), m, n);
    if isempty(estimate) && strcmp(opts.method, 'estimate') && hinfo.steps > 0
        % Wahba's estimate of the noise from the first step's GCV:
        % sigma^2 = rho^2/(m - t), G = rho^2/(m - t)^2.
        j = hinfo.best;
        estimate = sqrt(m * hinfo.rho(j) * sqrt(hinfo.G(j)));
        if ~(estimate > 0 && estimate < Inf)
            estimate = [];                  % (a data fit to rounding: the rule stays)
        end
    end
    lam = lambdaOf(penalty, mu);
    if k == 1 && isempty(epsilon) && ~strcmp(penalty, 'l2')
        epsilon = smoothing(D, z);
    end
    blocked = false;
    if nonnegative
        [z, free, blocked, count] = activeSetStep(x, z, free, times, timesT, b, D, penalty, lam, epsilon, ...
                                                  true, feasible);
        [feasible, fewest, stalls] = againstCycling(feasible, count, fewest, stalls);
    end
    change = norm(z - x) / max(norm(z), realmin);
    x = z;
    history(k, 1:6) = [mu, lam, penaltyValue(penalty, D, x, nonnegative), norm(times(x) - b), inner, change];
    if ~isempty(xtrue)
        history(k, 7) = norm(x - xtrue) / norm(xtrue);
    end
    freeCount(k) = nnz(free);
    if strcmp(display, 'iter')
        if k == 1
            fprintf('  outer          mu      lambda           R    residual  inner\n');
        end
        fprintf('%7d  %10.4g  %10.4g  %10.4g  %10.4g  %5d\n', k, history(k, 1:5));
    end
    if k > 1 && change < opts.tol && ~blocked && (current == epsilon || finishing)
        stop = 'tol';
        break;
    end
end
outer = k;
history = history(1:outer, :);
lambda = history(outer, 2);
finished = false;
polished = nonnegative;
gcv = [];
if nonnegative && strcmp(penalty, 'l1') && strcmp(opts.method, 'estimate') && lambda > 0
    % lambda by GCV of the constrained minimisers, then the KKT conditions.
    [lambda, x, gcv] = gcvChoice(x, times, timesT, b, D, lambda, epsilon, m);
    x = polish(x, x > 0, times, timesT, b, D, penalty, lambda, epsilon, kInner, opts, m, n);
elseif nonnegative
    % lambda frozen: the active set iterated to the KKT conditions.
    x = polish(x, free, times, timesT, b, D, penalty, lambda, epsilon, kInner, opts, m, n);
elseif finishing && lambda > 0
    [x, finished, exactKkt] = signedActiveSet(x, times, timesT, b, D, lambda, epsilon, m, false);
    polished = finished;
end
info = struct('penalty', penalty, 'nonnegative', nonnegative, 'epsilon', epsilon, ...
              'imagesize', double(opts.imagesize), 'outer', outer, 'stop', stop, ...
              'mu', history(:, 1), 'lambda', history(:, 2), 'R', history(:, 3), ...
              'residual', history(:, 4), 'inner', history(:, 5), 'change', history(:, 6));
info.exact = finished;
if ~isempty(gcv)
    info.gcvlambda = gcv(:, 1);
    info.gcv = gcv(:, 2);
end
if polished
    info.R(end) = penaltyValue(penalty, D, x, nonnegative);
    info.residual(end) = norm(times(x) - b);
end
if nonnegative
    info.free = freeCount(1:outer);
end
if ~isempty(xtrue)
    info.error = history(:, 7);
    info.error(end) = norm(x - xtrue) / norm(xtrue);
end
if finished
    info.kkt = exactKkt;
else
    info.kkt = kktResidual(x, times, timesT, b, D, penalty, lambda, epsilon, nonnegative);
end
if strcmp(display, 'final')
    fprintf('bandqr_sparse: %s, %d outer steps (stop ''%s''), lambda = %.4g, residual %.4g, KKT %.2g\n', ...
            penalty, outer, stop, lambda, info.residual(end), info.kkt);
end
end

% ---------------------------------------------------------------------------
% The penalty: D (a sparse stencil or a transform), R and its weights.

function D = penaltyOperator(penalty, n, imagesize, transform)
% D.times, D.timesT, D.kind ('identity', 'transform', 'gradient'), D.groups
% (for the isotropic gradient: the rows of the vertical and horizontal
% differences of a pixel are i and n + i).
D = struct('kind', 'identity', 'times', @(x) x, 'timesT', @(y) y, 'matrix', [], 'planar', false);
switch penalty
    case 'l1'
        if ~isempty(transform)
            W = transform{1};
            Wt = transform{2};
            D.kind = 'transform';
            D.times = @(x) bandqr_product(W, x, n, 'W(x)', 'in the transform', 'bandqr_sparse', 'transform');
            D.timesT = @(y) bandqr_product(Wt, y, n, 'Wt(y)', 'in the transform', 'bandqr_sparse', 'transform');
        end
    case 'tv'
        if isempty(imagesize)
            G = forwardDifference(n);
        else
            r = double(imagesize(1));
            c = double(imagesize(2));
            G = [kron(speye(c), forwardDifference(r)); kron(forwardDifference(c), speye(r))];
            D.planar = true;
        end
        D.kind = 'gradient';
        D.matrix = G;
        D.times = @(x) G * x;
        D.timesT = @(y) G' * y;
end
end

function G = forwardDifference(n)
% n-by-n: (G*x)(i) = x(i+1) - x(i), the last row zero (no difference across the edge).
G = spdiags([-ones(n, 1), ones(n, 1)], [0, 1], n, n);
G(n, n) = 0;
end

function a = magnitude(D, g)
% |g| of each group: a pixel's gradient for the isotropic TV, else |g(i)|.
if D.planar
    half = numel(g) / 2;
    a = sqrt(g(1:half) .^ 2 + g(half + 1:end) .^ 2);
else
    a = abs(g);
end
end

function w = weights(penalty, D, x, k, epsilon, nonnegative)
% The weights 1./phi(D*x) of the majoriser, a row of D each (1 at the first
% step, from x = 0, and for 'l2').
if k == 1 || strcmp(penalty, 'l2')
    w = ones(numel(x) * (1 + (k > 1 && D.planar)), 1);
    return;
end
a = magnitude(D, D.times(x));
if strcmp(penalty, 'l1') && nonnegative
    % sum(x) on x >= 0: x <= (x^2/x_k + x_k)/2.
    phi = max(a, epsilon);
else
    phi = sqrt(a .^ 2 + epsilon ^ 2);
end
w = 1 ./ phi;
if D.planar
    w = [w; w];
end
end

function epsilon = smoothing(D, x)
% The default epsilon: 1e-3 of the largest |g| of the first step's x.
epsilon = 1e-3 * max(magnitude(D, D.times(x)));
if ~(epsilon > 0)
    epsilon = 1;
end
end

function R = penaltyValue(penalty, D, x, nonnegative)
switch penalty
    case 'l2'
        R = norm(x) ^ 2;
    otherwise
        if nonnegative && strcmp(penalty, 'l1')
            R = sum(x);
        else
            R = sum(magnitude(D, D.times(x)));
        end
end
end

function mu = muOf(penalty, lambda)
% The hybrid's mu for lambda: lambda*R majorised by mu^2*||W^(1/2)*D*x||^2.
if strcmp(penalty, 'l2')
    mu = sqrt(lambda);
else
    mu = sqrt(lambda / 2);
end
end

function lambda = lambdaOf(penalty, mu)
if strcmp(penalty, 'l2')
    lambda = mu ^ 2;
else
    lambda = 2 * mu ^ 2;
end
end

function g = gradientOf(x, times, timesT, b, D, penalty, lambda, epsilon, nonnegative)
% The gradient of ||A*x - b||^2 + lambda*R_epsilon(x), R smoothed.
g = 2 * timesT(times(x) - b);
switch penalty
    case 'l2'
        g = g + 2 * lambda * x;
    case 'l1'
        if nonnegative
            g = g + lambda;
        elseif strcmp(D.kind, 'identity')
            g = g + lambda * x ./ sqrt(x .^ 2 + epsilon ^ 2);
        else
            y = D.times(x);
            g = g + lambda * D.timesT(y ./ sqrt(y .^ 2 + epsilon ^ 2));
        end
    otherwise
        y = D.times(x);
        phi = sqrt(magnitude(D, y) .^ 2 + epsilon ^ 2);
        if D.planar
            phi = [phi; phi];
        end
        g = g + lambda * D.timesT(y ./ phi);
end
end

function r = kktResidual(x, times, timesT, b, D, penalty, lambda, epsilon, nonnegative)
% ||g on the free entries, min(g, 0) where x = 0|| / ||2*A'*b||.
if isempty(epsilon)
    epsilon = 1;
end
g = gradientOf(x, times, timesT, b, D, penalty, lambda, epsilon, nonnegative);
if nonnegative
    atZero = x == 0;
    g(atZero) = min(g(atZero), 0);
end
r = norm(g) / max(norm(2 * timesT(b)), realmin);
end

% ---------------------------------------------------------------------------
% One reweighted problem on the free set, by the hybrid in standard form.

function o = stepMethod(opts, estimate)
% The hybrid's rule for an outer step: the one asked for; by default
% ('estimate') its default rule until the noise is estimated, then the
% discrepancy principle with the estimate.
o = struct('method', opts.method, 'noise', opts.noise, 'tau', opts.tau);
if strcmp(opts.method, 'estimate')
    o.method = 'wgcv';
    if ~isempty(estimate)
        o.method = 'discrepancy';
        o.noise = estimate;
    end
elseif ~isempty(opts.noise)
    o.method = 'discrepancy';
end
end

function [x, mu, inner, hinfo] = reweightedStep(times, timesT, b, D, w, free, fixedLambda, mu, kInner, o, m, n)
x = zeros(n, 1);
inner = 0;
hinfo = struct('steps', 0);
if ~any(free)
    return;
end
S = standardForm(times, timesT, b, D, sqrt(w), free, n);
if fixedLambda
    method = mu;
    extra = {'stop', 'change', 'stoptol', 1e-10};
    kInner = min([max(kInner, 300), m, S.rows]);
elseif strcmp(o.method, 'discrepancy')
    method = 'discrepancy';
    extra = {'noise', o.noise, 'tau', o.tau};
    if o.tau * o.noise >= norm(S.b)
        % The free set's null space already fits the data to the target.
        x = S.back(zeros(S.rows, 1));
        return;
    end
else
    method = o.method;
    extra = {};
end
if norm(S.b) == 0
    x = S.back(zeros(S.rows, 1));
    return;
end
kInner = min([kInner, S.rows, m]);
[y, muRun, hinfo] = hybridQuietly(S.op, S.b, kInner, method, extra);
if ~fixedLambda && (muRun > 0 || isnan(mu))
    % (A discrepancy the free set cannot attain gives mu = 0: the last mu
    % stays.)
    mu = muRun;
end
inner = hinfo.steps;
x = S.back(y);
end

function [y, mu, info] = hybridQuietly(op, b, k, method, extra)
% The hybrid's warnings of a flat or edge choice are the outer loop's own
% concern: at an intermediate weight they say little.
state = warning('off', 'bandqr:hybrid:flat');
state2 = warning('off', 'bandqr:hybrid:edge');
cleanup = onCleanup(@() warning([state, state2]));
[y, mu, info] = bandqr_hybrid(op, b, k, method, extra{:});
end

function S = standardForm(times, timesT, b, D, s, free, n)
% minimise ||A_F*x_F - b||^2 + mu^2*||diag(s)*D_F*x_F||^2 as a standard-form
% problem in ybar: x_F = xN + L_A^+*ybar, L = diag(s)*D_F.  S.op is a
% handle afun(y, flag), S.b its data, S.back(ybar) the x of n entries.
scatter = @(v) scatterInto(v, free, n);
AF = @(v) times(scatter(v));
AFt = @(u) gatherFrom(timesT(u), free);
switch D.kind
    case 'identity'
        sF = s(free);
        Lplus = @(y) y ./ sF;
        LplusT = @(z) z ./ sF;
        rows = nnz(free);
        nullity = false;
    case 'transform'
        Lplus = @(y) D.timesT(y ./ s);
        LplusT = @(z) D.times(z) ./ s;
        rows = n;
        nullity = false;
    otherwise
        G = D.matrix(:, free);
        WG = spdiags(s, 0, numel(s), numel(s)) * G;
        M = WG' * WG;
        nullity = all(free);
        if nullity
            % The constants are its null space: pin one entry.
            M(1, 1) = M(1, 1) + max(full(max(diag(M))), realmin);
        end
        [R, flag, P] = chol(M);
        if flag ~= 0
            error('bandqr:sparse:weights', 'bandqr_sparse: the weighted Laplacian is not positive definite.');
        end
        solve = @(v) P * (R \ (R' \ (P' * v)));
        if nullity
            Lplus = @(y) centre(solve(WG' * y));
            LplusT = @(z) WG * solve(centre(z));
        else
            Lplus = @(y) solve(WG' * y);
            LplusT = @(z) WG * solve(z);
        end
        rows = size(G, 1);
end
if nullity
    a = AF(ones(nnz(free), 1));
    q = a / norm(a);
    project = @(u) u - q * (q' * u);
    c = (q' * b) / norm(a);
    S.b = project(b);
    S.op = @(v, flag) applyStandard(v, flag, @(y) project(AF(Lplus(y))), @(u) LplusT(AFt(project(u))));
    S.back = @(y) scatter(c + weightedPart(Lplus(y), AF, q, a));
else
    S.b = b;
    S.op = @(v, flag) applyStandard(v, flag, @(y) AF(Lplus(y)), @(u) LplusT(AFt(u)));
    S.back = @(y) scatter(Lplus(y));
end
S.rows = rows;
end

function z = weightedPart(z, AF, q, a)
% L_A^+*y from z = L^+*y: z less its A-weighted part along the constants.
z = z - (q' * AF(z)) / norm(a);
end

function y = applyStandard(v, flag, forward, adjoint)
if strcmp(flag, 'transp')
    y = adjoint(v);
else
    y = forward(v);
end
end

function z = centre(z)
z = z - mean(z);
end

function x = scatterInto(v, free, n)
x = zeros(n, 1);
x(free) = v;
end

function v = gatherFrom(x, free)
v = x(free);
end

% ---------------------------------------------------------------------------
% x >= 0: the active set.

function [x, free, changed, count] = activeSetStep(x, z, free, times, timesT, b, D, penalty, lambda, ...
                                                   epsilon, identify, feasible)
% From the feasible x and the free set's minimiser z.  Block principal
% pivoting (Judice and Pires): x = z, its negative entries leave the free
% set for zero, and entries at zero whose gradient points inwards enter it
% (with IDENTIFY, entries below epsilon whose gradient points outwards are
% fixed at zero too).  With FEASIBLE, Lawson and Hanson's step instead
% where z < 0 somewhere: x + t*(z - x) to the first bound, the entries it
% reaches fixed at zero, which cannot cycle.  At a fixed point z >= 0 on
% the free set and the gradient >= 0 off it: the KKT conditions of the
% constrained problem.  COUNT is the entries that changed sides.
leaving = free & z < 0;
if feasible && any(leaving)
    ratio = x(leaving) ./ (x(leaving) - z(leaving));
    t = min(ratio);
    index = find(leaving);
    hit = index(ratio <= t);
    x = x + t * (z - x);
    x(hit) = 0;
    x(x < 0 | ~free) = 0;
    free(hit) = false;
    changed = true;
    count = numel(hit);
    return;
end
x = z;
x(~free) = 0;
x(leaving) = 0;
if isempty(epsilon)
    epsilon = 1;
end
g = gradientOf(x, times, timesT, b, D, penalty, lambda, epsilon, true);
tiny = identify & free & x > 0 & x < epsilon & g > 0;
x(tiny) = 0;
entering = ~free & g < 0;
newFree = (free & ~leaving & ~tiny) | entering;
count = nnz(newFree ~= free);
changed = count > 0;
free = newFree;
end

function [feasible, fewest, stalls] = againstCycling(feasible, count, fewest, stalls)
% Block pivoting may cycle: after three steps without fewer changes than
% the fewest so far, the steps are Lawson and Hanson's from then on.
if count < fewest
    fewest = count;
    stalls = 0;
else
    stalls = stalls + 1;
end
feasible = feasible || stalls >= 3;
end

function [x, converged, kkt, cache] = signedActiveSet(x, times, timesT, b, D, lambda, epsilon, m, nonnegative, ...
                                                      cache)
% lambda fixed: the exact minimiser of ||A*x - b||^2 + lambda*sum|z_i| from
% the reweighted steps' x, by an active set on the signs of z (after the
% feature-sign search of Lee, Battle, Raina and Ng), started from
% startingSigns(z).  On the nonzero entries, whose signs theta make the
% penalty lambda*theta'*z, the quadratic's minimiser w from the columns of
% B = A*x(z) on the set (QR with column pivoting, updated where one column
% enters by Gram-Schmidt twice, an entering column dependent to 1e-8 on the
% others kept out); where w changes no sign it is
% z, else w with the entries that changed sign at zero where that lowers
% the objective, else the step to the first of them, which never raises
% it.  With no sign changed, of the zero entries whose gradient exceeds
% lambda the largest enters with the sign that lowers the objective.  Ends
% when none enters; after 200 rounds, where a column already in the set is
% dependent on the others, or if the objective is not below x's, x itself.
% With NONNEGATIVE ('l1', z = x >= 0) only positive signs: an entry enters
% where g < -lambda, and one that reaches zero leaves.  CACHE (optional):
% B's columns by entry (columns, slot), kept between calls on the same B.
n = numel(x);
pen = true(n, 1);
switch D.kind
    case 'identity'
        toX = @(v) v;
        toZ = @(v) v;
        toXT = @(v) v;
    case 'transform'
        toX = D.timesT;
        toZ = D.times;
        toXT = D.times;
    otherwise
        toX = @(v) cumsum(v);
        toZ = @(v) [v(1); diff(v)];
        toXT = @(v) flipud(cumsum(flipud(v)));
        pen(1) = false;
end
B = @(v) times(toX(v));
Bt = @(u) toXT(timesT(u));
f = @(v) sum((B(v) - b) .^ 2) + lambda * sum(abs(v(pen)));
z0 = toZ(x);
z = startingSigns(z0, pen, epsilon, strcmp(D.kind, 'gradient'));
if nargin < 10 || isempty(cache)
    cache = struct('columns', zeros(m, 0), 'slot', zeros(n, 1));  % B's columns, slot(i) of entry i
end
solved = false;
converged = false;
basis = [];                                 % the last factorisation's: Q*R = B(:, basis)
top = 0;
for round = 1:200
    theta = sign(z) .* pen;
    on = z ~= 0 | ~pen;
    entered = 0;
    if solved
        g = 2 * Bt(B(z) - b);
        if nonnegative
            entering = pen & z == 0 & -g > lambda * (1 + 1e-10);
        else
            entering = pen & z == 0 & abs(g) > lambda * (1 + 1e-10);
        end
        if ~any(entering)
            converged = true;
            break;
        end
        % The largest alone (the entries of z are near dependent: a block
        % of them would make the set's columns so).
        [~, i] = max(abs(g) .* entering);
        theta(i) = -sign(g(i));
        if ~isempty(basis) && isequal(find(on), sort(basis))
            entered = i;
        end
        on(i) = true;
    end
    index = find(on);
    for i = index(cache.slot(index) == 0)'
        e = zeros(n, 1);
        e(i) = 1;
        cache.columns(:, end + 1) = B(e);
        cache.slot(i) = size(cache.columns, 2);
    end
    if entered > 0
        % One column more: Gram-Schmidt twice against Q; within 1e-8 of
        % their span it stays out (at zero).
        c = cache.columns(:, cache.slot(entered));
        h = Q' * c;
        v = c - Q * h;
        h2 = Q' * v;
        v = v - Q * h2;
        r = norm(v);
        top = max(top, norm(c));
        if r > 1e-8 * top
            basis = [basis; entered];
            Q = [Q, v / r];
            R = [R, h + h2; zeros(1, size(R, 2)), r];
        end
        keep = basis;
    else
        [Q, R, order] = qr(cache.columns(:, cache.slot(index)), 0);
        d = abs(diag(R));
        rank = 0;
        if ~isempty(d)
            rank = nnz(d > 1e-8 * d(1));
        end
        % An entering column within 1e-8 of the span of the others stays out
        % (at zero); any other such column ends the search.
        out = index(order(rank + 1:end));
        if any(z(out) ~= 0) || any(~pen(out))
            break;
        end
        keep = index(order(1:rank));
        Q = Q(:, 1:rank);
        R = R(1:rank, 1:rank);
        basis = keep(:);
        top = 0;
        if ~isempty(d)
            top = d(1);
        end
    end
    on = false(n, 1);
    on(keep) = true;
    w = zeros(n, 1);
    w(keep) = R \ (Q' * b - lambda / 2 * (R' \ theta(keep)));
    crossing = on & pen & theta .* w <= 0;
    solved = ~any(crossing);
    if solved
        z = w;
        continue;
    end
    both = w;
    both(crossing) = 0;
    step = z ~= 0 & crossing;
    if any(step)
        ratio = z(step) ./ (z(step) - w(step));
        t = min(ratio);
        first = z + t * (w - z);
        where = find(step);
        first(where(ratio <= t)) = 0;
        first(crossing & z == 0) = 0;
        if f(both) < f(z)
            z = both;
        else
            z = first;
        end
    else
        z = both;
    end
end
kkt = [];
if converged && f(z) < f(z0)
    x = toX(z);
    % The optimality residual: g + lambda*sign(z) on the nonzero entries,
    % the excess of |g| over lambda on the zero ones, relative to ||2*B'*b||.
    g = 2 * Bt(B(z) - b);
    v = g + lambda * sign(z) .* pen;
    zero = pen & z == 0;
    v(zero) = sign(g(zero)) .* max(abs(g(zero)) - lambda, 0);
    if nonnegative
        v(zero) = min(g(zero) + lambda, 0);
    end
    kkt = norm(v) / max(norm(2 * Bt(b)), realmin);
else
    converged = false;
end
end

function [lambda, x, gcv] = gcvChoice(x, times, timesT, b, D, lambda, epsilon, m)
% lambda for 'l1' with x >= 0 by GCV of the constrained minimisers:
% G(lambda) = ||A*x_lambda - b||^2/(m - df)^2, df the positive entries of
% x_lambda (the degrees of freedom of a nonnegative l1 fit), on a log grid
% of four a decade from 10^0.5*lambda down to 1e-3*lambda (lambda the outer
% steps'), each x_lambda by the active set on positive signs from the last;
% the descent ends three points past the smallest G.  GCV holds the grid's
% lambda so far and G on them; the first of equal G wins.
grid = lambda * 10 .^ ((2:-1:-12)' / 4);
G = Inf(numel(grid), 1);
start = x;
since = 0;
bestG = Inf;
cache = [];
used = numel(grid);
for j = 1:numel(grid)
    if since == 3
        used = j - 1;
        break;
    end
    [start, ~, ~, cache] = signedActiveSet(start, times, timesT, b, D, grid(j), epsilon, m, true, cache);
    df = nnz(start > 0);
    if df < m
        G(j) = sum((times(start) - b) .^ 2) / (m - df) ^ 2;
    end
    if G(j) < bestG
        bestG = G(j);
        lambda = grid(j);
        x = start;
        since = 0;
    else
        since = since + 1;
    end
end
gcv = [grid(1:used), G(1:used)];
end

function z = startingSigns(z, pen, epsilon, runs)
% The active set's first z: entries below max(epsilon, 1e-2*max|z|) at
% zero; with RUNS (differences), each run of neighbouring entries of one
% sign gathered into its largest entry, as one jump.
a = abs(z);
z(pen & a < max(epsilon, 1e-2 * max([a(pen); 0]))) = 0;
if ~runs
    return;
end
s = sign(z) .* pen;
n = numel(z);
i = 1;
while i <= n
    if s(i) == 0
        i = i + 1;
        continue;
    end
    j = i;
    while j + 1 <= n && s(j + 1) == s(i)
        j = j + 1;
    end
    if j > i
        [~, k] = max(abs(z(i:j)));
        total = sum(z(i:j));
        z(i:j) = 0;
        z(i + k - 1) = total;
    end
    i = j + 1;
end
end

function x = polish(x, free, times, timesT, b, D, penalty, lambda, epsilon, kInner, opts, m, n)
% lambda fixed: the active set iterated until the KKT conditions hold to
% 1e-7 (or 100 rounds), no entry fixed for being small.  For 'l2' and
% 'l1' the objective is quadratic on the free set, ||A_F*x_F - b||^2 +
% lambda*(x_F'*x_F or sum(x_F)), whose minimiser conjugate gradients find;
% for 'tv' a reweighted step at the fixed lambda (lagged diffusivity,
% linear convergence).
feasible = false;
fewest = Inf;
stalls = 0;
for round = 1:100
    if kktResidual(x, times, timesT, b, D, penalty, lambda, epsilon, true) <= 1e-7
        return;
    end
    if strcmp(penalty, 'tv')
        w = weights(penalty, D, x, 2, epsilon, true);
        z = reweightedStep(times, timesT, b, D, w, free, true, muOf(penalty, lambda), kInner, ...
                           struct('method', 'given'), m, n);
    else
        z = freeSetSolve(x, free, times, timesT, b, penalty, lambda, n);
    end
    [x, free, ~, count] = activeSetStep(x, z, free, times, timesT, b, D, penalty, lambda, epsilon, false, ...
                                        feasible);
    [feasible, fewest, stalls] = againstCycling(feasible, count, fewest, stalls);
end
end

function z = freeSetSolve(x, free, times, timesT, b, penalty, lambda, n)
% The minimiser on the free set of the quadratic objective, by conjugate
% gradients on its normal equations H*x_F = c, H = A_F'*A_F (+ lambda*I),
% started from x and iterated to a relative residual of 1e-12.
H = @(v) hessian(v, free, times, timesT, penalty, lambda, n);
c = timesT(b);
c = c(free);
if strcmp(penalty, 'l1')
    c = c - lambda / 2;
end
z = x(free);
r = c - H(z);
p = r;
rr = r' * r;
target = 1e-24 * (c' * c);
for it = 1:max(10 * numel(z), 100)
    if rr <= target
        break;
    end
    Hp = H(p);
    curvature = p' * Hp;
    if ~(curvature > 0)
        break;                              % H singular along p: z minimises on the rest
    end
    alpha = rr / curvature;
    z = z + alpha * p;
    r = r - alpha * Hp;
    rrNew = r' * r;
    p = r + (rrNew / rr) * p;
    rr = rrNew;
end
z = scatterInto(z, free, n);
end

function y = hessian(v, free, times, timesT, penalty, lambda, n)
y = timesT(times(scatterInto(v, free, n)));
y = y(free);
if strcmp(penalty, 'l2')
    y = y + lambda * v;
end
end
