// The installer: the backdrop opens the wizard, whose end ends the program.
#include "installer/wizard.h"
#include "platform/process/process.h"
#include "platform/ui/guard.h"

int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    TFSetup setup(ProductTable{}, RunningProgramDir());
    setup.exitHook = [] { QCoreApplication::quit(); };
    setup.showMaximized();
    return app.exec();
}
