// One table of the values real tables hold, carried by every path that moves rows or writes them out,
// into PostgreSQL tables whose columns stand in another order (with one more column the copies leave
// to its default): the row copy and the migration (both senders), the explorer's load with its XML
// export and Generate Insert, the SQL window's Generate Insert, and the workbench's CSV read by the
// ETL. Each value arrives in the column of its name: NULL apart from the text 'NULL' and from '', a
// 40,000-character text with CR LF and LF whole, -0, NaN and the infinities, dates; and the table is
// "MixedCase", which a bare name would miss.
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <cmath>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/transfer/rowtransfer.h"
#include "common/transfer/typemappings.h"
#include "crossserver/migration.h"
#include "etl/definitions.h"
#include "etl/mapping.h"
#include "etl/transformrun.h"
#include "explorer/tableexport.h"
#include "explorer/tableload.h"
#include "mainwindow/services/resultfiles.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "sqlwindow/insertgenerator.h"
#include "tests/etl/maprow.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/tempdir.h"

namespace {

using Rows = std::vector<OdbcRow>;
using Lines = std::vector<std::string>;

// Line breaks of both kinds, a quote and "^" in 40,000 characters.
std::string BigText() {
    std::string text;
    for (int i = 0; text.size() < 40000; ++i)
        text += "Line " + std::to_string(i) + " it's ^ MixedCase" + (i % 2 ? "\r\n" : "\n");
    text.resize(40000);
    return text;
}

// The source rows in the order id, first_name, last_name, note, big, score, born.
Rows SourceRows() {
    return {{"1", "Ada", "Lovelace", "NULL", BigText(), "-0", "1815-12-10"},
            {"2", std::nullopt, "", std::nullopt, "", "NaN", std::nullopt},
            {"3", "O'Brien ^", "line1\r\nline2", "  padded  ", "x", "Infinity", "2024-02-29"},
            {"4", "Grace", "Hopper", "", std::nullopt, "-Infinity", std::nullopt}};
}

const Lines kNames = {"id", "first_name", "last_name", "note", "big", "score", "born"};

std::string Literal(const OdbcValue& v) { return v ? QuotedStr(*v) : "NULL"; }

void Exec(const std::string& conn, const std::string& sql) {
    CollectingSink sink;
    const OdbcRunResult r = RunOdbc(conn, 30, sql, sink);
    ASSERT_TRUE(r.status.ok()) << sql.substr(0, 100) << ": " << r.status.message();
}

// A table's values in the source's column order, by name: where the target keeps them is its own.
Rows Values(const std::string& conn, const std::string& table) {
    CollectingSink sink;
    const OdbcRunResult r =
        RunOdbc(conn, 30,
                "select id, first_name, last_name, note, big, score::text, born::text from " + table +
                    " order by id",
                sink);
    EXPECT_TRUE(r.status.ok()) << r.status.message();
    return sink.resultSets.empty() ? Rows{} : sink.resultSets[0].rows;
}

// The stub's form of a value: NULL, or the text with what its rows would read otherwise escaped.
std::string StubValue(const OdbcValue& v) {
    if (!v) return "\\N";
    std::string out;
    for (char c : *v) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '|')
            out += "\\|";
        else if (c == '\\')
            out += "\\\\";
        else if (c == ' ')
            out += "\\s";
        else
            out += c;
    }
    return out;
}

class ValueRoundTripTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        pg_ = pgserver::SharedServer(&why);
        if (!pg_) PGSERVER_MISSING(why);
        for (const char* db : {"rt_src", "rt_dst"}) {
            pg_->Psql(std::string("drop database if exists ") + db);
            ASSERT_TRUE(pg_->Psql(std::string("create database ") + db).ok());
        }
        const std::string base = pg_->DirectConnectionString();
        source_ = StringReplace(base, "Database=postgres", "Database=rt_src");
        target_ = StringReplace(base, "Database=postgres", "Database=rt_dst");
        Exec(source_,
             "create table \"MixedCase\" (id integer primary key, first_name varchar(40), last_name "
             "varchar(40), note text, big text, score float8, born date)");
        for (const OdbcRow& row : SourceRows()) {
            std::string values;
            for (const OdbcValue& v : row) values += (values.empty() ? "" : ",") + Literal(v);
            Exec(source_, "insert into \"MixedCase\" values (" + values + ")");
        }
        ASSERT_EQ(Values(source_, "\"MixedCase\""), SourceRows());
    }

    // The same columns in another order, and one no copy names, which takes its default.
    void MakeTarget(const std::string& table) {
        Exec(target_, "drop table if exists " + table);
        Exec(target_, "create table " + table +
                          " (last_name varchar(40), born date, id integer primary key, score float8, made "
                          "timestamp not null default now(), note text, first_name varchar(40), big text)");
    }

    pgserver::PgServer* pg_ = nullptr;
    TempDir tmp_{"velmora-roundtrip-"};
    std::string source_, target_;
};

