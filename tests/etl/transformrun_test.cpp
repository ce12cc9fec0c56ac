#include "etl/transformrun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/transfer/rowtransfer.h"
#include "platform/files/files.h"
#include "tests/etl/maprow.h"
#include "tests/support/tempdir.h"

namespace {

const DefinitionScope kScope{"SYB1", "sales"};

ColumnMapRecord Row(const std::string& src, const std::string& srcType, const std::string& tgt,
                    const std::string& tgtType, const std::string& expr, const std::string& colmap = "cm") {
    return MapRow(kScope, colmap, src, srcType, tgt, tgtType, expr);
}

struct FakeTarget : EtlTarget {
    std::vector<std::vector<std::string>> calls;
    // Answers per call: rows, or an error when a line holds `failWhen`.
    std::function<TransferRunResult(const std::vector<std::string>&)> answer;
    TransferRunResult Run(const std::vector<std::string>& lines) override {
        calls.push_back(lines);
        return answer ? answer(lines) : TransferRunResult{};
    }
    TransferRunResult RunTransaction(const std::vector<std::string>& statements) override {
        return Run(statements);
    }
    // The target table's columns; none set: read through Run as the catalogue query.
    std::vector<TargetColumn> columns;
    Status Columns(std::string& kind, const std::string& owner, const std::string& table,
                   const std::string& database, std::vector<TargetColumn>& out) override {
        if (columns.empty()) return EtlTarget::Columns(kind, owner, table, database, out);
        out = columns;
        return Status::Ok();
    }
};

struct FakeSource : EtlSource {
    std::vector<OdbcRow> rows;
    std::function<void(size_t)> beforeRow;
    Status Read(const std::function<bool(const OdbcRow&)>& row) override {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (beforeRow) beforeRow(i);
            if (!row(rows[i])) break;
        }
        return Status::Ok();
    }
};

TransferRunResult Failed(const std::string& text) {
    TransferRunResult r;
    r.errorFlag = 1;
    r.errorLines = {"E:2 > " + text};
    return r;
}

// The read of a target table's triggers and their states, whatever the kind.
bool IsTriggerRead(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        for (const char* word : {"all_triggers", "sys.triggers", "ExecIsTriggerDisabled", "t.instrig"})
            if (l.find(word) != std::string::npos) return true;
    return false;
}

class EtlRunTest : public ::testing::Test {
  protected:
    EtlRunTest() : dir_("velmora-etlrun-") {
        env_.folder = dir_.path();
        env_.scope = kScope;
        env_.sessionKind = "S";
        env_.sessionConnection = "DSN=src";
        env_.now = [] { return "15/12/2026 10:00:00"; };
        env_.lookupTarget = [this](const std::string& name, EtlTargetConnection& c) {
            if (name != "TGT") return Status::Error("The data source " + name + " is not registered");
            c = {targetKind_, "DSN=tgt", targetVersion_};
            return Status::Ok();
        };
        env_.odbcSource = [this](const std::string& conn, const std::string& select) {
            sourceConnection_ = conn;
            selects_.push_back(select);
            auto s = std::make_unique<FakeSource>();
            s->rows = rows_;
            s->beforeRow = beforeRow_;
            return s;
        };
        env_.target = [this](const std::string& conn, const std::string&) {
            targetConnection_ = conn;
            auto t = std::make_unique<ForwardingTarget>(target_);
            return t;
        };
    }

    struct ForwardingTarget : EtlTarget {
        explicit ForwardingTarget(FakeTarget& t) : t_(t) {}
        TransferRunResult Run(const std::vector<std::string>& l) override { return t_.Run(l); }
        TransferRunResult RunTransaction(const std::vector<std::string>& l) override {
            return t_.RunTransaction(l);
        }
        Status Columns(std::string& kind, const std::string& owner, const std::string& table,
                       const std::string& database, std::vector<TargetColumn>& out) override {
            return t_.Columns(kind, owner, table, database, out);
        }
        FakeTarget& t_;
    };

    void Store(const std::string& kind, const std::string& targetTable = "sa.ORDERS",
               const std::string& colmap = "cm", const std::string& targetServer = "TGT") {
        targetKind_ = kind;
        target_.columns = {{"ID"}, {"NAME"}};
        DefinitionStore<ColumnMapRecord> cmap(dir_.path());
        std::vector<ColumnMapRecord> rows = {
            Row("dbo.orders A", "", targetTable, "", "", colmap),
            Row("A.id", "int", "ID", "int", "A.id", colmap),
            Row("A.name", "varchar(30)", "NAME", "varchar", "A.name", colmap)};
        ASSERT_TRUE(cmap.Save(colmap, kScope, rows).ok());
        DefinitionStore<SchemaMapRecord> smap(dir_.path());
        std::vector<SchemaMapRecord> records;
        std::vector<SchemaMapRecord> stored;
        ASSERT_TRUE(smap.Records("sch", kScope, stored).ok());
        if (!stored.empty()) return;
        ASSERT_TRUE(BuildSchemaMapRecords("sch", kScope, {"SYB1", "S", "dbo", "sales", {"orders"}},
                                          {targetServer, kind, "sa", "target db", {"ORDERS"}}, records)
                        .ok());
        ASSERT_TRUE(smap.Save("sch", kScope, records).ok());
    }

    void SevenRows() {
        for (int i = 1; i <= 7; ++i) rows_.push_back({std::to_string(i), "O'Neil " + std::to_string(i)});
    }

    EtlRunReport Run(const RunParameters& p, const std::vector<std::string>& mappings = {"cm"},
                     OdbcCancel* cancel = nullptr) {
        return RunTransformation(env_, mappings, p, cancel);
    }

    std::vector<std::vector<std::string>> Inserts() const {
        std::vector<std::vector<std::string>> batches;
        for (const auto& c : target_.calls) {
            for (const std::string& l : c) {
                if (l.rfind("insert into", 0) == 0) {
                    batches.push_back(c);
                    break;
                }
            }
        }
        return batches;
    }

