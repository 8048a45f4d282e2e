function xml = bandqr_mltbxProject(project, folder, identifier, version, summary, description, output)
%BANDQR_MLTBXPROJECT  The toolbox packaging project of bandqr_mltbx, for MATLAB before R2023a.
%   XML = BANDQR_MLTBXPROJECT(PROJECT, FOLDER, IDENTIFIER, VERSION, SUMMARY,
%   DESCRIPTION, OUTPUT) writes to the file PROJECT (and returns) the
%   project that matlab.addons.toolbox.packageToolbox(PROJECT, OUTPUT)
%   packages: the toolbox bandqr of that version and identifier, its root
%   FOLDER with every file and folder in it, R2022a the oldest release, on
%   every platform.  Text is escaped for XML.

% SPDX-License-Identifier: BSD-3-Clause

entries = dir(folder);
entries = entries(~ismember({entries.name}, {'.', '..'}));
files = '';
for k = 1:numel(entries)
    files = [files sprintf('      <file>%s</file>\n', escape(fullfile(folder, entries(k).name)))]; %#ok<AGROW>
end
parameters = {
    'param.appname',                   'bandqr'
    'param.authnamewatermark',         'the bandqr developers'
    'param.summary',                   summary
    'param.description',               description
    'param.version',                   version
    'param.output',                    output
    'param.guid',                      identifier
    'param.release.start',             'R2022a'
    'param.release.current.only',      'false'
    'param.compatiblity.windows',      'true'
    'param.compatiblity.macos',        'true'
    'param.compatiblity.linux',        'true'
    'param.compatiblity.matlabonline', 'false'
};
lines = '';
for p = 1:size(parameters, 1)
    lines = [lines sprintf('    <%s>%s</%s>\n', parameters{p, 1}, escape(parameters{p, 2}), parameters{p, 1})]; %#ok<AGROW>
end
[where, name] = fileparts(project);
xml = [sprintf('<deployment-project plugin="plugin.toolbox" plugin-version="1.0">\n'), ...
       sprintf('  <configuration file="%s" location="%s" name="%s" target="target.toolbox" target-name="Package Toolbox">\n', ...
               escape(project), escape(where), escape(name)), ...
       lines, ...
       sprintf('    <fileset.rootdir>\n      <file>%s</file>\n    </fileset.rootdir>\n', escape(folder)), ...
       sprintf('    <fileset.rootfiles>\n%s    </fileset.rootfiles>\n', files), ...
       sprintf('  </configuration>\n</deployment-project>\n')];
handle = fopen(project, 'w');
if handle < 0
    error('bandqr:mltbx:outfile', 'bandqr_mltbx: cannot write %s.', project);
end
fprintf(handle, '%s', xml);
fclose(handle);
end

function text = escape(text)
text = strrep(text, '&', '&amp;');
text = strrep(text, '<', '&lt;');
text = strrep(text, '>', '&gt;');
text = strrep(text, '"', '&quot;');
end
