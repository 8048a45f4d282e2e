function v = bandqr_version()
%BANDQR_VERSION  The version of the bandqr toolbox.
%   V = BANDQR_VERSION returns the version of this copy of the toolbox as a
%   character vector 'major.minor.patch', read from the file VERSION that
%   travels with the sources (the one place the version is kept).
%
%   Example:
%       fprintf('bandqr %s\n', bandqr_version());
%
%   See also bandqr_build, Contents.

% SPDX-License-Identifier: BSD-3-Clause

root = bandqr_sources();
file = fullfile(root, 'VERSION');
if isempty(root) || exist(file, 'file') ~= 2
    error('bandqr:version:noVersionFile', ...
          'bandqr_version: cannot find the file VERSION beside modules.txt.');
end
v = strtrim(fileread(file));
end