    std::string Read(const std::string& name) {
        std::string text;
        ReadFileText(dir_ / name, text);
        return text;
    }

    // Seven rows, three a batch, into two mappings; the login of INSERT batch `lostAt` fails.
    void ExpectTargetLostAt(size_t lostAt, const std::string& failure, long long inserted,
                            long long notSent) {
        Store("S");
        Store("S", "sa.ORDERS", "cm2");
        SevenRows();
        size_t batches = 0;
        target_.answer = [&](const std::vector<std::string>& lines) {
            const bool inserts = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                return l.rfind("insert into", 0) == 0;
            });
            if (inserts && ++batches >= lostAt) {
                TransferRunResult r;
                r.errorFlag = 1;
                r.loginFailed = true;
                r.lastError = "Login timeout expired";
                r.errorLines = {"E:1 > Login timeout expired"};
                return r;
            }
            return TransferRunResult{};
        };
        const EtlRunReport report = Run({"3", "N", "N", "N"}, {"cm", "cm2"});
        EXPECT_EQ(report.status.message(), failure);
        EXPECT_FALSE(report.cancelled);
        EXPECT_EQ(Inserts().size(), lostAt);
        EXPECT_EQ(selects_.size(), 1u) << "the second mapping is not run";
        EXPECT_EQ(report.failedBatches, 1);
        EXPECT_EQ(report.insertedRows, inserted);
        EXPECT_EQ(report.failedRows, 0);
        EXPECT_EQ(report.notSentRows, notSent);
        EXPECT_NE(Read("cm.failed.1.sql").find(lostAt == 1 ? "1,'O''Neil 1')" : "4,'O''Neil 4')"),
                  std::string::npos);
        EXPECT_EQ(Read("cm.failed.1.log"), "E:1 > Login timeout expired\r\n");
        EXPECT_EQ(report.result.back(), "Error: " + failure);
        EXPECT_NE(std::find(report.result.begin(), report.result.end(),
                            "Rows Not Sent: " + std::to_string(notSent)),
                  report.result.end());
    }

    TempDir dir_;
    EtlRunEnvironment env_;
    FakeTarget target_;
    std::vector<OdbcRow> rows_;
    std::function<void(size_t)> beforeRow_;
    std::string targetKind_, sourceConnection_, targetConnection_;
    int targetVersion_ = 0;
    std::vector<std::string> selects_;
};

TEST_F(EtlRunTest, RowCountThreeOverSevenRowsOnAse) {
    Store("S");
    SevenRows();
    std::string logAfterTwoBatches;
    beforeRow_ = [&](size_t i) {
        if (i == 6) logAfterTwoBatches = Read("cm.log");
    };
    const EtlRunReport report = Run({"3", "N", "N", "N"});
    ASSERT_TRUE(report.status.ok()) << report.status.message();
    // While the mapping runs its log is the SQL pane as it stood after the last batch that went in.
    const auto second = std::find(report.sql.begin(), report.sql.end(), "Rows Inserted: 6");
    ASSERT_NE(second, report.sql.end());
    EXPECT_EQ(logAfterTwoBatches, JoinCrLf(std::vector<std::string>(report.sql.begin(), second + 1)));
    // The batch last sent, row data kept private.
    EXPECT_EQ(
        Read("xx999"),
        "set string_rtruncation on\r\ninsert into sa.ORDERS (ID,NAME) values (\r\n7,'O''Neil 7')\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "xx999").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(sourceConnection_, "DSN=src;database=sales");
    EXPECT_EQ(targetConnection_, "DSN=tgt;database=target db");
    EXPECT_EQ(selects_[0], "SELECT\r\n  A.id,\r\n  A.name\r\nFROM\r\n  dbo.orders A");
    const auto batches = Inserts();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(
        batches[0],
        (std::vector<std::string>{
            "use [target db]", "go", "set quoted_identifier off", "go", "set string_rtruncation on",
            "declare @sts int", "select @sts = 0", "begin tran xx",
            "insert into sa.ORDERS (ID,NAME) values (", "1,'O''Neil 1') if @@error != 0 select @sts = 1",
            "insert into sa.ORDERS (ID,NAME) values (", "2,'O''Neil 2') if @@error != 0 select @sts = 1",
            "insert into sa.ORDERS (ID,NAME) values (", "3,'O''Neil 3') if @@error != 0 select @sts = 1",
            "if (@sts=0) ", "    commit tran xx ", "else ", "    rollback tran xx "}));
    EXPECT_EQ(batches[2],
              (std::vector<std::string>{"set string_rtruncation on",
                                        "insert into sa.ORDERS (ID,NAME) values (", "7,'O''Neil 7')"}));
    std::vector<std::string> inserted;
    for (const std::string& l : report.sql) {
        if (l.rfind("Rows Inserted: ", 0) == 0) inserted.push_back(l);
    }
    EXPECT_EQ(inserted,
              (std::vector<std::string>{"Rows Inserted: 3", "Rows Inserted: 6", "Rows Inserted: 7"}));
    EXPECT_EQ(report.result,
              (std::vector<std::string>{
                  "---> Transformation Result <---", "---------> Mapping: cm> Start:15/12/2026 10:00:00",
                  "Source Rows :7", "Rows Inserted: 3", "Rows Inserted: 6", "Rows Inserted: 7",
                  "Target Rows: 7", "Failed Rows: 0", "cm End:15/12/2026 10:00:00"}));
    EXPECT_NE(Read("cm.log").find("--Target Rows: 7\r\n--Failed Rows: 0\r\n"), std::string::npos);
    EXPECT_NE(Read("cm.log").find("FROM\r\n  dbo.orders A\r\nSource Rows :7\r\n"), std::string::npos);
    EXPECT_EQ(Read("etl9.log").find("---> Transformation Result <---"), 0u);
}

TEST_F(EtlRunTest, OracleBatchesArePlsqlBlocksAndOneRowGoesWithoutSemicolon) {
    Store("O", "SA.ORDERS");
    SevenRows();
    ASSERT_TRUE(Run({"3", "N", "N", "N"}).status.ok());
    const auto batches = Inserts();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[1], (std::vector<std::string>{
                              "begin", "insert into SA.ORDERS (ID,NAME) values (", "4,'O''Neil 4');",
                              "insert into SA.ORDERS (ID,NAME) values (", "5,'O''Neil 5');",
                              "insert into SA.ORDERS (ID,NAME) values (", "6,'O''Neil 6');", "commit;",
                              "exception", "    when others then rollback; raise;", "end;"}));
    // Oracle's drivers refuse a closing ";" on a plain statement (ORA-00911).
    EXPECT_EQ(batches[2],
              (std::vector<std::string>{"insert into SA.ORDERS (ID,NAME) values (7,'O''Neil 7')"}));
    EXPECT_EQ(targetConnection_, "DSN=tgt");
}

