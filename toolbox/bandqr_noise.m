function [b, delta, e] = bandqr_noise(bExact, level, seed)
%BANDQR_NOISE  White Gaussian noise of a given relative level, the same bits in MATLAB, Octave and any port of its definition.
%   [B, DELTA, E] = BANDQR_NOISE(BEXACT, LEVEL, SEED) adds to the exact data
%   BEXACT (a real double vector or array) the noise E, white Gaussian
%   numbers scaled to norm(E) = LEVEL*norm(BEXACT) (to rounding):
%
%       B = BEXACT + E,   DELTA = norm(E),
%
%   DELTA being the norm of the noise that the discrepancy principle needs
%   (bandqr_hybrid(..., 'discrepancy', 'noise', DELTA)).  E and B have the
%   size of BEXACT.  LEVEL is a finite scalar >= 0 (0.01 for 1% noise);
%   SEED an integer in [0, 2^32), 0 if not given.  The same SEED gives the
%   same E bit for bit wherever it runs, whatever the state of the host's
%   own generators (rand and randn are not used: their streams differ
%   between MATLAB and Octave); different seeds give independent noise.
%
%   The definition, precisely enough to port (every operation is one IEEE
%   double operation, rounded to nearest, no fused multiply-add; integers
%   below 2^53 are exact):
%
%   1. Uniforms: L'Ecuyer's MRG32k3a (Oper. Res. 47, 1999), stream SEED in
%      the layout of L'Ecuyer, Simard, Chen and Kelton (Oper. Res. 50,
%      2002): the state (x1, x2, x3; y1, y2, y3), every entry 12345,
%      advanced by SEED*2^127 steps.  A step, m1 = 4294967087 and
%      m2 = 4294944443, with mod the exact residue in [0, m):
%          p = (1403580*x2 - 810728*x1) mod m1,   (x1, x2, x3) = (x2, x3, p)
%          q = (527612*y3 - 1370589*y1) mod m2,   (y1, y2, y3) = (y2, y3, q)
%          z = p - q, plus m1 if z <= 0;   u = z * c,
%      c the double nearest 1/4294967088 (3DF000000D00000B in hex).  Seed
%      0 gives u = 0.12701115011483..., 0.31853962423..., 0.30917799653...
%   2. Normals, Marsaglia's polar method: take the uniforms in pairs
%      (u1, u2) in order; v1 = 2*u1 - 1, v2 = 2*u2 - 1, s = v1*v1 + v2*v2
%      (the two products rounded, then their sum); reject the pair unless
%      0 < s < 1; else f = sqrt((-2*L)/s) and the pair gives v1*f, then
%      v2*f.  L = log(s) in a fixed sequence of operations: [g, k] =
%      log2(s) (s = g*2^k, 0.5 <= g < 1, exact); if g < sqrt(0.5), then
%      g = 2*g, k = k - 1; r = (g - 1)/(g + 1); w = r*r; P = 1/23, then
%      for j = 21, 19, ..., 1: P = P*w + 1/j (each 1/j rounded); L =
%      k*ln2 + 2*(r*P), ln2 = 3FE62E42FEFA39EF in hex.  G is the first
%      numel(BEXACT) normals.
%   3. Norms: nrm(v) = 0 for v = 0; else, 2^p the power of two with
%      0.5 <= max|v|/2^p < 1, w = v*2^(-p) (exact but where entries fall
%      below 2^-1022), the squares w.*w padded with zeros to a length
%      2^q, summed pairwise (first half plus second half, until one number
%      is left), then nrm = sqrt(sum)*2^p.
%   4. E = (LEVEL*(nrm(BEXACT)/nrm(G)))*G, B = BEXACT + E, DELTA = nrm(E),
%      all in column order.
%
%   Example:
%       P = bandqr_problem('shaw', 200);
%       [b, delta] = bandqr_noise(P.b_exact, 0.01, 7);     % 1% noise
%       [x, mu] = bandqr_hybrid(P.A, b, 40, 'discrepancy', 'noise', delta);
%       norm(x - P.x_true)/norm(P.x_true)
%
%   See also bandqr_problem, bandqr_hybrid, bandqr_regparam.

% SPDX-License-Identifier: BSD-3-Clause

