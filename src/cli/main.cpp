// Entry of the headless tool kelvora-cli.
#include "cli/cli.h"

int main(int argc, char* argv[]) { return kelvora::cli::RunCli(argc, argv); }
