#include "explorer/explorerddlhost.h"

#include <unistd.h>

#include "common/sqltext/sqlscan.h"
#include "platform/text/strings.h"
#include "schema/ddlframe.h"

namespace {

// The heading of the foreign keys of the tables extracted so far: the script creates every table,
// in any order, before a key references one.
const char kDeferredHead[] = "-- Foreign keys, after every table";

// Two workbenches on one server must not share a work table: each process has its own suffix.
std::string ProcessSuffix() { return "v" + std::to_string(static_cast<long>(::getpid())); }

}  // namespace

ExplorerDdlHost::ExplorerDdlHost(ExplorerHost& host, StringList& script)
    : host_(host), script_(script), settings_(DdlSettings::Explorer(ProcessSuffix())) {}

DdlServer ExplorerDdlHost::Server() const {
    const ExplorerContext& ctx = host_.Context();
    return {ctx.TypePrefix, ctx.ServerVersion, ctx.DatabaseName};
}

DdlResult ExplorerDdlHost::Run(const std::vector<std::string>& batch, const std::string& database) {
    DdlResult result;
    for (const ScriptBatch& each : SplitBatches(batch, SqlDialectOf(host_.Context().TypePrefix))) {
        host_.SqlBuffer().Clear();
        for (const std::string& l : each.lines) host_.SqlBuffer().Add(l);
        host_.RunDbeOdbcQuery(database, 1);
        if (host_.Marks().RunState == 1) result.status = Status::Error("a catalogue read failed");
        for (const DbeResultSet& set : host_.ResultList(1).sets) result.resultSets.push_back(set.rows);
    }
    return result;
}

void ExplorerDdlHost::Write(const std::string& line) {
    script_.Add(line);
}

void ExplorerDdlHost::Deferred(const std::vector<std::string>& lines) {
    deferred_.insert(deferred_.end(), lines.begin(), lines.end());
}

void ExplorerDdlHost::Note(const std::string& line) { host_.Log(line); }

void ExplorerDdlHost::WorkFile(const std::string& name, const std::vector<std::string>& lines) {
    const std::string dir = host_.InstallDir();
    const Status saved = SaveWorkFile(dir.empty() ? "." : dir, name, lines);
    if (!saved.ok()) host_.Log("Error: " + saved.message());
}

std::vector<std::string> TakeDeferredBlock(StringList& script) {
    int head = script.Count() - 1;
    while (head >= 0 && script[head] != kDeferredHead) --head;
    std::vector<std::string> block;
    if (head < 0) return block;
    for (int i = head + 1; i < script.Count(); ++i) block.push_back(script[i]);
    while (script.Count() > head) script.Delete(script.Count() - 1);
    return block;
}

void AppendDeferredBlock(StringList& script, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    script.Add(kDeferredHead);
    for (const std::string& line : lines) script.Add(line);
}
