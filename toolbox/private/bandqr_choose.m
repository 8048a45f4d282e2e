function [mu, info] = bandqr_choose(caller, gamma, delta, b, lower, method, o, refine, strict, lean)
%BANDQR_CHOOSE  Choose mu on a bidiagonal problem by a rule, on a grid then refined.
%   [MU, INFO] = BANDQR_CHOOSE(CALLER, GAMMA, DELTA, B, LOWER, METHOD, O,
%   REFINE, STRICT) evaluates, in one call of the sweep module, rho(mu),
%   eta(mu), t(mu), m - t(mu) and d(eta^2)/d(mu) at mu = 0 and on the
%   log-spaced grid of O.points values in O.range (or, where O.range is
%   empty, from eps*s to s, s = max|gamma| + max|delta| >= ||B||_2), and
%   picks the grid's best point for METHOD:
%
%     'gcv'          the smallest G = rho^2/((m - w*mB) + w*(mB - t))^2,
%                    m = O.rows, w = O.weight, mB the rows of B (the
%                    denominator m - w*t formed without cancellation; NaN
%                    where it is not positive);
%     'lcurve'       the largest curvature of (log rho, log eta) among its
%                    interior local maxima (the largest of all where there
%                    is none), among the points where the curve moves: a
%                    point whose speed |d(log rho, log eta)/d(log mu)| is
%                    below 1/100 of the grid's largest is left out, since
%                    where the curve stalls (mu below the smallest singular
%                    value of a lower B, or in a gap of the singular values)
%                    it is nearly a point, whose curvature means nothing;
%                    the curvature that falls off from such a stall towards
%                    the corner is no local maximum;
%     'discrepancy'  the largest grid mu with rho <= O.target, the bracket
%                    of the root of rho(mu) = O.target.
%
%   A minimum or maximum at the first or last point searched is reported
%   as it is, with INFO.edge true and no refinement.  Otherwise, with
%   REFINE, the point is refined: GCV and the L-curve by fminbnd in log mu
%   between the two neighbours, the discrepancy by safeguarded Newton in
%   log mu on log(rho(mu)/target), whose derivative is
%   U = d(log rho)/d(log mu) = -mu^3*dEta2/(2*rho^2).  A discrepancy root
%   outside the grid is bracketed by steps of a factor 100 beyond it
%   (INFO.edge true).  Each refinement step is one sweep call for one mu.
%
%   With STRICT, a target outside [rho(0), norm(b)) raises
%   bandqr:<CALLER>:noise; without, a target below rho(0) gives mu = 0 and
%   INFO.unattained true.  The caller has checked its arguments.
%
%   With LEAN (and REFINE false), INFO has only the fields chosen,
%   rhoChosen, etaChosen, edge and unattained, where the choice lies on the
%   grid, as bandqr_hybrid's steps need them: the same choice, without the
%   cost of the whole INFO at every step.

% SPDX-License-Identifier: BSD-3-Clause

b = b(:);
n = numel(gamma);
mB = n + lower;
if isempty(o.range)
    % ||B||_2 <= ||diag(gamma)|| + ||diag(delta)|| <= 2*||B||_2.
    s = max(abs(gamma)) + max([abs(delta(:)); 0]);
    range = [eps * s, s];
else
    range = o.range;
end
P = o.points;
grid = 10 .^ linspace(log10(range(1)), log10(range(2)), P)';
grid([1 P]) = range;
if nargin > 9 && lean && ~refine && ~strcmp(method, 'discrepancy')
    % A step of bandqr_hybrid: the grid's pick alone, in as few statements
    % as it takes (in Octave each costs microseconds, the step's sweep some
    % hundred).  mu = 0 is not needed here; the other lanes' values do not
    % depend on it.
    if lower
        [~, rho, eta, ~, dEta2, rT] = lowerBandTikhonov(gamma, delta, b, grid, [], 0);
    else
        [~, rho, eta, ~, dEta2, rT] = upperBandTikhonov(gamma, delta, b, grid, [], 0);
    end
    [G, kappa, speed] = derived(grid, rho, eta, dEta2, rT, mB, o, method);
    if strcmp(method, 'gcv')
        values = G;
        valid = isfinite(values);
    else
        values = -kappa;
        valid = isfinite(values) & isfinite(speed);
        valid = valid & speed >= max(speed(valid)) / 100;
    end
    [i, ~, ~, edge] = pick(values, valid, ~strcmp(method, 'gcv'));
    mu = grid(i);
    info = struct('chosen', mu, 'rhoChosen', rho(i), 'etaChosen', eta(i), 'edge', edge, 'unattained', false);
    return;
