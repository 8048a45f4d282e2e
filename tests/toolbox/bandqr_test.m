function bandqr_test(moddir)
%BANDQR_TEST  Run the toolbox's tests against the compiled modules.
%   BANDQR_TEST runs the tests against the modules compiled in the toolbox
%   folder by bandqr_build.  BANDQR_TEST(MODDIR) runs them against the
%   modules in the folder MODDIR, which is put at the front of the path for
%   the run.  The same file runs in MATLAB and in GNU Octave.
%
%   It is no part of the toolbox a user installs: it runs from the build's
%   toolbox folder (build/toolbox/ of the CMake build), the release folder
%   with this file and its helpers (tests/toolbox/private/, in its private/)
%   added, from where they call the toolbox's private functions.
%
%   The tests cover the worked examples bit for bit, every error message
%   and the order of the checks, that a failed call creates no output,
%   inputs of the wrong class, the order in which the products spread a NaN,
%   the damped least-squares chain and bandqr_tikhonov against backslash on
%   [B; mu*I], identities on random and widely scaled inputs, the sweep
%   modules bit for bit against the chain and the same bits for any threads,
%   order of mu and choice of solutions, bandqr_tikhonov's info against the
%   dense SVD of B and finite differences, its options, random calls, the
%   help text and the stubs of modules not compiled.
%
%   The last line printed is "N passed, N failed"; any failure raises the
%   error bandqr:testFailed after it.
%
%   See also bandqr_build, bandqr_tikhonov.

% SPDX-License-Identifier: BSD-3-Clause

toolbox = fileparts(mfilename('fullpath'));
savedPath = path();
restorePath = onCleanup(@() path(savedPath));
addpath(toolbox);                    % bandqr_tikhonov
if nargin >= 1 && ~ischar(moddir)
    moddir = bandqr_chars(moddir);
end
if nargin < 1 || isempty(moddir)
    moddir = toolbox;
else
    addpath(moddir);                 % ahead of the stubs in the toolbox folder
end

names = moduleNames();
for k = 1:numel(names)
    [folder, ~, ext] = fileparts(which(names{k}));
    if ~strcmp(ext, ['.' mexext()]) || ~sameFolder(folder, moddir)
        error('bandqr:notBuilt', 'bandqr_test: %s is not compiled in %s; run bandqr_build first.', ...
              names{k}, moddir);
    end
end

t = struct('passed', 0, 'failed', 0);
t = testWorkedExamples(t);
t = testProductsWithSixDecimals(t);
t = testOrientation(t);
t = testErrors(t);
t = testBadClasses(t);
t = testNanOrder(t);
t = testChainAgainstBackslash(t);
t = testIdentities(t);
t = testPowerOfTwoScaling(t);
t = testWideRange(t);
t = testRandomCalls(t);
t = testTikhonov(t);
t = testSweepChain(t);
t = testSweepInvariance(t);
t = testSweepErrors(t);
t = testTikhonovInfo(t);
t = testTikhonovOptions(t);
t = bandqr_testGkb(t);
t = bandqr_testComplex(t);
t = bandqr_testReorth(t);
t = bandqr_testGeneralForm(t);
t = bandqr_testRegparam(t);
t = bandqr_testHybrid(t);
t = bandqr_testHybridGeneralForm(t);
t = bandqr_testPlots(t, toolbox);
t = bandqr_testProblems(t);
t = bandqr_testSparse(t);
t = bandqr_testTransposedProduct(t);
t = bandqr_testPlotting(t);
t = bandqr_testText(t);
t = bandqr_testModuleErrors(t);
t = bandqr_testSweepAtZero(t);
t = bandqr_testPortability(t, toolbox);
t = bandqr_testRelease(t);
t = bandqr_testDemo(t);
t = testHelp(t, toolbox);
t = testStubs(t, toolbox);

fprintf('%d passed, %d failed\n', t.passed, t.failed);
if t.failed > 0
    error('bandqr:testFailed', 'bandqr_test: %d of %d checks failed.', t.failed, t.passed + t.failed);
end
end

% ---------------------------------------------------------------------------
% The tables of cases.

function t = testWorkedExamples(t)
% Outputs compared bit for bit (+0 and -0 differ; NaN matches any NaN).
% A row: module, inputs, expected outputs ('skip' leaves one out).
r2 = 0.7071067811865475;
cases = {
    % The worked example: [B; mu*I] rows [1 1], [0 2], [1 0], [0 1].
    'upperBandFactor', {[1 2], 1, 1}, ...
        {[-r2, r2; 0.8164965809277261, -0.5773502691896258; 0.8528028654224417, -0.5222329678670935], ...
         [-1.414213562373095; 2.3452078799117144], -r2}
    % n = 1: delta is neither examined nor read, whatever it is.
    'upperBandFactor', {3, [], 4},        {[-0.6000000000000001, 0.8], -5, zeros(0, 1)}
    'upperBandFactor', {3, 7, 4},         {[-0.6000000000000001, 0.8], -5, zeros(0, 1)}
    'upperBandFactor', {3, magic(3), 4},  {[-0.6000000000000001, 0.8], -5, zeros(0, 1)}
    'upperBandFactor', {3, {'any'}, 4},   {[-0.6000000000000001, 0.8], -5, zeros(0, 1)}
    % mu = 0: every rotation is (1, 0), R is B.
    'upperBandFactor', {[2 -3 5], [1 4], 0}, {[1 0; 1 0; 1 0; 1 0; 1 0], [2; -3; 5], [1; 4]}
    % A zero on the diagonal: g(1) = -mu, and d(1) = +0.
    'upperBandFactor', {[0 2], 1, 1}, ...
        {[0 1; -r2, r2; 0.8164965809277261, 0.5773502691896258], [-1; 2.4494897427831783], 0}
    % r of (-0, -0) is +0: it is computed, not left in place.
    'upperBandFactor', {-0, [], -0},      {[1 0], 0, zeros(0, 1)}
    'lowerBandFactor', {[1 2], [1 1], 1}, ...
        {[-r2, r2; 0.8164965809277261, 0.5773502691896258; 0.8528028654224417, -0.5222329678670934; ...
          0.8864052604279183, -0.4629100498862757], [-1.7320508075688776; 2.1602468994692865], ...
         -1.1547005383792517}
    'lowerBandFactor', {1, 2, 2}, ...
        {[-0.4472135954999579, 0.8944271909999159; 0.7453559924999299, 0.6666666666666666], -3, zeros(0, 1)}
    'lowerBandFactor', {3, 4, 0},         {[1 0; -0.6000000000000001 0.8], -5, zeros(0, 1)}
    'lowerBandFactor', {[1 2], [1 1], 0}, ...
        {[1 0; -r2, r2; 1 0; 0.8164965809277261, 0.5773502691896258], ...
         [-1.414213562373095; -1.7320508075688776], -1.414213562373095}
    'lowerBandFactor', {[2 -3], [0 -0], 0}, {[1 0; 1 0; 1 0; 1 0], [2; -3], 0}
    'lowerBandFactor', {[0 2], [1 1], 1}, ...
        {[0 1; r2, r2; 0.8164965809277261, -0.5773502691896258; 0.8660254037844387, -0.4999999999999999], ...
         [-1.414213562373095; 2.0000000000000004], -1.414213562373095}
    'lowerBandFactor', {[0 2], [0 1], 0}, {'skip', [0; 2.23606797749979], 0}
    % The single rotation of n = 1 applied to unit vectors gives its columns.
    'upperBandRotateT', {[-0.6000000000000001, 0.8], [1; 0]}, {[-0.6000000000000001; 0.8]}
    'upperBandRotate',  {[-0.6000000000000001, 0.8], [1; 0]}, {[-0.6000000000000001; -0.8]}
    % n = 0: a copy, signed zero included.
    'lowerBandRotate',  {zeros(0, 2), 5},  {5}
    'lowerBandRotateT', {zeros(0, 2), -0}, {-0}
    'lowerBandRotate',  {zeros(0, 2), -0}, {-0}
    'lowerBandSubst', {[2 4 5], [1 2], [2; 5; 12]},        {[1; 1; 2]}
    'upperBandSubst', {[2 4 5], [1 2], [3; 14; 10]},       {[0.25; 2.5; 2]}
    'lowerBandSubst', {[1 2 4 8], [3 5 7], [1; 7; 22; 53]}, {[1; 2; 3; 4]}
    'upperBandSubst', {[1 2 4 8], [3 5 7], [7; 19; 40; 32]}, {[1; 2; 3; 4]}
    'lowerBandSubst', {4, [], 2},          {0.5}
    'upperBandSubst', {4, magic(3), 2},    {0.5}
    'upperBandSubst', {4, 'abc', 2},       {0.5}
    % No pivoting: zero divisors give infinities and NaNs, and no error.
    'lowerBandSubst', {[2 0 5], [1 2], [2; 5; 12]},  {[1; Inf; -Inf]}
    'lowerBandSubst', {[2 0 5], [1 2], [2; 1; 12]},  {[1; NaN; NaN]}
    'upperBandSubst', {[2 0 5], [1 2], [3; 14; 10]}, {[-Inf; Inf; 2]}
    'upperBandSubst', {-0, [], 4},                   {-Inf}
    'lowerBandSubst', {0, [], -4},                   {-Inf}
};
for k = 1:size(cases, 1)
    [name, args, expected] = cases{k, :};
    [outs, message] = tryCall(name, args, numel(expected));
    label = sprintf('worked example %d, %s', k, name);
    if ~isempty(message)
        t = bandqr_check(t, false, [label ': ' message]);
        continue;
    end
    for j = 1:numel(expected)
        if ~ischar(expected{j})
            t = bandqr_check(t, bandqr_sameDoubles(outs{j}, expected{j}), sprintf('%s, output %d', label, j));
        end
    end
end

% The damped least-squares chain on the two worked examples.
chains = {
    % shape, gamma, delta, mu, b, solution, minimum
    'upper', [1 2], 1,     1, [1; 1],    [3/11; 5/11],  44/121
    'lower', [1 2], [1 1], 1, [1; 2; 3], [2/7; 15/14],  79/14
};
for k = 1:size(chains, 1)
    [shape, gamma, delta, mu, b, solution, minimum] = chains{k, :};
    [y, z] = dampedSolve(shape, gamma, delta, mu, b);
    n = numel(gamma);
    t = bandqr_check(t, max(abs(y - solution)) <= 4 * eps, ['worked chain, solution, ' shape]);
    t = bandqr_check(t, abs(sum(z(n + 1:end) .^ 2) - minimum) <= 8 * eps * minimum, ['worked chain, minimum, ' shape]);
end
end

function t = testProductsWithSixDecimals(t)
% The products of the worked tables, known to six decimals.
Qu = [-0.7071067811865475, 0.7071067811865475; 0.8164965809277261, -0.5773502691896258; ...
      0.8528028654224417, -0.5222329678670935];
Ql = [-0.7071067811865475, 0.7071067811865475; 0.8164965809277261, 0.5773502691896258; ...
      0.8528028654224417, -0.5222329678670934; 0.8864052604279183, -0.4629100498862757];
