#include "common/transfer/rowtransfer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "common/odbc/prepared.h"
#include "common/session/servertype.h"
#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "common/transfer/sourceselect.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

bool IsTsql(const std::string& kind) {
    const std::string k = TransferKind(kind);
    return k == "SYB" || k == "SQL";
}

std::string Quoted(const std::string& value) { return QuotedStr(value); }

}  // namespace

ValueRule QuoteRule(const std::string& columnClass, const QuoteOptions& options) {
    ValueRule rule;
    rule.columnClass = columnClass;
    rule.kind = options.targetKind;
    rule.etl = options.member == TransferMember::Etl;
    rule.format = options.dateFormat;
    rule.target = options.target;
    rule.source = options.source;
    return rule;
}

Status QuoteValueByType(const OdbcValue& value, const std::string& columnClass, const std::string& suffix,
                        const QuoteOptions& options, std::string& literal) {
    TransferValue read;
    const ValueRule rule = QuoteRule(columnClass, options);
    if (Status s = ReadTransferValue(value, rule, read); !s.ok()) return s;
    if (Status s = TransferLiteral(read, options.targetKind, BoundFormOf(rule), literal); !s.ok()) return s;
    literal += suffix;
    return Status::Ok();
}

std::string TargetIdentifier(const std::string& kind, const std::string& name, int version) {
    const std::string k = TransferKind(kind);
    if (k == "SYB" || k == "SQL" || k == "ORA") return QuoteIdentifier(k, name, version);
    return StandardIdentifier(name);
}

namespace {

bool NeedsSetuser(const std::string& kind, const FrameOptions& options) {
    return SetuserFramesOwner(TransferKind(kind), options.version, options.owner);
}

// The identity and setuser lines of an ASE or SQL Server frame.
std::vector<std::string> SessionLines(const std::string& kind, const FrameOptions& options) {
    std::vector<std::string> lines;
    // The owner first: as the login, a bare table name is the login's own (or dbo's) table.
    if (NeedsSetuser(kind, options)) lines.push_back("setuser " + Quoted(Trim(options.owner)));
    if (options.identity)
        lines.push_back("set identity_insert " +
                        (options.identityName.empty()
                             ? TargetIdentifier(kind, options.table, options.version)
                             : options.identityName) +
                        " on");
    return lines;
}

const char* const kNoteFailure = " if @@error != 0 select @sts = 1";
// ASE cuts a text longer than its column in silence unless told otherwise (error 12 then fails it).
const char* const kStringTruncationOn = "set string_rtruncation on";

// A name of the frame in double quotes, which ASE before 15.0 reads as one only under
// quoted_identifier; the statements' headers hold names only, their values are single-quoted.
bool NamesInDoubleQuotes(const std::string& kind, const std::vector<RowStatement>& statements,
                         const FrameOptions& options) {
    if (!QuotesInDoubleQuotes(TransferKind(kind), options.version)) return false;
    if (options.identity &&
        (options.identityName.empty() ? TargetIdentifier(kind, options.table, options.version)
                                      : options.identityName)
                .find('"') != std::string::npos)
        return true;
    return std::any_of(statements.begin(), statements.end(),
                       [](const RowStatement& s) { return s.header.find('"') != std::string::npos; });
}

}  // namespace

std::vector<std::string> FrameBatch(const std::string& kind, const std::vector<RowStatement>& statements,
                                    const FrameOptions& options) {
    std::vector<std::string> lines = options.leading;
    if (IsTsql(kind)) {
        const bool on = NamesInDoubleQuotes(kind, statements, options);
        if (on || options.quotedIdentifierOff) {
            lines.push_back(on ? "set quoted_identifier on" : "set quoted_identifier off");
            if (options.goAfterQuotedIdentifier) lines.push_back("go");
        }
        if (TransferKind(kind) == "SYB") lines.push_back(kStringTruncationOn);
        for (std::string& l : SessionLines(kind, options)) lines.push_back(std::move(l));
        lines.insert(lines.end(), {"declare @sts int", "select @sts = 0", "begin tran xx"});
        for (const RowStatement& s : statements) {
            lines.push_back(s.header);
            lines.push_back(s.values + kNoteFailure);
        }
        lines.insert(lines.end(),
                     {"if (@sts=0) ", "    commit tran xx ", "else ", "    rollback tran xx "});
        // The connection is kept for the next batch: it goes back to its own user.
        if (NeedsSetuser(kind, options)) lines.push_back("setuser");
        return lines;
    }
    if (TransferKind(kind) == "ORA") {
        lines.push_back("begin");
        for (const RowStatement& s : statements) {
            lines.push_back(s.header);
            lines.push_back(s.values + ";");
        }
        // The server's own error, raised again after the rollback, says which row failed and why.
        lines.insert(lines.end(),
                     {"commit;", "exception", "    when others then rollback; raise;", "end;"});
        return lines;
    }
    for (const RowStatement& s : statements) {
        lines.push_back(s.header);
        lines.push_back(s.values);
    }
    return lines;
}

std::vector<std::string> RetryBatch(const std::string& kind, const RowStatement& statement,
                                    const FrameOptions& options) {
    std::vector<std::string> lines;
    if (IsTsql(kind) && NamesInDoubleQuotes(kind, {statement}, options))
        lines.push_back("set quoted_identifier on");
    if (TransferKind(kind) == "SYB") lines.push_back(kStringTruncationOn);
    if (IsTsql(kind))
        for (std::string& l : SessionLines(kind, options)) lines.push_back(std::move(l));
    lines.push_back(statement.header);
    lines.push_back(statement.values);
    if (IsTsql(kind) && NeedsSetuser(kind, options)) lines.push_back("setuser");
    return lines;
}

