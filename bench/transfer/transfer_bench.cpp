// The row copy of TransferRows: a table of 8 columns (int, bigint, varchar, numeric, timestamp,
// boolean, two texts) copied into an empty table of the same PostgreSQL server, with parameter
// arrays (100 and 1,000 rows a transaction) and with text batches; the ETL's stored transformation
// of the same table into a second database at Row Count 1000 and 100 (parameter arrays, and text
// batches at 1000), and from the same rows in a delimited file, with what the connection each of its
// batches opens costs alone; beside a plain autocommit INSERT loop through unixODBC's isql (20,000 rows),
// psql's COPY and INSERT ... SELECT; and the migration's use of it (blocks saved rather than re-sent,
// a kept connection, Stop after a block). Reported: rows per second, the process's peak memory and
// the rows a Stop let in after it was asked.
//
//   transfer_bench [--rows=N] [--benchmark_filter=...]
#include <atomic>
#include <chrono>
#include <string>

#include "bench/support/pgtable.h"
#include "common/transfer/rowtransfer.h"
#include "etl/transformrun.h"
#include "platform/text/strings.h"
#include "tests/etl/maprow.h"
#include "tests/support/tempdir.h"

namespace {

using namespace benchpg;

const char* const kColumns =
    "(id int, big bigint, name varchar(40), amount numeric(12,2), stamp timestamp, flag boolean, "
    "note text, tail text)";

pgserver::PgServer* Source(benchmark::State& state) {
    static bool made = false;
    std::string why;
    pgserver::PgServer* server = pgserver::SharedServer(&why);
    if (!server) {
        state.SkipWithError(why.c_str());
        return nullptr;
    }
    if (!made) {
        made = true;
        const std::string sql = std::string("drop table if exists xsrc; create table xsrc ") + kColumns +
                                "; insert into xsrc select g, g::bigint * 1000003, 'name ' || g, g / 7.0, "
                                "timestamp '2026-01-01' + g * interval '1 second', g % 2 = 0, "
                                "'it''s row ' || g, md5(g::text) from generate_series(1, " +
                                std::to_string(Rows()) + ") g";
        Status s = server->Psql(sql);
        if (s) s = server->Psql("vacuum analyze xsrc");
        if (!s) {
            state.SkipWithError(s.message().c_str());
            return nullptr;
        }
    }
    return server;
}

bool EmptyTarget(benchmark::State& state, pgserver::PgServer& server) {
    Status s = server.Psql(std::string("drop table if exists xdst; create table xdst ") + kColumns);
    if (!s) state.SkipWithError(s.message().c_str());
    return bool(s);
}

// Files of a run go to the server's own folder: made by mkdtemp for this run, so two runs never share
// one, and reachable by the server, which under root runs as postgres and writes the COPY files.
std::string ServerFile(const pgserver::PgServer& server, const std::string& name) {
    return server.dir() + "/" + name;
}

void Copy(benchmark::State& state, TransferSender sender, size_t batch) {
    pgserver::PgServer* server = Source(state);
    if (!server) return;
    TransferTableShape table;
    table.table = "xdst";
    table.columns = {"id", "big", "name", "amount", "stamp", "flag", "note", "tail"};
    table.classes = {"NUMBER", "NUMBER", "STRING", "NUMBER", "DATE", "BIT", "STRING", "STRING"};
    TransferOptions options;
    options.member = TransferMember::Migration;
    options.sender = sender;
    options.batchSize = batch;
    options.failedFolder = server->dir();
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyTarget(state, *server)) return;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const TransferReport r =
            TransferRows(server->DirectConnectionString(kStreaming), "select * from xsrc", table,
                         "PostgreSQL", server->DirectConnectionString(), options);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (!r.status.ok() || r.targetRows != Rows()) {
            state.SkipWithError(
                ("copy: " + r.status.message() + " rows " + std::to_string(r.targetRows)).c_str());
            return;
        }
        state.counters["rows_per_s"] = RowRate();
        CountPeakRss(state);
    }
}

void BM_ArraysOf100(benchmark::State& state) { Copy(state, TransferSender::ParameterArrays, 100); }
void BM_ArraysOf1000(benchmark::State& state) { Copy(state, TransferSender::ParameterArrays, 1000); }
void BM_TextBatchesOf100(benchmark::State& state) { Copy(state, TransferSender::TextBatches, 100); }

