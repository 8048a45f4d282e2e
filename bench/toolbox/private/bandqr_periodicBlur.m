function [afun, xTrue, b] = bandqr_periodicBlur(N, sigma, level, seed)
%BANDQR_PERIODICBLUR  A 2-D Gaussian blur of an N-by-N image by FFTs, for the benchmarks.
%   [AFUN, XTRUE, B] = BANDQR_PERIODICBLUR(N, SIGMA, LEVEL, SEED): AFUN(x,
%   flag) = A*x (= A'*x, A is symmetric) convolves the N-by-N image x (in
%   column order) with the point spread function p(k, l) = g(k)*g(l),
%   g(k) = exp(-k^2/(2*SIGMA^2)) normalised to sum 1 over |k| <=
%   min(6*SIGMA, (N-1)/2), the image repeated periodically: two 2-D FFTs a
%   product.  XTRUE is an image of a disk and a smooth bump; B = A*XTRUE +
%   e, e white Gaussian noise (Box-Muller on bandqr_uniforms from SEED,
%   the same numbers in MATLAB and Octave) of norm LEVEL*norm(A*XTRUE).

% SPDX-License-Identifier: BSD-3-Clause

radius = min(ceil(6 * sigma), floor((N - 1) / 2));
g = exp(-(-radius:radius) .^ 2 / (2 * sigma ^ 2));
g = g / sum(g);
column = zeros(N, 1);
column(mod(-radius:radius, N) + 1) = g;
S = real(fft(column) * fft(column).');         % the eigenvalues (g is even)
afun = @(x, flag) reshape(real(ifft2(S .* fft2(reshape(x, N, N)))), [], 1);
c = ((1:N)' - 0.5) / N;
[X, Y] = ndgrid(c, c);
image = double((X - 0.4) .^ 2 + (Y - 0.55) .^ 2 <= 0.2 ^ 2) + 0.6 * exp(-((X - 0.72) .^ 2 + (Y - 0.3) .^ 2) / 0.01);
xTrue = image(:);
bExact = afun(xTrue, 'notransp');
u = bandqr_uniforms(2 * N * N, seed);
e = sqrt(-2 * log(u(1:N * N))) .* cos(2 * pi * u(N * N + 1:end));
b = bExact + level * norm(bExact) / norm(e) * e;
end
