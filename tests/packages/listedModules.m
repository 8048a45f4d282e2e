function names = listedModules(file)
%LISTEDMODULES  The names of the modules that a modules.txt lists.
%   NAMES = LISTEDMODULES(FILE) reads the list FILE and returns, in order,
%   the second field of every line whose first field is 'module'.

% SPDX-License-Identifier: BSD-3-Clause

lines = regexp(fileread(file), '\r?\n', 'split');
names = {};
for k = 1:numel(lines)
    fields = regexp(strtrim(lines{k}), '\s+', 'split');
    if strcmp(fields{1}, 'module')
        names{end + 1} = fields{2}; %#ok<AGROW>
    end
end
end
