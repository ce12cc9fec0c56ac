// uninstall [--all] [--ask]: removes the installation it lies in; the user's files stay unless --all.
// With --ask (the menu entry, which has no terminal) it asks first and shows the outcome in a box.
#include "installer/uninstall.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

#include "installer/installrun.h"
#include "installer/uninstallask.h"
#include "platform/process/process.h"

int main(int argc, char** argv) {
    UninstallRequest request;
    bool ask = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0) {
            request.removeUserFiles = true;
        } else if (std::strcmp(argv[i], "--ask") == 0) {
            ask = true;
        } else {
            std::fprintf(stderr, "usage: uninstall [--all] [--ask]\n");
            return 2;
        }
    }
    request.installDir = RunningProgramDir();
    request.desktopDir = UserDesktopDir();
    request.applicationsDir = UserApplicationsDir();
    if (ask) {
        QApplication app(argc, argv);
        return UninstallAsking(request);
    }
    UninstallReport report;
    const Status s = Uninstall(request, report);
    if (!s.ok()) {
        std::fprintf(stderr, "uninstall: %s\n", s.message().c_str());
        return 1;
    }
    std::fputs(UninstallText(request.installDir, report).c_str(), stdout);
    return report.failed.empty() ? 0 : 1;
}
