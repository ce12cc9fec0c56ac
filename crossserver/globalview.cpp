#include "crossserver/globalview.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "common/session/rssdlookup.h"
#include "common/session/servertype.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "common/text/secrets.h"
#include "crossserver/globalviewqueries.h"
#include "platform/registry/registry.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"

namespace {

ClientKind KindOf(const std::string& kind) {
    if (kind == "REP") return ClientKind::RepServer;
    if (kind == "SQL") return ClientKind::SqlServer;
    if (kind == "ORA") return ClientKind::Oracle;
    return ClientKind::Sybase;
}

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

bool IsEnvironmentWord(const std::string& text) {
    for (const char* w : {"ALL", "DEV", "DR", "PROD", "QA", "UAT", "OTHER"})
        if (text == w) return true;
    return false;
}

std::string GlobalViewObjectFilter(const std::string& text) {
    const std::string t = Trim(text);
    return (Contains(t, "%") ? " like " : " = ") + QuotedStr(t);
}

GlobalViewPlan PlanGlobalView(const std::vector<DataSourceEntry>& entries, const std::string& kind,
                              const std::string& envText, const std::string& sessionServer) {
    GlobalViewPlan plan;
    const bool current = !IsEnvironmentWord(envText);
    for (const DataSourceEntry& e : entries) {
        const bool own = current && e.server == sessionServer;
        if (TypeCodeOf(e.serverGroup) == kind) {
            const std::string env = own ? envText : e.envType;
            if (envText == "ALL" || envText == env) {
                const std::optional<std::string> version = NormaliseVersion(e.version);
                int number = 0;
                if (version && TryStrToInt(*version, number))
                    plan.targets.push_back({e, number});
                else
                    plan.errorLines.push_back("Error: " + e.server + " passed over: its version '" +
                                              e.version + "' is not a number");
            }
        }
        // The session's own server: its first entry ends the walk.
        if (own) break;
    }
    return plan;
}

std::vector<std::string> GlobalViewScript(const std::string& kind, const std::vector<std::string>& script,
                                          const std::string& sessionDatabase, bool masterOnly,
                                          int version) {
    if (kind != "SYB" && kind != "SQL") return script;
    std::vector<std::string> out =
        GlobalViewUseLines(kind, masterOnly ? "master" : sessionDatabase, version);
    out.insert(out.end(), script.begin(), script.end());
    return out;
}

std::vector<std::string> GlobalViewUseLines(const std::string& kind, const std::string& database,
                                            int version) {
    if (kind != "SYB" && kind != "SQL") return {};
    ScriptFraming framing;
    framing.kind = KindOf(kind);
    framing.database = database;
    framing.version = version;
    return FramingUseLines(framing);
}

ScriptFraming GlobalViewFraming(const std::string& kind, const std::string& outputFile, bool headings) {
    ScriptFraming f = RunScriptFraming(KindOf(kind), outputFile, headings, "");
    f.separator = "~";
    f.terminateOnlyWhenOpen = true;
    return f;
}

OutputFilter GlobalViewFilter(const std::string& kind, bool headings) {
    OutputFilter f;
    f.resultRowsOnly = headings;
    f.sqlplusSets = kind == "ORA";
    f.separator = "~";
    // isql frames its rows; osql and sqlplus put the separator between columns only.
    f.framedRows = kind == "SYB" || kind == "REP";
    f.serverMessagesOut = true;
    f.frame =
        kind == "SYB" || kind == "REP" ? OutputFilter::Frame::BothOrLeading : OutputFilter::Frame::Keep;
    f.underline = OutputFilter::Underline::Dashes;
    f.dropRowCounts = true;
    f.trimTrailing = true;
    f.dropBlank = true;
    f.errors = ClientErrorWords(KindOf(kind));
    f.errors.push_back({{"CT-LIBRARY"}, true, ErrorRule::At::Anywhere, 0});
    return f;
}

ClientScriptRequest GlobalViewRequest(const GlobalViewTarget& target, const std::string& kind,
                                      const GlobalViewPrograms& programs,
                                      const std::vector<std::string>& statements, bool headings,
                                      const std::string& scriptFile, const std::string& replicationTarget) {
    ClientScriptRequest r;
    const ClientKind k = KindOf(kind);
    r.login.kind = k;
    r.login.program = k == ClientKind::SqlServer ? programs.osql
                      : k == ClientKind::Oracle  ? programs.sqlplus
                                                 : programs.isql;
    r.login.login = target.entry.login;
    r.login.password = target.entry.password;
    r.login.server =
        k == ClientKind::RepServer && !replicationTarget.empty() ? replicationTarget : target.entry.server;
    SetLoginFlags(r.login, target.entry.loginFlags);
    // A local instance is named from this machine.
    if (r.login.local) r.login.host = ".";
    r.login.version = target.version;
    r.statements = statements;
    r.scriptFile = scriptFile;
    r.outputFile = scriptFile + ".out";
    r.headings = headings;
    r.separator = "~";
    r.width = k == ClientKind::SqlServer && !headings ? 2000 : 9000;
    r.framing = GlobalViewFraming(kind, r.outputFile, headings);
    r.filter = GlobalViewFilter(kind, headings);
    // The "use" in front runs alone first: a server that lacks the database runs nothing of the
    // script, typed or not, in the login's default database.
    r.leadingSwitch = true;
    return r;
}

GlobalViewAnswer GlobalViewAnswerOf(const ClientRunResult& result, const std::string& server,
                                    const std::string& timeText) {
    GlobalViewAnswer a;
    if (result.status.ok() && !result.error) {
        a.lines = result.lines;
        a.headings = result.headings;
        a.underlines = result.underlines;
        return a;
    }
    a.errorBatch.push_back("Error:" + timeText + " Connecting : " + server);
    if (!result.status.ok()) a.errorBatch.push_back(MaskSecrets(result.status.message()));
    if (result.error) {
        // The whole output, as the main window's pane shows an error run.
        for (const std::string& line : result.lines) a.errorBatch.push_back(MaskSecrets(line));
        for (const std::string& line : result.errorLines)
            if (std::find(result.lines.begin(), result.lines.end(), line) == result.lines.end())
                a.errorBatch.push_back(MaskSecrets(line));
    }
    return a;
}

std::vector<std::string> UnfoldSummary(const std::vector<std::string>& lines) {
    if (lines.empty()) return {};
    return SplitFields(lines.front(), "~", FieldTrim::None);
}

bool ReadWholeNumber(const std::string& text, std::int64_t& value) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (i == t.size()) return false;
    for (size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') return false;
    try {
        value = std::stoll(t);
    } catch (...) {
        return false;
    }
    return true;
}

namespace {

// A decimal number's digits (no sign, no point) and its scale, the digits after the point.
struct Decimal {
    bool negative = false;
    std::string digits;
    size_t scale = 0;
};

// Numbers of more digits than this are taken for no number (an exponent of thousands).
constexpr size_t kMaxDigits = 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ReadDecimal(std::string_view t, Decimal& d) {
    size_t i = 0;
    d = Decimal{};
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) d.negative = t[i++] == '-';
    size_t fraction = 0;
    bool point = false, any = false;
    for (; i < t.size() && (IsDigit(t[i]) || (t[i] == '.' && !point)); ++i) {
        if (t[i] == '.') {
            point = true;
            continue;
        }
        any = true;
        d.digits += t[i];
        if (point) ++fraction;
    }
    if (!any) return false;
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool minus = false;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) minus = t[i++] == '-';
        const size_t start = i;
        for (; i < t.size() && IsDigit(t[i]) && i - start < 6; ++i) exponent = exponent * 10 + (t[i] - '0');
        if (i == start) return false;
        if (minus) exponent = -exponent;
    }
    if (i != t.size()) return false;
    long long scale = static_cast<long long>(fraction) - exponent;
    if (scale < 0) {
        if (d.digits.size() + static_cast<size_t>(-scale) > kMaxDigits) return false;
        d.digits.append(static_cast<size_t>(-scale), '0');
        scale = 0;
    }
    if (static_cast<size_t>(scale) > kMaxDigits || d.digits.size() > kMaxDigits) return false;
    d.scale = static_cast<size_t>(scale);
    return true;
}

