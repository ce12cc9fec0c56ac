#include "etl/transformrun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/install/installfiles.h"
#include "common/odbc/prepared.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "common/transfer/columnreaders.h"
#include "common/transfer/rowtransfer.h"
#include "common/transfer/sourceselect.h"
#include "common/transfer/targetswitch.h"
#include "common/transfer/targettable.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"

namespace {

std::string KindWord(const std::string& kind) {
    if (kind == "S") return "SYB";
    if (kind == "M") return "SQL";
    if (kind == "O") return "ORA";
    return {};
}

bool IsTsqlKind(const std::string& kind) { return kind == "S" || kind == "M"; }

// A count as the server wrote it; -1 when it is none.
long long WholeNumber(const std::string& text) {
    try {
        return StrToInt64(text);
    } catch (...) {
        return -1;
    }
}

std::string QualifiedName(const std::string& kind, const std::string& owner, const std::string& table,
                          int version) {
    const std::string word = KindWord(kind);
    const std::string t = TargetIdentifier(word, table, version);
    return owner.empty() ? t : TargetIdentifier(word, owner, version) + "." + t;
}

// One statement naming owner.table, with "set quoted_identifier on" ahead in its batch where ASE
// before 15.0 takes a name in double quotes.
std::vector<std::string> Named(const std::string& kind, int version, const std::string& owner,
                               const std::string& table, const std::string& statement) {
    return WithQuotedIdentifiers(KindWord(kind), version, {owner, table}, {statement});
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

class FileSource : public EtlSource {
  public:
    FileSource(std::string path, std::string delimiter, std::vector<std::string> columns)
        : path_(std::move(path)), delimiter_(std::move(delimiter)), columns_(std::move(columns)) {}

    Status Read(const std::function<bool(const OdbcRow&)>& row) override {
        Status titled;
        std::vector<size_t> fields;
        size_t width = 0;
        const Status read = ReadDelimitedFile(
            path_, delimiter_,
            [&](const std::vector<std::string>& titles) {
                width = titles.size();
                titled = FieldsOf(titles, fields);
                return titled.ok();
            },
            [&](const OdbcRow& values, size_t line) {
                // A record of another width holds its values in other columns than its titles say.
                if (values.size() != width) {
                    if (rejected)
                        rejected("line " + std::to_string(line) + " of " + path_ + " holds " +
                                 std::to_string(values.size()) + " fields where its first line names " +
                                 std::to_string(width));
                    return true;
                }
                OdbcRow picked;
                for (size_t f : fields) picked.push_back(values[f]);
                return row(picked);
            },
            // The lines an unclosed quote swallowed fail as one record, saying how many they are.
            rejected);
        if (!titled.ok()) return titled;
        if (read.ok() && width == 0) return Status::Error("The flat file " + path_ + " holds no line.");
        return read;
    }

  private:
    // Each wanted column's place by its title: the same spelling, else the one alike but for case.
    Status FieldsOf(const std::vector<std::string>& titles, std::vector<size_t>& fields) const {
        std::vector<std::string> missing;
        for (const std::string& column : columns_) {
            size_t at = titles.size();
            for (size_t i = 0; i < titles.size() && at == titles.size(); ++i)
                if (Trim(titles[i]) == column) at = i;
            if (at == titles.size()) {
                size_t alike = 0, where = 0;
                for (size_t i = 0; i < titles.size(); ++i)
                    if (SameText(Trim(titles[i]), column)) ++alike, where = i;
                if (alike == 1) at = where;
            }
            if (at == titles.size()) missing.push_back(column);
            fields.push_back(at);
        }
        if (missing.empty()) return Status::Ok();
        std::string names;
        for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
        if (missing.size() == columns_.size())
            return Status::Error("The first line of " + path_ + " names none of the columns " + names +
                                 ": a file's first line must give its columns' titles.");
        return Status::Error("The first line of " + path_ + " names no column " + names + ".");
    }

    std::string path_, delimiter_;
    std::vector<std::string> columns_;
};

class OdbcSourceImpl : public EtlSource {
  public:
    OdbcSourceImpl(std::string connection, std::string select, int timeout, OdbcCancel* cancel)
        : connection_(std::move(connection)),
          select_(std::move(select)),
          timeout_(timeout),
          cancel_(cancel) {}

    Status Read(const std::function<bool(const OdbcRow&)>& row) override {
        class Sink : public OdbcSink {
          public:
            Sink(const std::function<bool(const OdbcRow&)>& row,
                 const std::function<bool(const std::vector<ColumnInfo>&)>& described)
                : row_(row), described_(described) {}
            void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
                if (described_ && !described_(columns)) refused = true;
            }
            bool Row(const OdbcRow& values) override {
                if (!problem.empty() || refused) return false;
                return row_(values);
            }
            void Message(const Diagnostic& m) override {
                // A value the driver could not give would otherwise arrive as an empty cell.
                if (m.column > 0 && m.state.rfind("01", 0) != 0 && problem.empty())
                    problem = "column " + std::to_string(m.column) +
                              " could not be read: " + StripDriverPrefix(m.message);
            }
            std::string problem;
            bool refused = false;

          private:
            const std::function<bool(const OdbcRow&)>& row_;
            const std::function<bool(const std::vector<ColumnInfo>&)>& described_;
        } sink(row, described);
        OdbcRunResult run = RunSourceSelect(connection_, timeout_, select_, sink, cancel_, {}, &utcSession);
        if (run.cancelled || sink.refused) return Status::Ok();
        if (!sink.problem.empty()) return Status::Error(sink.problem);
        if (!run.status.ok()) {
            const std::string why = run.diagnostics.empty() ? run.status.message()
                                                            : StripDriverPrefix(run.diagnostics[0].message);
            return Status::Error(MaskSecrets(why));
        }
        return Status::Ok();
    }

  private:
    std::string connection_, select_;
    int timeout_;
    OdbcCancel* cancel_;
};

}  // namespace

Status EtlTarget::Columns(std::string& kind, const std::string& owner, const std::string& table,
                          const std::string& database, std::vector<TargetColumn>& columns) {
    const std::vector<std::string> sql = TargetColumnsSql(kind, owner, table, version, database);
    if (sql.empty()) return Status::Error("The columns of the target table " + table + " cannot be read.");
    const TransferRunResult r = Run(sql);
    if (r.errorFlag != 0 || r.cancelled)
        return Status::Error("The columns of the target table " + table + " could not be read: " +
                             (r.cancelled ? std::string("cancelled") : r.lastError));
    return ReadTargetColumns(kind, r.rows, columns);
}

