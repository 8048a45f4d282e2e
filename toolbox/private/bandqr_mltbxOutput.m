function file = bandqr_mltbxOutput(outfile, folder, version)
%BANDQR_MLTBXOUTPUT  Where bandqr_mltbx writes its toolbox file.
%   FILE = BANDQR_MLTBXOUTPUT(OUTFILE, FOLDER, VERSION) is the full name of
%   the .mltbx file for OUTFILE (text; '.mltbx' appended unless it ends so;
%   a relative name is taken from the current folder), or where OUTFILE is
%   empty bandqr-<VERSION>.mltbx in the current folder, or in the folder
%   above FOLDER when the current folder lies inside FOLDER.  FOLDER is the
%   folder packaged: a file inside it would be packed into the next
%   toolbox, so an OUTFILE there raises bandqr:mltbx:outfile.

% SPDX-License-Identifier: BSD-3-Clause

if isempty(outfile)
    where = pwd();
    if isInside(where, folder)
        where = fileparts(folder);
    end
    file = fullfile(where, ['bandqr-' version '.mltbx']);
    return;
end
outfile = bandqr_chars(outfile);
if ~ischar(outfile) || size(outfile, 1) ~= 1 || isempty(outfile)
    error('bandqr:mltbx:outfile', 'bandqr_mltbx: OUTFILE must be text, the name of the file to write.');
end
[where, name, extension] = fileparts(outfile);
if isempty(where)
    where = pwd();
elseif isempty(regexp(where, '^([\\/]|[A-Za-z]:)', 'once'))
    where = fullfile(pwd(), where);
end
if ~strcmpi(extension, '.mltbx')
    extension = [extension '.mltbx'];
end
file = fullfile(where, [name extension]);
if isInside(where, folder)
    error('bandqr:mltbx:outfile', ...
          'bandqr_mltbx: OUTFILE must lie outside the folder it packages (%s), or it is packed into the next toolbox.', ...
          folder);
end
end

function inside = isInside(where, folder)
% Whether the folder where is folder or lies below it (names compared
% without case on Windows, whose file names ignore it).
a = [regexprep(where, '[\\/]+$', '') filesep];
b = [regexprep(folder, '[\\/]+$', '') filesep];
if ispc()
    inside = strncmpi(a, b, numel(b));
else
    inside = strncmp(a, b, numel(b));
end
end
