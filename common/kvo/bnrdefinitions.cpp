#include "common/kvo/bnrdefinitions.h"

#include <optional>

#include "common/kvo/kvovalues.h"
#include "common/kvo/repotables.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

namespace {


std::string Q(const std::string& v) { return "\"" + v + "\""; }

// The engine refuses a value that ends with a single quote, which every file literal of a dump or
// load line does; such a line is stored with a trailing comment, which the clients skip.
constexpr const char* kQuoteEndMark = " --";

std::string StoredCommand(BnrTable table, const std::string& line) {
    const std::string t = Trim(line);
    if (table == BnrTable::SqlSyb && !t.empty() && t.back() == '\'') return line + kQuoteEndMark;
    return line;
}

std::string CommandOfStored(BnrTable table, const std::string& stored) {
    const std::string mark = std::string("'") + kQuoteEndMark;
    if (table == BnrTable::SqlSyb && stored.size() >= mark.size() &&
        stored.compare(stored.size() - mark.size(), mark.size(), mark) == 0)
        return stored.substr(0, stored.size() - 3);
    return stored;
}

// New rows go in under this server kind, which no reader asks for, and take the real one only once
// all of them are in: a save cut short by a full disk leaves the old definition whole.
constexpr const char* kStagedKind = "new";
// A modify gives the old rows this kind before the new ones take the real one, and deletes them
// after: a run stopped between the two leaves the old definition, read under this kind.
constexpr const char* kRetiredKind = "old";

// `srvrtype` the kind's condition as it follows "srvrtype" ("= \"SYB\"", "in (...)").
std::vector<std::string> KindConditions(BnrTable table, const std::string& verb, const std::string& server,
                                        const std::string& dltype, const std::string& srvrtype) {
    const std::string t = BnrTableName(table);
    std::vector<std::string> out;
    if (server.empty()) {
        out.push_back(verb + t + " where dltype=" + Q(dltype));
    } else {
        out.push_back(verb + t + " where srvrname = " + Q(server));
        out.push_back("and dltype=" + Q(dltype));
    }
    out.push_back("and srvrtype " + srvrtype);
    return out;
}

std::vector<std::string> Conditions(BnrTable table, const std::string& verb, const std::string& server,
                                    const std::string& dltype, const std::string& srvrtype) {
    return KindConditions(table, verb, server, dltype, "= " + Q(srvrtype));
}

// The kind's rows and the rows a stopped modify left retired: what a reader of the kind reads.
std::string LiveOrRetired(const std::string& srvrtype) {
    return "in (" + Q(srvrtype) + "," + Q(kRetiredKind) + ")";
}

// The rows of one definition under one kind.
std::vector<std::string> NamedConditions(BnrTable table, const std::string& verb, const std::string& server,
                                         const std::string& dltype, const std::string& srvrtype,
                                         const std::string& name) {
    std::vector<std::string> out = Conditions(table, verb, server, dltype, srvrtype);
    out.push_back("and name=" + Q(name));
    return out;
}

std::string Said(const std::vector<std::string>& lines) {
    std::string said;
    for (const std::string& l : lines) said += (said.empty() ? "" : " | ") + l;
    return said.empty() ? "no answer" : said;
}

std::vector<std::string> PasswordConditions(const std::string& verb, const std::string& server,
                                            const std::string& dltype) {
    const std::string t = kBnrPasswordTable;
    if (server.empty()) return {verb + t + " where dltype=" + Q(dltype)};
    return {verb + t + " where srvrname = " + Q(server), "and dltype=" + Q(dltype)};
}

// A repository made before the password table: its definitions are kept without it.
bool LacksPasswordTable(const std::vector<std::string>& lines) {
    const std::string said = std::string("table not found ") + kBnrPasswordTable;
    for (const std::string& line : lines)
        if (Trim(line) == said) return true;
    return false;
}

std::vector<int> Counts(const std::vector<std::string>& lines) {
    std::vector<int> counts;
    for (const std::string& line : lines)
        if (line.rfind("Rows Affected:", 0) == 0) counts.push_back(CountOfLine(line));
    return counts;
}

Status RunStore(const BnrStoreOptions& options, const std::vector<std::string>& script,
                KvoResult& answer) {
    return RunKvoSql(options.dbFile, options.scriptFile, script, options.kvo, answer);
}

// Each Oracle definition of `found` gets the password its row keeps.
Status ReadStoredPasswords(const std::string& server, const std::string& dltype,
                           const BnrStoreOptions& options, std::vector<DumpLoadDefinition>& found) {
    KvoResult answer;
    if (Status st = RunStore(options, PasswordConditions("select * from ", server, dltype), answer); !st)
        return st;
    if (!answer.found) return Status::Error("The repository engine left no answer.");
    if (LacksPasswordTable(answer.lines)) return Status::Ok();
    if (answer.lines.empty() || answer.lines[0].rfind("name~", 0) != 0)
        return Status::Error("The repository engine answered: " + Said(answer.lines));
    for (const std::string& row : KvoResultRows(answer.lines)) {
        const std::vector<std::string> f = SplitFields(row, "~");
        if (f.size() < 4) continue;
        for (DumpLoadDefinition& d : found)
            if (d.name == f[0] && d.dltype == f[1] && d.srvrname == f[2]) d.storedPassword = f[3];
    }
    return Status::Ok();
}

}  // namespace

