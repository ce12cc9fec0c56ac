#include "common/client/clientcommand.h"

#include <functional>
#include <string_view>

#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

std::optional<ClientKind> ClientKindFromType(const std::string& serverType) {
    std::string code = UpperCase(serverType.substr(0, 3));
    if (code == "SYB") return ClientKind::Sybase;
    if (code == "REP") return ClientKind::RepServer;
    if (code == "SQL") return ClientKind::SqlServer;
    if (code == "ORA") return ClientKind::Oracle;
    return std::nullopt;
}

void SetLoginFlags(ClientLogin& login, const std::string& flags) {
    login.local = !flags.empty() && flags[0] == 'L';
    login.trusted = flags.size() > 1 && flags[1] == 'Y';
}

namespace {

std::string PasswordLine(const ClientLogin& login) { return login.password + "\n"; }

std::string ConnectLine(const ClientLogin& login, bool sysdba) {
    return SqlPlusConnect(login.login, login.password, login.server, sysdba) + "\n";
}

ClientInvocation OracleInvocation(const ClientLogin& login, bool sysdba) {
    return {login.program, {"/nolog"}, ConnectLine(login, sysdba)};
}

// FreeTDS's stand-in for isql takes isql's options but not --retserverror.
bool IsFisql(const std::string& program) {
    size_t slash = program.rfind('/');
    return program.substr(slash == std::string::npos ? 0 : slash + 1) == "fisql";
}

}  // namespace

std::string BcpBesideIsql(const std::string& isqlPath) {
    if (isqlPath.empty()) return {};
    const size_t slash = isqlPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : isqlPath.substr(0, slash + 1);
    return folder + (IsFisql(isqlPath) ? "freebcp" : "bcp");
}

namespace {

bool IsFreeBcp(const std::string& program) {
    const size_t slash = program.rfind('/');
    return program.substr(slash == std::string::npos ? 0 : slash + 1) == "freebcp";
}

}  // namespace

bool AsksPasswordEncryption(ClientKind kind) {
    return kind == ClientKind::Sybase || kind == ClientKind::RepServer;
}

std::vector<std::string> PasswordEncryptionOptions(ClientKind kind, const std::string& program) {
    if (!AsksPasswordEncryption(kind) || IsFisql(program) || IsFreeBcp(program)) return {};
    return {"-X"};
}

std::vector<std::string> BcpPasswordOptions(const std::string& bcpProgram) {
    if (IsFreeBcp(bcpProgram)) return {"-P", "-"};
    return {};
}

Status ReadBcpTableName(const std::string& text, BcpTableParts& parts) {
    std::vector<std::string> read(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            read.emplace_back();
            continue;
        }
        if ((c == '[' || c == '"') && read.back().empty()) {
            const char close = c == '[' ? ']' : '"';
            size_t j = i + 1;
            std::string part;
            for (; j < text.size(); ++j) {
                if (text[j] != close) {
                    part += text[j];
                } else if (j + 1 < text.size() && text[j + 1] == close) {
                    part += close;
                    ++j;
                } else {
                    break;
                }
            }
            if (j >= text.size() || (j + 1 < text.size() && text[j + 1] != '.'))
                return Status::Error("'" + text +
                                     "' is no table name: a delimited part is not closed where it ends");
            read.back() = part;
            i = j;
            continue;
        }
        read.back() += c;
    }
    if (read.size() > 3 || read.back().empty())
        return Status::Error("'" + text + "' is no table name: [[database.]owner.]table");
    parts = {};
    parts.table = read.back();
    if (read.size() >= 2) parts.owner = read[read.size() - 2];
    if (read.size() == 3) parts.database = read[0];
    return Status::Ok();
}

