// The workbench: registers the module windows it is built with and runs the main window.
#include "explorer/dbexplore.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/program.h"

int main(int argc, char** argv) {
    RegisterModuleKind(kDBExploreKind, CreateDBExplore);
    return RunVelmora(argc, argv);
}
