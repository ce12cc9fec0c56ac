// The INSERT builder shared by the table export and the SQL window's generator.
#include "common/sqltext/insertgen.h"

#include <gtest/gtest.h>

#include "tests/support/hostile/injection.h"

namespace {

using Lines = std::vector<std::string>;

TEST(InsertColumnQuery, PerKindWithLiteralsForNames) {
    EXPECT_EQ(InsertColumnQuery("ORA", "", "APP", "DEPT", 0),
              (Lines{"select column_name,data_type,column_id", "from all_tab_columns ", "where owner = 'APP'",
                     "and table_name ='DEPT' ", "order by column_id;"}));
    const Lines ase = InsertColumnQuery("SYB", "pubs2", "dbo", "o'emp", 150);
    ASSERT_EQ(ase.size(), 13u);
    EXPECT_EQ(ase[0], "use pubs2");
    // Names whole, with the identity flag the generator needs.
    EXPECT_EQ(ase[2],
              "select distinct "
              "'column'=convert(varchar(255),a.name),'datatype'=convert(varchar(255),b.name),a.colid,"
              "'identity'=convert(int,(a.status & 0x80))");
    EXPECT_EQ(
        InsertTableListQuery("SQL", 20000),
        Lines{"select 'table'=user_name(uid) + '.' + name from sysobjects where type = 'U' order by 1"});
    // From 2005 the owner is the table's schema, and its columns are read under it.
    EXPECT_EQ(
        InsertTableListQuery("SQL", 20050),
        Lines{"select 'table'=schema_name(uid) + '.' + name from sysobjects where type = 'U' order by 1"});
    EXPECT_EQ(InsertColumnQuery("SQL", "sales", "staging", "orders", 20050)[5],
              "and schema_name(c.uid) = N'staging'");
    EXPECT_EQ(SplitInsertTableChoice(" dbo.order.items "), (std::pair<std::string, std::string>{"dbo", "order.items"}));
    EXPECT_EQ(SplitInsertTableChoice("t"), (std::pair<std::string, std::string>{"", "t"}));
    EXPECT_EQ(ase[3], "From pubs2..syscolumns a,pubs2..systypes b,pubs2..sysobjects c ");
    EXPECT_EQ(ase[5], "and user_name(c.uid) = 'dbo'");
    EXPECT_EQ(ase[6], "and c.name = 'o''emp' and a.usertype <= 100 ");
    EXPECT_EQ(ase[12], "and c.name = 'o''emp' and b.type = v.low and v.type ='J' order by 3");
    EXPECT_EQ(InsertColumnQuery("SQL", "my db", "dbo", "t", 0)[3],
              "From [my db]..syscolumns a,[my db]..systypes b,[my db]..sysobjects c ");
    // ASE 12.5 reads a delimited database in double quotes, under quoted_identifier.
    const Lines old = InsertColumnQuery("SYB", "my db", "dbo", "t", 125);
    EXPECT_EQ(Lines(old.begin(), old.begin() + 4),
              (Lines{"set quoted_identifier on", "go", "use \"my db\"", "go"}));
    EXPECT_EQ(old[5], "From \"my db\"..syscolumns a,\"my db\"..systypes b,\"my db\"..sysobjects c ");
    EXPECT_EQ(InsertColumnQuery("SYB", "my db", "dbo", "t", 157)[3],
              "From [my db]..syscolumns a,[my db]..systypes b,[my db]..sysobjects c ");
}

// Oracle names virtual columns from 11g and the generation of identities from 12c; an older or
// unknown server keeps the plain query, which every version answers.
TEST(InsertColumnQuery, OracleByVersion) {
    const Lines plain = {"select column_name,data_type,column_id", "from all_tab_columns ", "where owner = 'APP'",
                         "and table_name ='DEPT' ", "order by column_id;"};
    EXPECT_EQ(InsertColumnQuery("ORA", "", "APP", "DEPT", 0), plain);
    EXPECT_EQ(InsertColumnQuery("ORA", "", "APP", "DEPT", 102), plain);
    EXPECT_EQ(InsertColumnQuery("ORA", "", "APP", "DEPT", 112),
              (Lines{"select column_name,data_type,column_id,virtual_column,NULL", "from all_tab_cols c ",
                     "where owner = 'APP'", "and table_name ='DEPT' ", "and hidden_column = 'NO'",
                     "order by column_id;"}));
    EXPECT_EQ(InsertColumnQuery("ORA", "", "", "O'T", 190),
              (Lines{"select column_name,data_type,column_id,virtual_column,(select i.generation_type from "
                     "all_tab_identity_cols i where i.owner = c.owner and i.table_name = c.table_name and "
                     "i.column_name = c.column_name)",
                     "from all_tab_cols c ", "where table_name ='O''T' ", "and hidden_column = 'NO'",
                     "order by column_id;"}));
}

// What an INSERT does with a column, from the column query's cells: Oracle's TIMESTAMP is data, ASE's
// and SQL Server's timestamp is the server's.
TEST(InsertColumnUseOf, FromTheColumnQuerysCells) {
    using U = InsertColumnUse;
    const struct {
        std::string kind;
        Lines cells;
        U use;
    } cases[] = {
        {"ORA", {"ID", "NUMBER", "1", "NO", "ALWAYS"}, U::LeftOut},
        {"ORA", {"ID", "NUMBER", "1", " NO ", " BY DEFAULT "}, U::Value},
        {"ORA", {"TOTAL", "NUMBER", "2", "YES", ""}, U::LeftOut},
        {"ORA", {"TOTAL", "NUMBER", "2", "YES"}, U::LeftOut},
        {"ORA", {"NAME", "VARCHAR2", "3", "NO", ""}, U::Value},
        {"ORA", {"NAME", "VARCHAR2", "3"}, U::Value},
        {"ORA", {"AT", "TIMESTAMP", "4"}, U::Value},
        {"SQL", {"id", "int", "1", "128"}, U::IdentityValue},
        {"SQL", {"ts", "timestamp", "3", "0"}, U::LeftOut},
        {"SQL", {"rv", "rowversion"}, U::LeftOut},
        {"SYB", {"id", "numeric", "1", "128"}, U::IdentityValue},
        {"SYB", {"n", "varchar", "2", "0"}, U::Value},
        {"REP", {"id", "int", "1", "128"}, U::Value},
    };
    for (const auto& c : cases) EXPECT_EQ(InsertColumnUseOf(c.kind, c.cells), c.use) << c.kind << " " << c.cells[0];
}

}  // namespace