TEST_F(ValueRoundTripTest, TheRowCopyByBothSenders) {
    for (const TransferSender sender : {TransferSender::TextBatches, TransferSender::ParameterArrays}) {
        SCOPED_TRACE(sender == TransferSender::TextBatches ? "text" : "arrays");
        MakeTarget("\"MixedCase\"");
        TransferTableShape shape;
        shape.owner = "public";
        shape.table = "MixedCase";
        shape.columns = kNames;
        shape.classes = {"NUMBER", "STRING", "STRING", "TEXT", "TEXT", "NUMBER", "DATE"};
        TransferOptions options;
        options.sender = sender;
        options.member = TransferMember::Migration;
        options.failedFolder = tmp_.path();
        const TransferReport r = TransferRows(
            source_, "select id, first_name, last_name, note, big, score, born from \"MixedCase\"", shape,
            "generic", target_, options);
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.targetRows, 4);
        EXPECT_EQ(r.failedRows, 0);
        EXPECT_EQ(Values(target_, "\"MixedCase\""), SourceRows());
    }
}

TEST_F(ValueRoundTripTest, TheMigrationFromAnAseSourceByBothSenders) {
    odbcstub::StubFixture stub;
    std::string script =
        "match prefix select 'colname'\n"
        "  columns colname VARCHAR(255) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER\n"
        "  row id | int | 1 | 0\n  row first_name | varchar | 2 | 0\n  row last_name | varchar | 3 | 0\n"
        "  row note | text | 4 | 0\n  row big | text | 5 | 0\n  row score | float | 6 | 0\n"
        "  row born | datetime | 7 | 0\nend\n"
        "match prefix select * from\n"
        "  columns id INTEGER | first_name VARCHAR(40) | last_name VARCHAR(40) | note VARCHAR(40) | big "
        "LONGVARCHAR | score VARCHAR(20) | born VARCHAR(20)\n";
    for (const OdbcRow& row : SourceRows()) {
        script += "  row ";
        for (size_t i = 0; i < row.size(); ++i) script += (i ? " | " : "") + StubValue(row[i]);
        script += "\n";
    }
    stub.WriteScript(script + "end\n");
    for (const bool arrays : {false, true}) {
        SCOPED_TRACE(arrays ? "arrays" : "text");
        MakeTarget("\"MixedCase\"");
        MigrationPlan plan;
        MigrationChoices& c = plan.choices;
        c.sourceKind = "SYBASE";
        c.sourceDatabase = "db1";
        c.sourceOwner = "dbo";
        c.sourceTable = "MixedCase";
        c.targetKind = "PostgreSQL";
        c.targetDataSource = c.targetServer = "pg";
        c.targetOwner = "public";
        c.targetTable = "MixedCase";
        c.batchSize = "3";
        ASSERT_TRUE(CheckMigrationChoices(c, plan.batchSize).ok());
        plan.sourceConnection = "DRIVER=" + odbcstub::DriverPath() + ";Server=SRC;UID=sa;PWD=x";
        plan.targetConnection = target_;
        plan.mappings = InitTypeMappings(TransferMember::Migration, "SYB");
        plan.folder = tmp_.path();
        plan.sender = arrays ? MigrationPlan::Sender::ByDriver : MigrationPlan::Sender::Text;
        const MigrationReport r = RunMigration(plan, nullptr, nullptr, [](const TransferLine& l) {
            if (l.red) ADD_FAILURE() << l.text;
        });
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.arrays, arrays);
        EXPECT_EQ(r.targetRows, 4);
        EXPECT_EQ(Values(target_, "\"MixedCase\""), SourceRows());
    }
}

