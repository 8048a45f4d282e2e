function P = bandqr_problem(name, n, varargin)
%BANDQR_PROBLEM  Test problems of discrete ill-posed type: first-kind integral equations, deblurring, tomography.
%   P = BANDQR_PROBLEM(NAME, N) makes the test problem NAME with N unknowns
%   (for 'blur' and 'tomography' an N-by-N image, N^2 unknowns in column
%   order) and returns a struct:
%       A            the matrix (for 'blur' a function handle
%                    afun(x, 'notransp') = A*x, afun(x, 'transp') = A'*x,
%                    as bandqr_gkb and bandqr_hybrid take it).
%       b_exact      A*x_true, the data without noise (bandqr_noise adds it).
%       x_true       the exact solution, sampled at the unknowns.
%       bExact, xTrue  the same two, in the toolbox's spelling.
%       name         NAME; description, one line; source, where the
%                    formula comes from.
%       t            1-D problems: the points where x_true is sampled.
%       imagesize    2-D problems: [N N] (bandqr_plot(..., 'imagesize', ..)).
%   P = BANDQR_PROBLEM(NAME, N, 'option', value, ...) sets the options of
%   the problem, listed below; each problem takes only its own.
%
%   The 1-D problems are first-kind integral equations
%       g(s) = integral of K(s, t) f(t) dt,
%   discretised by collocation at M points s_i (option 'rows', default N)
%   and a quadrature on N points t_j with weights w_j: A(i,j) = w_j*K(s_i,
%   t_j), x_true(j) = f(t_j), b_exact = A*x_true.  The midpoint rule
%   unless said otherwise: on [a, b], h = (b - a)/N, t_j = a + (j - 1/2)*h,
%   w_j = h, and s_i the midpoints of M cells of the s interval.
%
%   'shaw'       K = (cos(s) + cos(t))^2*(sin(u)/u)^2, u = pi*(sin(s) +
%                sin(t)), f = 2*exp(-6*(t - 0.8)^2) + exp(-2*(t + 0.5)^2),
%                s, t in [-pi/2, pi/2].  C. B. Shaw, J. Math. Anal. Appl. 37
%                (1972); the f of P. C. Hansen, Numer. Algorithms 6 (1994).
%   'deriv2'     K = s*(t - 1) for s < t, t*(s - 1) for s >= t (the Green's
%                function of d^2/ds^2 with zero ends), s, t in [0, 1];
%                'solution' 1: f = t (g = (s^3 - s)/6), 2: f = exp(t)
%                (g = exp(s) + (1 - e)*s - 1), 3: f = t for t < 1/2, 1 - t
%                else.  L. M. Delves and J. L. Mohamed, Computational Methods
%                for Integral Equations (1985); Hansen (1994).
%   'heat'       inverse heat equation, a Volterra equation: K = k(s - t)
%                for s > t, 0 else, k(v) = v^(-3/2)/(2*kappa*sqrt(pi))*
%                exp(-1/(4*kappa^2*v)), s, t in [0, 1], s_i = i/M (so that
%                A is lower triangular with a nonzero diagonal for M = N);
%                f = 75*t^2 on [0, 0.1], 3/4 + (20*t - 2)*(3 - 20*t) on
%                (0.1, 0.15], 3/4*exp(2*(3 - 20*t)) on (0.15, 0.5], 0
%                after.  'kappa' (default 1; 5 is well conditioned).
%                A. S. Carasso, SIAM J. Numer. Anal. 19 (1982); L. Elden, BIT
%                24 (1984); Hansen (1994).
%   'phillips'   K = phi(s - t), f = phi(t), phi(v) = 1 + cos(pi*v/3) for
%                |v| < 3, 0 else, s, t in [-6, 6].  D. L. Phillips, J. ACM 9
%                (1962).
%   'baart'      K = exp(s*cos(t)), s in [0, pi/2], t in [0, pi], f =
%                sin(t) (g = 2*sinh(s)/s).  M. L. Baart, IMA J. Numer.
%                Anal. 2 (1982).
%   'foxgood'    K = sqrt(s^2 + t^2), f = t, s, t in [0, 1] (g = ((1 +
%                s^2)^(3/2) - s^3)/3).  L. Fox and E. T. Goodwin, Phil. Trans.
%                R. Soc. A 245 (1953).
%   'gravity'    a mass line at depth d: K = d/(d^2 + (s - t)^2)^(3/2),
%                f = sin(pi*t) + sin(2*pi*t)/2, s, t in [0, 1]; 'depth' d
%                (default 0.25; deeper is worse conditioned).  P. C. Hansen,
%                Discrete Inverse Problems (SIAM, 2010), section 2.1.
%   'i_laplace'  the Laplace transform, K = exp(-s*t), s, t in [0, Inf),
%                by N-point Gauss-Laguerre quadrature: t_j its nodes, w_j
%                its weights times exp(t_j), s_i the nodes of M points;
%                'solution' 1: f = exp(-t/2), 2: f = 1 - exp(-t/2), 3: f =
%                t^2*exp(-t/2), 4: f = 0 for t <= 2, 1 for t > 2.  J. M.
%                Varah, SIAM J. Sci. Stat. Comput. 4 (1983); Hansen (1994).
%   'blur'       2-D Gaussian blur of an N-by-N image that the function
%                draws (a disk, a rectangle, a smooth bump, a small bright
%                square, on zero): b = A*x is x convolved with the point
%                spread function p(k, l) = g(k)*g(l), g(k) =
%                exp(-k^2/(2*sigma^2)) normalised to sum 1 over |k| <= r,
%                r = ceil(6*sigma), pixel offsets k and l.  'sigma' (default
%                2 pixels); 'boundary' 'zero' (default: zero outside the
%                image, B = G*X*G' with G banded Toeplitz) or 'periodic'
%                (the image repeats; by 2-D FFTs, r at most (N - 1)/2).  A is
%                a handle.  'dimension', 1 gives the 1-D blur of a signal
%                instead: A(i,j) = exp(-(s_i - t_j)^2/(2*(sigma/N)^2))/
%                (sqrt(2*pi)*sigma), s, t in [0, 1], f a box, a ramp and a
%                bump, a matrix, with 'rows'.  P. C. Hansen, J. G. Nagy and
%                D. P. O'Leary, Deblurring Images (SIAM, 2006), ch. 3 and 4.
%   'tomography' 2-D parallel-beam tomography of the modified Shepp-Logan
%                phantom, N-by-N pixels of side 1: A(ray, pixel) is the
%                length of the ray inside the pixel (Siddon, Med. Phys. 12,
%                1985), sparse; 'angles' (degrees, default 0:5:175) and
%                'detectors' (default ceil(sqrt(2)*N), spanning the image's
%                diagonal); a row per angle and detector, detectors first.
%                A. C. Kak and M. Slaney, Principles of Computerized
%                Tomographic Imaging (IEEE, 1988); L. A. Shepp and B. F.
%                Logan, IEEE Trans. Nucl. Sci. 21 (1974); P. Toft, The Radon
%                Transform (PhD thesis, DTU, 1996).
%
%   'phantom'    a piecewise-constant N-by-N image (three levels: a large
%                disk, a rectangle inside it, two small squares and a
%                thin bar, on zero) under 'operator' 'tomography' (default;
%                the rays of 'tomography', with its 'angles' and
%                'detectors') or 'blur' (the zero-boundary Gaussian blur of
%                'blur', with 'sigma'): edges for total variation.  L. I.
%                Rudin, S. Osher and E. Fatemi, Physica D 60 (1992); the
%                rays and the blur as cited for 'tomography' and 'blur'.
%   'spikes'     a sparse spike train of N samples on [0, 1] under the
%                1-D Gaussian blur of 'blur' ('sigma' in samples, default
%                3; 'rows'): 'count' spikes (default ceil(N/20)) at
%                distinct samples, amplitudes +-(0.5 + u), signs and u from
%                L'Ecuyer's MRG32k3a stream 'seed' (default 1), the same
%                bits on every host.  The deconvolution of reflection
%                seismograms: H. L. Taylor, S. C. Banks and J. F. McCoy,
%                Geophysics 44 (1979).
%   'stars'      a nonnegative star field under a Gaussian blur ('sigma',
%                default 2): 'dimension' 2 (default) an N-by-N image
%                (zero-boundary blur, A a handle), 1 a signal of N samples
%                (a matrix, 'rows'); 'count' stars (default ceil(N/10),
%                ceil(N^2/100) in 2-D) at distinct pixels, brightness 1 +
%                9*u^2, from the MRG32k3a stream 'seed' as for 'spikes'.
%                Astronomical image restoration: J. G. Nagy and Z.
%                Strakos, Proc. SPIE 4121 (2000); Hansen, Nagy and
%                O'Leary (2006).
%
%   A bad NAME raises bandqr:problem:name, a bad N bandqr:problem:n, an
%   option the problem does not take or a bad value
%   bandqr:problem:<option>.
%
%   Example:
%       P = bandqr_problem('deriv2', 200, 'solution', 2);
%       [b, delta] = bandqr_noise(P.b_exact, 1e-3, 1);
%       [x, mu] = bandqr_hybrid(P.A, b, 50, 'discrepancy', 'noise', delta);
%       norm(x - P.x_true)/norm(P.x_true)
%       Q = bandqr_problem('blur', 64, 'sigma', 1.5, 'boundary', 'periodic');
%       y = Q.A(Q.x_true, 'transp');            % A'*x, by FFTs
%
%   See also bandqr_noise, bandqr_hybrid, bandqr_plot.

% SPDX-License-Identifier: BSD-3-Clause

names = {'shaw', 'deriv2', 'heat', 'phillips', 'baart', 'foxgood', 'gravity', 'i_laplace', 'blur', ...
         'tomography', 'phantom', 'spikes', 'stars'};
if nargin < 2
    error('bandqr:problem:nargin', ...
          'bandqr_problem requires two input arguments (name, n), then name-value options.');
end
if isstring(name) && isscalar(name)
    name = char(name);
end
if ~ischar(name) || size(name, 1) ~= 1 || ~any(strcmpi(name, names))
    error('bandqr:problem:name', 'bandqr_problem: name must be one of %s.', ...
          strjoin(strcat('''', names, ''''), ', '));
end
name = lower(name);
if ~isPositiveInteger(n)
    error('bandqr:problem:n', ...
          'bandqr_problem: n must be a positive integer (the unknowns; the image side for ''blur'' and ''tomography'').');
end
n = double(n);

rows = {'rows', n, @isPositiveInteger, 'a positive integer (the rows of A)'};
positive = @(v) isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v) && v > 0;
switch name
    case {'shaw', 'phillips', 'baart', 'foxgood'}
        accepted = rows;
    case 'deriv2'
        accepted = [rows; {'solution', 1, @(v) isChoice(v, 3), '1, 2 or 3'}];
    case 'heat'
        accepted = [rows; {'kappa', 1, positive, 'a finite scalar > 0'}];
    case 'gravity'
        accepted = [rows; {'depth', 0.25, positive, 'a finite scalar > 0'}];
    case 'i_laplace'
        accepted = [rows; {'solution', 1, @(v) isChoice(v, 4), '1, 2, 3 or 4'}];
    case 'blur'
        accepted = [rows; {
            'sigma', 2, positive, 'a finite scalar > 0 (the width in pixels)'
            'boundary', 'zero', @(v) isText(v, {'zero', 'periodic'}), '''zero'' or ''periodic'''
            'dimension', 2, @(v) isChoice(v, 2), '1 or 2'}];
    case 'phantom'
        accepted = {
            'operator', 'tomography', @(v) isText(v, {'tomography', 'blur'}), '''tomography'' or ''blur'''
            'sigma', 2, positive, 'a finite scalar > 0 (the width in pixels)'
            'angles', 0:5:175, @(v) isnumeric(v) && isreal(v) && isvector(v) && all(isfinite(v)), ...
                'a nonempty vector of finite angles in degrees'
            'detectors', ceil(sqrt(2) * n), @isPositiveInteger, 'a positive integer'};
    case {'spikes', 'stars'}
        seed = {'seed', 1, @(v) isnumeric(v) && isreal(v) && isscalar(v) && v >= 0 && v < 2 ^ 32 && v == fix(v), ...
                'an integer in [0, 2^32)'};
        accepted = [rows; seed; {'count', [], @(v) isempty(v) || isPositiveInteger(v), 'a positive integer'}];
        if strcmp(name, 'spikes')
            accepted = [accepted; {'sigma', 3, positive, 'a finite scalar > 0 (the width in samples)'}];
        else
            accepted = [accepted; {'sigma', 2, positive, 'a finite scalar > 0 (the width in pixels)'
                                   'dimension', 2, @(v) isChoice(v, 2), '1 or 2'}];
        end
    otherwise
        accepted = {
            'angles', 0:5:175, @(v) isnumeric(v) && isreal(v) && isvector(v) && all(isfinite(v)), ...
                'a nonempty vector of finite angles in degrees'
            'detectors', ceil(sqrt(2) * n), @isPositiveInteger, 'a positive integer'};
end
o = bandqr_options('bandqr_problem', varargin, accepted);
if isfield(o, 'boundary')
    o.boundary = lower(char(o.boundary));
end
if isfield(o, 'operator')
    o.operator = lower(char(o.operator));
end
if any(strcmp(name, {'blur', 'stars'})) && o.dimension == 2 && any(strcmpi(varargin(1:2:end), 'rows'))
    error('bandqr:problem:rows', 'bandqr_problem: rows applies to the 1-D problems (''blur'' with ''dimension'', 1), not to an image.');
end

P = struct('name', name, 'description', '', 'source', '', 'A', [], 'b_exact', [], 'x_true', [], ...
           'bExact', [], 'xTrue', []);
try
    if any(strcmp(name, {'phantom', 'spikes', 'stars'}))
        P = sparseProblem(P, name, n, o);
    elseif any(strcmp(name, {'blur', 'tomography'})) && ~(strcmp(name, 'blur') && o.dimension == 1)
        P = image2d(P, name, n, o);
    else
        P = integralEquation(P, name, n, o);
    end
catch err
    % A size beyond memory or beyond the hosts' index type (2^53 + 1, 1e300).
    memory = {'MATLAB:nomem', 'MATLAB:array:SizeLimitExceeded', 'MATLAB:pmaxsize', 'Octave:bad-alloc'};
    if any(strcmp(err.identifier, memory)) || ...
            ~isempty(regexpi(err.message, 'out of memory|invalid range|maximum variable size|too large', 'once'))
        error('bandqr:problem:memory', 'bandqr_problem: the %s problem of n = %.15g does not fit in memory.', name, n);
    end
    rethrow(err);
end
% Options far out of scale (a depth or a width of 1e-300, angles of 1e300)
% make values that are not finite: refused, naming the options that shape
% the problem.
values = {P.b_exact, P.x_true};
if isnumeric(P.A)
    values{end + 1} = nonzeros(P.A);
end
if ~all(cellfun(@(v) all(isfinite(v(:))), values))
    shaping = struct('heat', {{'kappa'}}, 'gravity', {{'depth'}}, 'blur', {{'sigma'}}, 'tomography', {{'angles'}});
    argument = 'n';
    if isfield(shaping, name)
        argument = shaping.(name){1};
    end
    error(['bandqr:problem:' argument], ...
          'bandqr_problem: %s with these options gives A, b_exact or x_true values that are not finite; choose another value of %s.', ...
          name, argument);
end
P.bExact = P.b_exact;
P.xTrue = P.x_true;
end

function P = integralEquation(P, name, n, o)
% A(i,j) = w(j)*K(s(i), t(j)), x = f(t).
m = double(o.rows);
midpoints = @(a, b, count) a + ((1:count)' - 0.5) * ((b - a) / count);
switch name
    case 'shaw'
        [s, t] = deal(midpoints(-pi / 2, pi / 2, m), midpoints(-pi / 2, pi / 2, n));
        w = pi / n;
        u = pi * (sin(s) + sin(t'));
        ratio = ones(size(u));              % sin(u)/u -> 1 as u -> 0
        ratio(u ~= 0) = sin(u(u ~= 0)) ./ u(u ~= 0);
        K = (cos(s) + cos(t')) .^ 2 .* ratio .^ 2;
        f = 2 * exp(-6 * (t - 0.8) .^ 2) + exp(-2 * (t + 0.5) .^ 2);
        P.description = 'Shaw''s one-dimensional image restoration, a first-kind integral equation on [-pi/2, pi/2]';
        P.source = 'C. B. Shaw, Jr., J. Math. Anal. Appl. 37 (1972) 83-112; P. C. Hansen, Numer. Algorithms 6 (1994) 1-35';
    case 'deriv2'
        [s, t] = deal(midpoints(0, 1, m), midpoints(0, 1, n));
        w = 1 / n;
        [S, T] = ndgrid(s, t);
        K = T .* (S - 1);
        below = S < T;
        K(below) = S(below) .* (T(below) - 1);
        fs = {@(t) t, @(t) exp(t), @(t) min(t, 1 - t)};
        f = fs{o.solution}(t);
        P.description = sprintf('Second derivative: the Green''s function of d^2/ds^2 on [0, 1], solution %d', ...
                                o.solution);
        P.source = 'L. M. Delves and J. L. Mohamed, Computational Methods for Integral Equations (Cambridge, 1985); P. C. Hansen, Numer. Algorithms 6 (1994) 1-35';
    case 'heat'
        s = (1:m)' / m;
        t = midpoints(0, 1, n);
        w = 1 / n;
        v = s - t';
        K = zeros(size(v));
        after = v > 0;
        K(after) = v(after) .^ -1.5 / (2 * o.kappa * sqrt(pi)) .* exp(-1 ./ (4 * o.kappa ^ 2 * v(after)));
        f = 75 * t .^ 2;
        f(t > 0.1) = 0.75 + (20 * t(t > 0.1) - 2) .* (3 - 20 * t(t > 0.1));
        f(t > 0.15) = 0.75 * exp(2 * (3 - 20 * t(t > 0.15)));
        f(t > 0.5) = 0;
        P.description = sprintf('Inverse heat equation, a Volterra equation on [0, 1], kappa = %g', o.kappa);
        P.source = 'A. S. Carasso, SIAM J. Numer. Anal. 19 (1982) 1-21; L. Elden, BIT 24 (1984) 467-472; P. C. Hansen, Numer. Algorithms 6 (1994) 1-35';
    case 'phillips'
        [s, t] = deal(midpoints(-6, 6, m), midpoints(-6, 6, n));
        w = 12 / n;
        phi = @(v) (1 + cos(pi * v / 3)) .* (abs(v) < 3);
        K = phi(s - t');
        f = phi(t);
        P.description = 'Phillips''s first-kind integral equation on [-6, 6], a convolution with 1 + cos(pi*v/3)';
        P.source = 'D. L. Phillips, J. ACM 9 (1962) 84-97';
    case 'baart'
        s = midpoints(0, pi / 2, m);
        t = midpoints(0, pi, n);
        w = pi / n;
        K = exp(s * cos(t'));
        f = sin(t);
        P.description = 'Baart''s first-kind integral equation, K = exp(s*cos(t)), s in [0, pi/2], t in [0, pi]';
        P.source = 'M. L. Baart, IMA J. Numer. Anal. 2 (1982) 241-247';
    case 'foxgood'
        [s, t] = deal(midpoints(0, 1, m), midpoints(0, 1, n));
        w = 1 / n;
        K = sqrt(s .^ 2 + (t .^ 2)');
        f = t;
        P.description = 'Fox and Goodwin''s first-kind integral equation, K = sqrt(s^2 + t^2) on [0, 1]';
        P.source = 'L. Fox and E. T. Goodwin, Phil. Trans. R. Soc. London A 245 (1953) 501-534';
    case 'gravity'
        [s, t] = deal(midpoints(0, 1, m), midpoints(0, 1, n));
        w = 1 / n;
        d = o.depth;
        K = d ./ (d ^ 2 + (s - t') .^ 2) .^ 1.5;
        f = sin(pi * t) + 0.5 * sin(2 * pi * t);
        P.description = sprintf('Gravity surveying: a mass line at depth %g under [0, 1]', d);
        P.source = 'P. C. Hansen, Discrete Inverse Problems: Insight and Algorithms (SIAM, 2010), section 2.1';
    case 'i_laplace'
        [t, logWeight] = bandqr_gaussLaguerre(n);
        s = t;
        if m ~= n
            s = bandqr_gaussLaguerre(m);
        end
        w = 1;
        K = exp(logWeight' - s * t');
        fs = {@(t) exp(-t / 2), @(t) 1 - exp(-t / 2), @(t) t .^ 2 .* exp(-t / 2), @(t) double(t > 2)};
        f = fs{o.solution}(t);
        P.description = sprintf('Inverse Laplace transform on [0, Inf), Gauss-Laguerre quadrature, solution %d', ...
                                o.solution);
        P.source = 'J. M. Varah, SIAM J. Sci. Stat. Comput. 4 (1983) 164-176; P. C. Hansen, Numer. Algorithms 6 (1994) 1-35; G. H. Golub and J. H. Welsch, Math. Comp. 23 (1969) 221-230';
    otherwise                               % the 1-D blur
        [s, t] = deal(midpoints(0, 1, m), midpoints(0, 1, n));
        width = o.sigma / n;
        w = 1 / n;
        K = exp(-(s - t') .^ 2 / (2 * width ^ 2)) / (sqrt(2 * pi) * width);
        f = double(t >= 0.15 & t <= 0.35) + (t >= 0.45 & t <= 0.6) .* (t - 0.45) / 0.15 + ...
            0.8 * exp(-((t - 0.8) / 0.06) .^ 2);
        P.description = sprintf('One-dimensional Gaussian blur on [0, 1], sigma = %g samples', o.sigma);
        P.source = 'P. C. Hansen, J. G. Nagy and D. P. O''Leary, Deblurring Images: Matrices, Spectra, and Filtering (SIAM, 2006)';
end
P.A = w * K;
P.x_true = f;
P.b_exact = P.A * f;
P.t = t;
end

function P = image2d(P, name, n, o)
% The blur (a handle) or the tomography matrix, of an image it makes.
P.imagesize = [n n];
if strcmp(name, 'blur')
    X = blurImage(n);
    r = ceil(6 * o.sigma);
    if strcmp(o.boundary, 'periodic')
        r = min(r, floor((n - 1) / 2));
    else
        r = min(r, n - 1);
    end
    g = exp(-(-r:r) .^ 2 / (2 * o.sigma ^ 2));
    g = g / sum(g);
    if strcmp(o.boundary, 'periodic')
        column = zeros(n, 1);
        column(mod(-r:r, n) + 1) = g;       % the PSF's first column, wrapped
        S = fft(column) * fft(column).';    % the eigenvalues, separable
        P.A = @(x, flag) periodicBlur(x, flag, S, n);
    else
        G = spdiags(repmat(g, n, 1), -r:r, n, n);
        P.A = @(x, flag) zeroBlur(x, flag, G, n);
    end
    P.x_true = X(:);
    P.b_exact = P.A(P.x_true, 'notransp');
    P.description = sprintf('Two-dimensional Gaussian blur of a %d-by-%d image, sigma = %g pixels, %s boundary', ...
                            n, n, o.sigma, o.boundary);
    P.source = 'P. C. Hansen, J. G. Nagy and D. P. O''Leary, Deblurring Images: Matrices, Spectra, and Filtering (SIAM, 2006), chapters 3 and 4';
else
    angles = double(o.angles(:)');
    P.A = bandqr_rayLengths(n, angles, double(o.detectors));
    X = bandqr_sheppLogan(n);
    P.x_true = X(:);
    P.b_exact = P.A * P.x_true;
    P.angles = angles;
    P.detectors = double(o.detectors);
    P.description = sprintf('Parallel-beam tomography of the modified Shepp-Logan phantom, %d-by-%d pixels, %d angles, %d detectors', ...
                            n, n, numel(angles), P.detectors);
    P.source = 'A. C. Kak and M. Slaney, Principles of Computerized Tomographic Imaging (IEEE, 1988); R. L. Siddon, Med. Phys. 12 (1985) 252-255; L. A. Shepp and B. F. Logan, IEEE Trans. Nucl. Sci. 21 (1974) 21-43; P. Toft, The Radon Transform (PhD thesis, DTU, 1996)';
end
end

function P = sparseProblem(P, name, n, o)
% The problems with edges, spikes and stars: the true x and its operator.
if strcmp(name, 'phantom')
    X = phantomImage(n);
    P.x_true = X(:);
    P.imagesize = [n n];
    if strcmp(o.operator, 'blur')
        P.A = zeroBlurHandle(n, o.sigma);
        P.b_exact = P.A(P.x_true, 'notransp');
        what = sprintf('Gaussian blur, sigma = %g pixels, zero boundary', o.sigma);
        P.source = 'L. I. Rudin, S. Osher and E. Fatemi, Physica D 60 (1992) 259-268; P. C. Hansen, J. G. Nagy and D. P. O''Leary, Deblurring Images (SIAM, 2006)';
    else
        angles = double(o.angles(:)');
        P.A = bandqr_rayLengths(n, angles, double(o.detectors));
        P.b_exact = P.A * P.x_true;
        P.angles = angles;
        P.detectors = double(o.detectors);
        what = sprintf('parallel-beam tomography, %d angles, %d detectors', numel(angles), P.detectors);
        P.source = 'L. I. Rudin, S. Osher and E. Fatemi, Physica D 60 (1992) 259-268; A. C. Kak and M. Slaney, Principles of Computerized Tomographic Imaging (IEEE, 1988); R. L. Siddon, Med. Phys. 12 (1985) 252-255';
    end
    P.description = sprintf('A piecewise-constant %d-by-%d phantom under %s', n, n, what);
    return;
end
state = bandqr_mrg32k3a(double(o.seed));
planar = strcmp(name, 'stars') && o.dimension == 2;
unknowns = n;
if planar
    unknowns = n * n;
end
count = o.count;
if isempty(count)
    count = ceil(unknowns / 10);
    if planar
        count = ceil(unknowns / 100);
    elseif strcmp(name, 'spikes')
        count = ceil(n / 20);
    end
end
count = min(double(count), unknowns);
[u, state] = bandqr_mrg32k3a(unknowns, state);
[~, order] = sort(u);                        % a random permutation of the samples
where = order(1:count);
[v, state] = bandqr_mrg32k3a(count, state);
x = zeros(unknowns, 1);
if strcmp(name, 'spikes')
    s = bandqr_mrg32k3a(count, state);
    x(where) = (0.5 + v) .* (2 * (s > 0.5) - 1);
    P.description = sprintf('A train of %d spikes of %d samples under a Gaussian blur, sigma = %g samples', ...
                            count, n, o.sigma);
    P.source = 'H. L. Taylor, S. C. Banks and J. F. McCoy, Geophysics 44 (1979) 39-52; P. L''Ecuyer, Oper. Res. 47 (1999) 159-164';
else
    x(where) = 1 + 9 * v .^ 2;
    P.description = sprintf('A field of %d stars, %s, under a Gaussian blur, sigma = %g', count, ...
                            sprintf('%d samples', n), o.sigma);
    if planar
        P.description = sprintf('A field of %d stars, %d-by-%d pixels, under a Gaussian blur, sigma = %g pixels', ...
                                count, n, n, o.sigma);
    end
    P.source = 'J. G. Nagy and Z. Strakos, Proc. SPIE 4121 (2000) 182-191; P. C. Hansen, J. G. Nagy and D. P. O''Leary, Deblurring Images (SIAM, 2006); P. L''Ecuyer, Oper. Res. 47 (1999) 159-164';
end
P.x_true = x;
if planar
    P.imagesize = [n n];
    P.A = zeroBlurHandle(n, o.sigma);
    P.b_exact = P.A(x, 'notransp');
else
    m = double(o.rows);
    s = ((1:m)' - 0.5) / m;
    t = ((1:n)' - 0.5) / n;
    width = o.sigma / n;
    P.A = exp(-(s - t') .^ 2 / (2 * width ^ 2)) / (sqrt(2 * pi) * width) / n;
    P.b_exact = P.A * x;
    P.t = t;
end
end

function A = zeroBlurHandle(n, sigma)
% The 2-D Gaussian blur of 'blur' with zero outside, as a handle.
r = min(ceil(6 * sigma), n - 1);
g = exp(-(-r:r) .^ 2 / (2 * sigma ^ 2));
g = g / sum(g);
G = spdiags(repmat(g, n, 1), -r:r, n, n);
A = @(x, flag) zeroBlur(x, flag, G, n);
end

function X = phantomImage(n)
% Pixel centres of [0, 1]^2 (row 1 at the top): a disk of 0.5 holding a
% rectangle of 1, two small squares of 1 and 0.25, a thin bar of 0.75.
c = ((1:n) - 0.5) / n;
[x, y] = meshgrid(c, 1 - c);
X = 0.5 * ((x - 0.45) .^ 2 + (y - 0.5) .^ 2 <= 0.33 ^ 2);
X(x >= 0.3 & x <= 0.55 & y >= 0.35 & y <= 0.6) = 1;
X(abs(x - 0.85) <= 0.06 & abs(y - 0.82) <= 0.06) = 1;
X(abs(x - 0.85) <= 0.05 & abs(y - 0.2) <= 0.05) = 0.25;
X(x >= 0.6 & x <= 0.68 & y >= 0.25 & y <= 0.72) = 0.75;
end

function y = periodicBlur(x, flag, S, n)
% A*x or A'*x for the periodic blur: the eigenvalues S of the 2-D circulant.
X = reshape(imageOf(x, flag, n), n, n);
if strcmp(flag, 'transp')
    S = conj(S);
end
y = reshape(real(ifft2(S .* fft2(X))), [], 1);
end

function y = zeroBlur(x, flag, G, n)
% A*x = vec(G*X*G') or A'*x = vec(G'*X*G) for the blur with zero outside.
X = reshape(imageOf(x, flag, n), n, n);
if strcmp(flag, 'transp')
    y = reshape(G' * X * G, [], 1);
else
    y = reshape(G * X * G', [], 1);
end
end

function x = imageOf(x, flag, n)
% The blur handle's checks of its arguments.
if ~ischar(flag) || ~any(strcmp(flag, {'notransp', 'transp'}))
    error('bandqr:problem:flag', 'bandqr_problem: the blur''s A takes (x, ''notransp'') or (x, ''transp'').');
end
if ~isa(x, 'double') || ~isreal(x) || numel(x) ~= n * n
    error('bandqr:problem:x', 'bandqr_problem: the blur''s A takes a real double x of %d entries.', n * n);
end
x = full(x);
end

function X = blurImage(n)
% A test image on [0, 1]^2, pixel centres (row 1 at the top): a disk, a
% rectangle, a smooth bump and a small bright square on a zero background.
c = ((1:n) - 0.5) / n;
[x, y] = meshgrid(c, 1 - c);
X = 0.5 * (x >= 0.12 & x <= 0.42 & y >= 0.55 & y <= 0.85);
X = X + double((x - 0.65) .^ 2 + (y - 0.35) .^ 2 <= 0.18 ^ 2);
X = X + 0.8 * exp(-((x - 0.3) .^ 2 + (y - 0.28) .^ 2) / (2 * 0.07 ^ 2));
X = X + 0.7 * (abs(x - 0.75) <= 0.04 & abs(y - 0.78) <= 0.04);
end

function ok = isPositiveInteger(v)
ok = isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v) && v >= 1 && v == fix(v);
end

function ok = isChoice(v, last)
ok = isPositiveInteger(v) && v <= last;
end

function ok = isText(v, choices)
ok = ((ischar(v) && size(v, 1) == 1) || (isstring(v) && isscalar(v))) && any(strcmpi(char(v), choices));
end
