#include "explorer/oraextract.h"

#include <functional>
#include <map>

#include "common/session/roles.h"
#include "common/session/sessionrecord.h"
#include "explorer/explorerddlhost.h"
#include "platform/text/strings.h"
#include "schema/oradatabase.h"
#include "schema/oraindex.h"
#include "schema/orakeys.h"
#include "schema/orasmall.h"
#include "schema/orasource.h"
#include "schema/oratable.h"
#include "schema/orausers.h"
#include "schema/oraviews.h"

namespace {

struct OraFolder {
    std::string kind;
    std::function<Status(DdlHost&)> generator;
    bool dbaOnly = false;
};

const std::map<std::string, OraFolder>& OraFolders() {
    static const std::map<std::string, OraFolder> folders = {
        {"OChkCons", {"CHECK CONSTRAINT", ScriptOraCheckConstraints}},
        {"ODBLinks", {"DATABASE LINK", ScriptOraDbLinks}},
        {"OFunctions", {"FUNCTION", ScriptOraSourceObject}},
        {"OFKCons", {"FOREIGN KEY", ScriptOraKeyConstraint}},
        {"OIndexes", {"INDEX", ScriptOraIndex}},
        {"OJavaSource", {"JAVA SOURCE", ScriptOraSourceObject}},
        {"OPkg", {"PACKAGE", ScriptOraSourceObject}},
        {"OPkgbody", {"PACKAGE BODY", ScriptOraSourceObject}},
        {"OPKCons", {"PRIMARY KEY", ScriptOraKeyConstraint}},
        {"OProcs", {"PROCEDURE", ScriptOraSourceObject}},
        {"OSeq", {"SEQUENCE", ScriptOraSequence}},
        {"OSyn", {"SYNONYM", ScriptOraSynonym}},
        {"OTables", {"TABLE", ScriptOraTable}},
        {"OTrigs", {"TRIGGER", ScriptOraTrigger}},
        {"OType", {"TYPE", ScriptOraSourceObject}},
        {"OUCons", {"UNIQUE KEY", ScriptOraKeyConstraint}},
        {"OViews", {"VIEW", ScriptOraView}},
        {"OMViews", {"MATERIALIZED VIEW", ScriptOraMView}},
        {"ORoles", {"ROLE", ScriptOraUser}},
        {"OUsers", {"USER", ScriptOraUser, true}},
        {"OTblSpc",
         {"TABLESPACE", [](DdlHost& host) { return ScriptOraTablespace(host, host.Selection().name); },
          true}},
    };
    return folders;
}

}  // namespace

std::string OraExtractKind(const std::string& folderKey, bool* dbaOnly) {
    auto it = OraFolders().find(folderKey);
    if (it == OraFolders().end()) return "";
    if (dbaOnly) *dbaOnly = it->second.dbaOnly;
    return it->second.kind;
}

void ExtractOraObject(ExplorerHost& host, int row, StringList& script) {
    host.SqlBuffer().Clear();
    const ExplorerContext& ctx = host.Context();
    DdlSelection selection;
    selection.mode = "CREATE";
    selection.name = Trim(host.Grid().Cells(1, row));
    selection.owner = Trim(host.Grid().Cells(2, row));
    auto folder = OraFolders().find(ctx.FolderCode);
    // The foreign keys of the tables before this row stay at the end of the script.
    std::vector<std::string> deferred = TakeDeferredBlock(script);
    ExplorerDdlHost ddl(host, script);
    ddl.SetSelection(selection);
    // The databases list: its row scripts the database the explorer is connected to.
    if (ctx.FolderCode == "Databases" || ctx.FolderCode == "ShowDatabases") {
        ScriptOraDatabase(ddl);
    } else if (folder != OraFolders().end()) {
        const TFData* data = host.Data();
        if (!folder->second.dbaOnly || (data && HasDbaRole(data->RoleSlot))) {
            selection.kind = folder->second.kind;
            ddl.SetSelection(selection);
            folder->second.generator(ddl);
        }
    }
    script.Add("/");
    deferred.insert(deferred.end(), ddl.DeferredLines().begin(), ddl.DeferredLines().end());
    AppendDeferredBlock(script, deferred);
}

void RegisterOraExtractor() { RegisterExtractor("ORA", ExtractOraObject); }