bool IsTargetErrorLine(const std::string& line) {
    const std::string u = UpperCase(line);
    for (const char* start : {"LOGIN ", "INVALI", "CT_CON", "DB-LIB", "IMPLIC", "ORA-"}) {
        if (u.rfind(start, 0) == 0) return true;
    }
    return u.find("ERROR:") != std::string::npos || u.find("ALMOST FULL") != std::string::npos;
}

FailedFileNames::FailedFileNames(std::string folder, std::string marker)
    : folder_(std::move(folder)), marker_(std::move(marker)) {}

std::string FailedFileNames::Path(const std::string& name) const {
    return folder_.empty() ? name : folder_ + "/" + name;
}

std::string BoundedFileComponent(const std::string& table, size_t suffixRoom) {
    std::string base = SafeFileComponent(table);
    if (base.empty()) base = "_";
    constexpr size_t kNameMax = 255;
    if (base.size() + suffixRoom <= kNameMax) return base;
    unsigned long long hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : table) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", hash);
    size_t keep = suffixRoom + 17 < kNameMax ? kNameMax - suffixRoom - 17 : 1;
    // Never cut inside a UTF-8 sequence.
    while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    return base.substr(0, keep) + "~" + hex;
}

std::string FailedFileNames::Next(const std::string& table) {
    // The number (up to 15 digits) and ".err" follow the marker.
    const std::string base = BoundedFileComponent(table, marker_.size() + 15 + 4);
    if (base != table_ || last_ < 0) {
        table_ = base;
        last_ = 0;
        const std::string prefix = base + marker_;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.empty() ? "." : folder_, ec)) {
            std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            std::string rest = name.substr(prefix.size());
            if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".err") == 0)
                rest.resize(rest.size() - 4);
            if (rest.empty() || rest.size() > 15 || !std::all_of(rest.begin(), rest.end(), ::isdigit))
                continue;
            last_ = std::max(last_, std::stoll(rest));
        }
    }
    return base + marker_ + std::to_string(++last_);
}

Status SaveFailedStatement(const std::string& path, const std::vector<std::string>& statement,
                           const std::vector<std::string>& answer) {
    Status s = WriteTextLines(path, statement, kSecretFileMode);
    if (!s.ok()) return s;
    std::vector<std::string> masked;
    for (const std::string& line : answer) masked.push_back(MaskSecrets(line));
    return WriteTextLines(path + ".err", masked, kSecretFileMode);
}

namespace {

bool LeftOut(const TransferTableShape& table, size_t j) {
    return j < table.leftOut.size() && table.leftOut[j];
}

// "insert into <table> (<columns>) values (", naming every column but the left-out ones as the target
// of `version` reads them.
Status InsertHeader(const TransferTableShape& table, const std::string& targetKind, int version,
                    std::string& header) {
    const size_t n = table.classes.size();
    std::string name = TargetIdentifier(targetKind, table.table, version);
    if (!table.owner.empty()) name = TargetIdentifier(targetKind, table.owner, version) + "." + name;
    if (table.columns.size() != n) return Status::Error("the target's columns do not match the source's");
    std::string list;
    for (size_t j = 0; j < n; ++j) {
        if (LeftOut(table, j)) continue;
        if (!list.empty()) list += ",";
        list += TargetIdentifier(targetKind, Trim(table.columns[j]), version);
    }
    if (list.empty()) return Status::Error("the target table takes no value of the source's columns");
    header = "insert into " + name + " (" + list + ")" +
             (table.overridingSystemValue ? " overriding system value" : "") + " values (";
    return Status::Ok();
}

// The rule of position j: its class, the ETL's format there, the target column there.
ValueRule RuleAt(const TransferTableShape& table, size_t j, const QuoteOptions& quote) {
    QuoteOptions at = quote;
    if (j < table.dateFormats.size()) at.dateFormat = table.dateFormats[j];
    if (j < table.domains.size()) at.target = table.domains[j];
    if (j < table.sourceDomains.size()) at.source = table.sourceDomains[j];
    return QuoteRule(table.classes[j], at);
}

}  // namespace

Status ReadRowValues(const TransferTableShape& table, const OdbcRow& row, const QuoteOptions& quote,
                     std::vector<TransferValue>& values) {
    values.clear();
    const size_t n = table.classes.size();
    if (n == 0) return Status::Error("the table has no columns");
    if (row.size() != n) {
        return Status::Error("the row has " + std::to_string(row.size()) + " values for " +
                             std::to_string(n) + " columns");
    }
    for (size_t j = 0; j < n; ++j) {
        if (LeftOut(table, j)) continue;
        TransferValue value;
        if (Status s = ReadTransferValue(row[j], RuleAt(table, j, quote), value); !s.ok()) {
            const std::string column = j < table.columns.size() ? table.columns[j] : std::to_string(j + 1);
            return Status::Error("column " + column + ": " + s.message());
        }
        values.push_back(std::move(value));
    }
    return Status::Ok();
}

