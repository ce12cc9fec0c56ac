// The ETL into PostgreSQL by both senders, value for value: a delimited file's fields go to the
// columns its first line names (not to the definition's order), a record of another width fails
// alone with its line, a date read by its column's format is that day whatever the server's date
// order, a grouped number keeps its digits, a file without titles is refused, and a mapping that
// takes a column from a lookup table is refused before any row moves.
#include <gtest/gtest.h>

#include <filesystem>

#include "etl/transformrun.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "tests/etl/maprow.h"
#include "tests/support/utf16.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/tempdir.h"

namespace {

const DefinitionScope kScope{"SRC", "sales"};

class EtlFidelityPgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        pg_ = pgserver::SharedServer(&why);
        if (!pg_) PGSERVER_MISSING(why);
        pg_->Psql("drop database if exists etl_fidelity");
        ASSERT_TRUE(pg_->Psql("create database etl_fidelity").ok());
        target_ =
            StringReplace(pg_->DirectConnectionString(), "Database=postgres", "Database=etl_fidelity");
        // The server reads dates month first (its default order): a day-first date left to it would be
        // another day.
        Exec("alter database etl_fidelity set datestyle to 'ISO, MDY'");
        Exec(
            "create table people (id integer primary key, first_name varchar(20), last_name varchar(20), "
            "born date, amount numeric(10,2))");
        env_.folder = tmp_.path();
        env_.scope = kScope;
        env_.now = [] { return "now"; };
        env_.lookupTarget = [this](const std::string&, EtlTargetConnection& c) {
            c = {"", target_};
            return Status::Ok();
        };
        std::vector<SchemaMapRecord> smap;
        ASSERT_TRUE(BuildSchemaMapRecords("sch", kScope, {"SRC", "S", "", "sales", {"FF->people"}},
                                          {"TGT", "", "public", "", {"people"}}, smap)
                        .ok());
        ASSERT_TRUE(DefinitionStore<SchemaMapRecord>(tmp_.path()).Save("sch", kScope, smap).ok());
        // The definition lists its columns in another order than the file holds them.
        ASSERT_TRUE(DefinitionStore<FlatFileRecord>(tmp_.path())
                        .Save("people", kScope,
                              {{"people", File(), ",", "id", "NUMBER"},
                               {"people", File(), ",", "first_name", "STRING"},
                               {"people", File(), ",", "last_name", "STRING"},
                               {"people", File(), ",", "born", "DATE"},
                               {"people", File(), ",", "amount", "NUMBER"}})
                        .ok());
        StoreMapping({});
    }

    std::string File() const { return tmp_ / "people.csv"; }

    void StoreMapping(const std::vector<ColumnMapRecord>& extra) {
        auto row = [](const std::string& src, const std::string& type, const std::string& tgt,
                      const std::string& format = "") {
            return MapRow(kScope, "people map", src, type, tgt, "x", src, format);
        };
        std::vector<ColumnMapRecord> map = {
            MapRow(kScope, "people map", "FF->people A", "", "public.people", "", ""),
            row("A.id", "NUMBER", "id"),
            row("A.first_name", "STRING", "first_name"),
            row("A.last_name", "STRING", "last_name"),
            row("A.born", "DATE", "born", "DD/MM/YYYY"),
            row("A.amount", "NUMBER", "amount")};
        map.insert(map.end(), extra.begin(), extra.end());
        std::filesystem::remove(tmp_ / "cmap.db");
        ASSERT_TRUE(DefinitionStore<ColumnMapRecord>(tmp_.path()).Save("people map", kScope, map).ok());
    }

    std::vector<OdbcRow> Exec(const std::string& sql) {
        CollectingSink sink;
        const OdbcRunResult r = RunOdbc(target_, 30, sql, sink);
        EXPECT_TRUE(r.status.ok()) << sql << ": " << r.status.message();
        return sink.resultSets.empty() ? std::vector<OdbcRow>{} : sink.resultSets[0].rows;
    }

    std::vector<OdbcRow> People() {
        return Exec(
            "select id, first_name, last_name, to_char(born, 'YYYY-MM-DD'), amount::text from people "
            "order by id");
    }

    // The mapping run by both senders into an empty table: its outcome, the table's rows and lines
    // of its result pane.
    void ExpectRun(const std::string& status, long long inserted, long long failed,
                   const std::vector<OdbcRow>& people, const std::vector<std::string>& lines) {
        for (const bool arrays : {true, false}) {
            SCOPED_TRACE(arrays ? "arrays" : "text");
            Exec("delete from people");
            env_.parameterArrays = arrays;
            const EtlRunReport report = RunTransformation(env_, {"people map"}, {"1000", "N", "N", "N"});
            EXPECT_EQ(report.status.message(), status);
            EXPECT_EQ(report.insertedRows, inserted);
            EXPECT_EQ(report.failedRows, failed);
            EXPECT_EQ(People(), people);
            const std::vector<std::string>& result = report.result;
            for (const std::string& expected : lines)
                EXPECT_NE(std::find(result.begin(), result.end(), expected), result.end()) << expected;
        }
    }

    pgserver::PgServer* pg_ = nullptr;
    TempDir tmp_{"velmora-etlfidelity-"};
    std::string target_;
    EtlRunEnvironment env_;
};