if nargin < 2
    error('bandqr:noise:nargin', 'bandqr_noise requires two or three input arguments (bExact, level, seed).');
end
if nargin < 3
    seed = 0;
end
if ~isa(bExact, 'double') || ~isreal(bExact) || ~all(isfinite(bExact(:)))
    error('bandqr:noise:bExact', 'bandqr_noise: bExact must be a real double array of finite values.');
end
if ~isnumeric(level) || ~isreal(level) || ~isscalar(level) || ~isfinite(level) || level < 0
    error('bandqr:noise:level', 'bandqr_noise: level must be a finite scalar >= 0 (0.01 for 1%% noise).');
end
if ~isnumeric(seed) || ~isreal(seed) || ~isscalar(seed) || ~(seed >= 0 && seed < 2 ^ 32) || seed ~= fix(seed)
    error('bandqr:noise:seed', 'bandqr_noise: seed must be an integer in [0, 2^32).');
end
bExact = full(bExact);
count = numel(bExact);
if count == 0
    [b, delta, e] = deal(bExact, 0, bExact);
    return;
end
g = normals(count, double(seed));
% norm(bExact) = r*2^p may itself overflow where the noise does not: the
% scale is formed from r and 2^p applied last, the same bits as
% level*(norm(bExact)/norm(g)) wherever that is finite.
[r, p] = norm2(bExact(:));
scale = scaleByPowerOfTwo(double(level) * (r / norm2(g)), p);
if ~isfinite(scale)
    error('bandqr:noise:level', 'bandqr_noise: level*norm(bExact) = %g overflows.', scale);
end
e = reshape(scale * g, size(bExact));
b = bExact + e;
if ~all(isfinite(b(:)))
    error('bandqr:noise:level', 'bandqr_noise: bExact plus noise of this level overflows.');
end
delta = norm2(e(:));
end

function g = normals(count, seed)
% The first COUNT normals of stream SEED by the polar method.
g = zeros(0, 1);
state = bandqr_mrg32k3a(seed);
while numel(g) < count
    pairs = ceil(0.66 * (count - numel(g))) + 16;     % the polar method keeps pi/4 of the pairs
    [u, state] = bandqr_mrg32k3a(2 * pairs, state);
    v1 = 2 * u(1:2:end) - 1;
    v2 = 2 * u(2:2:end) - 1;
    s = v1 .* v1 + v2 .* v2;
    kept = s > 0 & s < 1;
    f = sqrt((-2 * logarithm(s(kept))) ./ s(kept));
    g = [g; reshape([v1(kept) .* f, v2(kept) .* f]', [], 1)]; %#ok<AGROW>
end
g = g(1:count);
end

function L = logarithm(s)
% log(s) for s in (0, 1) by the atanh series, the same operations on every
% host (a library's log may differ in the last bit).
[g, k] = log2(s);
low = g < sqrt(0.5);
g(low) = 2 * g(low);
k(low) = k(low) - 1;
r = (g - 1) ./ (g + 1);
w = r .* r;
P = (1 / 23) * ones(size(s));
for j = 21:-2:1
    P = P .* w + 1 / j;
end
L = k * hex2num('3fe62e42fefa39ef') + 2 * (r .* P);
end

function [r, p] = norm2(v)
% ||v|| by pairwise sums of the squares of v scaled by a power of two; with
% two outputs r and p with ||v|| = r*2^p, the power not applied.
biggest = max(abs(v));
if isempty(v) || biggest == 0
    [r, p] = deal(0);
    return;
end
[~, p] = log2(biggest);
w = scaleByPowerOfTwo(v, -p);
w = w .* w;
w(end + 1:2 ^ nextpow2(numel(w))) = 0;
while numel(w) > 1
    half = numel(w) / 2;
    w = w(1:half) + w(half + 1:end);
end
r = sqrt(w);
if nargout < 2
    r = scaleByPowerOfTwo(r, p);
end
end

function v = scaleByPowerOfTwo(v, p)
% v*2^p, in two factors where 2^p alone is not a normal double.
if abs(p) > 1000
    v = v * 2 ^ fix(p / 2);
    p = p - fix(p / 2);
end
v = v * 2 ^ p;
end
