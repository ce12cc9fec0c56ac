#include "admin/oracle/oraclerun.h"

#include "common/odbc/oraclesql.h"
#include "common/odbc/scriptrunner.h"
#include "common/session/connectionstrings.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"

OracleRunOutcome RunOracleScript(const OracleRunSettings& settings, const std::vector<std::string>& lines,
                                 bool withNames, bool onTarget, const AdminTarget& target,
                                 OdbcCancel* cancel) {
    OracleRunOutcome out;
    if (onTarget && !target.refused.empty()) {
        out.status = 1;
        out.boxes = {target.refused};
        return out;
    }
    std::string conn = settings.sessionConnectionString;
    if (onTarget)
        conn =
            RegisteredServerConnectionString(TargetConnectionInput("ORA", settings.oraDriver, target), "");
    const std::vector<std::string> sent = OracleExecutableLines(lines);
    if (settings.trace)
        out.traceLines.push_back(MaskSecrets("odbadmin " + ScriptRunText(sent) + "->" + conn));
    OdbcScriptRunner runner;
    const ScriptRunResult run =
        runner.Run(sent, withNames ? OdbcScriptRunner::Choice::OwnWithNames : OdbcScriptRunner::Choice::Own,
                   conn, settings.loginTimeout, cancel);
    out.ran = run.ran;
    out.status = run.status;
    out.cancelled = run.cancelled;
    out.resultLines = AdminLinesOf(run, withNames);
    out.resultCells = AdminCellsOf(run, withNames);
    out.rows = AdminRowsOf(run);
    if (run.status != 0 && !run.cancelled) {
        // The server's own words: the executed text (passwords included) stays out of the boxes.
        if (run.refused) {
            out.boxes = run.errorLines;
        } else {
            out.boxes.push_back("Error:1> " + run.errorText);
            // The result lines carry the server's words too, as the other windows' runs give them,
            // so a result line in the pane says why a statement failed.
            for (const std::string& e : run.errorLines) {
                out.resultLines.push_back(e);
                out.resultCells.push_back({e});
            }
        }
    }
    return out;
}