namespace {

// Every batch of a mapping, either sender, on the one connection its context keeps: connected at
// the first send, the array sender's setup and prepared INSERT kept on it. A batch that fails or is
// cancelled is rolled back on it and the next goes on it; a lost link drops it, so the next batch
// connects again (and, refused, counts as not sent).
class OdbcTargetImpl : public EtlTarget {
  public:
    OdbcTargetImpl(std::string connection, std::string kind, int timeout, OdbcCancel* cancel)
        : context_(TransferCaller::Etl, true),
          connection_(std::move(connection)),
          kind_(std::move(kind)),
          timeout_(timeout),
          cancel_(cancel) {}
    ~OdbcTargetImpl() override { insert_.reset(); }  // before its connection closes

    TransferRunResult Run(const std::vector<std::string>& lines) override { return Text(lines, cancel_); }
    TransferRunResult Restore(const std::vector<std::string>& lines) override {
        return Text(lines, nullptr);
    }
    Status Columns(std::string& kind, const std::string& owner, const std::string& table,
                   const std::string& database, std::vector<TargetColumn>& columns) override {
        TransferRunResult r;
        OdbcConnection* c = Kept(r, true);
        if (!c) return Status::Error(MaskSecrets(r.lastError));
        kind = TargetKindOf(*c, kind);
        return ReadTargetTableColumns(*c, kind, owner, table, database, cancel_, columns, version);
    }

    TransferRunResult RunTransaction(const std::vector<std::string>& statements) override {
        TransferRunResult result;
        OdbcConnection* c = Kept(result, false);
        if (!c) return result;
        bool lost = false;
        for (const std::string& statement : statements) {
            CollectingSink sink;
            OdbcRunResult run = c->Execute(statement, sink, cancel_);
            if (run.cancelled) result.cancelled = true;
            if (run.status.ok() && !run.cancelled) continue;
            result.errorFlag = 1;
            lost = run.linkLost || HasLinkFailure(run.diagnostics);
            for (const Diagnostic& d : run.diagnostics)
                result.errorLines.push_back(MaskSecrets("E:2 > " + StripDriverPrefix(d.message)));
            if (run.diagnostics.empty())
                result.errorLines.push_back(
                    MaskSecrets("E:2 > " + StripDriverPrefix(run.status.message())));
            break;
        }
        if (result.errorFlag == 0) {
            if (Status s = c->Commit(); !s.ok()) Fail(result, "E:2 > ", s.message());
        }
        if (result.errorFlag != 0 && !lost) c->Rollback();
        if (lost) Drop();
        return result;
    }

    TransferRunResult RunArray(const std::vector<std::string>& setup, const std::string& insert,
                               const std::vector<bool>& binary, const std::vector<bool>& numbers,
                               const std::vector<OdbcRow>& rows, bool& sent) override {
        TransferRunResult result;
        sent = !noArrays_;
        if (noArrays_) return result;
        // Session settings (such as identity_insert) go once a connection, before its transactions.
        OdbcConnection* c = Kept(result, std::nullopt);
        if (!c) return result;
        if (!setupSent_ || setup != setup_) {
            if (!AutoCommit(*c, true, result)) return result;
            for (const std::string& line : setup) {
                CollectingSink sink;
                OdbcRunResult run = c->Execute(line, sink, cancel_);
                result.cancelled = run.cancelled;
                if (run.cancelled) return result;
                if (!run.status.ok()) {
                    for (const std::string& e : TargetErrors(run)) Fail(result, "E:2 > ", e);
                    if (run.linkLost || HasLinkFailure(run.diagnostics)) Drop();
                    return result;
                }
            }
            setup_ = setup;
            setupSent_ = true;
        }
        if (!AutoCommit(*c, false, result)) return result;
        if (!insert_ || insertText_ != insert) {
            insert_ = std::make_unique<OdbcPreparedStatement>();
            if (Status s = insert_->Prepare(*c, insert); !s.ok()) {
                for (const Diagnostic& d : insert_->diagnostics()) Fail(result, "E:2 > ", d.message);
                if (insert_->diagnostics().empty()) Fail(result, "E:2 > ", s.message());
                insert_.reset();
                return result;
            }
            if (!insert_->TakesArrays()) {
                // Known once per run: the driver keeps no parameter set above one row. The text
                // batches start on a connection without the arrays' setup.
                noArrays_ = true;
                sent = false;
                Drop();
                return result;
            }
            insertText_ = insert;
        }
        // Binary data goes as its bytes, not as characters of the connection's encoding.
        insert_->SetBinaryParameters(binary);
        insert_->SetNumberParameters(numbers);
        const ArrayBatchResult batch = SendArrayBatch(*c, *insert_, rows, cancel_);
        if (batch.cancelled) result.cancelled = true;
        if (!batch.committed && !batch.cancelled) {
            for (const std::string& a : batch.answer) Fail(result, "E:2 > ", a);
        }
        if (batch.connectionLost) Drop();
        return result;
    }

  private:
    static void Fail(TransferRunResult& result, const std::string& prefix, const std::string& message) {
        const std::string text = MaskSecrets(StripDriverPrefix(message));
        if (result.errorFlag == 0) result.lastError = text;
        result.errorFlag = 1;
        result.errorLines.push_back(prefix + text);
    }

    static bool AutoCommit(OdbcConnection& c, bool on, TransferRunResult& result) {
        if (c.autoCommit() == on) return true;
        if (Status s = c.SetAutoCommit(on); !s.ok()) {
            Fail(result, "E:1 > ", c.diagnostics().empty() ? s.message() : c.diagnostics().front().message);
            return false;
        }
        return true;
    }

    // The kept connection, with autocommit `on` or off where given; nullptr with the reason in
    // `result`. A new connection holds nothing of the last one's setup or prepared INSERT.
    OdbcConnection* Kept(TransferRunResult& result, std::optional<bool> on) {
        unsigned serial = 0;
        OdbcConnection* c = context_.KeptConnection(connection_, timeout_, result, serial);
        if (!c || serial != serial_) {
            insert_.reset();
            setupSent_ = false;
            serial_ = serial;
        }
        if (!c) return nullptr;
        return !on || AutoCommit(*c, *on, result) ? c : nullptr;
    }

    void Drop() {
        insert_.reset();
        setupSent_ = false;
        context_.CloseKeptConnection();
    }