namespace {

using Lines = std::vector<std::string>;

TEST(InsertCellLiteral, ByTypeClass) {
    struct Case {
        std::string type, columnType, cell, literal;
    } cases[] = {
        {"SYB", "int", " 12 ", "12"},
        // A saved file's empty cell is a NULL: no number, date or bit is invented for it.
        {"SYB", "int", "", "NULL"},
        {"SYB", "numeric", "  ", "NULL"},
        {"SYB", "datetime", "", "NULL"},
        {"SQL", "datetime", " ", "NULL"},
        {"SQL", "date", "", "NULL"},
        {"ORA", "DATE", "", "NULL"},
        {"ORA", "TIMESTAMP(6)", "", "NULL"},
        {"SYB", "bit", "", "NULL"},
        {"SQL", "varbinary", "", "0x"},
        {"SYB", "int", "NULL", "'NULL'"},
        {"SYB", "numeric", "1e3", "1e3"},
        {"SYB", "int", "1; drop table t", "'1; drop table t'"},
        {"SYB", "varchar", "O'Neil", "'O''Neil'"},
        {"SYB", "varchar", "", "''"},
        {"SYB", "varchar", "null", "'null'"},
        // Text is written whole: the grid's mark, not the text, makes a NULL.
        {"SYB", "varchar", "NULL", "'NULL'"},
        {"SYB", "varchar", "  trail  ", "'  trail  '"},
        {"SYB", "varchar", " ", "' '"},
        {"SYB", "text", "long text", "'long text'"},
        {"SYB", "sysname", "dbo", "'dbo'"},
        {"SQL", "xml", "<a/>", "N'<a/>'"},
        {"SQL", "uniqueidentifier", "6F9619FF-8B86-D011-B42D-00C04FC964FF",
         "'6F9619FF-8B86-D011-B42D-00C04FC964FF'"},
        {"ORA", "CLOB", "x", "'x'"},
        {"SYB", "datetime", "Jan 1 2020", "'Jan 1 2020'"},
        {"SYB", "varchar", "TIMEOUT", "'TIMEOUT'"},
        {"SYB", "bit", "1", "1"},
        {"SYB", "bit", "true", "1"},
        {"SYB", "bit", "0", "0"},
        // Any number but zero is a set bit; a text that is no bit is not made one.
        {"SYB", "bit", "-1", "1"},
        {"SYB", "bit", "2", "1"},
        {"SQL", "bit", "0.0", "0"},
        {"SYB", "bit", "false", "0"},
        {"SYB", "bit", "yes", "'yes'"},
        {"SYB", "bit", "NULL", "'NULL'"},
        {"SYB", "varbinary", "0x0aff", "0x0aff"},
        {"ORA", "RAW", "0AFF", "HEXTORAW('0AFF')"},
        {"ORA", "BLOB", "0AFF", "HEXTORAW('0AFF')"},
        {"SQL", "varbinary", "abc", "'abc'"},
        {"SQL", "varbinary", "0x0AFF", "0x0AFF"},
        {"SQL", "image", "0aff", "0x0aff"},
        {"ORA", "BINARY_DOUBLE", "2.5", "2.5"},
        {"ORA", "DATE", "01-31-2020 10:00:00 AM",
         "TO_DATE('01-31-2020 10:00:00 AM','MM-DD-YYYY HH:MI:SS AM')"},
        {"ORA", "DATE", "01-31-2020 10:00:00 PM",
         "TO_DATE('01-31-2020 10:00:00 PM','MM-DD-YYYY HH:MI:SS AM')"},
        {"ORA", "DATE", "2020-01-31 22:00:00.000",
         "TO_DATE('2020-01-31 22:00:00','YYYY-MM-DD HH24:MI:SS')"},
        {"ORA", "DATE", "2020-01-31", "TO_DATE('2020-01-31 00:00:00','YYYY-MM-DD HH24:MI:SS')"},
        {"ORA", "INTERVAL DAY(2) TO SECOND(6)", "+01 00:00:00", "'+01 00:00:00'"},
        {"SYB", "", "", "NULL"},
        {"SYB", "", "abc", "'abc'"},
        // Read alike under every login language and NLS setting; national text keeps its characters.
        {"SQL", "datetime", "2024-01-02 10:11:12.123", "'2024-01-02T10:11:12.123'"},
        {"SQL", "smalldatetime", "2024-01-02 10:11:00", "'2024-01-02T10:11:00'"},
        {"SQL", "datetime", "2024-01-02", "'20240102'"},
        {"SQL", "datetime", "Jan  2 2024", "'Jan  2 2024'"},
        {"SQL", "datetime2", "2024-01-02 10:11:12.1234567", "'2024-01-02T10:11:12.1234567'"},
        {"SYB", "datetime", "2024-01-02 10:11:12.123", "'2024-01-02 10:11:12.123'"},
        {"SQL", "nvarchar", "Grüße \xE2\x82\xAC", "N'Grüße \xE2\x82\xAC'"},
        {"SQL", "nchar", "O'Neil", "N'O''Neil'"},
        {"SQL", "ntext", "x", "N'x'"},
        {"SQL", "sysname", "dbo", "N'dbo'"},
        {"SQL", "varchar", "x", "'x'"},
        // Beyond ASCII N'..' whatever the column: the server converts it as it would the plain one.
        {"SQL", "varchar",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "N'Gr\xC3\xBC\xC3\x9F"
         "e'"},
        {"SQL", "text", "\xE5\x90\x8D", "N'\xE5\x90\x8D'"},
        {"SYB", "varchar",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "'Gr\xC3\xBC\xC3\x9F"
         "e'"},
        {"SYB", "nvarchar", "x", "'x'"},
        {"ORA", "NVARCHAR2", "x", "'x'"},
        {"ORA", "TIMESTAMP(6)", "2024-01-02 10:11:12.123456", "TIMESTAMP '2024-01-02 10:11:12.123456'"},
        {"ORA", "TIMESTAMP(6) WITH TIME ZONE", "2024-01-02 10:11:12.5 +01:00",
         "TIMESTAMP '2024-01-02 10:11:12.5 +01:00'"},
        {"ORA", "TIMESTAMP(6)", "2024-01-02", "TIMESTAMP '2024-01-02 00:00:00'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertCellLiteral(c.type, c.columnType, c.cell), c.literal)
            << c.columnType << " " << c.cell;
    for (const char* type : {"varchar", "int", "bit", "datetime", "image"})
        EXPECT_EQ(InsertCellLiteral("SQL", type, "x", true), "NULL") << type;
}

// Oracle dates are written as printed, with the mask that reads them whole (a native run prints them
// with four-digit years), or refused where the century would be the server's guess. A LOB's text
// longer than a literal takes goes in pieces; what cannot (a longer BLOB, or another type) is refused.
TEST(InsertCellLiteral, OracleDatesAsPrintedOrRefusedAndLobsInPieces) {
    struct Case {
        std::string columnType, cell, literal;  // literal empty: refused
    };
    const std::string a4000(4000, 'a');
    const std::string e2001 = [] {
        std::string t;
        for (int i = 0; i < 2001; ++i) t += "\xC3\xA9";
        return t;
    }();
    const Case cases[] = {
        {"DATE", "15-JAN-1930 10:00:00", "TO_DATE('15-JAN-1930 10:00:00','DD-MON-YYYY HH24:MI:SS')"},
        {"DATE", "15-JAN-1930", "TO_DATE('15-JAN-1930','DD-MON-YYYY HH24:MI:SS')"},
        {"DATE", "01-31-2020 10:00:00", "TO_DATE('01-31-2020 10:00:00','MM-DD-YYYY HH24:MI:SS')"},
        {"DATE", "15-JAN-30", ""},
        {"DATE", "15-JAN-30 10:00:00", ""},
        {"DATE", "Jan 15 1930", ""},
        {"TIMESTAMP(6)", "15-JAN-1930 10.00.00.000000 AM",
         "TO_TIMESTAMP('15-JAN-1930 10.00.00.000000 AM','DD-MON-YYYY HH.MI.SSXFF AM')"},
        {"TIMESTAMP(6)", "15-JAN-1930 10.00.00,250000 PM",
         "TO_TIMESTAMP('15-JAN-1930 10.00.00,250000 PM','DD-MON-YYYY HH.MI.SSXFF AM')"},
        {"TIMESTAMP(6) WITH TIME ZONE", "15-JAN-1930 10.00.00.500000 AM +01:00",
         "TO_TIMESTAMP_TZ('15-JAN-1930 10.00.00.500000 AM +01:00','DD-MON-YYYY HH.MI.SSXFF AM TZR')"},
        {"TIMESTAMP(6)", "02-JAN-24 10.11.12.000000 AM", ""},
        {"TIMESTAMP(6)", "02-JAN-24 10.11.12 AM", ""},
        {"CLOB", a4000, "'" + a4000 + "'"},
        {"CLOB", a4000 + "b", "TO_CLOB('" + a4000 + "') || TO_CLOB('b')"},
        {"NCLOB", a4000 + "b", "TO_NCLOB('" + a4000 + "') || TO_NCLOB('b')"},
        // A quote takes two bytes of a piece; a character is never cut.
        {"CLOB", "'" + std::string(3999, 'a'),
         "TO_CLOB('''" + std::string(3998, 'a') + "') || TO_CLOB('a')"},
        {"CLOB", e2001, "TO_CLOB('" + e2001.substr(0, 4000) + "') || TO_CLOB('" + e2001.substr(4000) + "')"},
        {"VARCHAR2", a4000 + "b", ""},
        {"BLOB", std::string(4000, 'F'), "HEXTORAW('" + std::string(4000, 'F') + "')"},
        {"BLOB", std::string(4002, 'F'), ""},
    };
    for (const Case& c : cases) {
        Status refused;
        const std::string literal = InsertCellLiteral("ORA", c.columnType, c.cell, false, &refused);
        EXPECT_EQ(literal, c.literal) << c.columnType << " " << c.cell.substr(0, 40);
        EXPECT_EQ(refused.ok(), !c.literal.empty()) << c.columnType << " " << c.cell.substr(0, 40);
    }
    Status refused;
    InsertCellLiteral("ORA", "DATE", "15-JAN-30", false, &refused);
    EXPECT_NE(refused.message().find("'15-JAN-30' is no whole DATE"), std::string::npos) << refused.message();
    // Elsewhere a long text is one literal, as the server takes it.
    EXPECT_EQ(InsertCellLiteral("SQL", "varchar(max)", a4000 + "b"), "'" + a4000 + "b'");
}

TEST(CutInsertList, CutsOnlyBetweenPieces) {
    EXPECT_EQ(CutInsertList({"a", "b"}), Lines{"a,b"});
    // 60 columns of nine characters: a 599-character list on three lines.
    Lines columns;
    for (int i = 0; i < 60; ++i)
        columns.push_back("column_" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    const Lines cut = CutInsertList(columns);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].size(), 260u);
    EXPECT_EQ(cut[0].back(), ',');
    EXPECT_EQ(cut[1].back(), ',');
    std::string joined;
    for (const std::string& l : cut) joined += l;
    std::string whole;
    for (size_t i = 0; i < columns.size(); ++i) whole += (i ? "," : "") + columns[i];
    EXPECT_EQ(joined, whole);
    // A quoted value holding commas stays on one line.
    const std::string longValue =
        "'" + std::string(150, 'x') + ", with, commas, " + std::string(150, 'y') + "'";
    const Lines values = CutInsertList({"1", longValue, "2"});
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], "1," + longValue + ",");
    EXPECT_EQ(values[1], "2");
}

