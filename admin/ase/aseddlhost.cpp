/*
 * Runs a generator's read as one ODBC script and folds the outcome into a DdlResult, with any
 * failure reported through its status.
 */
#include "admin/ase/aseddlhost.h"

#include "common/odbc/scriptrunner.h"
#include "common/sqltext/sqltext.h"

// The cancel is kept as a plain pointer and not owned, so it must outlive the host.
AseAdminDdlHost::AseAdminDdlHost(std::string connectionString, std::string version, std::string database,
                                 int loginTimeout, DdlSettings settings, OdbcCancel* cancel)
    : connectionString_(std::move(connectionString)),
      loginTimeout_(loginTimeout),
      server_{"SYB", std::move(version), std::move(database)},
      settings_(std::move(settings)),
      cancel_(cancel) {}

DdlResult AseAdminDdlHost::Run(const std::vector<std::string>& batch, const std::string& database) {
    const std::string db = database.empty() ? server_.database : database;
    OdbcScriptRunner runner;
    const ScriptRunResult r =
        runner.Run(batch, OdbcScriptRunner::Choice::Own,
                   connectionString_ + ";database=" + ConnectionStringValue(db), loginTimeout_, cancel_);
    DdlResult out = DdlResultOf(r);
    if (r.status != 0) {
        std::string text = r.errorText;
        // The runner's own error text comes first, then the last error line, then a fixed text, so
        // a failure does not carry an empty message.
        if (text.empty() && !r.errorLines.empty()) text = r.errorLines.back();
        out.status = Status::Error(text.empty() ? "the read failed" : text);
    }
    return out;
}