Status RowStatementOf(const TransferTableShape& table, const std::string& targetKind,
                      const std::vector<TransferValue>& values, const QuoteOptions& quote,
                      RowStatement& statement) {
    if (Status s = InsertHeader(table, targetKind, quote.targetVersion, statement.header); !s.ok())
        return s;
    std::string text, literal;
    for (size_t j = 0, at = 0; j < table.classes.size() && at < values.size(); ++j) {
        if (LeftOut(table, j)) continue;
        // The column's rule gives the literal the form its parameter would be bound through.
        if (Status s = TransferLiteral(values[at++], targetKind, BoundFormOf(RuleAt(table, j, quote)), literal);
            !s.ok()) {
            const std::string column = j < table.columns.size() ? table.columns[j] : std::to_string(j + 1);
            return Status::Error("column " + column + ": " + s.message());
        }
        if (!text.empty()) text += ",";
        text += literal;
    }
    statement.values = text + ")";
    return Status::Ok();
}

Status BuildRowStatement(const TransferTableShape& table, const std::string& targetKind, const OdbcRow& row,
                         const QuoteOptions& quote, RowStatement& statement) {
    std::vector<TransferValue> values;
    if (Status s = ReadRowValues(table, row, quote, values); !s.ok()) return s;
    return RowStatementOf(table, targetKind, values, quote, statement);
}

std::string TargetKindOf(OdbcConnection& connection, const std::string& kind) {
    const std::string k = TransferKind(kind);
    if (k == "SYB" || k == "SQL" || k == "ORA") return kind;
    return UpperCase(connection.DbmsName()).rfind("POSTGRES", 0) == 0 ? "PostgreSQL" : kind;
}

Status ReadTargetTableColumns(OdbcConnection& connection, const std::string& kind, const std::string& owner,
                              const std::string& table, const std::string& database, OdbcCancel* cancel,
                              std::vector<TargetColumn>& columns, int targetVersion) {
    columns.clear();
    const int version = targetVersion > 0 || TransferKind(kind) != "ORA"
                            ? targetVersion
                            : VersionNumber(NormaliseVersionOrZero(connection.DbmsVersion()));
    std::vector<std::string> sql = TargetColumnsSql(kind, owner, table, version, database);
    const bool described = sql.empty();
    if (described) {
        const std::string name = (owner.empty() ? "" : TargetIdentifier(kind, owner, version) + ".") +
                                 TargetIdentifier(kind, table, version);
        sql = {"select * from " + name + " where 1=0"};
    }
    CollectingSink sink;
    OdbcRunOptions runOptions;
    runOptions.continueAfterError = true;
    const OdbcRunResult run = connection.Execute(JoinCrLf(sql), sink, cancel, runOptions);
    if (run.cancelled) return Status::Error("The copy was cancelled.");
    if (const std::vector<std::string> errors = TargetErrors(run); !errors.empty())
        return Status::Error("The columns of the target table " + table +
                             " could not be read: " + MaskSecrets(errors.front()));
    if (described)
        columns = sink.resultSets.empty() ? std::vector<TargetColumn>{}
                                          : DescribedTargetColumns(sink.resultSets[0].columns);
    std::vector<OdbcRow> rows;
    for (const auto& set : sink.resultSets) rows.insert(rows.end(), set.rows.begin(), set.rows.end());
    return described ? Status::Ok() : ReadTargetColumns(kind, rows, columns);
}

Status PairShapeColumns(TransferTableShape& shape, const std::vector<TargetColumn>& target,
                        ColumnPairing* paired) {
    ColumnPairing pairing;
    const std::string table = shape.owner.empty() ? shape.table : shape.owner + "." + shape.table;
    if (Status s = PairColumnsByName(shape.columns, target, table, pairing); !s.ok()) return s;
    shape.columns = pairing.targetNames;
    shape.leftOut = pairing.leftOut;
    shape.domains = pairing.domains;
    shape.overridingSystemValue = pairing.overridingSystemValue;
    if (paired) *paired = std::move(pairing);
    return Status::Ok();
}

std::vector<std::string> StatementFileLines(const std::string& text, const std::string& kind) {
    // The lines and the break that ended each, so a break inside a literal goes back as it was.
    std::vector<std::string> lines, breaks;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        const size_t width = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        lines.push_back(text.substr(start, i - start));
        breaks.push_back(text.substr(i, width));
        i += width - 1;
        start = i + 1;
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
        breaks.emplace_back();
    }
    const std::vector<ScannedLine> scanned = ScanScript(lines, SqlDialectOf(TransferKind(kind)));
    std::vector<std::string> out;
    bool open = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (open)
            out.back() += breaks[i - 1] + lines[i];
        else
            out.push_back(lines[i]);
        open = !scanned[i].endsInCode;
    }
    return out;
}

std::vector<std::string> TargetErrors(const OdbcRunResult& run) {
    std::vector<std::string> errors;
    for (const Diagnostic& d : run.diagnostics) {
        if (IsInformationalRecord(d)) continue;
        errors.push_back(StripDriverPrefix(d.message));
    }
    if (errors.empty() && !run.status.ok()) errors.push_back(StripDriverPrefix(run.status.message()));
    return errors;
}

Status ArrayInsertSql(const TransferTableShape& table, const std::string& targetKind,
                      const QuoteOptions& quote, std::string& sql) {
    if (table.classes.empty()) return Status::Error("the table has no columns");
    if (Status s = InsertHeader(table, targetKind, quote.targetVersion, sql); !s.ok()) return s;
    bool first = true;
    for (size_t j = 0; j < table.classes.size(); ++j) {
        if (LeftOut(table, j)) continue;
        if (!first) sql += ",";
        first = false;
        sql += BoundMarker(BoundFormOf(RuleAt(table, j, quote)));
    }
    sql += ")";
    return Status::Ok();
}