TEST_F(EtlRunTest, FailedBatchesAreSavedNumberedOverTheRunAndNeverResent) {
    Store("S");
    Store("S", "sa.ORDERS", "cm2");
    SevenRows();
    int batch = 0;
    target_.answer = [&](const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            if (l.rfind("insert into", 0) == 0)
                return ++batch == 2 || batch == 4 ? Failed("Msg 2627 dup key") : TransferRunResult{};
        }
        return TransferRunResult{};
    };
    const EtlRunReport report = Run({"3", "N", "N", "N"}, {"cm", "cm2"});
    // Both mappings ran to their end, yet the run failed: its counts stay exact.
    const std::string failure =
        "The run failed: 6 of 14 rows were not inserted (failed batches saved to files: 2).";
    EXPECT_EQ(report.status.message(), failure);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.result.back(), "Error: " + failure);
    EXPECT_NE(Read("etl9.log").find("cm2 End:15/12/2026 10:00:00\r\nError: " + failure + "\r\n"),
              std::string::npos);
    EXPECT_EQ(batch, 6);  // nothing re-sent
    EXPECT_EQ(report.failedBatches, 2);
    EXPECT_EQ(report.failedRows, 6);
    EXPECT_EQ(report.insertedRows, 8);
    EXPECT_NE(Read("cm.failed.1.sql").find("4,'O''Neil 4')"), std::string::npos);
    EXPECT_EQ(Read("cm.failed.1.log"), "E:2 > Msg 2627 dup key\r\n");
    EXPECT_NE(Read("cm2.failed.2.sql").find("1,'O''Neil 1')"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "cm.failed.1.sql").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Per mapping counts; the first mapping's log says its own.
    EXPECT_NE(Read("cm2.log").find("--Target Rows: 4\r\n--Failed Rows: 3\r\n"), std::string::npos);
    EXPECT_NE(Read("cm2.failed.log").find("*** Failed Rows: 3"), std::string::npos);
    const std::vector<std::string> want = {"Error:- ", "Failed SQL Saved To File: cm2.failed.2.sql",
                                           "*** Failed Rows: 3"};
    EXPECT_NE(std::search(report.result.begin(), report.result.end(), want.begin(), want.end()),
              report.result.end());
}

// A target whose login fails (refused, or silent until the login time-out) once rows flow: the
// run stops at that failure with its error, the batch that did not go in is kept in its file, and
// nothing more is tried (each try would wait out the time-out again); the next mapping does not start.
// A target that can no longer be reached stops the run at the first login it refuses, and the
// report adds up to the source's rows: inserted, failed, and not sent (kept in the failed files, or
// never read into a batch). Seven rows, three a batch; the login of batch `lostAt` fails.

TEST_F(EtlRunTest, ATargetLostAtTheFirstBatchStopsTheRunAndTheCountsAddUp) {
    ExpectTargetLostAt(1,
                       "The run stopped: the target TGT could not be reached: Login timeout expired. Of 7 "
                       "source rows 0 were inserted, 0 failed and 7 were not sent (3 kept in the mapping's "
                       "failed files, 4 not read into a batch).",
                       0, 7);
}

TEST_F(EtlRunTest, ATargetLostAtTheSecondBatchStopsTheRunAndTheCountsAddUp) {
    ExpectTargetLostAt(2,
                       "The run stopped: the target TGT could not be reached: Login timeout expired. Of 7 "
                       "source rows 3 were inserted, 0 failed and 4 were not sent (3 kept in the mapping's "
                       "failed files, 1 not read into a batch).",
                       3, 4);
}

// Bytes this process has written so far.
long long BytesWritten() {
    std::ifstream in("/proc/self/io");
    std::string key;
    long long value = 0;
    while (in >> key >> value)
        if (key == "wchar:") return value;
    return -1;
}

TransferRunResult RefuseInserts(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        if (l.rfind("insert into", 0) == 0) return Failed("Msg 2627 dup key");
    return TransferRunResult{};
}

// A re-run whose rows are all refused, one row a batch: what it writes grows with the rows, not with
// their square, and the failed log still holds the SQL pane as the last refused batch left it.
TEST_F(EtlRunTest, RefusedRowsWriteBytesInProportion) {
    Store("S");
    target_.answer = RefuseInserts;
    EtlRunReport report;
    auto written = [&](int n) {
        rows_.clear();
        for (int i = 1; i <= n; ++i) rows_.push_back({std::to_string(i), "customer " + std::to_string(i)});
        const long long before = BytesWritten();
        report = Run({"1", "N", "N", "N"});
        EXPECT_EQ(report.failedRows, n);
        return BytesWritten() - before;
    };
    const long long small = written(200);
    const long long large = written(800);
    ASSERT_GT(small, 0);
    EXPECT_LT(large, small * 5) << small << " bytes for 200 rows, " << large << " for 800";
    EXPECT_EQ(Read("cm.failed.log"), JoinCrLf(report.sql));
}

