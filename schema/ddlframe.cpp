#include "schema/ddlframe.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <unordered_set>

#include "common/odbc/scriptrunner.h"
#include "common/session/servertype.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

std::string Kind(const std::string& typeCode) { return UpperCase(typeCode.substr(0, 3)); }


}  // namespace

bool DdlServer::IsAse() const { return Kind(typeCode) == "SYB"; }
bool DdlServer::IsOracle() const { return Kind(typeCode) == "ORA"; }
int DdlServer::Version() const { return VersionNumber(version); }
int DdlServer::ScriptVersion() const {
    return scriptVersion.empty() ? Version() : VersionNumber(scriptVersion);
}

DdlResult DdlResultOf(const ScriptRunResult& run) {
    DdlResult out;
    for (const ScriptResultSet& set : run.resultSets) {
        std::vector<OdbcRow> rows;
        for (const auto& cells : set.rows) {
            OdbcRow row;
            for (const ScriptCell& c : cells) row.push_back(c.null ? OdbcValue() : OdbcValue(c.text));
            rows.push_back(std::move(row));
        }
        out.resultSets.push_back(std::move(rows));
    }
    return out;
}

DdlSettings DdlSettings::Explorer(const std::string& workSuffix) {
    DdlSettings s;
    s.form = DdlForm::Explorer;
    s.workSuffix = workSuffix;
    s.columnTable = "kvotemp1";
    s.tableTable = "kvotemp2";
    s.indexTable = "temp_index";
    s.useLines = false;
    s.stopOnFailedRead = false;
    s.systemTables = true;
    s.dropGuard = true;
    s.namedCheckClause = true;
    s.keyColumnPreamble = false;
    return s;
}

DdlSettings DdlSettings::Schema(const std::string& workSuffix) {
    DdlSettings s;
    s.form = DdlForm::Schema;
    s.workSuffix = workSuffix;
    s.columnTable = "kvo_temp1";
    s.tableTable = "kvo_temp2";
    s.indexTable = "kvo_temp2";
    s.useLines = true;
    s.stopOnFailedRead = true;
    s.systemTables = false;
    s.dropGuard = false;
    s.namedCheckClause = false;
    s.keyColumnPreamble = true;
    return s;
}

int NameLength(const DdlServer& server) {
    if (server.IsAse()) return server.Version() >= 125 ? 255 : 30;
    return 128;
}

std::string VarcharName(const DdlServer& server) { return WholeNameType(server.typeCode); }

std::string WorkTableName(const std::string& base, const std::string& suffix) {
    if (suffix.empty()) return base;
    return (base + "_" + suffix).substr(0, 30);
}

std::string TempdbName(const std::string& name) { return "tempdb.." + name; }

std::vector<std::string> WorkTableDropSql(const std::string& name) {
    return {"if object_id('tempdb.." + name + "') is not null drop table tempdb.." + name};
}

std::string DdlName(const DdlServer& server, const std::string& name) {
    return QuoteIdentifier(server.typeCode, name, server.ScriptVersion());
}

std::vector<std::string> QuotedIdentifierLines(const DdlServer& server,
                                               const std::vector<std::string>& names) {
    return QuotedIdentifierPreamble(server.typeCode, server.ScriptVersion(), names);
}

std::vector<std::string> QuotedPart(const DdlServer& server, const std::vector<std::string>& names,
                                    const std::vector<std::string>& lines) {
    return QuotedIdentifierFrame(server.typeCode, server.ScriptVersion(), names, lines);
}

std::string DdlQualified(const DdlServer& server, const std::string& owner, const std::string& name) {
    if (owner.empty()) return DdlName(server, name);
    return DdlName(server, owner) + "." + DdlName(server, name);
}

std::string Bracketed(const std::string& name) {
    return "[" + StringReplace(name, "]", "]]", ReplaceAll) + "]";
}


std::string ObjectNameLiteral(const DdlServer& server, const std::string& owner, const std::string& name) {
    // Read on the server read, so named as that version takes it.
    return ObjectNameLiteral(server.typeCode, server.Version(), owner, name);
}

std::string ObjectIdSql(const DdlServer& server, const std::string& owner, const std::string& name) {
    return "object_id(" + ObjectNameLiteral(server, owner, name) + ")";
}