std::vector<bool> BinaryParameters(const TransferTableShape& table, const QuoteOptions& quote) {
    std::vector<bool> binary;
    for (size_t j = 0; j < table.classes.size(); ++j)
        if (!LeftOut(table, j)) binary.push_back(BoundAsBytes(RuleAt(table, j, quote)));
    return binary;
}

std::vector<bool> NumberParameters(const TransferTableShape& table, const QuoteOptions& quote) {
    std::vector<bool> numbers;
    for (size_t j = 0; j < table.classes.size(); ++j)
        if (!LeftOut(table, j)) numbers.push_back(BoundAsNumber(RuleAt(table, j, quote)));
    return numbers;
}

Status BoundRowOf(const TransferTableShape& table, const std::vector<TransferValue>& values,
                  const QuoteOptions& quote, OdbcRow& bound) {
    bound.clear();
    bound.reserve(values.size());
    for (size_t j = 0, at = 0; j < table.classes.size() && at < values.size(); ++j) {
        if (LeftOut(table, j)) continue;
        OdbcValue value;
        if (Status s =
                TransferBound(values[at++], quote.targetKind, BoundFormOf(RuleAt(table, j, quote)), value);
            !s.ok()) {
            const std::string column = j < table.columns.size() ? table.columns[j] : std::to_string(j + 1);
            return Status::Error("column " + column + ": " + s.message());
        }
        bound.push_back(std::move(value));
    }
    return Status::Ok();
}

Status ArrayRowValues(const TransferTableShape& table, const OdbcRow& row, const QuoteOptions& quote,
                      OdbcRow& bound) {
    std::vector<TransferValue> values;
    if (Status s = ReadRowValues(table, row, quote, values); !s.ok()) return s;
    return BoundRowOf(table, values, quote, bound);
}

ArrayBatchResult SendArrayBatch(OdbcConnection& connection, OdbcPreparedStatement& insert,
                                const std::vector<OdbcRow>& rows, OdbcCancel* cancel) {
    ArrayBatchResult out;
    OdbcArrayResult result = insert.ExecuteArray(rows, cancel);
    if (result.cancelled) {
        connection.Rollback();
        out.cancelled = true;
        return out;
    }
    if (HasLinkFailure(result.diagnostics)) {
        out.connectionLost = true;
        out.answer.push_back(StripDriverPrefix(result.diagnostics[0].message));
        return out;
    }
    bool ok = result.status.ok();
    for (const OdbcRowResult& r : result.rows)
        ok = ok && (r.status == OdbcRowStatus::Success || r.status == OdbcRowStatus::SuccessWithInfo);
    if (ok) {
        Status committed = connection.Commit();
        if (committed.ok()) {
            out.committed = true;
            return out;
        }
        out.answer.push_back(StripDriverPrefix(committed.message()));
    } else {
        for (const Diagnostic& d : result.diagnostics) out.answer.push_back(StripDriverPrefix(d.message));
        if (out.answer.empty()) out.answer.push_back(StripDriverPrefix(result.status.message()));
    }
    connection.Rollback();
    return out;
}

namespace {

// A source row and, when one of its values could not be read, why.
struct SourceRow {
    OdbcRow values;
    std::string problem;
};
using RowBatch = std::vector<SourceRow>;

// Whole batches from the reader to the sender; Push waits while `capacity` batches wait.
class BatchQueue {
  public:
    explicit BatchQueue(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    bool Push(RowBatch&& batch) {
        std::unique_lock<std::mutex> lock(mutex_);
        notFull_.wait(lock, [&] { return closed_ || batches_.size() < capacity_; });
        if (closed_) return false;
        batches_.push_back(std::move(batch));
        notEmpty_.notify_one();
        return true;
    }
    // false: nothing came within `wait`, or nothing more will (`finished`).
    bool Pop(RowBatch& batch, std::chrono::milliseconds wait, bool& finished) {
        std::unique_lock<std::mutex> lock(mutex_);
        notEmpty_.wait_for(lock, wait, [&] { return closed_ || ended_ || !batches_.empty(); });
        finished = false;
        if (!batches_.empty()) {
            batch = std::move(batches_.front());
            batches_.pop_front();
            notFull_.notify_one();
            return true;
        }
        finished = closed_ || ended_;
        return false;
    }
    // The reader has read everything it will.
    void End() {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        notEmpty_.notify_all();
    }
    // The sender takes nothing more; a waiting Push returns false.
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        batches_.clear();
        notFull_.notify_all();
        notEmpty_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable notFull_, notEmpty_;
    std::deque<RowBatch> batches_;
    size_t capacity_;
    bool closed_ = false;
    bool ended_ = false;
};

// The source's columns as its rows describe them, handed from the reader to the sender.
class DescribedColumns {
  public:
    void Set(const std::vector<ColumnInfo>& columns) {
        std::lock_guard<std::mutex> lock(mutex_);
        columns_ = columns;
    }
    std::vector<ColumnInfo> Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return columns_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<ColumnInfo> columns_;
};

class ReaderSink : public OdbcSink {
  public:
    ReaderSink(BatchQueue& queue, size_t batchSize, DescribedColumns& described)
        : queue_(queue), batchSize_(batchSize < 1 ? 1 : batchSize), described_(described) {}

    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        columns_ = columns;
        described_.Set(columns);
    }
    bool Row(const OdbcRow& row) override {
        current_.push_back({row, problem_});
        problem_.clear();
        ++rows;
        if (current_.size() >= batchSize_) return Flush();
        return true;
    }
    void Message(const Diagnostic& message) override {
        if (message.column <= 0 || message.state.rfind("01", 0) == 0 || !problem_.empty()) return;
        std::string column = message.column <= static_cast<int>(columns_.size())
                                 ? columns_[message.column - 1].name
                                 : std::string();
        if (column.empty()) column = std::to_string(message.column);
        problem_ = "column " + column + " could not be read: " + StripDriverPrefix(message.message);
    }
    bool Flush() {
        if (current_.empty()) return true;
        RowBatch batch;
        batch.swap(current_);
        return queue_.Push(std::move(batch));
    }