namespace {

// "USERID=" + user + "/" + password + "@" + server: a quoted user may hold "/", the password "@".
struct Userid {
    size_t passwordAt = 0, passwordEnd = 0;
    std::string user;
};

std::optional<Userid> ParseUserid(const std::string& line) {
    const size_t key = line.find_first_not_of(" \t");
    if (key == std::string::npos || UpperCase(line.substr(key, 7)) != "USERID=") return std::nullopt;
    const size_t from = key + 7;
    size_t slash = line.find('/', from);
    if (from < line.size() && line[from] == '"') {
        const size_t close = line.find('"', from + 1);
        if (close == std::string::npos) return std::nullopt;
        slash = line.find('/', close);
    }
    if (slash == std::string::npos) return std::nullopt;
    Userid u;
    u.user = Trim(line.substr(from, slash - from));
    u.passwordAt = slash + 1;
    const size_t at = line.rfind('@');
    u.passwordEnd = at == std::string::npos || at < u.passwordAt ? TrimRight(line).size() : at;
    if (u.passwordEnd < u.passwordAt) u.passwordEnd = u.passwordAt;
    return u;
}

bool SameUser(const std::string& written, const std::string& login) {
    if (!written.empty() && written[0] == '"') return written == "\"" + login + "\"";
    return UpperCase(written) == UpperCase(login);
}

}  // namespace

std::vector<std::string> MaskUseridLines(const std::vector<std::string>& lines,
                                         std::vector<std::pair<std::string, std::string>>* clear) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        const std::optional<Userid> u = ParseUserid(line);
        const std::string password =
            u ? line.substr(u->passwordAt, u->passwordEnd - u->passwordAt) : std::string();
        if (!u || password.empty() || password == kMaskedPassword) {
            out.push_back(line);
            continue;
        }
        // A password typed in the quotes the tools read it in is the password inside them.
        const bool quoted = password.size() >= 2 && password.front() == '"' && password.back() == '"';
        if (clear) clear->push_back({u->user, quoted ? password.substr(1, password.size() - 2) : password});
        out.push_back(line.substr(0, u->passwordAt) + kMaskedPassword + line.substr(u->passwordEnd));
    }
    return out;
}

Status FillUseridPasswords(const std::vector<std::string>& lines, const std::string& login,
                           const std::string& loginPassword, const std::string& userPassword,
                           std::vector<std::string>& out) {
    out.clear();
    for (const std::string& line : lines) {
        const std::optional<Userid> u = ParseUserid(line);
        if (!u || line.substr(u->passwordAt, u->passwordEnd - u->passwordAt) != kMaskedPassword) {
            out.push_back(line);
            continue;
        }
        const std::string& password = SameUser(u->user, login) ? loginPassword : userPassword;
        if (password.empty()) {
            out.clear();
            return Status::Error("The password of " + u->user +
                                 " is not kept with the definition: type it in Password before Run.");
        }
        // Quoted as sqlplus takes it: unquoted, the tools end a password at "@" or "/" and a value
        // at a blank. Nothing holds a double quote inside the quotes.
        if (password.find_first_of("\"\r\n") != std::string::npos) {
            out.clear();
            return Status::Error("The password of " + u->user +
                                 " holds a double quote or a line break, which a parameter file cannot "
                                 "carry: change it to run the definition.");
        }
        out.push_back(line.substr(0, u->passwordAt) + "\"" + password + "\"" + line.substr(u->passwordEnd));
    }
    return Status::Ok();
}

