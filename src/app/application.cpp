#include "app/application.h"

#include <QApplication>

namespace kelvora::app {

int RunApplication(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return 0;
}

}  // namespace kelvora::app