cases = {
    'upperBandRotateT', Qu, [1; 2; 3; 4],    [-2.828427; 2.984810; -3.464102; 1.044466]
    'upperBandRotate',  Qu, [1; 2; 3; 4],    [2.843967; -0.383326; -4.258180; 1.905995]
    'upperBandRotateT', Qu, [1; 0; 1; 0],    [-1.414214; 0; 0; 0]
    'upperBandRotateT', Qu, [1; 2; 0; 1],    [-0.707107; 2.345208; 0; 0]
    'upperBandRotateT', Qu, [1; 1; 0; 0],    [-0.707107; 1.066004; 0.577350; -0.174078]
    'lowerBandRotateT', Ql, [1; 2; 3; 0; 0], [-1.732051; 2.314550; 2.175722; 0.707107; -0.639602]
    'lowerBandRotate',  Ql, [1; 2; 3; 0; 0], [-0.711070; -0.309911; 3.585036; -0.711070; 0.200579]
    'lowerBandRotateT', Ql, [1; 1; 0; 1; 0], [-1.732051; 0; 0; 0; 0]
    'lowerBandRotateT', Ql, [0; 2; 1; 0; 1], [-1.154701; 2.160247; 0; 0; 0]
    'lowerBandRotateT', [-0.4472135954999579, 0.8944271909999159; 0.7453559924999299, 0.6666666666666666], ...
                        [1; 2; 2], [-3; 0; 0]
    'lowerBandRotate', [-0.4472135954999579, 0.8944271909999159; 0.7453559924999299, 0.6666666666666666], ...
                        [1; 0; 0], [-1/3; -2/3; -2/3]
};
for k = 1:size(cases, 1)
    [name, Q, x, expected] = cases{k, :};
    f = str2func(name);
    y = f(Q, x);
    t = bandqr_check(t, isequal(size(y), size(expected)) && max(abs(y - expected)) <= 6e-7, ...
              sprintf('six-decimal product %d, %s', k, name));
    back = str2func(partnerOf(name));
    t = bandqr_check(t, max(abs(back(Q, y) - x)) <= 8 * eps * norm(x), sprintf('round trip %d, %s', k, name));
    t = bandqr_check(t, abs(norm(y) - norm(x)) <= 8 * eps * norm(x), sprintf('norm kept %d, %s', k, name));
end
end

function t = testOrientation(t)
% gamma and delta as rows or columns give the same bits; outputs are columns.
gamma = [2 -1 3 0.5];
cases = {
    % module, outputs, inputs (gamma and delta are flipped)
    'upperBandFactor', 3, {gamma, [0.3 -2 1], 0.7}
    'lowerBandFactor', 3, {gamma, [0.3 -2 1 4], 0.7}
    'upperBandSubst',  1, {gamma, [0.3 -2 1], [1; 2; 3; 4]}
    'lowerBandSubst',  1, {gamma, [0.3 -2 1], [1; 2; 3; 4]}
};
for k = 1:size(cases, 1)
    [name, nout, args] = cases{k, :};
    reference = tryCall(name, args, nout);
    for flips = 1:3
        flipped = args;
        for a = find(bitget(flips, 1:2))
            flipped{a} = flipped{a}.';
        end
        outs = tryCall(name, flipped, nout);
        same = numel(outs) == nout;
        for j = 1:min(nout, numel(outs))
            isTable = nout == 3 && j == 1;
            same = same && bandqr_sameDoubles(outs{j}, reference{j}) && (isTable || size(outs{j}, 2) == 1);
        end
        t = bandqr_check(t, same, sprintf('orientation %d of %s', flips, name));
    end
end
end

