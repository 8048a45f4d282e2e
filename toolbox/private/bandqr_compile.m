function bandqr_compile(name, sources, includes, outdir)
%BANDQR_COMPILE  Compile one MEX module with the toolbox's compiler flags.
%   BANDQR_COMPILE(NAME, SOURCES, INCLUDES, OUTDIR) compiles the C++ files
%   SOURCES (full paths), with the folders INCLUDES on the include path, into
%   the module NAME in OUTDIR.
%
%   Every module is compiled as C++17 with floating-point contraction off
%   (-ffp-contract=off with gcc and clang, /fp:precise with MSVC, and the
%   kernels' sources say so themselves) and without errno for the math
%   library (-fno-math-errno, which changes no result).  MATLAB builds use
%   the R2018a API, with the flags of the compiler mex uses (MSVC,
%   MinGW-w64, GCC, clang), and mex's own export map leaves mexFunction the
%   only export; before mex -setup C++ has chosen a compiler, mex -setup C++
%   runs first.  Octave's mex takes no flag assignments on its command line,
%   so there the flags go through the CXXFLAGS environment variable,
%   restored afterwards, with every symbol hidden but mexFunction; the
%   module is built in a scratch folder and moved to OUTDIR.
%
%   A failed compile raises bandqr:buildFailed, naming the module.

% SPDX-License-Identifier: BSD-3-Clause

module = [name '.' mexext()];
if exist('OCTAVE_VERSION', 'builtin') ~= 0
    savedFlags = getenv('CXXFLAGS');
    restoreFlags = onCleanup(@() setenv('CXXFLAGS', savedFlags));
    setenv('CXXFLAGS', '-std=c++17 -ffp-contract=off -fno-math-errno -O2 -fvisibility=hidden -fvisibility-inlines-hidden -Wall');
    scratch = tempname();
    mkdir(scratch);
    here = pwd();
    leave = onCleanup(@() leaveScratch(here, scratch));
    cd(scratch);
    % mkoctfile passes its output's path to the linker unquoted, so a path
    % with a space (an Add-Ons or a user's folder) breaks the link: the
    % module is linked here, under its bare name, and moved to OUTDIR.
    includeFlags = strcat('-I', includes);
    status = mex(includeFlags{:}, '-o', module, sources{:});
    if status ~= 0
        error('bandqr:buildFailed', ...
              'bandqr_build: module %s failed to compile (status %d); the compiler''s messages are above.', ...
              name, status);
    end
    [moved, message] = movefile(fullfile(scratch, module), fullfile(outdir, module), 'f');
    if ~moved
        error('bandqr:buildFailed', 'bandqr_build: module %s could not be moved to %s: %s', name, outdir, message);
    end
else
    flags = matlabFlags();
    % mex passes -I's folder to the compiler as one word only when quoted.
    includeFlags = strcat('-I"', includes, '"');
    try
        mex('-R2018a', flags{:}, includeFlags{:}, '-outdir', outdir, '-output', name, sources{:});
    catch err
        error('bandqr:buildFailed', 'bandqr_build: module %s failed to compile:\n%s', ...
              name, err.message);
    end
end
end

function flags = matlabFlags()
% The compiler flags for the C++ compiler that MATLAB's mex will use.  Until
% mex -setup C++ has run, none is selected, and mex picks one itself when
% it first compiles: mex -setup C++ makes that choice here, so that the
% flags fit the compiler that runs (GNU flags would reach MSVC otherwise).
compiler = mex.getCompilerConfigurations('C++', 'Selected');
if isempty(compiler)
    try
        evalc('mex(''-setup'', ''C++'')');
    catch
        % No compiler at all: mex -setup raises its own error, which the
        % error below says more usefully.
    end
    compiler = mex.getCompilerConfigurations('C++', 'Selected');
    if ~isempty(compiler)
        fprintf('bandqr_build: mex had no C++ compiler selected; it chose %s (mex -setup C++ chooses another)\n', ...
                compiler(1).Name);
    end
end
if isempty(compiler)
    error('bandqr:build:compiler', ...
          ['bandqr_build: MATLAB finds no C++ compiler for mex; install one it supports ' ...
           '(MSVC or MinGW-w64 on Windows, GCC on Linux, Xcode on macOS) and run mex -setup C++.']);
end
compiler = compiler(1);
what = [compiler.Manufacturer ' ' compiler.Name ' ' compiler.ShortName];
gnu = '-std=c++17 -ffp-contract=off -fno-math-errno';
if ~isempty(regexpi(what, 'microsoft', 'once'))
    % From Visual Studio 2022 on, /fp:precise contracts nothing unless
    % /fp:contract is given; before, #pragma fp_contract(off) in the
    % kernels' sources does it (and no FMA instruction is emitted without
    % /arch:AVX2 anyway).
    flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
elseif ~isempty(regexpi(what, 'mingw', 'once'))
    % Windows exports mexFunction by its dllexport: no visibility flags.
    flags = {['CXXFLAGS=$CXXFLAGS ' gnu]};
elseif ~isempty(regexpi(what, 'gnu|gcc|g\+\+|clang|apple|xcode', 'once'))
    % No visibility flags: mex restricts the exports to mexFunction with
    % its own export map, and hidden visibility breaks that build.
    flags = {['CXXFLAGS=$CXXFLAGS ' gnu]};
else
    error('bandqr:build:compiler', ...
          ['bandqr_build: mex uses %s, for which bandqr_build knows no flags that keep floating-point ' ...
           'contraction off; select MSVC, MinGW-w64, GCC or Xcode''s clang with mex -setup C++.'], ...
          compiler.Name);
end
end

function leaveScratch(here, scratch)
cd(here);
if exist(scratch, 'dir')
    rmdir(scratch, 's');
end
end
