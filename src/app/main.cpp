#include "runtime/logger.h"
#include "ui/window/app_start.h"
#include "ui/window/main_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

using namespace quarnel;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    MyApp* window = startApplication(app);
    window->show();
    window->activateWindow();
    window->raise();

    const int code = app.exec();
    logger().i("Exit");
    std::fflush(stdout);
    // The close sequence has stopped the link; skip static destruction of the
    // state objects, which would outlive the application object.
    std::_Exit(code);
}
