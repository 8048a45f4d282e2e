function P = bandqr_penalty(caller, L, n, nullspace, imagesize)
%BANDQR_PENALTY  The penalty operator L of general-form Tikhonov regularisation, for n unknowns.
%   P = BANDQR_PENALTY(CALLER, L, N, NULLSPACE, IMAGESIZE) makes of the
%   option 'L' (a name, a matrix or a struct of handles, as
%   bandqr_optionChecks checks it) a struct of products:
%
%       P.name     the built-in's name, 'matrix' or 'handles'.
%       P.rows     p, the rows of L (the unknowns of the standard form).
%       P.square   true for a square invertible L (priorconditioning).
%       P.times    x -> L*x, P.timesT: y -> L'*y ([] for handles without
%                  a field times).
%       P.pinv     y -> L^+*y (L^-1*y where square), P.pinvT: z ->
%                  (L^+)'*z, on the columns of a matrix too.
%       P.W        an orthonormal basis of the null space of L, n-by-(n -
%                  rank(L)) (n-by-0 where square).
%
%   The built-ins, products O(n) (the 1-D ones) or O(n log n):
%
%     'derivative1'  (n-1)-by-n, L*x = diff(x); null space the constants.
%                    L^+*y: the running sum [0; cumsum(y)] less its mean.
%     'derivative2'  (n-2)-by-n, L*x = diff(x, 2); null space the linear
%                    functions.  L^+*y: the running sum taken twice, less
%                    its projection on them.
%     'laplacian2d'  n-by-n for an image of IMAGESIZE = [r c] (n = r*c, in
%                    column order): the 5-point Laplacian with zero values
%                    outside, L*x = vec(T_r*X + X*T_c), T = tridiag(-1, 2,
%                    -1); symmetric positive definite.  L^-1 by the 2-D
%                    sine transform (DST-I, by FFTs), in which L is the
%                    diagonal of 4*sin(i*pi/(2*(r+1)))^2 +
%                    4*sin(j*pi/(2*(c+1)))^2.
%     'gradient2d'   the stacked first differences of an image, L*x =
%                    [vec(diff(X, 1, 1)); vec(diff(X, 1, 2))], (r-1)*c +
%                    r*(c-1) rows, rank n - 1, null space the constants.
%                    L^+ = (L'*L)^+*L', L'*L the Laplacian with reflecting
%                    boundary, diagonal in the 2-D cosine transform (DCT-II,
%                    by FFTs) with eigenvalues 4*sin(i*pi/(2*r))^2 +
%                    4*sin(j*pi/(2*c))^2, the zero one (the constants) left
%                    out.
%
%   A matrix L, full or sparse, with N columns: square, factored once by LU
%   (sparse: with column and row orderings), an error where singular; or
%   with p < N rows of full rank: a QR factorisation R of L' (sparse: its
%   columns ordered by colamd) computed once, Q not kept, and L^+*y =
%   L'*(R'*R)^-1*y and (L^+)'*z = (R'*R)^-1*L*z by the corrected
%   semi-normal equations (one step of refinement), the null space given
%   by NULLSPACE (checked: L*W = 0 to rounding, n - p columns of full
%   rank) or else found by projecting n - p generic columns (Weyl
%   sequences) on it, twice.  A struct with function handles solve (x ->
%   L\x) and solveT (x -> L'\x), and optionally times (x -> L*x), is a
%   square invertible L; its results are checked as they come.
%
%   Errors raise bandqr:<CALLER without bandqr_>:<option> (L, nullspace or
%   imagesize) with a message naming the option and what it must be.

% SPDX-License-Identifier: BSD-3-Clause

short = caller(8:end);
if ~isempty(nullspace) && ~(isnumeric(L) && size(L, 1) < size(L, 2))
    error(['bandqr:' short ':nullspace'], ...
          '%s: nullspace applies to an L given as a matrix with fewer rows than columns.', caller);
end
isName = ischar(L) || isa(L, 'string');
if isName
    name = lower(char(L));
else
    name = '';
end
planar = any(strcmp(name, {'laplacian2d', 'gradient2d'}));
if ~isempty(imagesize) && ~planar
    error(['bandqr:' short ':imagesize'], '%s: imagesize applies to L = ''laplacian2d'' or ''gradient2d''.', caller);
end
if planar && (isempty(imagesize) || prod(double(imagesize)) ~= n)
    error(['bandqr:' short ':imagesize'], ...
          '%s: L = ''%s'' needs ''imagesize'', [rows cols] with rows*cols = %d (the columns of A).', ...
          caller, name, n);
end
if isName
    least = struct('derivative1', 2, 'derivative2', 3, 'laplacian2d', 1, 'gradient2d', 2);
    if n < least.(name)
        error(['bandqr:' short ':L'], '%s: L = ''%s'' needs at least %d columns of A.', caller, name, least.(name));
    end
    switch name
        case 'derivative1'
            P = derivative1(n);
        case 'derivative2'
            P = derivative2(n);
        case 'laplacian2d'
            P = laplacian2d(double(imagesize(1)), double(imagesize(2)));
        otherwise
            P = gradient2d(double(imagesize(1)), double(imagesize(2)));
    end
elseif isstruct(L)
    P = handles(caller, L, n);
else
    P = matrix(caller, L, n, nullspace);
end
P.name = name;
if ~isName
    P.name = 'matrix';
    if isstruct(L)
        P.name = 'handles';
    end
end
end

% ---------------------------------------------------------------------------
% The built-ins.

function P = derivative1(n)
W = ones(n, 1) / sqrt(n);
P = struct('rows', n - 1, 'square', false, ...
           'times', @(x) diff(x), 'timesT', @(y) -diff([zeros(1, size(y, 2)); y; zeros(1, size(y, 2))]), ...
           'pinv', @(y) centre(runningSum(y)), 'pinvT', @(z) runningSumT(centre(z)), 'W', W);
end

function P = derivative2(n)
t = (1:n)' - (n + 1) / 2;
W = [ones(n, 1) / sqrt(n), t / norm(t)];
P = struct('rows', n - 2, 'square', false, ...
           'times', @(x) diff(x, 2), 'timesT', @(y) diff([zeros(2, size(y, 2)); y; zeros(2, size(y, 2))], 2), ...
           'pinv', @(y) leave(runningSum(runningSum(y)), W), ...
           'pinvT', @(z) runningSumT(runningSumT(leave(z, W))), 'W', W);
end

function z = runningSum(y)
% [0; cumsum(y)]: a solution of diff(z) = y.
z = [zeros(1, size(y, 2)); cumsum(y, 1)];
end

function y = runningSumT(z)
% The transpose of runningSum: y(j) = sum(z(j+1:end)).
y = flipud(cumsum(flipud(z(2:end, :)), 1));
end

function z = centre(z)
z = z - mean(z, 1);
end

function z = leave(z, W)
% z less its projection on the orthonormal columns of W.
z = z - W * (W' * z);
end

function P = laplacian2d(r, c)
% The 5-point Laplacian, zero outside the image: symmetric, so L^-T = L^-1.
lambda = 4 * sin((1:r)' * pi / (2 * (r + 1))) .^ 2 + 4 * sin((1:c) * pi / (2 * (c + 1))) .^ 2;
P = struct('rows', r * c, 'square', true, ...
           'times', @(x) laplacianTimes(x, r, c), 'timesT', @(x) laplacianTimes(x, r, c), ...
           'pinv', @(y) laplacianSolve(y, lambda), 'pinvT', @(y) laplacianSolve(y, lambda), ...
           'W', zeros(r * c, 0));
end

function y = laplacianTimes(x, r, c)
y = zeros(size(x));
for k = 1:size(x, 2)
    X = reshape(x(:, k), r, c);
    Y = 4 * X;
    Y(2:end, :) = Y(2:end, :) - X(1:end - 1, :);
    Y(1:end - 1, :) = Y(1:end - 1, :) - X(2:end, :);
    Y(:, 2:end) = Y(:, 2:end) - X(:, 1:end - 1);
    Y(:, 1:end - 1) = Y(:, 1:end - 1) - X(:, 2:end);
    y(:, k) = Y(:);
end
end

function x = laplacianSolve(y, lambda)
[r, c] = size(lambda);
x = zeros(size(y));
for k = 1:size(y, 2)
    Y = sineTransform(sineTransform(reshape(y(:, k), r, c)).').';
    X = sineTransform(sineTransform(Y ./ lambda).').';
    x(:, k) = X(:);
end
end

function Y = sineTransform(X)
% The orthonormal DST-I of each column, S(k,i) = sqrt(2/(r+1))*sin(k*i*pi/(r+1)),
% its own inverse: sum(x(i)*sin(k*i*pi/(r+1))) = -imag(exp(-1i*k*pi/(r+1))*F(k+1)),
% F the FFT of x padded with zeros to length 2*(r+1).
r = size(X, 1);
k = (1:r)';
F = fft(X, 2 * (r + 1), 1);
Y = imag(exp(-1i * pi * k / (r + 1)) .* F(2:r + 1, :)) * -sqrt(2 / (r + 1));
end

function P = gradient2d(r, c)
mu = 4 * sin((0:r - 1)' * pi / (2 * r)) .^ 2 + 4 * sin((0:c - 1) * pi / (2 * c)) .^ 2;
inverse = 1 ./ mu;
inverse(1, 1) = 0;                   % the constants: the null space
n = r * c;
P = struct('rows', (r - 1) * c + r * (c - 1), 'square', false, ...
           'times', @(x) gradientTimes(x, r, c), 'timesT', @(y) gradientTimesT(y, r, c), ...
           'pinv', @(y) neumannSolve(gradientTimesT(y, r, c), inverse), ...
           'pinvT', @(z) gradientTimes(neumannSolve(z, inverse), r, c), 'W', ones(n, 1) / sqrt(n));
end

function y = gradientTimes(x, r, c)
y = zeros((r - 1) * c + r * (c - 1), size(x, 2));
for k = 1:size(x, 2)
    X = reshape(x(:, k), r, c);
    vertical = diff(X, 1, 1);
    horizontal = diff(X, 1, 2);
    y(:, k) = [vertical(:); horizontal(:)];
end
end

function x = gradientTimesT(y, r, c)
x = zeros(r * c, size(y, 2));
split = (r - 1) * c;
for k = 1:size(y, 2)
    vertical = reshape(y(1:split, k), r - 1, c);
    horizontal = reshape(y(split + 1:end, k), r, c - 1);
    X = -diff([zeros(1, c); vertical; zeros(1, c)], 1, 1) - diff([zeros(r, 1), horizontal, zeros(r, 1)], 1, 2);
    x(:, k) = X(:);
end
end

function x = neumannSolve(y, inverse)
% (L'*L)^+*y for the gradient: the cosine transform, scaled, transformed back.
[r, c] = size(inverse);
x = zeros(size(y));
for k = 1:size(y, 2)
    Y = cosineTransform(cosineTransform(reshape(y(:, k), r, c)).').';
    X = cosineTransformT(cosineTransformT(Y .* inverse).').';
    x(:, k) = X(:);
end
end

function Y = cosineTransform(X)
% The orthonormal DCT-II of each column, C(k,i) = s(k)*cos(k*(i - 1/2)*pi/r),
% k = 0, ..., r-1, s(0) = sqrt(1/r), s(k) = sqrt(2/r):
% sum(x(i)*cos(k*(i - 1/2)*pi/r)) = real(exp(-1i*k*pi/(2*r))*F(k+1)), F the FFT
% of x padded with zeros to length 2*r.
r = size(X, 1);
k = (0:r - 1)';
s = [sqrt(1 / r); sqrt(2 / r) * ones(r - 1, 1)];
F = fft(X, 2 * r, 1);
Y = real(exp(-1i * pi * k / (2 * r)) .* F(1:r, :)) .* s;
end

function X = cosineTransformT(Y)
% The transpose (and inverse) of cosineTransform, DCT-III: x(i) = real(sum(
% s(k)*y(k)*exp(1i*k*pi/(2*r))*exp(1i*k*(i-1)*pi/r))), by an inverse FFT of
% length 2*r.
r = size(Y, 1);
k = (0:r - 1)';
s = [sqrt(1 / r); sqrt(2 / r) * ones(r - 1, 1)];
F = ifft(Y .* (s .* exp(1i * pi * k / (2 * r))), 2 * r, 1);
X = real(F(1:r, :)) * (2 * r);
end

% ---------------------------------------------------------------------------
% A user's L.

function P = handles(caller, L, n)
what = {'L.solve(x)', 'L.solveT(x)', 'L.times(x)'};
where = 'in the transformation to standard form';
P = struct('rows', n, 'square', true, 'times', [], 'timesT', [], ...
           'pinv', @(y) bandqr_product(L.solve, y, n, what{1}, where, caller, 'L'), ...
           'pinvT', @(z) bandqr_product(L.solveT, z, n, what{2}, where, caller, 'L'), 'W', zeros(n, 0));
if isfield(L, 'times')
    P.times = @(x) bandqr_product(L.times, x, n, what{3}, where, caller, 'L');
end
end

function P = matrix(caller, L, n, nullspace)
short = caller(8:end);
[p, columns] = size(L);
if columns ~= n
    error(['bandqr:' short ':L'], '%s: L must have %d columns (the columns of A), not %d.', caller, n, columns);
end
if p > n
    error(['bandqr:' short ':L'], ...
          '%s: L must be square, or have fewer rows than columns and full row rank, not %d-by-%d.', caller, p, n);
end
P = struct('rows', p, 'square', p == n, 'times', @(x) L * x, 'timesT', @(y) bandqr_transposedProduct(L, y), ...
           'pinv', [], 'pinvT', [], 'W', zeros(n, 0));
if p == n
    if issparse(L)
        [Lf, Uf, Pr, Qc] = lu(L);
        P.pinv = @(y) Qc * (Uf \ (Lf \ (Pr * y)));
        P.pinvT = @(z) Pr' * (Lf' \ (Uf' \ (Qc' * z)));
    else
        [Lf, Uf, order] = lu(L, 'vector');
        P.pinv = @(y) Uf \ (Lf \ y(order, :));
        P.pinvT = @(z) permuteBack(Lf' \ (Uf' \ z), order);
    end
    d = abs(diag(Uf));
    if ~(min(d) > n * eps * max(d))
        error(['bandqr:' short ':L'], ...
              '%s: L is square but singular to working precision; give an L of full row rank and its nullspace instead.', ...
              caller);
    end
    return;
end
% L = 2^e*Ls with Ls's largest entry in [0.5, 1) (exact): the semi-normal
% equations square the scale of what they factor, so they factor Ls, and
% L^+*y = Ls^+*(2^-e*y), L^+'*z = 2^-e*(Ls^+'*z).
[~, e] = log2(full(max(abs(L(:)))));
Ls = scaled(L, -e);
if issparse(Ls)
    order = colamd(Ls');
    Lq = Ls(order, :);
    R = qr(Lq', 0);
else
    order = 1:p;
    Lq = Ls;
    [~, R] = qr(Lq', 0);
end
d = abs(diag(R));
if ~(min(d) > n * eps * max(d))
    error(['bandqr:' short ':L'], '%s: L must have full row rank (its %d rows linearly independent).', caller, p);
end
% The corrected semi-normal equations, with R'*R = Lq*Lq'.
normal = @(v) R \ (R' \ v);
P.pinv = @(y) minimumNorm(Lq, normal, bandqr_timesPow2(y(order, :), -e));
P.pinvT = @(z) bandqr_timesPow2(permuteBack(leastSquares(Lq, normal, z), order), -e);
q = n - p;
if isempty(nullspace)
    % Weyl sequences, equidistributed in [-1/2, 1/2), a column per
    % irrational step sqrt(2) + j*sqrt(3): generic, and made without a loop.
    W = mod((1:n)' * (sqrt(2) + (1:q) * sqrt(3)), 1) - 0.5;
    for pass = 1:2
        W = W - P.pinv(L * W);
        [W, ~] = qr(W, 0);
    end
else
    if ~isequal(size(nullspace), [n q])
        error(['bandqr:' short ':nullspace'], ...
              '%s: nullspace must be a %d-by-%d matrix (the n - p = %d vectors of the null space of L), not %d-by-%d.', ...
              caller, n, q, q, size(nullspace, 1), size(nullspace, 2));
    end
    [W, Rw] = qr(full(nullspace), 0);
    dw = abs(diag(Rw));
    % L*W against the rounding of a product with L.
    if ~(min(dw) > n * eps * max(dw)) || norm(L * W, 1) > sqrt(eps) * norm(L, 1)
        error(['bandqr:' short ':nullspace'], ...
              '%s: nullspace must be a basis of the null space of L (L*nullspace = 0, its columns independent).', caller);
    end
end
P.W = W;
end

function z = minimumNorm(Lq, normal, y)
% The minimum-norm solution of Lq*z = y, refined once.
z = Lq' * normal(y);
z = z + Lq' * normal(y - Lq * z);
end

function w = leastSquares(Lq, normal, z)
% The least-squares solution of Lq'*w = z, refined once.
w = normal(Lq * z);
w = w + normal(Lq * (z - Lq' * w));
end

function S = scaled(L, e)
% L.*2^e, exactly where the entries stay normal; sparse stays sparse.
if issparse(L)
    [i, j, v] = find(L);
    S = sparse(i, j, bandqr_timesPow2(v, e), size(L, 1), size(L, 2));
else
    S = bandqr_timesPow2(L, e);
end
end

function x = permuteBack(y, order)
x = zeros(size(y));
x(order, :) = y;
end
