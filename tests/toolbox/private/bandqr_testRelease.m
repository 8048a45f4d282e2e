function t = bandqr_testRelease(t)
% bandqr_mltbx: Octave is told to use its package; the project file that
% MATLAB before R2023a packages from names the toolbox, its version and
% identifier and every entry of the folder, escaped for XML.  (The
% packaging itself needs MATLAB.)

% SPDX-License-Identifier: BSD-3-Clause

if exist('OCTAVE_VERSION', 'builtin') ~= 0
    cases = {'bandqr_mltbx', 1, {}, 'bandqr:mltbx:octave', ...
             'bandqr_mltbx: a .mltbx file is MATLAB''s; in Octave install the package (pkg install).'};
    t = bandqr_checkRaises(t, cases, 'bandqr_mltbx in Octave');
end
folder = tempname();
mkdir(fullfile(folder, 'private'));
% A name every file system takes (Windows refuses < > : " / \ | ? *) that
% still needs escaping; < and > are escaped in the summary.
names = {'Contents.m', 'a&b c.m'};
for k = 1:numel(names)
    handle = fopen(fullfile(folder, names{k}), 'w');
    if handle < 0
        error('bandqr:test:file', 'bandqr_test: cannot create %s.', fullfile(folder, names{k}));
    end
    fclose(handle);
end
project = [tempname() '.prj'];
xml = bandqr_mltbxProject(project, folder, 'abc-123', '9.8.7', 'sum & <mary>', 'desc', '/x/bandqr-9.8.7.mltbx');
opened = regexp(xml, '<([\w.-]+)[ >]', 'tokens');
closed = regexp(xml, '</([\w.-]+)>', 'tokens');
ok = isequal(sort(cellfun(@(c) c{1}, opened, 'UniformOutput', false)), ...
             sort(cellfun(@(c) c{1}, closed, 'UniformOutput', false))) && ...
     ~isempty(strfind(xml, '<param.appname>bandqr</param.appname>')) && ...
     ~isempty(strfind(xml, '<param.version>9.8.7</param.version>')) && ...
     ~isempty(strfind(xml, '<param.guid>abc-123</param.guid>')) && ...
     ~isempty(strfind(xml, '<param.summary>sum &amp; &lt;mary&gt;</param.summary>')) && ...
     ~isempty(strfind(xml, ['<file>' fullfile(folder, 'a&amp;b c.m') '</file>'])) && ...
     ~isempty(strfind(xml, ['<file>' fullfile(folder, 'private') '</file>'])) && ...
     strcmp(fileread(project), xml);
t = bandqr_check(t, ok, 'bandqr_mltbx''s project file: the toolbox, its version, every entry, escaped');
delete(project);
% Where the toolbox file goes: never inside the folder it packages, where
% the next run would pack it.
here = pwd();
back = onCleanup(@() cd(here));
above = fileparts(folder);
cd(fullfile(folder, 'private'));
defaultInside = bandqr_mltbxOutput('', folder, '9.8.7');
cd(above);
defaultOutside = bandqr_mltbxOutput('', folder, '9.8.7');
named = bandqr_mltbxOutput('x/y', folder, '9.8.7');
ok = strcmp(defaultInside, fullfile(above, 'bandqr-9.8.7.mltbx')) && strcmp(defaultOutside, defaultInside) && ...
     strcmp(named, fullfile(above, 'x', 'y.mltbx'));
t = bandqr_check(t, ok, 'bandqr_mltbx''s file: in the current folder, or above the folder packaged');
[~, leaf] = fileparts(folder);
cases = {
    'bandqr_mltbxOutput', 1, {fullfile(folder, 'b.mltbx'), folder, '1'}, 'bandqr:mltbx:outfile', ...
        sprintf('bandqr_mltbx: OUTFILE must lie outside the folder it packages (%s), or it is packed into the next toolbox.', folder)
    'bandqr_mltbxOutput', 1, {fullfile(leaf, 'private', 'b'), folder, '1'}, 'bandqr:mltbx:outfile', ...
        sprintf('bandqr_mltbx: OUTFILE must lie outside the folder it packages (%s), or it is packed into the next toolbox.', folder)
    'bandqr_mltbxOutput', 1, {{'b'}, folder, '1'}, 'bandqr:mltbx:outfile', ...
        'bandqr_mltbx: OUTFILE must be text, the name of the file to write.'
};
t = bandqr_checkRaises(t, cases, 'bandqr_mltbx''s file');
clear back
delete(fullfile(folder, 'Contents.m'));
delete(fullfile(folder, 'a&b c.m'));
rmdir(fullfile(folder, 'private'));
rmdir(folder);
end