BcpTable BcpTableName(const std::string& program, const std::string& typeCode, int version,
                      const BcpTableParts& parts) {
    BcpTable out;
    const bool ase = UpperCase(typeCode.substr(0, 3)) == "SYB";
    const bool free = IsFreeBcp(program);
    auto needs = [&](const std::string& part) {
        return !part.empty() && QuoteIdentifier(typeCode, part, version) != part;
    };
    auto refuse = [&](const std::string& part, const std::string& why) {
        out.status = Status::Error("bcp cannot name the table " + parts.database + "." + parts.owner + "." +
                                   parts.table + ": '" + part + "' " + why);
        return out;
    };
    auto join = [&](const std::function<std::string(const std::string&)>& name) {
        std::string text = parts.database.empty() ? "" : name(parts.database) + ".";
        if (!parts.owner.empty() || !parts.database.empty()) text += name(parts.owner) + ".";
        return text + name(parts.table);
    };
    const std::vector<const std::string*> all = {&parts.database, &parts.owner, &parts.table};
    if (free) {
        out.name = join([&](const std::string& part) {
            return part.empty() ? part : QuoteIdentifier(typeCode, part, version);
        });
        if (QuotesInDoubleQuotes(typeCode, version))
            for (const std::string* part : all)
                if (needs(*part)) {
                    out.options = {"-O", "set quoted_identifier on"};
                    break;
                }
        return out;
    }
    if (ase) {
        for (const std::string* part : all)
            if (needs(*part)) return refuse(*part, "would need delimiting, which ASE's bcp does not read");
        out.name = join([](const std::string& part) { return part; });
        return out;
    }
    if (needs(parts.database)) {
        // Under -q bcp delimits each part it reads between the dots.
        for (const std::string* part : all)
            if (part->find_first_of(".\"") != std::string::npos)
                return refuse(*part, "holds a dot or a double quote, which bcp -q cannot read");
        out.name = join([](const std::string& part) { return part; });
        out.options = {"-q"};
        return out;
    }
    out.name = join([&](const std::string& part) {
        return part.empty() ? part : QuoteIdentifier(typeCode, part, version);
    });
    return out;
}

bool ClientTakesOption(ClientKind kind, const std::string& program, const std::string& option) {
    if (kind == ClientKind::Oracle || option.size() < 2 || option[0] != '-') return true;
    // From each client's usage text. Constants the program's exit does not destroy: a worker the
    // workbench gave up on may still read them then.
    static constexpr std::string_view kFisql =
        " -e -F -g -p -n -v -X -Y -c -D -E -h -H -i -I -J -l -m -o -P -s -S -t -U -w -y -z ";
    static constexpr std::string_view kIsql =
        " -b -c -D -e -E -F -h -H -i -I -J -K -l -m -n -o -p -P -R -s -S -t -U -v -V -w -X -Y -z -Z "
        "--retserverror ";
    static constexpr std::string_view kOsql =
        " -U -P -S -H -E -d -D -l -t -h -s -w -a -e -I -L -c -q -Q -n -m -r -i -o -p -b -u -R -O ";
    const std::string name = option.compare(0, 2, "--") == 0 ? option : option.substr(0, 2);
    auto listed = [&](std::string_view table) {
        return table.find(" " + name + " ") != std::string_view::npos;
    };
    if (kind == ClientKind::SqlServer) return listed(kOsql);
    return IsFisql(program) ? listed(kFisql) : listed(kIsql);
}

std::string SqlPlusConnect(const std::string& login, const std::string& password, const std::string& server,
                           bool sysdba) {
    // Unquoted, sqlplus ends the password at its first "@" or "/" and the command at a blank.
    return "connect " + login + "/\"" + password + "\"@" + server + (sysdba ? " as sysdba" : "");
}

std::vector<std::string> SqlPlusSessionSettings() { return SqlPlusScriptHead(); }

std::string SqlPlusScriptInput(const std::string& scriptFile) {
    std::string text;
    for (const std::string& line : SqlPlusSessionSettings()) text += line + "\n";
    return text + "@" + scriptFile + "\n";
}

