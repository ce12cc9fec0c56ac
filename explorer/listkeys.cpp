// The index and key-constraint lists: rows read through the DDL library's index listing and key
// gathering (the same reads the index and key scripts use), shown with the folders' columns.
#include "common/session/servertype.h"
#include "common/sqltext/sqltext.h"
#include "explorer/explorerddlhost.h"
#include "explorer/lists.h"
#include "platform/text/strings.h"
#include "schema/indexes.h"
#include "schema/keylist.h"

namespace {

using Lines = std::vector<std::string>;

std::string OwnerOf(ExplorerHost& host, const std::string& owner) {
    return !owner.empty() ? owner : host.Context().OwnerFilter;
}

void Prepare(ExplorerHost& host, const char* listKind) {
    host.Context().ListKind = listKind;
    // Name, owner, table: what the actions and the extraction read.
    host.Context().Columns = ListColumns{.table = 3};
    host.ListBox2().Clear();
    host.SqlBuffer().Clear();
}

void OwnerStep(ExplorerHost& host, TreeNode node, const std::string& owner, const Lines& query) {
    if (owner.empty() && host.Marks().RebuildMark == 0) AddOwnerNodes(host, node, query, true, "End");
}

void ShowIndexes(ExplorerHost& host, TreeNode node, const std::string& owner, const std::string&) {
    Prepare(host, "Indexes");
    StringList scratch;
    ExplorerDdlHost ddl(host, scratch);
    const DdlServer server = ddl.Server();
    const bool ase = server.IsAse();
    DdlRun run(ddl);
    IndexFilter filter;
    filter.owner = OwnerOf(host, owner);
    filter.indexCrdate = true;
    const DdlResult read = run.Read(IndexListSql(server, run.settings, filter), server.database, "indexes");
    std::vector<Lines> rows;
    for (const OdbcRow& r : AllRows(read)) {
        const IndexRow index = IndexRowOf(server, r);
        Lines cells = {index.name, index.owner, index.table, CellRight(r, 3), index.kind};
        if (ase) {
            cells.push_back(index.dupOption);
            cells.push_back(index.segment);
        } else {
            cells.push_back(index.segment);
        }
        for (long long n : {index.indexId, index.fillFactor, index.reservePageGap, index.maxRowsPerPage})
            cells.push_back(std::to_string(n));
        rows.push_back(cells);
    }
    Lines titles = {"indexname", "tableowner", "tablename", "crdate", "type"};
    if (ase) {
        titles.insert(titles.end(), {"ignore/allow", "segment"});
    } else {
        titles.push_back("group");
    }
    titles.insert(titles.end(), {"indid", "fill_factor", "res_page_gap", "rows_per_page"});
    ShowListRows(host, titles, rows, "Indexes");
    Lines owners = {"select distinct " + ObjectOwnerSql(server.typeCode, server.Version(), "o.uid")};
    if (ase) {
        owners.insert(owners.end(),
                      {"from sysindexes di,sysobjects o,syssegments ds",
                       "where   o.id = di.id   and di.indid between 1 and 250 ",
                       "and o.type = 'U' and di.segment = ds.segment and di.status not in (2,2050)"});
    } else if (HasDataSpaces(server)) {
        // A partitioned index has no filegroup id: its owner is listed all the same.
        owners.insert(
            owners.end(),
            {"from sysindexes di,sysobjects o", "where   o.id = di.id   and di.indid between 1 and 250 ",
             "and o.type = 'U' ", "and di.status not in (4098,18450,2050,10485856,8388704,2101250)"});
    } else {
        owners.insert(owners.end(), {"from sysindexes di,sysobjects o,sysfilegroups g",
                                     "where   o.id = di.id   and di.indid between 1 and 250 ",
                                     "and o.type = 'U' and di.groupid = g.groupid ",
                                     "and di.status not in (4098,18450,2050,10485856,8388704,2101250)"});
    }
    owners.push_back("order by 1");
    OwnerStep(host, node, owner, owners);
    host.SqlBuffer().Clear();
}

void ShowKeys(ExplorerHost& host, TreeNode node, const std::string& owner, KeyConstraintKind kind) {
    const bool primary = kind == KeyConstraintKind::Primary;
    const char* word = primary ? "PKey Constraints" : "UKey Constraints";
    Prepare(host, word);
    StringList scratch;
    ExplorerDdlHost ddl(host, scratch);
    const DdlServer server = ddl.Server();
    const bool ase = server.IsAse();
    DdlRun run(ddl);
    KeyConstraintScope scope;
    scope.owner = OwnerOf(host, owner);
    std::vector<Lines> rows;
    const bool segment = !ase || primary;
    for (const KeyConstraintRow& k : GatherKeyConstraints(run, kind, scope)) {
        Lines cells = {k.name, k.owner, k.table, k.keys, k.type};
        if (segment) cells.push_back(k.segment);
        rows.push_back(cells);
    }
    Lines titles = {"keyname", "owner", "tablename", "indexkey", "indextype"};
    if (segment) titles.push_back(ase ? "segment" : "Group");
    ShowListRows(host, titles, rows, word);
    Lines owners = {"select distinct " + ObjectOwnerSql(server.typeCode, server.Version(), "o.uid")};
    if (ase && primary) {
        owners.insert(owners.end(),
                      {"from sysindexes di ,sysobjects o,syssegments ds", "where di.status &2050 = 2050",
                       "and di.id = o.id and di.segment = ds.segment "});
    } else if (ase) {
        owners.insert(owners.end(), {"from sysindexes di ,sysobjects o", "where 1=1",
                                     "and di.id = o.id  and o.type = 'U' ",
                                     server.Version() >= 125 ? "and di.status = 130 and di.status2 = 2"
                                                             : "and di.status = 2 and di.status2 = 2 "});
    } else if (HasDataSpaces(server)) {
        owners.insert(owners.end(),
                      {"from sysindexes di ,sysobjects o",
                       primary ? "where di.status &2050 = 2050 and di.id = o.id"
                               : "where di.id = o.id  and o.type = 'U' and (di.status &4098) = 4098 "});
    } else if (primary) {
        owners.insert(owners.end(),
                      {"from sysindexes di ,sysobjects o,sysfilegroups g", "where di.status &2050 = 2050",
                       "and di.id = o.id and di.groupid = g.groupid"});
    } else {
        owners.insert(owners.end(), {"from sysindexes di ,sysobjects o,sysfilegroups g",
                                     "where di.id = o.id  and o.type = 'U' and (di.status &4098) = 4098 ",
                                     "and di.groupid = g.groupid"});
    }
    owners.push_back("order by 1");
    OwnerStep(host, node, owner, owners);
    host.SqlBuffer().Clear();
}

}  // namespace

void RegisterKeyLists() {
    RegisterLister("ShowIndexes", ShowIndexes);
    RegisterLister("ShowPKeyConstraints",
                   [](ExplorerHost& host, TreeNode node, const std::string& owner, const std::string&) {
                       ShowKeys(host, node, owner, KeyConstraintKind::Primary);
                   });
    RegisterLister("ShowUniqueKeys",
                   [](ExplorerHost& host, TreeNode node, const std::string& owner, const std::string&) {
                       ShowKeys(host, node, owner, KeyConstraintKind::Unique);
                   });
}
