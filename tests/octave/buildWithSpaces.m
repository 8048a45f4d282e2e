% The toolbox builds where a path holds spaces, as the Add-Ons folder and
% many users' folders do: bandqr_build(OUTDIR) into such a folder (the
% module's output path), then a copy of the source tree there builds in
% place (its sources and include folders under it), and the modules built
% run.  Run with the toolbox on the path; exits with a non-zero status on
% a failure.

% SPDX-License-Identifier: BSD-3-Clause

1;

toolbox = fileparts(which('bandqr_build'));
root = fileparts(toolbox);
top = [tempname() ' with space'];
out = fullfile(top, 'out dir');
tree = fullfile(top, 'source tree');
mkdir(top);
confirm_recursive_rmdir(false, 'local');
bandqr_build(out, {'upperBandFactor'});
% The source tree: the toolbox, modules.txt and the folders of its sources.
list = fileread(fullfile(root, 'modules.txt'));
folders = unique(cellfun(@(c) c{1}, regexp(list, '(\w+)/\w+\.cpp', 'tokens'), 'UniformOutput', false));
mkdir(tree);
copyfile(fullfile(root, 'modules.txt'), tree);
copyfile(toolbox, fullfile(tree, 'toolbox'));
for k = 1:numel(folders)
  copyfile(fullfile(root, folders{k}), fullfile(tree, folders{k}));
end
rmpath(toolbox);
addpath(fullfile(tree, 'toolbox'));
bandqr_build('', {'lowerBandSubst'});
here = which('lowerBandSubst');
y = lowerBandSubst([2 4], 1, [2; 5]);
rmpath(fullfile(tree, 'toolbox'));
addpath(out);
[Q, g, d] = upperBandFactor([3 4], 1, 2); %#ok<ASGLU>
there = which('upperBandFactor');
rmpath(out);
addpath(toolbox);
ok = strcmp(there, fullfile(out, ['upperBandFactor.' mexext()])) && ...
     strcmp(here, fullfile(tree, 'toolbox', ['lowerBandSubst.' mexext()])) && ...
     isequal(size(Q), [3 2]) && all(isfinite(g)) && isequal(y, [1; 1]);
rmdir(top, 's');
printf('built in "%s" and "%s": %s\n', out, tree, mat2str(ok));
if ~ok
  exit(1);
end
