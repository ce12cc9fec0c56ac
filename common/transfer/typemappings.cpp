#include "common/transfer/typemappings.h"

#include <algorithm>

#include "platform/text/strings.h"

namespace {

// Positions of each T-SQL-source pair in the members' lists; 0: absent.
struct TsqlPair {
    const char* pair;
    int etl, migration, installer, rebuildWindow, rebuildRun;
};

const TsqlPair kTsqlPairs[] = {
    {"CHAR,VARCHAR2", 1, 1, 1, 1, 1},
    {"DATETIME,DATE", 2, 2, 2, 2, 2},
    {"DATE,DATE", 0, 0, 0, 0, 3},
    {"DECIMAL,DECIMAL", 3, 3, 3, 3, 4},
    {"FLOAT,FLOAT", 4, 4, 4, 4, 5},
    {"INT,NUMBER(10)", 5, 5, 5, 5, 6},
    {"INTN,NUMBER(10)", 0, 0, 0, 6, 7},
    {"MONEY,NUMBER", 6, 6, 6, 7, 8},
    {"NUMERIC,NUMBER", 7, 7, 7, 8, 9},
    {"NUMERICN,FLOAT", 0, 0, 0, 0, 10},
    {"REAL,REAL", 8, 8, 8, 9, 11},
    {"SMALLDATETIME,DATE", 9, 9, 9, 10, 12},
    {"SMALLINT,SMALLINT", 10, 10, 10, 11, 13},
    {"SMALLMONEY,NUMBER", 11, 11, 11, 12, 14},
    {"VARCHAR,VARCHAR2", 12, 12, 12, 13, 15},
    {"BINARY,RAW(8)", 0, 0, 0, 14, 16},
    {"VARBINARY,RAW(8)", 13, 13, 13, 15, 17},
    {"TEXT,LONG", 14, 14, 0, 16, 18},
    {"TEXT,CLOB", 0, 0, 14, 20, 22},
    {"TINYINT,NUMBER", 15, 15, 15, 17, 19},
    {"TIMESTAMP,RAW(8)", 16, 16, 16, 18, 20},
    {"BIT,BIT", 0, 17, 17, 19, 21},
    {"BIT,VARCHAR2(1)", 17, 0, 0, 0, 0},
    {"IMAGE,BLOB", 0, 0, 0, 21, 23},
};

int PositionOf(const TsqlPair& p, TransferMember member, MappingTable table) {
    switch (member) {
        case TransferMember::Etl:
            return p.etl;
        case TransferMember::Migration:
            return p.migration;
        case TransferMember::Installer:
            return p.installer;
        case TransferMember::Rebuild:
            return table == MappingTable::Run ? p.rebuildRun : p.rebuildWindow;
    }
    return 0;
}

std::vector<std::string> OracleSource(TransferMember member, MappingTable table) {
    if (member == TransferMember::Installer) return {};
    if (member == TransferMember::Etl) {
        return {"VARCHAR2,VARCHAR", "VARCHAR,VARCHAR",  "CHAR,CHAR",   "DATE,DATETIME",
                "DECIMAL,DECIMAL",  "FLOAT,FLOAT",      "INTEGER,INT", "NUMBER,NUMERIC",
                "REAL,REAL",        "RAW(8),TIMESTAMP", "LONG,TEXT"};
    }
    std::vector<std::string> pairs = {
        "VARCHAR2,VARCHAR2", "VARCHAR,VARCHAR", "VARCHAR,CHAR",     "DATETIME,DATE", "CHAR,VARCHAR",
        "DATE,DATE",         "DECIMAL,DECIMAL", "FLOAT,FLOAT",      "INT,INTEGER",   "NUMERIC,NUMBER",
        "NUMBER,NUMERIC",    "REAL,REAL",       "TIMESTAMP,RAW(8)", "TEXT,LONG"};
    if (member == TransferMember::Rebuild && table == MappingTable::Run) pairs[3] = "DATE,DATETIME";
    return pairs;
}

std::string Side(const std::string& pair, int item) {
    const size_t comma = pair.find(',');
    if (comma == std::string::npos) return item == 0 ? pair : std::string();
    return item == 0 ? pair.substr(0, comma) : pair.substr(comma + 1);
}

}  // namespace

std::string TransferKind(const std::string& kind) {
    const std::string k = UpperCase(kind);
    if (k == "SYBASE") return "SYB";
    if (k == "SQLSERVER") return "SQL";
    if (k == "ORACLE") return "ORA";
    return k.substr(0, 3);
}

std::vector<std::string> InitTypeMappings(TransferMember member, const std::string& sourceKind,
                                          MappingTable table) {
    if (member != TransferMember::Installer && TransferKind(sourceKind) == "ORA")
        return OracleSource(member, table);
    std::vector<std::pair<int, std::string>> placed;
    for (const TsqlPair& p : kTsqlPairs) {
        const int at = PositionOf(p, member, table);
        if (at > 0) placed.emplace_back(at, p.pair);
    }
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> pairs;
    for (auto& [at, pair] : placed) pairs.push_back(pair);
    return pairs;
}

bool MapDataType(const std::vector<std::string>& mappings, const std::string& type, MapMode mode,
                 std::string& result) {
    const int compared = mode == MapMode::Reverse ? 1 : 0;
    const int returned = mode == MapMode::Forward ? 1 : 0;
    bool matched = false;
    for (const std::string& pair : mappings) {
        if (Side(pair, compared) == type) {
            result = Side(pair, returned);
            matched = true;
        }
    }
    return matched;
}

MapMode MappingModeFor(TransferMember member, const std::string& sourceKind,
                       const std::string& targetKind) {
    const bool sourceOra = TransferKind(sourceKind) == "ORA";
    const bool targetOra = TransferKind(targetKind) == "ORA";
    if (member == TransferMember::Installer) return MapMode::Forward;
    if (sourceOra == targetOra) return MapMode::Validate;
    if (member == TransferMember::Migration && sourceOra) return MapMode::Reverse;
    return MapMode::Forward;
}

std::string MappingNotFoundText(TransferMember member, const std::string& type) {
    const std::string text = "Mapping not found for datatype " + type;
    return member == TransferMember::Rebuild ? "----" + text : text;
}