ClientInvocation SessionClientCommand(const ClientLogin& login) {
    ClientInvocation inv{login.program, {}, {}};
    switch (login.kind) {
        case ClientKind::Sybase:
        case ClientKind::RepServer:
            inv.args = {"-U" + login.login, "-S" + login.server};
            for (const std::string& option : PasswordEncryptionOptions(login.kind, login.program))
                inv.args.push_back(option);
            inv.stdinText = PasswordLine(login);
            break;
        case ClientKind::SqlServer: {
            std::string instance = login.local ? login.host + "\\" + login.server : login.server;
            if (login.trusted && login.version > 2000) {
                // SQL Server 2000 and later take a trusted login without a login name.
                inv.args = {"-E", "-S", instance};
            } else if (login.trusted) {
                inv.args = {"-E", "-U" + login.login, "-S" + login.server};
            } else {
                inv.args = {"-U" + login.login, "-S" + instance};
                inv.stdinText = PasswordLine(login);
            }
            break;
        }
        case ClientKind::Oracle:
            inv = OracleInvocation(login, login.trusted);
            break;
    }
    return inv;
}

ClientInvocation ClientScriptCommand(const ClientLogin& login, const ClientScriptOptions& options) {
    if (login.kind == ClientKind::Oracle) {
        // The output goes through the script's spool line; the script follows the connect.
        ClientInvocation inv =
            options.ownLogin ? OracleInvocation(login, false) : SessionClientCommand(login);
        inv.stdinText += SqlPlusScriptInput(options.scriptFile);
        return inv;
    }
    bool osql = login.kind == ClientKind::SqlServer;
    std::vector<std::string> format = {"-s" + options.separator};
    if (osql || options.noPrompts) format.push_back("-n");
    if (!options.headings) format.push_back(osql ? "-h-1" : "-b");
    format.push_back("-w" + std::to_string(options.width));
    if (options.stopOnError) format.push_back(osql ? "-b" : "--retserverror");
    std::erase_if(format, [&](const std::string& option) {
        return !ClientTakesOption(login.kind, login.program, option);
    });

    ClientInvocation inv{login.program, {}, {}};
    if (options.ownLogin) {
        inv.args = format;
        inv.args.push_back("-U" + login.login);
        if (!options.databaseOption.empty()) {
            inv.args.push_back("-D");
            inv.args.push_back(options.databaseOption);
        }
        inv.args.push_back("-S" + login.server);
        for (const std::string& option : PasswordEncryptionOptions(login.kind, login.program))
            inv.args.push_back(option);
        inv.stdinText = PasswordLine(login);
    } else {
        inv = SessionClientCommand(login);
        inv.args.insert(inv.args.end(), format.begin(), format.end());
    }
    inv.args.push_back("-i" + options.scriptFile);
    inv.args.push_back("-o" + options.outputFile);
    return inv;
}

std::optional<std::string> ClientNlsLang(const char* current) {
    if (!current) return std::nullopt;
    const std::string value = current;
    // LANGUAGE_TERRITORY.CHARSET, each part optional; a language never holds "_" or ".".
    const size_t end = value.find_first_of("_.");
    if (Trim(value.substr(0, end)).empty()) return std::nullopt;
    return "AMERICAN" + (end == std::string::npos ? std::string() : value.substr(end));
}

std::string CommandLineText(const ClientInvocation& invocation) {
    std::string text = invocation.program;
    for (const std::string& a : invocation.args) text += " " + a;
    return text;
}

ScriptFraming RunScriptFraming(ClientKind kind, const std::string& outputFile, bool headings,
                               const std::string& database) {
    ScriptFraming f;
    f.kind = kind;
    f.outputFile = outputFile;
    if (kind == ClientKind::Oracle) {
        f.headings = headings;
    } else {
        f.database = database;
    }
    return f;
}

ScriptFraming SqlPlusFraming(const std::string& outputFile, const std::string& separator,
                             std::optional<bool> headings) {
    ScriptFraming f;
    f.kind = ClientKind::Oracle;
    f.outputFile = outputFile;
    f.separator = separator;
    f.headings = headings;
    return f;
}

