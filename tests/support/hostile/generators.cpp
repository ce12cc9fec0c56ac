#include "tests/support/hostile/generators.h"

namespace hostile {

const std::vector<std::string>& ColumnTextDefs() {
    static const std::vector<std::string> defs = {
        "tblname VARCHAR(255)", "txt VARCHAR(865)", "segmnt VARCHAR(255)", "tblowner VARCHAR(255)",
        "colid INT",            "sr NUMERIC(18,0)", "cdefault INT",        "lockscheme VARCHAR(30)"};
    return defs;
}

Row ColumnTextRow(const std::string& table, const std::string& text, const std::string& owner, int colid,
                  int defaultId, const std::string& segment, const std::string& lock) {
    return {table, text, segment, owner, std::to_string(colid), std::to_string(colid),
            std::to_string(defaultId), lock};
}

const char* const kReservedWordTables[4] = {"order", "key", "user", "desc"};

std::vector<Row> ReservedWordTableColumns(const std::string& table) {
    return {ColumnTextRow(table, "key\tint NOT NULL,", "dbo", 1, 0, "default"),
            ColumnTextRow(table, "desc\tdatetime NULL)", "dbo", 2, 0, "default")};
}


std::vector<Row> SqlServerOrdersColumns() {
    return {ColumnTextRow("orders", "id\tint Identity(1000,5),", "dbo", 1),
            ColumnTextRow("orders", "key\tint CONSTRAINT dflt_zero DEFAULT  NOT NULL,", "dbo", 2,
                          kBoundDefaultId),
            ColumnTextRow("orders", "placed\tdatetime2(3) NULL)", "dbo", 3)};
}

Row BoundDefaultRow() { return {"dflt_zero", "dbo", "key"}; }

const TypeColumn kFractionalSecondColumns[3] = {{"datetime2", 8, 23, 3, "datetime2(3)"},
                                                {"time", 5, 12, 0, "time(0)"},
                                                {"datetimeoffset", 10, 34, 7, "datetimeoffset(7)"}};

const ForeignKeyCase kForeignKeys[4] = {{"items", "fk_items_orders", "order_id", "orders", "id"},
                                        {"emp", "fk_emp_manager", "manager", "emp", "id"},
                                        {"a", "fk_a_b", "b_id", "b", "id"},
                                        {"b", "fk_b_a", "a_id", "a", "id"}};

std::vector<Row> OracleColumns() {
    return {{"NAME", "VARCHAR2", "40", "0", "0", "N", "10", "C", "'none'\n"},
            {"QTY", "NUMBER", "22", "5", "0", "Y", "0", std::nullopt, "0 "},
            {"NOTE", "VARCHAR2", "40", "0", "0", "Y", "40", "B", std::nullopt}};
}

namespace {

Row TemporaryTable(const std::string& name, const std::string& duration) {
    return {name, std::nullopt, "NO", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
            "N",  "NO",         std::nullopt, "Y", duration};
}

}  // namespace

Row OracleSessionTemporaryTable() { return TemporaryTable("SESSION_TMP", "SYS$SESSION"); }
Row OracleTransactionTemporaryTable() { return TemporaryTable("TXN_TMP", "SYS$TRANSACTION"); }

const char kViewTextWithBlankLine[] = "select NAME, QTY\nfrom ITEMS\n\nwhere QTY > 0";

}  // namespace hostile
