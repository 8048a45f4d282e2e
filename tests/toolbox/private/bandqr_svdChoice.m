function mu = bandqr_svdChoice(method, sv, beta, m, info, options)
% The rule from the singular values: the extremum on the grid of info, away
% from the singular values' range only for the L-curve (mu >= the smallest
% singular value), refined by fminbnd; the discrepancy's root by fzero.
% 'optimal' needs options 'xcoef' (V'*x_true) and 'outside' (the part of
% ||x_true||^2 outside span(V)); 'wgcv' takes the weight of options (the
% adaptive weight, computed by the caller).

% SPDX-License-Identifier: BSD-3-Clause

opts = struct('noise', [], 'tau', 1, 'weight', 1, 'xcoef', [], 'outside', 0);
for k = 1:2:numel(options)
    opts.(options{k}) = options{k + 1};
end
grid = info.mu;
s = log(grid);
settings = optimset('TolX', 1e-12, 'Display', 'off');
field = @(mu, name) svdField(sv, beta, m, mu, opts, name);
switch method
    case 'discrepancy'
        target = opts.tau * opts.noise;
        rho = field(grid, 'rho');
        i = find(rho <= target, 1, 'last');
        f = @(x) log(field(exp(x), 'rho') / target);
        if isempty(i)
            % Below the grid: steps of 100 down to a bracket.
            lo = s(1);
            for step = 1:60
                if f(lo) <= 0
                    break;
                end
                lo = lo - log(100);
            end
            bracket = [lo, s(1)];
        else
            bracket = s([i, i + 1]);
        end
        mu = exp(fzero(f, bracket, optimset('TolX', 1e-15)));
        return;
    case {'gcv', 'wgcv', 'modgcv'}
        name = 'gcv';
        sense = 1;
        allowed = true(size(grid));
    case 'optimal'
        name = 'error';
        sense = 1;
        allowed = true(size(grid));
    otherwise
        name = 'curvature';
        sense = -1;
        allowed = grid >= min(sv);
end
values = field(grid, name);
candidates = find(allowed);
[~, best] = min(sense * values(candidates));
i = candidates(best);
f = @(x) sense * field(exp(s(i) + x), name);
mu = exp(s(i) + fminbnd(f, s(i - 1) - s(i), s(i + 1) - s(i), settings));
end

function v = svdField(sv, beta, m, mu, opts, name)
if strcmp(name, 'error')
    % ||x(mu) - x_true||^2 in the coordinates of V.
    mu = mu(:)';
    x = sv .* beta(1:numel(sv)) ./ (sv .^ 2 + mu .^ 2);
    v = (sum((x - opts.xcoef(:)) .^ 2, 1) + opts.outside)';
    return;
end
c = bandqr_svdCurves(sv, beta, m, mu, opts.weight);
v = c.(name);
end
