// Entry of the desktop program.
#include "app/application.h"

int main(int argc, char* argv[]) { return kelvora::app::RunApplication(argc, argv); }