// Every file a run writes holds row data or the statements that carry it: the user's alone, whatever
// the umask lets through.
TEST_F(EtlRunTest, EveryFileARunWritesIsTheUsersAlone) {
    Store("S");
    SevenRows();
    int batch = 0;
    target_.answer = [&](const std::vector<std::string>& lines) {
        for (const std::string& l : lines)
            if (l.rfind("insert into", 0) == 0 && ++batch == 2) return Failed("Msg 2627 dup key");
        return TransferRunResult{};
    };
    const mode_t old = ::umask(022);
    const EtlRunReport report = Run({"3", "N", "N", "N"});
    ::umask(old);
    EXPECT_EQ(report.failedRows, 3);
    std::vector<std::string> seen;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 3 && name.substr(name.size() - 3) == ".db") continue;  // the definitions
        seen.push_back(name);
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"cm.failed.1.log", "cm.failed.1.sql", "cm.failed.log",
                                              "cm.log", "etl9.log", "xx999"}));
}

TEST_F(EtlRunTest, RowCountOneEchoesTheFailedInsert) {
    Store("S");
    rows_ = {{"1", "a"}, {"2", "b"}};
    target_.answer = [&](const std::vector<std::string>& lines) {
        return lines.back().find("'b'") != std::string::npos ? Failed("Msg 515") : TransferRunResult{};
    };
    const EtlRunReport report = Run({"1", "N", "N", "N"});
    EXPECT_EQ(report.status.message(), "The run failed: 1 of 2 rows were not inserted.");
    const std::vector<std::string> want = {"Error:- ", "insert into sa.ORDERS (ID,NAME) values (", "2,'b')",
                                           "*** Failed Rows: 1"};
    EXPECT_NE(std::search(report.result.begin(), report.result.end(), want.begin(), want.end()),
              report.result.end());
    EXPECT_FALSE(FileExists(dir_ / "cm.failed.1.sql"));
}

TEST_F(EtlRunTest, IdentityTargetNamesItsColumnsAlsoInAOneRowBatch) {
    Store("M", "dbo.[order]");
    // The target's own spelling of the mapping's columns.
    target_.columns = {{"id"}, {"name"}};
    rows_ = {{"1", "a"}};
    target_.answer = [&](const std::vector<std::string>& lines) {
        TransferRunResult r;
        if (lines[0] == "select convert(int,a.status &0x80)") r.rows = {{"0"}, {"128"}};
        return r;
    };
    ASSERT_TRUE(Run({"1000", "N", "N", "N"}).status.ok());
    ASSERT_GE(target_.calls.size(), 2u);
    EXPECT_EQ(target_.calls[0], (std::vector<std::string>{
                                    "select convert(int,a.status &0x80)",
                                    "From syscolumns a,systypes b,sysobjects c,master..spt_values v",
                                    "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
                                    "and c.name = '[order]'", "and user_name(c.uid) ='dbo'",
                                    "and v.low = b.type", "and v.type = 'J'", "and a.xtype = b.xtype"}));
    EXPECT_EQ(Inserts().back(),
              (std::vector<std::string>{"set identity_insert dbo.[[order]]] on",
                                        "insert into dbo.[[order]]] (id,name) values (", "1,'a')"}));
}

// An Oracle target's enabled foreign keys and triggers go off by name before the first row (a
// BEFORE INSERT trigger would renumber or restamp the copied rows) and exactly those come on again,
// also after a cancel; a trigger the DBA disabled is never named.
TEST_F(EtlRunTest, OracleKeysAndTriggersDisabledAreExactlyTheOnesEnabledAfterACancel) {
    Store("O", "SA.ORDERS");
    SevenRows();
    OdbcCancel cancel;
    target_.answer = [&](const std::vector<std::string>& lines) {
        TransferRunResult r;
        if (lines[0] == "select constraint_name,table_name")
            r.rows = {{"FK_A", "ORDERS"}, {"FK_B", "ORDERS"}};
        if (IsTriggerRead(lines))
            r.rows = {{"SA", "ORDERS_ID", "0"}, {"AUDIT", "ORDERS_STAMP", "0"}, {"SA", "ORDERS_OLD", "1"}};
        return r;
    };
    beforeRow_ = [&](size_t i) {
        if (i == 4) cancel.Cancel();
    };
    const EtlRunReport report = Run({"3", "Y", "N", "Y"}, {"cm"}, &cancel);
    EXPECT_TRUE(report.cancelled);
    EXPECT_TRUE(report.leftDisabled.empty());
    std::vector<std::string> sent;
    for (const auto& c : target_.calls) sent.push_back(c[0]);
    EXPECT_EQ(
        sent,
        (std::vector<std::string>{
            "select constraint_name,table_name",
            "select owner,trigger_name,case when status = 'ENABLED' then 0 else 1 end",
            "ALTER TABLE SA.ORDERS DISABLE CONSTRAINT FK_A",
            "ALTER TABLE SA.ORDERS DISABLE CONSTRAINT FK_B", "ALTER TRIGGER SA.ORDERS_ID DISABLE",
            "ALTER TRIGGER \"AUDIT\".ORDERS_STAMP DISABLE", "truncate table SA.ORDERS", "begin",
            "ALTER TABLE SA.ORDERS ENABLE CONSTRAINT FK_A", "ALTER TABLE SA.ORDERS ENABLE CONSTRAINT FK_B",
            "ALTER TRIGGER SA.ORDERS_ID ENABLE", "ALTER TRIGGER \"AUDIT\".ORDERS_STAMP ENABLE"}));
    // Only what was enabled is switched: the keys' read asks for the enabled ones. A reserved word is
    // quoted.
    ASSERT_GE(target_.calls.size(), 2u);
    EXPECT_EQ(target_.calls[0].back(), "and constraint_type = 'R' and status = 'ENABLED' order by 1");
    EXPECT_FALSE(FileExists(dir_ / "etl9.log"));  // a cancelled mapping writes no end lines
}