    // A text batch commits or rolls back by itself (a T-SQL frame, a PL/SQL block), with autocommit
    // on. One that failed or was cancelled part way may leave its transaction open on the kept
    // connection: it is rolled back there before the next batch.
    TransferRunResult Text(const std::vector<std::string>& lines, OdbcCancel* cancel) {
        TransferRunResult connected;
        if (!Kept(connected, true)) return connected;
        TransferRunResult result = context_.Run(connection_, lines, timeout_, cancel);
        result.messages.insert(result.messages.begin(), connected.messages.begin(),
                               connected.messages.end());
        if ((result.errorFlag != 0 || result.cancelled) && !result.linkLost && !result.loginFailed) {
            const char* rollback = kind_ == "O"                   ? "rollback"
                                   : kind_ == "S" || kind_ == "M" ? "if @@trancount > 0 rollback tran"
                                                                  : nullptr;
            unsigned serial = 0;
            TransferRunResult none;
            OdbcConnection* c =
                rollback ? context_.KeptConnection(connection_, timeout_, none, serial) : nullptr;
            if (c && serial == serial_) {
                CollectingSink sink;
                c->Execute(rollback, sink, nullptr);
            }
        }
        return result;
    }

    OdbcTransferContext context_;
    std::string connection_;
    std::string kind_;
    int timeout_;
    OdbcCancel* cancel_;
    bool noArrays_ = false;
    unsigned serial_ = 0;  // the kept connection the setup and the prepared INSERT belong to
    bool setupSent_ = false;
    std::vector<std::string> setup_;
    std::string insertText_;
    std::unique_ptr<OdbcPreparedStatement> insert_;
};

// The run of one mapping, with the run-wide counts it adds to.
class MappingRun {
  public:
    MappingRun(const EtlRunEnvironment& env, const EtlMappingPlan& plan, const RunParameters& parameters,
               long long batchSize, EtlRunReport& report, EmptiedTables& emptied, OdbcCancel* cancel,
               const EtlRunCallbacks& callbacks)
        : env_(env),
          plan_(plan),
          parameters_(parameters),
          batchSize_(batchSize),
          report_(report),
          emptied_(emptied),
          cancel_(cancel),
          callbacks_(callbacks),
          kind_(plan.target.kind),
          version_(plan.target.version),
          file_(SafeFileComponent(plan.name)) {}

    // false: the run ends here (report_.status or report_.cancelled say why).
    bool Run(EtlTarget& target, EtlSource& source) {
        target_ = &target;
        target_->version = version_;
        const std::string failedLog = Path(file_ + ".failed.log");
        DeleteFileIfExists(failedLog);
        Add(EtlPane::Msg, "---------> Mapping: " + plan_.name + "> Start:" + Now());
        Add(EtlPane::Result, "---------> Mapping: " + plan_.name + "> Start:" + Now());
        for (const std::string& l : plan_.select) Add(EtlPane::Sql, l);
        for (const std::string& l : plan_.select) Add(EtlPane::Msg, l);
        const size_t msgAt = report_.msg.size(), resultAt = report_.result.size();

        ProbeIdentity();
        if (!targetLost_.empty()) return Stop(TargetLost());
        if (!PairTarget()) return false;
        MakeShape();
        long long sourceRows = 0;
        source.described = [this, &source](const std::vector<ColumnInfo>& columns) {
            return JudgeSource(columns, source.utcSession);
        };
        // A record that cannot be a row fails alone, its line named.
        source.rejected = [&](const std::string& why) {
            ++sourceRows;
            ++processed_;
            ++failed_;
            ++report_.failedRows;
            Add(EtlPane::Result, "Error:- " + why);
            Add(EtlPane::Sql, "Error:- " + why);
        };
        Status read = source.Read([&](const OdbcRow& row) {
            if (Cancelled()) return false;
            ++sourceRows;
            // Once the target cannot be reached nothing more is sent; the rest of the source is only
            // counted, so that the report adds up to the source's rows.
            if (!targetLost_.empty()) {
                ++notRead_;
                return true;
            }
            if (!prepared_ && !Prepare()) return false;
            AddRow(row);
            if (static_cast<long long>(batch_.size()) >= batchSize_) SendBatch();
            return !Cancelled();
        });
        if (!refusedBySource_.empty()) return Refuse(refusedBySource_);
        if (!prepareRefused_.empty()) {
            Restore();
            return Refuse(WithLeftDisabled(prepareRefused_));
        }
        if (!targetLost_.empty() && !Cancelled()) {
            // What was read but not sent is kept as a failed batch too.
            if (!batch_.empty()) {
                const std::vector<std::string> lines = BatchLines();
                const long long rows = static_cast<long long>(batch_.size());
                batch_.clear();
                arrayRows_.clear();
                KeepFailedBatch(lines, rows, {"E:1 > " + targetLost_}, true);
            }
            Restore();
            report_.notSentRows += notRead_;
            const long long notSent = notSentKept_ + notRead_;
            for (EtlPane pane : {EtlPane::Msg, EtlPane::Result}) {
                Add(pane, "Source Rows :" + std::to_string(sourceRows));
                Add(pane, "Target Rows: " + std::to_string(inserted_));
                Add(pane, "Failed Rows: " + std::to_string(failed_));
                Add(pane, "Rows Not Sent: " + std::to_string(notSent));
            }
            return Stop(WithLeftDisabled(
                TargetLost() + ". Of " + std::to_string(sourceRows) + " source rows " +
                std::to_string(inserted_) + " were inserted, " + std::to_string(failed_) + " failed and " +
                std::to_string(notSent) + " were not sent (" + std::to_string(notSentKept_) +
                " kept in the mapping's failed files, " + std::to_string(notRead_) +
                " not read into a batch)."));
        }
        if (!read.ok() || Cancelled()) {
            Restore();
            if (Cancelled()) {
                report_.cancelled = true;
                report_.status = Status::Error(WithLeftDisabled("The run was cancelled."));
            } else {
                report_.status = Status::Error(WithLeftDisabled("The source rows of " + plan_.name +
                                                                " could not be read: " + read.message()));
                Add(EtlPane::Result, "Error: " + report_.status.message());
                Add(EtlPane::Msg, "Error: " + report_.status.message());
            }
            return false;
        }
        if (!batch_.empty()) SendBatch();
        Restore();
        if (Cancelled()) {
            report_.cancelled = true;
            report_.status = Status::Error(WithLeftDisabled("The run was cancelled."));
            return false;
        }
        // The count is known only now; it goes where the log reads it.
        const std::string count = "Source Rows :" + std::to_string(sourceRows);
        report_.msg.insert(report_.msg.begin() + static_cast<long>(msgAt), count);
        report_.result.insert(report_.result.begin() + static_cast<long>(resultAt), count);
        if (callbacks_.line) callbacks_.line(EtlPane::Result, count);
        if (callbacks_.progress) callbacks_.progress(processed_, sourceRows);

        Add(EtlPane::Msg, "--Target Rows: " + std::to_string(inserted_));
        Add(EtlPane::Msg, "--Failed Rows: " + std::to_string(failed_));
        Add(EtlPane::Msg, plan_.name + " End:" + Now());
        Save(file_ + ".log", report_.msg, kSecretFileMode);
        Add(EtlPane::Result, "Target Rows: " + std::to_string(inserted_));
        Add(EtlPane::Result, "Failed Rows: " + std::to_string(failed_));
        Add(EtlPane::Result, plan_.name + " End:" + Now());
        Save("etl9.log", report_.result, kSecretFileMode);
        if (leftDisabled_.empty()) return true;
        // The rows went in, but the table does not end as it began: the run fails, and goes no further.
        report_.status = Status::Error(WithLeftDisabled("The run failed:"));
        return false;
    }