end
[rho, eta, t, dEta2, rT] = sweep(gamma, delta, b, lower, [0; grid]);
if nargin > 9 && lean && ~refine
    [G, kappa, speed] = derived([0; grid], rho, eta, dEta2, rT, mB, o, method);
else
    [G, kappa, speed] = derived([0; grid], rho, eta, dEta2, rT, mB, o, 'all');
end
rho0 = rho(1);
% The grid without mu = 0.
at = 2:P + 1;
switch method
    case 'gcv'
        values = G(at);
        valid = isfinite(values);
    case 'lcurve'
        values = -kappa(at);
        moving = speed(at);
        valid = isfinite(values) & isfinite(moving);
        valid = valid & moving >= max(moving(valid)) / 100;
    otherwise
        values = [];
end
if nargin > 9 && lean && ~refine
    if isempty(values)
        % The discrepancy: mu = 0 where rho(0) is above the target, else
        % the grid's bracket where there is one.
        if o.target < rho0
            info = struct('chosen', 0, 'rhoChosen', rho0, 'etaChosen', eta(1), 'edge', false, 'unattained', true);
            mu = 0;
            return;
        end
        i = find(rho(at) <= o.target, 1, 'last');
        edge = isempty(i) || i == P;
    else
        [i, ~, ~, edge] = pick(values, valid, strcmp(method, 'lcurve'));
    end
    if ~edge || ~isempty(values)
        mu = grid(i);
        info = struct('chosen', mu, 'rhoChosen', rho(i + 1), 'etaChosen', eta(i + 1), 'edge', edge, ...
                      'unattained', false);
        return;
    end
end
info = struct('method', method, 'mu', grid, 'rho', rho(at), 'eta', eta(at), 'trace', t(at), ...
              'residualTrace', rT(at), 'gcv', G(at), 'curvature', kappa(at), 'discrepancy', [], ...
              'chosen', NaN, 'rhoChosen', NaN, 'etaChosen', NaN, 'gcvChosen', NaN, ...
              'curvatureChosen', NaN, 'index', NaN, 'edge', false, 'unattained', false, ...
              'how', '', 'evaluations', 0, 'rows', o.rows, 'weight', o.weight, 'target', o.target, ...
              'rho0', rho0);
if ~isempty(o.target)
    info.discrepancy = info.rho - o.target;
end
switch method
    case 'gcv'
        [mu, info] = extremum(info, @(v) v.gcv, gamma, delta, b, lower, mB, o, values, valid, 1, refine, false);
    case 'lcurve'
        [mu, info] = extremum(info, @(v) v.curvature, gamma, delta, b, lower, mB, o, values, valid, -1, ...
                              refine, true);
    otherwise
        at0 = struct('rho', rho(1), 'eta', eta(1), 'gcv', G(1), 'curvature', kappa(1));
        [mu, info] = discrepancy(caller, info, gamma, delta, b, lower, mB, o, refine, strict, at0);
end
end

function [i, best, candidates, edge] = pick(values, valid, interior)
% The smallest valid value, or with INTERIOR the smallest interior local
% minimum among the valid values where there is one; EDGE when it is the
% first or last valid point.
candidates = find(valid);
if isempty(candidates)
    error('bandqr:choose:none', 'no grid point has a finite value of the rule.');
