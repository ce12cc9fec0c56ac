#include "mainwindow/program.h"

#include <cstdio>
#include <memory>

#include "common/session/sessionrecord.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainhelp.h"
#include "mainwindow/splash.h"
#include "platform/process/coredumps.h"
#include "platform/process/process.h"
#include "platform/process/workers.h"
#include "platform/ui/guard.h"

int RunVelmora(int argc, char** argv) {
    // Before any login is read: a crash must not leave the passwords in a core file.
    if (const std::string dumps = ForbidCoreDumps(); !dumps.empty())
        std::fprintf(stderr, "velmora: %s\n", dumps.c_str());
    GuardedApplication app(argc, argv);
    RunGuarded([&] {
        FSplash = new TFSplash();
        FSplash->show();
        FSplash->raise();
        FSplash->repaint();
        QCoreApplication::processEvents();
        QCoreApplication::setApplicationName("Velmora2");
        QGuiApplication::setApplicationDisplayName("Velmora2");

        auto mainForm = std::make_unique<TFMain>();
        FMain = mainForm.get();
        auto data = std::make_unique<TFData>();
        auto params = std::make_unique<TFParams>();
        FData = data.get();
        FParams = params.get();
        auto help = std::make_unique<TFMainHelp>();
        FMainHelp = help.get();

        mainForm->show();
        app.exec();

        FMainHelp = nullptr;
        help.reset();
        mainForm.reset();
        FData = nullptr;
        FParams = nullptr;
    });
    // A client still being stopped (one that ignores SIGTERM waits out its grace) ends with us.
    KillRunningChildren();
    // A run a window gave up (a driver call that never returns) may still read our statics.
    LeaveIfWorkersRemain(0, kWorkersAtExit);
    return 0;
}