// A preparation step the target refuses (a login with INSERT but not ALTER, SQL Server's Msg 4712
// for a table a foreign key names, a key that cannot be disabled) stops the run before any row goes
// in on top of the old ones; the statement and the server's answer are said, and whatever went off
// before it comes on again.
TEST_F(EtlRunTest, ARefusedPreparationStepStopsTheRunBeforeAnyRow) {
    struct Case {
        std::string kind, refused, answer;
        RunParameters parameters;
        std::vector<std::string> restored;
    };
    const Case cases[] = {
        {"M",
         "truncate table sa.ORDERS",
         "Cannot truncate table 'sa.ORDERS' because it is being referenced by a FOREIGN KEY constraint.",
         {"3", "Y", "N", "Y"},
         {"alter table sa.ORDERS enable trigger TR_ORDERS"}},
        {"S", "delete sa.ORDERS", "DELETE permission denied on object ORDERS", {"3", "N", "Y", "N"}, {}},
        {"S",
         "alter table sa.ORDERS disable trigger TR_ORDERS",
         "ALTER TABLE permission denied",
         {"3", "Y", "N", "Y"},
         {}},
        {"O",
         "ALTER TABLE SA.ORDERS DISABLE CONSTRAINT FK_B",
         "ORA-01031: insufficient privileges",
         {"3", "Y", "N", "Y"},
         {"ALTER TABLE SA.ORDERS ENABLE CONSTRAINT FK_A"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        target_.calls.clear();
        rows_.clear();
        const std::string mapping = "cm" + std::to_string(++n);
        Store(c.kind, c.kind == "O" ? "SA.ORDERS" : "sa.ORDERS", mapping);
        SevenRows();
        target_.answer = [&](const std::vector<std::string>& lines) {
            TransferRunResult r;
            if (lines[0] == "select constraint_name,table_name")
                r.rows = {{"FK_A", "ORDERS"}, {"FK_B", "ORDERS"}};
            if (IsTriggerRead(lines)) r.rows = {{"sa", "TR_ORDERS", "0"}};
            if (lines.back() == c.refused) return Failed(c.answer);
            return r;
        };
        const EtlRunReport report = Run(c.parameters, {mapping});
        EXPECT_TRUE(Inserts().empty());
        EXPECT_EQ(report.insertedRows, 0);
        const std::string why = "The mapping " + mapping + " was not run: the target refused " + c.refused +
                                ": " + c.answer + ". No row was sent.";
        EXPECT_EQ(report.status.message(), why);
        EXPECT_EQ(report.result.back(), "Error: " + why);
        EXPECT_NE(Read("etl9.log").find(why), std::string::npos);
        // Nothing after the refused step but what undoes the ones before it.
        std::vector<std::string> after;
        bool seen = false;
        for (const auto& call : target_.calls) {
            if (seen) after.push_back(call.back());
            seen = seen || call.back() == c.refused;
        }
        EXPECT_EQ(after, c.restored);
    }
}

// Mappings into ORDERS, CUSTOMERS and ORDERS again in one run: ORDERS is emptied once, so the rows
// the first mapping put in stay, also where the third spells it as the target's server reads the
// same table (SQL Server's collation may ignore case; a name without an owner may be any owner's).
// A name the server reads as another table is emptied on its own.
TEST_F(EtlRunTest, ATableIsEmptiedOnceARunHoweverManyMappingsFillIt) {
    struct Case {
        std::string kind, orders, ordersAgain;
        std::vector<std::string> emptied;
    };
    const Case cases[] = {
        {"S", "sa.ORDERS", "sa.ORDERS", {"truncate table sa.ORDERS", "truncate table sa.CUSTOMERS"}},
        {"M", "sa.ORDERS", "SA.orders", {"truncate table sa.ORDERS", "truncate table sa.CUSTOMERS"}},
        {"M", "sa.Orders", "ORDERS", {"truncate table sa.Orders", "truncate table sa.CUSTOMERS"}},
        {"S", "ORDERS", "sa.orders", {"truncate table ORDERS", "truncate table sa.CUSTOMERS"}},
        {"O", "ORDERS", "SA.ORDERS", {"truncate table ORDERS", "truncate table SA.CUSTOMERS"}},
        {"M",
         "sa.ORDERS",
         "dbo.ORDERS",
         {"truncate table sa.ORDERS", "truncate table sa.CUSTOMERS", "truncate table dbo.ORDERS"}},
        {"O",
         "SA.ORDERS",
         "SA.Orders",
         {"truncate table SA.ORDERS", "truncate table SA.CUSTOMERS", "truncate table SA.\"Orders\""}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.orders + " / " + c.ordersAgain);
        target_.calls.clear();
        // Each case's own mappings: a stored one is not written over.
        const std::string n = std::to_string(++run);
        Store(c.kind, c.orders, "orders_eu" + n);
        Store(c.kind, c.kind == "O" ? "SA.CUSTOMERS" : "sa.CUSTOMERS", "customers" + n);
        Store(c.kind, c.ordersAgain, "orders_us" + n);
        rows_ = {{"1", "a"}, {"2", "b"}};
        const EtlRunReport report =
            Run({"1000", "Y", "N", "N"}, {"orders_eu" + n, "customers" + n, "orders_us" + n});
        ASSERT_TRUE(report.status.ok()) << report.status.message();
        EXPECT_EQ(report.insertedRows, 6);
        std::vector<std::string> emptied;
        for (const auto& call : target_.calls)
            if (call.back().rfind("truncate", 0) == 0) emptied.push_back(call.back());
        EXPECT_EQ(emptied, c.emptied);
    }
}

// A trigger or key that cannot be enabled again (ORA-02298: rows that break the key went in while it
// was off) fails the run under its counts, naming it and, for a key, the rows that break it.
TEST_F(EtlRunTest, AKeyOrTriggerNotEnabledAgainFailsTheRunAndIsNamed) {
    struct Case {
        std::string kind, refused, answer, said;
    };
    const Case cases[] = {
        {"O", "ALTER TABLE SA.ORDERS ENABLE CONSTRAINT FK_A",
         "ORA-02298: cannot validate (SA.FK_A) - parent keys not found",
         "Left disabled: the foreign key FK_A of SA.ORDERS: ORA-02298: cannot validate (SA.FK_A) - parent "
         "keys not found; 2 rows of SA.ORDERS name no row of SA.PERSON"},
        {"O", "ALTER TRIGGER SA.ORDERS_ID ENABLE", "ORA-04098: trigger 'SA.ORDERS_ID' is invalid",
         "Left disabled: the trigger SA.ORDERS_ID of SA.ORDERS: ORA-04098: trigger 'SA.ORDERS_ID' is "
         "invalid"},
        {"M", "alter table sa.ORDERS enable trigger ORDERS_ID", "ALTER TABLE permission denied",
         "Left disabled: the trigger sa.ORDERS_ID of sa.ORDERS: ALTER TABLE permission denied"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        target_.calls.clear();
        const std::string mapping = "cm" + std::to_string(++n);
        Store(c.kind, c.kind == "O" ? "SA.ORDERS" : "sa.ORDERS", mapping);
        rows_ = {{"1", "a"}, {"2", "b"}};
        target_.answer = [&](const std::vector<std::string>& lines) {
            TransferRunResult r;
            if (lines[0] == "select constraint_name,table_name") r.rows = {{"FK_A", "ORDERS"}};
            if (IsTriggerRead(lines)) r.rows = {{c.kind == "O" ? "SA" : "sa", "ORDERS_ID", "0"}};
            if (lines[0] == "select a.column_name,r.owner,r.table_name,r.column_name")
                r.rows = {{"PERSON_ID", "SA", "PERSON", "ID"}};
            if (lines[0] == "select count(*) from SA.ORDERS c") r.rows = {{"2"}};
            if (lines.back() == c.refused) return Failed(c.answer);
            return r;
        };
        const EtlRunReport report = Run({"1000", "Y", "N", "Y"}, {mapping, mapping});
        EXPECT_EQ(report.insertedRows, 2) << "the second mapping is not run";
        EXPECT_FALSE(report.status.ok());
        EXPECT_NE(report.status.message().find(c.said), std::string::npos) << report.status.message();
        EXPECT_EQ(report.leftDisabled, (std::vector<std::string>{c.said}));
        for (const auto* pane : {&report.result, &report.sql, &report.msg})
            EXPECT_NE(std::find(pane->begin(), pane->end(), "Error: " + c.said), pane->end());
        EXPECT_NE(Read("etl9.log").find(c.said), std::string::npos);
        // The rows that break a key are counted where they stand: key columns set, no parent row.
        if (c.refused.find("CONSTRAINT") == std::string::npos) continue;
        const std::vector<std::string> count = {
            "select count(*) from SA.ORDERS c", "where c.PERSON_ID is not null",
            "and not exists (select 1 from SA.PERSON p where p.ID = c.PERSON_ID)"};
        EXPECT_NE(std::find(target_.calls.begin(), target_.calls.end(), count), target_.calls.end());
    }
}

// Each mapping switches the table's enabled triggers off and on by name; the one the DBA disabled
// is never named, so it stays disabled.
TEST_F(EtlRunTest, AseTriggersAreSentAndEnabledAgainAndTablesEmptiedOncePerRun) {
    Store("S");
    Store("S", "sa.ORDERS", "cm2");
    rows_ = {{"1", "a"}};
    target_.answer = [&](const std::vector<std::string>& lines) {
        TransferRunResult r;
        if (IsTriggerRead(lines)) r.rows = {{"sa", "TR_ORDERS", "0"}, {"sa", "TR_OLD", "1"}};
        return r;
    };
    ASSERT_TRUE(Run({"1000", "Y", "N", "Y"}, {"cm", "cm2"}).status.ok());
    std::vector<std::string> sent;
    for (const auto& c : target_.calls) {
        if (c[0].rfind("select", 0) != 0 && c[0].rfind("insert", 0) != 0 &&
            c[0].rfind("set string_rtruncation", 0) != 0)
            sent.push_back(c[0]);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"alter table sa.ORDERS disable trigger TR_ORDERS",
                                              "truncate table sa.ORDERS",
                                              "alter table sa.ORDERS enable trigger TR_ORDERS",
                                              "alter table sa.ORDERS disable trigger TR_ORDERS",
                                              "alter table sa.ORDERS enable trigger TR_ORDERS"}));
    // A second run of the window empties the table again.
    target_.calls.clear();
    ASSERT_TRUE(Run({"1000", "Y", "N", "N"}, {"cm"}).status.ok());
    EXPECT_EQ(target_.calls[1][0], "truncate table sa.ORDERS");
}

// A target registered as ASE 12.5 reads a delimited name in double quotes only under
// quoted_identifier: each statement naming the table carries the setting at the head of its batch.
TEST_F(EtlRunTest, AnAse125TargetGetsItsNamesInDoubleQuotes) {
    targetVersion_ = 125;
    Store("S", "user.order");
    rows_ = {{"1", "a"}};
    target_.answer = [&](const std::vector<std::string>& lines) {
        TransferRunResult r;
        if (IsTriggerRead(lines)) r.rows = {{"user", "tr order", "0"}};
        return r;
    };
    ASSERT_TRUE(Run({"1000", "Y", "N", "Y"}, {"cm"}).status.ok());
    using Lines = std::vector<std::string>;
    auto sent = [&](const Lines& lines) {
        return std::find(target_.calls.begin(), target_.calls.end(), lines) != target_.calls.end();
    };
    EXPECT_TRUE(
        sent({"set quoted_identifier on", "alter table \"user\".\"order\" disable trigger \"tr order\""}));
    EXPECT_TRUE(sent({"set quoted_identifier on", "truncate table \"user\".\"order\""}));
    EXPECT_TRUE(
        sent({"set quoted_identifier on", "alter table \"user\".\"order\" enable trigger \"tr order\""}));
    const auto inserts = Inserts();
    ASSERT_FALSE(inserts.empty());
    const Lines& batch = inserts.front();
    EXPECT_NE(std::find(batch.begin(), batch.end(), "set quoted_identifier on"), batch.end());
    EXPECT_NE(std::find(batch.begin(), batch.end(), "insert into \"user\".\"order\" (ID,NAME) values ("),
              batch.end());
    for (const Lines& call : target_.calls)
        for (const std::string& l : call) EXPECT_EQ(l.find("[user]"), std::string::npos) << l;
}

// A target of no listed kind has no known statement to switch its triggers: none is sent, the
// panes say they stay enabled, and the table is still emptied as asked.
TEST_F(EtlRunTest, TriggersOfATargetOfNoListedKindStayEnabledAndTheRunSaysSo) {
    Store("");
    rows_ = {{"1", "a"}};
    const EtlRunReport report = Run({"1000", "Y", "N", "Y"});
    ASSERT_TRUE(report.status.ok()) << report.status.message();
    std::vector<std::string> sent;
    for (const auto& c : target_.calls) sent.push_back(c[0]);
    // Names such a server would fold to another go quoted.
    EXPECT_EQ(sent,
              (std::vector<std::string>{"truncate table sa.\"ORDERS\"",
                                        "insert into sa.\"ORDERS\" (\"ID\",\"NAME\") values (1,'a')"}));
    const std::string note =
        "Triggers of sa.\"ORDERS\" stay enabled: the target is not ASE, SQL Server or Oracle.";
    for (const auto* pane : {&report.result, &report.sql, &report.msg})
        EXPECT_NE(std::find(pane->begin(), pane->end(), note), pane->end());
    EXPECT_NE(Read("etl9.log").find(note), std::string::npos);
}

TEST_F(EtlRunTest, NoRowsPrepareNothingAndEnableNothing) {
    Store("O");
    const EtlRunReport report = Run({"1000", "Y", "N", "Y"});
    ASSERT_TRUE(report.status.ok());
    EXPECT_TRUE(target_.calls.empty());
    EXPECT_NE(std::find(report.result.begin(), report.result.end(), "Target Rows: 0"), report.result.end());
}

TEST_F(EtlRunTest, BadDefinitionsStopBeforeAnythingIsSent) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        RunParameters parameters;
        const char* message;
    };
    const Case cases[] = {
        {"row count", [&] { Store("S"); }, {"abc", "Y", "N", "Y"}, "is not a whole number"},
        {"unregistered target",
         [&] { Store("S", "sa.ORDERS", "cm", "GONE"); },
         {"10", "Y", "N", "Y"},
         "GONE is not registered"},
        {"flat-file target", [&] { Store("S", "FF->out"); }, {"10", "Y", "N", "Y"}, "writes no files"},
        {"no target table",
         [&] {
             DefinitionStore<ColumnMapRecord>(dir_.path())
                 .Save("cm", kScope, {Row("A.id", "int", "", "", "A.id")});
         },
         {"10", "Y", "N", "Y"},
         "no target table row"}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directory(dir_.path());
        target_.calls.clear();
        selects_.clear();
        c.setup();
        rows_ = {{"1", "a"}};
        const EtlRunReport report = Run(c.parameters);
        EXPECT_NE(report.status.message().find(c.message), std::string::npos)
            << c.what << ": " << report.status.message();
        EXPECT_TRUE(target_.calls.empty()) << c.what;
        EXPECT_TRUE(selects_.empty()) << c.what;
    }
}

