// The workbench: registers the module windows it is built with and runs the main window.
#include <sys/stat.h>

#include "apps/velmora/programkinds.h"
#include "mainwindow/program.h"
#include "platform/files/files.h"

int main(int argc, char** argv) {
    // Work files, client output and whatever a client makes hold passwords and data: ours alone. The
    // files the user names (a saved result, a document, a download) take the umask we were started with.
    UsePrivateUmask();
    RegisterProgramModuleKinds();
    return RunVelmora(argc, argv);
}