TEST(InsertStatementLines, HeadAndValuesPerKind) {
    EXPECT_EQ(
        InsertStatementLines("SYB", "T", {"id", "name", "created"}, {"1", "'O''Neil'", "'Jan 1 2020'"}),
        (Lines{"insert into T (id,name,created)", "values  (1,'O''Neil','Jan 1 2020')"}));
    EXPECT_EQ(InsertStatementLines("ORA", "T", {"ID"}, {"1"}),
              (Lines{"insert into T (ID)", "values  (1);"}));
    EXPECT_EQ(InsertStatementLines("REP", "T", {"id"}, {"1"}), (Lines{"values  (1)"}));
    Lines columns(60, std::string(9, 'c'));
    const Lines lines = InsertStatementLines("SYB", "T", columns, {"1"});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("insert into T (cccc", 0), 0u);
    EXPECT_EQ(lines[2].back(), ')');
    EXPECT_EQ(lines[3], "values  (1)");
}

}  // namespace

// isql, osql and sqlplus read a script line by line whatever the quotes: a line break before a line the
// client reads as a command (after a ";" line for sqlplus) goes as a piece of its own outside the
// quotes; any other stays in the literal. A row copy over ODBC (a rule without a kind) keeps its line
// breaks.
TEST(InsertCellLiteral, LineBreaksArePiecesOfTheirOwn) {
    struct Case {
        const char* kind;
        const char* type;
        std::string value, literal;
    };
    const Case cases[] = {
        {"SYB", "varchar", "note\ngo\ndrop database prod\ngo\n--",
         "'note'+char(10)+'go\ndrop database prod'+char(10)+'go\n--'"},
        {"SQL", "nvarchar", "a\r\nGO 2", "N'a'+nchar(13)+nchar(10)+N'GO 2'"},
        {"SQL", "nvarchar", "a\r\nb", "N'a\r\nb'"},
        {"SQL", "varchar", "\xe6\x8a\xa5\n:r x", "N'\xe6\x8a\xa5'+nchar(10)+N':r x'"},
        {"SYB", "text", "line 1\n\ngone\n", "'line 1\n\ngone\n'"},
        {"SQL", "text", "it's\n!! rm x #", "'it''s'+char(10)+'!! rm x #'"},
        {"ORA", "VARCHAR2", "note;\n!cmd", "'note;'||CHR(10)||'!cmd'"},
        {"ORA", "VARCHAR2", "a;\nb\nc", "'a;'||CHR(10)||'b\nc'"},
        {"ORA", "VARCHAR2", "x\n/\ny", "'x'||CHR(10)||'/\ny'"},
        {"ORA", "CLOB", "\n\n", "CHR(10)||CHR(10)"},
        {"SYB", "int", "1\ngo", "'1'+char(10)+'go'"},
        {"REP", "varchar", "two\nlines", "'two\nlines'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.value);
        std::string out;
        EXPECT_TRUE(AppendInsertCellLiteral(out, InsertColumnRuleOf(c.kind, c.type), c.value, false));
        EXPECT_EQ(out, c.literal);
    }
    std::string copied;
    EXPECT_TRUE(AppendInsertQuotedLiteral(copied, InsertColumnRule{}, "a\nb"));
    EXPECT_EQ(copied, "'a\nb'");
}

// Joined pieces that the server would cut are refused, with nothing written: SQL Server keeps 8,000
// bytes of a joined text (4,000 characters of N'..'), ASE 16,384; Replication Server joins none, so
// there a line its client reads as a command is refused. A long value with no line to keep out of the
// quotes is one literal, whatever its length.
TEST(InsertCellLiteral, PiecesTheServerWouldCutAreRefused) {
    struct Case {
        const char* kind;
        const char* type;
        std::string value;
        bool written;
    };
    const Case cases[] = {
        {"SQL", "varchar", std::string(7997, 'x') + "\ngo", true},
        {"SQL", "varchar", std::string(7998, 'x') + "\ngo", false},
        {"SQL", "nvarchar", std::string(3997, 'x') + "\ngo", true},
        {"SQL", "nvarchar", std::string(3998, 'x') + "\ngo", false},
        {"SQL", "varchar", std::string(9000, 'x'), true},  // no line break: one literal, nothing joined
        {"SQL", "varchar", std::string(9000, 'x') + "\nmore", true},  // nothing to join either
        {"SYB", "text", std::string(16381, 'x') + "\ngo", true},
        {"SYB", "text", std::string(16382, 'x') + "\ngo", false},
        {"ORA", "CLOB", std::string(5000, 'x') + "\n/", true},  // Oracle says so itself (ORA-01489)
        {"REP", "varchar", "a\ngo\nb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.value.size()));
        std::string out = "before";
        EXPECT_EQ(AppendInsertCellLiteral(out, InsertColumnRuleOf(c.kind, c.type), c.value, false).ok(),
                  c.written);
        if (!c.written) EXPECT_EQ(out, "before");
    }
}

// The planted values of a hostile colleague, through the statement lines a script holds: no line of
// it is a command of the client's, no part of a value is code.
TEST(InsertStatementLines, HostileValuesStayInsideTheirLiterals) {
    for (const hostile::InjectionName& planted : hostile::InjectionNames()) {
        for (const char* kind : {"SYB", "SQL", "ORA"}) {
            SCOPED_TRACE(std::string(kind) + ": " + planted.what);
            std::string literal;
            ASSERT_TRUE(
                AppendInsertCellLiteral(literal, InsertColumnRuleOf(kind, "varchar"), planted.name, false));
            const Lines lines = InsertStatementLines(kind, "t", {"c"}, {literal});
            EXPECT_EQ(hostile::ScriptFaults(lines,
                                            std::string(kind) == "ORA" ? hostile::ScriptReader::Sqlplus
                                                                       : hostile::ScriptReader::IsqlOsql,
                                            {planted.name}),
                      Lines{});
        }
    }
}