// The migration's way: blocks never re-sent row by row, the caller's kept target connection, a stop
// flag read after every block. `stopAt` > 0: Stop once that many rows are in; the overshoot past it
// is what one block may add.
void Migrate(benchmark::State& state, size_t batch, long long stopAt = 0) {
    pgserver::PgServer* server = Source(state);
    if (!server) return;
    TransferTableShape table;
    table.table = "xdst";
    table.columns = {"id", "big", "name", "amount", "stamp", "flag", "note", "tail"};
    table.classes = {"NUMBER", "NUMBER", "STRING", "NUMBER", "DATE", "BIT", "STRING", "STRING"};
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyTarget(state, *server)) return;
        OdbcConnection kept;
        Status connected = kept.Connect(server->DirectConnectionString(), 30);
        if (!connected) {
            state.SkipWithError(connected.message().c_str());
            return;
        }
        std::atomic<bool> stop{false};
        TransferOptions options;
        options.member = TransferMember::Migration;
        options.sender = TransferSender::ParameterArrays;
        options.batchSize = batch;
        options.failedFolder = server->dir();
        options.retryFailedRows = false;
        options.target = &kept;
        options.stopAfterBatch = &stop;
        TransferCallbacks callbacks;
        callbacks.progress = [&](const TransferProgress& p) {
            if (stopAt > 0 && p.target >= stopAt) stop = true;
        };
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const TransferReport r =
            TransferRows(server->DirectConnectionString(kStreaming), "select * from xsrc", table,
                         "PostgreSQL", "", options, nullptr, callbacks);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        const long long wanted = stopAt > 0 ? stopAt : Rows();
        if (!r.status.ok() || r.targetRows < wanted || (stopAt > 0 && !r.stopped)) {
            state.SkipWithError(
                ("copy: " + r.status.message() + " rows " + std::to_string(r.targetRows)).c_str());
            return;
        }
        if (stopAt > 0) {
            state.counters["rows_after_stop"] = static_cast<double>(r.targetRows - stopAt);
        } else {
            state.counters["rows_per_s"] = RowRate();
        }
        CountPeakRss(state);
    }
}

void BM_MigrationArraysOf100(benchmark::State& state) { Migrate(state, 100); }
void BM_MigrationArraysOf1000(benchmark::State& state) { Migrate(state, 1000); }
void BM_MigrationStopAt50000(benchmark::State& state) { Migrate(state, 1000, 50000); }

void RunPsql(benchmark::State& state, const std::string& sql, double rows) {
    pgserver::PgServer* server = Source(state);
    if (!server) return;
    for (auto _ : state) {
        if (!EmptyTarget(state, *server)) return;
        const auto start = std::chrono::steady_clock::now();
        Status s = server->Psql(sql);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (!s) {
            state.SkipWithError(s.message().c_str());
            return;
        }
        state.counters["rows_per_s"] =
            benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
    }
}

void BM_PsqlCopy(benchmark::State& state) {
    pgserver::PgServer* server = Source(state);
    if (!server) return;
    const std::string file = ServerFile(*server, "xfer.copy");
    RunPsql(state, "copy xsrc to '" + file + "'; copy xdst from '" + file + "'",
            static_cast<double>(Rows()));
}
void BM_InsertSelect(benchmark::State& state) {
    RunPsql(state, "insert into xdst select * from xsrc", static_cast<double>(Rows()));
}

// The ETL's stored transformation of xsrc into xdst of a second database, Row Count rows a batch,
// each batch on a connection of its own (PostgreSQL is of no listed kind: one ODBC transaction per
// batch), from the table or from the same rows in a delimited file.
const char* const kEtlDatabase = "velmora_etl_bench";
const DefinitionScope kEtlScope{"SRC", "bench"};

std::string EtlTargetDatabase(const pgserver::PgServer& server) {
    return StringReplace(server.DirectConnectionString(), "Database=postgres",
                         std::string("Database=") + kEtlDatabase);
}

Status EtlExec(const std::string& connection, const std::string& sql) {
    CollectingSink sink;
    return RunOdbc(connection, 30, sql, sink).status;
}