// The digits of `d` at `scale` (at least its own), as long as `width` with leading zeros.
std::string Aligned(const Decimal& d, size_t scale, size_t width) {
    std::string digits = d.digits + std::string(scale - d.scale, '0');
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

// a + b or a - b (a >= b) of digit strings of one length; the result one longer for a sum.
std::string AddDigits(const std::string& a, const std::string& b) {
    std::string out(a.size() + 1, '0');
    int carry = 0;
    for (size_t k = a.size(); k-- > 0;) {
        const int v = (a[k] - '0') + (b[k] - '0') + carry;
        out[k + 1] = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    out[0] = static_cast<char>('0' + carry);
    return out;
}

std::string SubtractDigits(const std::string& a, const std::string& b) {
    std::string out(a.size(), '0');
    int borrow = 0;
    for (size_t k = a.size(); k-- > 0;) {
        int v = (a[k] - '0') - (b[k] - '0') - borrow;
        borrow = v < 0;
        if (v < 0) v += 10;
        out[k] = static_cast<char>('0' + v);
    }
    return out;
}

void MergeBlock(GlobalViewGrid& grid, const std::vector<std::string>& lines, const std::string& server,
                const std::string& database, const std::string& underline, size_t block, bool firstAnswer);

}  // namespace

ColumnSum SumColumn(const std::vector<std::string_view>& cells) {
    ColumnSum sum;
    std::vector<Decimal> numbers;
    size_t scale = 0, width = 1;
    for (std::string_view cell : cells) {
        const std::string t = Trim(std::string(cell));
        if (t.empty() || t == "NULL") continue;
        Decimal d;
        if (!ReadDecimal(t, d)) {
            sum.others.push_back(t);
            continue;
        }
        scale = std::max(scale, d.scale);
        numbers.push_back(std::move(d));
    }
    sum.numbers = numbers.size();
    if (numbers.empty()) return sum;
    for (const Decimal& d : numbers) width = std::max(width, d.digits.size() - d.scale + scale);
    // Positive and negative terms apart, each exact, then the smaller taken from the larger.
    const size_t room = width + 20;  // a carry a term at most: far fewer than 10^20 terms
    std::string plus(room, '0'), minus(room, '0');
    for (const Decimal& d : numbers) {
        std::string& into = d.negative ? minus : plus;
        into = AddDigits(into, Aligned(d, scale, room)).substr(1);
    }
    const bool negative = minus > plus;
    std::string digits = negative ? SubtractDigits(minus, plus) : SubtractDigits(plus, minus);
    std::string whole = digits.substr(0, digits.size() - scale);
    const std::string fraction = digits.substr(digits.size() - scale);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    sum.total = (negative && !zero ? "-" : "") + whole + (scale > 0 ? "." + fraction : "");
    return sum;
}

std::string TotalCellText(const ColumnSum& sum) {
    if (sum.others.empty() || sum.numbers == 0) return sum.total;
    const size_t n = sum.others.size();
    return sum.total + " (" + std::to_string(n) +
           (n == 1 ? " value not a number)" : " values not numbers)");
}

void MergeOutputIntoGrid(GlobalViewGrid& grid, const std::vector<std::string>& lines,
                         const std::string& server, const std::string& database,
                         const std::vector<size_t>& headings, const std::vector<std::string>& underlines) {
    // Every block of the first answer sets the titles its block number has; a later answer's blocks
    // are compared with them, the n-th with the n-th.
    const bool firstAnswer = !grid.headerDone;
    if (headings.empty()) return MergeBlock(grid, lines, server, database, "", 0, firstAnswer);
    size_t block = 0;
    for (size_t k = 0; k < headings.size(); ++k) {
        const size_t end = k + 1 < headings.size() ? headings[k + 1] : lines.size();
        if (headings[k] >= end) continue;
        MergeBlock(grid,
                   std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(headings[k]),
                                            lines.begin() + static_cast<std::ptrdiff_t>(end)),
                   server, database, k < underlines.size() ? underlines[k] : std::string(), block++,
                   firstAnswer);
    }
}

