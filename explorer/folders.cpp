#include "explorer/folders.h"

#include <cstring>

#include "explorer/menus.h"

namespace {

using S = FolderScope;
constexpr unsigned kTableExpand = kTruncateItem | kErDiagramItem;

// scope, folder, lister, owner, refreshOwner, type word, FolderCode, expand kind, refresh kind,
// expand effects, refresh effects, refresh FolderCode test, refresh ListKind test.
const std::vector<FolderRow> kRows = {
    {S::Server, "Database Devices", "ShowDatadevices", false, false, "", "ShowDataDevices", nullptr,
     nullptr, kExtractOn, kExtractOn, "ShowDataDevices", nullptr},
    {S::Server, "Dump Devices", "ShowDumpDevices", false, false, "", "ShowDumpDevices", nullptr, nullptr,
     kExtractOn, kExtractOn, "ShowDumpDevices", nullptr},
    {S::Server, "ShowLogins", "ShowLogins", false, false, "", "ShowLogins", nullptr, nullptr, kExtractOn,
     kNoEffect, nullptr, "Logins"},
    {S::Server, "ShowRoles", "ShowRoles", false, false, "", "ShowRoles", nullptr, nullptr, kExtractOn,
     kNoEffect, nullptr, "Roles"},
    {S::Database, "Aliases", "ShowAliases", false, false, "", "GetAliases", "alias", "alias", 0, 0, nullptr,
     nullptr},
    {S::Database, "Check Constraints", "ShowCheckConstraints", false, false, "", "Check Constraints",
     "chkcons", "chkcons", 0, 0, nullptr, nullptr},
    {S::Database, "Defaults", "ShowDefaults", true, true, "", "GetDefaults", "default", "default", 0, 0,
     nullptr, nullptr},
    {S::Database, "FKey Constraints", "ShowFKeyConstraints", true, true, "", "FKey Constraints", "fkcons",
     "fkcons", 0, 0, nullptr, nullptr},
    {S::Database, "Foreign Keys", "ShowForeignKeys", true, true, "", "Foreign Keys", "fkey", "fkey", 0, 0,
     nullptr, nullptr},
    {S::Database, "Functions", "ShowFunctions", true, true, "", "Functions", "fn", "fn", 0, 0, nullptr,
     nullptr},
    {S::Database, "Groups", "ShowGroups", false, false, "", "GetGroups", "group", "group", 0, 0, nullptr,
     nullptr},
    {S::Database, "Roles", "ShowGroups", false, false, "", "GetGroups", "group", "group", 0, 0, nullptr,
     nullptr},
    {S::Database, "Indexes", "ShowIndexes", true, true, "", "GetIndexes", "index", "index", 0, 0, nullptr,
     nullptr},
    {S::Database, "PKey Constraints", "ShowPKeyConstraints", true, true, "", "PKey Constraints", "pkcons",
     "pkcons", 0, 0, nullptr, nullptr},
    {S::Database, "Primary Keys", "ShowPrimaryKeys", true, true, "", "Primary Keys", "pkey", "pkey", 0, 0,
     nullptr, nullptr},
    {S::Database, "Procedures", "ShowProcedures", true, true, "", "GetProcs", "procedure", "procedure",
     kExecuteItem, 0, nullptr, nullptr},
    {S::Database, "Rules", "ShowRules", true, true, "", "GetRules", "rule", "rule", 0, 0, nullptr, nullptr},
    {S::Database, "Segments", "ShowSegments", false, false, "", "GetSegments", "segment", "segment", 0, 0,
     nullptr, nullptr},
    {S::Database, "ObjectSummary", "ShowObjectSummary", false, false, "", "GetObjSummary", "statistics",
     "ObjectSummary", 0, 0, nullptr, nullptr},
    {S::Database, "Tables", "ShowTables", true, true, "", "GetTables", "table", "table", kTableExpand, 0,
     nullptr, nullptr},
    {S::Database, "System Tables", "ShowSysTables", false, false, "", "GetSysTables", "", "",
     kErDiagramLevel4, 0, nullptr, nullptr},
    {S::Database, "Triggers", "ShowTriggers", true, true, "", "GetTriggers", "trigger", "trigger",
     kEnableDisableItem, 0, nullptr, nullptr},
    {S::Database, "Unique Keys", "ShowUniqueKeys", true, true, "", "Unique Keys", "ukcons", "ukcons", 0, 0,
     nullptr, nullptr},
    {S::Database, "Users", "ShowUsers", false, false, "", "GetUsers", "user", "user", 0, 0, nullptr,
     nullptr},
    {S::Database, "User Messages", "ShowUserMessages", true, true, "", "GetUserMessages", "message",
     "message", 0, 0, nullptr, nullptr},
    {S::Database, "User Datatypes", "ShowUserDatatypes", true, true, "", "GetUserDatatypes", "datatype",
     "datatype", 0, 0, nullptr, nullptr},
    {S::Database, "Views", "ShowViews", true, true, "", "GetViews", "view", "view", 0, 0, nullptr, nullptr},
    {S::Database, "Top 10 Tables", "ShowTop10Tables", false, false, "", "Top10", "top10", "top10", 0, 0,
     nullptr, nullptr},
    {S::Server, "Databases", "ShowDatabases", false, false, "", "ShowDatabases", nullptr, nullptr,
     kExtractOn, kExtractOn, nullptr, nullptr},
    {S::Server, "Configuration", "ShowConfiguration", false, false, "", nullptr, nullptr, nullptr,
     kExtractOff, kNoEffect, nullptr, nullptr},

    {S::OraInstance, "Configuration", "ShowOraConfiguration", false, false, "", "OConfiguration",
     "configuration", "configuration", 0, 0, nullptr, nullptr},
    {S::OraInstance, "Detail", "ShowOraInstanceDetail", false, false, "", "ODtl", nullptr, nullptr, 0, 0,
     nullptr, nullptr},
    {S::OraInstance, "SGA", "ShowOraSga", false, false, "", "OSGA", nullptr, nullptr, 0, 0, nullptr,
     nullptr},
    {S::OraSchema, "Check Constraints", "ShowOraCheckConstraints", true, true, "", "OChkCons", "chkcons",
     "chkcons", 0, 0, nullptr, nullptr},
    {S::OraSchema, "Database Links", "ShowOraDbLinks", true, true, "", "ODBLinks", "database link",
     "database link", 0, 0, nullptr, nullptr},
    {S::OraSchema, "FKey Constraints", "ShowOraFKeyConstraints", true, true, "", "OFKCons", "fkcons",
     "fkcons", 0, 0, nullptr, nullptr},
    {S::OraSchema, "Functions", "ShowOraObjects", true, true, "Function", "OFunctions", "function",
     "function", kCompileItems, kCompileItems, nullptr, nullptr},
    {S::OraSchema, "Indexes", "ShowOraIndexes", true, true, "", "OIndexes", "index", "index", 0, 0, nullptr,
     nullptr},
    {S::OraSchema, "Invalid Objects", "ShowOraInvalidObjects", true, true, "", "OInvalidObj", "OInvalidObj",
     "OInvalidObj", 0, 0, nullptr, nullptr},
    {S::OraSchema, "Java Source", "ShowOraObjects", true, true, "java source", "OJavaSource", "javasource",
     "javasource", 0, 0, nullptr, nullptr},
    {S::OraSchema, "Materialized Views", "ShowOraObjects", true, true, "materialized view", "OMViews",
     "mview", "mview", 0, 0, nullptr, nullptr},
    {S::OraSchema, "Packages", "ShowOraObjects", true, true, "package", "OPkg", "package", "package",
     kCompileItems, kCompileItems, nullptr, nullptr},
    {S::OraSchema, "Package Body", "ShowOraObjects", true, true, "package body", "OPkgbody", "package body",
     "package body", kCompileItems, kCompileItems, nullptr, nullptr},
    {S::OraSchema, "PKey Constraints", "ShowOraPKeyConstraints", true, true, "", "OPKCons", "pkcons",
     "pkcons", 0, 0, nullptr, nullptr},
    {S::OraSchema, "Procedures", "ShowOraObjects", true, true, "procedure", "OProcs", "procedure",
     "procedure", kCompileItems | kExecuteItem, kCompileItems, nullptr, nullptr},
    {S::OraSchema, "Sequences", "ShowOraSequences", true, true, "", "OSeq", "sequence", "sequence", 0, 0,
     nullptr, nullptr},
    {S::OraSchema, "Synonyms", "ShowOraSynonyms", true, true, "", "OSyn", "synonym", "synonym", 0, 0,
     nullptr, nullptr},
    {S::OraSchema, "Tables", "ShowOraTables", true, true, "", "OTables", "table", "table", kTableExpand, 0,
     nullptr, nullptr},
    {S::OraSchema, "Triggers", "ShowOraObjects", true, true, "trigger", "OTrigs", "trigger", "trigger",
     kCompileItems, kCompileItems, nullptr, nullptr},
    {S::OraSchema, "Type", "ShowOraObjects", true, true, "type", "OType", "type", "type", kCompileItems,
     kCompileItems, nullptr, nullptr},
    {S::OraSchema, "Type Body", "ShowOraObjects", true, true, "type body", "OTypeBody", "typebody",
     "typebody", 0, 0, nullptr, nullptr},
    {S::OraSchema, "Unique Keys", "ShowOraUKeyConstraints", true, true, "", "OUCons", "ukcons", "ukcons", 0,
     0, nullptr, nullptr},
    {S::OraSchema, "Views", "ShowOraObjects", true, true, "view", "OViews", "view", "view", kCompileItems,
     kCompileItems, nullptr, nullptr},
    {S::OraSecurity, "Users", "ShowOraUsers", false, false, "", "OUsers", "user", "user", 0, 0, nullptr,
     nullptr},
    {S::OraSecurity, "Roles", "ShowOraRoles", false, false, "", "ORoles", "role", "role", 0, 0, nullptr,
     nullptr},
    {S::OraStorage, "Control Files", "ShowOraControlFiles", false, false, "", "OCFiles", "cfile", "cfile",
     kExtractOff, kExtractOff, nullptr, nullptr},
    {S::OraStorage, "Data Files", "ShowOraDataFiles", false, false, "", "ODFiles", "dfile", "dfile",
     kExtractOff, kExtractOff, nullptr, nullptr},
    {S::OraStorage, "Redo Log Files", "ShowOraRedoLogFiles", false, false, "", "ORFiles", "lfile", "lfile",
     kExtractOff, kExtractOff, nullptr, nullptr},
    {S::OraStorage, "TableSpaces", "ShowOraTablespaces", false, false, "", "OTblSpc", "tablespace",
     "tablespace", kExtractOn, kExtractOn, nullptr, nullptr},
    {S::OraStorage, "Rollback Segments", "ShowOraRollbackSegments", false, false, "", "ORSeg", "rbseg",
     "rbseg", kExtractOff, kExtractOff, nullptr, nullptr},
};

bool Is(const char* a, const std::string& b) { return a && b == a; }

const FolderRow* FindIn(FolderScope scope, const std::string& folder) {
    for (const FolderRow& r : kRows)
        if (r.scope == scope && folder == r.folder) return &r;
    return nullptr;
}

const char* OraParentFolder(FolderScope scope) {
    switch (scope) {
        case S::OraSchema:
            return "Schema";
        case S::OraSecurity:
            return "Security";
        case S::OraStorage:
            return "Storage";
        default:
            return nullptr;
    }
}

}  // namespace