// The delimited file holds the bit as a number, as the ETL reads bits.
std::string EtlFile(const pgserver::PgServer& server) { return ServerFile(server, "etl-bench.txt"); }

Status StoreEtlDefinitions(const std::string& folder, const std::string& dataFile, bool fromFile,
                           const std::string& rowCount) {
    const std::vector<std::pair<std::string, std::string>> columns = {
        {"id", "int"},         {"big", "bigint"}, {"name", "varchar(40)"}, {"amount", "numeric(12,2)"},
        {"stamp", "datetime"}, {"flag", "bit"},   {"note", "varchar"},     {"tail", "varchar"}};
    auto row = [](const std::string& src, const std::string& type, const std::string& tgt) {
        return MapRow(kEtlScope, "xsrc map", src, type, tgt, type, type.empty() ? "" : src);
    };
    std::vector<ColumnMapRecord> rows = {row(fromFile ? "FF->xsrc A" : "public.xsrc A", "", "public.xdst")};
    std::vector<FlatFileRecord> file;
    for (const auto& [name, type] : columns) {
        const std::string cls = EtlTypeClass(type);
        rows.push_back(row("A." + name, fromFile ? cls : type, name));
        file.push_back({"xsrc", dataFile, "|", name, cls});
    }
    std::vector<SchemaMapRecord> ends;
    Status s = BuildSchemaMapRecords("sch", kEtlScope, {"SRC", "", "public", "", {"xsrc"}},
                                     {"TGT", "", "public", "", {"xdst"}}, ends);
    if (s) s = DefinitionStore<SchemaMapRecord>(folder).Save("sch", kEtlScope, ends);
    if (s && fromFile) s = DefinitionStore<FlatFileRecord>(folder).Save("xsrc", kEtlScope, file);
    if (s) s = DefinitionStore<ColumnMapRecord>(folder).Save("xsrc map", kEtlScope, rows);
    if (s) {
        s = DefinitionStore<TransformRecord>(folder).Save(
            "bench", kEtlScope,
            BuildTransformRecords("bench", kEtlScope, {"xsrc map"}, {rowCount, "Y", "N", "N"}));
    }
    return s;
}

// The source server with the ETL's target database and delimited file made once.
pgserver::PgServer* EtlServer(benchmark::State& state) {
    pgserver::PgServer* server = Source(state);
    if (!server) return nullptr;
    static bool made = false;
    if (!made) {
        made = true;
        server->Psql(std::string("drop database if exists ") + kEtlDatabase);
        Status s = server->Psql(std::string("create database ") + kEtlDatabase);
        if (s) {
            s = server->Psql(std::string("copy (select id, big, name, amount, stamp, flag::int, note, tail "
                                         "from xsrc) to '") +
                             EtlFile(*server) + "' with (format csv, delimiter '|', header)");
        }
        if (!s) {
            state.SkipWithError(s.message().c_str());
            return nullptr;
        }
    }
    return server;
}

