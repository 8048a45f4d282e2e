function [alpha, beta, beta1, V, U, info, carry] = bandqr_bidiagonalise(caller, op, b, k, reorth, keepU, afterStep, carry)
%BANDQR_BIDIAGONALISE  Golub-Kahan bidiagonalisation started from b, step by step.
%   [ALPHA, BETA, BETA1, V, U, INFO] = BANDQR_BIDIAGONALISE(CALLER, OP, B,
%   K, REORTH, KEEPU) runs up to K steps of
%
%       beta1*u1 = b,  alpha(j)*v(j) = A'*u(j) - beta(j-1)*v(j-1),
%                      beta(j)*u(j+1) = A*v(j) - alpha(j)*u(j),
%
%   so that A*V = U*B with B the lower bidiagonal (j+1)-by-j matrix of
%   diagonal ALPHA and subdiagonal BETA.  OP is the operator of
%   bandqr_operator.  REORTH (true or 'full', false or 'none', 'partial',
%   text in any case) says how the bases are kept orthogonal:
%
%     'full'     each new vector is orthogonalised against all earlier ones
%                of its basis by classical Gram-Schmidt, a second time when
%                the first pass removed more than half of it (twice is
%                enough): U and V orthonormal to rounding, 2*j inner
%                products of length m or n at step j, each pass.
%     'none'     the plain recurrence.
%     'partial'  Simon's partial reorthogonalisation, in its Golub-Kahan
%                form: the omega-recurrences below bound, at O(j) cost a
%                step, the inner products of each new vector with the
%                earlier ones of its basis; where a bound passes sqrt(eps),
%                the vector is orthogonalised (as for 'full') against the
%                earlier vectors whose bound passes eps^(3/4) only, and so
%                is the next vector of the other basis, which the
%                recurrence hands the loss of the previous vector of its
%                own.  The bases stay semi-orthogonal (|u(i)'*u(j)| and
%                |v(i)'*v(j)| below sqrt(eps)), which keeps B the
%                projection of A on the Krylov spaces to rounding.
%
%     {'full+partial', FROM}  'full' up to step FROM, 'partial' after it,
%                the bounds kept from the start (a full pass leaves
%                sqrt(rows)*eps*(the norm before)/(the norm after)); the
%                steps up to FROM are those of 'full', bit for bit.
%
%   The recurrences follow from the inner products of the two Golub-Kahan
%   relations with earlier vectors, in absolute values, so that they bound
%   what they estimate.  With nu(i) >= |v(j)'*v(i)|, omega(i) >=
%   |u(j+1)'*u(i)|, and omegaOld, nuOld the bounds of u(j) and v(j-1):
%
%       alpha(j)*nu(i)   = alpha(i)*omegaOld(i) + beta(i)*omegaOld(i+1)
%                          + beta(j-1)*nuOld(i) + 2*eps*normA,  i < j,
%       beta(j)*omega(i) = alpha(i)*nu(i) + beta(i-1)*nu(i-1)
%                          + alpha(j)*omegaOld(i) + 2*eps*normA, i <= j,
%
%   with 0 for a vector's product with itself (the terms u'*u - v'*v = 0
%   that it meets cancel exactly) and normA = max(alpha(i), hypot(alpha(i),
%   beta(i))) <= ||A||, the rounding of a product with A.  Once a vector
%   is orthogonalised, its bounds are reset to what the passes leave:
%   sqrt(rows)*eps*(its norm before)/(its norm after), plus sqrt(eps)
%   times the part removed (the earlier vectors are only semi-orthogonal).
%
%   U (m-by-(j+1)) is kept when KEEPU or with reorthogonalisation, else U
%   is empty and only the current u is held.
%
%   A step ends the run early when its alpha or beta is negligible:
%
%       alpha(j) or beta(j) <= max(m, n)*eps*||B||_F,
%
%   ||B||_F over all alphas and betas so far, the tested one included
%   (accumulated by hypot, so that it cannot overflow); alpha(1) is judged
%   again once beta(1) is known.  Nothing is divided
%   by it.  A negligible alpha(j) leaves j-1 steps: A'*u(j) lies in the
%   span of V already.  A negligible beta(j) leaves j steps with beta(j) =
%   0 and U(:,j+1) a unit vector orthogonal to U(:,1:j), or zero where
%   m = j leaves no room: the span of U is invariant and A*V = U*B still
%   holds.  b = 0 gives no step (U(:,1) = 0).  No more than min(m, n)
%   steps exist; a larger K stops there.
%
%   [...] = BANDQR_BIDIAGONALISE(..., AFTERSTEP, CARRY) calls
%   [STOP, CARRY] = AFTERSTEP(ALPHA(1:j), BETA(1:j), BETA1, j, CARRY, V(:,j))
%   after each step j that is done; STOP true ends the run (INFO.stop
%   'rule').
%   The last CARRY is returned.
%
%   K = Inf runs as many steps as the bases' budget holds: V and U take at
%   most 2^27 doubles (1 GiB), K <= (2^27 - m)/(m + n); INFO.requested is
%   then that most.
%
%   INFO: steps, requested (K), stop ('k', 'size', 'alpha', 'beta', 'b' or
%   'rule'), message (naming the outputs gamma = ALPHA and delta = BETA),
%   negligible (the alpha or beta that ended the run, else NaN), threshold (max(m, n)*eps*||B||_F at the end), reorth ('full',
%   'none' or 'partial'), innerProducts (the inner products of basis
%   vectors with a new vector that the reorthogonalisation took, each pass
%   counted), reorthogonalised (the vectors, of U and V, that were
%   orthogonalised).