const char* BnrTableName(BnrTable table) { return table == BnrTable::Ora ? "qj_bnr_ora" : "qj_bnr_sqlsyb"; }

BnrTable BnrTableOf(const std::string& serverKind) {
    return serverKind == "ORA" ? BnrTable::Ora : BnrTable::SqlSyb;
}

std::vector<std::string> DefinitionRowValues(const DumpLoadDefinition& d, const std::string& cmd) {
    if (d.table == BnrTable::Ora)
        return {d.name,    d.dltype,  d.srvrtype, d.srvrname, d.dbname,  cmd,
                d.devtype, d.orauser, d.orapass,  d.suffix,   d.orafuser};
    return {d.name,    d.dltype,   d.srvrtype, d.srvrname, d.dbname,  cmd,
            d.devtype, d.onlinedb, d.agu,      d.suffix,   d.cmptype, d.cmplevel};
}

Status CheckDefinition(const DumpLoadDefinition& def) {
    if (def.lines.empty()) return Status::Error("The command text is empty: there is nothing to save.");
    if (Status st = CheckConditionValue("Name", def.name); !st) return st;
    if (Status st = CheckConditionValue("Server", def.srvrname); !st) return st;
    const std::vector<RepositoryColumn>& columns = RepositoryTableColumns(BnrTableName(def.table));
    for (size_t n = 0; n < def.lines.size(); ++n) {
        const std::vector<std::string> values =
            DefinitionRowValues(def, StoredCommand(def.table, def.lines[n]));
        const std::string lineNo = "line " + std::to_string(n + 1);
        for (size_t i = 0; i < columns.size() && i < values.size(); ++i) {
            const RepositoryColumn& c = columns[i];
            const std::string where = c.name == "cmd" ? c.name + " (" + lineNo + ")" : c.name;
            if (Status st = CheckStatementValue(where, values[i]); !st) return st;
            const std::string stored = Trim(values[i]);
            if (stored.rfind("'", 0) == 0 || (!stored.empty() && stored.back() == '\''))
                return Status::Error(
                    "The value of \"" + where +
                    "\" may not begin or end with a single quote: the repository refuses it.");
            if (static_cast<int>(stored.size()) > c.width)
                return Status::Error("The value of \"" + where + "\" is longer than " +
                                     std::to_string(c.width) + " characters.");
            if (c.notNull && stored.empty())
                return Status::Error("The value of \"" + where + "\" may not be empty.");
        }
        if (const size_t record = StoredRowLength(BnrTableName(def.table), values); record > StoredRowRoom())
            return Status::Error("The row of " + lineNo + " is " + std::to_string(record) +
                                 " characters long; the repository keeps at most " +
                                 std::to_string(StoredRowRoom()) + ": shorten the line or the other fields.");
    }
    if (def.table == BnrTable::Ora) {
        if (Status st = CheckStatementValue("password", def.storedPassword); !st) return st;
        if (def.storedPassword.size() > 6u * kMaxDefinitionPasswordLength)
            return Status::Error("The password is longer than " +
                                 std::to_string(kMaxDefinitionPasswordLength) + " characters.");
        if (!StoredRowFits("qj_bnr_orapw", {def.name, def.dltype, def.srvrname, def.storedPassword}))
            return Status::Error("The password is too long to be kept with the name and server of this "
                                 "definition: shorten one of the three.");
    }
    return Status::Ok();
}

