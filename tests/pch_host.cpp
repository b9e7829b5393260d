// Compiles nothing of its own: its target precompiles the headers shared by one kind of test.
