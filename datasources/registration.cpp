#include "datasources/registration.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "common/kvo/kvorunner.h"
#include "common/kvo/kvovalues.h"
#include "common/kvo/recordfile.h"
#include "common/kvo/repotables.h"
#include "common/session/datasourceentry.h"
#include "common/session/datasourcelookup.h"
#include "common/session/datasourcerows.h"
#include "common/session/password.h"
#include "common/session/servertype.h"
#include "common/session/serverversion.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

RegistrationState& Registration() {
    static RegistrationState state;
    return state;
}

Status CheckRowValues(const DsnRow& row) {
    const std::pair<const char*, const std::string*> fields[] = {{"Server", &row.server},
                                                                 {"DataSource", &row.dsn},
                                                                 {"User", &row.user},
                                                                 {"Type", &row.envtype},
                                                                 {"Host", &row.hostip},
                                                                 {"Port", &row.port},
                                                                 {"Version", &row.version},
                                                                 {"Password", &row.pass},
                                                                 {"Group", &row.srvrgrp},
                                                                 {"Auto Connect", &row.autoconn},
                                                                 {"Confirm Action", &row.confirmact},
                                                                 {"Trusted/Sysdba", &row.savehist}};
    // The engine finds a row again only through conditions on these.
    const std::string_view keys[] = {"Server", "DataSource", "User", "Group"};
    for (const auto& [name, value] : fields) {
        const bool key = std::find(std::begin(keys), std::end(keys), name) != std::end(keys);
        Status s = key ? CheckConditionValue(name, *value) : CheckStatementValue(name, *value);
        if (!s) return s;
    }
    return Status::Ok();
}

namespace {

size_t ColumnWidth(const std::string& column) {
    for (const RepositoryColumn& c : RepositoryTableColumns("kvo_dsns"))
        if (c.name == column) return static_cast<size_t>(c.width);
    return 0;
}

}  // namespace

Status CheckRowWidths(const DsnRow& row) {
    const std::pair<const char*, const std::string*> values[] = {
        {"server", &row.server},     {"dsn", &row.dsn},           {"user", &row.user},
        {"envtype", &row.envtype},   {"autoconn", &row.autoconn}, {"confirmact", &row.confirmact},
        {"savehist", &row.savehist}, {"srvrgrp", &row.srvrgrp},   {"version", &row.version},
        {"hostip", &row.hostip},     {"port", &row.port}};
    for (const auto& [column, value] : values) {
        const size_t width = ColumnWidth(column);
        if (width > 0 && value->size() > width)
            return Status::Error("The " + std::string(column) + " \"" + *value + "\" of " + row.dsn +
                                 " is " + std::to_string(value->size()) +
                                 " characters long; the repository keeps " + std::to_string(width));
    }
    return Status::Ok();
}

Status CheckPasswordRoom(const DsnRow& row, const std::string& clear, const std::string& alphabet) {
    // A stored row: the table's number, then each value between double quotes after a "~".
    size_t others = 4;
    for (const std::string* v : {&row.server, &row.dsn, &row.user, &row.envtype, &row.autoconn, &row.confirmact,
                                 &row.savehist, &row.srvrgrp, &row.hostip, &row.port})
        others += v->size() + 3;
    others += std::max<size_t>(row.version.size(), ColumnWidth("version")) + 3;
    const size_t room = static_cast<size_t>(kvo::MaxCheckedText) > others + 3 ? kvo::MaxCheckedText - others - 3 : 0;
    const size_t longest = std::min<size_t>(kMaxPasswordBytes, room > 4 ? (room - 4) / 2 : 0);
    if (clear.size() <= static_cast<size_t>(kMaxPasswordBytes) &&
        ScrambledPasswordLength(clear, alphabet) <= room)
        return Status::Ok();
    return Status::Error("The password of " + row.dsn + " is too long to be stored with its data source: at most " +
                         std::to_string(longest) + " bytes fit");
}

