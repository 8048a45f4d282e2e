function row = bandqr_reorthOption(texts)
%BANDQR_REORTHOPTION  The 'reorth' option of the Golub-Kahan drivers, for bandqr_options.
%   ROW = BANDQR_REORTHOPTION(true) gives the row {name, default, check,
%   what} of the option 'reorth' that bandqr_gkb and bandqr_hybrid share:
%   true or 'full' (the default), false or 'none', or 'partial', the
%   switches as a logical or a number, the texts in any case.
%   bandqr_bidiagonalise takes the value as it comes.
%
%   ROW = BANDQR_REORTHOPTION() takes the switches only, for a driver that
%   passes logical(opts.reorth) on.

% SPDX-License-Identifier: BSD-3-Clause

if nargin > 0 && texts
    row = {'reorth', true, @isReorth, 'true, false, ''full'', ''none'' or ''partial'''};
else
    row = {'reorth', true, @isSwitch, 'true or false'};
end
end

function ok = isSwitch(v)
ok = (islogical(v) || isnumeric(v)) && isreal(v) && isscalar(v) && (v == 0 || v == 1);
end

function ok = isReorth(v)
if isa(v, 'string') && isscalar(v)
    v = char(v);
end
ok = isSwitch(v) || (ischar(v) && size(v, 1) == 1 && any(strcmpi(v, {'full', 'none', 'partial'})));
end
