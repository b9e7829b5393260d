// Entry of the headless tool kelvora-cli.
#include "app/cli.h"

int main(int argc, char* argv[]) { return kelvora::app::RunCli(argc, argv); }