namespace {

void MergeBlock(GlobalViewGrid& grid, const std::vector<std::string>& lines, const std::string& server,
                const std::string& database, const std::string& underline, size_t block, bool firstAnswer) {
    if (lines.empty()) return;
    const std::string sep = grid.splitComma ? "," : "~";
    const size_t leadCount = 1 + (grid.withoutServer ? 0 : 1) + (grid.withDatabase ? 1 : 0);
    // A set's underline tells its columns: a value holding "~" stays one cell.
    const bool byColumns = !grid.splitComma && !underline.empty();
    auto cellsOf = [&](const std::string& line) -> std::optional<std::vector<std::string>> {
        if (!byColumns) return SplitFields(line, sep, FieldTrim::All);
        std::optional<std::vector<std::string>> cells = CellsByUnderline(line, underline, sep);
        if (cells)
            for (std::string& cell : *cells) cell = Trim(cell);
        return cells;
    };
    const std::vector<std::string> titles =
        cellsOf(lines[0]).value_or(SplitFields(lines[0], sep, FieldTrim::All));
    const bool first = !grid.headerDone;
    std::vector<std::string> sortedTitles = titles;
    std::sort(sortedTitles.begin(), sortedTitles.end());
    if (firstAnswer && grid.firstTitles.size() == block) grid.firstTitles.push_back(sortedTitles);
    if (first) {
        grid.headerDone = true;
        std::vector<std::string> header = {"Sr#"};
        if (!grid.withoutServer) header.push_back("Server");
        if (grid.withDatabase) header.push_back("Database");
        header.insert(header.end(), titles.begin(), titles.end());
        grid.rows.insert(grid.rows.begin(), std::move(header));
    }
    // The grid column of each of this output's fields, by title; a field past the titles is untitled.
    std::vector<size_t> place;
    const bool other =
        !firstAnswer && (block >= grid.firstTitles.size() || sortedTitles != grid.firstTitles[block]);
    auto columnOf = [&](size_t field) {
        while (place.size() <= field) {
            const size_t k = place.size();
            const std::string title = k < titles.size() ? titles[k] : std::string();
            size_t seen = 0;
            for (size_t j = 0; j < k; ++j) seen += (j < titles.size() ? titles[j] : std::string()) == title;
            std::vector<std::string>& header = grid.rows.front();
            size_t column = 0;
            for (size_t c = leadCount; c < header.size() && !column; ++c)
                if (header[c] == title && seen-- == 0) column = c;
            if (!column) {
                header.push_back(title);
                column = header.size() - 1;
            }
            place.push_back(column);
        }
        return place[field];
    };
    for (size_t k = 0; k < titles.size(); ++k) columnOf(k);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::optional<std::vector<std::string>> cells = cellsOf(lines[i]);
        if (!cells) {
            grid.unreadable.push_back(server + ": " + lines[i]);
            continue;
        }
        std::vector<std::string> fields = std::move(*cells);
        if (grid.splitComma) {
            const std::vector<std::string_view> cells(fields.begin(), fields.end());
            fields.push_back(TotalCellText(SumColumn(cells)));
        }
        std::vector<std::string> row = {std::to_string(grid.rows.size())};
        if (!grid.withoutServer) row.push_back(server);
        if (grid.withDatabase) row.push_back(database);
        for (size_t k = 0; k < fields.size(); ++k) {
            const size_t column = columnOf(k);
            if (row.size() <= column) row.resize(column + 1);
            row[column] = fields[k];
        }
        grid.rows.push_back(std::move(row));
    }
    if (other &&
        std::find(grid.otherColumns.begin(), grid.otherColumns.end(), server) == grid.otherColumns.end())
        grid.otherColumns.push_back(server);
}

}  // namespace

