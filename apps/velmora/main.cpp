// The workbench: registers the module windows it is built with and runs the main window.
#include <sys/stat.h>

#include "apps/velmora/programkinds.h"
#include "mainwindow/program.h"

int main(int argc, char** argv) {
    // Work files, client output and whatever a child makes hold passwords and data: ours alone.
    ::umask(077);
    RegisterProgramModuleKinds();
    return RunVelmora(argc, argv);
}
