% bandqr: damped least squares on bidiagonal matrices, by plane rotations.
%
% For B bidiagonal (n-by-n upper, or (n+1)-by-n lower as Golub-Kahan
% bidiagonalisation makes it) and a damping parameter mu, the modules factor
% [B; mu*I] = Q*[R; 0] in O(n) and solve
%     minimise ||B*y - b||^2 + mu^2*||y||^2.
%
% Factorization
%   upperBandFactor  - QR of [B; mu*I], B upper bidiagonal n-by-n.
%   lowerBandFactor  - QR of [B; mu*I], B lower bidiagonal (n+1)-by-n.
%
% Products with the orthogonal factor
%   upperBandRotate  - y = Q*x for a table of upperBandFactor.
%   upperBandRotateT - y = Q'*x for a table of upperBandFactor.
%   lowerBandRotate  - y = Q*x for a table of lowerBandFactor.
%   lowerBandRotateT - y = Q'*x for a table of lowerBandFactor.
%
% Substitution
%   upperBandSubst   - Solve B*y = b, B upper bidiagonal.
%   lowerBandSubst   - Solve B*y = b, B lower bidiagonal.
%
% Many mu in one call
%   upperBandTikhonov - Solutions and norms for many mu, B upper bidiagonal.
%   lowerBandTikhonov - Solutions and norms for many mu, B lower bidiagonal.
%
% The choice of mu on a bidiagonal, compiled
%   upperBandRegparam - Choose mu by a rule, B upper bidiagonal.
%   lowerBandRegparam - Choose mu by a rule, B lower bidiagonal; one step of a hybrid run.
%
% The options of the functions
%   bandqrOptions    - The table of the name-value options: kinds, defaults, ranges, help lines.
% Golub-Kahan bidiagonalisation, compiled
%   lowerBandBidiagonalise - The driver of bandqr_gkb: asks for A'*u and A*v, computes the rest.
%   bandqrHybridReport - A hybrid run's stopping rule, messages, display line and warnings.
%
% Tikhonov regularisation
%   bandqr_tikhonov  - Damped solutions, their norms, GCV and the L-curve's curvature for many mu.
%   bandqr_gkb       - Golub-Kahan bidiagonalisation of A started from b.
%   bandqr_regparam  - Choose mu on a bidiagonal problem: wgcv, gcv, discrepancy, L-curve, optimal.
%   bandqr_hybrid    - Regularised solution of A*x = b, mu chosen at every step, stopping by itself.
%   bandqr_sparse    - Total variation, l1 and x >= 0 by reweighted hybrid runs, lambda chosen at every outer step.
%   bandqr_plot      - Draw the L-curve, the GCV function, a solution or the steps of a hybrid run.
%   bandqr_demo      - Shaw's problem, deblurring, tomography: the pipeline, the stop, general form.
%
% Test problems
%   bandqr_problem   - Test problems: first-kind integral equations, a 2-D blur, tomography, phantoms, spikes, stars.
%   bandqr_noise     - White Gaussian noise of a given level, the same bits on every host.
%
% Building
%   bandqr_build     - Compile the modules (run it once, from any folder).
%   bandqr_version   - The version of the toolbox.
%   bandqr_mltbx     - Package the release folder as a MATLAB toolbox file (.mltbx).

% SPDX-License-Identifier: BSD-3-Clause
