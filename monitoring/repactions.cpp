#include "monitoring/repactions.h"

#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "monitoring/monitorsql.h"
#include "platform/text/strings.h"
#include "schema/rsdefinition.h"

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool IsConnectionCaption(const std::string& caption) {
    return StartsWith(caption, "resume connection") || StartsWith(caption, "suspend connection");
}

// "server.database" with both parts plain names.
bool SplitServerDatabase(const std::string& text, std::string& server, std::string& database) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return false;
    server = text.substr(0, dot);
    database = text.substr(dot + 1);
    return IsPlainIdentifier(server) && IsPlainIdentifier(database);
}

std::string ConnectionCommand(const std::string& caption, const std::string& server,
                              const std::string& db) {
    const std::string target = " connection to " + RsAt(server, db);
    if (caption == "resume connection") return "resume" + target;
    if (caption == "resume connection..skip transaction") return "resume" + target + " skip transaction";
    if (caption == "resume connection..execute transaction")
        return "resume" + target + " execute transaction";
    if (caption == "suspend connection") return "suspend" + target;
    if (caption == "suspend connection..with nowait") return "suspend" + target + " with nowait";
    return {};
}

std::string NotAName(const std::string& text) { return "'" + text + "' is no server or database name"; }

}  // namespace

std::array<std::string, 3> ReplicationMenuCaptions(const std::string& threadKind,
                                                   const std::string& state) {
    const bool down = state == "Down" || state == "Suspended";
    if (UpperCase(threadKind) == "REP AGENT") return {state == "Down" ? "start" : "stop", "", ""};
    if (threadKind == "DSI" || threadKind == "DSI EXEC") {
        if (down)
            return {"resume connection", "resume connection..skip transaction",
                    "resume connection..execute transaction"};
        return {"suspend connection", "suspend connection..with nowait", ""};
    }
    if (threadKind == "RSI" || threadKind == "RSI EXEC")
        return {down ? "resume route" : "suspend route", "", ""};
    if (threadKind == "DIST") return {down ? "resume distributor" : "suspend distributor", "", ""};
    return {"", "", ""};
}

std::string ReplicationDatabaseId(const std::string& info) {
    std::string id = info.substr(0, info.find(' '));
    id = id.substr(0, id.find('('));
    return IsSessionNumber(id) ? id : std::string();
}

ReplicationActionPlan PlanReplicationAction(const std::string& caption, const std::string& infoText,
                                            const std::string& rssdDatabase) {
    ReplicationActionPlan plan;
    const std::string info = Trim(infoText);
    const size_t blank = info.find(' ');
    const std::string afterBlank =
        blank == std::string::npos ? std::string() : Trim(info.substr(blank + 1));
    std::string server, database;
    if (IsConnectionCaption(caption)) {
        const std::string id = ReplicationDatabaseId(info);
        if (id.empty()) {
            plan.error = "No database id in '" + info + "'";
        } else if (!IsPlainIdentifier(rssdDatabase)) {
            plan.error = "'" + rssdDatabase + "' is no RSSD database name";
        } else {
            plan.rssdQuery = {"select dsname,dbname from " + rssdDatabase +
                              "..rs_databases where dbid =" + id};
        }
    } else if (caption == "resume route" || caption == "suspend route") {
        if (IsPlainIdentifier(info))
            plan.command = caption + " to " + RsName(info);
        else
            plan.error = NotAName(info);
    } else if (caption == "resume distributor" || caption == "suspend distributor") {
        if (SplitServerDatabase(afterBlank, server, database))
            plan.command = caption + " " + RsAt(server, database);
        else
            plan.error = NotAName(afterBlank);
    } else if (caption == "start" || caption == "stop") {
        if (SplitServerDatabase(info, server, database)) {
            plan.command = (caption == "start" ? "sp_start_rep_agent " : "sp_stop_rep_agent ") + database;
            plan.dataServer = server;
            plan.onDataServer = true;
        } else {
            plan.error = NotAName(info);
        }
    } else {
        plan.error = "No command for '" + caption + "'";
    }
    return plan;
}

std::optional<std::string> ConnectionCommandFromRssd(const std::string& caption,
                                                     const std::vector<std::string>& answer,
                                                     const std::string& dbid, std::string& error) {
    for (const std::string& line : answer) {
        if (line.find('^') == std::string::npos) continue;
        // The client's filter cuts isql's frame; a framed line is read the same.
        const std::vector<std::string> fields =
            SplitFields(line[0] == '^' ? line.substr(1) : line, "^", FieldTrim::None);
        if (fields.size() < 2) continue;
        const std::string server = Trim(fields[0]), database = Trim(fields[1]);
        if (!IsPlainIdentifier(server) || !IsPlainIdentifier(database)) {
            error = NotAName(server + "." + database);
            return std::nullopt;
        }
        return ConnectionCommand(caption, server, database);
    }
    error = "The RSSD has no database with id " + dbid;
    return std::nullopt;
}

std::vector<std::string> ReplicationMessageLines(const std::string& stamp, const std::string& command,
                                                 const std::vector<std::string>& output,
                                                 const std::vector<std::string>& errors) {
    std::string answer;
    for (const auto* lines : {&output, &errors})
        for (const std::string& l : *lines)
            if (!Trim(l).empty()) answer += (answer.empty() ? "" : " ") + Trim(l);
    return {stamp + ": " + command, stamp + ": " + answer};
}

GridCopy CopyRowsWithHeading(const StringGrid& grid, const std::vector<int>& rows, bool headingOnly) {
    if (grid.RowCount() == 0) return {};
    std::vector<int> copied = {0};
    if (!headingOnly)
        for (int r : rows)
            if (r >= 1 && r < grid.RowCount()) copied.push_back(r);
    return GridRowsText(grid, copied, 1, grid.ColCount() - 1, "copy selection with header");
}

std::string ShowplanHeading(const std::string& session, int resultColumns, const std::string& object,
                            const std::string& stamp) {
    if (resultColumns >= 13) return "*** SPID: " + session + " OBJECT: " + Trim(object) + "  --> " + stamp;
    return "*** SPID: " + session + "  -> " + stamp;
}