KvoStatement AddressCopyStatement(const std::string& server, const std::vector<std::string>& groups,
                                  const std::string& host, const std::string& port) {
    KvoValueWriter w;
    std::vector<std::string> s;
    for (const std::string& g : groups)
        s.push_back("update kvo_dsns set hostip = " + w.Text("Host", host) +
                    ", port = " + w.Text("Port", port) + " where server = " + w.Key("Server", server) +
                    " and srvrgrp = " + w.Key("Group", g));
    return KvoStatementOf(w, std::move(s));
}

std::vector<std::string> EngineRefusals(const std::vector<std::string>& lines) {
    std::vector<std::string> refused;
    for (const std::string& line : lines) {
        if (Trim(line).empty() || IsKvoCountLine(line) || IsKvoWarningLine(line)) continue;
        const size_t tilde = line.find('~');
        const bool record =
            tilde != std::string::npos && tilde > 0 && line.find_first_not_of("0123456789") == tilde;
        if (!record) refused.push_back(line);
    }
    return refused;
}

std::vector<std::string> SelectAllStatement() { return {"select * from kvo_dsns "}; }

Status CheckServerAddress(const std::string& server, const std::string& host, const std::string& port,
                          const std::string& file) {
    const std::string where = file.empty() ? std::string("no server file (see velmora.env)") : file;
    const std::string h = Trim(host), p = Trim(port);
    if (h.empty() || h == "X")
        return Status::Error("No host for the server " + server + " in " + where +
                             ": add its entry with DataSource, ServerEntry");
    if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos)
        return Status::Error("The port of the server " + server + " in " + where +
                             " is not a number: " + p);
    return Status::Ok();
}

KvoStatement SelectGroupStatement(const std::string& group) {
    KvoValueWriter w;
    return KvoStatementOf(w, {"select * from kvo_dsns where srvrgrp = " + w.Key("Group", group)});
}

KvoStatement EntryLookupStatement(const std::string& server, const std::string& group,
                                  const std::string& dsn) {
    KvoValueWriter w;
    return KvoStatementOf(
        w, {"select * from kvo_dsns where server=" + w.Key("Server", server) +
            " and srvrgrp=" + w.Key("Group", group) + " and dsn=" + w.Key("DataSource", dsn)});
}

KvoStatement ServerDsnsStatement(const std::string& server, const std::string& group) {
    KvoValueWriter w;
    return KvoStatementOf(w, {"select * from kvo_dsns where server=" + w.Key("Server", server) +
                              " and srvrgrp=" + w.Key("Group", group)});
}

KvoStatement InsertStatement(const DsnRow& r) {
    KvoValueWriter w;
    std::vector<std::string> lines = {
        "insert into kvo_dsns values(" + w.Key("Server", r.server) + ",",
        w.Key("DataSource", r.dsn) + "," + w.Key("User", r.user) + "," + w.Text("Password", r.pass) + ",",
        w.Text("Type", r.envtype) + "," + w.Text("Auto Connect", r.autoconn) + "," +
            w.Text("Confirm Action", r.confirmact) + "," + w.Text("Trusted/Sysdba", r.savehist) + "," +
            w.Key("Group", r.srvrgrp) + "," + w.Text("Version", r.version) + ",",
        w.Text("Host", r.hostip) + "," + w.Text("Port", r.port) + ")"};
    return KvoStatementOf(w, std::move(lines));
}

namespace {

// kvo_dsns' columns as the window labels them; the ones a row is found again by are keys.
std::string ColumnLabel(const std::string& column, bool& key) {
    static const std::pair<const char*, const char*> labels[] = {{"server", "Server"},
                                                                 {"dsn", "DataSource"},
                                                                 {"user", "User"},
                                                                 {"pass", "Password"},
                                                                 {"envtype", "Type"},
                                                                 {"autoconn", "Auto Connect"},
                                                                 {"confirmact", "Confirm Action"},
                                                                 {"savehist", "Trusted/Sysdba"},
                                                                 {"srvrgrp", "Group"},
                                                                 {"version", "Version"},
                                                                 {"hostip", "Host"},
                                                                 {"port", "Port"}};
    key = column == "server" || column == "dsn" || column == "user" || column == "srvrgrp";
    for (const auto& [c, label] : labels)
        if (column == c) return label;
    return column;
}

}  // namespace