  private:
    std::string Now() const { return env_.now ? env_.now() : DateTimeToStr(::Now()); }
    std::string Path(const std::string& name) const { return env_.folder + "/" + name; }
    bool Cancelled() const { return cancel_ && cancel_->cancelled(); }

    void Add(EtlPane pane, const std::string& text) {
        std::vector<std::string>& to = pane == EtlPane::Result ? report_.result
                                       : pane == EtlPane::Sql  ? report_.sql
                                                               : report_.msg;
        to.push_back(text);
        if (callbacks_.line) callbacks_.line(pane, text);
    }

    void Save(const std::string& name, const std::vector<std::string>& lines, mode_t mode) {
        Status s = WriteTextLines(Path(name), lines, mode);
        if (!s.ok()) Add(EtlPane::Result, "Error: " + s.message());
    }

    // The mapping's log holds the SQL pane after every batch that went in, its failed log the pane
    // after every batch refused. The pane only grows while the mapping runs, so after a log's first
    // write only the new lines are added: a rewrite per batch would cost time growing with the
    // batches already sent. Row data: both the user's alone.
    void SaveSqlLog() { SavePaneLog(file_ + ".log", sqlLogged_); }
    void SaveFailedLog() { SavePaneLog(file_ + ".failed.log", failedLogged_); }

    void SavePaneLog(const std::string& name, size_t& logged) {
        if (logged == 0) {
            Save(name, report_.sql, kSecretFileMode);
        } else {
            const std::vector<std::string> added(report_.sql.begin() + static_cast<long>(logged),
                                                 report_.sql.end());
            if (Status s = AppendToFile(Path(name), JoinCrLf(added), kSecretFileMode); !s.ok())
                Add(EtlPane::Result, "Error: " + s.message());
        }
        logged = report_.sql.size();
    }

    // xx999 holds the batch being sent (row data: 0600). It is a trace of the last batch, replaced
    // every batch: written in place, not flushed to the disk as a hand-off file is, which would cost
    // a disk flush per batch.
    void SaveLastBatch(const std::vector<std::string>& lines) {
        const std::string path = Path("xx999");
        const std::string text = JoinCrLf(lines);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kSecretFileMode);
        bool written = fd >= 0 && ::fchmod(fd, kSecretFileMode) == 0;
        for (size_t at = 0; written && at < text.size();) {
            const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
            written = n > 0 || (n < 0 && errno == EINTR);
            if (n > 0) at += static_cast<size_t>(n);
        }
        if (fd >= 0 && ::close(fd) != 0) written = false;
        if (!written) Add(EtlPane::Result, "Error: Unable to write " + path + ": " + std::strerror(errno));
    }

    TransferRunResult Send(const std::vector<std::string>& lines) {
        if (IsTsqlKind(kind_) || kind_ == "O") return Noted(target_->Run(lines));
        return Noted(target_->RunTransaction(lines));
    }

    // A login to the target that failed (refused, or no answer within the login time-out) would
    // fail, as slowly, for every later batch: the run stops at the first.
    TransferRunResult Noted(TransferRunResult r) {
        if (r.loginFailed && targetLost_.empty())
            targetLost_ = r.lastError.empty() ? std::string("the login failed") : r.lastError;
        return r;
    }

    // A statement of the preparation, shown and sent; its errors go to the panes and, in `answer`,
    // the server's words.
    bool SendShown(const std::vector<std::string>& lines, bool restore = false,
                   std::string* answer = nullptr) {
        for (const std::string& l : lines) {
            Add(EtlPane::Sql, l);
            Add(EtlPane::Msg, l);
        }
        TransferRunResult r = restore ? Noted(target_->Restore(lines)) : Send(lines);
        for (const std::string& e : r.errorLines) {
            Add(EtlPane::Sql, e);
            Add(EtlPane::Msg, e);
        }
        if (answer) *answer = AnswerOf(r);
        return r.errorFlag == 0 && !r.cancelled;
    }

    static std::string AnswerOf(const TransferRunResult& r) {
        if (!r.lastError.empty()) return r.lastError;
        std::string text;
        for (std::string e : r.errorLines) {
            for (const char* prefix : {"E:1 > ", "E:2 > "})
                if (e.rfind(prefix, 0) == 0) e.erase(0, std::strlen(prefix));
            text += (text.empty() ? "" : "; ") + e;
        }
        if (text.empty() && r.cancelled) return "cancelled";
        return text;
    }

    void ProbeIdentity() {
        if (!IsTsqlKind(kind_)) return;
        TransferRunResult r =
            Noted(target_->Run(IdentityProbeSql(kind_, plan_.targetOwner, plan_.targetTable, version_)));
        if (r.errorFlag != 0) return;
        for (const OdbcRow& row : r.rows) {
            if (!row.empty() && row[0] && StrToIntDef(Trim(*row[0]), 0) > 0) identity_ = true;
        }
    }

    // The mapping's target columns paired with the target table's by name, before any row is read:
    // false, with the reason in the panes and the report, when they do not meet.
    bool PairTarget() {
        std::vector<std::string> names;
        for (const SelectItem& item : plan_.mapping.items) {
            if (item.targetColumn.empty())
                return Refuse("the expression " + item.text + " has no target column.");
            names.push_back(item.targetColumn);
        }
        std::vector<TargetColumn> target;
        std::string kind = KindWord(kind_);
        Status s =
            target_->Columns(kind, plan_.targetOwner, plan_.targetTable, plan_.targetDatabase, target);
        if (!s.ok()) return Refuse(s.message());
        targetKind_ = kind;
        const std::string table = QualifiedName(kind_, plan_.targetOwner, plan_.targetTable, version_);
        s = PairColumnsByName(names, target, table, pairing_);
        if (!s.ok()) return Refuse(s.message());
        columns_ = pairing_.targetNames;
        leftOut_ = pairing_.leftOut;
        return true;
    }

