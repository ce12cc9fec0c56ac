#include "common/sqltext/oracledictionary.h"

std::string OracleLiveObjects(const std::string& alias, int version) {
    if (version != 0 && version < 100) return {};
    return " and " + alias + "dropped = 'NO'";
}

std::vector<std::string> OracleKeyIndexFilter(const std::string& alias, int version) {
    const bool byIndexName = version == 0 || version >= 90;
    const std::string pad(28, ' ');
    return {" and " + alias + "index_name not in (select " +
                std::string(byIndexName ? "c.index_name" : "c.constraint_name") + " from all_constraints c  ",
            pad + "where " + alias + "table_owner = c.owner ",
            pad + "and " + alias + "table_name = c.table_name ",
            byIndexName ? pad + "and c.index_name is not null" : pad + "and " + alias + "index_name = c.constraint_name",
            pad + "and c.constraint_type in ('P','U'))"};
}