    long long rows = 0;

  private:
    BatchQueue& queue_;
    size_t batchSize_;
    DescribedColumns& described_;
    RowBatch current_;
    std::vector<ColumnInfo> columns_;
    std::string problem_;
};

class CountingSink : public OdbcSink {
  public:
    void BeginResultSet(const std::vector<ColumnInfo>&) override {}
    bool Row(const OdbcRow&) override { return true; }
    void Message(const Diagnostic& message) override {
        if (message.nativeCode != kContextChangedMessage)
            messages.push_back(StripDriverPrefix(message.message));
    }
    std::vector<std::string> messages;
};

// The sending half: one target connection for the whole table.
class Sender {
  public:
    Sender(TransferTableShape table, const std::string& kind, const TransferOptions& options,
           OdbcCancel* cancel, const TransferCallbacks& callbacks, TransferReport& report)
        : table_(std::move(table)),
          kind_(kind),
          options_(options),
          cancel_(cancel),
          callbacks_(callbacks),
          report_(report),
          names_(options.failedFolder, options.failedMarker) {
        quote_.member = options.member;
        quote_.targetKind = kind;
        quote_.targetVersion = options.targetVersion;
        frame_.version = options.targetVersion;
        frame_.table = table_.table;
        frame_.owner = table_.owner;
        frame_.identity = table_.identity;
        frame_.identityName = options.identityName;
        frame_.quotedIdentifierOff = options.quotedIdentifierOff;
        frame_.goAfterQuotedIdentifier = options.goAfterQuotedIdentifier;
        frame_.leading = options.batchLeading;
        generic_ = !IsTsql(kind) && TransferKind(kind) != "ORA";
        if (options.target) connection_ = options.target;
    }
    ~Sender() {
        // The caller's connection goes back as it came: no transaction of ours left open, and no
        // setting of the frames left on for the caller's next statements.
        prepared_.Close();
        if (connection_ == &own_) return;
        if (!connection_->autoCommit()) {
            connection_->Rollback();
            connection_->SetAutoCommit(true);
        }
        if (!connection_->connected()) return;
        CountingSink ignored;
        if (frame_.identity && IsTsql(kind_))
            connection_->Execute(
                JoinCrLf(WithQuotedIdentifiers(
                    TransferKind(kind_), frame_.version, {frame_.owner, frame_.table},
                    {"set identity_insert " +
                     (frame_.identityName.empty() ? TargetIdentifier(kind_, frame_.table, frame_.version)
                                                  : frame_.identityName) +
                     " off"})),
                ignored, nullptr);
        if (TransferKind(kind_) == "SYB")
            connection_->Execute("set string_rtruncation off", ignored, nullptr);
    }

    // The caller's batches ahead of the first rows; an error stops the copy before any row.
    Status Setup() {
        for (const std::vector<std::string>& batch : options_.setupBatches) {
            OdbcRunResult run = Run(batch);
            if (Status s = Lost(run); !s.ok()) return s;
            std::vector<std::string> errors = Errors(run);
            if (!errors.empty()) {
                for (const std::string& e : errors) Line({"Error: 2 > " + MaskSecrets(e), true});
                // The statement is said with the answer: its last line (ahead of it only settings).
                const std::string statement = batch.empty() ? std::string() : Trim(batch.back());
                return Status::Error("the target refused " + statement + ": " + errors.front() +
                                     " No row was sent.");
            }
        }
        return Status::Ok();
    }

    Status Connect(const std::string& connectionString) {
        Status s = connection_ == &own_ ? own_.Connect(connectionString, options_.loginTimeoutSeconds)
                                        : Status::Ok();
        if (!s.ok())
            return Status::Error(
                MaskSecrets(StripDriverPrefix(FirstMessage(connection_->diagnostics(), s))));
        // A target of no listed kind is asked what it is: its binary literal is its own.
        kind_ = TargetKindOf(*connection_, kind_);
        quote_.targetKind = kind_;
        return Status::Ok();
    }

    // The target's columns, read on the copy's own connection, paired with the source's by name.
    Status Pair() {
        std::vector<TargetColumn> target;
        if (Status s =
                ReadTargetTableColumns(*connection_, kind_, table_.owner, table_.table,
                                       options_.targetDatabase, cancel_, target, options_.targetVersion);
            !s.ok())
            return s;
        sourceNames_ = table_.columns;
        return PairShapeColumns(table_, target, &pairing_);
    }

