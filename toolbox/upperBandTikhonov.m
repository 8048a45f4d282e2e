function varargout = upperBandTikhonov(varargin)
%UPPERBANDTIKHONOV  Tikhonov solutions and their norms for many mu (help in progress).
error('bandqr:notBuilt', 'upperBandTikhonov is not compiled yet: run bandqr_build (in the toolbox folder) first.');
end
