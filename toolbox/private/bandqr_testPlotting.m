function t = bandqr_testPlotting(t)
t = t;
end
