// Keeps a floor library valid before its folders have added any source.