    // The select items as the source describes them, judged against their target columns before
    // the first row: false, with the reason, when a target column would change their values.
    bool JudgeSource(const std::vector<ColumnInfo>& described, bool utcSession) {
        if (described.size() != plan_.mapping.items.size()) return true;
        std::vector<std::string> names;
        for (size_t i = 0; i < described.size(); ++i) names.push_back(plan_.mapping.items[i].text);
        const std::vector<ValueDomain> domains = SourceDomains(described, utcSession);
        // Each value is read knowing its source column.
        shape_.sourceDomains = domains;
        const Status s = JudgeColumnPairs(
            names, domains, pairing_, QualifiedName(kind_, plan_.targetOwner, plan_.targetTable, version_));
        if (s.ok()) return true;
        refusedBySource_ = s.message();
        return false;
    }

    bool Refuse(const std::string& why) {
        return Stop("The mapping " + plan_.name + " was not run: " + why);
    }

    // Ends the mapping and the run with `why` in the report, the panes and etl9.log.
    bool Stop(const std::string& why) {
        report_.status = Status::Error(why);
        Add(EtlPane::Result, "Error: " + why);
        Add(EtlPane::Msg, "Error: " + why);
        Save("etl9.log", report_.result, kSecretFileMode);
        return false;
    }

    std::string TargetLost() const {
        return "The run stopped: the target " + plan_.targetServer +
               " could not be reached: " + targetLost_;
    }

    // Triggers and keys off, then the table emptied once a run. False at the first step the target
    // refuses, with the statement and its answer in `prepareRefused_`: no row goes in on top of
    // rows that were to go, and what went off comes on again.
    bool Prepare() {
        prepared_ = true;
        const std::string& owner = plan_.targetOwner;
        const std::string& table = plan_.targetTable;
        std::string answer;
        if (parameters_.constraints == "Y") {
            if (kind_ == "O" || IsTsqlKind(kind_)) {
                if (!SwitchOff()) return false;
            } else {
                // No statement of a server we do not know is guessed at: the user reads that the
                // triggers fire, and nothing is enabled afterwards.
                const std::string note = "Triggers of " + QualifiedName(kind_, owner, table, version_) +
                                         " stay enabled: the target is not ASE, SQL Server or Oracle.";
                for (EtlPane pane : {EtlPane::Result, EtlPane::Sql, EtlPane::Msg}) Add(pane, note);
            }
        }
        if (parameters_.truncate == "Y" || parameters_.del == "Y") {
            // Another mapping of this run may have filled the table already, whatever it called it.
            const TargetTableName key =
                TargetTableOf(KindWord(kind_), version_, plan_.targetDatabase, owner, table);
            if (!emptied_.Holds(plan_.targetServer, key)) {
                const std::string empty = PrepareTableSql(kind_, owner, table, parameters_, version_);
                if (!SendShown(Named(kind_, version_, owner, table, empty), false, &answer))
                    return Refused(empty, answer);
                emptied_.Add(plan_.targetServer, key);
            }
        }
        return true;
    }

    bool Refused(const std::string& statement, const std::string& answer) {
        prepareRefused_ = "the target refused " + statement + ": " +
                          (answer.empty() ? std::string("no answer") : answer) +
                          ". No row was sent.";
        return false;
    }

    // The table's enabled triggers off, each by name, and on Oracle its enabled foreign keys: one
    // the DBA disabled is never named, so it stays disabled. Both are read before anything is
    // switched.
    bool SwitchOff() {
        const std::string& owner = plan_.targetOwner;
        const std::string& table = plan_.targetTable;
        const std::string word = KindWord(kind_);
        TransferRunResult keys;
        if (kind_ == "O") {
            Add(EtlPane::Msg, "DISABLE CONSTRAINT for " + owner);
            keys = Noted(target_->Run(EnabledForeignKeysSql(owner, table)));
            if (keys.errorFlag != 0 || keys.cancelled)
                return Refused("the read of the foreign keys of " + table, AnswerOf(keys));
        }
        const TransferRunResult triggers =
            Noted(target_->Run(TargetTriggersSql(word, version_, owner, table)));
        if (triggers.errorFlag != 0 || triggers.cancelled)
            return Refused("the read of the triggers of " + table, AnswerOf(triggers));
        std::string answer;
        for (const OdbcRow& row : keys.rows) {
            if (row.size() < 2 || !row[0] || !row[1]) continue;
            const std::string k = Trim(*row[0]), t = Trim(*row[1]);
            const std::string off = ForeignKeySwitchSql(owner, t, k, true);
            if (!SendShown({off}, false, &answer)) return Refused(off, answer);
            disabledKeys_.push_back({t, k});
        }
        for (const TargetTrigger& trigger : TargetTriggersOf(triggers.rows)) {
            if (trigger.disabled) continue;
            const std::vector<std::string> off =
                TargetTriggerSwitchSql(word, version_, owner, table, trigger, true);
            if (!SendShown(off, false, &answer)) return Refused(off.back(), answer);
            disabledTriggers_.push_back(trigger);
        }
        return true;
    }

    // The table as it was but for its rows: its numbering past them, its triggers and keys on again.
    void Restore() {
        ContinueNumbering();
        EnableAgain();
    }

    // Each numbered column the rows gave values to goes on past them (IdentityContinuationSql); one
    // that cannot is said as what stays disabled is.
    void ContinueNumbering() {
        if (inserted_ == 0) return;
        for (const NumberedColumn& column : pairing_.numbered) {
            const std::vector<std::string> sql = IdentityContinuationSql(
                targetKind_, plan_.targetOwner, plan_.targetTable, column, version_);
            if (sql.empty()) continue;
            std::string answer;
            if (!SendShown(sql, true, &answer))
                LeftDisabled("Not numbered past the copied rows: the column " + column.name + " of " +
                             QualifiedName(kind_, plan_.targetOwner, plan_.targetTable, version_) + ": " +
                             (answer.empty() ? std::string("no answer") : answer));
        }
    }