std::vector<std::string> DefinitionInsertStatements(const DumpLoadDefinition& def) {
    std::vector<std::string> out;
    const bool ora = def.table == BnrTable::Ora;
    for (const std::string& cmd : def.lines) {
        const std::vector<std::string> v = DefinitionRowValues(def, StoredCommand(def.table, cmd));
        out.push_back(std::string("insert into ") + BnrTableName(def.table) + " values(" + Q(v[0]) + "," +
                      Q(v[1]) + "," + Q(v[2]) + ",");
        if (ora) {
            out.push_back(Q(v[3]) + "," + Q(v[4]) + "," + Q(v[5]) + "," + Q(v[6]) + ",");
            out.push_back(Q(v[7]) + "," + Q(v[8]) + "," + Q(v[9]) + "," + Q(v[10]) + ")");
        } else {
            std::string rest;
            for (size_t i = 3; i < v.size(); ++i) rest += (i > 3 ? "," : "") + Q(v[i]);
            out.push_back(rest + ")");
        }
    }
    return out;
}

std::vector<std::string> DefinitionSelectStatements(BnrTable table, const std::string& server,
                                                    const std::string& dltype,
                                                    const std::string& srvrtype) {
    return KindConditions(table, "select * from ", server, dltype, LiveOrRetired(srvrtype));
}

std::vector<std::string> DefinitionDeleteStatements(BnrTable table, const std::string& server,
                                                    const std::string& dltype, const std::string& srvrtype,
                                                    const std::string& name) {
    std::vector<std::string> out =
        KindConditions(table, "delete from ", server, dltype, LiveOrRetired(srvrtype));
    out.push_back("and name=" + Q(name));
    return out;
}

std::vector<std::string> PasswordDeleteStatements(const std::string& server, const std::string& dltype,
                                                  const std::string& name) {
    std::vector<std::string> out = PasswordConditions("delete from ", server, dltype);
    out.push_back("and name=" + Q(name));
    return out;
}

std::vector<std::string> PasswordInsertStatements(const DumpLoadDefinition& def) {
    return {std::string("insert into ") + kBnrPasswordTable + " values(" + Q(def.name) + "," +
                Q(def.dltype) + "," + Q(def.srvrname) + ",",
            Q(def.storedPassword) + ")"};
}

std::vector<DumpLoadDefinition> DefinitionsFromRows(BnrTable table, const std::vector<std::string>& rows) {
    const size_t width = RepositoryTableColumns(BnrTableName(table)).size();
    std::vector<DumpLoadDefinition> out;
    for (const std::string& row : rows) {
        const std::vector<std::string> f = SplitFields(row, "~");
        if (f.size() < width) continue;
        DumpLoadDefinition d;
        d.table = table;
        d.name = f[0];
        d.dltype = f[1];
        d.srvrtype = f[2];
        d.srvrname = f[3];
        d.dbname = f[4];
        d.devtype = f[6];
        if (table == BnrTable::Ora) {
            d.orauser = f[7];
            d.orapass = f[8];
            d.suffix = f[9];
            d.orafuser = f[10];
        } else {
            d.onlinedb = f[7];
            d.agu = f[8];
            d.suffix = f[9];
            d.cmptype = f[10];
            d.cmplevel = f[11];
        }
        if (!out.empty() && out.back().name == d.name && out.back().srvrname == d.srvrname &&
            out.back().srvrtype == d.srvrtype) {
            out.back().lines.push_back(CommandOfStored(table, f[5]));
            continue;
        }
        d.lines.push_back(CommandOfStored(table, f[5]));
        out.push_back(std::move(d));
    }
    return out;
}

