function checkOctavePackage(tarball, work, version, tests)
%CHECKOCTAVEPACKAGE  Install the Octave package into an empty prefix and use it there.
%   CHECKOCTAVEPACKAGE(TARBALL, WORK, VERSION, TESTS) installs TARBALL with
%   pkg into prefixes under the folder WORK (emptied first), with a package
%   list of its own, as pkg install -local does for a user; checks that the
%   installed folder holds none of the test and benchmark files that the
%   list TESTS (the build's toolbox-tests.txt) names and adds them
%   (addToolboxTests); then loads it, checks its version, the modules and
%   their help, runs bandqr_test (its counts, not only its error), the demo
%   and a short benchmark (whose plot cannot be written) from the installed
%   folder, removes the added files and uninstalls it, after which nothing
%   may be left under the prefixes.  Any failure raises an error, so
%   octave-cli exits non-zero.

% SPDX-License-Identifier: BSD-3-Clause

if exist(work, 'dir')
    confirm_recursive_rmdir(false, 'local');
    rmdir(work, 's');
end
mkdir(work);
prefix = fullfile(work, 'prefix');
archprefix = fullfile(work, 'archprefix');
list = fullfile(work, 'octave_packages');
pkg('prefix', prefix, archprefix);
pkg('local_list', list);

pkg('install', '-local', tarball);
[installed, ~] = pkg('list');      % the user's (local) packages
match = installed(cellfun(@(p) strcmp(p.name, 'bandqr'), installed));
expect(numel(match) == 1, 'pkg list shows bandqr once');
expect(strcmp(match{1}.version, version), ...
       sprintf('pkg list shows version %s (got %s)', version, match{1}.version));
folder = match{1}.dir;
expect(strncmp(folder, prefix, numel(prefix)), sprintf('installed under the prefix: %s', folder));
added = addToolboxTests(tests, folder);

pkg('load', 'bandqr');
expect(strcmp(bandqr_version(), version), 'bandqr_version');
names = listedModules(fullfile(folder, 'private', 'modules.txt'));
for k = 1:numel(names)
    [where, ~, ext] = fileparts(which(names{k}));
    expect(strcmp(ext, ['.' mexext()]) && strcmp(where, folder), ...
           sprintf('%s is the compiled module in %s', names{k}, folder));
    text = evalc(['help ' names{k}]);
    expect(~isempty(strfind(text, [upper(names{k}) ' '])) && ~isempty(strfind(text, 'Example')), ...
           sprintf('help %s prints its help file', names{k}));
end

output = evalc('bandqr_test()');
fprintf('%s', output);
counts = regexp(output, '(\d+) passed, (\d+) failed', 'tokens', 'once');
expect(~isempty(counts) && str2double(counts{1}) > 0 && str2double(counts{2}) == 0, ...
       'bandqr_test from the installed package: passes, none failed');

here = pwd();
cd(work);
restore = onCleanup(@() cd(here));
bandqr_demo(fullfile(work, 'lcurve.png'));
expect(exist(fullfile(work, 'lcurve.png'), 'file') == 2, 'the demo draws its plot');
% A plot file that cannot be written: the results come back all the same.
r = bandqr_bench([100 1000], fullfile(work, 'no-such-folder', 'bench.png'), [20 80], ...
                 fullfile(work, 'no-such-folder', 'sweep.png'));
expect(isstruct(r) && all(isfinite(r.seconds(:))) && all(r.seconds(:) > 0) && ...
       all(isfinite(r.sweep.speedup(:))), ...
       'bandqr_bench runs from the installed package and returns its results though drawing failed');
expect(numel(dir(fullfile(work, '*.png'))) == 1, 'bandqr_bench wrote no other file');
clear restore;

pkg('unload', 'bandqr');
delete(added{:});
confirm_recursive_rmdir(false, 'local');
rmdir(fullfile(folder, 'private', 'bench'), 's');
pkg('uninstall', '-local', 'bandqr');
left = [listFiles(prefix), listFiles(archprefix)];
expect(isempty(left), ['pkg uninstall leaves nothing: ' strjoin(left, ', ')]);
[installed, ~] = pkg('list');      % the user's (local) packages
expect(~any(cellfun(@(p) strcmp(p.name, 'bandqr'), installed)), 'pkg list no longer shows bandqr');
fprintf('the Octave package installs, works and uninstalls\n');
end

function expect(ok, what)
if ~ok
    error('checkOctavePackage:failed', 'FAILED: %s', what);
end
fprintf('ok: %s\n', what);
end

function files = listFiles(folder)
% Every file below folder (folders themselves do not count).
files = {};
if ~exist(folder, 'dir')
    return;
end
entries = dir(folder);
for k = 1:numel(entries)
    name = entries(k).name;
    if any(strcmp(name, {'.', '..'}))
        continue;
    end
    path = fullfile(folder, name);
    if entries(k).isdir
        files = [files, listFiles(path)]; %#ok<AGROW>
    else
        files{end + 1} = path; %#ok<AGROW>
    end
end
end
