// The installer: the backdrop opens the wizard, whose end ends the program.
#include "installer/wizard.h"
#include "platform/process/coredumps.h"
#include "platform/process/process.h"
#include "platform/process/workers.h"
#include "platform/ui/guard.h"

int main(int argc, char** argv) {
    // The repository page takes a server password: no core file may keep it.
    ForbidCoreDumps();
    GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(kSetupApplicationTitle);
    TFSetup setup(ProductTable{}, RunningProgramDir());
    setup.exitHook = [] { QCoreApplication::quit(); };
    setup.showMaximized();
    const int code = app.exec();
    // A repository batch the wizard gave up may still read our statics.
    LeaveIfWorkersRemain(code, kWorkersAtExit);
    return code;
}