ScriptFraming NativeScriptFraming(ClientKind kind, const std::string& outputFile,
                                  const std::string& separator, const std::string& database,
                                  const std::string& rowLimit) {
    ScriptFraming f;
    f.kind = kind;
    f.outputFile = outputFile;
    f.separator = separator;
    f.terminateOnlyWhenOpen = true;
    if (kind == ClientKind::Sybase || kind == ClientKind::SqlServer) {
        f.database = database;
        f.rowLimit = Trim(rowLimit).empty() ? "" : rowLimit;
    }
    // Titles over every set, whatever a profile or the script's own "set heading off" said: the
    // underline under them is what reads a value holding the separator into its column.
    if (kind == ClientKind::Oracle) f.headings = true;
    return f;
}

namespace {

std::vector<std::string> OracleSessionFormats(int version) {
    // The default formats print and read a year as RR (1930 comes back as 2030) and a DATE without
    // its time. RRRR prints four digits and reads two as RR does, and a literal that stops before
    // the time reads as midnight, so a script's own literals read as under the defaults.
    std::vector<std::string> lines = {"alter session set nls_date_format = 'DD-MON-RRRR HH24:MI:SS';"};
    // TIMESTAMP came with 9i (ORA-02248 before).
    if (version == 0 || version >= 90)
        lines.insert(lines.end(),
                     {"alter session set nls_timestamp_format = 'DD-MON-RRRR HH.MI.SSXFF AM';",
                      "alter session set nls_timestamp_tz_format = 'DD-MON-RRRR HH.MI.SSXFF AM TZR';"});
    return lines;
}

// A sqlplus SET line naming one of the settings the framing gives (or the underline a set is found
// by), by the option's word or an abbreviation of three letters or more: it changes how rows are laid
// out. A SET of anything else (serveroutput, define) leaves them be.
bool SetsOutputShape(const std::string& line) {
    std::string words = LowerCase(Trim(line));
    const size_t blank = words.find_first_of(" \t");
    if (blank == std::string::npos) return false;
    const std::string rest = Trim(words.substr(blank));
    const std::string option = rest.substr(0, rest.find_first_of(" \t"));
    if (option.size() < 3) return false;
    for (const char* name :
         {"trimspool", "termout", "trimout", "feedback", "linesize", "wrap", "recsep", "recsepchar",
          "pagesize", "headsep", "colsep", "heading", "underline", "markup"})
        if (std::string_view(name).substr(0, option.size()) == option) return true;
    return false;
}

}  // namespace

