#include "mainwindow/services/launchers.h"

#include <filesystem>

#include "common/jobs/outputnames.h"
#include "platform/files/filelock.h"
#include "platform/files/files.h"
#include "platform/process/process.h"

namespace fs = std::filesystem;

const std::vector<LauncherItem>& LauncherItems() {
    static const std::vector<LauncherItem> items = {
        {"&DataSource", "ClientEntry", "&ServerEntry", "", "", "ServerEntry", true},
        {"&DataSource", "DataSource2", "&Register", "", "", "DataSource", true},
        {"&Set", "DBOption1", "&DBOption", "", "", "DBOption", true},
        {"DB&MS", "Sql1", "SQL Editor", "SBRun", "SQL Editor", "SQL", true},
        {"DB&MS", "Configuration1", "Configuration", "SBConfig", "Configuration", "Config", true},
        {"DB&MS", "ConfigDiff1", "Config Diff ", "", "", "CfgDiff", true},
        {"DB&MS", "DBSpace1", "Database Space", "SBHelpdb", "Database Space Usage", "HelpDB", true},
        {"DB&MS", "DBAdmin1", "DBAdmin ", "SBDBAdmin", "DB Admin", "*Admin", true},
        {"DB&MS", "DDLExtraction1", "DDL Extraction ", "SBSchema", "Schema Extraction and Compare",
         "Schema", true},
        {"DB&MS", "DumpLoad1", "Dump Load ", "SBBpLoad", "BackupLoad", "BackupLoad", true},
        {"DB&MS", "FindCol1", "Find Columns", "SBFindCol", "Find Column", "FindColumn", true},
        {"DB&MS", "Globview1", "Global View ", "SBGlobview", "Global View", "GlobView", false},
        {"DB&MS", "Migrate1", "Migrate ", "SBMigrate", "Migration", "Migrate", true},
        {"DB&MS", "ProcessMon1", "Process Monitor", "SBMonitor", "Process Monitor", "Process", true},
        {"DB&MS", "SqlBuild1", "SQL Builder ", "SBSQLBuilder", "SQL Builder", "SqlBuild", true},
        {"DB&MS", "Table1", "Table ", "", "", "Table", false},
        {"DB&MS", "SybDate1", "Sybase Date Format", "", "", "SybDate", false},
        {"Brisa&Universe", "BrisaU1", "&Enter into BrisaUniverse ", "", "", "WHAdd", false},
        {"Brisa&Universe", "QryParam1", "Query Parameters ", "", "", "WHParameter", true},
        {"&Tools", "FTP1", "&FTP ", "", "", "Ftp", false},
        {"&Tools", "DiffCmp", "Compare Files", "SBFileCmp", "Compare Files", "DiffCmp", true},
        {"&Tools", "DataGraph1", "DataGraph", "SBDataGraph", "Data Graph", "DataGraph", false},
        {"&Tools", "ETL1", "ETL", "SBETL", "Extract Transform Load (ETL)", "ETL", false},
        {"&Tools", "ERD1", "ER Diagram", "SBERD", "ER Diagram", "ERDiagram", true},
        {"&Tools", "ServerHealthDashboard1", "Server Health Dashboard", "SBTopMon",
         "Server Health Dashboard", "Dashboard", true},
        {"&Tools", "BEdit1", "BrisaEdit", "", "", "BEdit", false},
        {"&Tools", "ShrinkDatabase1", "Shrink Database", "", "", "ShrinkDB", true},
        {"&Tools", "VelmoraClient1", "Client", "", "", "BrisaJobClient", false},
        {"&Help", "MenuHelp1", "&Menu Help", "", "", "Help", true},
        {"&Help", "AboutVelmora1", "&About Velmora", "", "", "", false},
    };
    return items;
}

const LauncherItem* FindLauncher(const std::string& name) {
    for (const LauncherItem& item : LauncherItems())
        if (name == item.name || (*item.button && name == item.button)) return &item;
    return nullptr;
}

std::string AdminKindFor(const std::string& typeCode) {
    const std::string code = typeCode.substr(0, 3);
    if (code == "ORA") return "ODBAdmin";
    if (code == "SYB") return "DBAdmin";
    if (code == "REP") return "SRDBAdmin";
    return "MDBAdmin";
}

bool CaptionOfKind(const std::string& caption, const std::string& kind) {
    return !kind.empty() && caption.compare(0, kind.size(), kind) == 0;
}

std::vector<std::pair<std::string, bool>> ServerMenuStates(const std::string& serverGroup) {
    std::vector<std::pair<std::string, bool>> s;
    for (const char* name : {"FindCol1", "SBFindCol", "Configuration1", "SBConfig", "ERD1", "SBERD",
                             "DataGraph1", "SBDataGraph", "ETL1", "SBETL"})
        s.push_back({name, true});
    s.push_back({"ShrinkDatabase1", serverGroup == "SYBASE"});
    const bool rep = serverGroup == "REPSYBASE";
    for (const char* name : {"DDLExtraction1", "SBSchema", "DumpLoad1", "SBBpLoad", "Migrate1", "SBMigrate",
                             "SqlBuild1", "SBSQLBuilder", "DBAdmin1"})
        s.push_back({name, !rep});
    if (rep) {
        for (const char* name : {"FindCol1", "SBFindCol", "ERD1", "SBERD", "DataGraph1", "SBDataGraph",
                                 "ETL1", "SBETL", "Table1"})
            s.push_back({name, false});
    } else {
        s.push_back({"SBDBAdmin", true});
    }
    for (const char* name :
         {"QryWorld1", "DBSpace1", "SBHelpdb", "FTP1", "Globview1", "SBGlobview", "ConfigDiff1"})
        s.push_back({name, true});
    return s;
}

bool AgentItemEnabled(const std::string& installDir) {
    const fs::path dir(installDir);
    return FileExists((dir / "Repo9").string()) || FileExists((dir / "repo9").string());
}

std::string AgentItemCaption(const std::string& installDir) {
    const bool runs = !installDir.empty() && FileLock::Held((fs::path(installDir) / kAgentLockFile).string());
    return runs ? kStopAgentCaption : kStartAgentCaption;
}

Status StartJobProgram(const std::string& installDir, const std::string& program) {
    ProcessLaunch launch;
    launch.program = ResolveProgram(program, installDir);
    launch.workingDir = installDir;
    // Started as the user's shell would start it: the agent's reports and its jobs' programs take
    // the umask the workbench started with, not the workbench's private one.
    launch.fileModeMask = StartingUmask();
    return StartDetached(launch);
}

Status StopAgent(const std::string& installDir) {
    return WriteTextLines((fs::path(installDir) / kAgentStopFile).string(), {}, kSecretFileMode);
}

AgentClick ClickAgentItem(const std::string& caption, const std::string& installDir) {
    if (caption == kStartAgentCaption) {
        Status started = StartJobProgram(installDir, "velmoraagent");
        if (!started.ok()) return {caption, started};
        return {kStopAgentCaption, Status::Ok()};
    }
    Status stopped = StopAgent(installDir);
    if (!stopped.ok()) return {caption, stopped};
    return {kStartAgentCaption, Status::Ok()};
}