// A mapping's logs are files of the install directory named after it: one named after the
// workbench's own log is refused before anything is read or sent, and the log stays as it was.
TEST_F(EtlRunTest, AMappingNamedAfterAnOwnFileIsRefused) {
    Store("S", "sa.ORDERS", "velmora");
    rows_ = {{"1", "a"}};
    ASSERT_TRUE(WriteTextLines(dir_ / "velmora.log", {"the workbench's log"}).ok());
    const EtlRunReport report = Run({"10", "Y", "N", "Y"}, {"velmora"});
    EXPECT_EQ(
        report.status.message(),
        "The definition \"velmora\" would write its log as velmora.log, one of the program's own files: "
        "give it another name.");
    EXPECT_TRUE(target_.calls.empty());
    EXPECT_TRUE(selects_.empty());
    EXPECT_EQ(Read("velmora.log"), "the workbench's log\r\n");
}

TEST_F(EtlRunTest, FlatFileSourceFeedsItsColumnsByName) {
    targetKind_ = "S";
    target_.columns = {{"ID"}, {"NAME"}};
    ASSERT_TRUE(WriteFileAtomic(dir_ / "in.csv", "name;id\r\nO'Neil;1\r\n\r\nsmith;2\r\n").ok());
    ASSERT_TRUE(DefinitionStore<FlatFileRecord>(dir_.path())
                    .Save("in", kScope,
                          {{"in", dir_ / "in.csv", ";", "name", "STRING"},
                           {"in", dir_ / "in.csv", ";", "id", "NUMBER"}})
                    .ok());
    ASSERT_TRUE(
        DefinitionStore<ColumnMapRecord>(dir_.path())
            .Save("cm", kScope,
                  {Row("FF->in A", "", "sa.ORDERS", "", ""), Row("A.name", "STRING", "ID", "int", "A.id"),
                   Row("A.id", "NUMBER", "NAME", "varchar", "A.name")})
            .ok());
    std::vector<SchemaMapRecord> records;
    ASSERT_TRUE(BuildSchemaMapRecords("sch", kScope, {"SYB1", "S", "", "sales", {"FF->in"}},
                                      {"TGT", "S", "sa", "db", {"ORDERS"}}, records)
                    .ok());
    ASSERT_TRUE(DefinitionStore<SchemaMapRecord>(dir_.path()).Save("sch", kScope, records).ok());
    ASSERT_TRUE(Run({"1000", "N", "N", "N"}).status.ok());
    EXPECT_TRUE(selects_.empty());  // the file is read, no SELECT goes to the server
    EXPECT_EQ(
        Inserts().back(),
        (std::vector<std::string>{
            "use db", "go", "set quoted_identifier off", "go", "set string_rtruncation on",
            "declare @sts int", "select @sts = 0", "begin tran xx",
            "insert into sa.ORDERS (ID,NAME) values (", "1,'O''Neil') if @@error != 0 select @sts = 1",
            "insert into sa.ORDERS (ID,NAME) values (", "2,'smith') if @@error != 0 select @sts = 1",
            "if (@sts=0) ", "    commit tran xx ", "else ", "    rollback tran xx "}));
}