%   Real data run on the compiled driver lowerBandBidiagonalise, which
%   computes all of the above and asks this loop only for the products;
%   complex data (A or b complex, or a function handle whose product comes
%   back complex: the run then starts again) run the same recurrence in
%   m-code, bandqr_bidiagonaliseComplex.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 7
    afterStep = [];
    carry = [];
end
[kind, from] = reorthKind(reorth);
m = op.m;
keepU = keepU || ~strcmp(kind, 'none');
% A full real matrix is multiplied here, its products trusted (its entries
% are finite; an overflow is caught by the driver's check and said as
% bandqr_product says it); other operators through bandqr_product.
dense = isfield(op, 'matrix') && ~issparse(op.matrix);
if dense
    A = op.matrix;
end
if ~isreal(b) || (dense && ~isreal(A))
    [alpha, beta, beta1, V, U, info, carry] = bandqr_bidiagonaliseComplex(caller, op, b, k, kind, from, keepU, ...
                                                                          afterStep, carry);
    return;
end
% lowerBandBidiagonalise's reorth: [the steps orthogonalised in full,
% whether the others run the partial reorthogonalisation].
settings = struct('full', [Inf 0], 'none', [0 0], 'partial', [0 1], 'fullpartial', [from 1]);
settings = settings.(strrep(kind, '+', ''));
transp = 'afun(x, ''transp'')';
notransp = 'afun(x, ''notransp'')';
% A function handle's n is known from its first product: u(1) first.
n = op.n;
if isnan(n)
    [~, x, ~] = lowerBandBidiagonalise(b, 1, 1, [0 0], 0);
else
    [state, x, ask] = lowerBandBidiagonalise(b, n, k, settings, double(keepU));
end
y = bandqr_product(op.timesT, x, n, transp, 0, caller, 'A');
if ~isreal(y)
    [alpha, beta, beta1, V, U, info, carry] = bandqr_bidiagonaliseComplex(caller, op, b, k, kind, from, keepU, ...
                                                                          afterStep, carry);
    return;
end
if isnan(n)
    n = numel(y);
    [state, x, ask] = lowerBandBidiagonalise(b, n, k, settings, double(keepU));
end
[~, ~, run] = lowerBandBidiagonalise(state);
kmax = run.most;
% The bases grow as the run does, doubling their columns (bandqr_bases).
[V, U] = bandqr_bases(caller, [], [], n, m, min(kmax, 64), keepU);
U(:, 1) = x;
% The driver's requests: ask 1, A'*x with x = u(j); ask 2, A*x with x =
% v(j); ask 0, done.  Each answer returns the new vector, stored here
% (in place: V and U are not shared).
j = 0;
try
    while ask ~= 0
        if ask == 1
            j = j + 1;
            if j > 1
                if dense
                    y = A' * x;
                else
                    y = bandqr_product(op.timesT, x, n, transp, j, caller, 'A');
                end
            end
            if j > size(V, 2)
                [V, U] = bandqr_bases(caller, V, U, n, m, min(kmax, 2 * size(V, 2)), keepU);
            end
            if ~dense && ~isreal(y)
                break;
            end
            [state, x, ask] = lowerBandBidiagonalise(state, U, V, y);
            if ask == 2
                V(:, j) = x;
            end
        else
            if dense
                y = A * x;
            else
                y = bandqr_product(op.times, x, m, notransp, j, caller, 'A');
                if ~isreal(y)
                    break;
                end
            end
            [state, x, ask] = lowerBandBidiagonalise(state, U, V, y);
            if isempty(x)
                continue;  % no step: alpha(1) is negligible after all
            elseif keepU
                U(:, j + 1) = x;
            else
                U = x;
            end
            if ~isempty(afterStep)
                % Step j is done.
                [alpha, beta, run] = lowerBandBidiagonalise(state);
                [done, carry] = afterStep(alpha, beta, run.beta1, j, carry, V(:, j));
                if done
                    [state, x, ask] = lowerBandBidiagonalise(state, U, V, []);
                end
            end
        end
    end
catch err
    if dense && ~isempty(strfind(err.message, 'y must hold finite values.'))
        % An overflow of A*x or A'*x: said as for any operator.
        if ask == 1
            bandqr_product(@(x) A' * x, x, n, transp, j, caller, 'A');
        end
        bandqr_product(@(x) A * x, x, m, notransp, j, caller, 'A');
    end
    rethrow(err);
end
if ~isreal(y)
    % A function handle's product came back complex: the run starts again
    % in complex arithmetic.
    [alpha, beta, beta1, V, U, info, carry] = bandqr_bidiagonaliseComplex(caller, op, b, k, kind, from, keepU, ...
                                                                          afterStep, carry);
    return;
end
[alpha, beta, run] = lowerBandBidiagonalise(state);
steps = run.steps;
beta1 = run.beta1;
V = V(:, 1:steps);
if keepU
    U = U(:, 1:steps + 1);
else
    U = [];
end
requested = k;
if isinf(k)
    requested = kmax;
end
info = bandqr_gkbInfo(m, n, k, requested, run.stop, steps, run.negligible, run.threshold, kind, from, ...
                      run.innerProducts, run.reorthogonalised);
end

function [kind, from] = reorthKind(reorth)
% 'full', 'none' or 'partial' from a logical, a number or a text; or
% 'full+partial' from {'full+partial', FROM}: full up to step FROM, then
% partial.
from = NaN;
if iscell(reorth)
    kind = reorth{1};
    from = reorth{2};
elseif ischar(reorth) || isa(reorth, 'string')
    kind = lower(char(reorth));
elseif reorth
    kind = 'full';
else
    kind = 'none';
end
end

