#include "common/transfer/targetswitch.h"

#include "common/sqltext/asetriggers.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

std::string Ora(const std::string& name) { return QuoteIdentifier("ORA", name); }

std::string OraTable(const std::string& owner, const std::string& table) {
    return owner.empty() ? Ora(table) : Ora(owner) + "." + Ora(table);
}

std::string Cell(const OdbcRow& row, size_t i) { return i < row.size() && row[i] ? Trim(*row[i]) : ""; }

}  // namespace

std::vector<std::string> EnabledForeignKeysSql(const std::string& owner, const std::string& table) {
    // A key the table had disabled stays so: only the enabled ones are switched.
    return {"select constraint_name,table_name", "from all_constraints",
            "where owner = " + QuotedStr(owner), "and table_name = " + QuotedStr(table),
            "and constraint_type = 'R' and status = 'ENABLED' order by 1"};
}

std::string ForeignKeySwitchSql(const std::string& owner, const std::string& table,
                                const std::string& constraint, bool disable) {
    return "ALTER TABLE " + OraTable(owner, table) + (disable ? " DISABLE" : " ENABLE") + " CONSTRAINT " +
           Ora(constraint);
}

std::vector<std::string> TargetTriggersSql(const std::string& kindWord, int version,
                                           const std::string& owner, const std::string& table) {
    if (kindWord == "ORA")
        return {"select owner,trigger_name,case when status = 'ENABLED' then 0 else 1 end",
                "from all_triggers", "where table_owner = " + QuotedStr(owner),
                "and table_name = " + QuotedStr(table), "order by 1,2"};
    if (kindWord != "SYB" && kindWord != "SQL") return {};
    const std::string id = "object_id(" + ObjectNameLiteral(kindWord, version, owner, table) + ")";
    const auto whole = [&](const std::string& e) { return WholeNameSql(kindWord, e); };
    if (kindWord == "SQL" && version >= 20050)
        return {"select " + whole("schema_name(o.schema_id)") + "," + whole("o.name") +
                    ",convert(int,tr.is_disabled)",
                "from sys.triggers tr, sys.objects o",
                "where o.object_id = tr.object_id and tr.parent_id = " + id, "order by 2"};
    if (kindWord == "SQL")
        return {"select " + whole("user_name(o.uid)") + "," + whole("o.name") +
                    ",objectproperty(o.id,'ExecIsTriggerDisabled')",
                "from sysobjects o", "where o.type = 'TR' and o.parent_obj = " + id, "order by 2"};
    // A trigger of the table that no action names any more (replaced before 16.0) never fires: it is
    // left alone.
    return {"select " + whole("user_name(o.uid)") + "," + whole("o.name") + ",",
            "case when " + AseTriggerDisabledSql(version, "t", "o") + " then 1 else 0 end",
            "from sysobjects t, sysobjects o",
            "where t.id = " + id + " and o.type = 'TR'",
            "and " + AseTableTriggerSql(version, "t", "o"),
            "order by 2"};
}

std::vector<TargetTrigger> TargetTriggersOf(const std::vector<OdbcRow>& rows) {
    std::vector<TargetTrigger> triggers;
    for (const OdbcRow& row : rows) {
        TargetTrigger t{Cell(row, 0), Cell(row, 1), Cell(row, 2) != "0"};
        if (!t.name.empty()) triggers.push_back(std::move(t));
    }
    return triggers;
}

std::vector<std::string> TargetTriggerSwitchSql(const std::string& kindWord, int version,
                                                const std::string& owner, const std::string& table,
                                                const TargetTrigger& trigger, bool disable) {
    if (kindWord == "ORA")
        return {"ALTER TRIGGER " + OraTable(trigger.owner, trigger.name) +
                (disable ? " DISABLE" : " ENABLE")};
    if (kindWord != "SYB" && kindWord != "SQL") return {};
    return WithQuotedIdentifiers(
        kindWord, version, {owner, table, trigger.owner, trigger.name},
        {TriggerSwitchSql(kindWord, version, owner, table, trigger.owner, trigger.name, !disable)});
}

std::vector<std::string> ForeignKeyColumnsSql(const std::string& owner, const std::string& constraint) {
    return {
        "select a.column_name,r.owner,r.table_name,r.column_name",
        "from all_cons_columns a,all_constraints c,all_cons_columns r",
        "where c.owner = " + QuotedStr(owner) + " and c.constraint_name = " + QuotedStr(constraint),
        "and a.owner = c.owner and a.constraint_name = c.constraint_name",
        "and r.owner = c.r_owner and r.constraint_name = c.r_constraint_name and r.position = a.position",
        "order by a.position"};
}

std::vector<std::string> OrphanRowsSql(const std::string& owner, const std::string& table,
                                       const std::vector<OdbcRow>& columns) {
    std::string set, match, parent;
    for (const OdbcRow& row : columns) {
        const std::string child = Cell(row, 0), parentColumn = Cell(row, 3);
        if (child.empty() || parentColumn.empty()) return {};
        if (parent.empty()) parent = OraTable(Cell(row, 1), Cell(row, 2));
        set += " and c." + Ora(child) + " is not null";
        match +=
            std::string(match.empty() ? "" : " and ") + "p." + Ora(parentColumn) + " = c." + Ora(child);
    }
    if (set.empty()) return {};
    return {"select count(*) from " + OraTable(owner, table) + " c", "where" + set.substr(4),
            "and not exists (select 1 from " + parent + " p where " + match + ")"};
}

std::string ForeignKeyParent(const std::vector<OdbcRow>& columns) {
    if (columns.empty() || Cell(columns[0], 2).empty()) return {};
    return OraTable(Cell(columns[0], 1), Cell(columns[0], 2));
}

std::string LeftDisabledMessage(const std::string& what, const std::string& table,
                                const std::string& answer, long long orphans, const std::string& parent) {
    std::string text =
        "Left disabled: " + what + " of " + table + ": " + (answer.empty() ? "no answer" : answer);
    if (orphans > 0)
        text += "; " + std::to_string(orphans) + (orphans == 1 ? " row" : " rows") + " of " + table +
                " name no row of " + (parent.empty() ? std::string("the table it refers to") : parent);
    return text;
}