std::vector<std::string> WriteDropBlock(const std::string& test, const std::string& drop) {
    return {test, "begin", " " + drop, "end", "go"};
}

std::vector<std::string> CommentedOut(const std::vector<std::string>& lines) { return CommentLines(lines); }

bool NeedsSetuser(const DdlServer& server, const std::string& owner) {
    return SetuserFramesOwner(server.typeCode, server.Version(), owner) &&
           SetuserFramesOwner(server.typeCode, server.ScriptVersion(), owner);
}

std::vector<std::string> WithSetuser(const DdlServer& server, const std::string& owner,
                                     const std::vector<std::string>& lines) {
    if (!NeedsSetuser(server, owner)) return lines;
    std::vector<std::string> out{"setuser " + QuotedStr(Trim(owner)), "go"};
    out.insert(out.end(), lines.begin(), lines.end());
    out.push_back("setuser");
    out.push_back("go");
    return out;
}

namespace {

bool NameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' || c == '$';
}

// The words of a text's code (literals, quoted names and comments read as the scanner leaves them: a
// quoted name is a run of "_"), each with where it starts.
struct Word {
    size_t at;
    std::string text;
};
std::vector<Word> CodeWords(const std::string& code) {
    std::vector<Word> words;
    for (size_t i = 0; i < code.size();) {
        if (NameChar(code[i])) {
            size_t end = i;
            while (end < code.size() && NameChar(code[end])) ++end;
            words.push_back({i, code.substr(i, end - i)});
            i = end;
        } else {
            if (code[i] == '.') words.push_back({i, "."});
            ++i;
        }
    }
    return words;
}

// Where a name starting at word k ends (the next word after its parts) and how many parts it has.
size_t NameParts(const std::vector<Word>& words, size_t k, size_t& parts) {
    parts = 0;
    while (k < words.size() && words[k].text != ".") {
        ++parts;
        ++k;
        if (k < words.size() && words[k].text == ".") ++k;
        else break;
    }
    return k;
}

}  // namespace

std::vector<std::string> InOwnersSchema(const DdlServer& server, const std::string& owner,
                                        const std::vector<std::string>& lines) {
    if (!OwnerIsSchema(server.typeCode, server.ScriptVersion()) || Trim(owner).empty()) return lines;
    std::string text, code;
    for (const ScannedLine& line : ScanScript(lines, SqlDialect::TransactSql)) {
        if (!text.empty()) {
            text += '\n';
            code += '\n';
        }
        text += line.text;
        code += line.code;
    }
    if (code.size() != text.size()) return lines;
    const std::vector<Word> words = CodeWords(code);
    std::vector<size_t> inserts;  // positions that take "schema."
    for (size_t k = 0; k + 1 < words.size(); ++k) {
        if (LowerCase(words[k].text) != "create") continue;
        size_t w = k + 1;
        if (w + 1 < words.size() && LowerCase(words[w].text) == "or" && LowerCase(words[w + 1].text) == "alter")
            w += 2;
        if (w >= words.size()) break;
        const std::string kind = LowerCase(words[w].text);
        static const std::set<std::string> kinds = {"proc", "procedure", "view", "trigger",
                                                    "function", "default", "rule"};
        if (!kinds.count(kind)) break;  // the first CREATE of the code is the object's own
        size_t parts = 0;
        const size_t after = NameParts(words, w + 1, parts);
        if (parts == 1) inserts.push_back(words[w + 1].at);
        if (kind == "trigger" && after < words.size() && LowerCase(words[after].text) == "on" &&
            after + 1 < words.size()) {
            size_t tableParts = 0;
            NameParts(words, after + 1, tableParts);
            if (tableParts == 1) inserts.push_back(words[after + 1].at);
        }
        break;
    }
    if (inserts.empty()) return lines;
    const std::string schema = DdlName(server, Trim(owner)) + ".";
    for (auto at = inserts.rbegin(); at != inserts.rend(); ++at) text.insert(*at, schema);
    return SplitTextLines(text);
}

