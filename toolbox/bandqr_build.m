function bandqr_build(outdir, names)
%BANDQR_BUILD  Compile the bandqr modules for MATLAB or GNU Octave.
%   BANDQR_BUILD compiles the eight modules into the toolbox folder (the
%   folder of this file), whatever the current folder is.  The modules and
%   their sources are read from modules.txt at the root of the source tree,
%   the list that the CMake build reads too.
%
%   BANDQR_BUILD(OUTDIR) puts the compiled modules, and a copy of their help
%   files, into OUTDIR instead.
%   BANDQR_BUILD(OUTDIR, NAMES) compiles only the modules named in the cell
%   array of strings NAMES; OUTDIR may be '' for the toolbox folder.
%
%   Every module is compiled as C++17 with floating-point contraction off
%   (-ffp-contract=off with gcc and clang, /fp:precise with MSVC), so that no
%   product is fused into a sum and results are the same on every machine,
%   and with -fno-math-errno (no result changes).  MATLAB builds use the
%   R2018a API (mex -R2018a).  In Octave the compiler flags are passed
%   through the CXXFLAGS environment variable, which is restored afterwards.
%
%   A module that fails to compile raises the error bandqr:buildFailed,
%   naming the module; the compiler's own messages say why.
%
%   Example:
%       cd toolbox
%       bandqr_build
%       bandqr_test
%
%   See also bandqr_test, bandqr_tikhonov, Contents.

toolbox = fileparts(mfilename('fullpath'));
root = fileparts(toolbox);
if nargin < 1 || isempty(outdir)
    outdir = toolbox;
end
if ~ischar(outdir)
    error('bandqr:build:outdir', 'bandqr_build: OUTDIR must be a folder name.');
end
if ~exist(outdir, 'dir')
    [ok, message] = mkdir(outdir);
    if ~ok
        error('bandqr:build:outdir', 'bandqr_build: cannot create %s: %s', outdir, message);
    end
end
outdir = absolutePath(outdir);

[libraries, modules] = readModuleList(fullfile(root, 'modules.txt'));
if nargin >= 2
    if ischar(names)
        names = {names};
    end
    known = {modules.name};
    for k = 1:numel(names)
        if ~any(strcmp(names{k}, known))
            error('bandqr:build:unknownModule', ...
                  'bandqr_build: %s is not a module of modules.txt.', names{k});
        end
    end
    modules = modules(ismember(known, names));
end

% The directories of all listed sources hold every header the sources use.
allSources = [libraries.sources, {modules.kernel}, modules.gateway];
includes = unique(cellfun(@fileparts, allSources, 'UniformOutput', false));
includes = cellfun(@(d) fullfile(root, d), includes, 'UniformOutput', false);

for k = 1:numel(modules)
    m = modules(k);
    sources = [{m.kernel}, m.gateway];
    for u = 1:numel(m.uses)
        sources = [sources, libraries(strcmp(m.uses{u}, {libraries.name})).sources]; %#ok<AGROW>
    end
    sources = cellfun(@(s) fullfile(root, s), sources, 'UniformOutput', false);
    fprintf('bandqr_build: %s\n', m.name);
    if ~strcmp(outdir, absolutePath(toolbox))
        % The help text goes beside the compiled module.
        copyfile(fullfile(toolbox, [m.name '.m']), outdir);
    end
    bandqr_compile(m.name, sources, includes, outdir);
end
fprintf('bandqr_build: %d modules in %s\n', numel(modules), outdir);
end

function [libraries, modules] = readModuleList(file)
% libraries(k): name, sources; modules(k): name, uses, kernel, gateway.
% Sources are relative to the root of the source tree.
if ~exist(file, 'file')
    error('bandqr:build:noModuleList', ...
          'bandqr_build: cannot find %s; the toolbox folder must stay inside the bandqr source tree.', file);
end
lines = regexp(fileread(file), '\r?\n', 'split');
libraries = struct('name', {}, 'sources', {});
modules = struct('name', {}, 'uses', {}, 'kernel', {}, 'gateway', {});
for k = 1:numel(lines)
    line = strtrim(lines{k});
    if isempty(line) || line(1) == '#'
        continue;
    end
    fields = regexp(line, '\s+', 'split');
    if strcmp(fields{1}, 'library') && numel(fields) == 3
        libraries(end + 1) = struct('name', fields{2}, 'sources', {splitList(fields{3})}); %#ok<AGROW>
    elseif strcmp(fields{1}, 'module') && numel(fields) == 5
        modules(end + 1) = struct('name', fields{2}, 'uses', {splitList(fields{3})}, ...
                                  'kernel', fields{4}, 'gateway', {splitList(fields{5})}); %#ok<AGROW>
    else
        error('bandqr:build:badModuleList', 'bandqr_build: %s, line %d: cannot read "%s".', ...
              file, k, line);
    end
end
end

function items = splitList(text)
items = regexp(text, ',', 'split');
end

function path = absolutePath(folder)
here = pwd();
cd(folder);
path = pwd();
cd(here);
end
