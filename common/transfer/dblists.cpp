#include "common/transfer/dblists.h"

#include "common/sqltext/sqltext.h"
#include "common/transfer/odbctransfer.h"
#include "platform/text/datetime.h"

std::vector<std::string> ListDatabasesOrTablespacesSql(const std::string& kind) {
    if (kind == "ORA") return {"select tablespace_name from dba_tablespaces order by 1;"};
    return {"select " + WholeNameSql(kind, "name") + " from master..sysdatabases order by 1"};
}

std::vector<std::string> DatabaseItems(const std::vector<OdbcRow>& rows) {
    std::vector<std::string> items;
    for (const OdbcRow& row : rows) {
        if (row.empty() || !row[0]) continue;
        std::string name = TrimValueRight(*row[0]);
        if (!name.empty()) items.push_back(name);
    }
    return items;
}

std::string ElapsedTimeText(long long seconds) {
    return "Time Elapsed: " + DurationText(seconds < 0 ? 0 : seconds);
}
