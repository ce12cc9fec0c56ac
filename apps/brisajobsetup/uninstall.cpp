// uninstall [--all]: removes the installation it lies in; the user's files stay unless --all.
#include "installer/uninstall.h"

#include <cstdio>
#include <cstring>

#include "installer/installrun.h"
#include "platform/process/process.h"

int main(int argc, char** argv) {
    UninstallRequest request;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0) {
            request.removeUserFiles = true;
        } else {
            std::fprintf(stderr, "usage: uninstall [--all]\n");
            return 2;
        }
    }
    request.installDir = RunningProgramDir();
    request.desktopDir = UserDesktopDir();
    request.applicationsDir = UserApplicationsDir();
    UninstallReport report;
    const Status s = Uninstall(request, report);
    if (!s.ok()) {
        std::fprintf(stderr, "uninstall: %s\n", s.message().c_str());
        return 1;
    }
    std::fputs(UninstallText(request.installDir, report).c_str(), stdout);
    return report.failed.empty() ? 0 : 1;
}
