function row = bandqr_reorthOption()
%BANDQR_REORTHOPTION  The 'reorth' option of the Golub-Kahan drivers, for bandqr_options.
%   ROW = BANDQR_REORTHOPTION() gives the row {name, default, check, what}
%   of the option 'reorth' that bandqr_gkb and bandqr_hybrid share: true
%   (the default) or false, as a logical or a number.

% SPDX-License-Identifier: BSD-3-Clause

row = {'reorth', true, @isSwitch, 'true or false'};
end

function ok = isSwitch(v)
ok = (islogical(v) || isnumeric(v)) && isreal(v) && isscalar(v) && (v == 0 || v == 1);
end
