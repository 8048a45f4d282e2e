function bandqr_build(outdir, names)
%BANDQR_BUILD  Compile the bandqr modules for MATLAB or GNU Octave.
%   BANDQR_BUILD compiles every module of modules.txt into the toolbox
%   folder (the folder of this file), whatever the current folder is.
%   modules.txt, the list of the modules and their sources that the CMake
%   build reads too, is looked for in the private folder of the toolbox
%   folder, where a release folder and the installed Octave package carry
%   the sources, and then at the root of the source tree around it.
%
%   BANDQR_BUILD(OUTDIR) compiles the modules into OUTDIR instead and makes
%   OUTDIR a toolbox folder of its own: it copies there every m-file of the
%   toolbox folder (the help files beside the modules, bandqr_tikhonov,
%   Contents and the rest) and its private folder, with the sources,
%   modules.txt, VERSION and LICENSE, so that OUTDIR works on the path by
%   itself and bandqr_build can rebuild it there.
%   BANDQR_BUILD(OUTDIR, NAMES) compiles only the modules NAMES names (a
%   character row, a MATLAB string or string array, or a cell array of
%   them), and copies only their help files; OUTDIR may be '' for the
%   toolbox folder.  OUTDIR may be a character row or a MATLAB string.
%
%   A module already loaded is cleared from memory before it is rebuilt
%   (Windows keeps a loaded .mexw64 locked, so that it could be neither
%   replaced nor deleted), and the path's cache is refreshed (rehash) when
%   the build ends, so that the new files are the ones called.
%
%   A compiled module has the extension of its platform (mexext: .mexa64,
%   .mexmaci64, .mexmaca64, .mexw64; .mex in Octave), so builds for several
%   platforms can sit side by side in one folder.  Every module is compiled
%   as C++17 with floating-point contraction off (-ffp-contract=off with gcc
%   and clang, /fp:precise with MSVC), so that no product is fused into a sum
%   and results are the same on every machine, and with -fno-math-errno (no
%   result changes).  MATLAB builds use the R2018a API (mex -R2018a).  In
%   Octave the compiler flags are passed through the CXXFLAGS environment
%   variable, which is restored afterwards.
%
%   A module that fails to compile raises the error bandqr:buildFailed,
%   naming the module; the compiler's own messages say why.  Without
%   modules.txt the error is bandqr:build:noModuleList.
%
%   Example:
%       bandqr_build          % from any folder
%       bandqr_demo
%
%   See also bandqr_tikhonov, bandqr_demo, bandqr_version, Contents.

% SPDX-License-Identifier: BSD-3-Clause

toolbox = fileparts(mfilename('fullpath'));
root = bandqr_sources();
if isempty(root)
    error('bandqr:build:noModuleList', ...
          ['bandqr_build: cannot find modules.txt in %s or %s; the toolbox folder needs the ' ...
           'module sources, in its private folder (as a release folder has them) or in the ' ...
           'source tree around it.'], fullfile(toolbox, 'private'), fileparts(toolbox));
end
if nargin >= 1 && ~ischar(outdir)
    outdir = bandqr_chars(outdir);
end
if nargin < 1 || isempty(outdir)
    outdir = toolbox;
end
if ~ischar(outdir) || size(outdir, 1) ~= 1
    error('bandqr:build:outdir', 'bandqr_build: OUTDIR must be text, the name of a folder.');
end
if ~exist(outdir, 'dir')
    [ok, message] = mkdir(outdir);
    if ~ok
        error('bandqr:build:outdir', 'bandqr_build: cannot create %s: %s', outdir, message);
    end
end
outdir = absolutePath(outdir);
separate = ~strcmp(outdir, absolutePath(toolbox));

[libraries, modules] = readModuleList(fullfile(root, 'modules.txt'));
% The directories of all listed sources hold every header the sources use.
allSources = [libraries.sources, {modules.kernel}, modules.gateway];
folders = unique(cellfun(@fileparts, allSources, 'UniformOutput', false));
includes = cellfun(@(d) fullfile(root, d), folders, 'UniformOutput', false);
if nargin < 2 && separate
    copyToolbox(toolbox, root, allSources, folders, outdir);