void RunStoredTransformation(benchmark::State& state, const std::string& rowCount, bool fromFile,
                             bool arrays = true) {
    pgserver::PgServer* server = EtlServer(state);
    if (!server) return;
    TempDir folder("velmora-etl-bench-");
    if (Status s = StoreEtlDefinitions(folder.path(), EtlFile(*server), fromFile, rowCount); !s) {
        state.SkipWithError(s.message().c_str());
        return;
    }
    std::vector<TransformRecord> stored;
    DefinitionStore<TransformRecord>(folder.path()).Records("bench", kEtlScope, stored);
    std::vector<std::string> mappings;
    RunParameters parameters;
    ReadTransform(stored, mappings, parameters);

    EtlRunEnvironment env;
    env.folder = folder.path();
    env.scope = kEtlScope;
    env.sessionConnection = server->DirectConnectionString(kStreaming);
    const std::string target = EtlTargetDatabase(*server);
    env.lookupTarget = [&](const std::string&, EtlTargetConnection& c) {
        c = {"", target};
        return Status::Ok();
    };
    env.parameterArrays = arrays;
    for (auto _ : state) {
        state.PauseTiming();
        if (Status s =
                EtlExec(target, std::string("drop table if exists xdst; create table xdst ") + kColumns);
            !s) {
            state.SkipWithError(s.message().c_str());
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const EtlRunReport r = RunTransformation(env, mappings, parameters);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (!r.status.ok() || r.insertedRows != Rows()) {
            state.SkipWithError(
                ("transformation: " + r.status.message() + " rows " + std::to_string(r.insertedRows))
                    .c_str());
            return;
        }
        state.counters["rows_per_s"] = RowRate();
        CountPeakRss(state);
    }
}

// What each batch's own connection costs: connect, autocommit off, prepare the INSERT, disconnect.
void BM_EtlBatchConnection(benchmark::State& state) {
    pgserver::PgServer* server = EtlServer(state);
    if (!server) return;
    const std::string target = EtlTargetDatabase(*server);
    Status made = EtlExec(target, std::string("drop table if exists xdst; create table xdst ") + kColumns);
    if (!made) {
        state.SkipWithError(made.message().c_str());
        return;
    }
    const int connections = 100;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double connecting = 0, disconnecting = 0;
        for (int i = 0; i < connections; ++i) {
            OdbcConnection c;
            const auto before = std::chrono::steady_clock::now();
            Status s = c.Connect(target, 30);
            connecting += Seconds(std::chrono::steady_clock::now() - before);
            if (s) s = c.SetAutoCommit(false);
            OdbcPreparedStatement insert;
            if (s) s = insert.Prepare(c, "insert into public.xdst values(?,?,?,?,?,?,?,?)");
            if (!s) {
                state.SkipWithError(s.message().c_str());
                return;
            }
            insert.Close();
            const auto end = std::chrono::steady_clock::now();
            c.Disconnect();
            disconnecting += Seconds(std::chrono::steady_clock::now() - end);
        }
        const double seconds = Seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(seconds);
        state.counters["ms_per_connection"] = seconds * 1000 / connections;
        state.counters["ms_connect"] = connecting * 1000 / connections;
        state.counters["ms_disconnect"] = disconnecting * 1000 / connections;
    }
}

void BM_EtlTableRowCount1000(benchmark::State& state) { RunStoredTransformation(state, "1000", false); }
void BM_EtlTableRowCount100(benchmark::State& state) { RunStoredTransformation(state, "100", false); }
void BM_EtlFileRowCount1000(benchmark::State& state) { RunStoredTransformation(state, "1000", true); }
void BM_EtlTableTextRowCount1000(benchmark::State& state) {
    RunStoredTransformation(state, "1000", false, false);
}

// 20,000 single-row INSERTs in autocommit through unixODBC's isql.
void BM_IsqlInsertLoop(benchmark::State& state) {
    pgserver::PgServer* server = Source(state);
    if (!server) return;
    std::string script;
    for (int i = 1; i <= 20000; ++i) {
        script += "insert into xdst values (" + std::to_string(i) + "," + std::to_string(i * 1000003LL) +
                  ",'name " + std::to_string(i) + "'," + std::to_string(i / 7.0) +
                  ",'2026-01-01 00:00:00',true,'it''s row','tail')\n";
    }
    for (auto _ : state) {
        if (!EmptyTarget(state, *server)) return;
        ProcessLaunch launch;
        launch.program = "/usr/bin/isql";
        launch.args = {"-b", "-k", server->DirectConnectionString()};
        launch.stdinText = script;
        launch.stdoutTarget = OutputTarget::ToFile("/dev/null");
        launch.stderrTarget = OutputTarget::Capture();
        const auto start = std::chrono::steady_clock::now();
        ProcessResult result = RunProcess(launch);
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        if (!result.status || result.exitCode != 0) {
            state.SkipWithError(("isql: " + result.status.message() + result.stderrText).c_str());
            return;
        }
        state.counters["rows_per_s"] =
            benchmark::Counter(20000, benchmark::Counter::kIsIterationInvariantRate);
    }
}

BENCHMARK(BM_ArraysOf100)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraysOf1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBatchesOf100)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MigrationArraysOf100)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MigrationArraysOf1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MigrationStopAt50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EtlBatchConnection)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EtlTableRowCount1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EtlTableRowCount100)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EtlFileRowCount1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EtlTableTextRowCount1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsqlInsertLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PsqlCopy)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertSelect)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ReadRowsFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
