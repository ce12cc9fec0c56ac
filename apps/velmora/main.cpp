// The workbench: registers the module windows it is built with and runs the main window.
#include <sys/stat.h>

#include "configuration/confdlg.h"
#include "crossserver/globviewwindow.h"
#include "admin/ase/dbadmin.h"
#include "admin/oracle/odbadmin.h"
#include "admin/replication/srdbadmin.h"
#include "admin/mssql/mdbadmin.h"
#include "datasources/clientform.h"
#include "datasources/datasourceform.h"
#include "explorer/dbecust.h"
#include "explorer/dbexplore.h"
#include "explorer/lists.h"
#include "explorer/popup.h"
#include "explorer/replication.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/program.h"
#include "mainwindow/services/standins.h"
#include "schema/window/schemawindow.h"
#include "sqlwindow/datagraph.h"
#include "sqlwindow/sqlbuild.h"
#include "sqlwindow/sqlcust.h"
#include "sqlwindow/sqlrun.h"
#include "sqlwindow/universeforms.h"

int main(int argc, char** argv) {
    // Work files, client output and whatever a child makes hold passwords and data: ours alone.
    ::umask(077);
    RegisterObjectLists();
    RegisterModuleKind(kDBExploreKind, CreateDBExplore);
    InstallReplicationFolders();
    RegisterModuleKind(kConfDlgKind, CreateConfDlg);
    RegisterModuleKind(kPopupKind, CreatePopup);
    RegisterModuleKind(kDBECustKind, CreateDBECust);
    RegisterModuleKind(kDataSourceKind, CreateDataSource);
    RegisterModuleKind(kServerEntryKind, CreateServerEntry);
    RegisterModuleKind("SQL", CreateSqlWindow);
    RegisterModuleKind("SqlCust", CreateSqlCustWindow);
    RegisterModuleKind("DBAdmin", CreateDBAdmin);
    RegisterModuleKind("ODBAdmin", CreateODBAdmin);
    RegisterModuleKind("SRDBAdmin", CreateSRDBAdmin);
    RegisterModuleKind("Schema", CreateSchema);
    RegisterModuleKind("MDBAdmin", CreateMDBAdmin);
    RegisterModuleKind("SqlBuild", CreateSqlBuildWindow);
    RegisterModuleKind("DataGraph", CreateDataGraphWindow);
    RegisterModuleKind("WHAdd", CreateWHAddWindow);
    RegisterModuleKind("WHSelect", CreateWHSelectWindow);
    RegisterModuleKind("WHParameter", CreateWHParameterWindow);
    RegisterModuleKind(kGlobViewKind, CreateGlobView);
    // Kinds whose own windows are not built yet open their least form.
    for (const std::string& kind : ServiceWindowKinds()) {
        if (!IsModuleKindRegistered(kind))
            RegisterModuleKind(kind,
                               [kind](const std::string& key) { return CreateServiceWindow(kind, key); });
    }
    return RunVelmora(argc, argv);
}
