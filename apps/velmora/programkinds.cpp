#include "apps/velmora/programkinds.h"

#include "admin/ase/dbadmin.h"
#include "admin/mssql/mdbadmin.h"
#include "admin/oracle/odbadmin.h"
#include "admin/replication/srdbadmin.h"
#include "backup/backupload.h"
#include "configuration/confdlg.h"
#include "configuration/configdiff.h"
#include "configuration/configwindow.h"
#include "crossserver/findcolumnwindow.h"
#include "crossserver/globviewwindow.h"
#include "crossserver/migratewindow.h"
#include "datasources/clientform.h"
#include "datasources/datasourceform.h"
#include "design/erdwindow.h"
#include "design/tablewindow.h"
#include "etl/etlwindow.h"
#include "explorer/dbecust.h"
#include "explorer/dbexplore.h"
#include "explorer/lists.h"
#include "explorer/popup.h"
#include "explorer/replication.h"
#include "jobs/brisajobmain.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/standins.h"
#include "monitoring/dashboard.h"
#include "monitoring/pmcust.h"
#include "monitoring/processmon.h"
#include "monitoring/spacemon.h"
#include "rebuild/dboptionwindow.h"
#include "rebuild/dbshrinkwindow.h"
#include "schema/window/schemawindow.h"
#include "sqlwindow/datagraph.h"
#include "sqlwindow/sqlbuild.h"
#include "sqlwindow/sqlcust.h"
#include "sqlwindow/sqlrun.h"
#include "sqlwindow/universeforms.h"
#include "tools/brisaedit.h"
#include "tools/diffcmp.h"
#include "tools/ftpwindow.h"

void RegisterProgramModuleKinds() {
    RegisterObjectLists();
    RegisterModuleKind(kDBExploreKind, CreateDBExplore);
    InstallReplicationFolders();
    RegisterModuleKind(kConfDlgKind, CreateConfDlg);
    RegisterModuleKind(kConfigKind, CreateConfig);
    RegisterModuleKind(kConfigDiffKind, CreateConfigDiff);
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
    RegisterModuleKind("BrisaJobClient", CreateBrisaJobMain);
    RegisterModuleKind(kBackupLoadKind, CreateBackupLoad);
    RegisterModuleKind(kDBOptionKind, CreateDBOption);
    RegisterModuleKind(kShrinkDBKind, CreateDBShrink);
    RegisterModuleKind(kDiffCmpKind, CreateDiffCmp);
    RegisterModuleKind(kFtpKind, CreateFtp);
    RegisterModuleKind(kBrisaEditKind, CreateBrisaEdit);
    RegisterModuleKind(kProcessMonKind, CreateProcessMon);
    RegisterModuleKind(kHelpDBKind, CreateHelpDB);
    RegisterModuleKind(kDashboardKind, CreateDashboard);
    RegisterModuleKind(kPMCustKind, CreatePMCust);
    RegisterModuleKind(kERDiagramKind, CreateERD);
    RegisterModuleKind(kTableKind, CreateTable);
    RegisterModuleKind(kGlobViewKind, CreateGlobView);
    RegisterModuleKind(kMigrateKind, CreateMigrate);
    RegisterModuleKind(kFindColumnKind, CreateFindColumn);
    RegisterModuleKind(kEtlKind, CreateETL);
    // Kinds whose own windows are not built yet open their least form.
    for (const std::string& kind : ServiceWindowKinds()) {
        if (!IsModuleKindRegistered(kind))
            RegisterModuleKind(kind,
                               [kind](const std::string& key) { return CreateServiceWindow(kind, key); });
    }
}