function t = testErrors(t)
% Every message of every module, and which check wins when several fail.
% A failed call creates no output.
g3 = [1 2 3];
Qu2 = ones(3, 2);
Ql2 = ones(4, 2);
cases = {
    % module, outputs requested, inputs, message
    'upperBandFactor', 3, {g3, [1 1], 1, 1},   'upperBandFactor requires three input arguments.'
    'upperBandFactor', 1, {g3},                'upperBandFactor requires three input arguments.'
    'upperBandFactor', 0, {g3, [1 1], 1},      'upperBandFactor requires three output arguments.'
    'upperBandFactor', 2, {g3, [1 1], 1},      'upperBandFactor requires three output arguments.'
    'upperBandFactor', 4, {g3, [1 1], 1},      'upperBandFactor requires three output arguments.'
    'upperBandFactor', 3, {[], 1, 1},          'gamma must be an n-by-1 or a 1-by-n matrix.'
    'upperBandFactor', 3, {zeros(1, 0), 1, 1}, 'gamma must be an n-by-1 or a 1-by-n matrix.'
    'upperBandFactor', 3, {zeros(0, 1), 1, 1}, 'gamma must be an n-by-1 or a 1-by-n matrix.'
    'upperBandFactor', 3, {ones(2, 3), [], []}, 'gamma must be an n-by-1 or a 1-by-n matrix.'
    'upperBandFactor', 3, {g3, [1 1 1], 1},    'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.'
    'upperBandFactor', 3, {g3, 1, 1},          'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.'
    'upperBandFactor', 3, {g3, [], 1},         'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.'
    'upperBandFactor', 3, {g3, ones(2, 2), 1}, 'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.'
    'upperBandFactor', 3, {g3, [1 1], [1 2]},  'mu must be a scalar.'
    'upperBandFactor', 3, {g3, [1 1], [1; 2]}, 'mu must be a scalar.'
    'upperBandFactor', 3, {g3, [1 1], []},     'mu must be a scalar.'
    'upperBandFactor', 3, {g3, [], []},        'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.'
    'lowerBandFactor', 3, {g3, g3},            'lowerBandFactor requires three input arguments.'
    'lowerBandFactor', 1, {g3, g3, 1},         'lowerBandFactor requires three output arguments.'
    'lowerBandFactor', 3, {ones(3, 2), g3, 1}, 'gamma must be an n-by-1 or a 1-by-n matrix.'
    'lowerBandFactor', 3, {g3, [1 1], 1},      'delta must be an n-by-1 or a 1-by-n matrix.'
    'lowerBandFactor', 3, {g3, [1 1 1 1], 1},  'delta must be an n-by-1 or a 1-by-n matrix.'
    'lowerBandFactor', 3, {g3, ones(3, 3), 1}, 'delta must be an n-by-1 or a 1-by-n matrix.'
    'lowerBandFactor', 3, {2, [], 1},          'delta must be an n-by-1 or a 1-by-n matrix.'
    'lowerBandFactor', 3, {g3, g3, ones(2)},   'mu must be a scalar.'
    'lowerBandFactor', 3, {g3, [], []},        'delta must be an n-by-1 or a 1-by-n matrix.'
    'upperBandRotate',  1, {Qu2},              'upperBandRotate requires two input arguments.'
    'upperBandRotateT', 1, {Qu2, ones(4, 1), 1}, 'upperBandRotateT requires two input arguments.'
    'upperBandRotate',  0, {Qu2, ones(4, 1)},  'upperBandRotate requires one output argument.'
    'upperBandRotateT', 2, {Qu2, ones(4, 1)},  'upperBandRotateT requires one output argument.'
    'upperBandRotate',  1, {Qu2, []},          'x must be an (2*n)-by-1 matrix.'
    'upperBandRotateT', 1, {Qu2, ones(5, 1)},  'x must be an (2*n)-by-1 matrix.'
    'upperBandRotate',  1, {Qu2, ones(1, 4)},  'x must be an (2*n)-by-1 matrix.'
    'upperBandRotateT', 1, {Qu2, ones(4, 2)},  'x must be an (2*n)-by-1 matrix.'
    'upperBandRotate',  1, {zeros(0, 2), zeros(0, 1)}, 'Q must be an (2*n-1)-by-2 matrix.'
    'upperBandRotateT', 1, {Qu2.', ones(4, 1)}, 'Q must be an (2*n-1)-by-2 matrix.'
    'upperBandRotate',  1, {Ql2, ones(4, 1)},  'Q must be an (2*n-1)-by-2 matrix.'
    'upperBandRotateT', 1, {ones(3, 3), ones(4, 1)}, 'Q must be an (2*n-1)-by-2 matrix.'
    'upperBandRotate',  1, {ones(9, 9), ones(5, 1)}, 'x must be an (2*n)-by-1 matrix.'
    'lowerBandRotate',  3, {Ql2},              'lowerBandRotate requires two input arguments.'
    'lowerBandRotateT', 0, {Ql2, ones(5, 1)},  'lowerBandRotateT requires one output argument.'
    'lowerBandRotate',  1, {zeros(0, 2), zeros(0, 1)}, 'x must be an (2*n+1)-by-1 matrix.'
    'lowerBandRotateT', 1, {Ql2, ones(4, 1)},  'x must be an (2*n+1)-by-1 matrix.'
    'lowerBandRotate',  1, {Ql2, ones(1, 5)},  'x must be an (2*n+1)-by-1 matrix.'
    'lowerBandRotateT', 1, {ones(2, 2), 1},    'Q must be an (2*n)-by-2 matrix.'
    'lowerBandRotate',  1, {Ql2.', ones(5, 1)}, 'Q must be an (2*n)-by-2 matrix.'
    'lowerBandRotateT', 1, {Qu2, ones(5, 1)},  'Q must be an (2*n)-by-2 matrix.'
    'lowerBandRotate',  1, {ones(9, 9), ones(4, 1)}, 'x must be an (2*n+1)-by-1 matrix.'
    'upperBandSubst', 1, {g3, [1 1]},          'upperBandSubst requires three input arguments.'
    'lowerBandSubst', 1, {g3, [1 1], g3', 1},  'lowerBandSubst requires three input arguments.'
    'upperBandSubst', 0, {g3, [1 1], g3'},     'upperBandSubst requires one output argument.'
    'lowerBandSubst', 2, {g3, [1 1], g3'},     'lowerBandSubst requires one output argument.'
    'upperBandSubst', 1, {zeros(0, 0), [], []}, 'gamma must be an n-by-1 or a 1-by-n matrix.'
    'lowerBandSubst', 1, {zeros(1, 0), [], []}, 'gamma must be an n-by-1 or a 1-by-n matrix.'
    'upperBandSubst', 1, {g3, g3, g3'},        'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.'
    'lowerBandSubst', 1, {g3, 1, g3'},         'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.'
    'upperBandSubst', 1, {g3, ones(2, 2), g3'}, 'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.'
    'lowerBandSubst', 1, {g3, [], g3'},        'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.'
    'upperBandSubst', 1, {g3, [1 1], g3},      'b must be an n-by-1 matrix.'
    'lowerBandSubst', 1, {g3, [1 1], [1; 2]},  'b must be an n-by-1 matrix.'
    'upperBandSubst', 1, {2, [], [1 2]},       'b must be an n-by-1 matrix.'
    'lowerBandSubst', 1, {g3, [1 1 1], [1 2]}, 'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.'
};
% Both count checks, for every module: the input count comes first, and a
% count one below the fewest or one above the most outputs is refused.
[names, inputs, outputs, most] = moduleNames();
for k = 1:numel(names)
    [inputMessage, outputMessage] = countMessages(names{k});
    valid = repmat({1}, 1, inputs(k));
    cases(end + 1, :) = {names{k}, outputs(k), [valid, {1}], inputMessage}; %#ok<AGROW>
    cases(end + 1, :) = {names{k}, most(k) + 1, valid(2:end), inputMessage}; %#ok<AGROW>
    cases(end + 1, :) = {names{k}, outputs(k) - 1, valid, outputMessage}; %#ok<AGROW>
    cases(end + 1, :) = {names{k}, most(k) + 1, valid, outputMessage}; %#ok<AGROW>
end
t = checkFailures(t, cases, 'error');
end

function t = testBadClasses(t)
% Only real, full double arrays are read; any other class is refused after
% that argument's size check and before the next argument is looked at.
deltaSquare = 'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.';
deltaTall = 'delta must be an n-by-1 or a 1-by-n matrix.';
factorMessages = @(delta) {'gamma must be an n-by-1 or a 1-by-n matrix.', delta, 'mu must be a scalar.'};
substMessages = {'gamma must be an n-by-1 or a 1-by-n matrix.', deltaSquare, 'b must be an n-by-1 matrix.'};
upperProduct = {'x must be an (2*n)-by-1 matrix.', 'Q must be an (2*n-1)-by-2 matrix.'};
lowerProduct = {'x must be an (2*n+1)-by-1 matrix.', 'Q must be an (2*n)-by-2 matrix.'};
sweepNames = {'gamma', 'delta', 'b', 'mu', 'solutions', 'threads'};
sweepMessages = @(delta, b) {'gamma must be an n-by-1 or a 1-by-n matrix.', delta, b, ...
    'mu must be a k-by-1 or a 1-by-k matrix.', 'solutions must be a vector or empty.', 'threads must be a scalar.'};
bad = {
    'single',  @(v) single(v)
    'int32',   @(v) int32(v)
    'uint8',   @(v) uint8(v)
    'logical', @(v) v ~= 0
    'char',    @(v) char(v + 64)
    'sparse',  @(v) sparse(v)
    'complex', @(v) complex(v, ones(size(v)))
    'cell',    @(v) num2cell(v)
    'struct',  @(v) repmat(struct('a', 1), size(v))
};
% module, outputs, valid inputs, the positions and names of the inputs in
% the order they are checked, and their size messages.
calls = {
    'upperBandFactor',  3, {[1 2 3], [4 5], 6},          [1 2 3], {'gamma', 'delta', 'mu'}, factorMessages(deltaSquare)
    'lowerBandFactor',  3, {[1 2 3], [4 5 6], 7},        [1 2 3], {'gamma', 'delta', 'mu'}, factorMessages(deltaTall)
    'upperBandRotate',  1, {ones(3, 2), [1; 2; 3; 4]},   [2 1],   {'x', 'Q'}, upperProduct
    'upperBandRotateT', 1, {ones(3, 2), [1; 2; 3; 4]},   [2 1],   {'x', 'Q'}, upperProduct
    'lowerBandRotate',  1, {ones(4, 2), [1; 2; 3; 4; 5]}, [2 1],  {'x', 'Q'}, lowerProduct
    'lowerBandRotateT', 1, {ones(4, 2), [1; 2; 3; 4; 5]}, [2 1],  {'x', 'Q'}, lowerProduct
    'upperBandSubst',   1, {[1 2 3], [4 5], [6; 7; 8]},  [1 2 3], {'gamma', 'delta', 'b'}, substMessages
    'lowerBandSubst',   1, {[1 2 3], [4 5], [6; 7; 8]},  [1 2 3], {'gamma', 'delta', 'b'}, substMessages
    'upperBandTikhonov', 5, {[1 2 3], [4 5], [6; 7; 8], [0.5 1 2], [1 3], 0}, 1:6, sweepNames, ...
        sweepMessages(deltaSquare, 'b must be an n-by-1 matrix.')
    'lowerBandTikhonov', 5, {[1 2 3], [4 5 6], [6; 7; 8; 9], [0.5 1 2], [1 3], 0}, 1:6, sweepNames, ...
        sweepMessages(deltaTall, 'b must be an (n+1)-by-1 matrix.')
};
cases = cell(0, 4);
for c = 1:size(calls, 1)
    [name, nout, valid, order, argNames, sizeMessages] = calls{c, :};
    % Two columns where a vector or a column is wanted: a wrong size.
    wrongSize = @(a) repmat(valid{order(a)}(:), 1, 2);
    for a = 1:numel(order)
        for k = 1:size(bad, 1)
            args = valid;
            args{order(a)} = bad{k, 2}(valid{order(a)});
            cases(end + 1, :) = {name, nout, args, [argNames{a} ' must be a real double matrix.']}; %#ok<AGROW>
        end
        % A wrong class with a wrong size: the size message.
        args = valid;
        args{order(a)} = single(wrongSize(a));
        cases(end + 1, :) = {name, nout, args, sizeMessages{a}}; %#ok<AGROW>
        % A wrong class here and a wrong size in a later argument: this
        % argument's message comes first.
        if a < numel(order)
            args = valid;
            args{order(a)} = single(valid{order(a)});
            args{order(a + 1)} = wrongSize(a + 1);
            cases(end + 1, :) = {name, nout, args, [argNames{a} ' must be a real double matrix.']}; %#ok<AGROW>
        end
    end
end
t = checkFailures(t, cases, 'class');
end

function t = testNanOrder(t)
% A NaN at one position of x reaches exactly the positions that the order
% of the rotations predicts (0-based positions, as the rows are numbered).
n = 5;
[gamma, deltaUpper, deltaLower] = bandqr_randomBidiagonal(n, 3);
[Qu, ~, ~] = upperBandFactor(gamma, deltaUpper, 0.7);
[Ql, ~, ~] = lowerBandFactor(gamma, deltaLower, 0.7);
all2n = 0:2 * n - 1;
all2n1 = 0:2 * n;
cases = {
    % module, table, length of x, position of the NaN, positions that become NaN
    'upperBandRotateT', Qu, 2 * n,     0,         all2n
    'upperBandRotate',  Qu, 2 * n,     0,         [0, n]
    'upperBandRotate',  Qu, 2 * n,     2 * n - 1, all2n
    'upperBandRotateT', Qu, 2 * n,     2 * n - 1, [n - 1, 2 * n - 2, 2 * n - 1]
    'lowerBandRotateT', Ql, 2 * n + 1, 0,         all2n1
    'lowerBandRotate',  Ql, 2 * n + 1, 0,         [0, 1, n + 1]
    'lowerBandRotateT', Ql, 2 * n + 1, n,         [n - 1, n]
    'lowerBandRotate',  Ql, 2 * n + 1, n,         all2n1
};
for k = 1:size(cases, 1)
    [name, Q, m, at, reached] = cases{k, :};
    x = (1:m)' / m;
    x(at + 1) = NaN;
    f = str2func(name);
    y = f(Q, x);
    t = bandqr_check(t, isequal(find(isnan(y))' - 1, reached), sprintf('NaN at %d through %s', at, name));
end
end

function t = testChainAgainstBackslash(t)
% The chain factor -> transposed product -> substitution against sparse
% backslash on [B; mu*I], and the minimum against its definition.
seed = 1;
for shape = {'upper', 'lower'}
    for n = [1 2 3 7 40]
        for mu = [0 1e-8 0.3 1 5 1e8]
            seed = seed + 1;
            [gamma, deltaUpper, deltaLower] = bandqr_randomBidiagonal(n, seed);
            delta = deltaUpper;
            if strcmp(shape{1}, 'lower')
                delta = deltaLower;
            end
            B = bidiagonal(shape{1}, gamma, delta);
            b = sin(seed + (1:size(B, 1))');
            before = {gamma, delta, b};
            [y, z] = dampedSolve(shape{1}, gamma, delta, mu, b);
            if mu < 1e4
                reference = [B; mu * speye(n)] \ [b; zeros(n, 1)];
            else
                % Householder QR of a stack whose rows differ by 1e8 in size
                % loses digits that the normal equations, with a condition
                % number near 1 here, keep.
                reference = (B' * B + mu^2 * speye(n)) \ (B' * b);
            end
            label = sprintf('chain %s n=%d mu=%g', shape{1}, n, mu);
            t = bandqr_check(t, norm(y - reference) <= 1e-12 * max(norm(reference), realmin), [label ', solution']);
            minimum = norm(B * y - b)^2 + mu^2 * norm(y)^2;
            t = bandqr_check(t, abs(sum(z(n + 1:end) .^ 2) - minimum) <= 1e-12 * norm(b)^2, [label ', minimum']);
            t = bandqr_check(t, isequal({gamma, delta, b}, before), [label ', inputs left alone']);
        end
    end
end
% The substitutions alone against backslash.
for n = [1 2 9 50]
    [gamma, delta] = bandqr_randomBidiagonal(n, 100 + n);
    b = cos(1:n)';
    t = bandqr_check(t, norm(upperBandSubst(gamma, delta, b) - bidiagonal('upper', gamma, delta) \ b) ...
              <= 1e-13 * norm(b), sprintf('upperBandSubst n=%d', n));
    L = bidiagonal('upper', gamma, delta).';
    t = bandqr_check(t, norm(lowerBandSubst(gamma, delta, b) - L \ b) <= 1e-13 * norm(b), ...
              sprintf('lowerBandSubst n=%d', n));
end
end

function t = testIdentities(t)
% Q'*[B; mu*I] = [R; 0], R'*R = B'*B + mu^2*I, Q*(Q'*x) = x, the rows of Q
% are rotations, for random problems.
for shape = {'upper', 'lower'}
    for n = [1 2 6 30]
        for mu = [0 0.01 2]
            [gamma, deltaUpper, deltaLower] = bandqr_randomBidiagonal(n, 7 * n);
            label = sprintf('identities %s n=%d mu=%g', shape{1}, n, mu);
            [Q, g, d, B, S, rotate, rotateT] = factored(shape{1}, gamma, deltaUpper, deltaLower, mu);
            R = bidiagonal('upper', g, d);
            scale = norm(full(S), 1);
            worst = 0;
            for j = 1:n
                worst = max(worst, norm(rotateT(Q, full(S(:, j))) - [full(R(:, j)); zeros(size(S, 1) - n, 1)]));
            end
            t = bandqr_check(t, worst <= 8 * eps * scale, [label ', Q''*[B; mu*I] = [R; 0]']);
            t = bandqr_check(t, norm(full(R' * R - B' * B - mu^2 * speye(n)), 1) <= 16 * eps * scale^2, ...
                      [label ', R''*R = B''*B + mu^2*I']);
            t = bandqr_check(t, max(abs(sum(Q .^ 2, 2) - 1)) <= 4 * eps, [label ', c^2 + s^2 = 1']);
            x = cos(3 * (1:size(S, 1)))';
            t = bandqr_check(t, norm(rotate(Q, rotateT(Q, x)) - x) <= 1e-14 * norm(x), [label ', Q*(Q''*x) = x']);
            t = bandqr_check(t, norm(rotateT(Q, rotate(Q, x)) - x) <= 1e-14 * norm(x), [label ', Q''*(Q*x) = x']);
        end
    end
end
end

function t = testPowerOfTwoScaling(t)
% Scaling gamma, delta and mu by a power of two leaves the rotations alone
% and scales R exactly, far into the double range.
[gamma, deltaUpper, deltaLower] = bandqr_randomBidiagonal(12, 5);
for shape = {'upper', 'lower'}
    [Q, g, d] = factored(shape{1}, gamma, deltaUpper, deltaLower, 0.5);
    for e = [-900 -600 -1 1 600 900]
        s = 2^e;
        [Qs, gs, ds] = factored(shape{1}, s * gamma, s * deltaUpper, s * deltaLower, s * 0.5);
        t = bandqr_check(t, bandqr_sameDoubles(Qs, Q) && bandqr_sameDoubles(gs, s * g) && bandqr_sameDoubles(ds, s * d), ...
                  sprintf('%s factor scaled by 2^%d', shape{1}, e));
    end
end
end

function t = testWideRange(t)
% Entries from 1e-150 to 1e150: no overflow, orthogonal tables, and
% Q'*[B; mu*I] = [R; 0] column by column relative to the column's size.
for shape = {'upper', 'lower'}
    for seed = 1:3
        n = 25;
        state = 7919 * seed;
        [v, state] = wideValues(3 * n + 1, state);
        gamma = v(1:n);
        deltaLower = v(n + 1:2 * n);
        deltaUpper = deltaLower(1:n - 1);
        mu = abs(v(end));
        label = sprintf('wide range %s seed %d', shape{1}, seed);
        [Q, g, d, ~, S, rotate, rotateT] = factored(shape{1}, gamma, deltaUpper, deltaLower, mu);
        t = bandqr_check(t, all(isfinite([Q(:); g; d])), [label ', finite']);
        t = bandqr_check(t, max(abs(sum(Q .^ 2, 2) - 1)) <= 4 * eps, [label ', c^2 + s^2 = 1']);
        R = full(bidiagonal('upper', g, d));
        worst = 0;
        for j = 1:n
            column = full(S(:, j));
            difference = rotateT(Q, column) - [R(:, j); zeros(size(S, 1) - n, 1)];
            worst = max(worst, max(abs(difference)) / max(abs(column)));
        end
        t = bandqr_check(t, worst <= 16 * eps, [label ', Q''*[B; mu*I] = [R; 0]']);
        x = column / max(abs(column));
        t = bandqr_check(t, max(abs(rotate(Q, rotateT(Q, x)) - x)) <= 16 * eps, [label ', round trip']);
    end
end
end

function t = testRandomCalls(t)
% Random argument lists of random sizes and classes: a call either returns
% outputs of the sizes its inputs imply, or fails with one of its module's
% messages and creates nothing.  The host must survive all of them.
[names, inputs, outputs] = moduleNames();
state = 12345;
for k = 1:numel(names)
    good = 0;
    bad = 0;
    for trial = 1:150
        [u, state] = bandqr_uniforms(8, state);
        nin = inputs(k) + (u(1) < 0.1) * (1 - 2 * (u(2) < 0.5));
        nout = outputs(k) + (u(3) < 0.1) * (1 - 2 * (u(4) < 0.5));
        nout = max(nout, 0);
        [args, state] = randomArguments(names{k}, nin, state);
        [outs, message, leftover] = tryCall(names{k}, args, nout);
        if isempty(message)
            good = good + 1;
            ok = numel(outs) == nout && expectedSizes(names{k}, args, outs);
        else
            bad = bad + 1;
            ok = ~leftover && any(strcmp(message, messagesOf(names{k})));
        end
        if ~ok
            t = bandqr_check(t, false, sprintf('random call %d of %s: %s', trial, names{k}, message));
        end
    end
    t = bandqr_check(t, good > 0 && bad > 0, sprintf('random calls of %s reach both outcomes', names{k}));
end
end

function t = testTikhonov(t)
% bandqr_tikhonov against backslash, its norms, and its argument errors.
mus = [0 1e-3 0.1 1 10];
for shape = {'upper', 'lower'}
    for n = [1 4 30]
        [gamma, deltaUpper, deltaLower] = bandqr_randomBidiagonal(n, 50 + n);
        delta = deltaUpper;
        if strcmp(shape{1}, 'lower')
            delta = deltaLower;
        end
        B = bidiagonal(shape{1}, gamma, delta);
        b = cos(1:size(B, 1));                 % a row is accepted
        [X, rho, eta] = bandqr_tikhonov(gamma, delta, b, mus, shape{1});
        label = sprintf('bandqr_tikhonov %s n=%d', shape{1}, n);
        t = bandqr_check(t, isequal(size(X), [n, numel(mus)]) && isequal(size(rho), [numel(mus), 1]) && ...
                  isequal(size(eta), [numel(mus), 1]), [label ', sizes']);
        ok = true;
        for j = 1:numel(mus)
            reference = [B; mus(j) * speye(n)] \ [b(:); zeros(n, 1)];
            ok = ok && norm(X(:, j) - reference) <= 1e-12 * norm(reference) && ...
                 abs(rho(j) - norm(B * X(:, j) - b(:))) <= 1e-13 * norm(b) && ...
                 abs(eta(j) - norm(X(:, j))) <= 1e-14 * norm(X(:, j));
        end
        t = bandqr_check(t, ok, [label ', solutions and norms']);
        % One mu at a time gives the same bits.
        [x2, rho2, eta2] = bandqr_tikhonov(gamma, delta, b, mus(3), shape{1});
        t = bandqr_check(t, bandqr_sameDoubles(x2, X(:, 3)) && bandqr_sameDoubles(rho2, rho(3)) && bandqr_sameDoubles(eta2, eta(3)), ...
                  [label ', one mu']);
    end
end
% The L-curve runs the right way: more damping, larger residual, smaller solution.
[gamma, ~, delta] = bandqr_randomBidiagonal(20, 9);
[~, rho, eta] = bandqr_tikhonov(gamma, delta, ones(21, 1), logspace(-3, 2, 12), 'lower');
t = bandqr_check(t, all(diff(rho) > 0) && all(diff(eta) < 0), 'bandqr_tikhonov, monotone L-curve');

g = [1 2 3];
cases = {
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1], 1},                 'bandqr_tikhonov requires five input arguments (gamma, delta, b, mu, shape), then name-value options.'
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1], 1, 'middle'},       'bandqr_tikhonov: shape must be ''upper'' or ''lower''.'
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1], 1, 1},              'bandqr_tikhonov: shape must be ''upper'' or ''lower''.'
    'bandqr_tikhonov', 3, {[], [], [], 1, 'upper'},               'bandqr_tikhonov: gamma must be a real double vector with at least one entry.'
    'bandqr_tikhonov', 3, {ones(2), [1 1], [1 1 1], 1, 'upper'},  'bandqr_tikhonov: gamma must be a real double vector with at least one entry.'
    'bandqr_tikhonov', 3, {single(g), [1 1], [1 1 1], 1, 'upper'}, 'bandqr_tikhonov: gamma must be a real double vector with at least one entry.'
    'bandqr_tikhonov', 3, {g, [1 1 1], [1 1 1], 1, 'upper'},      'bandqr_tikhonov: delta must be a real double vector of 2 entries (n-1 for an upper B), not 3.'
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1 1], 1, 'lower'},      'bandqr_tikhonov: delta must be a real double vector of 3 entries (n for a lower B), not 2.'
    'bandqr_tikhonov', 3, {g, int8([1 1]), [1 1 1], 1, 'upper'},  'bandqr_tikhonov: delta must be a real double vector of 2 entries (n-1 for an upper B), not 2.'
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1], 1, 'lower'},        'bandqr_tikhonov: delta must be a real double vector of 3 entries (n for a lower B), not 2.'
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1 1], 1, 'upper'},      'bandqr_tikhonov: b must be a real double vector of 3 entries (n for an upper B), not 4.'
    'bandqr_tikhonov', 3, {g, [1 1 1], [1 1 1], 1, 'lower'},      'bandqr_tikhonov: b must be a real double vector of 4 entries (n+1 for a lower B), not 3.'
    'bandqr_tikhonov', 3, {g, [1 1], ones(3, 2), 1, 'upper'},     'bandqr_tikhonov: b must be a real double vector of 3 entries (n for an upper B), not 6.'
    'bandqr_tikhonov', 3, {[1 NaN 3], [1 1], [1 1 1], 1, 'upper'}, 'bandqr_tikhonov: gamma must hold finite values.'
    'bandqr_tikhonov', 3, {g, [1 Inf], [1 1 1], 1, 'upper'},      'bandqr_tikhonov: delta must hold finite values.'
    'bandqr_tikhonov', 3, {g, [1 1 1], [1 1 -Inf 1], 1, 'lower'}, 'bandqr_tikhonov: b must hold finite values.'
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1], [], 'upper'},       'bandqr_tikhonov: mu must be a real double vector of finite values >= 0.'
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1], -1, 'upper'},       'bandqr_tikhonov: mu must be a real double vector of finite values >= 0.'
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1], [1 NaN], 'upper'},  'bandqr_tikhonov: mu must be a real double vector of finite values >= 0.'
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1], [1 Inf], 'upper'},  'bandqr_tikhonov: mu must be a real double vector of finite values >= 0.'
    'bandqr_tikhonov', 3, {g, [1 1], [1 1 1], 1i, 'upper'},       'bandqr_tikhonov: mu must be a real double vector of finite values >= 0.'
};
t = checkFailures(t, cases, 'bandqr_tikhonov error');
% n = 1 with an upper B takes an empty delta.
[x, rho] = bandqr_tikhonov(2, [], 4, 0, 'upper');
t = bandqr_check(t, bandqr_sameDoubles(x, 2) && bandqr_sameDoubles(rho, 0), 'bandqr_tikhonov, n = 1');
end

