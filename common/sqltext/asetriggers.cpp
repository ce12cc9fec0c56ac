#include "common/sqltext/asetriggers.h"

namespace {

// A sysconstraints row linking trigger `trigger` to table `table`, with `more` of the row.
std::string LinkRowSql(const std::string& table, const std::string& trigger, const std::string& more) {
    return "exists (select 1 from sysconstraints tl where tl.tableid = " + table +
           ".id and tl.constrid = " + trigger + ".id" + more + ")";
}

}  // namespace

bool AseLinksTriggersByConstraints(int version) { return version == 0 || version >= 160; }

std::string AseTableTriggerSql(int version, const std::string& table, const std::string& trigger) {
    std::string sql = "(" + trigger + ".id = " + table + ".instrig or " + trigger + ".id = " + table +
                      ".updtrig or " + trigger + ".id = " + table + ".deltrig";
    if (AseLinksTriggersByConstraints(version)) sql += " or " + LinkRowSql(table, trigger, "");
    return sql + ")";
}

std::string AseTriggerDisabledSql(int version, const std::string& table, const std::string& trigger) {
    const auto first = [&](const char* column, long long bit) {
        return "(" + table + "." + column + " = " + trigger + ".id and " + table + ".sysstat2 & " +
               std::to_string(bit) + " != 0)";
    };
    std::string sql = "(" + first("instrig", 0x100000) + " or " + first("deltrig", 0x200000) + " or " +
                      first("updtrig", 0x400000);
    if (AseLinksTriggersByConstraints(version))
        sql += " or " + LinkRowSql(table, trigger,
                                   " and tl.status & " + std::to_string(kAseDisabledTriggerLink) + " != 0");
    return sql + ")";
}
