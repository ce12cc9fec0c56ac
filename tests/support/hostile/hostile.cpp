#include "tests/support/hostile/hostile.h"

#include <algorithm>
#include <cctype>

namespace hostile {

std::string Padded(const std::string& prefix, size_t length) {
    static const std::string run = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = prefix.substr(0, length);
    for (size_t i = 0; name.size() < length; ++i) name += run[i % run.size()];
    return name;
}

namespace {

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

Column Col(const std::string& name, const std::string& type, int length, int precision = 0, int scale = 0,
           bool nullable = true) {
    Column c;
    c.name = name;
    c.type = type;
    c.length = length;
    c.precision = precision;
    c.scale = scale;
    c.nullable = nullable;
    return c;
}

Column Int(const std::string& name, bool nullable = true) { return Col(name, "int", 4, 10, 0, nullable); }

Column Varchar(const std::string& name, int length, bool nullable = true) {
    return Col(name, "varchar", length, 0, 0, nullable);
}

// The tables ASE and SQL Server share; `longest` is the longest name the server takes.
std::vector<Table> TransactSqlTables(size_t longest) {
    Column qty = Int("qty", false);
    qty.hasCheck = true;
    Column boundKey = Int("key", false);
    boundKey.boundDefault = kBoundDefault;
    std::vector<Table> tables = {
        {"dbo", kOrders, {Int("id", false), Varchar("note", 255)}},
        {"joe", kOrders, {Int("id", false), qty, Varchar("note", 255)}},
        {"dbo", kTable60, {Int("id", false)}},
        {"dbo", kTwinNorth, {Int("id", false)}},
        {"dbo", kTwinSouth, {Int("id", false)}},
        {"dbo", "order", {boundKey, Varchar("desc", 30)}},
        {"dbo", "user", {Int("key"), Varchar("desc", 30)}},
        {"dbo", "desc", {Int("key"), Varchar("desc", 30)}},
        {"dbo", "awkward", {Varchar("note", 255)}},
    };
    if (longest >= kTable255.size()) tables.push_back({"dbo", kTable255, {Int("id", false)}});
    return tables;
}

std::vector<Source> TransactSqlSources(size_t longest) {
    std::vector<Source> sources = {
        {"dbo", kProc60, "P", "create procedure " + kProc60 + " as\nselect 1"},
        {"dbo", kBlankLineView, "V",
         "create view " + kBlankLineView + " as\nselect id, note\n\nfrom dbo.orders"},
        {"dbo", kBoundDefault, "D", kBoundDefaultText},
    };
    if (longest >= kProc255.size())
        sources.push_back({"dbo", kProc255, "P", "create procedure " + kProc255 + " as\nselect 2"});
    return sources;
}

Catalogue Ase() {
    Catalogue c{TransactSqlTables(255), TransactSqlSources(255), "awkward"};
    // ASE identity columns are numeric with scale 0; seed and increment are SQL Server's.
    Column id = Col("id", "numeric", 6, 10, 0, false);
    id.identitySeed = 1;
    id.identityIncrement = 1;
    c.tables.push_back({"dbo", "key", {id, Int("key")}});
    return c;
}

Catalogue SqlServer() {
    Catalogue c{TransactSqlTables(128), TransactSqlSources(128), "awkward"};
    Column id = Int("id", false);
    id.identitySeed = kIdentitySeed;
    id.identityIncrement = kIdentityIncrement;
    c.tables.push_back({"dbo", "key", {id, Int("key")}});
    // datetime2(3): precision 23, scale 3, seven bytes.
    for (Table& t : c.tables)
        if (t.name == "order") t.columns[1] = Col("desc", "datetime2", 7, 23, 3);
    return c;
}

Catalogue Oracle() {
    Column number = Col("ID", "NUMBER", 22, 10, 0, false);
    Column status = Col("STATUS", "VARCHAR2", 40);
    status.charLength = 10;
    status.charUsed = true;
    status.defaultText = "'NEW' ";  // data_default keeps the blank typed after it
    Column item = Col("ITEM", "VARCHAR2", 30);
    Table cart{"SCOTT", "SESSION_CART", {item}};
    cart.globalTemporary = true;
    cart.preserveRows = true;
    Column key = Col("KEY", "NUMBER", 22, 10, 0);
    Column desc = Col("DESC", "DATE", 7);
    Catalogue c;
    c.tables = {
        {"SCOTT", "ORDERS", {number, status}},
        {"JOE", "ORDERS", {number}},
        {"SCOTT", Upper(kTable60), {number}},
        {"SCOTT", Upper(kTwinNorth), {number}},
        {"SCOTT", Upper(kTwinSouth), {number}},
        {"SCOTT", "ORDER", {key, desc}},
        {"SCOTT", "KEY", {key, desc}},
        {"SCOTT", "USER", {key, desc}},
        {"SCOTT", "DESC", {key, desc}},
        {"SCOTT", "AWKWARD", {Col("NOTE", "VARCHAR2", 255)}},
        cart,
    };
    c.sources = {
        {"SCOTT", Upper(kProc60), "PROCEDURE",
         "PROCEDURE " + Upper(kProc60) + " AS\nBEGIN\n  NULL;\n\nEND;"},
        {"SCOTT", Upper(kBlankLineView), "VIEW", "select id, status\n\nfrom orders"},
    };
    c.awkwardTable = "AWKWARD";
    return c;
}

std::vector<std::pair<std::string, std::string>> Sorted(
    std::vector<std::pair<std::string, std::string>> v) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return v;
}

}  // namespace

