// The workbench: registers the module windows it is built with and runs the main window.
#include "datasources/clientform.h"
#include "datasources/datasourceform.h"
#include "explorer/dbecust.h"
#include "explorer/dbexplore.h"
#include "explorer/popup.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/program.h"
#include "mainwindow/services/standins.h"
#include "sqlwindow/sqlcust.h"
#include "sqlwindow/sqlrun.h"

int main(int argc, char** argv) {
    RegisterModuleKind(kDBExploreKind, CreateDBExplore);
    RegisterModuleKind(kPopupKind, CreatePopup);
    RegisterModuleKind(kDBECustKind, CreateDBECust);
    RegisterModuleKind(kDataSourceKind, CreateDataSource);
    RegisterModuleKind(kServerEntryKind, CreateServerEntry);
    RegisterModuleKind("SQL", CreateSqlWindow);
    RegisterModuleKind("SqlCust", CreateSqlCustWindow);
    // Kinds whose own windows are not built yet open their least form.
    for (const std::string& kind : ServiceWindowKinds()) {
        if (!IsModuleKindRegistered(kind))
            RegisterModuleKind(kind,
                               [kind](const std::string& key) { return CreateServiceWindow(kind, key); });
    }
    return RunVelmora(argc, argv);
}