KvoStatement UpdateStatement(const std::vector<DsnChange>& changes, const std::string& server,
                             const std::string& storedDsn, const std::string& storedUser) {
    if (changes.empty()) return {};
    KvoValueWriter w;
    std::vector<std::string> lines = {"update kvo_dsns "};
    for (size_t i = 0; i < changes.size(); ++i) {
        bool key = false;
        const std::string label = ColumnLabel(changes[i].column, key);
        std::string line = (i == 0 ? "set " : "") + changes[i].column + "=" +
                           (key ? w.Key(label, changes[i].value) : w.Text(label, changes[i].value));
        if (i + 1 < changes.size()) line += ",";
        lines.push_back(line);
    }
    lines.push_back("where server = " + w.Key("Server", server));
    lines.push_back("and dsn = " + w.Key("DataSource", storedDsn));
    lines.push_back("and user = " + w.Key("User", storedUser));
    return KvoStatementOf(w, std::move(lines));
}

KvoStatement DeleteStatement(const std::string& server, const std::string& dsn) {
    KvoValueWriter w;
    return KvoStatementOf(w, {"delete from kvo_dsns where server = " + w.Key("Server", server),
                              "and dsn = " + w.Key("DataSource", dsn)});
}

KvoStatement ExportStatement(const std::string& group) {
    KvoValueWriter w;
    return KvoStatementOf(
        w, {"select server,dsn,user,pass from kvo_dsns", "where srvrgrp=" + w.Key("Group", group)});
}

KvoStatement ImportStatement(const std::string& group, const std::string& server, const std::string& dsn,
                             const std::string& user, const std::string& scrambled) {
    KvoValueWriter w;
    return KvoStatementOf(
        w, {"update kvo_dsns", "set pass =" + w.Text("Password", scrambled),
            "where srvrgrp=" + w.Key("Group", group), "and server=" + w.Key("Server", server),
            "and dsn=" + w.Key("DataSource", dsn), "and user=" + w.Key("User", user)});
}

std::string RegistrationStatement(const std::string& group) {
    if (group == "REPSYBASE") return "admin version";
    // Save and Test store the version they read: the question the connect and the agent ask, as asked.
    return ServerVersionStatement(TypeCodeOf(group));
}

std::string VersionText(const std::string& group, const std::string& row, const std::string& previous) {
    // The connect's and the agent's reading of the same answer: one rule for what a server says.
    const std::optional<std::string> read = ParseVersionText(group, row);
    return read ? Trim(*read) : previous;
}

std::optional<std::string> ResultLine(const std::vector<std::string>& lines) {
    if (lines.empty()) return std::nullopt;
    const int n = CountOfLine(lines.back());
    // A last line without a count is the engine's own message.
    if (n != 0) return lines.back();
    if (lines.size() >= 2) return lines[lines.size() - 2];
    return std::nullopt;
}

std::vector<std::string> datasources::RowFields(const std::string& line) {
    return SplitFields(line, "~", FieldTrim::None);
}

std::vector<std::string> RebuildSharedLists(const std::vector<std::string>& lines,
                                            const std::string& alphabet, TFParams& params) {
    StringList answer;
    for (const std::string& line : lines) answer.Add(line);
    PublishedDataSources published = PublishDataSourceRows(answer, alphabet);
    params.MMisc = published.rawRows;
    params.MDataSrc = published.dataSrc;
    params.LBDSN.Clear();
    params.LBEnvType.Clear();
    for (const std::string& l : published.lbDsn) params.LBDSN.Add(l);
    for (const std::string& l : published.lbEnvType) params.LBEnvType.Add(l);
    return published.errors;
}