namespace {

// The kind's definitions, and the retired ones of a name the kind has none of (a modify stopped
// between retiring the old rows and giving the new ones the kind), read as the kind's.
std::vector<DumpLoadDefinition> CurrentDefinitions(std::vector<DumpLoadDefinition> read,
                                                   const std::string& srvrtype) {
    std::vector<DumpLoadDefinition> out;
    auto live = [&](const DumpLoadDefinition& d) {
        for (const DumpLoadDefinition& e : read)
            if (e.srvrtype == srvrtype && e.name == d.name && e.srvrname == d.srvrname) return true;
        return false;
    };
    for (DumpLoadDefinition& d : read) {
        if (d.srvrtype == kRetiredKind) {
            if (live(d)) continue;
            d.srvrtype = srvrtype;
        } else if (d.srvrtype != srvrtype) {
            continue;
        }
        out.push_back(std::move(d));
    }
    return out;
}

// The definitions of one operation as stored: the kind's, and those a stopped modify left retired.
Status ReadStoredDefinitions(BnrTable table, const std::string& server, const std::string& dltype,
                             const std::string& srvrtype, const BnrStoreOptions& options,
                             std::vector<DumpLoadDefinition>& read) {
    read.clear();
    KvoResult answer;
    if (Status st = RunStore(options, DefinitionSelectStatements(table, server, dltype, srvrtype), answer);
        !st)
        return st;
    if (!answer.found) return Status::Error("The repository engine left no answer.");
    // A select answers its column names first; anything else is the engine's complaint.
    if (answer.lines.empty() || answer.lines[0].rfind("name~", 0) != 0)
        return Status::Error("The repository engine answered: " + Said(answer.lines));
    read = DefinitionsFromRows(table, KvoResultRows(answer.lines));
    return Status::Ok();
}

}  // namespace

Status ListDefinitions(BnrTable table, const std::string& server, const std::string& dltype,
                       const std::string& srvrtype, const BnrStoreOptions& options,
                       std::vector<DumpLoadDefinition>& found) {
    found.clear();
    std::vector<DumpLoadDefinition> read;
    if (Status st = ReadStoredDefinitions(table, server, dltype, srvrtype, options, read); !st) return st;
    found = CurrentDefinitions(std::move(read), srvrtype);
    if (table == BnrTable::Ora && !found.empty()) {
        if (Status st = ReadStoredPasswords(server, dltype, options, found); !st) {
            found.clear();
            return st;
        }
    }
    return Status::Ok();
}