    // Everything the preparation switched off, on again. What stays off is said in every pane and
    // kept in the report: it fails the run.
    void EnableAgain() {
        const std::string& owner = plan_.targetOwner;
        const std::string& table = plan_.targetTable;
        std::string answer;
        if (kind_ == "O" && (!disabledKeys_.empty() || !disabledTriggers_.empty()))
            Add(EtlPane::Msg, "ENABLE CONSTRAINT for " + owner);
        for (const auto& [t, k] : disabledKeys_) {
            if (SendShown({ForeignKeySwitchSql(owner, t, k, false)}, true, &answer)) continue;
            // The rows that break the key, where the target can count them.
            long long orphans = -1;
            std::string parent;
            const TransferRunResult columns = target_->Restore(ForeignKeyColumnsSql(owner, k));
            const std::vector<std::string> count =
                columns.errorFlag == 0 ? OrphanRowsSql(owner, t, columns.rows) : std::vector<std::string>{};
            if (!count.empty()) {
                parent = ForeignKeyParent(columns.rows);
                const TransferRunResult n = target_->Restore(count);
                if (n.errorFlag == 0 && !n.rows.empty() && !n.rows[0].empty() && n.rows[0][0])
                    orphans = WholeNumber(Trim(*n.rows[0][0]));
            }
            LeftDisabled(LeftDisabledMessage("the foreign key " + k, QualifiedName("O", owner, t, 0), answer,
                                             orphans, parent));
        }
        for (const TargetTrigger& trigger : disabledTriggers_) {
            if (!SendShown(TargetTriggerSwitchSql(KindWord(kind_), version_, owner, table, trigger, false),
                           true, &answer))
                LeftDisabled(LeftDisabledMessage(
                    "the trigger " + QualifiedName(kind_, trigger.owner, trigger.name, version_),
                    QualifiedName(kind_, owner, table, version_), answer));
        }
        disabledKeys_.clear();
        disabledTriggers_.clear();
    }

    void LeftDisabled(const std::string& message) {
        leftDisabled_.push_back(message);
        report_.leftDisabled.push_back(message);
        for (EtlPane pane : {EtlPane::Result, EtlPane::Sql, EtlPane::Msg}) Add(pane, "Error: " + message);
    }

    // What stays disabled, after the run's own reason to end.
    std::string WithLeftDisabled(const std::string& why) const {
        std::string text = why;
        for (const std::string& m : leftDisabled_) text += (text.empty() ? "" : " ") + m + ".";
        return text;
    }

    void MakeShape() {
        shape_.owner = plan_.targetOwner;
        shape_.table = plan_.targetTable;
        shape_.identity = identity_;
        shape_.columns = columns_;
        shape_.leftOut = leftOut_;
        shape_.domains = pairing_.domains;
        shape_.overridingSystemValue = pairing_.overridingSystemValue;
        for (const SelectItem& item : plan_.mapping.items) {
            shape_.classes.push_back(item.columnClass);
            shape_.dateFormats.push_back(item.dateFormat);
        }
        quote_.member = TransferMember::Etl;
        quote_.targetKind = targetKind_;
        quote_.targetVersion = version_;
        // A shape the INSERT cannot be built from fails its rows in the text form, with the reason.
        arrays_ =
            env_.parameterArrays && ArrayInsertSql(shape_, quote_.targetKind, quote_, arrayInsert_).ok();
        // A text too long for its ASE column fails its row, as the text frames say too.
        if (arrays_ && kind_ == "S") arraySetup_.push_back("set string_rtruncation on");
        if (arrays_ && identity_ && IsTsqlKind(kind_))
            for (std::string& line :
                 Named(kind_, version_, plan_.targetOwner, plan_.targetTable,
                       "set identity_insert " +
                           QualifiedName(kind_, plan_.targetOwner, plan_.targetTable, version_) + " on"))
                arraySetup_.push_back(std::move(line));
    }

    void AddRow(const OdbcRow& row) {
        ++processed_;
        // Each value read once; the text and the bound forms are written from that reading.
        std::vector<TransferValue> values;
        RowStatement st;
        OdbcRow bound;
        Status s = ReadRowValues(shape_, row, quote_, values);
        if (s.ok()) s = RowStatementOf(shape_, quote_.targetKind, values, quote_, st);
        if (s.ok() && arrays_) s = BoundRowOf(shape_, values, quote_, bound);
        if (!s.ok()) {
            // A value that cannot be written fails its row alone, with the reason.
            ++failed_;
            ++report_.failedRows;
            Add(EtlPane::Result, "Error:- row " + std::to_string(processed_) + ": " + s.message());
            Add(EtlPane::Sql, "Error:- row " + std::to_string(processed_) + ": " + s.message());
            return;
        }
        batch_.push_back(std::move(st));
        if (arrays_) arrayRows_.push_back(std::move(bound));
    }

    std::vector<std::string> BatchLines() const {
        const std::string word = KindWord(kind_);
        FrameOptions frame;
        frame.version = version_;
        frame.table = plan_.targetTable;
        frame.identity = identity_;
        // Another owner may hold a table of this name: a bare name is the login's own (or dbo's).
        frame.identityName = QualifiedName(kind_, plan_.targetOwner, plan_.targetTable, version_);
        frame.goAfterQuotedIdentifier = true;
        if (IsTsqlKind(kind_) && !plan_.targetDatabase.empty())
            frame.leading = UseDatabaseLines(word, plan_.targetDatabase, version_);
        if (batch_.size() > 1 && (IsTsqlKind(kind_) || kind_ == "O"))
            return FrameBatch(word, batch_, frame);
        if (IsTsqlKind(kind_)) return RetryBatch(word, batch_.front(), frame);  // identity line kept
        std::vector<std::string> lines;
        for (const RowStatement& st : batch_) lines.push_back(st.header + st.values);
        return lines;
    }

    void SendBatch() {
        // The text form also for an array batch: xx999 and a failed batch's file read it back.
        const std::vector<std::string> lines = BatchLines();
        const long long rows = static_cast<long long>(batch_.size());
        batch_.clear();
        SaveLastBatch(lines);
        TransferRunResult r;
        bool sent = false;
        if (arrays_) {
            r = Noted(target_->RunArray(arraySetup_, arrayInsert_, BinaryParameters(shape_, quote_),
                                        NumberParameters(shape_, quote_), arrayRows_, sent));
            arrayRows_.clear();
            arrays_ = sent;
        }
        if (!sent) r = Send(lines);
        if (r.cancelled || Cancelled()) return;  // the batch was rolled back on its connection
        if (r.errorFlag == 0) {
            inserted_ += rows;
            report_.insertedRows += rows;
            Add(EtlPane::Sql, "Rows Inserted: " + std::to_string(inserted_));
            Add(EtlPane::Result, "Rows Inserted: " + std::to_string(inserted_));
            SaveSqlLog();
        } else {
            // A batch the target could not be reached for was never refused: it was not sent.
            KeepFailedBatch(lines, rows, r.errorLines, r.loginFailed);
        }
        if (callbacks_.progress) callbacks_.progress(processed_, -1);
    }