bool DataSourceListed(const StringList& dataSrc, const std::string& dsn) {
    return LookupDataSource(dataSrc, dsn).status != DataSourceLookupStatus::NotFound;
}

void ListPendingDataSource(StringList& dataSrc, const std::string& server, const std::string& dsn) {
    DataSourceEntry pending;
    pending.server = server;
    pending.key = DataSourceKey(dsn);
    AppendDataSourceEntry(dataSrc, pending);
}

void UnlistDataSource(StringList& dataSrc, const std::string& dsn) {
    const DataSourceLookup found = LookupDataSource(dataSrc, dsn);
    if (found.status == DataSourceLookupStatus::NotFound) return;
    for (int i = 0; i < kDataSourceEntryLines; ++i) dataSrc.Delete(found.keyLine - 1);
}

std::vector<GridLine> RegisteredGridLines(const std::vector<std::string>& answer) {
    std::vector<GridLine> out;
    const std::vector<std::string> lines = KvoAnswerBody(answer);
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (Trim(line).empty()) continue;
        std::vector<std::string> fields = datasources::RowFields(line);
        if (Trim(fields[0]).empty()) continue;
        GridLine g;
        g.title = k == 0;
        for (size_t n = 0; n < fields.size(); ++n) {
            if (n == 3 && k > 0) {
                g.cells.push_back("********");
            } else if (n == 7 && k == 0) {
                g.cells.push_back("Trusted/Sysdba");
            } else {
                g.cells.push_back(fields[n]);
            }
        }
        out.push_back(std::move(g));
    }
    return out;
}

std::string ExportFileName(const std::string& group) { return group + ".pwd9"; }
std::string ExportCopyName(const std::string& group) { return group + "Temp.pwd9"; }

std::vector<std::string> ExportLines(const std::vector<std::string>& answer, const std::string& alphabet) {
    std::vector<std::string> out;
    const std::vector<std::string> lines = KvoAnswerBody(answer);
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::vector<std::string> fields = datasources::RowFields(lines[k]);
        std::string text;
        for (size_t n = 0; n < fields.size(); ++n) {
            if (k > 0 && n == 3) {
                text += UnscramblePassword(fields[n], alphabet);
            } else {
                text += fields[n] + "~";
            }
        }
        out.push_back(text);
    }
    return out;
}

Status ParseImportLine(const std::string& line, ImportRecord& record) {
    std::vector<std::string> fields = datasources::RowFields(line);
    if (Trim(fields.back()).empty()) fields.pop_back();
    if (fields.size() != 4) {
        std::string shown;
        for (size_t i = 0; i < fields.size() && i < 3; ++i) shown += (i ? "~" : "") + fields[i];
        if (fields.size() > 3) shown += "~********";
        return Status::Error("Invalid reocrd " + shown);
    }
    record = {fields[0], fields[1], fields[2], fields[3]};
    return Status::Ok();
}

std::vector<std::string> ChangedImportLines(const StringList& edited, const StringList& copy) {
    std::vector<std::string> changed;
    for (int i = 1; i < edited.Count(); ++i) {
        if (edited[i] != copy.LineOrEmpty(i)) changed.push_back(edited[i]);
    }
    return changed;
}

std::string ImportRowName(const ImportRecord& record) {
    return record.server + "~" + record.dsn + "~" + record.user;
}

std::string ImportFailedLine(const std::string& stamp, const std::string& group,
                             const std::vector<std::string>& failedRows) {
    std::string rows;
    for (const std::string& row : failedRows) rows += (rows.empty() ? "" : ", ") + row;
    return "Error: " + stamp + ": Passwords not imported for " + rows + "; " + ExportFileName(group) +
           " and " + ExportCopyName(group) + " are kept";
}

std::string LoginFlagsText(bool local, bool trusted) {
    return std::string(local ? "L" : "N") + (trusted ? "Y" : "N");
}