    // Every pair judged by the source's columns as its rows describe them, before any row goes; each
    // value is then read knowing its source column.
    Status Judge(const std::vector<ColumnInfo>& described, bool utcSession) {
        if (described.size() != sourceNames_.size()) return Status::Ok();
        const std::vector<ValueDomain> domains = SourceDomains(described, utcSession);
        table_.sourceDomains = domains;
        return JudgeColumnPairs(sourceNames_, domains, pairing_,
                                table_.owner.empty() ? table_.table : table_.owner + "." + table_.table);
    }

    // The numbered columns' generators past the rows that went in; the statements kept in the report.
    Status Continue() {
        for (const NumberedColumn& column : pairing_.numbered) {
            const std::vector<std::string> sql =
                IdentityContinuationSql(kind_, table_.owner, table_.table, column, options_.targetVersion);
            if (!sql.empty()) report_.continuation.push_back(sql);
        }
        if (report_.continuation.empty() || report_.targetRows == 0) return Status::Ok();
        // Every batch ended in its commit or rollback: the statements go in autocommit.
        if (!connection_->autoCommit()) {
            connection_->Rollback();
            connection_->SetAutoCommit(true);
        }
        for (const std::vector<std::string>& sql : report_.continuation) {
            // Also after a cancel: the rows that went in stay.
            const OdbcRunResult run = Run(sql, nullptr);
            if (Status lost = Lost(run); !lost.ok()) return lost;
            if (const std::vector<std::string> errors = Errors(run); !errors.empty()) {
                for (const std::string& e : errors) Line({"Error: 2 > " + MaskSecrets(e), true});
                return Status::Error("the numbering of " + table_.table +
                                     " could not be set past the copied rows: " + errors.front());
            }
        }
        return Status::Ok();
    }

    // Autocommit and the prepared INSERT, once the columns are paired.
    Status Prepare() {
        Status s;
        if (options_.sender == TransferSender::ParameterArrays || generic_) {
            s = connection_->SetAutoCommit(false);
            if (!s.ok()) return s;
        }
        if (options_.sender == TransferSender::ParameterArrays) {
            std::string sql;
            s = ArrayInsertSql(table_, kind_, quote_, sql);
            if (!s.ok()) return s;
            // A name in double quotes (ASE before 15.0) is one only under this setting of the
            // connection, set before the statement is prepared.
            if (NamesInDoubleQuotes(kind_, {RowStatement{sql, ""}}, frame_)) {
                const OdbcRunResult on = Run({"set quoted_identifier on"});
                if (Status lost = Lost(on); !lost.ok()) return lost;
                if (const std::vector<std::string> errors = Errors(on); !errors.empty())
                    return Status::Error(errors.front());
            }
            // What the text frames say for themselves: a text too long for its column fails its row.
            if (TransferKind(kind_) == "SYB") {
                const OdbcRunResult on = Run({"set string_rtruncation on"});
                if (Status lost = Lost(on); !lost.ok()) return lost;
                if (const std::vector<std::string> errors = Errors(on); !errors.empty())
                    return Status::Error(errors.front());
            }
            s = prepared_.Prepare(*connection_, sql);
            if (!s.ok()) return Status::Error(StripDriverPrefix(FirstMessage(prepared_.diagnostics(), s)));
            prepared_.SetBinaryParameters(BinaryParameters(table_, quote_));
            prepared_.SetNumberParameters(NumberParameters(table_, quote_));
        }
        return Status::Ok();
    }

    // Sends one batch; an error status stops the copy.
    Status Send(RowBatch& batch) {
        const bool arrays = options_.sender == TransferSender::ParameterArrays;
        std::vector<RowStatement> statements;
        std::vector<OdbcRow> bound;
        for (size_t i = 0; i < batch.size(); ++i) {
            // Each value read once; both forms are written from that reading.
            std::vector<TransferValue> values;
            RowStatement st;
            OdbcRow row;
            Status s = batch[i].problem.empty() ? ReadRowValues(table_, batch[i].values, quote_, values)
                                                : Status::Error(batch[i].problem);
            if (s.ok()) s = RowStatementOf(table_, kind_, values, quote_, st);
            if (s.ok() && arrays) s = BoundRowOf(table_, values, quote_, row);
            if (!s.ok()) {
                Fail({"-- " + MaskSecrets(s.message())},
                     {"Error: the row cannot be written: " + s.message()});
                continue;
            }
            statements.push_back(std::move(st));
            if (arrays) bound.push_back(std::move(row));
        }
        if (!statements.empty()) {
            Status s = arrays ? SendArray(bound, statements) : SendText(statements);
            if (!s.ok()) return s;
        }
        // A block saved whole has said so; the count follows only a block that went in.
        if (!wholeFailed_) Line({"rows migrated successfully... " + std::to_string(report_.targetRows)});
        wholeFailed_ = false;
        if (callbacks_.progress) callbacks_.progress({read, report_.targetRows, report_.failedRows});
        return Status::Ok();
    }

    long long read = 0;

  private:
    static std::string FirstMessage(const std::vector<Diagnostic>& records, const Status& s) {
        return records.empty() ? s.message() : records.front().message;
    }

    void Line(TransferLine line) {
        report_.lines.push_back(line);
        if (callbacks_.line) callbacks_.line(line);
    }

