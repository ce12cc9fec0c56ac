// Literals by type class, batch frames, failed-file names, connection forms, the batch text and the
// elapsed-time text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/transfer/columnreaders.h"
#include "common/transfer/dblists.h"
#include "common/transfer/odbctransfer.h"
#include "common/transfer/rowtransfer.h"
#include "platform/files/files.h"
#include "tests/support/tempdir.h"

namespace {

using M = TransferMember;

struct QuoteCase {
    M member;
    const char* kind;
    const char* cls;
    OdbcValue value;
    const char* expected;  // nullptr: the value cannot be written
};

const QuoteCase kQuotes[] = {
    {M::Rebuild, "SYB", "STRING", "O'Brien", "'O''Brien',"},
    {M::Rebuild, "SYB", "STRING", "", "'',"},
    {M::Rebuild, "SYB", "STRING", "NULL", "'NULL',"},
    {M::Rebuild, "SYB", "STRING", std::nullopt, "NULL,"},
    {M::Rebuild, "SYB", "STRING", "  a~b^c\r\nd ", "'  a~b^c\r\nd ',"},
    {M::Rebuild, "SYB", "NUMBER", "", "null,"},
    {M::Rebuild, "SYB", "NUMBER", "-12.5e3", "-12.5e3,"},
    {M::Rebuild, "SYB", "NUMBER", "1; drop table t", nullptr},
    {M::Rebuild, "SYB", "IDENTITY", "abc", nullptr},
    {M::Rebuild, "SYB", "TIMESTAMP", "0x0001", "null,"},
    {M::Rebuild, "SYB", "BIT", "TRUE", "1,"},
    {M::Rebuild, "SYB", "BIT", "1", "1,"},
    {M::Rebuild, "SYB", "BIT", "0", "0,"},
    // An empty date is none: '' would be stored as 1900-01-01.
    {M::Rebuild, "SYB", "DATE", "", "null,"},
    {M::Rebuild, "SQL", "DATE", "  ", "null,"},
    {M::Etl, "SYB", "BIT", "", "null,"},
    {M::Migration, "SYBASE", "BIT", " ", "null,"},
    // Dates in the form every language and date setting reads alike.
    {M::Rebuild, "SYB", "DATE", "2026-01-02 10:11:12.000", "'20260102 10:11:12.000',"},
    {M::Rebuild, "SYB", "TEXT", "it's", "'it''s',"},
    {M::Rebuild, "SYB", "IMAGE", "0A0b", "0x0A0b,"},
    {M::Rebuild, "SYB", "IMAGE", "zz", nullptr},
    {M::Migration, "ORACLE", "BIT", "1", "'1',"},
    // An Oracle column of no known type takes every instant through the conversion that carries it.
    {M::Migration, "ORACLE", "DATE", "2026-01-02 10:11:12.000",
     "TO_TIMESTAMP_TZ('2026-01-02 10:11:12.000','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM'),"},
    {M::Etl, "SYB", "NUMBER", " 1,234,567 ", "1234567,"},
    {M::Etl, "ORA", "DATE", "2026-01-02 10:11:12.5",
     "TO_TIMESTAMP_TZ('2026-01-02 10:11:12.5','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM'),"},
    {M::Migration, "PostgreSQL", "BIT", "true", "'1',"},
    {M::Migration, "ORACLE", "DATE", "2026-01-02 10:11:12",
     "TO_TIMESTAMP_TZ('2026-01-02 10:11:12.0','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM'),"},
    {M::Migration, "ORACLE", "IMAGE", "0x0aFF", "HEXTORAW('0aFF'),"},
    {M::Migration, "SQLSERVER", "IMAGE", "0aFF", "0x0aFF,"},
    {M::Migration, "SYBASE", "BIT", "TRUE", "1,"},
    {M::Migration, "SYBASE", "BIT", "1", "1,"},
    {M::Migration, "SYBASE", "STRING", "NULL", "'NULL',"},
    {M::Migration, "SYBASE", "STRING", std::nullopt, "NULL,"},
    {M::Migration, "SYBASE", "NUMBER", "12x", nullptr},
    // One literal, line breaks inside: a chain of pieces is cut at 8000 bytes by SQL Server.
    {M::Migration, "SYBASE", "STRING", "it's\r\nx", "'it''s\r\nx',"},
    {M::Migration, "ORACLE", "STRING", "\na", "'\na',"},
    {M::Migration, "SQLSERVER", "TEXT", "a\rb\nc", "'a\rb\nc',"},
    // A float's negative zero, NaN and infinities in the kind's own forms, or refused.
    {M::Migration, "SYBASE", "NUMBER", "-0", "-0e0,"},
    {M::Migration, "SQLSERVER", "NUMBER", "-0.0", "-0e0,"},
    {M::Migration, "ORACLE", "NUMBER", "-0", "TO_BINARY_DOUBLE('-0'),"},
    {M::Migration, "PostgreSQL", "NUMBER", "-0", "'-0',"},
    {M::Migration, "PostgreSQL", "NUMBER", "NaN", "'NaN',"},
    {M::Migration, "PostgreSQL", "NUMBER", "Infinity", "'Infinity',"},
    {M::Migration, "PostgreSQL", "NUMBER", "-Infinity", "'-Infinity',"},
    {M::Migration, "ORACLE", "NUMBER", "Nan", "TO_BINARY_DOUBLE('NaN'),"},
    {M::Migration, "ORACLE", "NUMBER", "-Inf", "TO_BINARY_DOUBLE('-INF'),"},
    {M::Migration, "SQLSERVER", "NUMBER", "NaN", nullptr},
    {M::Migration, "SYBASE", "NUMBER", "Infinity", nullptr},
    {M::Migration, "generic", "NUMBER", "-inf", nullptr},
    {M::Migration, "SYBASE", "NUMBER", "0", "0,"},
    {M::Migration, "SYBASE", "NUMBER", "-0.5", "-0.5,"},
    // SQL Server: text beyond ASCII as N'..', dates in the form every login language reads alike.
    {M::Rebuild, "SQL", "STRING",
     "Gr\xC3\xBC\xC3\x9F"
     "e",
     "N'Gr\xC3\xBC\xC3\x9F"
     "e',"},
    {M::Migration, "SQLSERVER", "STRING", "\xE5\x90\x8D\r\nx", "N'\xE5\x90\x8D\r\nx',"},
    {M::Rebuild, "SQL", "STRING", "plain", "'plain',"},
    {M::Rebuild, "SYB", "STRING",
     "Gr\xC3\xBC\xC3\x9F"
     "e",
     "'Gr\xC3\xBC\xC3\x9F"
     "e',"},
    {M::Rebuild, "SQL", "DATE", "2026-01-02 10:11:12.000", "'2026-01-02T10:11:12.000',"},
    {M::Migration, "SQLSERVER", "DATE", "2026-01-02", "'20260102',"},
    {M::Etl, "SQL", "DATE", " 2026-01-02 10:11:12 ", "'2026-01-02T10:11:12',"},
    // A date the reader cannot read is not left to the server's language to guess.
    {M::Rebuild, "SQL", "DATE", "Jan  2 2026", nullptr},
};

TEST(QuoteValueByTypeTest, LiteralsByClass) {
    for (const QuoteCase& c : kQuotes) {
        QuoteOptions options;
        options.member = c.member;
        options.targetKind = c.kind;
        std::string literal;
        const Status s = QuoteValueByType(c.value, c.cls, ",", options, literal);
        if (c.expected) {
            EXPECT_TRUE(s.ok()) << c.cls << " " << c.value.value_or("<null>") << ": " << s.message();
            EXPECT_EQ(literal, c.expected) << c.cls;
        } else {
            EXPECT_FALSE(s.ok()) << c.cls << " " << c.value.value_or("<null>");
        }
    }
}

struct SharedCase {
    M member;
    const char* kind;  // the target's
    const char* type;  // the source column's
    OdbcValue value;
    const char* text;  // the text form's literal; nullptr: the row cannot be written
    OdbcValue array;   // what the parameter-array sender binds
};

const std::string kBytes("\x00\xff\r\n", 4);

// A value by the one classification, in both senders' forms: binary data as each target kind's own
// literal and as its bytes, money as a number, the row version left to the server, TIMESTAMP(n) a date.
const SharedCase kShared[] = {
    {M::Migration, "SYBASE", "SMALLMONEY", "12.5000", "12.5000", "12.5000"},
    {M::Etl, "SQL", "MONEY", " 1,234.50 ", "1234.50", "1234.50"},
    {M::Rebuild, "SYB", "VARBINARY", "00FF0D0A", "0x00FF0D0A", kBytes},
    {M::Rebuild, "SYB", "IMAGE", "0x00ff0d0a", "0x00ff0d0a", kBytes},
    {M::Migration, "SQLSERVER", "BINARY", "", "0x", ""},
    {M::Migration, "ORACLE", "RAW", "00ff0d0a", "HEXTORAW('00ff0d0a')", kBytes},
    {M::Etl, "ORA", "BLOB", "00FF0D0A", "HEXTORAW('00FF0D0A')", kBytes},
    {M::Migration, "PostgreSQL", "BYTEA", "\\x00ff0d0a", "decode('00ff0d0a','hex')", kBytes},
    {M::Etl, "generic", "BLOB", "00ff0d0a", "X'00ff0d0a'", kBytes},
    {M::Migration, "SYBASE", "VARBINARY", std::nullopt, "NULL", std::nullopt},
    {M::Rebuild, "SYB", "IMAGE", "zz", nullptr, std::nullopt},
    {M::Rebuild, "SYB", "IMAGE", "0x0ff", nullptr, std::nullopt},
    {M::Migration, "SQLSERVER", "ROWVERSION", "0x00000000000007D1", "null", std::nullopt},
    {M::Rebuild, "SYB", "TIMESTAMP", "0x0001", "null", std::nullopt},
    // An empty value of a class other than text is none in both forms.
    {M::Migration, "SQLSERVER", "DATETIME", "", "null", std::nullopt},
    {M::Etl, "SYB", "BIT", " ", "null", std::nullopt},
    {M::Migration, "SYBASE", "TIMESTAMP(6)", "2026-01-02 10:11:12.123456", "'20260102 10:11:12.123456'",
     "20260102 10:11:12.123456"},
    {M::Migration, "ORACLE", "TIMESTAMP(6)", "2026-01-02 10:11:12.123456",
     "TO_TIMESTAMP_TZ('2026-01-02 10:11:12.123456','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM')",
     "2026-01-02 10:11:12.123456"},
};

TEST(SharedClassificationTest, TextAndArrayFormsByKindAndType) {
    for (const SharedCase& c : kShared) {
        const std::string what = std::string(c.kind) + " " + c.type + " " + c.value.value_or("<null>");
        const std::string cls = TransferColumnClass(c.type, c.type, 0);
        QuoteOptions q;
        q.member = c.member;
        q.targetKind = c.kind;
        std::string literal;
        const Status s = QuoteValueByType(c.value, cls, "", q, literal);
        if (!c.text) {
            EXPECT_FALSE(s.ok()) << what;
            continue;
        }
        ASSERT_TRUE(s.ok()) << what << ": " << s.message();
        EXPECT_EQ(literal, c.text) << what;
        TransferTableShape shape;
        shape.table = "t";
        shape.classes = {cls};
        OdbcRow bound;
        ASSERT_TRUE(ArrayRowValues(shape, {c.value}, q, bound).ok()) << what;
        EXPECT_EQ(bound, OdbcRow{c.array}) << what;
    }
}

// A column type of this name alone.
ColumnType TypeNamed(const char* base) {
    ColumnType type;
    type.base = base;
    return type;
}

// The array sender marks an Oracle date column with the conversion its type needs, and binds the
// instant the text form writes: a DATE whole seconds, a TIMESTAMP(3) its fraction.
TEST(ArrayInsertTest, OracleDateColumnsTakeTheirTypesConversion) {
    TransferTableShape shape;
    shape.owner = "SCOTT";
    shape.table = "EMP";
    shape.columns = {"EMPNO", "HIREDATE", "LEFTAT"};
    shape.classes = {"NUMBER", "DATE", "DATE"};
    shape.domains = {
        {}, CatalogueDomain("ORA", TypeNamed("DATE")), CatalogueDomain("ORA", TypeNamed("TIMESTAMP(3)"))};
    QuoteOptions q;
    q.member = M::Migration;
    q.targetKind = "ORA";
    std::string sql;
    ASSERT_TRUE(ArrayInsertSql(shape, "ORA", q, sql).ok());
    EXPECT_EQ(sql,
              "insert into SCOTT.EMP (EMPNO,HIREDATE,LEFTAT) values (?,TO_DATE(?,'YYYY-MM-DD HH24:MI:SS'),"
              "TO_TIMESTAMP(?,'YYYY-MM-DD HH24:MI:SS.FF'))");
    const OdbcRow row = {OdbcValue("7"), OdbcValue("2004-01-02 03:04:05.000"),
                         OdbcValue("2004-01-02 03:04:05.12")};
    OdbcRow bound;
    ASSERT_TRUE(ArrayRowValues(shape, row, q, bound).ok());
    EXPECT_EQ(bound, (OdbcRow{OdbcValue("7"), OdbcValue("2004-01-02 03:04:05"),
                              OdbcValue("2004-01-02 03:04:05.12")}));
    RowStatement st;
    ASSERT_TRUE(BuildRowStatement(shape, "ORA", row, q, st).ok());
    EXPECT_EQ(st.values,
              "7,TO_DATE('2004-01-02 03:04:05','YYYY-MM-DD HH24:MI:SS'),"
              "TO_TIMESTAMP('2004-01-02 03:04:05.12','YYYY-MM-DD HH24:MI:SS.FF'))");
    // A fraction an Oracle DATE would drop fails the row in both forms.
    const OdbcRow finer = {OdbcValue("7"), OdbcValue("2004-01-02 03:04:05.120"), std::nullopt};
    EXPECT_EQ(
        ArrayRowValues(shape, finer, q, bound).message(),
        "column HIREDATE: the value '2004-01-02 03:04:05.120' holds a finer fraction of a second than "
        "DATE keeps");
    EXPECT_FALSE(BuildRowStatement(shape, "ORA", finer, q, st).ok());
    q.targetKind = "SQL";
    ASSERT_TRUE(ArrayInsertSql(shape, "SQL", q, sql).ok());
    EXPECT_EQ(sql, "insert into SCOTT.EMP (EMPNO,HIREDATE,LEFTAT) values (?,?,?)");
}

// The text sender writes an Oracle instant through its column's conversion, never one picked by the
// value: each literal is the array sender's marker around the text it binds, whatever the column (a
// TIMESTAMP given whole seconds, a zone's column given none, a column of no known type).
TEST(ArrayInsertTest, TheTextFormWritesWhatTheArraysBind) {
    TransferTableShape shape;
    shape.table = "T";
    shape.columns = {"AT_DATE", "AT_STAMP", "AT_ZONE", "AT_ANY"};
    shape.classes = {"DATE", "DATE", "DATE", "DATE"};
    shape.domains = {CatalogueDomain("ORA", TypeNamed("DATE")), CatalogueDomain("ORA", TypeNamed("TIMESTAMP(3)")),
                     CatalogueDomain("ORA", TypeNamed("TIMESTAMP(6) WITH TIME ZONE")), {}};
    QuoteOptions q;
    q.member = M::Migration;
    q.targetKind = "ORA";
    const std::vector<OdbcRow> rows = {
        {OdbcValue("2004-01-02 03:04:05"), OdbcValue("2004-01-02 03:04:05"), OdbcValue("2004-01-02 03:04:05"),
         OdbcValue("2004-01-02 03:04:05")},
        {OdbcValue("1999-12-31"), OdbcValue("2004-01-02 03:04:05.125"),
         OdbcValue("2004-01-02 03:04:05.5+05:45"), OdbcValue("2004-01-02 03:04:05.5-03:30")},
    };
    std::string sql;
    ASSERT_TRUE(ArrayInsertSql(shape, "ORA", q, sql).ok());
    const std::string markers = sql.substr(sql.find("values (") + 8);
    for (const OdbcRow& row : rows) {
        SCOPED_TRACE(*row[1]);
        OdbcRow bound;
        ASSERT_TRUE(ArrayRowValues(shape, row, q, bound).ok());
        std::string expected;
        size_t at = 0;
        for (const OdbcValue& value : bound) {
            const size_t mark = markers.find('?', at);
            ASSERT_NE(mark, std::string::npos);
            expected += markers.substr(at, mark - at) + QuotedStr(*value);
            at = mark + 1;
        }
        expected += markers.substr(at);
        RowStatement st;
        ASSERT_TRUE(BuildRowStatement(shape, "ORA", row, q, st).ok());
        EXPECT_EQ(st.values, expected);
    }
    RowStatement st;
    ASSERT_TRUE(BuildRowStatement(shape, "ORA", rows[0], q, st).ok());
    EXPECT_EQ(st.values,
              "TO_DATE('2004-01-02 03:04:05','YYYY-MM-DD HH24:MI:SS'),"
              "TO_TIMESTAMP('2004-01-02 03:04:05.0','YYYY-MM-DD HH24:MI:SS.FF'),"
              "TO_TIMESTAMP_TZ('2004-01-02 03:04:05.0','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM'),"
              "TO_TIMESTAMP_TZ('2004-01-02 03:04:05.0','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM'))");
}

TEST(FrameBatchTest, TsqlFrameNotesEveryRowsFailure) {
    FrameOptions options;
    options.table = "t1";
    options.owner = "fred";
    options.identity = true;
    const std::vector<RowStatement> rows = {{"insert into fred.t1 (a) values (", "1)"},
                                            {"insert into fred.t1 (a) values (", "2)"}};
    EXPECT_EQ(FrameBatch("SYB", rows, options),
              (std::vector<std::string>{
                  "set quoted_identifier off", "set string_rtruncation on", "setuser 'fred'",
                  "set identity_insert t1 on", "declare @sts int", "select @sts = 0", "begin tran xx",
                  "insert into fred.t1 (a) values (", "1) if @@error != 0 select @sts = 1",
                  "insert into fred.t1 (a) values (", "2) if @@error != 0 select @sts = 1", "if (@sts=0) ",
                  "    commit tran xx ", "else ", "    rollback tran xx ", "setuser"}));
    EXPECT_EQ(RetryBatch("SYB", rows[1], options),
              (std::vector<std::string>{"set string_rtruncation on", "setuser 'fred'",
                                        "set identity_insert t1 on", "insert into fred.t1 (a) values (",
                                        "2)", "setuser"}));
}

// The table "order" of `owner`: a number and a column whose name holds a blank.
TransferTableShape OrderShape(const std::string& owner) {
    TransferTableShape t;
    t.owner = owner;
    t.table = "order";
    t.columns = {"id", "my name"};
    t.classes = {"NUMBER", "STRING"};
    return t;
}

// An ASE 12.5 target reads a name in double quotes only under quoted_identifier: the INSERT names
// it so and the frame and the retry set the setting on in place of off; plain names keep the frame.
TEST(FrameBatchTest, NamesInTheFormOfTheTargetsVersion) {
    using Lines = std::vector<std::string>;
    TransferTableShape t = OrderShape("user");
    QuoteOptions q;
    q.targetKind = "SYB";
    q.targetVersion = 125;
    RowStatement st;
    ASSERT_TRUE(BuildRowStatement(t, "SYB", {"1", "say \"x\""}, q, st).ok());
    EXPECT_EQ(st.header, "insert into \"user\".\"order\" (id,\"my name\") values (");
    EXPECT_EQ(st.values, "1,'say \"x\"')");
    FrameOptions options;
    options.version = 125;
    options.table = "order";
    options.identity = true;
    const std::vector<std::string> frame = FrameBatch("SYB", {st}, options);
    ASSERT_GE(frame.size(), 3u);
    EXPECT_EQ(Lines(frame.begin(), frame.begin() + 3),
              (Lines{"set quoted_identifier on", "set string_rtruncation on",
                     "set identity_insert \"order\" on"}));
    EXPECT_EQ(RetryBatch("SYB", st, options),
              (Lines{"set quoted_identifier on", "set string_rtruncation on",
                     "set identity_insert \"order\" on", st.header, st.values}));
    std::string sql;
    ASSERT_TRUE(ArrayInsertSql(t, "SYB", q, sql).ok());
    EXPECT_EQ(sql, "insert into \"user\".\"order\" (id,\"my name\") values (?,?)");
    q.targetVersion = 157;
    ASSERT_TRUE(BuildRowStatement(t, "SYB", {"1", "x"}, q, st).ok());
    EXPECT_EQ(st.header, "insert into [user].[order] (id,[my name]) values (");
    options.version = 157;
    EXPECT_EQ(FrameBatch("SYB", {st}, options).front(), "set quoted_identifier off");
    t.owner = "dbo";
    t.table = "orders";
    t.columns = {"id", "name"};
    q.targetVersion = 125;
    options.version = 125;
    options.table = "orders";
    ASSERT_TRUE(BuildRowStatement(t, "SYB", {"1", "x"}, q, st).ok());
    EXPECT_EQ(FrameBatch("SYB", {st}, options).front(), "set quoted_identifier off");
}

TEST(FrameBatchTest, OracleBlockAndGenericStatements) {
    FrameOptions options;
    options.table = "T";
    const std::vector<RowStatement> rows = {{"insert into T values(", "1)"}};
    EXPECT_EQ(FrameBatch("ORA", rows, options),
              (std::vector<std::string>{"begin", "insert into T values(", "1);", "commit;", "exception",
                                        "    when others then rollback; raise;", "end;"}));
    EXPECT_EQ(FrameBatch("PostgreSQL", rows, options),
              (std::vector<std::string>{"insert into T values(", "1)"}));
    options.owner = "dbo";
    EXPECT_EQ(FrameBatch("SQL", {}, options).size(), 8u);  // no setuser for dbo
}

TEST(RowStatementTest, HeadersAndRowsThatCannotBeWritten) {
    TransferTableShape t = OrderShape("dbo");
    QuoteOptions q;
    RowStatement st;
    // Every INSERT names its columns; a left-out one is neither named nor given a value.
    ASSERT_TRUE(BuildRowStatement(t, "SYB", {"1", "x"}, q, st).ok());
    EXPECT_EQ(st.header, "insert into dbo.[order] (id,[my name]) values (");
    EXPECT_EQ(st.values, "1,'x')");
    t.leftOut = {true, false};
    ASSERT_TRUE(BuildRowStatement(t, "SYB", {"1", "x"}, q, st).ok());
    EXPECT_EQ(st.header, "insert into dbo.[order] ([my name]) values (");
    EXPECT_EQ(st.values, "'x')");
    t.leftOut.clear();
    const Status fields = BuildRowStatement(t, "SYB", {"1", "x", "y"}, q, st);
    EXPECT_EQ(fields.message(), "the row has 3 values for 2 columns");
    const Status number = BuildRowStatement(t, "SYB", {"1x", "x"}, q, st);
    EXPECT_EQ(number.message(), "column id: the value '1x' is not a number");
}

// A target of no listed kind: reserved words, names it would not take bare and names its folding
// would change are quoted; plain lower-case names stay bare.
TEST(RowStatementTest, GenericTargetsQuoteReservedWords) {
    TransferTableShape t;
    t.owner = "user";
    t.table = "order";
    t.columns = {"select", "key", "desc", "id", "a#b", "Mixed Case", "say\"x"};
    t.classes = {"STRING", "STRING", "STRING", "NUMBER", "STRING", "STRING", "STRING"};
    RowStatement st;
    ASSERT_TRUE(
        BuildRowStatement(t, "generic", {"a", "b", "c", "1", "d", "e", "f"}, QuoteOptions{}, st).ok());
    EXPECT_EQ(st.header,
              "insert into \"user\".\"order\" (\"select\",\"key\",\"desc\",id,\"a#b\","
              "\"Mixed Case\",\"say\"\"x\") values (");
    EXPECT_EQ(TargetIdentifier("PostgreSQL", "people"), "people");
    // A capital would be folded away: the name goes quoted, so the table found is this one.
    EXPECT_EQ(TargetIdentifier("PostgreSQL", "MixedCase"), "\"MixedCase\"");
    EXPECT_EQ(TargetIdentifier("generic", "ORDERS"), "\"ORDERS\"");
    EXPECT_EQ(TargetIdentifier("SYB", "order"), "[order]");
}

TEST(TargetAnswerTest, ErrorLines) {
    EXPECT_TRUE(IsTargetErrorLine("Login failed"));
    EXPECT_TRUE(IsTargetErrorLine("ORA-00001: unique constraint"));
    EXPECT_TRUE(IsTargetErrorLine("x Error: 21 > y"));
    EXPECT_TRUE(IsTargetErrorLine("The log is almost full"));
    EXPECT_FALSE(IsTargetErrorLine("Changed database context to 'x'."));
}

TEST(FailedFileNamesTest, NumbersPastExistingFilesAndKeepsOneComponent) {
    TempDir dir("velmora-transfer-");
    ASSERT_TRUE(WriteTextLines(dir.path() + "/t1.Failed.1", {"x"}).ok());
    ASSERT_TRUE(WriteTextLines(dir.path() + "/t1.Failed.7.err", {"x"}).ok());
    FailedFileNames names(dir.path());
    EXPECT_EQ(names.Next("t1"), "t1.Failed.8");
    EXPECT_EQ(names.Next("t1"), "t1.Failed.9");
    EXPECT_EQ(names.Next("../a/b"), ".._a_b.Failed.1");
    ASSERT_TRUE(
        SaveFailedStatement(names.Path("t1.Failed.8"), {"insert", "values"}, {"PWD=secret;x"}).ok());
    EXPECT_EQ(
        std::filesystem::status(dir.path() + "/t1.Failed.8").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::string err;
    ASSERT_TRUE(ReadFileText(dir.path() + "/t1.Failed.8.err", err).ok());
    EXPECT_EQ(err, "PWD=********;x\r\n");
}

TEST(ConnectionFormsTest, RebuildTargets) {
    RebuildTarget t{"TGT", "sa", "p;w}d", "db.host", "5000"};
    EXPECT_EQ(RebuildTargetConnectionString("SYB", "Adaptive Server Enterprise", "", "", t),
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=db.host;Port=5000;UID=sa;PWD={p;w}}d}");
    EXPECT_EQ(RebuildTargetConnectionString("SYB", "Sybase ASE ODBC Driver", "", "", t),
              "Driver={Sybase ASE ODBC "
              "Driver};TDS_Version=5.0;EncryptPassword=2;NetworkAddress=db.host,5000;UID=sa;PWD={p;w}}d}");
    EXPECT_EQ(
        RebuildTargetConnectionString("SYB", "FreeTDS", "", "", t),
        "Driver={FreeTDS};TDS_Version=5.0;Encryption=request;Server=db.host;Port=5000;UID=sa;PWD={p;w}}d}");
    EXPECT_EQ(RebuildTargetConnectionString("SQL", "", "SQL Server", "", t),
              "Driver={SQL Server};TDS_Version=7.4;Server=TGT;UID=sa;PWD={p;w}}d}");
    EXPECT_EQ(RebuildTargetConnectionString("REP", "a", "b", "c", t), "");
    EXPECT_EQ(WithDatabase("X", ""), "X");
    EXPECT_EQ(WithDatabase("X", "a;b"), "X;database={a;b}");
}

// Go lines as isql reads them are dropped; a value's line that reads "GO" is part of its literal.
TEST(BatchTextTest, GoLinesInCodeAreDropped) {
    EXPECT_EQ(TransferBatchText({"select 1", "go", "GO", " go -- x", "go;", "select 2"}, true),
              "select 1\r\ngo;\r\nselect 2\r\n");
    EXPECT_EQ(TransferBatchText({"insert t values ('line 1", "GO", "line 3')", "go"}, true),
              "insert t values ('line 1\r\nGO\r\nline 3')\r\n");
    EXPECT_EQ(TransferBatchText({"a", "GO"}, false), "a\r\nGO\r\n");
}

TEST(ElapsedTimeTest, Texts) {
    EXPECT_EQ(ElapsedTimeText(0), "Time Elapsed: 0:0:0");
    EXPECT_EQ(ElapsedTimeText(59), "Time Elapsed: 0:0:59");
    EXPECT_EQ(ElapsedTimeText(60), "Time Elapsed: 0:1:0");
    EXPECT_EQ(ElapsedTimeText(307), "Time Elapsed: 0:5:7");
    EXPECT_EQ(ElapsedTimeText(3600), "Time Elapsed: 1:0:0");
    EXPECT_EQ(ElapsedTimeText(3725), "Time Elapsed: 1:2:5");
    EXPECT_EQ(ElapsedTimeText(90000), "Time Elapsed: 25:0:0");
}

TEST(DatabaseListTest, QueriesAndItems) {
    EXPECT_EQ(ListDatabasesOrTablespacesSql("SYB"),
              (std::vector<std::string>{
                  "select convert(varchar(255),name) from master..sysdatabases order by 1"}));
    EXPECT_EQ(ListDatabasesOrTablespacesSql("ORA"),
              (std::vector<std::string>{"select tablespace_name from dba_tablespaces order by 1;"}));
    EXPECT_EQ(DatabaseItems({{"master                        "}, {std::nullopt}, {" pubs2 "}}),
              (std::vector<std::string>{"master", " pubs2"}));
}

}  // namespace
