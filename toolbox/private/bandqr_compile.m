function bandqr_compile(name, sources, includes, outdir)
%BANDQR_COMPILE  Compile one MEX module with the toolbox's compiler flags.
%   BANDQR_COMPILE(NAME, SOURCES, INCLUDES, OUTDIR) compiles the C++ files
%   SOURCES (full paths), with the folders INCLUDES on the include path, into
%   the module NAME in OUTDIR.
%
%   Every module is compiled as C++17 with floating-point contraction off
%   (-ffp-contract=off with gcc and clang, /fp:precise with MSVC, and the
%   kernels' sources say so themselves) and without errno for the math
%   library (-fno-math-errno, which changes no result), symbols hidden but
%   the exported mexFunction.  MATLAB builds use the R2018a API, with the
%   flags of the compiler mex uses (MSVC, MinGW-w64, GCC, clang); before
%   mex -setup C++ has chosen one, mex -setup C++ runs first.  Octave's mex takes no flag assignments on its command line,
%   so there the flags go through the CXXFLAGS environment variable, restored
%   afterwards, and the object files go to a scratch folder.
%
%   A failed compile raises bandqr:buildFailed, naming the module.

% SPDX-License-Identifier: BSD-3-Clause

includeFlags = strcat('-I', includes);
if exist('OCTAVE_VERSION', 'builtin') ~= 0
    savedFlags = getenv('CXXFLAGS');
    restoreFlags = onCleanup(@() setenv('CXXFLAGS', savedFlags));
    setenv('CXXFLAGS', '-std=c++17 -ffp-contract=off -fno-math-errno -O2 -fvisibility=hidden -fvisibility-inlines-hidden -Wall');
    scratch = tempname();
    mkdir(scratch);
    here = pwd();
    leave = onCleanup(@() leaveScratch(here, scratch));
    cd(scratch);
    status = mex(includeFlags{:}, '-o', fullfile(outdir, [name '.' mexext()]), sources{:});
    if status ~= 0
        error('bandqr:buildFailed', ...
              'bandqr_build: module %s failed to compile (status %d); the compiler''s messages are above.', ...
              name, status);
    end
else
    flags = matlabFlags();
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
    evalc('mex(''-setup'', ''C++'')');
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
    flags = {['CXXFLAGS=$CXXFLAGS ' gnu ' -fvisibility=hidden -fvisibility-inlines-hidden']};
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