const std::vector<FolderRow>& FolderTable() { return kRows; }

const FolderRow* FindExpandRow(int level, const std::string& typePrefix, const std::string& nodeText,
                               const std::string& parentText) {
    if (level == 6) return FindIn(S::OraSchema, parentText);
    if (level == 4) return typePrefix == "ORA" ? nullptr : FindIn(S::Database, nodeText);
    if (level != 5) return nullptr;
    if (const FolderRow* r = FindIn(S::OraInstance, nodeText)) return r;
    for (FolderScope scope : {S::OraSchema, S::OraSecurity, S::OraStorage})
        if (parentText == OraParentFolder(scope))
            if (const FolderRow* r = FindIn(scope, nodeText)) return r;
    return FindIn(S::Database, nodeText);
}

const FolderRow* FindRefreshRow(const RefreshKey& key) {
    if (key.dbmsName == "SYBASE" || key.dbmsName == "SQLSERVER") {
        for (const FolderRow& r : kRows) {
            if (r.scope != S::Server && r.scope != S::Database) continue;
            if (key.nodeText == r.folder || Is(r.refreshFolderCode, key.folderCode) ||
                Is(r.refreshListKind, key.listKind))
                return &r;
        }
        return nullptr;
    }
    if (key.dbmsName != "ORACLE") return nullptr;
    if (const FolderRow* r = FindIn(S::OraInstance, key.nodeText)) return r;
    if (key.parentText == "Schema") return FindIn(S::OraSchema, key.nodeText);
    for (FolderScope scope : {S::OraSecurity, S::OraStorage})
        if (key.parentText == OraParentFolder(scope))
            if (const FolderRow* r = FindIn(scope, key.nodeText)) return r;
    return nullptr;
}

void ApplyFolderEffects(MenuModel& menus, unsigned effects, bool level4) {
    if (effects & kTruncateItem) {
        menus.Enable("Truncate1", true);
        menus.SetCaption("Truncate1", "Truncate");
    }
    if (effects & kExecuteItem) {
        menus.Enable("Truncate1", true);
        menus.SetCaption("Truncate1", "Execute");
    }
    if ((effects & kEnableDisableItem) && level4) {
        menus.Enable("Truncate1", true);
        menus.SetCaption("Truncate1", "Enable/Disable");
    }
    if ((effects & kErDiagramItem) || ((effects & kErDiagramLevel4) && level4)) {
        menus.Enable("Compile", true);
        menus.SetCaption("Compile", "Entity Relationship (ER)");
    }
    if (effects & kCompileItems) {
        menus.Enable("Compile", true);
        menus.Enable("CompileAll", true);
    }
    if (effects & kExtractOn) menus.Enable("SBExtract", true);
    if (effects & kExtractOff) menus.Enable("SBExtract", false);
}
