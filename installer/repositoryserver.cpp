#include "installer/repositoryserver.h"

#include <algorithm>
#include <cstdlib>

#include "common/odbc/oraclesql.h"
#include "common/session/clientfiles.h"
#include "common/session/connectionstrings.h"
#include "common/session/drivers.h"
#include "common/session/servernames.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "common/transfer/typemappings.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"

namespace {

constexpr int kShift = 7;
constexpr int kFirst = 32;
constexpr int kCodes = 254 - 32 + 1;

std::string Shifted(const std::string& line, int by) {
    std::string out = line;
    for (char& ch : out) {
        const int c = static_cast<unsigned char>(ch);
        if (c >= kFirst && c < kFirst + kCodes)
            ch = static_cast<char>(kFirst + (c - kFirst + by + kCodes) % kCodes);
    }
    return out;
}

std::vector<std::string> LinesOf(const std::string& path) {
    std::vector<std::string> lines;
    if (!Trim(path).empty() && FileExists(path)) ReadTextLines(path, lines);
    return lines;
}

std::string Line(const std::vector<std::string>& lines, size_t i) {
    return i < lines.size() ? lines[i] : std::string();
}

// "03.51" as 351; a missing or malformed version is an ODBC 3 driver's.
int VersionNumber(const std::string& text) {
    const std::string t = Trim(text);
    char* end = nullptr;
    const double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    if (t.empty() || !end || *end != '\0' || v <= 0) return 300;
    return static_cast<int>(v * 100 + 1e-6);
}

std::string TrimWhite(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

class TildeSink : public OdbcSink {
  public:
    explicit TildeSink(std::vector<std::string>& lines) : lines_(lines) {}
    void BeginResultSet(const std::vector<ColumnInfo>&) override {}
    bool Row(const OdbcRow& row) override {
        std::string text;
        for (size_t i = 0; i < row.size(); ++i) text += (i ? "~" : "") + (row[i] ? *row[i] : "NULL");
        lines_.push_back(text);
        return true;
    }

  private:
    std::vector<std::string>& lines_;
};

std::string FirstError(const std::vector<Diagnostic>& diagnostics, const Status& status) {
    return diagnostics.empty() ? status.message() : StripDriverPrefix(diagnostics.front().message);
}

}  // namespace

void ApplyUserShortDate() {
    Registry reg(RootKey::CurrentUser);
    if (!reg.OpenKey("Control Panel\\International", true)) return;
    const std::string pattern = reg.ReadString("sShortDate");
    if (!Trim(pattern).empty()) SetShortDateFormat(UpperCase(pattern));
}

Status DetectInstallDrivers(InstallDrivers& drivers) {
    drivers = {};
    std::vector<std::string> names;
    if (Status listed = ListOdbcDrivers(names); !listed) return listed;
    DriverVersions v;
    if (Status read = ReadDriverVersions(v); !read) return read;
    drivers.ase = {v.names.ase, v.files.ase, v.ase};
    drivers.mss = {v.names.mss, v.files.mss, ""};
    drivers.ora = {v.names.ora, v.files.ora, v.ora};
    return Status::Ok();
}

DiscoveryResult DetectInstallClients(const std::string& dir, const ClientEnvironment& env) {
    const std::string file = dir + "/" + kInstallerClientFile;
    DiscoveryResult r;
    if (FileExists(file)) {
        ReadTextLines(file, r.lines);
        return r;
    }
    r = DetectClientLocations(dir, env, DetectionProfile{" ", false});
    if (!r.proceed) {
        r.lines.clear();
        return r;
    }
    // A folder the user may not write (a shared installation) still gets its lines for this run.
    r.wroteFile = WriteTextLines(file, r.lines, 0600).ok();
    return r;
}

std::vector<std::string> RepositoryServerTypes() { return {"ORACLE", "SYBASE", "SQLSERVER"}; }

RepositoryChoice RepositoryPageDefaults() { return {"ORACLE", "XE", "system", "system", "brogle"}; }

RepositoryChoice PresetForType(const std::string& type, const RepositoryChoice& current) {
    if (type != "BRISABASE") return current;
    return {current.type, "BrisaBase", "dunmere", "sa", "quelfin"};
}

std::string DatabaseCaption(const std::string& type, const std::string& current) {
    if (type == "ORACLE") return "Tablespace";
    if (type == "SYBASE" || type == "SQLSERVER" || type == "BRISABASE") return "Database";
    return current;
}

Status RepositoryServerNames(const std::string& type, const std::vector<std::string>& clientLocations,
                             std::vector<std::string>& names) {
    StringList list;
    const Status s = ListServerNames(type, list, clientLocations, ServerListRules::Installer);
    names.clear();
    for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
    return s;
}

Status CheckRepositoryValues(const RepositoryChoice& c) {
    for (const std::string* value : {&c.type, &c.server, &c.database, &c.user, &c.password}) {
        if (value->find_first_of(std::string("~\r\n\0", 4)) != std::string::npos)
            return Status::Error("The repository parameters may not hold \"~\" or a line break.");
    }
    return Status::Ok();
}

DataSourcePlan PlanOdbcDataSource(const RepositoryChoice& c, const InstallDrivers& drivers,
                                  const std::vector<std::string>& sqlIniLines) {
    DataSourcePlan plan;
    const InstallDriver* driver = c.type == "SYBASE"      ? &drivers.ase
                                  : c.type == "SQLSERVER" ? &drivers.mss
                                  : c.type == "ORACLE"    ? &drivers.ora
                                                          : nullptr;
    if (!driver) return plan;
    // The name becomes an odbc.ini section: brackets, "=" or a line break would make another one.
    if (Trim(c.server).empty() || c.server.find_first_of("[]=\r\n") != std::string::npos) {
        plan.message = "The server name \"" + c.server + "\" cannot name an ODBC data source.";
        return plan;
    }
    if (Trim(driver->file).empty()) {
        plan.message = c.type == "SYBASE"      ? "Sybase ODBC Driver not found..."
                       : c.type == "SQLSERVER" ? "SQL Server ODBC Driver not found..."
                                               : "ORACLE ODBC Driver not found...";
        return plan;
    }
    plan.driverName = driver->name;
    const std::string& file = driver->file;
    const int v = VersionNumber(driver->version);
    auto& out = plan.values;
    if (c.type == "SQLSERVER") {
        out = {{"Driver", file}, {"Server", c.server}};
    } else if (c.type == "ORACLE") {
        if (v == 351) {
            out = {{"Application Attributes", "T"},
                   {"Attributes", "W"},
                   {"batchAutocommitMode", "IfAllSuccessful"},
                   {"BindAsDATE", "F"},
                   {"CloseCursor", "F"},
                   {"DisableDPM", "F"},
                   {"DisableMTS", "T"},
                   {"Driver", file},
                   {"DSN", c.server},
                   {"EXECSynatx", "F"},
                   {"FetchBufferSize", "64000"},
                   {"ForceWCHAR", "F"},
                   {"Lobs", "T"},
                   {"MetadataidDefault", "F"},
                   {"NumericSetting", "NLS"},
                   {"QueryTimeout", "T"},
                   {"ResultSets", "T"},
                   {"ServerName", c.server},
                   {"UserID", c.user}};
        } else {
            out = {{"ServerName", c.server}, {"Driver", file},    {"DSN", c.server},
                   {"Server", c.server},     {"ResultSets", "T"}, {"QueryTimeout", "T"}};
        }
    } else {
        const ServerAddress a = FindSectionAddress(sqlIniLines, c.server, {true, true});
        if (!a.entryFound || a.host == "X") return plan;
        const std::vector<std::pair<std::string, std::string>> common = {
            {"Driver", file},
            {"ArraySize", "50"},
            {"OptimizePrepare", "2"},
            {"SelectMethod", "1"},
            {"ApplicationUsingThreads", "1"},
            {"DefaultLongDataBuffLen", "1024"}};
        if (v >= 370) {
            out = common;
            out.insert(out.end(), {{"NetworkAddress", a.host + "," + a.port},
                                   {"NetworkLibraryName", "Winsock"},
                                   {"FailoverNetworkLibraryName", "Winsock"}});
        } else if (v == 351) {
            out = {{"ansinull", "1"},
                   {"applicationname", ""},
                   {"buffercachesize", "20"},
                   {"charset", "Serverdefault"},
                   {"clienthostname", ""},
                   {"clienthostproc", ""},
                   {"Driver", Trim(file)},
                   {"dsn", Trim(c.server)},
                   {"dynamicprepare", "0"},
                   {"hasession", "0"},
                   {"logintimeout", "10"},
                   {"packetsize", "512"},
                   {"Port", Trim(a.port)},
                   {"server", Trim(a.host)},
                   {"serverinitiatedtransactions", "1"},
                   {"userid", c.user}};
        } else {
            out = common;
            out.push_back({"ServerName", c.server});
        }
    }
    // The kind's login as its connection strings make it (the protocol, for a driver that would
    // otherwise guess; the password encrypted for ASE): a driver ignores a key it does not know.
    const std::string typeCode = c.type == "SYBASE" ? "SYB" : c.type == "SQLSERVER" ? "SQL" : "";
    for (const TdsLoginSetting& setting : TdsLoginSettings(typeCode, "", driver->name))
        out.push_back({setting.odbcKey, setting.value});
    plan.write = true;
    return plan;
}

Status RegisterOdbcDataSource(const RepositoryChoice& c, const InstallDrivers& drivers,
                              const std::vector<std::string>& clientLocations, std::string& message) {
    message.clear();
    if (c.type != "SYBASE" && c.type != "SQLSERVER" && c.type != "ORACLE") return Status::Ok();
    const std::string list = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
    Registry reg(RootKey::CurrentUser);
    if (!Trim(c.server).empty() && c.server.find_first_of("[]=\r\n") == std::string::npos) {
        Status s = reg.OpenKey(list, true);
        if (!s) return s;
        if (!reg.ReadString(c.server).empty()) return Status::Ok();
    }
    const DataSourcePlan plan = PlanOdbcDataSource(
        c, drivers, c.type == "SYBASE" ? LinesOf(Line(clientLocations, 0)) : std::vector<std::string>{});
    message = plan.message;
    if (!plan.write) return Status::Ok();
    Status s = reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\" + c.server, true);
    for (const auto& [name, value] : plan.values) {
        if (s) s = reg.WriteString(name, value);
    }
    if (s) s = reg.OpenKey(list, true);
    if (s) s = reg.WriteString(c.server, plan.driverName);
    return s;
}

SybaseAddress FindServerAddress(const std::string& server,
                                const std::vector<std::string>& clientLocations) {
    SybaseAddress out;
    const std::string path = Line(clientLocations, 0);
    if (Trim(path).empty() || !FileExists(path)) return out;
    const ServerAddress a = FindSectionAddress(LinesOf(path), server);
    if (!a.entryFound) out.message = "Server entry missing ";
    out.host = a.host;
    out.port = a.port;
    return out;
}

std::string RepositoryConnectionString(const RepositoryChoice& c, const InstallDrivers& drivers,
                                       const SybaseAddress& address) {
    const std::string login = ";UID=" + ConnValue(c.user) + ";PWD=" + ConnValue(c.password);
    if (c.type == "SYBASE") {
        const std::string& driver = drivers.ase.name;
        const std::string where =
            AseDriverTakesServerPort(driver)
                ? "Server=" + ConnValue(address.host) + ";Port=" + ConnValue(address.port)
                : "networkaddress=" + ConnValue(address.host + "," + address.port);
        return ConnectionDriverPart(driver, "SYB", "") + ";" + where + login +
               ";database=" + ConnValue(c.database);
    }
    if (c.type == "SQLSERVER")
        return ConnectionDriverPart(drivers.mss.name, "SQL", "") + ";Server=" + ConnValue(c.server) +
               login + ";database=" + ConnValue(c.database);
    // Oracle's drivers take the net service name as DBQ, as every connection of the programs.
    if (c.type == "ORACLE")
        return BuildConnectionString({"ORA", drivers.ora.name, "NN", c.server, "", "", c.user, c.password});
    return {};
}

std::string ServerTestStatement(const std::string& type) {
    if (type == "SYBASE" || type == "SQLSERVER") return "select getdate()";
    if (type == "ORACLE") return "select sysdate from dual;";
    return {};
}

BatchOutcome RunRepositoryBatch(const std::string& connectionString, const std::string& type,
                                const std::vector<std::string>& lines, OdbcCancel* cancel) {
    BatchOutcome out;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    auto fail = [&](const std::string& error) {
        out.failed = true;
        out.lines = {error};
        out.box = error + "-->" + MaskSecrets(text);
        return out;
    };
    if (connectionString.empty()) return fail("No repository server of the type \"" + type + "\"");
    std::vector<std::string> statements;
    if (type == "ORACLE") {
        for (const auto& statement : SplitStatements(lines)) {
            std::string one;
            for (const std::string& line : OracleExecutableLines(statement)) one += line + "\r\n";
            statements.push_back(one);
        }
    } else {
        statements.push_back(text);
    }
    OdbcConnection connection;
    const Status connected = connection.Connect(connectionString, 30);
    if (!connected) return fail(FirstError(connection.diagnostics(), connected));
    TildeSink sink(out.lines);
    for (const std::string& statement : statements) {
        const OdbcRunResult run = connection.Execute(statement, sink, cancel);
        if (run.cancelled) return fail("Cancelled");
        if (!run.status) return fail(FirstError(run.diagnostics, run.status));
    }
    return out;
}

std::string ScrambleLine(const std::string& line) { return Shifted(line, kShift); }

std::string UnscrambleLine(const std::string& line) { return Shifted(line, -kShift); }

TableScriptBatches BuildTableScript(const std::vector<std::string>& scrambled, const RepositoryChoice& c) {
    TableScriptBatches out;
    if (scrambled.empty()) return out;
    const bool oracle = c.type == "ORACLE";
    const std::vector<std::string> pairs = InitTypeMappings(TransferMember::Installer, "SYB");
    std::vector<std::string> batch;
    // A type is reported with the batch that sends it; lines after the last "GO" are never sent.
    std::vector<std::string> unmapped;
    bool sybaseEnd = false;
    auto endBatch = [&] {
        out.messages.insert(out.messages.end(), unmapped.begin(), unmapped.end());
        unmapped.clear();
        if (batch.empty()) return;
        if (oracle) {
            batch.push_back(";");
        } else {
            const std::string use = UseDatabaseSql(c.type == "SQLSERVER" ? "SQL" : "SYB", c.database, 0);
            if (!use.empty()) batch.insert(batch.begin(), use);
        }
        out.batches.push_back(batch);
        batch.clear();
    };
    for (const std::string& stored : scrambled) {
        const std::string line = Trim(UnscrambleLine(stored));
        const std::string up = UpperCase(line);
        if (up == "SYBASE_END") {
            sybaseEnd = true;
            continue;
        }
        if (GoTextCount(line) > 0) {
            endBatch();
            continue;
        }
        if (line.empty() || line.rfind("--", 0) == 0) continue;
        if (!oracle) {
            batch.push_back(line);
            continue;
        }
        std::string converted = line;
        // Script lines mix tabs and blanks between their words.
        const size_t blank = line.find_first_of(" \t");
        const std::string column = line.substr(0, blank);
        const std::string after =
            blank == std::string::npos ? std::string() : TrimWhite(line.substr(blank + 1));
        const size_t typeEnd = after.find_first_of(" \t");
        const std::string typeWord = after.substr(0, typeEnd);
        const std::string rest =
            typeEnd == std::string::npos ? std::string() : TrimWhite(after.substr(typeEnd));
        const size_t paren = typeWord.find('(');
        const std::string typeName = typeWord.substr(0, paren);
        const std::string length = paren == std::string::npos ? std::string() : typeWord.substr(paren);
        if (UpperCase(Trim(column)) != "CREATE" && rest != "(" && rest != ")" && !sybaseEnd &&
            !typeName.empty()) {
            std::string target;
            // Type names are case-blind in SQL; a type without a pair keeps its own name.
            if (!MapDataType(pairs, UpperCase(typeName), MapMode::Forward, target)) {
                unmapped.push_back(MappingNotFoundText(TransferMember::Installer, typeName));
                target = typeName;
            }
            converted = column + " " + target + length + " " + rest;
        }
        const int at = Pos("GETDATE", UpperCase(converted));
        if (at > 0) {
            const size_t from = std::min(converted.size(), static_cast<size_t>(at - 1 + 9));
            converted = converted.substr(0, at - 1) + "sysdate" + converted.substr(from);
        }
        batch.push_back(converted);
    }
    batch.clear();
    unmapped.clear();
    // The marker tells a finished script; the password itself never reaches the server.
    batch.push_back("insert into BR_DONE values ('dun-" + std::string(c.password.size(), '*') + "')");
    endBatch();
    return out;
}
