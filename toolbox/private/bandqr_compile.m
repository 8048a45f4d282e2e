function bandqr_compile(name, sources, includes, outdir)
%BANDQR_COMPILE  Compile one MEX module with the toolbox's compiler flags.
%   BANDQR_COMPILE(NAME, SOURCES, INCLUDES, OUTDIR) compiles the C++ files
%   SOURCES (full paths), with the folders INCLUDES on the include path, into
%   the module NAME in OUTDIR.
%
%   Every module is compiled as C++17 with floating-point contraction off
%   (-ffp-contract=off with gcc and clang, /fp:precise with MSVC) and without
%   errno for the math library (-fno-math-errno, which changes no result),
%   symbols hidden but the exported mexFunction.  MATLAB builds use the
%   R2018a API.  Octave's mex takes no flag assignments on its command line,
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
    compiler = mex.getCompilerConfigurations('C++', 'Selected');
    if ~isempty(compiler) && ~isempty(strfind(compiler(1).Manufacturer, 'Microsoft'))
        % From Visual Studio 2022 on, /fp:precise contracts nothing unless
        % /fp:contract is given; older versions could contract only with FMA
        % instructions, which the default x64 target (no /arch:AVX2) lacks.
        flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
    else
        flags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off -fno-math-errno -fvisibility=hidden -fvisibility-inlines-hidden'};
    end
    try
        mex('-R2018a', flags{:}, includeFlags{:}, '-outdir', outdir, '-output', name, sources{:});
    catch err
        error('bandqr:buildFailed', 'bandqr_build: module %s failed to compile:\n%s', ...
              name, err.message);
    end
end
end

function leaveScratch(here, scratch)
cd(here);
if exist(scratch, 'dir')
    rmdir(scratch, 's');
end
end
