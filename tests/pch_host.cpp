// Does nothing: its target precompiles the headers shared by one kind of test.
int main() { return 0; }