// The explorer loads the table (TEXT values set aside) with its columns in yet another order; the
// XML holds every value whole and tells NULL from text; Generate Insert pairs each grid column with
// the table's column of its name.
TEST_F(ValueRoundTripTest, TheExplorersXmlAndGenerateInsert) {
    StringGrid grid(2, 10);
    TableLoader loader(grid, tmp_.path());
    // Told not to cap text, the driver gives TEXT no bound: the load sets those values aside.
    const std::string uncapped = StringReplace(pg_->DirectConnectionString("MaxLongVarcharSize=0;"),
                                               "Database=postgres", "Database=rt_src");
    loader.Start(uncapped, 10,
                 "select last_name, born, first_name, id, note, big, score from \"MixedCase\" order by id");
    while (loader.Step()) {
    }
    ASSERT_TRUE(loader.Error().empty()) << loader.Error();
    loader.FinishLayout();
    const LoadedTable& t = loader.Table();
    ASSERT_EQ(t.rows, 4);
    Lines titles;
    for (int j = 1; j <= t.dataColumns; ++j) titles.push_back(grid.Cells(j, 0));
    ASSERT_EQ(titles, (Lines{"last_name", "born", "first_name", "id", "note", "big", "score"}));
    const std::vector<ExportRow> rows = LoadedExportRows(grid, &t, {1, 2, 3, 4});

    // The XML read back by a parser: each row's values by element name.
    const MarkupDocument doc = XmlExport("MixedCase", titles, rows);
    ASSERT_TRUE(doc.missing.empty()) << doc.missing;
    std::string text;
    for (const std::string& l : doc.lines) text += l + "\n";
    QXmlStreamReader xml(QString::fromStdString(text));
    Rows read;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QStringLiteral("MixedCase")) {
            read.emplace_back(kNames.size());
            continue;
        }
        if (read.empty()) continue;
        const std::string name = xml.name().toString().toStdString();
        const bool nil = xml.attributes().value("xsi:nil") == QStringLiteral("true");
        const std::string value = xml.readElementText().toStdString();
        for (size_t k = 0; k < kNames.size(); ++k)
            if (kNames[k] == name && !nil) read.back()[k] = value;
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(read, SourceRows());

    // Generate Insert in ASE's form, run here (a name plain to ASE is plain to PostgreSQL): the
    // values in their columns. ASE's float form of -0 is no float to PostgreSQL, which reads it as
    // the number 0; every other value arrives as it was.
    MakeTarget("people_gi");
    const Lines names = {"last_name", "born", "id", "score", "made", "note", "first_name", "big"};
    const Lines types = {"varchar", "date", "int", "float", "datetime", "text", "varchar", "text"};
    const InsertExport insert =
        InsertStatements("SYB", 150, "public", "people_gi", names, types, titles, rows);
    ASSERT_TRUE(insert.missing.empty()) << insert.missing;
    ASSERT_EQ(insert.lines.size(), 8u);
    EXPECT_EQ(insert.lines[0],
              "insert into public.people_gi (last_name,born,first_name,id,note,big,score)");
    for (size_t i = 0; i + 1 < insert.lines.size(); i += 2)
        Exec(target_, insert.lines[i] + "\n" + insert.lines[i + 1]);
    Rows expected = SourceRows();
    expected[0][5] = "0";
    EXPECT_EQ(Values(target_, "people_gi"), expected);
}

