function [device, restore] = bandqr_pngDevice()
%BANDQR_PNGDEVICE  The print device for a PNG file, and graphics that draw it.
%   [DEVICE, RESTORE] = BANDQR_PNGDEVICE() gives '-dpngcairo' in Octave,
%   after switching to gnuplot graphics: octave-cli draws through gnuplot
%   (Octave advises against it for interactive use, which does not matter
%   for a file), and the pngcairo device needs no Ghostscript.  In MATLAB it
%   gives '-dpng'.  The warnings it silences come back when RESTORE, an
%   onCleanup object, is cleared or goes out of scope.

% SPDX-License-Identifier: BSD-3-Clause

saved = warning();
restore = onCleanup(@() warning(saved));
if exist('OCTAVE_VERSION', 'builtin') ~= 0
    warning('off', 'Octave:gnuplot-graphics');
    warning('off', 'print:nogs');
    graphics_toolkit('gnuplot');
    device = '-dpngcairo';
else
    device = '-dpng';
end
end