    // A batch that did not go in: counted (refused by the target, or `unsent` when it never reached
    // it), shown, and (above one row a batch) saved to a file.
    void KeepFailedBatch(const std::vector<std::string>& lines, long long rows,
                         const std::vector<std::string>& errorLines, bool unsent = false) {
        if (unsent) {
            notSentKept_ += rows;
            report_.notSentRows += rows;
        } else {
            failed_ += rows;
            report_.failedRows += rows;
        }
        Add(EtlPane::Result, "Error:- ");
        std::string errors;
        for (const std::string& e : errorLines) errors += e + "\n";
        Add(EtlPane::Sql, "Error:- " + errors);
        if (batchSize_ == 1) {
            // The statement's own lines; a frame's "set" lines are not the row.
            for (const std::string& l : lines) {
                if (l.rfind("set ", 0) == 0) continue;
                Add(EtlPane::Sql, l);
                Add(EtlPane::Result, l);
            }
        } else {
            const std::string n = std::to_string(++report_.failedBatches);
            const std::string name = file_ + ".failed." + n + ".sql";
            Save(name, lines, kSecretFileMode);
            Save(file_ + ".failed." + n + ".log", errorLines, kSecretFileMode);
            Add(EtlPane::Sql, "Failed SQL Saved To File: " + name);
            Add(EtlPane::Result, "Failed SQL Saved To File: " + name);
        }
        const std::string count = unsent ? "*** Rows Not Sent: " + std::to_string(notSentKept_)
                                         : "*** Failed Rows: " + std::to_string(failed_);
        Add(EtlPane::Result, count);
        Add(EtlPane::Sql, count);
        SaveFailedLog();
    }

    const EtlRunEnvironment& env_;
    const EtlMappingPlan& plan_;
    const RunParameters& parameters_;
    long long batchSize_;
    EtlRunReport& report_;
    EmptiedTables& emptied_;  // the tables this run emptied
    OdbcCancel* cancel_;
    const EtlRunCallbacks& callbacks_;
    std::string kind_;
    int version_ = 0;  // the target's, normalised
    std::string file_;
    EtlTarget* target_ = nullptr;
    bool identity_ = false;
    std::vector<std::string> columns_;  // the target's, per select item
    std::vector<bool> leftOut_;
    ColumnPairing pairing_;
    std::string refusedBySource_;  // why the source's columns were refused, once they were
    std::string targetKind_;  // the kind word the values are written for
    bool prepared_ = false;
    std::vector<std::pair<std::string, std::string>> disabledKeys_;  // table, key
    std::vector<TargetTrigger> disabledTriggers_;
    std::string prepareRefused_;            // the preparation step the target refused, and why
    std::vector<std::string> leftDisabled_;  // what this mapping could not switch on again
    std::string targetLost_;  // the failed login's error, once one failed
    std::vector<RowStatement> batch_;
    TransferTableShape shape_;
    QuoteOptions quote_;
    // The array sender, while the target's driver takes parameter arrays.
    bool arrays_ = false;
    std::string arrayInsert_;
    std::vector<std::string> arraySetup_;
    std::vector<OdbcRow> arrayRows_;
    long long processed_ = 0, inserted_ = 0, failed_ = 0;
    long long notSentKept_ = 0, notRead_ = 0;  // read but not sent: kept in the failed files, or not
    size_t sqlLogged_ = 0;     // lines of the SQL pane in the mapping's log
    size_t failedLogged_ = 0;  // lines of the SQL pane in its failed log
};

}  // namespace

std::vector<std::string> IdentityProbeSql(const std::string& kind, const std::string& owner,
                                          const std::string& table, int version) {
    std::vector<std::string> lines = {
        "select convert(int,a.status &0x80)",
        "From syscolumns a,systypes b,sysobjects c,master..spt_values v",
        "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
        "and c.name = " + QuotedStr(table),
        "and " + ObjectOwnerSql(KindWord(kind), version, "c.uid") + " =" + QuotedStr(owner),
        "and v.low = b.type",
        "and v.type = 'J'"};
    if (kind != "S") lines.push_back("and a.xtype = b.xtype");
    return lines;
}

std::string PrepareTableSql(const std::string& kind, const std::string& owner, const std::string& table,
                            const RunParameters& parameters, int version) {
    const std::string name = QualifiedName(kind, owner, table, version);
    if (parameters.truncate == "Y") return "truncate table " + name;
    if (parameters.del == "Y") return "delete " + name;
    return {};
}

Status PlanMapping(const EtlRunEnvironment& env, const std::string& mappingName, EtlMappingPlan& plan) {
    plan = EtlMappingPlan();
    plan.name = mappingName;
    std::vector<ColumnMapRecord> rows;
    if (Status s = DefinitionStore<ColumnMapRecord>(env.folder).Records(mappingName, env.scope, rows);
        !s.ok())
        return s;
    if (rows.empty())
        return Status::Error("The column mapping " + mappingName +
                             " is not stored for this server and database.");
    plan.mapping = LoadColumnMapping(rows);
    if (plan.mapping.items.empty())
        return Status::Error("The column mapping " + mappingName + " maps no column: nothing was run.");
    if (plan.mapping.targetTables.empty())
        return Status::Error("The column mapping " + mappingName +
                             " has no target table row: nothing was run.");
    // A format the run cannot read its values by would misread every one of them.
    for (const SelectItem& item : plan.mapping.items) {
        if (Status s = CheckDateFormat(item.dateFormat); !s.ok())
            return Status::Error("The column mapping " + mappingName + ": " + item.text + ": " +
                                 s.message() + ": nothing was run.");
    }

    std::vector<ConditionRecord> conditions;
    if (Status s = DefinitionStore<ConditionRecord>(env.folder).Records(mappingName, env.scope, conditions);
        !s.ok())
        return s;
    std::vector<std::string> lines;
    for (const ConditionRecord& c : conditions) lines.push_back(c.condition);
    const SplitConditions split = SplitStoredConditions(lines);
    // The run reads no lookup table: a lookup column would be stored as the text of its name, a
    // lookup condition would let through rows it was meant to keep out.
    for (const SelectItem& item : plan.mapping.items) {
        if (!item.lookup) continue;
        // The lookup expressions stand in the order of their items: the first is this one's.
        const std::string from =
            plan.mapping.lookupExpressions.empty() ? item.text : plan.mapping.lookupExpressions.front();
        return Status::Error("The column mapping " + mappingName + " takes " + item.targetColumn +
                             " from " + Trim(from) +
                             ", a lookup table, which the run does not read: nothing was run.");
    }
    if (!split.lookupLines.empty())
        return Status::Error("The column mapping " + mappingName + " has the condition " +
                             split.lookupLines.front() +
                             " on a lookup table, which the run does not read: nothing was run.");
    plan.select =
        BuildSourceSelect(plan.mapping, split.where, KindWord(env.sessionKind), env.sessionVersion);

    std::vector<SchemaMapRecord> smap;
    if (Status s = DefinitionStore<SchemaMapRecord>(env.folder).ReadAll(smap); !s.ok()) return s;
    const SchemaMapEnds ends = ReadSchemaMapEnds(smap, plan.mapping.schemaMapping, env.scope);
    if (!ends.found) {
        return Status::Error("The schema mapping " + plan.mapping.schemaMapping + " of " + mappingName +
                             " is not stored for this server and database: nothing was run.");
    }
    plan.sourceDatabase = ends.sourceDatabase;
    plan.targetServer = ends.targetServer;
    plan.targetDatabase = ends.targetDatabase;

    const std::string target = Trim(plan.mapping.targetTables.front());
    if (target.find("FF->") != std::string::npos)
        return Status::Error("The target of " + mappingName + " is a flat file (" + target +
                             "): the run writes no files, nothing was run.");
    const size_t dot = target.find('.');
    plan.targetOwner = dot == std::string::npos ? std::string() : target.substr(0, dot);
    plan.targetTable = dot == std::string::npos ? target : target.substr(dot + 1);

    if (!env.lookupTarget) return Status::Error("No target data source can be looked up.");
    Status found = env.lookupTarget(plan.targetServer, plan.target);
    if (!found.ok()) return Status::Error(found.message() + " (" + mappingName + "): nothing was sent.");

    for (const std::string& from : plan.mapping.sourceTables) {
        const std::string ff = FlatFileNameOf(from);
        if (ff.empty()) continue;
        std::vector<FlatFileRecord> columns;
        if (Status s = DefinitionStore<FlatFileRecord>(env.folder).Records(ff, env.scope, columns); !s.ok())
            return s;
        if (columns.empty())
            return Status::Error("The flat file " + ff + " of " + mappingName + " is not stored.");
        plan.flatFilePath = columns.front().fname;
        plan.flatFileDelimiter = columns.front().delimiter;
        // The file's own titles place its columns when it is read: the definition names them.
        for (const SelectItem& item : plan.mapping.items) {
            const size_t d = item.text.find('.');
            const std::string column = Trim(d == std::string::npos ? item.text : item.text.substr(d + 1));
            size_t at = columns.size();
            for (size_t i = 0; i < columns.size() && at == columns.size(); ++i) {
                if (SameText(columns[i].colname, column)) at = i;
            }
            if (at == columns.size()) {
                return Status::Error("The expression " + item.text + " of " + mappingName +
                                     " is not a column of the flat file " + ff + ".");
            }
            plan.flatFileColumns.push_back(Trim(columns[at].colname));
        }
        break;
    }
    return Status::Ok();
}