// The SQL window's result grid and the workbench's CSV of it, which the ETL reads into a table.
TEST_F(ValueRoundTripTest, TheSqlWindowsGenerateInsertAndTheCsvThroughTheEtl) {
    CollectingSink sink;
    ASSERT_TRUE(RunOdbc(source_, 30,
                        "select last_name, born, first_name, id, note, big, score::text as score from "
                        "\"MixedCase\" order by id",
                        sink)
                    .status.ok());
    ASSERT_EQ(sink.resultSets.size(), 1u);
    const auto& set = sink.resultSets[0];
    StringGrid grid(static_cast<int>(set.columns.size()) + 1, static_cast<int>(set.rows.size()) + 1);
    for (size_t k = 0; k < set.columns.size(); ++k)
        grid.SetCells(static_cast<int>(k) + 1, 0, set.columns[k].name);
    for (size_t r = 0; r < set.rows.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        grid.SetCells(0, row, std::to_string(row));
        for (size_t k = 0; k < set.rows[r].size(); ++k) {
            const OdbcValue& v = set.rows[r][k];
            grid.SetCells(static_cast<int>(k) + 1, row, v ? *v : "NULL");
            if (!v) grid.SetMark(static_cast<int>(k) + 1, row, CellMark::Null);
        }
    }

    MakeTarget("people_sw");
    const InsertCatalogue catalogue = {
        {"last_name", "born", "id", "score", "made", "note", "first_name", "big"},
        {"varchar", "date", "int", "float", "datetime", "text", "varchar", "text"},
        {}};
    std::string script;
    ASSERT_TRUE(GenerateInsertStatements("SYB", 150, "public", "people_sw", catalogue, grid, script).ok());
    // One statement from each "insert into" line to the next.
    for (size_t at = 0; at < script.size();) {
        size_t next = script.find("\ninsert into ", at);
        next = next == std::string::npos ? script.size() : next + 1;
        Exec(target_, script.substr(at, next - at));
        at = next;
    }
    Rows expected = SourceRows();
    expected[0][5] = "0";  // ASE's float form of -0, read by PostgreSQL as the number 0
    EXPECT_EQ(Values(target_, "people_sw"), expected);

    // Saved as CSV and read by the ETL into a table of its own: NULL stays NULL (a NULL date too),
    // '' stays '', and -0, NaN and the infinities are PostgreSQL's own.
    MakeTarget("people_csv");
    const std::string csv = tmp_ / "rt.csv";
    ASSERT_TRUE(
        WriteResultFile(csv, GridResultLines(grid, ResultFormat::Csv, SaveSwitches{}, ResultInfo{})).ok());
    const DefinitionScope scope{"SRC", "sales"};
    ASSERT_TRUE(DefinitionStore<FlatFileRecord>(tmp_.path())
                    .Save("rt", scope,
                          {{"rt", csv, ",", "last_name", "STRING"},
                           {"rt", csv, ",", "born", "DATE"},
                           {"rt", csv, ",", "first_name", "STRING"},
                           {"rt", csv, ",", "id", "NUMBER"},
                           {"rt", csv, ",", "note", "STRING"},
                           {"rt", csv, ",", "big", "STRING"},
                           {"rt", csv, ",", "score", "NUMBER"}})
                    .ok());
    auto row = [&](const std::string& src, const std::string& type, const std::string& tgt,
                   const std::string& tgtType, const std::string& expr) {
        return MapRow(scope, "rt map", src, type, tgt, tgtType, expr);
    };
    std::vector<ColumnMapRecord> map = {row("FF->rt A", "", "public.people_csv", "", "")};
    const Lines types = {"STRING", "DATE", "STRING", "NUMBER", "STRING", "STRING", "NUMBER"};
    const Lines titles = {"last_name", "born", "first_name", "id", "note", "big", "score"};
    for (size_t k = 0; k < titles.size(); ++k)
        map.push_back(row("A." + titles[k], types[k], titles[k], "x", "A." + titles[k]));
    ASSERT_TRUE(DefinitionStore<ColumnMapRecord>(tmp_.path()).Save("rt map", scope, map).ok());
    std::vector<SchemaMapRecord> smap;
    ASSERT_TRUE(BuildSchemaMapRecords("sch", scope, {"SRC", "S", "", "sales", {"FF->rt"}},
                                      {"TGT", "", "public", "", {"people_csv"}}, smap)
                    .ok());
    ASSERT_TRUE(DefinitionStore<SchemaMapRecord>(tmp_.path()).Save("sch", scope, smap).ok());
    EtlRunEnvironment env;
    env.folder = tmp_.path();
    env.scope = scope;
    env.sessionConnection = source_;
    env.now = [] { return "now"; };
    env.lookupTarget = [this](const std::string&, EtlTargetConnection& c) {
        c = {"", target_};
        return Status::Ok();
    };
    for (const bool arrays : {false, true}) {
        SCOPED_TRACE(arrays ? "arrays" : "text");
        Exec(target_, "delete from people_csv");
        env.parameterArrays = arrays;
        const EtlRunReport report = RunTransformation(env, {"rt map"}, {"1000", "N", "N", "N"});
        ASSERT_TRUE(report.status.ok()) << report.status.message();
        EXPECT_EQ(report.insertedRows, 4);
        EXPECT_EQ(Values(target_, "people_csv"), SourceRows());
    }
}

}  // namespace
