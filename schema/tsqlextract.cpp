#include "schema/tsqlextract.h"

#include "platform/text/strings.h"
#include "schema/constraints.h"
#include "schema/databases.h"
#include "schema/dbobjects.h"
#include "schema/devices.h"
#include "schema/gettable.h"
#include "schema/grants.h"
#include "schema/indexes.h"
#include "schema/logins.h"
#include "schema/roles.h"
#include "schema/source.h"
#include "schema/tablekeys.h"
#include "schema/users.h"

std::string TsqlExtractRow::Col(size_t i) const { return i < cells.size() ? Trim(cells[i]) : ""; }

std::string DispatchFolderCode(const std::string& folderCode) {
    // The codes the explorer's tree expansion leaves after a folder's list, beside the lists' own.
    static const std::pair<const char*, const char*> expansionCodes[] = {
        {"GetAliases", "Aliases"},
        {"GetDefaults", "Defaults"},
        {"GetGroups", "Groups"},
        {"GetIndexes", "Indexes"},
        {"GetProcs", "Procedures"},
        {"GetRules", "Rules"},
        {"GetSegments", "Segments"},
        {"GetTables", "Tables"},
        {"GetSysTables", "SysTables"},
        {"GetTriggers", "Triggers"},
        {"GetUsers", "Users"},
        {"GetUserDatatypes", "UserDatatypes"},
        {"GetViews", "Views"},
        {"Unique Keys", "UKey Constraints"},
        {"ShowDatabases", "Databases"},
        {"ShowDataDevices", "DatabaseDevices"},
        {"ShowDumpDevices", "DumpDevices"},
        {"ShowLogins", "Logins"},
        {"ShowRoles", "Roles"},
    };
    for (const auto& [expansion, list] : expansionCodes)
        if (folderCode == expansion) return list;
    return folderCode;
}

TsqlExtraction TsqlExtractionOf(const DdlServer& server, const std::string& listCode) {
    const bool ase = server.IsAse();
    const std::string folderCode = DispatchFolderCode(listCode);
    struct Entry {
        const char* code;
        int kinds;  // 1 ASE, 2 SQL Server, 3 both
        const char* generator;
        const char* permissions;
    };
    // Codes compare exactly: a code in another letter case is no folder's.
    static const Entry table[] = {
        {"Aliases", 3, "ExtractAlias", ""},
        {"Check Constraints", 3, "ExtractCheckConstraint", ""},
        {"Databases", 3, "ScriptDatabase", ""},
        {"DatabaseDevices", 1, "ExtractDevice", ""},
        {"DumpDevices", 3, "ScriptDumpDevices", ""},
        {"Defaults", 3, "ScriptDefaultsAndRules", ""},
        {"FKey Constraints", 3, "ExtractFkConstraint", ""},
        {"Foreign Keys", 1, "ExtractForeignKey", ""},
        {"Functions", 2, "ExtractFunction", ""},
        {"Groups", 3, "ExtractGroup", "principal"},
        {"Indexes", 3, "ExtractIndex", ""},
        {"Logins", 3, "ExtractLogin", ""},
        {"PKey Constraints", 3, "ExtractPkConstraint", ""},
        {"Primary Keys", 1, "ExtractPrimaryKey", ""},
        {"Procedures", 3, "ExtractProcedure", "object"},
        {"Roles", 1, "ExtractServerRole", ""},
        {"Rules", 3, "ExtractRule", ""},
        {"Segments", 1, "ExtractSegment", ""},
        {"Triggers", 3, "ExtractTrigger", ""},
        {"Users", 3, "ScriptUser", "principal"},
        {"UKey Constraints", 3, "ExtractUkConstraint", ""},
        {"UserDatatypes", 3, "ExtractUserDatatype", ""},
        {"Tables", 3, "GetTable", "object"},
        {"SysTables", 3, "GetTable", "object"},
        {"Views", 3, "ExtractView", "object"},
    };
    for (const Entry& e : table) {
        if (folderCode != e.code) continue;
        if (!(e.kinds & (ase ? 1 : 2))) return {};
        return {e.generator, e.permissions};
    }
    return {};
}