Status SaveObjectFile(const std::string& location, const std::string& name, const std::string& extension,
                      const std::vector<std::string>& lines, bool secret) {
    namespace fs = std::filesystem;
    std::string component = SafeFileComponent(name + extension);
    if (component.empty())
        return Status::Error("Cannot save \"" + name + extension + "\": not a file name");
    fs::path folder = fs::path(location).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    fs::path target = folder / component;
    if (target.lexically_normal().parent_path() != folder)
        return Status::Error("Cannot save \"" + component + "\" outside " + location);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // The folder is the user's: a link there stays a link and an existing file keeps its mode (through
    // WriteUserFile); only a new file of password hashes is made readable by the user alone.
    std::error_code ec;
    const bool fresh = !fs::exists(target, ec) && !fs::is_symlink(target, ec);
    Status written = secret && fresh ? WriteFileAtomic(target.string(), text, kSecretFileMode)
                                     : WriteUserFile(target.string(), text);
    if (!written) return Status::Error("Cannot save " + target.string() + ": " + written.message());
    return Status::Ok();
}

Status SaveWorkFile(const std::string& folder, const std::string& name,
                    const std::vector<std::string>& lines) {
    std::string component = SafeFileComponent(name);
    if (component.empty()) return Status::Error("Cannot save work file \"" + name + "\"");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    std::string path = (std::filesystem::path(folder) / component).string();
    Status written = WriteFileAtomic(path, text, kSecretFileMode);
    if (!written) return Status::Error("Cannot save " + path + ": " + written.message());
    return Status::Ok();
}

std::string Cell(const OdbcRow& row, size_t i) {
    if (i >= row.size() || !row[i]) return {};
    return *row[i];
}

std::string CellRight(const OdbcRow& row, size_t i) { return TrimRight(Cell(row, i)); }
std::string CellTrim(const OdbcRow& row, size_t i) { return Trim(Cell(row, i)); }
bool CellIsNull(const OdbcRow& row, size_t i) { return i >= row.size() || !row[i]; }

long long CellInt(const OdbcRow& row, size_t i) {
    std::string text = CellTrim(row, i);
    // A float column's "90.0" still counts as 90.
    size_t dot = text.find('.');
    if (dot != std::string::npos) text = text.substr(0, dot);
    if (text.empty()) return 0;
    try {
        size_t used = 0;
        long long value = std::stoll(text, &used, 10);
        return used == text.size() ? value : 0;
    } catch (...) {
        return 0;
    }
}

std::vector<OdbcRow> AllRows(const DdlResult& result) {
    std::vector<OdbcRow> rows;
    for (const auto& set : result.resultSets) rows.insert(rows.end(), set.begin(), set.end());
    return rows;
}

std::vector<std::string> DistinctNames(const std::vector<std::string>& names) {
    std::vector<std::string> distinct;
    std::unordered_set<std::string> seen;
    for (const std::string& name : names)
        if (seen.insert(name).second) distinct.push_back(name);
    return distinct;
}

void ShowNamesOf(DdlHost& host, const std::vector<OdbcRow>& rows, size_t column) {
    std::vector<std::string> names;
    for (const OdbcRow& row : rows)
        if (!CellTrim(row, column).empty()) names.push_back(CellTrim(row, column));
    names = DistinctNames(names);
    if (!names.empty()) host.ShowNames(names);
}

DdlRun::DdlRun(DdlHost& h) : host(h), server(h.Server()), settings(h.Settings()) {}

DdlResult DdlRun::Read(const std::vector<std::string>& batch, const std::string& database,
                       const std::string& what) {
    DdlResult result = host.Run(batch, database);
    if (!result.status.ok()) {
        Error(what + ": " + result.status.message());
        if (settings.stopOnFailedRead) throw DdlStop{result.status};
        result.resultSets.clear();
    }
    return result;
}

DdlResult DdlRun::ReadQuiet(const std::vector<std::string>& batch, const std::string& database) {
    DdlResult result = host.Run(batch, database);
    if (!result.status.ok()) {
        Error(result.status.message());
        result.resultSets.clear();
    }
    return result;
}

void DdlRun::CheckStop() {
    if (host.StopRequested()) throw DdlStop{Status::Error("Stopped")};
}

std::vector<std::string> ClientScriptLines(const std::string& typeCode, const std::string& text,
                                           std::string& refusal) {
    refusal.clear();
    if (text.find_first_of("\r\n") != std::string::npos)
        if (Status st = CheckClientScriptName(typeCode, text); !st) {
            refusal = st.message();
            return {LineComment(text), LineComment("left out: " + refusal)};
        }
    return text.empty() ? std::vector<std::string>{""} : SplitTextLines(text);
}