TEST_F(EtlFidelityPgTest, FieldsByTheirTitlesDatesByTheirFormatAndRecordsOfAnotherWidthAlone) {
    ASSERT_TRUE(WriteFileAtomic(File(),
                                "id,last_name,first_name,born,amount\r\n"
                                "1,Lovelace,Ada,10/12/1815,1.50\r\n"
                                "2,Smith, John,London,01/02/2024,3\r\n"
                                "3,Bob\r\n"
                                "4,Hopper,Grace,01/02/2024,\"1,234.50\"\r\n"
                                "5,Curie,Marie,13/13/2024,2\r\n")
                    .ok());
    ExpectRun("The run failed: 3 of 5 rows were not inserted.", 2, 3,
              {{"1", "Ada", "Lovelace", "1815-12-10", "1.50"}, {"4", "Grace", "Hopper", "2024-02-01", "1234.50"}},
              {"Error:- line 3 of " + File() + " holds 6 fields where its first line names 5",
               "Error:- line 4 of " + File() + " holds 2 fields where its first line names 5",
               "Error:- row 5: column born: the value '13/13/2024' is not a date by the format 'DD/MM/YYYY'"});
}

// A file as a DBA gets it from another system, by both senders alike: a byte order mark before its
// titles; whole numbers written "2.0" and "1e1" for an integer column, which both store as 2 and
// 10; "0,125", whose comma no grouping writes, failing its row with the hint; and a quoted field that
// never closes, failing as one record that says how many lines it swallowed, the rows before it in.
TEST_F(EtlFidelityPgTest, NumbersAsTheirColumnsHoldThemAndAFileAsItsWriterWroteIt) {
    ASSERT_TRUE(WriteFileAtomic(File(),
                                "\xEF\xBB\xBFid,last_name,first_name,born,amount\r\n"
                                "2.0,Lovelace,Ada,10/12/1815,\"1,234.50\"\r\n"
                                "1e1,Hopper,Grace,01/02/2024,0\r\n"
                                "3,Curie,Marie,07/11/1867,\"0,125\"\r\n"
                                "4,Noether,\"Emmy,23/03/1882,1\r\n"
                                "5,Byron,Ada,10/12/1815,2\r\n")
                    .ok());
    ExpectRun("The run failed: 2 of 4 rows were not inserted.", 2, 2,
              {{"2", "Ada", "Lovelace", "1815-12-10", "1234.50"}, {"10", "Grace", "Hopper", "2024-02-01", "0.00"}},
              {"Error:- row 3: column amount: the value '0,125' is not a number (\",\" groups thousands unless "
               "the column states it as its decimal mark)",
               "Error:- line 5 of " + File() +
                   " opens a quoted value that never closes: its 2 lines to the end of the file are no row"});
}

