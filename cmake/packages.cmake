# The self-contained toolbox folder and the Octave package (filled in below).