std::vector<std::string> FrameClientScript(const std::vector<std::string>& statements,
                                           const ScriptFraming& framing) {
    std::vector<std::string> script;
    if (framing.kind == ClientKind::Oracle) {
        const std::string& sep = framing.separator;
        // Ahead of the spool, with its feedback off: "Session altered." is no part of the output.
        script = {"set feed off"};
        const std::vector<std::string> formats = OracleSessionFormats(framing.version);
        script.insert(script.end(), formats.begin(), formats.end());
        // The line size set whatever a site profile set, values wrapped there rather than cut, and no
        // blank line after a wrapped row (the profile may have changed either).
        std::vector<std::string> settings = {"set trimspool on",
                                             "set term off",
                                             "set trims on",
                                             "set feed on",
                                             "set linesize " + std::to_string(kSqlPlusLineSize),
                                             "set wrap on",
                                             "set recsep off",
                                             "set pagesize 50000",
                                             "set headsep " + sep,
                                             "set colsep " + sep};
        if (framing.headings) settings.push_back(*framing.headings ? "set head on" : "set head off");
        script.push_back("spool " + framing.outputFile);
        script.insert(script.end(), settings.begin(), settings.end());
        if (framing.stopOnError) script.push_back("whenever sqlerror exit failure");
        const std::vector<OracleStatement> found =
            OracleStatements(ScanScript(statements, SqlDialect::Oracle));
        // sqlplus keeps one spool at a time: the script's own SPOOL (or one in a script it starts)
        // closes ours, and its rows and errors would go to the DBA's file. Ours is opened again
        // right after, appending, so every statement's output reaches the reader. Its own SET lines
        // (a colsep, a line size that folds rows) are followed by the framing's settings again.
        size_t copied = 0;
        for (const OracleStatement& s : found) {
            const bool starts = s.command == "@" || s.command == "start";
            const bool spools = starts || s.command == "spool";
            const bool sets = starts || (s.command == "set" && SetsOutputShape(statements[s.first]));
            if (!spools && !sets) continue;
            script.insert(script.end(), statements.begin() + static_cast<std::ptrdiff_t>(copied),
                          statements.begin() + static_cast<std::ptrdiff_t>(s.end));
            copied = s.end;
            if (spools) script.push_back("spool " + framing.outputFile + " append");
            if (sets) script.insert(script.end(), settings.begin(), settings.end());
        }
        script.insert(script.end(), statements.begin() + static_cast<std::ptrdiff_t>(copied),
                      statements.end());
        // sqlplus runs a statement at its ";" or "/" and a "/" line runs the buffer again: only a last
        // statement still open (a unit without its "/", SQL without its ";") gets one, whatever
        // lines of nothing follow it; its own commands run at their line's end.
        const OracleStatement* last = found.empty() ? nullptr : &found.back();
        if (last && last->command.empty() && last->open) script.push_back("/");
        if (!last || (last->command != "exit" && last->command != "quit")) script.push_back("exit");
        return script;
    }
    const std::string last = statements.empty() ? "" : statements.back();
    script = FramingUseLines(framing);
    if (!framing.rowLimit.empty()) {
        script.push_back(framing.rowLimit);
        script.push_back("go");
    }
    if (!framing.startMark.empty() && !script.empty()) {
        script.push_back("print " + QuotedStr(framing.startMark));
        script.push_back("go");
    }
    script.insert(script.end(), statements.begin(), statements.end());
    if (!framing.terminateOnlyWhenOpen || GoTextCount(last) == 0) script.push_back("go");
    return script;
}

std::vector<std::string> FramingUseLines(const ScriptFraming& framing) {
    if (framing.kind == ClientKind::Oracle || framing.database.empty()) return {};
    std::vector<std::string> use = UseDatabaseLines(framing.kind == ClientKind::SqlServer ? "SQL" : "SYB",
                                                    framing.database, framing.version);
    // The script after it finds the session as the client leaves it: under quoted_identifier on a
    // string in double quotes ("done") would be read as a column.
    if (!use.empty() && use.front() == "set quoted_identifier on")
        use.insert(use.end(), {"set quoted_identifier off", "go"});
    return use;
}

std::vector<std::string> LeadingDatabaseSwitch(const std::vector<std::string>& statements) {
    const std::vector<ScannedLine> lines = ScanScript(statements, SqlDialect::TransactSql);
    size_t end = 0;
    bool use = false, useSinceGo = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string code = LowerCase(Trim(lines[i].code));
        if (GoLineCount(lines[i]) > 0) {
            if (useSinceGo) end = i + 1;
            useSinceGo = false;
        } else if (lines[i].startsInCode && code.rfind("use ", 0) == 0) {
            use = useSinceGo = true;
        } else if (!code.empty() && code != "set quoted_identifier on" &&
                   code != "set quoted_identifier off") {
            break;
        }
    }
    if (!use || end == 0) return {};
    return std::vector<std::string>(statements.begin(),
                                    statements.begin() + static_cast<std::ptrdiff_t>(end));
}

bool ClientStopsOnError(ClientKind kind, const std::string& program, bool stopOnError) {
    if (!stopOnError) return false;
    if (kind == ClientKind::Oracle) return true;
    return ClientTakesOption(kind, program, kind == ClientKind::SqlServer ? "-b" : "--retserverror");
}