end
v = values(candidates);
[~, best] = min(v);
if interior
    inside = [false; v(2:end - 1) < v(1:end - 2) & v(2:end - 1) <= v(3:end); false];
    if any(inside)
        local = find(inside);
        [~, which] = min(v(local));
        best = local(which);
    end
end
i = candidates(best);
edge = best == 1 || best == numel(candidates);
end

function [rho, eta, t, dEta2, rT] = sweep(gamma, delta, b, lower, mu)
if lower
    [~, rho, eta, t, dEta2, rT] = lowerBandTikhonov(gamma, delta, b, mu, [], 0);
else
    [~, rho, eta, t, dEta2, rT] = upperBandTikhonov(gamma, delta, b, mu, [], 0);
end
end

function [G, kappa, speed] = derived(mu, rho, eta, dEta2, rT, mB, o, which)
% The GCV function and the L-curve's curvature, as bandqr_tikhonov forms
% the curvature: U = d(log rho)/d(log mu), V = -d(log eta)/d(log mu).
% WHICH 'gcv' or 'lcurve' computes that one only (the other is empty),
% 'all' both, and another rule's name neither.
G = [];
kappa = [];
speed = [];
if any(strcmp(which, {'gcv', 'all'}))
    w = o.weight;
    denominator = (o.rows - w * mB) + w * rT;
    G = rho .^ 2 ./ denominator .^ 2;
    G(~(denominator > 0)) = NaN;
end
if ~any(strcmp(which, {'lcurve', 'all'}))
    return;
end
a = -mu .* dEta2 / 2;
U = a .* (mu ./ rho) .^ 2;
V = a ./ eta .^ 2;
h = hypot(U, V);
kappa = 2 * (U ./ h) .* (V ./ h) .* (1 - U - V) ./ h;
speed = h;
end

function rho = rhoAt(gamma, delta, b, lower, mu)
rho = sweep(gamma, delta, b, lower, mu);
end

function v = evaluate(gamma, delta, b, lower, mB, o, mu)
% Everything at one mu.
[v.rho, v.eta, v.t, v.dEta2, v.rT] = sweep(gamma, delta, b, lower, mu);
[v.gcv, v.curvature] = derived(mu, v.rho, v.eta, v.dEta2, v.rT, mB, o, 'all');
end

function [mu, info] = extremum(info, field, gamma, delta, b, lower, mB, o, values, valid, sense, refine, interior)
% The grid's choice by pick (VALUES = SENSE*FIELD(INFO): smallest GCV,
% largest curvature), refined by fminbnd in log mu between its neighbours.
[i, best, candidates, edge] = pick(values, valid, interior);
mu = info.mu(i);
info.index = i;
info.edge = edge;
if info.edge
    info.how = 'edge of the grid (not refined)';
elseif ~refine
    info.how = 'grid';
else
    s = log(info.mu(i));
    left = log(info.mu(candidates(best - 1))) - s;
    right = log(info.mu(candidates(best + 1))) - s;
    objective = @(x) sense * field(evaluate(gamma, delta, b, lower, mB, o, exp(s + x)));
    [x, fx, ~, output] = fminbnd(objective, left, right, optimset('TolX', 1e-10, 'Display', 'off'));
    info.evaluations = output.funcCount;
    if fx <= values(i)
        mu = exp(s + x);
        info.how = 'grid, refined by fminbnd';
    else
        info.how = 'grid (fminbnd found nothing better)';
    end
end
info = chosen(info, mu, gamma, delta, b, lower, mB, o);
end

function [mu, info] = discrepancy(caller, info, gamma, delta, b, lower, mB, o, refine, strict, at0)
% The root of rho(mu) = target: rho grows from rho(0) to norm(b) as mu
% goes from 0 to infinity.
target = o.target;
rho0 = info.rho0;
if ~isfinite(rho0)                   % a singular R at mu = 0
    rho0 = min(info.rho);