// A stray opening quote that a later quote closes mid-value takes no rows with it: the lines between
// fail as one record naming the quote's line and column, the rows after it go in, and the counts add
// up to the records read.
TEST_F(EtlFidelityPgTest, AStrayQuoteFailsItsLinesAndTheRowsAfterItGoIn) {
    ASSERT_TRUE(WriteFileAtomic(File(),
                                "id,last_name,first_name,born,amount\r\n"
                                "1,Lovelace,\"Ada,10/12/1815,1\r\n"
                                "2,Hopper,Grace 12\" tall,01/02/2024,2\r\n"
                                "3,Curie,Marie,07/11/1867,3\r\n"
                                "4,Byron,Ada,10/12/1815,4\r\n")
                    .ok());
    ExpectRun("The run failed: 1 of 3 rows were not inserted.", 2, 1,
              {{"3", "Marie", "Curie", "1867-11-07", "3.00"}, {"4", "Ada", "Byron", "1815-12-10", "4.00"}},
              {"Error:- line 3, column 18 of " + File() +
               ": the quote there closes a value opened on line 2 but text follows it where a separator or the "
               "line's end must: lines 2 to 3 are no row"});
}

// A file an editor saved as UTF-16 with its byte order mark is read by its characters, by both
// senders: its titles name the columns and its names arrive as written.
TEST_F(EtlFidelityPgTest, AUtf16FileIsReadByItsMark) {
    const std::string text =
        "id,last_name,first_name,born,amount\r\n"
        "1,Nowak,\u0141ukasz,10/12/1815,1\r\n"
        "2,\"Smith\r\nJones\",\u010Aesk\u00FD \U0001F600,01/02/2024,2\r\n";
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "LE" : "BE");
        const std::string bytes = Utf16(text, littleEndian);
        ASSERT_TRUE(WriteFileAtomic(File(), bytes).ok());
        ExpectRun("", 2, 0,
                  {{"1", "\u0141ukasz", "Nowak", "1815-12-10", "1.00"},
                   {"2", "\u010Aesk\u00FD \U0001F600", "Smith\r\nJones", "2024-02-01", "2.00"}},
                  {});
    }
}

TEST_F(EtlFidelityPgTest, AFileWithoutTitlesIsRefused) {
    ASSERT_TRUE(
        WriteFileAtomic(File(), "1,Lovelace,Ada,10/12/1815,1.50\r\n2,Hopper,Grace,01/02/2024,3\r\n").ok());
    const EtlRunReport report = RunTransformation(env_, {"people map"}, {"1000", "N", "N", "N"});
    EXPECT_EQ(report.status.message(),
              "The source rows of people map could not be read: The first line of " + File() +
                  " names none of the columns id, first_name, last_name, born, amount: a file's first line "
                  "must give its columns' titles.");
    EXPECT_EQ(report.insertedRows, 0);
    EXPECT_TRUE(People().empty());
}

TEST_F(EtlFidelityPgTest, ALookupColumnRefusesTheMappingBeforeAnyRowMoves) {
    ASSERT_TRUE(
        WriteFileAtomic(File(), "id,last_name,first_name,born,amount\r\n1,Lovelace,Ada,10/12/1815,1\r\n")
            .ok());
    Exec("alter table people add dept varchar(20)");
    StoreMapping({MapRow(kScope, "people map", "dbo.dept L1", "", "", "", ""),
                  MapRow(kScope, "people map", "L1.dname", "varchar", "dept", "varchar", "L1.dname")});
    const EtlRunReport report = RunTransformation(env_, {"people map"}, {"1000", "N", "N", "N"});
    EXPECT_EQ(report.status.message(),
              "The column mapping people map takes dept from L1.dname, a lookup table, which the run does "
              "not read: nothing was run.");
    EXPECT_TRUE(People().empty());
}

}  // namespace
