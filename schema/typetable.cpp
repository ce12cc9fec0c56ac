/*
 * Writes a column type as DDL text in two ways from one static table: TypeText does it here for a
 * single type, and TypeTextUpdates writes SQL that does it on the server for a whole work table.
 * The version tests between them decide which rules count on a given server, so a change there
 * changes both outputs. TypeText returns at the first row that fits, while the updates depend on
 * their order, because a later one overwrites what an earlier one put in txt.
 */
#include "schema/typetable.h"

#include "platform/text/strings.h"

const std::vector<TypeRule>& TypeTable() {
    static const std::vector<TypeRule> table = {
        {"char", LengthRule::Bytes, false},
        {"varchar", LengthRule::Bytes, true},
        {"binary", LengthRule::Bytes, false},
        {"varbinary", LengthRule::Bytes, true},
        {"nchar", LengthRule::NationalChars, false},
        {"nvarchar", LengthRule::NationalChars, true},
        {"unichar", LengthRule::UnicodeChars, false},
        {"univarchar", LengthRule::UnicodeChars, false},
        {"decimal", LengthRule::PrecisionScale, false},
        {"numeric", LengthRule::PrecisionScale, false},
        {"datetime2", LengthRule::FractionalSeconds, false},
        {"time", LengthRule::FractionalSeconds, false},
        {"datetimeoffset", LengthRule::FractionalSeconds, false},
    };
    return table;
}

namespace {

// ASE and SQL Server number their versions on different scales (125 against 20050), so the server
// kind has to be tested along with the number.
bool UsesUnichar(const DdlServer& server) { return server.IsAse() && server.Version() >= 125; }
bool UsesMax(const DdlServer& server) { return !server.IsAse() && server.Version() >= 20050; }
// ASE's own time type has no scale.
bool UsesFractionalSeconds(const DdlServer& server) {
    return !server.IsAse() && server.Version() >= 20080;
}

bool Applies(const DdlServer& server, const TypeRule& t) {
    return t.rule != LengthRule::FractionalSeconds || UsesFractionalSeconds(server);
}

// Builds the inside of an SQL "in (...)" list: PrecisionScale gives 'decimal','numeric'. A rule
// without a row in the table would give "in ()", which the server rejects.
std::string NameList(LengthRule rule) {
    std::string list;
    for (const TypeRule& t : TypeTable())
        if (t.rule == rule) list += (list.empty() ? "'" : ",'") + std::string(t.name) + "'";
    return list;
}

std::string MaxList() {
    std::string list;
    for (const TypeRule& t : TypeTable())
        if (t.takesMax) list += (list.empty() ? "'" : ",'") + std::string(t.name) + "'";
    return list;
}

}  // namespace

std::string TypeText(const DdlServer& server, const std::string& type, long long length,
                     long long precision, long long scale, int ncharSize, int unicharSize) {
    std::string name = TrimRight(type);
    for (const TypeRule& t : TypeTable()) {
        // A row that does not apply is passed over, so "time" on ASE runs out of the loop and is
        // returned bare.
        if (name != t.name || !Applies(server, t)) continue;
        if (t.rule == LengthRule::FractionalSeconds) return name + "(" + IntToStr(scale) + ")";
        if (t.rule == LengthRule::PrecisionScale)
            return name + "(" + IntToStr(precision) + "," + IntToStr(scale) + ")";
        // This test must come before the division below: -1 / 2 is 0 in integer arithmetic and
        // would give "nvarchar(0)".
        if (length == -1 && t.takesMax && UsesMax(server)) return name + "(max)";
        long long chars = length;
        // A stored length of 60 is nvarchar(30) on SQL Server and, with an ncharSize of 3,
        // nvarchar(20) on ASE. A size of zero or less counts as 1 to avoid dividing by zero.
        if (t.rule == LengthRule::NationalChars)
            chars = server.IsAse() ? length / (ncharSize > 0 ? ncharSize : 1) : length / 2;
        if (t.rule == LengthRule::UnicodeChars) chars = length / (unicharSize > 0 ? unicharSize : 2);
        return name + "(" + IntToStr(chars) + ")";
    }
    return name;
}

std::vector<std::string> TypeTextUpdates(const DdlServer& server, const std::string& workTable) {
    const std::string update = "update " + workTable;
    std::vector<std::string> sql = {
        update,
        "set txt = rtrim(type) + '(' + ltrim(str(length)) + ')'",
        "where type in (" + NameList(LengthRule::Bytes) + ")",
        update,
        server.IsAse() ? "set txt = rtrim(type) + '(' + ltrim(str(length/@@ncharsize)) + ')'"
                       : "set txt = rtrim(type) + '(' + ltrim(str(length/2)) + ')'",
        "where type in (" + NameList(LengthRule::NationalChars) + ")",
    };
    if (UsesUnichar(server)) {
        sql.insert(sql.end(),
                   {update, "set txt = rtrim(type) + '(' + ltrim(str(length/@@unicharsize)) + ')'",
                    "where type in (" + NameList(LengthRule::UnicodeChars) + ")"});
    }
    // Must follow the length updates, which have by now written "(-1)" or, after the halving,
    // "(0)" for these rows.
    if (UsesMax(server)) {
        sql.insert(sql.end(), {update, "set txt = rtrim(type) + '(max)'",
                               "where length = -1 and type in (" + MaxList() + ")"});
    }
    // The names that have an update of their own; the last update writes bare whatever is not
    // among them.
    std::string all;
    for (const TypeRule& t : TypeTable())
        if (Applies(server, t)) all += (all.empty() ? "'" : ",'") + std::string(t.name) + "'";
    sql.insert(sql.end(),
               {update, "set txt = rtrim(type) + '(' + ltrim(str(prec)) + ',' + ltrim(str(scale)) + ')'",
                "where type in (" + NameList(LengthRule::PrecisionScale) + ")"});
    if (UsesFractionalSeconds(server)) {
        sql.insert(sql.end(), {update, "set txt = rtrim(type) + '(' + ltrim(str(scale)) + ')'",
                               "where type in (" + NameList(LengthRule::FractionalSeconds) + ")"});
    }
    sql.insert(sql.end(), {update, "set txt = rtrim(type)", "where type not in (" + all + ")"});
    return sql;
}