    void Fail(const std::vector<std::string>& statement, const std::vector<std::string>& answer,
              long long rows = 1) {
        const std::string name = names_.Next(table_.table);
        Status saved = SaveFailedStatement(names_.Path(name), statement, answer);
        if (saved.ok()) {
            report_.failedFiles.push_back(name);
            Line({"Failed SQL Saved to File: " + name, true});
        } else {
            Line({"Error: " + saved.message(), true});
        }
        for (const std::string& a : answer) Line({MaskSecrets(a)});
        report_.failedRows += rows;
        Line({"Failed Rows: " + std::to_string(report_.failedRows)});
    }

    static std::vector<std::string> Errors(const OdbcRunResult& run) { return TargetErrors(run); }

    Status Lost(const OdbcRunResult& run) {
        if (run.cancelled) {
            report_.cancelled = true;
            return Status::Error("The copy was cancelled.");
        }
        if (run.linkLost || HasLinkFailure(run.diagnostics)) {
            return Status::Error("The target connection was lost: " +
                                 StripDriverPrefix(run.diagnostics[0].message));
        }
        return Status::Ok();
    }

    OdbcRunResult Run(const std::vector<std::string>& lines) { return Run(lines, cancel_); }
    OdbcRunResult Run(const std::vector<std::string>& lines, OdbcCancel* cancel) {
        CountingSink sink;
        OdbcRunOptions runOptions;
        runOptions.continueAfterError = true;
        std::vector<std::string> sent;
        for (const std::string& l : lines) {
            if (UpperCase(l) != "GO") sent.push_back(l);
        }
        OdbcRunResult run = connection_->Execute(JoinCrLf(sent), sink, cancel, runOptions);
        if (options_.messageLines) {
            for (const std::string& m : sink.messages) Line({MaskSecrets(m)});
        }
        return run;
    }

    // The batch as a later pass reads it back: the frame in text, whichever sender sent it.
    void FailWhole(const std::vector<RowStatement>& statements, const std::vector<std::string>& answer) {
        wholeFailed_ = true;
        Fail(FrameBatch(kind_, statements, frame_), answer, static_cast<long long>(statements.size()));
    }

    Status SendText(const std::vector<RowStatement>& statements) {
        bool failed = false;
        if (generic_) {
            for (const RowStatement& st : statements) {
                OdbcRunResult run = Run({st.header + st.values});
                if (Status s = Lost(run); !s.ok()) return s;
                lastErrors_ = Errors(run);
                if (!lastErrors_.empty()) {
                    failed = true;
                    break;
                }
            }
            Status ended = failed ? connection_->Rollback() : connection_->Commit();
            if (!failed && !ended.ok()) {
                failed = true;
                lastErrors_ = {StripDriverPrefix(ended.message())};
                connection_->Rollback();
            }
        } else {
            OdbcRunResult run = Run(FrameBatch(kind_, statements, frame_));
            if (Status s = Lost(run); !s.ok()) return s;
            lastErrors_ = Errors(run);
            failed = !lastErrors_.empty();
            // An error that ended the batch early can leave its transaction open.
            if (failed && IsTsql(kind_)) Run({"if @@trancount > 0 rollback tran"});
        }
        if (!failed) {
            report_.targetRows += static_cast<long long>(statements.size());
            return Status::Ok();
        }
        if (!options_.retryFailedRows) {
            FailWhole(statements, lastErrors_);
            return Status::Ok();
        }
        // One by one, each row its own transaction.
        if (generic_) connection_->SetAutoCommit(true);
        Status retried = Status::Ok();
        for (const RowStatement& st : statements) {
            const std::vector<std::string> lines =
                generic_ ? std::vector<std::string>{st.header + st.values} : RetryBatch(kind_, st, frame_);
            OdbcRunResult run = Run(lines);
            if (Status s = Lost(run); !s.ok()) {
                retried = s;
                break;
            }
            std::vector<std::string> errors = Errors(run);
            if (errors.empty()) {
                ++report_.targetRows;
            } else {
                Fail({st.header, st.values}, errors);
            }
        }
        if (generic_) connection_->SetAutoCommit(false);
        return retried;
    }

    Status SendArray(const std::vector<OdbcRow>& rows, const std::vector<RowStatement>& statements) {
        const ArrayBatchResult result = SendArrayBatch(*connection_, prepared_, rows, cancel_);
        if (result.cancelled) {
            report_.cancelled = true;
            return Status::Error("The copy was cancelled.");
        }
        if (result.connectionLost)
            return Status::Error("The target connection was lost: " + result.answer.front());
        if (result.committed) {
            report_.targetRows += static_cast<long long>(rows.size());
            return Status::Ok();
        }
        if (!options_.retryFailedRows) {
            FailWhole(statements, result.answer);
            return Status::Ok();
        }
        // One by one, each row its own transaction.
        connection_->SetAutoCommit(true);
        Status retried = Status::Ok();
        for (size_t k = 0; k < rows.size(); ++k) {
            OdbcArrayResult one = prepared_.ExecuteArray({rows[k]}, cancel_);
            if (one.cancelled) {
                report_.cancelled = true;
                retried = Status::Error("The copy was cancelled.");
                break;
            }
            if (HasLinkFailure(one.diagnostics)) {
                retried = Status::Error("The target connection was lost: " +
                                        StripDriverPrefix(one.diagnostics[0].message));
                break;
            }
            const bool rowOk = one.status.ok() && !one.rows.empty() &&
                               (one.rows[0].status == OdbcRowStatus::Success ||
                                one.rows[0].status == OdbcRowStatus::SuccessWithInfo);
            if (rowOk) {
                ++report_.targetRows;
                continue;
            }
            std::vector<std::string> answer;
            for (const Diagnostic& d : one.diagnostics) answer.push_back(StripDriverPrefix(d.message));
            if (answer.empty()) answer.push_back(StripDriverPrefix(one.status.message()));
            Fail({statements[k].header, statements[k].values}, answer);
        }
        connection_->SetAutoCommit(false);
        return retried;
    }

