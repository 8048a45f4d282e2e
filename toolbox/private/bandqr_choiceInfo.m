function info = bandqr_choiceInfo(method, r, o, mB)
%BANDQR_CHOICEINFO  bandqr_regparam's INFO from the choice module's.
%   INFO = BANDQR_CHOICEINFO(METHOD, R, O, MB) takes the rule of
%   bandqr_method, the INFO R of lowerBandRegparam or upperBandRegparam and
%   the options O it was given (bandqr_ruleSettings), MB the rows of B, and
%   gives the fields of bandqr_regparam's INFO (see its help), index and
%   the flags as MATLAB values.

% SPDX-License-Identifier: BSD-3-Clause

target = [];
discrepancy = [];
if isfield(o, 'target')
    target = o.target;
    discrepancy = r.rho - target;
end
err = [];
errorChosen = [];
if strcmp(method.rule, 'optimal')
    err = r.value;
    errorChosen = r.valueChosen;
end
rows = mB;
if isfield(o, 'rows')
    rows = o.rows;
end
info = struct('method', method.name, 'mu', r.mu, 'rho', r.rho, 'eta', r.eta, 'trace', r.trace, ...
              'residualTrace', r.residualTrace, 'gcv', r.gcv, 'curvature', r.curvature, ...
              'discrepancy', discrepancy, 'error', err, 'chosen', r.chosen, 'rhoChosen', r.rhoChosen, ...
              'etaChosen', r.etaChosen, 'traceChosen', r.traceChosen, ...
              'residualTraceChosen', r.residualTraceChosen, 'gcvChosen', r.gcvChosen, ...
              'curvatureChosen', r.curvatureChosen, 'errorChosen', errorChosen, 'index', r.index, ...
              'edge', r.edge ~= 0, 'flat', r.flat ~= 0, 'unattained', r.unattained ~= 0, 'how', r.how, ...
              'evaluations', r.evaluations, 'rows', rows, 'weight', r.weight, 'omega', r.omega, ...
              'sigmaMin', r.sigmaMin, 'target', target, 'rho0', r.rho0);
end