TEST_F(EtlRunTest, ValueThatIsNoNumberFailsItsRowAlone) {
    Store("S");
    rows_ = {{"1,234.50", "a"}, {"12x", "b"}, {std::nullopt, ""}};
    const EtlRunReport report = Run({"1000", "N", "N", "N"});
    EXPECT_EQ(report.status.message(), "The run failed: 1 of 3 rows were not inserted.");
    EXPECT_EQ(report.failedRows, 1);
    EXPECT_EQ(report.insertedRows, 2);
    const auto batch = Inserts().back();
    EXPECT_NE(std::find(batch.begin(), batch.end(), "1234.50,'a') if @@error != 0 select @sts = 1"),
              batch.end());
    EXPECT_NE(std::find(batch.begin(), batch.end(), "NULL,'') if @@error != 0 select @sts = 1"),
              batch.end());
}

}  // namespace

namespace {

TEST(EtlValues, BitsMustReadAsNumbers) {
    struct Case {
        const char* value;
        const char* kind;
        const char* literal;  // empty: the row fails
    };
    const Case cases[] = {
        {"1", "ORA", "'1',"}, {" 0 ", "SYB", "0,"}, {"yes", "ORA", ""}, {"abc", "SQL", ""}};
    for (const Case& c : cases) {
        QuoteOptions q;
        q.member = TransferMember::Etl;
        q.targetKind = c.kind;
        std::string literal;
        const Status s = QuoteValueByType(OdbcValue(c.value), "BIT", ",", q, literal);
        EXPECT_EQ(s.ok(), std::string(c.literal) != "") << c.value;
        if (s.ok()) EXPECT_EQ(literal, c.literal) << c.value;
    }
}

}  // namespace