    TransferTableShape table_;
    std::vector<std::string> sourceNames_;  // the shape's names as the source gave them
    ColumnPairing pairing_;
    std::string kind_;
    const TransferOptions& options_;
    OdbcCancel* cancel_;
    const TransferCallbacks& callbacks_;
    TransferReport& report_;
    FailedFileNames names_;
    QuoteOptions quote_;
    FrameOptions frame_;
    bool generic_ = false;
    std::vector<std::string> lastErrors_;
    bool wholeFailed_ = false;
    OdbcConnection own_;
    OdbcConnection* connection_ = &own_;
    OdbcPreparedStatement prepared_;
};

}  // namespace

TransferReport TransferRows(const std::string& sourceConnection, const std::string& selectSql,
                            const TransferTableShape& table, const std::string& targetKind,
                            const std::string& targetConnection, const TransferOptions& options,
                            OdbcCancel* cancel, const TransferCallbacks& callbacks) {
    TransferReport report;
    if (table.columns.size() != table.classes.size()) {
        report.status = Status::Error("Error: the source's columns of " + table.table + " are not named.");
        return report;
    }
    Sender sender(table, targetKind, options, cancel, callbacks, report);
    Status connected = sender.Connect(targetConnection);
    if (!connected.ok()) {
        report.status = Status::Error("Error: > " + connected.message());
        return report;
    }
    // Before any row is read: a value never goes to a column not of its name.
    if (Status paired = sender.Pair(); !paired.ok()) {
        report.cancelled = cancel && cancel->cancelled();
        report.status = Status::Error("Error: " + paired.message());
        return report;
    }
    if (Status prepared = sender.Prepare(); !prepared.ok()) {
        report.status = Status::Error("Error: > " + prepared.message());
        return report;
    }

    BatchQueue queue(options.queueBatches);
    OdbcCancel readerCancel;
    OdbcRunResult readResult;
    long long readRows = 0;
    DescribedColumns described;
    // Set by the reader before its first batch, read here after it.
    bool utcSession = false;
    std::thread reader([&] {
        ReaderSink sink(queue, options.batchSize, described);
        OdbcRunOptions runOptions;
        runOptions.fetch = options.fetch;
        readResult =
            options.source
                ? RunSourceSelect(*options.source, selectSql, sink, &readerCancel, runOptions, &utcSession)
                : RunSourceSelect(sourceConnection, options.loginTimeoutSeconds, selectSql, sink,
                                  &readerCancel, runOptions, &utcSession);
        if (readResult.status.ok()) sink.Flush();
        readRows = sink.rows;
        queue.End();
    });

    Status sent, refused;
    bool cancelSent = false;
    for (;;) {
        if (cancel && cancel->cancelled() && !cancelSent) {
            cancelSent = true;
            report.cancelled = true;
            readerCancel.Cancel();
            queue.Close();
        }
        RowBatch batch;
        bool finished = false;
        if (!queue.Pop(batch, std::chrono::milliseconds(100), finished)) {
            if (finished) break;
            continue;
        }
        if (cancelSent) continue;
        if (!report.setupRan) {
            // The source is described once its rows come: a pair that would change them refuses
            // the copy before the setup and before any row.
            if (Status judged = sender.Judge(described.Get(), utcSession); !judged.ok()) {
                refused = judged;
                readerCancel.Cancel();
                queue.Close();
                break;
            }
            report.setupRan = true;
            sent = sender.Setup();
            if (!sent.ok()) {
                readerCancel.Cancel();
                queue.Close();
                break;
            }
        }
        sender.read += static_cast<long long>(batch.size());
        sent = sender.Send(batch);
        if (!sent.ok()) {
            readerCancel.Cancel();
            queue.Close();
            break;
        }
        if (options.stopAfterBatch && options.stopAfterBatch->load()) {
            report.stopped = true;
            readerCancel.Cancel();
            queue.Close();
            break;
        }
    }
    reader.join();
    report.sourceRows = readRows;
    // Rows that went in are numbered on whatever ended the copy, but a lost connection.
    Status continued = Status::Ok();
    if (sent.ok() || sent.message().find("connection was lost") == std::string::npos)
        continued = sender.Continue();
    if (!refused.ok()) {
        report.refused = true;
        report.status = Status::Error("Error: " + refused.message());
        return report;
    }
    if (report.stopped && !report.cancelled && sent.ok()) {
        if (!continued.ok()) report.status = Status::Error("Error: " + continued.message());
        return report;
    }
    if (report.cancelled || (cancel && cancel->cancelled())) {
        report.cancelled = true;
        report.status = Status::Error("The copy was cancelled.");
    } else if (!sent.ok()) {
        report.status = Status::Error("Error: " + sent.message());
    } else if (!readResult.status.ok()) {
        std::string why = readResult.diagnostics.empty()
                              ? readResult.status.message()
                              : StripDriverPrefix(readResult.diagnostics[0].message);
        report.status = Status::Error("Error: the source rows could not be read: " + MaskSecrets(why));
    }
    if (!continued.ok() && report.status.ok())
        report.status = Status::Error("Error: " + continued.message());
    return report;
}