void AppendTotalRow(GlobalViewGrid& grid) {
    size_t width = 2;
    for (const auto& row : grid.rows) width = std::max(width, row.size());
    std::vector<std::string> total(width);
    total[1] = "*** Total *** ";
    std::vector<std::string_view> cells;
    for (size_t c = 2; c < width; ++c) {
        cells.clear();
        for (size_t r = 1; r < grid.rows.size(); ++r)
            if (c < grid.rows[r].size()) cells.push_back(grid.rows[r][c]);
        total[c] = TotalCellText(SumColumn(cells));
    }
    if (grid.rows.empty()) grid.rows.push_back({});
    grid.rows.push_back(std::move(total));
}

namespace {

// What one server gave: its answers per database in order, and its error batches.
struct ServerResult {
    struct Piece {
        std::string database;
        std::vector<std::string> lines;
        std::vector<size_t> headings;
        std::vector<std::string> underlines;
    };
    std::vector<Piece> pieces;
    std::vector<std::string> errorLines;
    bool done = false;
};

using ClientRun = std::function<ClientRunResult(const ClientScriptRequest&, const ClientRunOptions&)>;

// The slot's script file of a run: the window key, "9p" and the slot.
std::string SlotScriptFile(const GlobalViewRunSetup& setup, int slot) {
    return setup.fileStem + "p" + std::to_string(slot) + ".sql";
}

// The slots' files are a run's alone: gone when it ends.
void RemoveSlotFiles(const GlobalViewRunSetup& setup, int slots) {
    for (int i = 0; i < slots; ++i) {
        const std::string script = setup.workDir + "/" + SlotScriptFile(setup, i);
        std::remove(script.c_str());
        std::remove((script + ".out").c_str());
    }
}

// The statements that list a server's databases, one a line under a heading.
std::vector<std::string> DatabaseListQuery(const std::string& kind) {
    return {"select 'dbname'=" + WholeNameSql(kind, "name") + " from master..sysdatabases"};
}

void RunOneServer(
    const GlobalViewTarget& target, const GlobalViewRunSetup& setup, int slot,
    const std::atomic<bool>* cancel,
    const std::function<ClientRunResult(const ClientScriptRequest&, const ClientRunOptions&)>& run,
    ServerResult& out) {
    ClientRunOptions options;
    options.workDir = setup.workDir;
    options.cancel = cancel;
    const std::string scriptFile = SlotScriptFile(setup, slot);
    // `on`: the target whose login the client uses; `repTarget`: the -S of a Replication Server run.
    auto askOn = [&](const GlobalViewTarget& on, const std::string& repTarget,
                     const std::vector<std::string>& statements,
                     bool headings) -> std::optional<GlobalViewAnswer> {
        if (cancel && cancel->load()) return std::nullopt;
        ClientScriptRequest request =
            GlobalViewRequest(on, setup.kind, setup.programs, statements, headings, scriptFile, repTarget);
        request.readsOnly = !setup.typed;
        GlobalViewAnswer a =
            GlobalViewAnswerOf(run(request, options), target.entry.server, DateTimeToStr(Now()));
        out.errorLines.insert(out.errorLines.end(), a.errorBatch.begin(), a.errorBatch.end());
        return a;
    };
    auto ask = [&](const std::vector<std::string>& statements, bool headings) {
        return askOn(target, "", statements, headings);
    };
    auto piece = [&](const std::string& database, const GlobalViewAnswer& a) {
        if (setup.unfold)
            out.pieces.push_back({database, UnfoldSummary(a.lines), {}, {}});
        else
            out.pieces.push_back({database, a.lines, a.headings, a.underlines});
    };
    auto keep = [&](const std::optional<GlobalViewAnswer>& a) {
        if (a) piece("", *a);
    };
    if (setup.perServer == "Configuration") {
        keep(ask(GlobalViewScript(setup.kind,
                                  GlobalViewConfigurationScript(setup.kind, target.version,
                                                                GlobalViewObjectFilter(setup.objectText)),
                                  "", true, target.version),
                 setup.headings));
        return;
    }
    if (setup.perServer == "Memory") {
        // Its answer is the block's one output line, no result set: read as it stands.
        keep(ask(OracleMemoryScript(), false));
        return;
    }
    if (setup.perServer == "DBSpace") {
        // With its heading: the list's one column could not be told from the client's messages
        // ("Changed database context to 'master'.") without it.
        auto list = ask(
            GlobalViewScript(setup.kind, DbSpaceListScript(setup.kind), "", true, target.version), true);
        if (!list) return;
        DbSpaceSums sums;
        for (size_t i = 1; i < list->lines.size(); ++i) {
            const std::string& line = list->lines[i];
            if (Trim(line).empty()) continue;
            // A database whose run fails adds nothing; the server's row still comes.
            auto a = ask(DbSpaceDatabaseScript(target.version, line), false);
            if (!a) return;
            for (const std::string& l : a->lines) AddDbSpaceLine(sums, l);
        }
        keep(ask(DbSpaceTotalScript(sums), setup.headings));
        return;
    }
    if (setup.perServer == "Rssd") {
        auto answer = ask({kRssdNameCommand}, false);
        if (!answer) return;
        std::optional<std::pair<std::string, std::string>> name;
        for (const std::string& line : answer->lines)
            if ((name = RssdNameOfLine(line))) break;
        if (!name) return;
        const RssdLogin rssd = ReadRssdLogin({"^" + name->first + "^" + name->second + "^"}, setup.dataSrc,
                                             setup.aseDriver, target.entry.server);
        const std::vector<std::string> script =
            RssdOptionScript(setup.option, setup.filterKind, rssd.database, target.entry.server,
                             setup.objectText, target.version);
        const std::string stamp = "Error:" + DateTimeToStr(Now()) + " ";
        if (!rssd.ok || script.empty()) {
            out.errorLines.push_back(
                stamp + (rssd.ok ? "'" + rssd.database + "' is no database name" : rssd.error));
            return;
        }
        // The RSSD's server with its registered login; the grid still names the Replication Server.
        GlobalViewTarget onRssd = target;
        onRssd.entry.login = rssd.login;
        onRssd.entry.password = rssd.password;
        keep(askOn(onRssd, rssd.server, script, setup.headings));
        return;
    }
    const auto own = setup.versionScripts.find(target.version);
    const GlobalViewScripts scripts = own != setup.versionScripts.end()
                                          ? own->second
                                          : GlobalViewScripts{setup.script, setup.objectQuery};
    if (!setup.allDatabases) {
        keep(ask(scripts.script, setup.headings));
        return;
    }
    std::vector<std::string> databases;
    if (const auto confirmed = setup.databases.find(target.entry.server);
        confirmed != setup.databases.end()) {
        // The databases the user was asked about, and no other.
        databases = confirmed->second;
    } else {
        auto list = ask(DatabaseListQuery(setup.kind), true);
        if (!list) return;
        for (size_t i = 1; i < list->lines.size(); ++i) databases.push_back(Trim(list->lines[i]));
    }
    for (const std::string& db : databases) {
        std::vector<std::string> script = GlobalViewUseLines(setup.kind, db, target.version);
        script.insert(script.end(), scripts.objectQuery.begin(), scripts.objectQuery.end());
        auto a = ask(script, setup.headings);
        if (!a) return;
        piece(db, *a);
    }
}

}  // namespace