const Catalogue& CatalogueOf(Kind kind) {
    static const Catalogue ase = Ase();
    static const Catalogue sql = SqlServer();
    static const Catalogue ora = Oracle();
    return kind == Kind::Ase ? ase : kind == Kind::SqlServer ? sql : ora;
}

const Table* FindTable(Kind kind, const std::string& owner, const std::string& name) {
    for (const Table& t : CatalogueOf(kind).tables)
        if (t.owner == owner && t.name == name) return &t;
    return nullptr;
}

int AseColumnStatus(const Column& column) {
    return (column.nullable ? 8 : 0) | (column.hasCheck ? 16 : 0) | (column.identityIncrement ? 0x80 : 0);
}

std::string ScriptValue(const Cell& value) {
    if (!value) return "\\N";
    std::string out;
    for (size_t i = 0; i < value->size(); ++i) {
        const char c = (*value)[i];
        const bool edge = i == 0 || i + 1 == value->size();
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '|':
                out += "\\|";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c == ' ' && edge ? std::string("\\s") : std::string(1, c);
        }
    }
    return out;
}

std::string ResultSet(const std::vector<std::string>& columns, const std::vector<Row>& rows) {
    std::string body = "  columns";
    for (size_t i = 0; i < columns.size(); ++i) body += (i ? " | " : " ") + columns[i];
    body += "\n";
    for (const Row& row : rows) {
        body += "  row";
        for (size_t i = 0; i < row.size(); ++i) body += (i ? " | " : " ") + ScriptValue(row[i]);
        body += "\n";
    }
    return body;
}

std::string Rule(const std::string& regex, const std::string& body) {
    return "match regex " + regex + "\n" + body + "end\n";
}

std::string ErrorRule(const std::string& regex, const std::string& state, int native,
                      const std::string& message) {
    return Rule(regex, "  error " + state + " " + std::to_string(native) + " " + message + "\n");
}

std::string ServerBlock(const std::vector<std::string>& names, const std::string& rules) {
    std::string block = "server";
    for (const std::string& n : names) block += " " + n;
    return block + "\n" + rules + "end\n";
}

std::string Literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
    }
    return out;
}

std::string NameOwnerRows(const std::vector<std::pair<std::string, std::string>>& ownerNames,
                          size_t width) {
    std::vector<Row> rows;
    for (const auto& [owner, name] : ownerNames)
        rows.push_back({name.substr(0, width), owner.substr(0, width)});
    const std::string w = std::to_string(width);
    return ResultSet({"name VARCHAR(" + w + ")", "owner VARCHAR(" + w + ")"}, rows);
}

std::vector<std::pair<std::string, std::string>> TableNames(Kind kind) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const Table& t : CatalogueOf(kind).tables) names.push_back({t.owner, t.name});
    return Sorted(names);
}

std::vector<std::pair<std::string, std::string>> SourceNames(Kind kind, const std::string& type) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const Source& s : CatalogueOf(kind).sources)
        if (s.type == type) names.push_back({s.owner, s.name});
    return Sorted(names);
}

std::string RefusedTextMessage(Kind kind) {
    switch (kind) {
        case Kind::Ase:
            return "[Sybase][ODBC Driver][Adaptive Server Enterprise]SELECT permission denied on object "
                   "syscomments, database pubs2, owner dbo";
        case Kind::SqlServer:
            return "[FreeTDS][SQL Server]The SELECT permission was denied on the object 'sql_modules', "
                   "database 'mssqlsystemresource', schema 'sys'.";
        case Kind::Oracle:
            return "[Oracle][ODBC][Ora]ORA-01031: insufficient privileges";
    }
    return "";
}

std::string RefusedTextRead(Kind kind) {
    switch (kind) {
        case Kind::Ase:
            return ErrorRule("syscomments", "42000", 229, RefusedTextMessage(kind));
        case Kind::SqlServer:
            return ErrorRule("syscomments|sql_modules|object_definition", "42000", 229,
                             RefusedTextMessage(kind));
        case Kind::Oracle:
            return ErrorRule("(?:all|dba|user)_(?:source|views|triggers|mviews)|dbms_metadata", "HY000",
                             1031, RefusedTextMessage(kind));
    }
    return "";
}

}  // namespace hostile