void DdlRun::Out(const std::string& text) {
    std::string refusal;
    for (const std::string& line : ClientScriptLines(server.typeCode, text, refusal)) {
        const std::string setting = LowerCase(Trim(line));
        if (setting == "set quoted_identifier on") host.quotedIdentifiers = true;
        if (setting == "set quoted_identifier off") host.quotedIdentifiers = false;
        if (collecting_)
            collected_.push_back(line);
        else
            host.Write(line);
    }
    if (!refusal.empty()) Error(refusal);
}

std::vector<std::string> DdlRun::CatalogueText(const std::vector<std::string>& lines,
                                               const std::vector<std::string>& columns) const {
    return host.quotedIdentifiers ? DoubleQuotedStringsAsSingle(lines, columns) : lines;
}

std::string DdlRun::CatalogueText(const std::string& text) const {
    if (!host.quotedIdentifiers) return text;
    std::string out;
    for (const std::string& line : DoubleQuotedStringsAsSingle(SplitTextLines(text)))
        out += (out.empty() ? "" : "\n") + line;
    return out;
}

void DdlRun::Out(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Out(line);
}

bool DdlRun::OpenQuoted(const std::vector<std::string>& names) {
    if (host.quotedIdentifiers) return false;
    const std::vector<std::string> on = QuotedIdentifierLines(server, names);
    Out(on);
    return !on.empty();
}

void DdlRun::CloseQuoted(bool opened) {
    if (opened) Out(QuotedIdentifierOff());
}

void DdlRun::OutQuoted(const std::vector<std::string>& names, const std::vector<std::string>& lines) {
    const bool opened = OpenQuoted(names);
    Out(lines);
    CloseQuoted(opened);
}

void DdlRun::Collect() {
    collecting_ = true;
    collected_.clear();
}

std::vector<std::string> DdlRun::TakeCollected() {
    collecting_ = false;
    std::vector<std::string> lines;
    lines.swap(collected_);
    return lines;
}

bool DdlRun::StoredTextPasses(const std::vector<std::string>& text, const std::vector<std::string>& lines,
                              const std::string& what, bool plsqlUnit) {
    const std::string refusal = StoredTextRefusal(server, text, plsqlUnit);
    if (refusal.empty()) return true;
    Unread(lines, what, "left out: " + refusal);
    return false;
}

std::string StoredTextRefusal(const DdlServer& server, const std::vector<std::string>& lines,
                              bool plsqlUnit) {
    const auto named = [](size_t at, const std::string& line) {
        return "line " + std::to_string(at + 1) + " of its stored text (\"" + LineComment(Trim(line), "") +
               "\") ";
    };
    if (server.IsOracle()) {
        // Blank lines pass: our scripts set sqlblanklines on where a text holds one.
        const SqlPlusTextStop stop = SqlPlusTextEnd(lines, {plsqlUnit, false, true, true});
        return stop ? named(stop.line, stop.text) + stop.Why() : std::string();
    }
    const SqlDialect dialect = SqlDialectOf(server.typeCode);
    for (size_t i = 0; i < lines.size(); ++i) {
        // A text kept as one value may still hold breaks the client splits at.
        for (const std::string& line : SplitTextLines(lines[i])) {
            if (Trim(line).empty() || !ClientReadsAsCommand(dialect, line)) continue;
            return named(i, line) + "is one isql and osql would read as a command of its own";
        }
    }
    return {};
}

void DdlRun::Unread(const std::vector<std::string>& lines, const std::string& what,
                    const std::string& reason) {
    Out(CommentedOut(lines));
    Out(LineComment(what + ": " + reason));
    Error(what + ": " + reason);
}

