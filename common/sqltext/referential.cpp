#include "common/sqltext/referential.h"

#include "platform/text/strings.h"

RefAction SqlServerRefAction(long long code) {
    switch (code) {
        case 1:
            return RefAction::Cascade;
        case 2:
            return RefAction::SetNull;
        case 3:
            return RefAction::SetDefault;
        default:
            return RefAction::NoAction;
    }
}

namespace {

std::string SqlServerActionSql(int version, const std::string& constid, const char* column,
                               const char* cascadeProperty) {
    if (version >= 20050)
        return "isnull((select fk." + std::string(column) +
               " from sys.foreign_keys fk where fk.object_id = " + constid + "),0)";
    // Cascades came with 2000; SET NULL and SET DEFAULT with 2005.
    if (version >= 20000) return "isnull(objectproperty(" + constid + ",'" + cascadeProperty + "'),0)";
    return "0";
}

}  // namespace

std::string SqlServerDeleteActionSql(int version, const std::string& constid) {
    return SqlServerActionSql(version, constid, "delete_referential_action", "CnstIsDeleteCascade");
}

std::string SqlServerUpdateActionSql(int version, const std::string& constid) {
    return SqlServerActionSql(version, constid, "update_referential_action", "CnstIsUpdateCascade");
}

ReferentialRule OracleReferentialRule(const std::string& deleteRule, const std::string& deferrable,
                                      const std::string& deferred) {
    ReferentialRule rule;
    const std::string del = UpperCase(Trim(deleteRule));
    if (del == "CASCADE") rule.onDelete = RefAction::Cascade;
    if (del == "SET NULL") rule.onDelete = RefAction::SetNull;
    rule.deferrable = UpperCase(Trim(deferrable)) == "DEFERRABLE";
    rule.initiallyDeferred = rule.deferrable && UpperCase(Trim(deferred)) == "DEFERRED";
    return rule;
}

std::string RefActionWords(RefAction action) {
    switch (action) {
        case RefAction::Cascade:
            return "CASCADE";
        case RefAction::SetNull:
            return "SET NULL";
        case RefAction::SetDefault:
            return "SET DEFAULT";
        case RefAction::NoAction:
            break;
    }
    return "NO ACTION";
}

std::string OracleStateWords(const std::string& status, const std::string& validated) {
    const std::string s = UpperCase(Trim(status));
    if (s.empty()) return {};
    return std::string(s == "DISABLED" ? "DISABLE" : "ENABLE") +
           (UpperCase(Trim(validated)) == "VALIDATED" ? " VALIDATE" : " NOVALIDATE");
}

std::string OracleDeferralWords(const ReferentialRule& rule) {
    if (!rule.deferrable) return {};
    return rule.initiallyDeferred ? "DEFERRABLE INITIALLY DEFERRED" : "DEFERRABLE";
}

ReferentialClause ReferentialClauseFor(const std::string& typeCode, int version,
                                       const ReferentialRule& rule) {
    ReferentialClause out;
    const std::string kind = UpperCase(typeCode.substr(0, 3));
    const bool ase = kind == "SYB" || kind == "REP";
    const bool sqlServer = kind == "SQL";
    const bool oracle = kind == "ORA";
    auto takes = [&](RefAction action, bool update) {
        if (ase) return false;
        if (sqlServer) {
            if (version > 0 && version < 20000) return false;
            return version == 0 || version >= 20050 || action == RefAction::Cascade;
        }
        if (oracle) return !update && action != RefAction::SetDefault;
        return true;
    };
    for (const bool update : {false, true}) {
        const RefAction action = update ? rule.onUpdate : rule.onDelete;
        if (action == RefAction::NoAction) continue;
        const std::string words =
            std::string(update ? "ON UPDATE " : "ON DELETE ") + RefActionWords(action);
        (takes(action, update) ? out.lines : out.unwritable).push_back(words);
    }
    if (rule.deferrable) {
        // Deferral is Oracle's (and standard SQL's); the Transact-SQL servers check every key at once.
        if (ase || sqlServer)
            out.unwritable.push_back(OracleDeferralWords(rule));
        else
            out.lines.push_back(OracleDeferralWords(rule));
    }
    return out;
}

std::string UnwritableText(const ReferentialClause& clause) {
    std::string text;
    for (const std::string& part : clause.unwritable) text += (text.empty() ? "" : ", ") + part;
    return text;
}
