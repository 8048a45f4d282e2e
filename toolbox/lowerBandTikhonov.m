function varargout = lowerBandTikhonov(varargin)
%LOWERBANDTIKHONOV  Tikhonov solutions and their norms for many mu (help in progress).
error('bandqr:notBuilt', 'lowerBandTikhonov is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