end
bnorm = norm(b);
if target < rho0 || target >= bnorm
    if strict || target >= bnorm
        short = regexprep(caller, '^bandqr_', '');
        error(['bandqr:' short ':noise'], ...
              ['%s: tau*noise = %.6g is outside [rho(0), norm(b)) = [%.6g, %.6g), the residual norms ' ...
               'that a mu attains; no mu meets the discrepancy principle.'], caller, target, rho0, bnorm);
    end
    mu = 0;
    info.unattained = true;
    info.how = 'mu = 0: rho(0) is above tau*noise';
    info = chosen(info, mu, gamma, delta, b, lower, mB, o, at0);
    return;
end
P = numel(info.mu);
i = find(info.rho <= target, 1, 'last');
info.index = i;
count = 0;
if isempty(i) || i == P
    % The root lies beyond the grid: step out by factors of 100.
    info.edge = true;
    info.index = NaN;
    if isempty(i)
        hi = info.mu(1);
        rhoHi = info.rho(1);
        lo = hi / 100;
        rhoLo = rhoAt(gamma, delta, b, lower, lo);
        count = 1;
        while rhoLo > target && lo > 1e4 * realmin && count < 200
            hi = lo;
            rhoHi = rhoLo;
            lo = lo / 100;
            rhoLo = rhoAt(gamma, delta, b, lower, lo);
            count = count + 1;
        end
    else
        lo = info.mu(P);
        rhoLo = info.rho(P);
        hi = lo * 100;
        rhoHi = rhoAt(gamma, delta, b, lower, hi);
        count = 1;
        while rhoHi <= target && hi < realmax / 1e4 && count < 200
            lo = hi;
            rhoLo = rhoHi;
            hi = hi * 100;
            rhoHi = rhoAt(gamma, delta, b, lower, hi);
            count = count + 1;
        end
    end
else
    lo = info.mu(i);
    rhoLo = info.rho(i);
    hi = info.mu(i + 1);
    rhoHi = info.rho(i + 1);
end
mu = lo;
info.how = 'grid: the largest mu with rho <= tau*noise';
if info.edge
    info.how = 'beyond the grid: the largest mu tried with rho <= tau*noise';
end
if refine && rhoLo < target && rhoHi > target
    % Safeguarded Newton in s = log(mu) on f(s) = log(rho/target), with
    % f(sLo) < 0 < f(sHi); a step that leaves the bracket is a bisection.
    sLo = log(lo);
    sHi = log(hi);
    fLo = log(rhoLo / target);
    fHi = log(rhoHi / target);
    s = sLo - fLo * (sHi - sLo) / (fHi - fLo);
    for iteration = 1:100
        v = evaluate(gamma, delta, b, lower, mB, o, exp(s));
        count = count + 1;
        f = log(v.rho / target);
        if f == 0
            break;
        elseif f < 0
            sLo = s;
        else
            sHi = s;
        end
        m = exp(s);
        U = (-m * v.dEta2 / 2) * (m / v.rho) ^ 2;
        next = s - f / U;
        if ~(next > sLo && next < sHi)
            next = (sLo + sHi) / 2;
        end
        step = abs(next - s);
        s = next;
        if step <= 4 * eps * max(1, abs(s)) || sHi - sLo <= 4 * eps * max(1, abs(s))
            break;
        end
    end
    mu = exp(s);
    info.how = [info.how ', refined by safeguarded Newton'];
elseif rhoLo == target
    info.how = [info.how ' (exact)'];
end
info.evaluations = count;
info = chosen(info, mu, gamma, delta, b, lower, mB, o);
end

function info = chosen(info, mu, gamma, delta, b, lower, mB, o, at0)
% The rule's point: taken from the grid where mu is on it, else evaluated.
info.chosen = mu;
if nargin > 8
    v = at0;
elseif ~isnan(info.index) && info.mu(info.index) == mu
    i = info.index;
    v = struct('rho', info.rho(i), 'eta', info.eta(i), 'gcv', info.gcv(i), 'curvature', info.curvature(i));
else
    v = evaluate(gamma, delta, b, lower, mB, o, mu);
end
info.rhoChosen = v.rho;
info.etaChosen = v.eta;
info.gcvChosen = v.gcv;
info.curvatureChosen = v.curvature;
end
