#include "backup/bnrlogic.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "common/kvo/bnrdefinitions.h"
#include "common/sqltext/dumpstatement.h"
#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sessionkill.h"
#include "common/sqltext/sqltext.h"
#include "platform/files/files.h"
#include "platform/files/sharedfile.h"
#include "platform/text/stringlist.h"
#include "platform/text/strings.h"

namespace {

std::string OptionText(const std::string& option) { return option.empty() ? "" : " WITH " + option; }

// The file literal's text up to its closing quote.
std::string FileItem(const std::string& location, Compression compression, const std::string& level) {
    const std::string lvl = Trim(level);
    if (compression != Compression::Compress) return location + "'";
    return lvl.empty() ? "compress::" + location + "'" : "compress::" + lvl + "::" + location + "'";
}

std::string Into(const std::string& op) { return op == "LD" || op == "LT" ? " From " : " TO "; }

bool ReadInt(const std::string& text, long long& value) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size()) return false;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    try {
        value = std::stoll(t);
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace

Status CheckBackupName(const std::string& field, const std::string& name, const std::string& kind) {
    if (Trim(name).empty()) return Status::Error("Enter " + field);
    for (const char c : name)
        if (static_cast<unsigned char>(c) < ' ' || (c == '"' && kind == "ORA"))
            return Status::Error("The " + field + " name \"" + name +
                                 "\" cannot go into the statement: it holds a line break, a control "
                                 "character or a double quote.");
    return Status::Ok();
}

Status CheckBackupDevice(const std::string& field, const std::string& name) {
    if (Trim(name).empty()) return Status::Error("Enter " + field);
    if (!IsPlainIdentifier(name))
        return Status::Error("The " + field + " name \"" + name +
                             "\" cannot go into the statement: use letters, digits and _ only.");
    return Status::Ok();
}

Status CheckBackupLocation(const std::string& location) {
    if (location.find_first_of("'\r\n") != std::string::npos)
        return Status::Error("The location may not hold a quote or a line break.");
    return Status::Ok();
}

std::string AseOperationCaption(const std::string& op) {
    if (op == "LD") return "Load Database";
    if (op == "DT") return "Dump Tran";
    if (op == "LT") return "Load Tran";
    return "Dump Database";
}

std::vector<std::string> AseLocationLines(const AseLocation& in, int statementLines) {
    const std::string head = AseOperationCaption(in.op) + " " + BackupDatabaseName("SYB", 0, in.database);
    const bool database = in.op == "DD" || in.op == "LD";
    const std::string opt = OptionText(in.option);
    if (in.file) {
        const std::string item = FileItem(in.location, in.compression, in.level) + opt;
        if (!database) return {head + Into(in.op) + "'" + item};
        if (statementLines == 0) return {head, Into(in.op) + "'" + item};
        return {"Stripe on '" + item};
    }
    if (database && statementLines > 0) return {"Stripe on " + in.location + opt};
    return {head + Into(in.op) + in.location + opt};
}

int AseStripeCount(long long estimateMb, int sizeGb, bool* noStripeNeeded) {
    const long long perFile = static_cast<long long>(sizeGb) * 1024;
    if (noStripeNeeded) *noStripeNeeded = perFile > estimateMb;
    if (perFile <= 0) return 1;
    const long long count = (estimateMb + perFile - 1) / perFile;
    return static_cast<int>(count < 1 ? 1 : count);
}

std::string StripeLocation(const std::string& location, int n) {
    const size_t q = location.find('?');
    if (q == std::string::npos) return location + std::to_string(n);
    return location.substr(0, q) + std::to_string(n) + location.substr(q + 1);
}

std::vector<std::string> AseStripeLines(const std::string& op, const std::string& database,
                                        const std::string& location, int count, Compression compression,
                                        const std::string& level, const std::string& remoteServer,
                                        int statementLines) {
    std::vector<std::string> out;
    if (op != "DD" && op != "LD") return out;
    const std::string remote = Trim(remoteServer).empty() ? "" : " AT " + Trim(remoteServer);
    for (int n = 1; n <= count; ++n) {
        const std::string item = FileItem(StripeLocation(location, n), compression, level) + remote;
        if (statementLines + static_cast<int>(out.size()) == 0) {
            out.push_back(AseOperationCaption(op) + " " + BackupDatabaseName("SYB", 0, database));
            out.push_back(Into(op) + "'" + item);
        } else {
            out.push_back("Stripe on '" + item);
        }
    }
    return out;
}

namespace {

// The bytes of one page: the server's own from 12.5 on; before, always 2 KB.
std::string PageBytes(int version) { return version == 0 || version >= 125 ? "@@maxpagesize" : "2048"; }

}  // namespace

std::vector<std::string> AseUsedSizeMbQuery(const std::string& database, int version) {
    const std::string mb = "*(" + PageBytes(version) + "/1024.)/1024)";
    return {"select 'size'=convert(int,sum(b.size)" + mb +
                " - convert(int,sum(" + AseFreePagesSql("b") + ")" +
                mb + ",'totsize'=convert(int,sum(b.size)" + mb,
            "from master.dbo.sysdatabases a, master.dbo.sysusages b",
            "where a.dbid = b.dbid and b.segmap != 4", "and a.name = " + QuotedStr(database),
            "group by a.dbid "};
}

std::optional<long long> SizeEstimateOf(const std::string& field, bool addTenth) {
    long long v = 0;
    if (!ReadInt(field, v)) return std::nullopt;
    return addTenth ? v + v / 10 : v;
}

std::string MssOperationCaption(const std::string& op) {
    if (op == "LD") return "Restore Database";
    if (op == "DT") return "Backup Log";
    if (op == "LT") return "Restore Log";
    return "Backup database";
}

std::string MssStatementLine(const std::string& op, const std::string& database, bool file,
                             const std::string& location, const std::string& withOption) {
    const std::string into = op == "LD" || op == "LT" ? " From " : " TO ";
    const std::string where = file ? "DISK='" + location + "'" : location;
    return MssOperationCaption(op) + " " + BackupDatabaseName("SQL", 0, database) + into + where +
           OptionText(withOption);
}

std::vector<std::string> MssDeviceFileQuery(const std::string& device) {
    return {"select convert(char(230),phyname) from master..sysdevices where name = " + QuotedStr(device)};
}

std::vector<std::string> MssFileListQuery(const std::string& backupFile) {
    return {"restore filelistonly from disk =" + QuotedStr(backupFile), "go"};
}

std::vector<std::string> MssTargetFilesQuery(const std::string& database) {
    return {"select filename from " + BackupDatabaseName("SQL", 0, database) + "..sysfiles order by fileid",
            "go"};
}

Status MssReplacingRestore(const std::string& database, const std::string& backupFile,
                           const std::vector<std::string>& logical,
                           const std::vector<std::string>& physical, std::vector<std::string>& lines) {
    lines.clear();
    if (logical.empty() || logical.size() != physical.size())
        return Status::Error("The backup holds " + std::to_string(logical.size()) + " files and " +
                             database + " has " + std::to_string(physical.size()) +
                             ": the files cannot be paired; write the MOVE clauses by hand.");
    lines.push_back("restore database " + BackupDatabaseName("SQL", 0, database));
    lines.push_back("from disk = " + QuotedStr(backupFile) + " with replace,");
    for (size_t k = 0; k < logical.size(); ++k)
        lines.push_back("move " + QuotedStr(logical[k]) + " to " + QuotedStr(physical[k]) +
                        (k + 1 < logical.size() ? "," : ""));
    return Status::Ok();
}

bool ComposesDataPump(const OracleCompose& in) {
    // Data Pump's dump is a name in its server directory: a file with a folder is exp's, on this
    // machine, which only imp reads.
    return UsesDataPump(in.version) && (in.exportOp || in.file.find('/') == std::string::npos);
}

std::vector<std::string> OracleParameterLines(const OracleCompose& in) {
    // Dictionary names as Oracle reads them: a name that is not plain upper case goes in double quotes.
    const auto name = [](const std::string& n) { return n.empty() ? n : QuoteIdentifier("ORA", n); };
    const std::string user = name(in.user), fromUser = name(in.fromUser), table = name(in.table);
    if (!ComposesDataPump(in)) {
        std::vector<std::string> out = {"USERID=" + user + "/" + kMaskedPassword + "@" + in.server,
                                        "FILE=" + in.file};
        if (in.exportOp) {
            out.push_back("DIRECT=Y ");
        } else {
            out.push_back("FROMUSER=" + fromUser);
            out.push_back("TOUSER=" + user);
        }
        if (in.singleTable) out.push_back("TABLES=" + table);
        return out;
    }
    std::vector<std::string> out = {"USERID=" + in.login + "/" + kMaskedPassword + "@" + in.server,
                                    "DUMPFILE=" + in.file, "DIRECTORY=DATA_PUMP_DIR"};
    if (in.exportOp) {
        out.push_back("#REUSE_DUMPFILES=Y");
        out.push_back(in.singleTable ? "TABLES=" + user + "." + table : "SCHEMAS=" + user);
    } else {
        out.push_back(in.singleTable ? "TABLES=" + fromUser + "." + table : "SCHEMAS=" + fromUser);
        if (!in.fromUser.empty() && in.fromUser != in.user)
            out.push_back("REMAP_SCHEMA=" + fromUser + ":" + user);
    }
    return out;
}

std::vector<std::string> OracleDirectoryQuery() {
    return {"select DIRECTORY_PATH from dba_directories where DIRECTORY_NAME='DATA_PUMP_DIR';"};
}

std::string DumpDirectoryOf(const std::vector<std::string>& lines) {
    std::string dir;
    for (const std::string& l : lines) {
        if (l.find("DIRECTORY_LOCATION") == std::string::npos) continue;
        const size_t eq = l.find('=');
        if (eq != std::string::npos) dir = Trim(l.substr(eq + 1));
    }
    return dir;
}

std::optional<long long> AseProgressKb(const std::string& line, const std::string& database) {
    if (database.empty()) return std::nullopt;
    const size_t at = line.find(database + ":");
    if (at == std::string::npos) return std::nullopt;
    std::string rest = UpperCase(line.substr(at + database.size() + 1));
    const size_t kilo = rest.find("KILO");
    if (kilo == std::string::npos) return std::nullopt;
    long long v = 0;
    if (!ReadInt(rest.substr(0, kilo), v)) return std::nullopt;
    return v;
}

bool OracleTableLine(const std::string& line) { return line.find("ing table") != std::string::npos; }

bool HistoryEntry::Good() const { return outcome.empty() || outcome == "Process Complete"; }

std::string HistoryLine(const HistoryEntry& e) {
    std::string line = e.op + "," + e.server + ",\"" + e.name + "\",\"" + e.database + "\"," + e.duration +
                       ",\"" + e.when + "\"";
    if (!e.outcome.empty()) line += ",\"" + e.outcome + "\"";
    return line;
}

std::string HistoryTarget(const DumpLoadDefinition& def) {
    const bool oracle = def.srvrtype == "ORA";
    std::string target;
    const Status named = oracle ? RunOracleUser(def.lines, def.dltype == "I", def.orauser, target)
                                : RunDatabase(def.lines, def.srvrtype, def.dbname, target);
    if (named && !target.empty()) return target;
    return oracle ? def.orauser : def.dbname;
}

std::optional<HistoryEntry> ParseHistoryLine(const std::string& line) {
    // A quote left open is a line cut short (a full disk, a kill while it was appended): read, its
    // half date would stand as a run's, and a line without its outcome as a good one.
    if (std::count(line.begin(), line.end(), '"') % 2 != 0) return std::nullopt;
    StringList f;
    f.SetCommaText(line);
    if (f.Count() < 6) return std::nullopt;
    return HistoryEntry{f[0], f[1], f[2], f[3], f[4], f[5], f.Count() > 6 ? f[6] : std::string()};
}

LastRuns LastRunsOf(const std::vector<std::string>& lines, const std::string& op, const std::string& server,
                    const std::string& name) {
    LastRuns last;
    for (const std::string& line : lines) {
        const std::optional<HistoryEntry> e = ParseHistoryLine(line);
        if (!e || e->op != op || e->server != server || e->name != name) continue;
        (e->Good() ? last.good : last.failed) = e;
    }
    return last;
}

void SplitHistory(const std::vector<std::string>& lines, const HistoryEntry& of,
                  std::vector<HistoryEntry>* mine, std::vector<std::string>* others) {
    for (const std::string& line : lines) {
        const std::optional<HistoryEntry> e = ParseHistoryLine(line);
        if (e && e->op == of.op && e->server == of.server && e->name == of.name &&
            e->database == of.database) {
            if (mine) mine->push_back(*e);
        } else if (others) {
            others->push_back(line);
        }
    }
}

Status ReadHistoryFile(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    if (!FileExists(path)) return Status::Ok();
    return ReadTextLines(path, lines);
}

Status AppendHistoryLine(const std::string& path, const HistoryEntry& e) {
    SharedFileLock lock(path);
    if (!lock.ok()) return Status::Error(lock.Error());
    return AppendToFile(path, HistoryLine(e) + "\r\n");
}

Status ClearHistory(const std::string& path, const HistoryEntry& of) {
    return UpdateSharedFile(path, [&of](std::string& bytes, bool& write) {
        std::vector<HistoryEntry> mine;
        std::vector<std::string> others;
        SplitHistory(SplitTextLines(bytes), of, &mine, &others);
        write = !mine.empty();
        bytes = JoinCrLf(others);
        return Status::Ok();
    });
}

void RunGridHeaderMouseUp(StringGrid& grid, int row) {
    const int fixed = row == 0 ? 0 : 1;
    grid.SetFixedRows(fixed);
    grid.SetFixedCols(fixed);
}

int MssWithChoice(const std::vector<std::string>& lines, const std::vector<std::string>& captions) {
    int choice = -1;
    for (const std::string& option : WithOptions(lines))
        for (size_t c = 0; c < captions.size(); ++c)
            if (!captions[c].empty() && LowerCase(captions[c]) == option) choice = static_cast<int>(c);
    return choice;
}