function t = testSweepChain(t)
% Every column of Y is bit for bit the y of the three-module chain for the
% same mu, on random, graded (as Golub-Kahan makes them), widely scaled and
% special-value problems, mu = 0 among them.  Where B, b and mu are finite
% and y holds no NaN, eta is within two units in the last place of the norm
% of y, summed here to half a unit, and rho within two units of the
% smaller of the norms of the residual B*y - b and of z2, the entries of
% the chain's Q'*[b; 0] below R (rho^2 + mu^2*eta^2 = ||z2||^2), and of
% ||z2|| itself at mu = 0 (where y holds a NaN the hosts' norm functions
% differ: Octave's gives Inf if y also holds an infinity).
problems = sweepProblems();
for p = 1:size(problems, 1)
    [label, shape, gamma, delta, b, mu] = problems{p, :};
    k = numel(mu);
    if ~all(isfinite([gamma(:); delta(:); b(:)]))
        % NaN or an infinity in B or b: refused, nothing made.
        if all(isfinite([gamma(:); delta(:)]))
            expected = 'b must hold finite values.';
        else
            expected = 'gamma and delta must hold finite values.';
        end
        [~, message, leftover] = tryCall([shape 'BandTikhonov'], {gamma, delta, b, mu, 1:k, 0}, 5);
        t = bandqr_check(t, strcmp(message, expected) && ~leftover, ['sweep refuses ' label ', ' shape]);
        continue;
    end
    outs = sweepCall(shape, {gamma, delta, b, mu, 1:k, 0}, 5);
    [Y, rho, eta] = outs{1:3};
    B = bidiagonal(shape, gamma, delta);
    bad = [];
    worst = 0;
    for j = 1:k
        [y, z] = dampedSolve(shape, gamma, delta, mu(j), b);
        if ~bandqr_sameDoubles(Y(:, j), y)
            bad(end + 1) = j; %#ok<AGROW>
        end
        if all(isfinite([gamma(:); delta(:); b(:); mu(:)])) && ~any(isnan(y))
            z2 = z(numel(gamma) + 1:end);
            if any(z2 ~= 0 & abs(z2) < realmin)
                continue;                    % the chain's z2 has lost digits
            end
            if any(z2 ~= 0) && all(abs(z2) < sqrt(realmin))
                % Every square of z2 underflows: there the sweep's rho
                % may be 0 rather than ||z2|| (seen at mu = 0 with a
                % singular B and an infinite y).
                continue;
            end
            minimum = accurateNorm(z2);
            if mu(j) == 0
                residual = minimum;
            else
                residual = min(accurateNorm(B * y - b), minimum);
            end
            worst = max([worst, ulpsApart(rho(j), residual), ulpsApart(eta(j), accurateNorm(y))]);
        end
    end
    t = bandqr_check(t, isempty(bad), sprintf('sweep = chain, %s %s%s', shape, label, sprintf(', not for mu(%d)', bad)));
    t = bandqr_check(t, worst <= 2, sprintf('sweep rho and eta, %s %s (%g ulps)', shape, label, worst));
end
end

function t = testSweepInvariance(t)
% Every output is the same bits whatever the number of threads, the order
% of mu and the solutions asked for; five outputs are the first five of
% six; gamma, delta, mu and solutions may be rows or columns.
problems = sweepProblems();
state = 4242;
for p = find(strcmp(problems(:, 1), 'many mu') | strcmp(problems(:, 1), 'finite special 1'))'
    [label, shape, gamma, delta, b, mu] = problems{p, :};
    k = numel(mu);
    n = numel(gamma);
    reference = sweepCall(shape, {gamma, delta, b, mu, 1:k, 1}, 6);
    [~, shuffle] = sort(bandqr_uniforms(k, state));
    shuffle = shuffle(:)';
    variants = {
        % what, order of mu, solutions, threads, outputs
        'threads 0',            1:k,      1:k,                 0,   6
        'threads 2',            1:k,      1:k,                 2,   6
        'threads 7',            1:k,      1:k,                 7,   6
        'threads 1e9',          1:k,      1:k,                 1e9, 6
        'mu reversed',          k:-1:1,   1:k,                 0,   6
        'mu shuffled',          shuffle,  1:k,                 3,   6
        'subset with repeats',  1:k,      [5; 1; k; 5; 5],     2,   6
        'shuffled, subset',     shuffle,  [2 2 1 k],           7,   6
        'no solutions, []',     1:k,      [],                  7,   6
        'no solutions, 0-by-3', 1:k,      zeros(0, 3),         0,   6
        'no solutions, 1-by-0', k:-1:1,   zeros(1, 0),         1,   6
        'five outputs',         1:k,      1:k,                 0,   5
    };
    for v = 1:size(variants, 1)
        [what, order, solutions, threads, nout] = variants{v, :};
        outs = sweepCall(shape, {gamma, delta, b, mu(order), solutions, threads}, nout);
        ok = bandqr_sameDoubles(outs{1}, reference{1}(:, order(solutions(:)')));
        for o = 2:nout
            ok = ok && bandqr_sameDoubles(outs{o}, reference{o}(order));
        end
        t = bandqr_check(t, ok, sprintf('sweep %s %s, %s', shape, label, what));
    end
    % Rows or columns for gamma, delta, mu and solutions: the same bits.
    ok = true;
    for flips = 1:15
        args = {gamma, delta, b, mu, 1:k, 0};
        for a = find(bitget(flips, 1:4))
            position = [1 2 4 5];
            args{position(a)} = args{position(a)}.';
        end
        outs = sweepCall(shape, args, 6);
        for o = 1:6
            ok = ok && bandqr_sameDoubles(outs{o}, reference{o});
        end
    end
    t = bandqr_check(t, ok && isequal(size(reference{1}), [n, k]), sprintf('sweep %s %s, rows or columns', shape, label));
end
% B and mu scaled by c = 2^e: the rotations are the same, so rho, t(mu) and
% m - t(mu) are the same bits, and Y, eta and dEta2 scale exactly by 1/c,
% 1/c and 1/c^3, far past where a plain sum of squares would overflow or
% underflow (at mu = 0, dEta2 = 0 whatever c: ||R^-T*y|| may lie beyond
% the doubles, but it is finite).
[gamma, ~, delta] = bandqr_randomBidiagonal(12, 8);
mu = [0 0.01 1 100];
for shape = {'upper', 'lower'}
    lower = strcmp(shape{1}, 'lower');
    family = delta(1:end - 1 + lower);
    b = sin(3 + (1:12 + lower))';
    reference = sweepCall(shape{1}, {gamma, family, b, mu, 1:4, 0}, 6);
    powers = [-1 0 -1 0 -3 0];                   % of c in each output
    for e = [-1000 -900 -300 -1 1 300 900 1000]
        outs = sweepCall(shape{1}, {bandqr_timesPow2(gamma, e), bandqr_timesPow2(family, e), b, ...
                                     bandqr_timesPow2(mu, e), 1:4, 0}, 6);
        ok = true;
        for o = 1:6
            ok = ok && bandqr_sameDoubles(outs{o}, bandqr_timesPow2(reference{o}, powers(o) * e));
        end
        t = bandqr_check(t, ok, sprintf('sweep %s, B and mu scaled by 2^%d', shape{1}, e));
    end
end
% Work that pays for several threads when the choice is automatic.
[gamma, deltaUpper] = bandqr_randomBidiagonal(2000, 77);
mu = logspace(-3, 2, 300);
b = cos(1:2000)';
reference = sweepCall('upper', {gamma, deltaUpper, b, mu, [1 150 300], 1}, 6);
ok = true;
for threads = [0 5]
    outs = sweepCall('upper', {gamma, deltaUpper, b, mu, [1 150 300], threads}, 6);
    for o = 1:6
        ok = ok && bandqr_sameDoubles(outs{o}, reference{o});
    end
end
t = bandqr_check(t, ok, 'sweep n=2000, 300 mu, threads 1, 0 and 5');
% n = 1 with an upper B: delta is neither examined nor read.
mu = [0 0.5 3];
reference = sweepCall('upper', {-2, [], 3, mu, [3 1 2], 0}, 6);
ok = true;
for delta = {7, magic(3), 'abc', {}}
    outs = sweepCall('upper', {-2, delta{1}, 3, mu, [3 1 2], 0}, 6);
    for o = 1:6
        ok = ok && bandqr_sameDoubles(outs{o}, reference{o});
    end
end
for c = 1:3
    ok = ok && bandqr_sameDoubles(reference{1}(:, c), dampedSolve('upper', -2, [], mu(mod(c + 1, 3) + 1), 3));
end
t = bandqr_check(t, ok, 'sweep upper n=1, delta not read');
end

function t = testSweepErrors(t)
% Every message of the two modules in the order the arguments are checked;
% a failed call creates no output.  A row: outputs, the arguments changed
% (positions), their values (a function handle is applied to the valid
% value), the message ('<delta>' and '<b>' stand for the family's).
rows = {
    5, 1, [],               'gamma must be an n-by-1 or a 1-by-n matrix.'
    5, 1, ones(3, 2),       'gamma must be an n-by-1 or a 1-by-n matrix.'
    5, 1, zeros(1, 0),      'gamma must be an n-by-1 or a 1-by-n matrix.'
    5, 2, @(v) [v, 1],      '<delta>'
    5, 2, @(v) v(2:end),    '<delta>'
    5, 2, [],               '<delta>'
    5, 2, ones(2, 2),       '<delta>'
    5, 3, @(v) v.',         '<b>'
    5, 3, @(v) [v; 1],      '<b>'
    5, 3, @(v) v(2:end),    '<b>'
    5, 3, [],               '<b>'
    5, 4, [],               'mu must be a k-by-1 or a 1-by-k matrix.'
    5, 4, ones(2, 2),       'mu must be a k-by-1 or a 1-by-k matrix.'
    5, 4, zeros(1, 0),      'mu must be a k-by-1 or a 1-by-k matrix.'
    5, 4, [1 -1 2],         'mu must hold finite values >= 0.'
    5, 4, [1 2 NaN],        'mu must hold finite values >= 0.'
    5, 4, [Inf 1 2],        'mu must hold finite values >= 0.'
    5, 4, -Inf,             'mu must hold finite values >= 0.'
    6, 4, -realmin * eps,   'mu must hold finite values >= 0.'
    5, 4, single(-1),       'mu must be a real double matrix.'
    5, 5, ones(2, 2),       'solutions must be a vector or empty.'
    5, 5, 0,                'solutions must hold integers from 1 to numel(mu).'
    5, 5, 4,                'solutions must hold integers from 1 to numel(mu).'
    5, 5, [1 2 1.5],        'solutions must hold integers from 1 to numel(mu).'
    5, 5, [NaN 1],          'solutions must hold integers from 1 to numel(mu).'
    5, 5, -1,               'solutions must hold integers from 1 to numel(mu).'
    6, 5, Inf,              'solutions must hold integers from 1 to numel(mu).'
    5, 5, int8(0),          'solutions must be a real double matrix.'
    5, 5, {},               'solutions must be a real double matrix.'
    5, 5, '',               'solutions must be a real double matrix.'
    5, 6, [],               'threads must be a scalar.'
    5, 6, [0 0],            'threads must be a scalar.'
    5, 6, -1,               'threads must be 0 (automatic) or a positive integer.'
    5, 6, 0.5,              'threads must be 0 (automatic) or a positive integer.'
    5, 6, NaN,              'threads must be 0 (automatic) or a positive integer.'
    5, 6, Inf,              'threads must be 0 (automatic) or a positive integer.'
    6, 6, -Inf,             'threads must be 0 (automatic) or a positive integer.'
    5, 6, single(-1),       'threads must be a real double matrix.'
    5, 1, @(v) v * NaN,     'gamma and delta must hold finite values.'
    5, 2, @(v) v - Inf,     'gamma and delta must hold finite values.'
    5, 3, @(v) v + Inf,     'b must hold finite values.'
    % Several wrong: the first checked wins, and the values of B and b
    % come after every other argument.
    5, [1 3], {@(v) v * NaN, @(v) v + Inf},   'gamma and delta must hold finite values.'
    5, [1 3], {@(v) v * NaN, @(v) [v; 1]},    '<b>'
    5, [3 6], {@(v) v + Inf, -1},             'threads must be 0 (automatic) or a positive integer.'
    4, 1, [],                                  '<outputs>'
    5, 1:6, {[], [], [], [], 0, []},           'gamma must be an n-by-1 or a 1-by-n matrix.'
    5, 2:6, {ones(2, 2), [], -1, 0, []},       '<delta>'
    5, 3:6, {[], -1, 0, []},                   '<b>'
    5, 4:6, {[1 NaN], 0, []},                  'mu must hold finite values >= 0.'
    5, 5:6, {0, []},                           'solutions must hold integers from 1 to numel(mu).'
};
cases = cell(0, 4);
for shape = {'upper', 'lower'}
    name = [shape{1} 'BandTikhonov'];
    extra = double(strcmp(shape{1}, 'lower'));
    valid = {[1 2 3], ones(1, 2 + extra), (1:3 + extra)', [0.5 1 2], [1 3], 0};
    [deltaMessage, bMessage] = sweepSizeMessages(name);
    [~, outputMessage] = countMessages(name);
    for r = 1:size(rows, 1)
        [nout, positions, values, message] = rows{r, :};
        if ~iscell(values) || (numel(positions) == 1 && isempty(values))
            values = {values};
        end
        args = valid;
        for a = 1:numel(positions)
            value = values{a};
            if isa(value, 'function_handle')
                value = value(valid{positions(a)});
            end
            args{positions(a)} = value;
        end
        message = strrep(strrep(strrep(message, '<delta>', deltaMessage), '<b>', bMessage), ...
                         '<outputs>', outputMessage);
        cases(end + 1, :) = {name, nout, args, message}; %#ok<AGROW>
    end
    if extra
        % n = 1 with a lower B: delta has one entry.
        cases(end + 1, :) = {name, 5, {2, [], [1; 2], 1, 1, 0}, deltaMessage}; %#ok<AGROW>
    end
end
t = checkFailures(t, cases, 'sweep error');
end

function t = testTikhonovInfo(t)
% bandqr_tikhonov's norms and info against the dense SVD of B on problems
% made here: with B = U*S*V', beta = U'*b and f = s.^2./(s.^2 + mu^2),
%   t(mu) = sum(f),  m - t(mu) = (m - n) + sum(mu^2./(s.^2 + mu^2)),
%   rho^2 = sum((1 - f).^2.*beta(1:n).^2) + sum(beta(n+1:m).^2),
%   eta^2 = sum((s.*beta(1:n)./(s.^2 + mu^2)).^2),
%   d(eta^2)/d(mu) = -4*mu*sum(s.^2.*beta(1:n).^2./(s.^2 + mu^2).^3),
% the GCV function rho^2/(m - t)^2, and the L-curve's curvature against
% central differences in log(mu) of (log rho, log eta) from these formulas.
% rho is the norm of the residual of the computed solution, so its error
% is a rounding of b, not of rho; the GCV function inherits it.  X is bit
% for bit the chain's.
mu = [0, logspace(-6, 1, 18)];
k = numel(mu);
problems = {
    % shape, n, decay of the entries (1: none), b: 'random', or 'picard'
    % (beta decays like s^1.5 under noise of 1e-4: an L-curve with a corner)
    'upper', 8,  1,   'random'
    'lower', 8,  1,   'random'
    'lower', 12, 0.3, 'picard'
    'upper', 10, 0.3, 'picard'
};
for p = 1:size(problems, 1)
    [shape, n, decay, rhs] = problems{p, :};
    [gamma, deltaUpper, deltaLower] = bandqr_randomBidiagonal(n, 30 + p);
    gamma = gamma .* decay .^ (0:n - 1);
    delta = deltaUpper .* decay .^ (0:n - 2);
    if strcmp(shape, 'lower')
        delta = deltaLower .* decay .^ (0:n - 1);
    end
    B = full(bidiagonal(shape, gamma, delta));
    m = size(B, 1);
    [U, S] = svd(B);
    s = diag(S);
    if strcmp(rhs, 'picard')
        u = bandqr_uniforms(m + n, 99 + p);
        b = U * ([s .^ 1.5 .* (1 + u(1:n)); zeros(m - n, 1)] + 1e-4 * (2 * u(n + 1:end) - 1));
    else
        b = sin(p + (1:m)');
    end
    label = sprintf('bandqr_tikhonov info, %s n=%d %s', shape, n, rhs);
    [X, rho, eta, info] = bandqr_tikhonov(gamma, delta, b, mu, shape);
    [X3, rho3, eta3] = bandqr_tikhonov(gamma, delta, b, mu, shape);
    fields = {'trace', 'residualTrace', 'gcv', 'dEta2', 'curvature'};
    ok = bandqr_sameDoubles(X3, X) && bandqr_sameDoubles(rho3, rho) && bandqr_sameDoubles(eta3, eta) && ...
         isequal(sort(fieldnames(info)), sort(fields(:)));
    for f = 1:numel(fields)
        ok = ok && isequal(size(info.(fields{f})), [k, 1]);
    end
    for j = 1:k
        ok = ok && bandqr_sameDoubles(X(:, j), dampedSolve(shape, gamma, delta, mu(j), b));
    end
    t = bandqr_check(t, ok, [label ', X = chain, sizes, fields']);

    reference = svdFormulas(s, U' * b, m, mu);
    direct = zeros(k, 2);
    for j = 1:k
        direct(j, :) = [norm(B * X(:, j) - b), norm(X(:, j))];
    end
    rhoError = 1e-13 * norm(b);
    t = bandqr_check(t, all(abs(rho - direct(:, 1)) <= rhoError) && ...
              all(relativeError(eta, direct(:, 2)) <= 1e-14), [label ', rho and eta, direct']);
    t = bandqr_check(t, all(abs(rho - reference.rho) <= rhoError) && ...
              all(relativeError(eta, reference.eta) <= 1e-13), [label ', rho and eta, SVD']);
    t = bandqr_check(t, all(abs(info.trace - reference.trace) <= 1e-13 * n), [label ', trace']);
    t = bandqr_check(t, all(relativeError(info.residualTrace, reference.residualTrace) <= 1e-13), ...
              [label ', residualTrace']);
    t = bandqr_check(t, all(relativeError(info.dEta2, reference.dEta2) <= 1e-12), [label ', dEta2']);
    square = m == n;
    t = bandqr_check(t, isnan(info.gcv(1)) == square && isnan(info.curvature(1)) && ...
              (info.residualTrace(1) == 0) == square, [label ', mu = 0']);
    gcvError = relativeError(info.gcv, reference.gcv) ./ (1e-12 + 2 * rhoError ./ reference.rho);
    t = bandqr_check(t, all(gcvError(2:end) <= 1) && (square || gcvError(1) <= 1), [label ', gcv']);
    % Central differences in log(mu), step h: truncation error O(h^2),
    % rounding error about eps*|log rho|/h^2 in the second derivatives,
    % which swamps the curvature where the point (log rho, log eta) barely
    % moves (as mu -> 0 for a lower B); compared where it moves at speed
    % 0.01 or more.
    h = 2e-3;
    around = svdFormulas(s, U' * b, m, [mu(2:end) * exp(-h); mu(2:end); mu(2:end) * exp(h)]);
    x = reshape(log(around.rho), 3, k - 1);
    y = reshape(log(around.eta), 3, k - 1);
    dx = (x(3, :) - x(1, :)) / (2 * h);
    dy = (y(3, :) - y(1, :)) / (2 * h);
    ddx = (x(3, :) - 2 * x(2, :) + x(1, :)) / h^2;
    ddy = (y(3, :) - 2 * y(2, :) + y(1, :)) / h^2;
    kappa = ((dx .* ddy - dy .* ddx) ./ (dx .^ 2 + dy .^ 2) .^ 1.5)';
    moving = hypot(dx, dy)' >= 0.01;
    scale = max(abs(kappa), 1e-2 * max(abs(kappa(moving))));
    miss = abs(info.curvature(2:end) - kappa) ./ scale;
    t = bandqr_check(t, sum(moving) >= 5 && all(miss(moving) <= 1e-4), ...
              sprintf('%s, curvature at %d mu (%.2g relative)', label, sum(moving), max(miss(moving))));
    if strcmp(rhs, 'picard')
        t = bandqr_check(t, max(info.curvature) > 0.05, [label ', positive curvature at the corner']);
    end
end
end

function t = testTikhonovOptions(t)
% 'solutions' and 'threads': X(:,c) is the solution for mu(idx(c)), the
% norms and info are the same bits whatever the selection and the threads;
% bad options raise bandqr:tikhonov:<option>.
n = 20;
[gamma, ~, delta] = bandqr_randomBidiagonal(n, 61);
b = cos(1:n + 1)';
mu = logspace(-3, 1, 100);
k = numel(mu);
[X, rho, eta, info] = bandqr_tikhonov(gamma, delta, b, mu, 'lower');
options = {
    % options, the columns of X expected
    {'solutions', [3 1 3 k]},                 [3 1 3 k]
    {'solutions', [7; 2]},                    [7 2]
    {'solutions', int32([5 4])},              [5 4]
    {'solutions', 'none'},                    zeros(1, 0)
    {'solutions', []},                        zeros(1, 0)
    {'solutions', 'all'},                     1:k
    {'threads', 1},                           1:k
    {'threads', 3},                           1:k
    {'threads', 0},                           1:k
    {'Threads', 3, 'SOLUTIONS', [k 1]},       [k 1]
};
for c = 1:size(options, 1)
    [opts, columns] = options{c, :};
    [X2, rho2, eta2, info2] = bandqr_tikhonov(gamma, delta, b, mu, 'lower', opts{:});
    ok = bandqr_sameDoubles(X2, X(:, columns)) && bandqr_sameDoubles(rho2, rho) && bandqr_sameDoubles(eta2, eta);
    for f = fieldnames(info)'
        ok = ok && bandqr_sameDoubles(info2.(f{1}), info.(f{1}));
    end
    t = bandqr_check(t, ok, sprintf('bandqr_tikhonov options %d', c));
end

g = [1 2 3];
valid = {g, [1 1], [1; 1; 1], [0.5 1 2], 'upper'};
solutionsMessage = ['bandqr_tikhonov: solutions must be indices into mu (integers from 1 to ' ...
                    'numel(mu)), ''all'' or ''none''.'];
threadsMessage = 'bandqr_tikhonov: threads must be 0 (automatic) or a positive integer.';
unknown = 'bandqr_tikhonov: unknown option ''%s''; the options are solutions, threads.';
rows = {
    % options, message, identifier
    {'colour', 1},                  sprintf(unknown, 'colour'),   'bandqr:tikhonov:option'
    {'Colour', 1},                  sprintf(unknown, 'Colour'),   'bandqr:tikhonov:option'
    {'my option', 1},               sprintf(unknown, 'my option'), 'bandqr:tikhonov:option'
    {'solutions', 0},               solutionsMessage,             'bandqr:tikhonov:solutions'
    {'solutions', 4},               solutionsMessage,             'bandqr:tikhonov:solutions'
    {'solutions', [1 1.5]},         solutionsMessage,             'bandqr:tikhonov:solutions'
    {'solutions', NaN},             solutionsMessage,             'bandqr:tikhonov:solutions'
    {'solutions', 'some'},          solutionsMessage,             'bandqr:tikhonov:solutions'
    {'solutions', true},            solutionsMessage,             'bandqr:tikhonov:solutions'
    {'solutions', ones(2)},         solutionsMessage,             'bandqr:tikhonov:solutions'
    {'solutions', {1}},             solutionsMessage,             'bandqr:tikhonov:solutions'
    {'solutions', 1i},              solutionsMessage,             'bandqr:tikhonov:solutions'
    {'solutions', sparse([1 2])},   solutionsMessage,             'bandqr:tikhonov:solutions'
    {'threads', -1},                threadsMessage,               'bandqr:tikhonov:threads'
    {'threads', 1.5},               threadsMessage,               'bandqr:tikhonov:threads'
    {'threads', NaN},               threadsMessage,               'bandqr:tikhonov:threads'
    {'threads', Inf},               threadsMessage,               'bandqr:tikhonov:threads'
    {'threads', [1 2]},             threadsMessage,               'bandqr:tikhonov:threads'
    {'threads', 'two'},             threadsMessage,               'bandqr:tikhonov:threads'
    {'threads', true},              threadsMessage,               'bandqr:tikhonov:threads'
    {'threads', 1i},                threadsMessage,               'bandqr:tikhonov:threads'
    {'threads', sparse(2)},         threadsMessage,               'bandqr:tikhonov:threads'
    {'threads'},                    'bandqr_tikhonov: option ''threads'' needs a value.',   'bandqr:tikhonov:threads'
    {'solutions', 1, 'threads'},    'bandqr_tikhonov: option ''threads'' needs a value.',   'bandqr:tikhonov:threads'
    {'Solutions'},                  'bandqr_tikhonov: option ''Solutions'' needs a value.', 'bandqr:tikhonov:solutions'
    {'colour'},                     sprintf(unknown, 'colour'),   'bandqr:tikhonov:option'
    {3, 4},                         'bandqr_tikhonov: option names are text; the options are solutions, threads.', 'bandqr:tikhonov:option'
    {'solutions', 2, 'solutions', 'all'}, 'bandqr_tikhonov: option ''solutions'' given twice.', 'bandqr:tikhonov:solutions'
};
cases = cell(size(rows, 1), 5);
for r = 1:size(rows, 1)
    cases(r, :) = {'bandqr_tikhonov', 4, [valid, rows{r, 1}], rows{r, 2}, rows{r, 3}};
end
t = checkFailures(t, cases, 'bandqr_tikhonov option error');
end

function t = testHelp(t, toolbox)
% help prints each module's text: its H1 line, its errors and an example.
names = moduleNames();
for k = 1:numel(names)
    text = evalc(['help ' names{k}]);
    messages = messagesOf(names{k});
    % MATLAB shows the H1 line's name in the function's own case.
    ok = ~isempty(strfind(lower(text), lower(names{k}))) && ~isempty(strfind(text, 'Example'));
    for m = 1:numel(messages)
        ok = ok && ~isempty(strfind(text, messages{m}));
    end
    t = bandqr_check(t, ok, ['help of ' names{k}]);
    % MATLAB takes one '%' off each line of the help block: a line that
    % starts '%%' shows as a comment, and a line of code in the example
    % would not run.
    lines = regexp(fileread(fullfile(toolbox, [names{k} '.m'])), '\r?\n', 'split');
    first = find(strncmp(lines, '%', 1), 1);
    last = first - 1 + find(~strncmp(lines(first:end), '%', 1), 1) - 1;
    t = bandqr_check(t, ~any(strncmp(lines(first:last), '%%', 2)), ['help block of ' names{k} ', one % a line']);
end
t = bandqr_check(t, ~isempty(strfind(lower(evalc('help bandqr_tikhonov')), 'tikhonov solutions')), ...
          'help of bandqr_tikhonov');
contents = fileread(fullfile(toolbox, 'Contents.m'));
listed = false(size(names));
for k = 1:numel(names)
    listed(k) = ~isempty(strfind(contents, names{k}));
end
t = bandqr_check(t, all(listed), ['Contents.m lists every module' sprintf(', not %s', names{~listed})]);
end

function t = testStubs(t, toolbox)
% Where a module is not compiled, its help file answers the call and says
% to run bandqr_build.  The current folder comes first on the path, so a
% copy of the stub there stands in for a missing module.
names = moduleNames();
scratch = tempname();
mkdir(scratch);
here = pwd();
cleanup = onCleanup(@() leaveScratch(here, scratch));
for k = 1:numel(names)
    copyfile(fullfile(toolbox, [names{k} '.m']), scratch);
end
cd(scratch);
rehash();                            % forget where the modules were found
for k = 1:numel(names)
    identifier = '';
    message = '';
    try
        feval(names{k}, 1, 2, 3);
    catch err
        identifier = err.identifier;
        message = err.message;
    end
    t = bandqr_check(t, strcmp(identifier, 'bandqr:notBuilt') && ~isempty(strfind(message, 'bandqr_build')) && ...
              ~isempty(strfind(message, names{k})), ['stub of ' names{k}]);
end
end

% ---------------------------------------------------------------------------
% Helpers.

function [names, inputs, outputs, most] = moduleNames()
% The modules, their input counts, and the fewest and most outputs each takes.
names = {'upperBandFactor', 'lowerBandFactor', 'upperBandRotate', 'upperBandRotateT', ...
         'lowerBandRotate', 'lowerBandRotateT', 'upperBandSubst', 'lowerBandSubst', ...
         'upperBandTikhonov', 'lowerBandTikhonov'};
inputs = [3 3 2 2 2 2 3 3 6 6];
outputs = [3 3 1 1 1 1 1 1 5 5];
most = [3 3 1 1 1 1 1 1 6 6];
end

function [inputMessage, outputMessage] = countMessages(name)
% The two count messages of a module.
[names, inputs, outputs, most] = moduleNames();
k = find(strcmp(name, names));
words = {'one', 'two', 'three', 'four', 'five', 'six'};
inputMessage = sprintf('%s requires %s input arguments.', name, words{inputs(k)});
if most(k) > outputs(k)
    outputWords = sprintf('%s or %s output arguments.', words{outputs(k)}, words{most(k)});
elseif outputs(k) == 1
    outputWords = 'one output argument.';
else
    outputWords = sprintf('%s output arguments.', words{outputs(k)});
end
outputMessage = sprintf('%s requires %s', name, outputWords);
end

function messages = messagesOf(name)
% Every message a module can raise.
[inputMessage, outputMessage] = countMessages(name);
messages = {inputMessage, outputMessage};
upper = strncmp(name, 'upper', 5);
if ~isempty(strfind(name, 'Rotate'))
    if upper
        sizes = {'x must be an (2*n)-by-1 matrix.', 'Q must be an (2*n-1)-by-2 matrix.'};
    else
        sizes = {'x must be an (2*n+1)-by-1 matrix.', 'Q must be an (2*n)-by-2 matrix.'};
    end
    classes = {'x', 'Q'};
elseif ~isempty(strfind(name, 'Tikhonov'))
    [deltaMessage, bMessage] = sweepSizeMessages(name);
    sizes = {'gamma must be an n-by-1 or a 1-by-n matrix.', deltaMessage, bMessage, ...
             'mu must be a k-by-1 or a 1-by-k matrix.', 'mu must hold finite values >= 0.', ...
             'solutions must be a vector or empty.', 'solutions must hold integers from 1 to numel(mu).', ...
             'threads must be a scalar.', 'threads must be 0 (automatic) or a positive integer.', ...
             'Out of memory.', [name ' could not start its threads.']};
    classes = {'gamma', 'delta', 'b', 'mu', 'solutions', 'threads'};
else
    if strcmp(name, 'lowerBandFactor')
        deltaMessage = 'delta must be an n-by-1 or a 1-by-n matrix.';
    else
        deltaMessage = 'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.';
    end
    if ~isempty(strfind(name, 'Factor'))
        last = {'mu must be a scalar.', 'mu'};
    else
        last = {'b must be an n-by-1 matrix.', 'b'};
    end
    sizes = {'gamma must be an n-by-1 or a 1-by-n matrix.', deltaMessage, last{1}};
    classes = {'gamma', 'delta', last{2}};
end
messages = [messages, sizes, strcat(classes, {' must be a real double matrix.'})];
end

function [deltaMessage, bMessage] = sweepSizeMessages(name)
% The size messages of delta and b of a sweep module, by its family.
if strncmp(name, 'upper', 5)
    deltaMessage = 'delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.';
    bMessage = 'b must be an n-by-1 matrix.';
else
    deltaMessage = 'delta must be an n-by-1 or a 1-by-n matrix.';
    bMessage = 'b must be an (n+1)-by-1 matrix.';
end
end

function t = checkFailures(t, cases, what)
% Each row: function, outputs requested, inputs, the expected message, and
% optionally the expected identifier.  The call must fail with exactly that
% message (and identifier) and leave no output.
for k = 1:size(cases, 1)
    [name, nout, args, expected] = cases{k, 1:4};
    [~, message, leftover, identifier] = tryCall(name, args, nout);
    ok = strcmp(message, expected) && ~leftover;
    if size(cases, 2) > 4
        ok = ok && strcmp(identifier, cases{k, 5});
    end
    if ~ok
        fprintf('  %s: expected "%s", got "%s" (%s)\n', name, expected, message, identifier);
    end
    t = bandqr_check(t, ok, sprintf('%s %d, %s', what, k, name));
end
end

function [outs, message, leftover, identifier] = tryCall(name, args, nout)
% Calls name(args{:}) with nout named outputs.  On failure message holds the
% error text without Octave's "name: " prefix, identifier the error's
% identifier, and leftover tells whether any output variable was assigned
% all the same.
f = str2func(name);
outs = {};
message = '';
identifier = '';
leftover = false;
switch nout
    case 0
        try
            f(args{:});
        catch err
            message = err.message;
            identifier = err.identifier;
        end
    case 1
        try
            y1 = f(args{:});
            outs = {y1};
        catch err
            message = err.message;
            identifier = err.identifier;
            leftover = exist('y1', 'var') == 1;
        end
    case 2
        try
            [y1, y2] = f(args{:});
            outs = {y1, y2};
        catch err
            message = err.message;
            identifier = err.identifier;
            leftover = exist('y1', 'var') == 1 || exist('y2', 'var') == 1;
        end
    case 3
        try
            [y1, y2, y3] = f(args{:});
            outs = {y1, y2, y3};
        catch err
            message = err.message;
            identifier = err.identifier;
            leftover = exist('y1', 'var') == 1 || exist('y2', 'var') == 1 || exist('y3', 'var') == 1;
        end
    otherwise
        % y does not exist before the call: it exists after it only if some
        % output was assigned.
        try
            [y{1:nout}] = f(args{:});
            outs = y;
        catch err
            message = err.message;
            identifier = err.identifier;
            leftover = exist('y', 'var') == 1;
        end
end
prefix = [name ': '];
if any(strcmp(name, moduleNames())) && strncmp(message, prefix, numel(prefix))
    message = message(numel(prefix) + 1:end);
end
end

function same = sameFolder(a, b)
here = pwd();
cd(a);
a = pwd();
cd(b);
b = pwd();
cd(here);
same = strcmp(a, b);
end

function leaveScratch(here, scratch)
cd(here);
rmdir(scratch, 's');
rehash();
end

function name = partnerOf(name)
if name(end) == 'T'
    name = name(1:end - 1);
else
    name = [name 'T'];
end
end

function [y, z] = dampedSolve(shape, gamma, delta, mu, b)
% The chain as a user writes it.
n = numel(gamma);
if strcmp(shape, 'upper')
    [Q, g, d] = upperBandFactor(gamma, delta, mu);
    z = upperBandRotateT(Q, [b; zeros(n, 1)]);
else
    [Q, g, d] = lowerBandFactor(gamma, delta, mu);
    z = lowerBandRotateT(Q, [b; zeros(n, 1)]);
end
y = upperBandSubst(g, d, z(1:n));
end

function [Q, g, d, B, S, rotate, rotateT] = factored(shape, gamma, deltaUpper, deltaLower, mu)
% The factorization of [B; mu*I] = S, with B, S and the family's products.
if strcmp(shape, 'upper')
    [Q, g, d] = upperBandFactor(gamma, deltaUpper, mu);
    B = bidiagonal('upper', gamma, deltaUpper);
    rotate = @upperBandRotate;
    rotateT = @upperBandRotateT;
else
    [Q, g, d] = lowerBandFactor(gamma, deltaLower, mu);
    B = bidiagonal('lower', gamma, deltaLower);
    rotate = @lowerBandRotate;
    rotateT = @lowerBandRotateT;
end
S = [B; mu * speye(numel(gamma))];
end

function B = bidiagonal(shape, gamma, delta)
% Sparse B: n-by-n upper, or (n+1)-by-n lower.
n = numel(gamma);
gamma = gamma(:);
delta = delta(:);
if strcmp(shape, 'upper')
    B = sparse([1:n, 1:n - 1], [1:n, 2:n], [gamma; delta], n, n);
else
    B = sparse([1:n, 2:n + 1], [1:n, 1:n], [gamma; delta], n + 1, n);
end
end

function [v, state] = wideValues(count, state)
% Signed values whose magnitudes span 1e-150 to 1e150.
[u, state] = bandqr_uniforms(3 * count, state);
mantissa = 1 + 9 * u(1:count);
exponent = floor(-150 + 300 * u(count + 1:2 * count));
signs = 2 * (u(2 * count + 1:end) > 0.5) - 1;
v = mantissa .* 10 .^ exponent .* signs;
end

function outs = sweepCall(shape, args, nout)
% The outputs of upperBandTikhonov or lowerBandTikhonov, nout of them.
f = str2func([shape 'BandTikhonov']);
outs = cell(1, nout);
[outs{:}] = f(args{:});
end

function problems = sweepProblems()
% Problems for the sweep modules, a row each: label, shape, gamma, delta,
% b (a column), mu.
mus = [0 -0 realmin*eps 1e-300 1e-8 0.1 1 7 1e8 1e300];
specials = [0 -0 NaN Inf -Inf realmin*eps -realmin/3 realmin 1e-300 1e300 realmax 1 -1];
problems = cell(0, 6);
state = 2718;
for shape = {'upper', 'lower'}
    lower = strcmp(shape{1}, 'lower');
    family = @(delta) delta(1:end - 1 + lower);     % delta from n entries
    rows = cell(0, 5);
    for n = [1 2 5 33]
        [gamma, ~, delta] = bandqr_randomBidiagonal(n, n);
        rows(end + 1, :) = {sprintf('random n=%d', n), gamma, delta, sin(n + (1:n + lower))', mus}; %#ok<AGROW>
    end
    [gamma, ~, delta] = bandqr_randomBidiagonal(40, 3);
    [u, state] = bandqr_uniforms(120, state);
    mu = 10 .^ (7 * u' - 4);
    mu(17) = 0;
    mu(50) = mu(49);
    rows(end + 1, :) = {'many mu', gamma, delta, cos(1:40 + lower)', mu};
    % As k steps of Golub-Kahan bidiagonalisation make them: entries that
    % decay fast, b = beta1*e1.
    n = 30;
    [u, state] = bandqr_uniforms(2 * n, state);
    decay = 0.5 .^ (0:n - 1);
    rows(end + 1, :) = {'graded', (1 + u(1:n)') .* decay, (0.2 + 0.5 * u(n + 1:end)') .* decay, ...
                        [1; zeros(n - 1 + lower, 1)], mus};
    for seed = 1:2
        n = 12;
        [v, state] = wideValues(3 * n + 9, state);
        rows(end + 1, :) = {sprintf('wide %d', seed), v(1:n)', v(n + 1:2 * n)', v(2 * n + 1:3 * n + lower), ...
                            [0, abs(v(3 * n + 2:end)')]}; %#ok<AGROW>
    end
    rows(end + 1, :) = {'zero B', zeros(1, 4), zeros(1, 4), ones(4 + lower, 1), [0 1 2]};
    rows(end + 1, :) = {'ties', [1 -1 1 -1 2], [1 -1 -1 1 2], ones(5 + lower, 1), [0 1 2 sqrt(2) 1]};
    b = [1; -1; 2; 3; 4];
    rows(end + 1, :) = {'ties, diagonal B', [1 -1 2 -2], zeros(1, 4), b(1:4 + lower), [1 2 0]};
    % Special values in B and b: with NaN and infinities (which the modules
    % refuse), and the finite ones alone.
    finiteSpecials = specials(isfinite(specials));
    for seed = 1:5
        n = 9;
        [u, state] = bandqr_uniforms(3 * (3 * n + 1), state);
        m = 3 * n + 1;                                  % gamma, delta, b
        v = 6 * u(1:m) - 3;
        special = u(m + 1:2 * m) < 0.4;
        if seed <= 3
            label = sprintf('special %d', seed);
            v(special) = specials(1 + floor(numel(specials) * u(2 * m + find(special))));
        else
            label = sprintf('finite special %d', seed - 3);
            v(special) = finiteSpecials(1 + floor(numel(finiteSpecials) * u(2 * m + find(special))));
        end
        rows(end + 1, :) = {label, v(1:n)', v(n + 1:2 * n)', v(2 * n + 1:3 * n + lower), ...
                            [0 realmin*eps 1e-300 0.5 1 3 1e300 realmax]}; %#ok<AGROW>
    end
    for r = 1:size(rows, 1)
        problems(end + 1, :) = [rows(r, 1), shape, rows(r, 2), {family(rows{r, 3})}, rows(r, 4:5)]; %#ok<AGROW>
    end
end
end

function q = svdFormulas(s, beta, m, mu)
% rho, eta, t(mu), m - t(mu), d(eta^2)/d(mu) and the GCV function from the
% singular values s of B (m rows) and beta = U'*b, for every entry of mu; a
% field per quantity, a column over mu(:).
n = numel(s);
s = s(:);
mu2 = mu(:)' .^ 2;
d = bsxfun(@plus, s .^ 2, mu2);                   % n-by-numel(mu)
damped = bsxfun(@rdivide, mu2, d);                % 1 - f
q.trace = sum(bsxfun(@rdivide, s .^ 2, d), 1)';
q.residualTrace = (m - n) + sum(damped, 1)';
q.rho = sqrt(sum(bsxfun(@times, damped .^ 2, beta(1:n) .^ 2), 1)' + sum(beta(n + 1:m) .^ 2));
q.eta = sqrt(sum(bsxfun(@rdivide, s .* beta(1:n), d) .^ 2, 1)');
q.dEta2 = -4 * mu(:) .* sum(bsxfun(@rdivide, s .^ 2 .* beta(1:n) .^ 2, d .^ 3), 1)';
q.gcv = q.rho .^ 2 ./ q.residualTrace .^ 2;
end

function r = accurateNorm(v)
% ||v|| to about half a unit in the last place: v scaled by a power of two
% (exactly), each square split into its rounded value and its error
% (Dekker), and the sum compensated (Neumaier).
v = v(:);
biggest = max(abs(v));
if isempty(v) || ~isfinite(biggest) || biggest == 0
    r = norm(v);
    return;
end
[~, e] = log2(biggest);
v = bandqr_timesPow2(v, -e);
c = 134217729 * v;                               % 2^27 + 1
high = c - (c - v);
low = v - high;
square = v .* v;
terms = [square; ((high .* high - square) + 2 * high .* low) + low .* low];
total = 0;
carry = 0;
for k = 1:numel(terms)
    next = total + terms(k);
    if abs(total) >= abs(terms(k))
        carry = carry + ((total - next) + terms(k));
    else
        carry = carry + ((terms(k) - next) + total);
    end
    total = next;
end
r = bandqr_timesPow2(sqrt(total + carry), e);
end

function u = ulpsApart(a, b)
% How many units in the last place of the larger a and b lie between them.
if a == b || (isnan(a) && isnan(b))
    u = 0;
elseif ~isfinite(a) || ~isfinite(b)
    u = Inf;
else
    u = abs(a - b) / eps(max(abs(a), abs(b)));
end
end

function e = relativeError(a, b)
e = abs(a - b) ./ abs(b);
e(a == b) = 0;
end

function [args, state] = randomArguments(name, count, state)
% A valid argument list for a random n, each argument then spoilt with
% probability 1/3: a size one off, transposed, empty, or of another class.
[u, state] = bandqr_uniforms(1, state);
n = 1 + floor(5 * u);
lower = strncmp(name, 'lower', 5);
if ~isempty(strfind(name, 'Rotate'))
    n = n - lower;                   % a lower table may be empty
    args = {ones(2 * n - 1 + lower, 2) / 2, (1:2 * n + lower)'};
elseif ~isempty(strfind(name, 'Factor'))
    args = {1:n, 1:n - 1 + lower, 0.5};
elseif ~isempty(strfind(name, 'Tikhonov'))
    args = {1:n, 1:n - 1 + lower, (1:n + lower)', [0.5 1 2], [3 1], 0};
else
    args = {1:n, 1:n - 1, (1:n)'};
end
args = [args, {1}];
args = args(1:min(count, numel(args)));
args = [args, repmat({1}, 1, count - numel(args))];
for a = 1:count
    [u, state] = bandqr_uniforms(2, state);
    if u(1) < 2 / 3
        continue;
    end
    v = args{a};
    switch floor(8 * u(2))
        case 0
            v = [v; v(1:min(1, end), :)];
        case 1
            v = v(2:end, :);
        case 2
            v = v.';
        case 3
            v = [];
        case 4
            v = single(v);
        case 5
            v = int8(v);
        case 6
            v = num2cell(v);
        otherwise
            v = complex(v, v);
    end
    args{a} = v;
end
end

function ok = expectedSizes(name, args, outs)
% The sizes that a successful call's outputs must have.
switch name
    case {'upperBandFactor', 'lowerBandFactor'}
        n = numel(args{1});
        rows = 2 * n - 1 + strcmp(name, 'lowerBandFactor');
        ok = isequal(size(outs{1}), [rows, 2]) && isequal(size(outs{2}), [n, 1]) && ...
             isequal(size(outs{3}), [n - 1, 1]);
    case {'upperBandSubst', 'lowerBandSubst'}
        ok = isequal(size(outs{1}), [numel(args{1}), 1]);
    case {'upperBandTikhonov', 'lowerBandTikhonov'}
        ok = isequal(size(outs{1}), [numel(args{1}), numel(args{5})]);
        for k = 2:numel(outs)
            ok = ok && isequal(size(outs{k}), [numel(args{4}), 1]);
        end
    otherwise
        ok = isequal(size(outs{1}), size(args{2}));
end
for k = 1:numel(outs)
    ok = ok && isa(outs{k}, 'double') && isreal(outs{k}) && ~issparse(outs{k});
end
end

% ---------------------------------------------------------------------------
% Golub-Kahan bidiagonalisation, the choice of mu, the hybrid driver and
% their plots, against dense SVD computations on ill-posed problems.