std::unique_ptr<EtlSource> FileEtlSource(const std::string& path, const std::string& delimiter,
                                         const std::vector<std::string>& columns) {
    return std::make_unique<FileSource>(path, delimiter, columns);
}

std::unique_ptr<EtlSource> OdbcEtlSource(const std::string& connection, const std::string& select,
                                         int loginTimeoutSeconds, OdbcCancel* cancel) {
    return std::make_unique<OdbcSourceImpl>(connection, select, loginTimeoutSeconds, cancel);
}

std::unique_ptr<EtlTarget> OdbcEtlTarget(const std::string& connection, int loginTimeoutSeconds,
                                         OdbcCancel* cancel, const std::string& kind) {
    return std::make_unique<OdbcTargetImpl>(connection, kind, loginTimeoutSeconds, cancel);
}

EtlRunReport RunTransformation(const EtlRunEnvironment& env, const std::vector<std::string>& mappings,
                               const RunParameters& parameters, OdbcCancel* cancel,
                               const EtlRunCallbacks& callbacks) {
    EtlRunReport report;
    auto result = [&](const std::string& text) {
        report.result.push_back(text);
        if (callbacks.line) callbacks.line(EtlPane::Result, text);
    };
    long long batchSize = 0;
    if (Status s = BatchSizeOf(parameters, batchSize); !s.ok()) {
        report.status = s;
        result(s.message());
        return report;
    }
    result("---> Transformation Result <---");
    EmptiedTables emptied;  // a run empties a table once, however many mappings fill it
    for (const std::string& name : mappings) {
        if (cancel && cancel->cancelled()) {
            report.cancelled = true;
            report.status = Status::Error("The run was cancelled.");
            break;
        }
        report.sql.clear();
        report.msg.clear();
        EtlMappingPlan plan;
        if (Status s = PlanMapping(env, name, plan); !s.ok()) {
            report.status = s;
            result("Error: " + s.message());
            break;
        }
        // The mapping's logs are files of the install directory named after it.
        std::string logFile;
        Status named = DefinitionLogFile(plan.name, ".log", logFile);
        if (named.ok()) named = DefinitionLogFile(plan.name, ".failed.log", logFile);
        if (!named.ok()) {
            report.status = named;
            result("Error: " + named.message());
            break;
        }
        std::unique_ptr<EtlSource> source;
        if (!plan.flatFilePath.empty()) {
            source = FileEtlSource(plan.flatFilePath, plan.flatFileDelimiter, plan.flatFileColumns);
        } else {
            const bool tsqlSource = IsTsqlKind(env.sessionKind);
            const std::string conn = tsqlSource || env.sessionKind.empty()
                                         ? WithDatabase(env.sessionConnection, plan.sourceDatabase)
                                         : env.sessionConnection;
            source = env.odbcSource
                         ? env.odbcSource(conn, JoinLines(plan.select))
                         : OdbcEtlSource(conn, JoinLines(plan.select), env.loginTimeoutSeconds, cancel);
        }
        const std::string targetConn =
            plan.target.kind == "O" ? plan.target.connectionString
                                    : WithDatabase(plan.target.connectionString, plan.targetDatabase);
        std::unique_ptr<EtlTarget> target =
            env.target ? env.target(targetConn, plan.target.kind)
                       : OdbcEtlTarget(targetConn, env.loginTimeoutSeconds, cancel, plan.target.kind);
        MappingRun run(env, plan, parameters, batchSize, report, emptied, cancel, callbacks);
        if (!run.Run(*target, *source)) break;
    }
    if (report.status.ok() && !report.cancelled && report.failedRows > 0) {
        // Rows that did not go in make the run a failure, however many others did.
        std::string why = "The run failed: " + std::to_string(report.failedRows) + " of " +
                          std::to_string(report.failedRows + report.insertedRows) +
                          " rows were not inserted";
        if (report.failedBatches > 0)
            why += " (failed batches saved to files: " + std::to_string(report.failedBatches) + ")";
        report.status = Status::Error(why + ".");
        result("Error: " + report.status.message());
        if (Status s = WriteTextLines(env.folder + "/etl9.log", report.result, kSecretFileMode); !s.ok())
            result("Error: " + s.message());
    }
    return report;
}
