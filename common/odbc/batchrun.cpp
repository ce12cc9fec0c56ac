#include "common/odbc/batchrun.h"

BatchRunEnd RunScriptBatches(OdbcConnection& connection, const std::vector<ScriptBatch>& batches,
                             OdbcSink& sink, OdbcCancel* cancel, const OdbcRunOptions& options,
                             const BatchRunHooks& hooks) {
    BatchRunEnd end;
    for (size_t b = 0; b < batches.size(); ++b) {
        const ScriptBatch& batch = batches[b];
        for (int round = 0; round < batch.count; ++round) {
            if (hooks.starting) hooks.starting(b);
            for (size_t t = 0; t < batch.lines.size(); ++t) {
                const OdbcRunResult result =
                    hooks.execute ? hooks.execute(batch.lines[t])
                                  : connection.Execute(batch.lines[t], sink, cancel, options);
                if (hooks.ran) hooks.ran(result);
                if (result.cancelled || (cancel && cancel->cancelled())) {
                    end.cancelled = true;
                    return end;
                }
                if (result.linkLost) {
                    end.linkLost = true;
                    end.batch = b;
                    end.round = round;
                    end.text = t;
                    return end;
                }
            }
        }
    }
    return end;
}

std::string LinkLostLine(const BatchRunEnd& end, const std::vector<ScriptBatch>& batches) {
    if (!end.linkLost || end.batch >= batches.size()) return {};
    const ScriptBatch& batch = batches[end.batch];
    const std::string number = std::to_string(end.batch + 1);
    std::string line =
        "The link to the server was lost in batch " + number + " of " + std::to_string(batches.size());
    if (batch.count > 1)
        line += " (round " + std::to_string(end.round + 1) + " of " + std::to_string(batch.count) + ")";
    line += ".";
    std::vector<std::string> notRun;
    if (end.text + 1 < batch.lines.size() || end.round + 1 < batch.count)
        notRun.push_back("the rest of batch " + number);
    const size_t next = end.batch + 2, last = batches.size();
    if (next == last) notRun.push_back("batch " + std::to_string(last));
    if (next < last) notRun.push_back("batches " + std::to_string(next) + " to " + std::to_string(last));
    for (size_t i = 0; i < notRun.size(); ++i) line += (i ? ", " : " Not run: ") + notRun[i];
    return notRun.empty() ? line : line + ".";
}

std::string WithLinkLostLine(const std::string& error, const std::string& linkLostLine) {
    if (error.empty()) return linkLostLine;
    if (linkLostLine.empty()) return error;
    const char last = error.back();
    return error + (last == '.' || last == '!' || last == '?' ? " " : ". ") + linkLostLine;
}
