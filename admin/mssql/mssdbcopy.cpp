/*
 * Builds the script that copies a database. BuildDatabaseCopy makes a CopyHost for one call and
 * hands it to ScriptDatabaseCopy, which runs its queries through the host and writes lines and
 * notes back into it. The host's lines and trace then go into the result with the status.
 */
#include "admin/mssql/mssdbcopy.h"

#include "common/odbc/scriptrunner.h"
#include "common/session/connectionstrings.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"
#include "schema/databases.h"
#include "schema/ddlhost.h"

namespace {

class CopyHost : public DdlHost {
  public:
    CopyHost(const MssOdbcSettings& settings, int version, OdbcCancel* cancel)
        : settings_(settings), cancel_(cancel) {
        server_.typeCode = "SQL";
        server_.version = IntToStr(version);
        server_.database = settings.database;
        ddl_ = DdlSettings::Explorer("");
        ddl_.stopOnFailedRead = true;
    }
    DdlServer Server() const override { return server_; }
    const DdlSettings& Settings() const override { return ddl_; }
    DdlResult Run(const std::vector<std::string>& batch, const std::string& database) override {
        // Works on a copy, so a database named for one batch does not carry over to the next.
        MssOdbcSettings s = settings_;
        if (!database.empty()) s.database = database;
        const std::string conn = s.sessionConnectionString + ";database=" + ConnValue(s.database);
        if (s.trace) trace.push_back("mdbadmin " + MaskSecrets(conn));
        OdbcScriptRunner runner;
        const ScriptRunResult r =
            runner.Run(batch, OdbcScriptRunner::Choice::Own, conn, s.loginTimeout, cancel_);
        if (r.status == 1) {
            DdlResult failed;
            // The first error line is preferred; errorText serves when there are none.
            failed.status = Status::Error(r.errorLines.empty() ? r.errorText : r.errorLines.front());
            return failed;
        }
        return DdlResultOf(r);
    }
    void Write(const std::string& line) override { lines.push_back(line); }
    void Note(const std::string& line) override { notes.push_back(line); }
    bool StopRequested() override { return cancel_ && cancel_->cancelled(); }

    std::vector<std::string> lines, notes, trace;

  private:
    MssOdbcSettings settings_;
    // Not owned and may be null, in which case StopRequested reports false.
    OdbcCancel* cancel_;
    DdlServer server_;
    DdlSettings ddl_;
};

}  // namespace

MssCopyScript BuildDatabaseCopy(const MssOdbcSettings& settings, int sessionVersion,
                                const std::string& database, OdbcCancel* cancel, int targetVersion) {
    CopyHost host(settings, sessionVersion, cancel);
    MssCopyScript out;
    out.status = ScriptDatabaseCopy(host, database, targetVersion);
    // A run can end with an ok status and still have noted an error. Only the first note is
    // checked, and it must start with exactly "Error".
    if (out.status.ok() && !host.notes.empty() && host.notes.front().rfind("Error", 0) == 0)
        out.status = Status::Error(host.notes.front());
    out.lines = host.lines;
    out.traceLines = host.trace;
    return out;
}
