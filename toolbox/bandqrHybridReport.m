function varargout = bandqrHybridReport(varargin)
%BANDQRHYBRIDREPORT  A hybrid run's bookkeeping: its stopping rule, messages, display line and warnings.
%   The part of bandqr_hybrid's run that is neither a product with A nor a
%   step's choice, decided in compiled code for every front end alike.
%
%   R = bandqrHybridReport(RUN), RUN a 1-by-1 struct without the field
%   steps: the run about to start, with the fields
%       method   the rule of mu ('wgcv', ..., 'fixed' for a number)
%       stop     the stopping rule given, or []
%       tol      the old tolerance (0: none)
%       noise    1 where the noise is given, else 0
%       kGiven   1 where the most steps are given, else 0
%       cost     nnz(A) (numel for a full A), -1 where not known
%       rows, columns   the size of A
%   and R has the fields
%       rule       the stopping rule: stop where given, 'change' for a tol
%                  > 0, 'gcv' for 'wgcv', 'gcv', 'modgcv' and a fixed mu
%                  without noise, 'discrepancy' for 'discrepancy' and a
%                  fixed mu with noise, else 'none'
%       unbounded  1 where the run takes as many steps as its rule needs
%                  (k not given, a rule other than 'none')
%       fullSteps  the steps reorthogonalised fully without 'reorth':
%                  max(100, ceil(cost/(rows + columns))), 100 for cost -1
%       columns    the column of the step history (lowerBandRegparam's
%                  rows) that holds each quantity: mu, rho, eta, G, weight,
%                  omega, error, change, edge, flat, unattained,
%                  residualTrace, collapsed
%
%   R = bandqrHybridReport(RUN), RUN with the field steps: the run ended,
%   with the fields method, rule (the stopping rule that ran), ended (why
%   the bidiagonalisation ended: 'rule', 'k', 'size', 'alpha', 'beta', 'b'
%   or 'fitted'), endedMessage (its message), tolSetRule, kGiven, steps,
%   best (the step returned, 1-based), rows, columns (of the run's
%   vectors), target (tau*noise, 0 without), stoptol, window, residualNorm
%   (of a fitted prior), hasError and history (steps-by-13); R has the
%   fields stop and message (INFO.stop and INFO.message of bandqr_hybrid),
%   maxsteps (0 or 1), finalLine (the line of 'display', 'final') and
%   warnings, a 1-by-W struct array of the warnings to raise, id and text.
%
%   Errors (Octave puts "bandqrHybridReport: " in front):
%       bandqrHybridReport requires one input argument.
%       bandqrHybridReport requires one output argument.
%       run must be a 1-by-1 struct.
%       run.<field> must be <what it must be>.
%       run.history must be a real double steps-by-13 matrix.
%       run.best must be a step from 1 to run.steps.
%
%   Example:
%       R = bandqrHybridReport(struct('method', 'wgcv', 'stop', [], 'tol', 0, 'noise', 0, ...
%                                     'kGiven', 0, 'cost', 4e4, 'rows', 200, 'columns', 200));
%       R.rule          % 'gcv'
%
%   See also bandqr_hybrid, lowerBandRegparam.

% SPDX-License-Identifier: BSD-3-Clause

error('bandqr:notBuilt', 'bandqrHybridReport is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
