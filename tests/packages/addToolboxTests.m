function added = addToolboxTests(manifest, folder)
%ADDTOOLBOXTESTS  Add the toolbox's tests and benchmarks to a toolbox folder.
%   ADDED = ADDTOOLBOXTESTS(MANIFEST, FOLDER) copies into FOLDER the files
%   that MANIFEST lists (toolbox-tests.txt of the build: lines "source|path
%   in the folder"), as the build's toolbox folder has them: the test and
%   benchmark m-files at the top, their helpers in private/ (from where they
%   reach the toolbox's private functions) and bench/'s C++ sources in
%   private/bench/.  A release holds none of them: finding one already in
%   FOLDER raises an error.  ADDED lists the files copied, for removal.

% SPDX-License-Identifier: BSD-3-Clause

lines = regexp(fileread(manifest), '\r?\n', 'split');
lines = lines(~cellfun(@isempty, lines));
added = {};
for k = 1:numel(lines)
    parts = regexp(lines{k}, '\|', 'split');
    target = fullfile(folder, parts{2});
    if exist(target, 'file')
        error('addToolboxTests:shipped', 'FAILED: the release holds %s, which is a test or benchmark file', parts{2});
    end
    where = fileparts(target);
    if ~exist(where, 'dir')
        mkdir(where);
    end
    [ok, message] = copyfile(parts{1}, target);
    if ~ok
        error('addToolboxTests:copy', 'cannot copy %s to %s: %s', parts{1}, target, message);
    end
    added{end + 1} = target; %#ok<AGROW>
end
rehash();
fprintf('ok: the release holds none of the %d test and benchmark files; added them to %s\n', numel(added), folder);
end
