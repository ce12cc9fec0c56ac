#include "schema/keylist.h"

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/keycolumns.h"

std::vector<std::string> KeyConstraintListSql(const DdlServer& server, KeyConstraintKind kind,
                                              const KeyConstraintScope& scope) {
    const bool primary = kind == KeyConstraintKind::Primary;
    const std::string owner = ObjectOwnerSql(server.typeCode, server.Version(), "o.uid");
    std::vector<std::string> sql;
    if (server.IsAse()) {
        if (primary) {
            sql = {"select " + owner + ",o.name,di.name,di.indid,ds.name,di.status2",
                   "from sysindexes di ,sysobjects o,syssegments ds", "where di.status &2050 = 2050",
                   "and di.id = o.id and di.segment = ds.segment "};
        } else {
            sql = {"select " + owner + ",o.name,di.name,di.indid,'',di.status2",
                   "from sysindexes di ,sysobjects o", "where 1=1", "and di.id = o.id  and o.type = 'U' ",
                   "and di.status in (2,130) and di.status2 = 2"};
        }
    } else if (HasDataSpaces(server)) {
        // A partitioned key's index has no filegroup id: its data space by the index's ids.
        sql = {"select " + owner + ",o.name,di.name,di.indid," + IndexDataSpaceSql("di.id", "di.indid") +
                   ",di.status",
               "from sysindexes di ,sysobjects o",
               primary ? "where di.status &2050 = 2050 and di.id = o.id"
                       : "where di.id = o.id  and o.type = 'U' and (di.status &4098) = 4098 "};
    } else if (primary) {
        sql = {"select " + owner + ",o.name,di.name,di.indid,g.groupname,di.status",
               "from sysindexes di ,sysobjects o,sysfilegroups g", "where di.status &2050 = 2050",
               "and di.id = o.id and di.groupid = g.groupid"};
    } else {
        sql = {"select " + owner + ",o.name,di.name,di.indid,g.groupname,di.status",
               "from sysindexes di ,sysobjects o,sysfilegroups g",
               "where di.id = o.id  and o.type = 'U' and (di.status &4098) = 4098 ",
               "and di.id = o.id and di.groupid = g.groupid"};
    }
    if (!scope.owner.empty())
        sql.push_back("and " + ObjectOwnerIsSql(server.typeCode, server.Version(), "o.uid", scope.owner));
    if (!scope.table.empty()) sql.push_back("and o.name = " + SqlLiteral(server.typeCode, scope.table));
    sql.push_back("order by 3,1");
    return sql;
}

std::string KeyIndexType(const DdlServer& server, long long indexId, long long status2) {
    if (indexId == 1 || (server.IsAse() && (status2 & 512) != 0)) return "CLUSTERED";
    return "NONCLUSTERED";
}

std::vector<KeyConstraintRow> GatherKeyConstraints(DdlRun& run, KeyConstraintKind kind,
                                                   const KeyConstraintScope& scope) {
    const std::string what = kind == KeyConstraintKind::Primary ? "primary keys" : "unique keys";
    DdlResult listed = run.Read(KeyConstraintListSql(run.server, kind, scope), run.server.database, what);
    std::vector<KeyConstraintRow> rows;
    for (const OdbcRow& r : AllRows(listed)) {
        KeyConstraintRow row;
        row.owner = CellTrim(r, 0);
        row.table = CellTrim(r, 1);
        row.name = CellTrim(r, 2);
        const long long indexId = CellInt(r, 3);
        row.segment = CellTrim(r, 4);
        row.type = KeyIndexType(run.server, indexId, CellInt(r, 5));
        KeyColumns keys = ListIndexKeyColumns(run, row.owner, row.table, indexId);
        if (keys.status.ok()) row.keys = keys.Text(run.server);
        rows.push_back(row);
    }
    return rows;
}