namespace {

// A column type of this name alone.
ColumnType TypeNamed(const char* base) {
    ColumnType type;
    type.base = base;
    return type;
}

// The array sender binds what the text sender would have written as literals: the date read by its
// column's format, an instant with its fraction kept, bound in the form its marker reads.
TEST(EtlValues, ArrayInsertAndValuesMatchTheTextForm) {
    TransferTableShape shape;
    shape.owner = "SA";
    shape.table = "ORDERS";
    shape.columns = {"ID", "SEEN", "DUE", "FLAG", "VER", "NAME"};
    shape.classes = {"NUMBER", "DATE", "DATE", "BIT", "TIMESTAMP", "STRING"};
    shape.dateFormats = {"", "DD/MM/YYYY HH24:MI:SS", "", "", "", ""};
    shape.domains = {{},
                     CatalogueDomain("ORA", TypeNamed("TIMESTAMP(3)")),
                     CatalogueDomain("ORA", TypeNamed("DATE")),
                     {},
                     {},
                     {}};
    QuoteOptions q;
    q.member = TransferMember::Etl;
    q.targetKind = "ORA";
    const OdbcRow row = {OdbcValue(" 1,234.50 "), OdbcValue("31/01/2024 10:00:00.123"),
                         OdbcValue(""),           OdbcValue("-1"),
                         OdbcValue("0x0001"),     OdbcValue("O'Neil")};
    struct Case {
        const char* kind;
        const char* sql;
        OdbcRow values;
        const char* literals;
    };
    const Case cases[] = {
        // An empty date is bound as NULL, as its literal is written.
        {"ORA",
         "insert into SA.ORDERS (ID,SEEN,DUE,FLAG,VER,NAME) values (?,"
         "TO_TIMESTAMP(?,'YYYY-MM-DD HH24:MI:SS.FF'),TO_DATE(?,'YYYY-MM-DD HH24:MI:SS'),?,?,?)",
         {OdbcValue("1234.50"), OdbcValue("2024-01-31 10:00:00.123"), std::nullopt, OdbcValue("1"),
          std::nullopt, OdbcValue("O'Neil")},
         "1234.50,TO_TIMESTAMP('2024-01-31 10:00:00.123','YYYY-MM-DD HH24:MI:SS.FF'),null,'1',null,"
         "'O''Neil')"},
        {"SYB",
         "insert into SA.ORDERS (ID,SEEN,DUE,FLAG,VER,NAME) values (?,?,?,?,?,?)",
         {OdbcValue("1234.50"), OdbcValue("20240131 10:00:00.123"), std::nullopt, OdbcValue("1"),
          std::nullopt, OdbcValue("O'Neil")},
         "1234.50,'20240131 10:00:00.123',null,1,null,'O''Neil')"},
    };
    for (const Case& c : cases) {
        q.targetKind = c.kind;
        std::string sql;
        ASSERT_TRUE(ArrayInsertSql(shape, c.kind, q, sql).ok());
        EXPECT_EQ(sql, c.sql);
        OdbcRow bound;
        ASSERT_TRUE(ArrayRowValues(shape, row, q, bound).ok()) << c.kind;
        EXPECT_EQ(bound, c.values) << c.kind;
        RowStatement st;
        ASSERT_TRUE(BuildRowStatement(shape, c.kind, row, q, st).ok());
        EXPECT_EQ(st.values, c.literals) << c.kind;
    }
    shape.columns = {"ID"};  // every column named, or none sent
    std::string sql;
    EXPECT_FALSE(ArrayInsertSql(shape, "SYB", q, sql).ok());
}

}  // namespace