end
if nargin >= 2
    names = moduleNames(names);
    known = {modules.name};
    for k = 1:numel(names)
        if ~any(strcmp(names{k}, known))
            error('bandqr:build:unknownModule', ...
                  'bandqr_build: %s is not a module of modules.txt.', names{k});
        end
    end
    modules = modules(ismember(known, names));
end

% A module that is loaded cannot be replaced while it is (Windows locks
% the file): each is cleared from memory first, and the path's cache
% refreshed after, so that the new files are the ones called.
for k = 1:numel(modules)
    clearModule(modules(k).name);
end
cleanup = onCleanup(@() rehash());
for k = 1:numel(modules)
    m = modules(k);
    sources = [{m.kernel}, m.gateway];
    for u = 1:numel(m.uses)
        sources = [sources, libraries(strcmp(m.uses{u}, {libraries.name})).sources]; %#ok<AGROW>
    end
    sources = cellfun(@(s) fullfile(root, s), sources, 'UniformOutput', false);
    fprintf('bandqr_build: %s\n', m.name);
    if separate
        % The help text goes beside the compiled module.
        copyfile(fullfile(toolbox, [m.name '.m']), outdir);
    end
    bandqr_compile(m.name, sources, includes, outdir);
end
fprintf('bandqr_build: %d modules in %s\n', numel(modules), outdir);
end

function names = moduleNames(names)
% NAMES as a cell array of character rows: a character row, a MATLAB string
% or string array, or a cell array of those.
if ~ischar(names)
    names = bandqr_chars(names);
end
if ischar(names)
    names = {names};
elseif isstring(names)
    names = cellstr(names);
end
ok = iscell(names);
for k = 1:numel(names) * ok
    if ~ischar(names{k})
        names{k} = bandqr_chars(names{k});
    end
    ok = ok && ischar(names{k}) && size(names{k}, 1) == 1;
end
if ~ok
    error('bandqr:build:names', 'bandqr_build: NAMES must be text, the names of modules, or a cell array of them.');
end
end

function clearModule(name)
% Unloads a module that MATLAB or Octave holds; a help file of that name is
% only forgotten.
if mislocked(name)
    munlock(name);
end
clear(name);
end

function copyToolbox(toolbox, root, sources, folders, outdir)
% outdir becomes a self-contained toolbox folder, laid out as a release
% folder: the m-files and LICENSE at the top; in private/ the private
% m-files, modules.txt, VERSION, the listed sources with the headers of
% their folders, and the sources of the benchmark's extra modules (bench/).
privateFolder = fullfile(outdir, 'private');
copyMatching(toolbox, {'*.m'}, outdir);
copyMatching(fullfile(toolbox, 'private'), {'*.m'}, privateFolder);
copyMatching(root, {'modules.txt', 'VERSION'}, privateFolder);
% LICENSE: at the top of a release folder, at the root of the source tree.
copyMatching(toolbox, {'LICENSE'}, outdir);
copyMatching(root, {'LICENSE'}, outdir);
for k = 1:numel(sources)
    target = fullfile(privateFolder, fileparts(sources{k}));
    makeFolder(target);
    copyfile(fullfile(root, sources{k}), target);
end
for k = 1:numel(folders)
    copyMatching(fullfile(root, folders{k}), {'*.h'}, fullfile(privateFolder, folders{k}));
end
copyMatching(fullfile(root, 'bench'), {'*.cpp', '*.h'}, fullfile(privateFolder, 'bench'));
end

function copyMatching(from, patterns, to)
% The files of folder from that match the patterns, into folder to.
for p = 1:numel(patterns)
    files = dir(fullfile(from, patterns{p}));
    for k = 1:numel(files)
        if ~files(k).isdir
            makeFolder(to);
            copyfile(fullfile(from, files(k).name), to);
        end
    end
end
end

function makeFolder(folder)
if ~exist(folder, 'dir')
    [ok, message] = mkdir(folder);
    if ~ok
        error('bandqr:build:outdir', 'bandqr_build: cannot create %s: %s', folder, message);
    end
end
end

function [libraries, modules] = readModuleList(file)
% libraries(k): name, sources; modules(k): name, uses, kernel, gateway.
% Sources are relative to the folder of modules.txt.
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