Status SaveDefinition(const DumpLoadDefinition& def, bool replace, const BnrStoreOptions& options,
                      int* saved, bool* passwordKept) {
    if (saved) *saved = 0;
    if (passwordKept) *passwordKept = false;
    if (Status st = CheckDefinition(def); !st) return st;
    std::vector<DumpLoadDefinition> stored;
    if (Status st =
            ReadStoredDefinitions(def.table, def.srvrname, def.dltype, def.srvrtype, options, stored);
        !st)
        return st;
    int liveRows = 0, retiredRows = 0;
    for (const DumpLoadDefinition& e : stored) {
        if (e.name != def.name) continue;
        if (e.srvrtype == def.srvrtype) liveRows += static_cast<int>(e.lines.size());
        if (e.srvrtype == kRetiredKind) retiredRows += static_cast<int>(e.lines.size());
    }
    const int oldRows = liveRows > 0 ? liveRows : retiredRows;
    if (!replace && oldRows > 0)
        return Status::Error("A definition named " + def.name +
                             " is already saved for this server and operation: use Modify to change it.");
    if (replace && oldRows == 0)
        return Status::Error("No definition named " + def.name +
                             " is saved for this server and operation.");
    const std::string failed = "The repository engine did not save the definition (" +
                               std::to_string(def.lines.size()) + " rows sent): ";
    // The engine reads a delete followed by inserts in one batch as one statement: a batch each, each
    // with its count. Rows left staged by a save that was cut short go first.
    DumpLoadDefinition staged = def;
    staged.srvrtype = kStagedKind;
    const std::vector<std::string> unstage =
        NamedConditions(def.table, "delete from ", def.srvrname, def.dltype, kStagedKind, def.name);
    std::vector<std::string> script = unstage;
    script.push_back("go");
    const std::vector<std::string> inserts = DefinitionInsertStatements(staged);
    script.insert(script.end(), inserts.begin(), inserts.end());
    KvoResult answer;
    if (Status st = RunStore(options, script, answer); !st) return st;
    std::vector<int> counts = Counts(answer.lines);
    if (counts.size() != 2 || counts[0] < 0 || counts[1] != static_cast<int>(def.lines.size())) {
        KvoResult cleared;
        RunStore(options, unstage, cleared);
        return Status::Error(failed + Said(answer.lines));
    }
    // Updates and deletes rewrite records in place, so this run needs no room on the disk. The old
    // rows are retired before the new ones take the kind and deleted after: a run stopped anywhere
    // leaves the old definition (read under the retired kind while the kind has none) or the new one.
    // Rows a stopped modify left retired beside the kind's go first; where the kind has none they
    // are the definition, and are retired already.
    auto setKind = [&](const std::string& from, const std::string& to) {
        std::vector<std::string> update =
            NamedConditions(def.table, "update ", def.srvrname, def.dltype, from, def.name);
        update[0].replace(update[0].find(" where "), 7, " set srvrtype = " + Q(to) + " where ");
        return update;
    };
    const std::vector<std::string> dropRetired =
        NamedConditions(def.table, "delete from ", def.srvrname, def.dltype, kRetiredKind, def.name);
    std::vector<std::vector<std::string>> batches;
    if (replace && liveRows > 0 && retiredRows > 0) batches.push_back(dropRetired);
    if (replace && liveRows > 0) batches.push_back(setKind(def.srvrtype, kRetiredKind));
    const size_t promoted = batches.size();
    batches.push_back(setKind(kStagedKind, def.srvrtype));
    if (replace) batches.push_back(dropRetired);
    script.clear();
    for (const std::vector<std::string>& batch : batches) {
        if (!script.empty()) script.push_back("go");
        script.insert(script.end(), batch.begin(), batch.end());
    }
    if (Status st = RunStore(options, script, answer); !st) return st;
    counts = Counts(answer.lines);
    if (counts.size() != batches.size() || counts[promoted] != static_cast<int>(def.lines.size()))
        return Status::Error(failed + Said(answer.lines));
    std::vector<std::string> count =
        NamedConditions(def.table, "select name from ", def.srvrname, def.dltype, def.srvrtype, def.name);
    if (Status st = RunStore(options, count, answer); !st) return st;
    if (Counts(answer.lines) != std::vector<int>{static_cast<int>(def.lines.size())})
        return Status::Error(failed + Said(answer.lines));
    if (saved) *saved = static_cast<int>(def.lines.size());
    if (def.table != BnrTable::Ora) return Status::Ok();
    // Only once the definition is in: a password row never stands for a definition that is not. An
    // update rewrites the kept row in place; only a definition without one needs a new row.
    const std::vector<std::string> conditions = PasswordDeleteStatements(def.srvrname, def.dltype, def.name);
    std::vector<std::string> password;
    if (def.storedPassword.empty()) {
        password = conditions;
    } else {
        password = conditions;
        password[0].replace(0, std::string("delete from ").size(), "update ");
        password[0].replace(password[0].find(" where "), 7,
                            " set orapass = " + Q(def.storedPassword) + " where ");
    }
    const std::string notKept = "The definition is saved, but its password is not: ";
    KvoResult kept;
    if (Status st = RunStore(options, password, kept); !st) return Status::Error(notKept + st.message());
    if (LacksPasswordTable(kept.lines)) return Status::Ok();
    counts = Counts(kept.lines);
    if (counts.size() != 1 || counts[0] < 0) return Status::Error(notKept + Said(kept.lines));
    if (!def.storedPassword.empty() && counts[0] == 0) {
        if (Status st = RunStore(options, PasswordInsertStatements(def), kept); !st)
            return Status::Error(notKept + st.message());
        if (Counts(kept.lines) != std::vector<int>{1}) return Status::Error(notKept + Said(kept.lines));
    }
    if (passwordKept) *passwordKept = true;
    return Status::Ok();
}

Status DeleteDefinition(BnrTable table, const std::string& server, const std::string& dltype,
                        const std::string& srvrtype, const std::string& name,
                        const BnrStoreOptions& options) {
    std::vector<std::string> script = DefinitionDeleteStatements(table, server, dltype, srvrtype, name);
    if (table == BnrTable::Ora) {
        script.push_back("go");
        for (const std::string& line : PasswordDeleteStatements(server, dltype, name))
            script.push_back(line);
    }
    KvoResult answer;
    if (Status st = RunStore(options, script, answer); !st) return st;
    // The definition's count comes first; the password table may be missing or hold no row.
    const std::vector<int> counts = answer.found ? Counts(answer.lines) : std::vector<int>{};
    const int count = counts.empty() ? -1 : counts[0];
    if (count < 1) return Status::Error("The repository engine deleted nothing: " + Said(answer.lines));
    return Status::Ok();
}
