/*
 * Runs each read of a generator as one ODBC script run and returns its rows and status as a
 * DdlResult.
 */
#include "schema/odbcddlhost.h"

#include "common/odbc/scriptrunner.h"
#include "common/sqltext/sqltext.h"

// The cancel is kept as a bare pointer and may be null; it must outlive the host.
OdbcDdlHost::OdbcDdlHost(std::string connectionString, DdlServer server, int loginTimeout,
                         DdlSettings settings, OdbcCancel* cancel)
    : connectionString_(std::move(connectionString)),
      loginTimeout_(loginTimeout),
      server_(std::move(server)),
      settings_(std::move(settings)),
      cancel_(cancel) {}

DdlResult OdbcDdlHost::Run(const std::vector<std::string>& batch, const std::string& database) {
    const std::string db = database.empty() ? server_.database : database;
    // An Oracle connection names no database.
    const std::string connection =
        db.empty() ? connectionString_ : connectionString_ + ";database=" + ConnectionStringValue(db);
    OdbcScriptRunner runner;
    const ScriptRunResult r =
        runner.Run(batch, OdbcScriptRunner::Choice::Own, connection, loginTimeout_, cancel_);
    DdlResult out = DdlResultOf(r);
    if (r.status != 0) {
        // A failed run takes its error text, else its last error line, else a fixed text, so the
        // error is not left without a message.
        std::string text = r.errorText;
        if (text.empty() && !r.errorLines.empty()) text = r.errorLines.back();
        out.status = Status::Error(text.empty() ? "the read failed" : text);
    }
    return out;
}