void DdlRun::EndObject(const std::string& owner, const std::string& name, bool secret) {
    if (!host.SavesObjects()) return;
    // Names meet on the file they are saved as ("A/B" and "A_B" are both "A_B"), never on the name.
    std::string fileName = name;
    if (const auto taken = savedNames_.find(SafeFileComponent(fileName)); taken != savedNames_.end()) {
        const std::string holder = taken->second == name ? "another owner's " + name
                                                         : "\"" + LineComment(taken->second, "") + "\"";
        const std::string base = Trim(owner).empty() ? name : Trim(owner) + "." + name;
        fileName = base;
        for (int n = 2; savedNames_.count(SafeFileComponent(fileName)); ++n)
            fileName = base + "~" + std::to_string(n);
        Info(name + " of " + Trim(owner) + " saved as " + fileName + ": " + holder + " has that file");
    }
    savedNames_.emplace(SafeFileComponent(fileName), name);
    Status saved = secret ? host.EndSecretObject(fileName) : host.EndObject(fileName);
    if (!saved) {
        Error(saved.message());
        throw DdlStop{saved};
    }
    host.ObjectEnded(owner, name);
}

bool HasDataSpaces(const DdlServer& server) { return OwnerIsSchema(server.typeCode, server.Version()); }

std::string IndexDataSpaceSql(const std::string& tableId, const std::string& indexId) {
    return "(select ds.name from sys.indexes x, sys.data_spaces ds where x.object_id = " + tableId +
           " and x.index_id = " + indexId + " and ds.data_space_id = x.data_space_id)";
}

std::string IndexPartitionColumnSql(const std::string& tableId, const std::string& indexId) {
    return "(select c.name from sys.index_columns ic, sys.columns c where ic.object_id = " + tableId +
           " and ic.index_id = " + indexId +
           " and ic.partition_ordinal = 1 and c.object_id = ic.object_id and c.column_id = ic.column_id)";
}

std::string SqlServerOnClause(const std::string& dataSpace, const std::string& partitionColumn) {
    const std::string space = Bracketed(Trim(dataSpace));
    if (Trim(partitionColumn).empty()) return "ON " + space;
    return "ON " + space + "(" + QuoteIdentifier("SQL", Trim(partitionColumn)) + ")";
}

std::vector<std::string> DataCompressionSql(const std::string& objectId, const std::string& indexCondition) {
    return {"select p.partition_number, p.data_compression_desc from sys.partitions p",
            "where p.object_id = " + objectId + " and p.index_id " + indexCondition,
            "order by p.partition_number"};
}

std::string DataCompressionOption(const std::vector<OdbcRow>& rows) {
    std::vector<std::string> kinds;
    std::vector<std::string> partitions;  // by kind, as "1, 2"
    for (const OdbcRow& row : rows) {
        const std::string kind = UpperCase(CellTrim(row, 1));
        if (kind.empty()) continue;
        const auto at = std::find(kinds.begin(), kinds.end(), kind);
        const size_t k = static_cast<size_t>(at - kinds.begin());
        if (at == kinds.end()) {
            kinds.push_back(kind);
            partitions.emplace_back();
        }
        partitions[k] += (partitions[k].empty() ? "" : ", ") + IntToStr(CellInt(row, 0));
    }
    if (kinds.empty() || (kinds.size() == 1 && kinds[0] == "NONE")) return "";
    if (kinds.size() == 1) return "DATA_COMPRESSION = " + kinds[0];
    std::string option;
    for (size_t k = 0; k < kinds.size(); ++k)
        option += (option.empty() ? "" : ", ") + std::string("DATA_COMPRESSION = ") + kinds[k] +
                  " ON PARTITIONS (" + partitions[k] + ")";
    return option;
}

Status DropTempdbTable(DdlHost& host, const std::string& name) {
    if (host.Server().IsOracle()) return Status::Ok();
    DdlRun run(host);
    return run.ReadQuiet(WorkTableDropSql(name), "").status;
}

WorkTables::WorkTables(DdlRun& run, std::vector<std::string> names) : run_(run), names_(std::move(names)) {}

WorkTables::~WorkTables() {
    try {
        Drop();
    } catch (...) {
        // A drop that fails is noted by ReadQuiet; nothing may leave a destructor.
    }
}

std::vector<std::string> WorkTables::DropSql() const {
    std::vector<std::string> sql;
    for (const std::string& name : names_) {
        auto drop = WorkTableDropSql(name);
        sql.insert(sql.end(), drop.begin(), drop.end());
    }
    return sql;
}

void WorkTables::Drop() { run_.ReadQuiet(DropSql(), ""); }
