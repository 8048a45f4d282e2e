function mu = bandqr_svdChoice(method, sv, beta, m, info, options)
% The rule from the singular values: the extremum on the grid of info, away
% from the singular values' range only for the L-curve (mu >= the smallest
% singular value), refined by fminbnd; the discrepancy's root by fzero.

% SPDX-License-Identifier: BSD-3-Clause

opts = struct('noise', [], 'tau', 1, 'weight', 1);
for k = 1:2:numel(options)
    opts.(options{k}) = options{k + 1};
end
grid = info.mu;
c = bandqr_svdCurves(sv, beta, m, grid, opts.weight);
s = log(grid);
settings = optimset('TolX', 1e-12, 'Display', 'off');
switch method
    case 'discrepancy'
        target = opts.tau * opts.noise;
        i = find(c.rho <= target, 1, 'last');
        f = @(x) log(svdField(sv, beta, m, exp(x), opts.weight, 'rho') / target);
        mu = exp(fzero(f, s([i, i + 1]), optimset('TolX', 1e-15)));
        return;
    case 'gcv'
        values = c.gcv;
        sense = 1;
        allowed = true(size(grid));
    otherwise
        values = c.curvature;
        sense = -1;
        allowed = grid >= min(sv);
end
candidates = find(allowed);
[~, best] = min(sense * values(candidates));
i = candidates(best);
f = @(x) sense * svdField(sv, beta, m, exp(s(i) + x), opts.weight, regexprep(method, 'lcurve', 'curvature'));
mu = exp(s(i) + fminbnd(f, s(i - 1) - s(i), s(i + 1) - s(i), settings));
end

function v = svdField(sv, beta, m, mu, weight, name)
c = bandqr_svdCurves(sv, beta, m, mu, weight);
v = c.(name);
end
