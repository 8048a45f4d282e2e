function file = bandqr_mltbx(outfile)
%BANDQR_MLTBX  Package the release folder as a MATLAB toolbox file (.mltbx).
%   FILE = BANDQR_MLTBX packages the toolbox folder that holds this file
%   into bandqr-<version>.mltbx in the current folder and returns the
%   file's full name (in the folder above the toolbox folder when the
%   current folder lies inside it).  FILE = BANDQR_MLTBX(OUTFILE) writes
%   OUTFILE instead (a character row or a string), which must lie outside
%   the toolbox folder, else it would be packed into the next toolbox file
%   (bandqr:mltbx:outfile).  The folder must be a release folder,
%   bandqr/ as the release zip unpacks (the toolbox-folder target of the
%   CMake build makes it): Contents.m with its Version line, and private/
%   with the module sources, modules.txt and VERSION, since the modules are
%   compiled where the toolbox is installed.
%
%   Installing the file (open it in MATLAB, or matlab.addons.install(FILE))
%   puts the folder on the path as the add-on bandqr, version <version>;
%   then, once:
%
%       bandqr_build     % compiles the modules into the installed folder
%       bandqr_demo
%
%   From R2023a the toolbox is described by matlab.addons.toolbox.
%   ToolboxOptions; before, by a project file that
%   matlab.addons.toolbox.packageToolbox reads, written to the temporary
%   folder and deleted afterwards.  Every
%   release of the file carries the same identifier, so that installing a
%   new one replaces the old.  MATLAB only: in Octave, install the package
%   (pkg install bandqr-<version>.tar.gz).
%
%   Example (in MATLAB, after unpacking bandqr-<version>.zip):
%       addpath('bandqr');
%       bandqr_mltbx();                    % bandqr-<version>.mltbx
%
%   See also bandqr_build, bandqr_version, Contents.

% SPDX-License-Identifier: BSD-3-Clause

if exist('OCTAVE_VERSION', 'builtin') ~= 0
    error('bandqr:mltbx:octave', ...
          'bandqr_mltbx: a .mltbx file is MATLAB''s; in Octave install the package (pkg install).');
end
folder = fileparts(mfilename('fullpath'));
root = bandqr_sources();
contents = fileread(fullfile(folder, 'Contents.m'));
if ~strcmp(root, fullfile(folder, 'private')) || isempty(regexp(contents, '\n% Version ', 'once'))
    error('bandqr:mltbx:folder', ...
          ['bandqr_mltbx: %s is not a release folder (one with Contents.m''s Version line and the ' ...
           'sources in private/): package the folder that the toolbox-folder target or the release ' ...
           'zip gives.'], folder);
end
version = bandqr_version();
if nargin < 1
    outfile = '';
elseif isempty(outfile)
    outfile = 0;                     % refused as not text
end
file = bandqr_mltbxOutput(outfile, folder, version);
summary = 'Damped least squares on bidiagonal matrices by plane rotations (Tikhonov after Golub-Kahan).';
description = ['Compiled modules that factor [B; mu*I] for a bidiagonal B with a fixed sequence of ' ...
               'plane rotations in O(n), sweep many mu at once, and choose mu (GCV, the L-curve, ' ...
               'the discrepancy principle); run bandqr_build once after installing.'];
identifier = '8523dc79-d7a2-42a1-b00f-390834773b73';
if exist('matlab.addons.toolbox.ToolboxOptions', 'class') == 8
    opts = matlab.addons.toolbox.ToolboxOptions(folder, identifier);
    opts.ToolboxName = 'bandqr';
    opts.ToolboxVersion = version;
    opts.Summary = summary;
    opts.Description = description;
    opts.AuthorName = 'the bandqr developers';
    opts.MinimumMatlabRelease = 'R2022a';
    opts.OutputFile = file;
    matlab.addons.toolbox.packageToolbox(opts);
else
    project = [tempname() '.prj'];
    removeProject = onCleanup(@() deleteIfThere(project));
    bandqr_mltbxProject(project, folder, identifier, version, summary, description, file);
    matlab.addons.toolbox.packageToolbox(project, file);
end
end

function deleteIfThere(file)
if exist(file, 'file')
    delete(file);
end
end