void RunGlobalView(
    const GlobalViewPlan& plan, const GlobalViewRunSetup& setup, int maxClients,
    const std::atomic<bool>* cancel, GlobalViewGrid& grid, const GlobalViewEvents& events,
    const std::function<ClientRunResult(const ClientScriptRequest&, const ClientRunOptions&)>& runner) {
    const auto run = runner ? runner : [](const ClientScriptRequest& r, const ClientRunOptions& o) {
        return RunClientScript(r, o);
    };
    auto say = [&](const std::string& line) {
        if (events.message) events.message(line);
    };
    for (const std::string& line : plan.errorLines) say(line);
    grid.withDatabase = setup.allDatabases;
    grid.splitComma = setup.splitComma;
    grid.withoutServer = setup.withoutServer;
    const size_t n = plan.targets.size();
    std::vector<ServerResult> results(n);
    std::vector<bool> started(n, false), shown(n, false);
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;
    bool news = false;  // a server started or answered since the merging thread last looked
    std::vector<size_t> notRun;  // left waiting by a cancel
    auto work = [&](int slot) {
        for (;;) {
            size_t index;
            {
                std::lock_guard lock(mutex);
                if (next >= n) return;
                // After a cancel no server is started: the ones left are named once, at the end.
                if (cancel && cancel->load()) {
                    for (; next < n; ++next) {
                        notRun.push_back(next);
                        results[next].done = true;
                    }
                    news = true;
                    changed.notify_all();
                    return;
                }
                index = next++;
                started[index] = true;
                news = true;
            }
            changed.notify_all();
            const GlobalViewTarget& target = plan.targets[index];
            say(DateTimeToStr(Now()) + " Connecting : " + target.entry.server);
            ServerResult result;
            RunOneServer(target, setup, slot, cancel, run, result);
            std::lock_guard lock(mutex);
            results[index] = std::move(result);
            results[index].done = true;
            news = true;
            changed.notify_all();
        }
    };
    const int workers = static_cast<int>(std::min<size_t>(std::max(1, maxClients), n));
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) threads.emplace_back(work, i);
    // Answers are handed on as they come; only this thread merges.
    GlobalViewGrid live;
    live.withDatabase = grid.withDatabase;
    live.splitComma = grid.splitComma;
    live.withoutServer = grid.withoutServer;
    size_t liveRows = 0, answered = 0;
    while (answered < n) {
        std::vector<size_t> ready;
        GlobalViewProgress progress;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return news; });
            news = false;
            for (size_t i = 0; i < n; ++i) {
                if (results[i].done && !shown[i]) {
                    shown[i] = true;
                    ready.push_back(i);
                } else if (started[i] && !results[i].done) {
                    progress.running.push_back(plan.targets[i].entry.server);
                }
            }
            progress.waiting = n - next;
        }
        answered += ready.size();
        // A finished server's result is no longer written by its worker.
        for (size_t i : ready) {
            for (const std::string& line : results[i].errorLines) say(line);
            for (const auto& piece : results[i].pieces) {
                // Merged on the header alone, then numbered on from the rows shown before.
                GlobalViewGrid one = live;
                MergeOutputIntoGrid(one, piece.lines, plan.targets[i].entry.server, piece.database,
                                    piece.headings, piece.underlines);
                live.headerDone = one.headerDone;
                if (!one.rows.empty()) live.rows = {one.rows.front()};
                for (size_t r = 1; r < one.rows.size(); ++r) {
                    one.rows[r][0] = std::to_string(++liveRows);
                    progress.rows.push_back(std::move(one.rows[r]));
                }
            }
        }
        if (!live.rows.empty()) progress.header = live.rows.front();
        if (events.progress) events.progress(std::move(progress));
    }
    for (size_t i = 0; i < n; ++i)
        for (const auto& piece : results[i].pieces)
            MergeOutputIntoGrid(grid, piece.lines, plan.targets[i].entry.server, piece.database,
                                piece.headings, piece.underlines);
    for (const std::string& row : grid.unreadable)
        say("Error: a row of " + row.substr(0, row.find(':')) +
            " could not be read into its columns and was left out:" + row.substr(row.find(':') + 1));
    for (const std::string& server : grid.otherColumns)
        say("Info: " + server + " answered with other columns than the first server: its values stand under "
            "their own titles");
    for (std::thread& t : threads) t.join();
    if (!notRun.empty()) {
        std::sort(notRun.begin(), notRun.end());
        std::string servers;
        for (size_t i : notRun) servers += (servers.empty() ? "" : ", ") + plan.targets[i].entry.server;
        say("Info: " + DateTimeToStr(Now()) + " Cancelled, not run on : " + servers);
    }
    RemoveSlotFiles(setup, workers);
}

