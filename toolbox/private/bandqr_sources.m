function root = bandqr_sources()
%BANDQR_SOURCES  The folder that holds modules.txt, the module sources and VERSION.
%   ROOT = BANDQR_SOURCES returns the private folder of the toolbox folder
%   when the sources travel with it (a release folder, the installed Octave
%   package, a folder made by bandqr_build(OUTDIR)), or else the root of the
%   source tree around the toolbox folder.  The paths in modules.txt are
%   relative to ROOT.  ROOT is '' when neither holds modules.txt.

% SPDX-License-Identifier: BSD-3-Clause

toolbox = fileparts(fileparts(mfilename('fullpath')));
candidates = {fullfile(toolbox, 'private'), fileparts(toolbox)};
root = '';
for k = 1:numel(candidates)
    if exist(fullfile(candidates{k}, 'modules.txt'), 'file') == 2
        root = candidates{k};
        return;
    end
end
end
