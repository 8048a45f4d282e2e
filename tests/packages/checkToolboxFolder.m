function checkToolboxFolder(zipfile, toolbox, version, tests)
%CHECKTOOLBOXFOLDER  Unpack the release zip somewhere unrelated and use it there.
%   CHECKTOOLBOXFOLDER(ZIPFILE, TOOLBOX, VERSION, TESTS) unpacks the release
%   zip ZIPFILE (made by the toolbox-folder target) into a fresh temporary
%   folder, where it must give one folder bandqr/ (the name by which
%   MATLAB's ver and verLessThan find a toolbox) whose Contents.m carries
%   the line "% Version VERSION dd-Mmm-yyyy" second, as ver reads it; checks
%   that it holds no compiled module and none of the test and benchmark
%   files that the list TESTS (the build's toolbox-tests.txt) names, adds
%   those (addToolboxTests), builds it there with bandqr_build, which must
%   compile into the folder itself, and runs bandqr_test (its counts, not
%   only its error), bandqr_version, a short benchmark, and
%   bandqr_build(OUTDIR), whose folder must then work on the path by itself.
%   A copy of the source tree's folder TOOLBOX, which has no sources, must
%   refuse to build with bandqr:build:noModuleList.  Any failure raises an
%   error, so octave-cli exits non-zero.

% SPDX-License-Identifier: BSD-3-Clause

work = tempname();
mkdir(work);
here = pwd();
cleanup = onCleanup(@() leave(here, work));
elsewhere = fullfile(work, 'elsewhere');
unzip(zipfile, elsewhere);
top = dir(elsewhere);
top = top(~ismember({top.name}, {'.', '..'}));
expect(numel(top) == 1 && top.isdir && strcmp(top.name, 'bandqr'), 'the zip unpacks to one folder, bandqr/');
copy = fullfile(elsewhere, 'bandqr');
expect(isempty(dir(fullfile(copy, ['*.' mexext()]))), 'the release holds no compiled module');
[found, date] = toolboxVersion(copy);
expect(strcmp(found, version), 'Contents.m gives the version as MATLAB''s ver reads it');
expect(~isempty(regexp(date, '^\d\d-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\d{4}$', 'once')) && ...
       abs(datenum(date, 'dd-mmm-yyyy') - now()) < 3660, ...
       ['the release''s date, ' date]);
addToolboxTests(tests, copy);
cd(work);

saved = path();
addpath(copy);
bandqr_build();
names = listedModules(fullfile(copy, 'private', 'modules.txt'));
for k = 1:numel(names)
    [where, ~, ext] = fileparts(which(names{k}));
    expect(strcmp(ext, ['.' mexext()]) && strcmp(where, copy), ...
           sprintf('bandqr_build compiled %s into the copy', names{k}));
end
expect(strcmp(bandqr_version(), version), 'bandqr_version');
runTests('bandqr_test from the copy');

% bandqr_build(outdir): a folder that works on the path by itself.
outdir = fullfile(work, 'built');
bandqr_build(outdir);
path(saved);
addpath(outdir);
mfiles = dir(fullfile(copy, '*.m'));
for k = 1:numel(mfiles)
    expect(exist(fullfile(outdir, mfiles(k).name), 'file') == 2, ['bandqr_build(outdir) copied ' mfiles(k).name]);
end
expect(strcmp(fileparts(which('bandqr_tikhonov')), outdir), 'bandqr_tikhonov comes from outdir');
runTests('bandqr_test from bandqr_build(outdir) alone');

r = bandqr_bench([100 1000], fullfile(work, 'bench.png'), [20 80], fullfile(work, 'sweep.png'));
expect(isstruct(r) && all(isfinite(r.seconds(:))) && all(r.seconds(:) > 0) && ...
       all(isfinite(r.sweep.speedup(:))), ...
       'bandqr_bench runs from the folder and returns its results');
expect(exist(fullfile(work, 'bench.png'), 'file') == 2 && exist(fullfile(work, 'sweep.png'), 'file') == 2, ...
       'bandqr_bench draws where asked');
path(saved);

% The source tree's toolbox folder alone has no sources.
bare = fullfile(work, 'bare');
copyfile(toolbox, bare);
addpath(bare);
identifier = '';
try
    bandqr_build();
catch err
    identifier = err.identifier;
    fprintf('%s\n', err.message);
end
path(saved);
expect(strcmp(identifier, 'bandqr:build:noModuleList'), 'a copy without sources refuses to build');
fprintf('the toolbox folder builds and works where it is copied\n');
end

function [version, date] = toolboxVersion(folder)
% What MATLAB's ver gives for the toolbox in FOLDER: the folder's name is
% the toolbox's, and the second line of its Contents.m reads
% "% Version <version> <dd-Mmm-yyyy>" (Octave's ver reads packages only).
[~, name] = fileparts(folder);
expect(strcmp(name, 'bandqr'), 'the folder is named after the toolbox');
lines = regexp(fileread(fullfile(folder, 'Contents.m')), '\r?\n', 'split');
expect(numel(lines) >= 2 && strncmp(lines{1}, '% ', 2), 'Contents.m begins with its description');
parts = regexp(lines{2}, '^% Version (\S+) (\S+)$', 'tokens', 'once');
expect(~isempty(parts), ['Contents.m has its Version line second: ' lines{2}]);
[version, date] = parts{:};
end

function runTests(what)
output = evalc('bandqr_test()');
fprintf('%s', output);
counts = regexp(output, '(\d+) passed, (\d+) failed', 'tokens', 'once');
expect(~isempty(counts) && str2double(counts{1}) > 0 && str2double(counts{2}) == 0, [what ': passes, none failed']);
end

function expect(ok, what)
if ~ok
    error('checkToolboxFolder:failed', 'FAILED: %s', what);
end
fprintf('ok: %s\n', what);
end

function leave(here, work)
cd(here);
confirm_recursive_rmdir(false, 'local');
rmdir(work, 's');
end