GlobalViewDatabases ListGlobalViewDatabases(const GlobalViewPlan& plan, const GlobalViewRunSetup& setup,
                                            int maxClients, const std::atomic<bool>* cancel,
                                            const ClientRun& runner) {
    const ClientRun run = runner ? runner : [](const ClientScriptRequest& r, const ClientRunOptions& o) {
        return RunClientScript(r, o);
    };
    const size_t n = plan.targets.size();
    struct Read {
        std::optional<std::vector<std::string>> databases;
        std::vector<std::string> errorLines;
    };
    std::vector<Read> reads(n);
    std::atomic<size_t> next{0};
    auto work = [&](int slot) {
        ClientRunOptions options;
        options.workDir = setup.workDir;
        options.cancel = cancel;
        for (size_t i = next++; i < n; i = next++) {
            if (cancel && cancel->load()) return;
            const GlobalViewTarget& target = plan.targets[i];
            ClientScriptRequest request =
                GlobalViewRequest(target, setup.kind, setup.programs, DatabaseListQuery(setup.kind), true,
                                  SlotScriptFile(setup, slot));
            request.readsOnly = true;
            const GlobalViewAnswer a =
                GlobalViewAnswerOf(run(request, options), target.entry.server, DateTimeToStr(Now()));
            reads[i].errorLines = a.errorBatch;
            if (!a.errorBatch.empty()) continue;
            std::vector<std::string> databases;
            for (size_t k = 1; k < a.lines.size(); ++k)
                if (const std::string db = Trim(a.lines[k]); !db.empty()) databases.push_back(db);
            reads[i].databases = std::move(databases);
        }
    };
    const int workers = static_cast<int>(std::min<size_t>(std::max(1, maxClients), std::max<size_t>(n, 1)));
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) threads.emplace_back(work, i);
    for (std::thread& t : threads) t.join();
    RemoveSlotFiles(setup, workers);
    GlobalViewDatabases out;
    for (size_t i = 0; i < n; ++i) {
        const std::string& server = plan.targets[i].entry.server;
        out.errorLines.insert(out.errorLines.end(), reads[i].errorLines.begin(), reads[i].errorLines.end());
        if (reads[i].databases)
            out.servers.push_back({server, *reads[i].databases});
        else
            out.unread.push_back(server);
    }
    return out;
}