namespace {

Status RunGeneratorOf(DdlHost& host, const DdlServer& server, const std::string& generator,
                      const TsqlExtractRow& row) {
    const bool ase = server.IsAse();
    const std::string name = row.Col(row.nameCol), owner = row.Col(row.ownerCol);
    if (generator == "ExtractAlias") return ExtractAlias(host, name, owner);
    if (generator == "ExtractCheckConstraint") return ExtractCheckConstraint(host, owner, row.Col(3), name);
    if (generator == "ScriptDatabase") return ScriptDatabase(host, name);
    if (generator == "ExtractDevice") {
        DataDevice device{name, owner, StrToIntDef(row.Col(3), 0), StrToIntDef(row.Col(4), 0), row.Col(6)};
        return ExtractDevice(host, device);
    }
    if (generator == "ScriptDumpDevices") {
        const std::string type = UpperCase(row.Col(4));
        std::vector<DumpDevice> devices{
            {name, owner, type == "DISK" ? "DISK" : "TAPE", StrToIntDef(row.Col(3), 0)}};
        return ScriptDumpDevices(host, devices[0].type, &devices);
    }
    if (generator == "ScriptDefaultsAndRules") return ScriptDefaultsAndRules(host, "DEFAULT", owner, name);
    if (generator == "ExtractFkConstraint") return ExtractFkConstraint(host, owner, row.Col(3), name);
    if (generator == "ExtractForeignKey") return ExtractForeignKey(host, "", name, owner);
    if (generator == "ExtractFunction") return ExtractSourceObject(host, "FN", owner, name);
    if (generator == "ExtractGroup") return ExtractGroup(host, name);
    if (generator == "ExtractIndex") {
        IndexRow index;
        index.name = name;
        index.owner = owner;
        index.table = row.Col(3);
        index.kind = row.Col(5);
        if (ase) {
            index.dupOption = DupOptionWord(row.Col(6));
            index.segment = row.Col(7);
            index.indexId = StrToIntDef(row.Col(8), 0);
            index.fillFactor = StrToIntDef(row.Col(9), 0);
            index.reservePageGap = StrToIntDef(row.Col(10), 0);
            index.maxRowsPerPage = StrToIntDef(row.Col(11), 0);
        } else {
            index.segment = row.Col(6);
            index.indexId = StrToIntDef(row.Col(7), 0);
        }
        return ExtractIndex(host, index);
    }
    if (generator == "ExtractLogin") {
        LoginRow login;
        login.name = name;
        if (ase) {
            login.defaultDatabase = owner;
            login.fullName = row.Col(3);
        } else if (server.Version() >= 20050) {
            login.defaultDatabase = owner;
            login.windows = UpperCase(row.Col(3)).find("WINDOWS") != std::string::npos;
        } else {
            login.defaultDatabase = row.Col(3);
        }
        return ExtractLogin(host, login);
    }
    if (generator == "ExtractPkConstraint" || generator == "ExtractUkConstraint") {
        KeyConstraintRow key{name, owner, row.Col(3), row.Col(4), row.Col(5), row.Col(6)};
        return generator == "ExtractPkConstraint" ? ExtractPkConstraint(host, key)
                                                  : ExtractUkConstraint(host, key);
    }
    if (generator == "ExtractPrimaryKey") return ExtractPrimaryKey(host, "", name);
    if (generator == "ExtractProcedure") return ExtractSourceObject(host, "P", owner, name);
    if (generator == "ExtractServerRole") return ExtractServerRole(host, name);
    if (generator == "ExtractRule") return ExtractRule(host, name);
    if (generator == "ExtractSegment") return ExtractSegment(host, name, owner);
    if (generator == "ExtractTrigger") return ExtractSourceObject(host, "TR", owner, name);
    if (generator == "ScriptUser") return ScriptUser(host, name);
    if (generator == "ExtractUserDatatype") return ExtractUserDatatype(host, name);
    if (generator == "GetTable") {
        const bool proxy = ase && row.Col(7) == "Proxy";
        return GetTable(host, owner, name,
                        row.folderCode == "SysTables" ? TableFolder::SysTables : TableFolder::Tables,
                        proxy);
    }
    if (generator == "ExtractView") return ExtractSourceObject(host, "V", owner, name);
    return Status::Ok();
}

}  // namespace

Status ExtractTsqlObject(DdlHost& host, const TsqlExtractRow& row) {
    const DdlServer server = host.Server();
    const TsqlExtraction what = TsqlExtractionOf(server, row.folderCode);
    if (what.generator.empty()) return Status::Ok();
    Status status = RunGeneratorOf(host, server, what.generator, row);
    if (what.permissions.empty()) return status;
    // The permission mode belongs to this row alone.
    GrantRequest request;
    request.principal = what.permissions == "principal";
    request.name = row.Col(row.nameCol);
    if (!request.principal) request.owner = row.Col(row.ownerCol);
    Status granted = Getgrantrevoke(host, request);
    if (status.ok()) status = granted;
    if (request.principal) {
        Status commands = ScriptCommandGrants(host, request.name);
        if (status.ok()) status = commands;
    }
    return status;
}