std::string AllDatabasesQuestion(const GlobalViewDatabases& databases, const std::string& environment) {
    size_t count = 0;
    std::string lines;
    for (const GlobalViewDatabaseList& s : databases.servers) {
        count += s.databases.size();
        std::string names;
        for (const std::string& db : s.databases) names += (names.empty() ? "" : ", ") + db;
        lines += "\n" + s.server + ": " + (names.empty() ? "(no database)" : names);
    }
    const size_t servers = databases.servers.size();
    std::string question = "Run the typed query in every database, " + std::to_string(count) +
                           " in all, of " + std::to_string(servers) + " server" + (servers == 1 ? "" : "s") +
                           " of environment " + environment + " ?" + lines;
    if (!databases.unread.empty()) {
        std::string unread;
        for (const std::string& server : databases.unread) unread += (unread.empty() ? "" : ", ") + server;
        question += "\nNot run where the databases could not be read: " + unread;
    }
    return question;
}

int GlobalViewClients() {
    Registry registry(RootKey::LocalMachine);
    int clients = 0;
    if (registry.OpenKey("SOFTWARE\\Velmora2.0", false) &&
        TryStrToInt(Trim(registry.ReadString("GlobalViewClients")), clients) && clients >= 1)
        return clients;
    return 64;
}
