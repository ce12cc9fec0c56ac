#include "common/session/connectionstrings.h"

#include "common/client/clientcommand.h"
#include "common/session/drivers.h"
#include "platform/text/strings.h"

bool LocalFlag(const std::string& loginFlags) { return !loginFlags.empty() && loginFlags[0] == 'L'; }

bool TrustedFlag(const std::string& loginFlags) { return loginFlags.size() > 1 && loginFlags[1] == 'Y'; }

std::string ConnValue(const std::string& value) {
    // A blank at either end would be dropped by the driver manager.
    const bool edgeBlank = !value.empty() && (value.front() == ' ' || value.back() == ' ');
    if (value.find_first_of(";{}=") == std::string::npos && !edgeBlank) return value;
    return "{" + StringReplace(value, "}", "}}", ReplaceAll) + "}";
}

namespace {

// The driver sits in braces already; only a closing brace inside it needs doubling.
std::string DriverPart(const std::string& driver) {
    return "Driver={" + StringReplace(driver, "}", "}}", ReplaceAll) + "}";
}

std::string DriverPart(const ConnectionInput& in, const std::string& typeCode) {
    return ConnectionDriverPart(in.driver, typeCode, in.version);
}

bool KnownAddress(const std::string& value) { return !Trim(value).empty() && Trim(value) != "X"; }

// Where SQL Server is reached: the host and port of its sql.ms entry (FreeTDS takes a Server value
// for a host name, never for the entry's name: "Unknown host machine name"); FreeTDS with Port=,
// the other drivers as "host,port". A named instance stays host\instance. Without an address read,
// the entry's name, as a driver that knows the name may resolve it.
std::string SqlServerAddress(const ConnectionInput& in) {
    if (LocalFlag(in.loginFlags)) return "Server=" + ConnValue(in.host + "\\" + in.server);
    if (!KnownAddress(in.host)) return "Server=" + ConnValue(in.server);
    if (!KnownAddress(in.port)) return "Server=" + ConnValue(in.host);
    if (IsFreeTdsDriver(in.driver)) return "Server=" + ConnValue(in.host) + ";Port=" + ConnValue(in.port);
    return "Server=" + ConnValue(in.host + "," + in.port);
}

// Oracle's drivers take the database as DBQ: the entry's address and service where they were read
// (host:port/service, so no listener's default service is reached), else the net service name, which
// the client resolves (tnsnames.ora, LDAP, its default domain). Microsoft's driver reads Server=.
std::string OracleString(const ConnectionInput& in, bool testVariant) {
    const std::string up = UpperCase(in.driver);
    std::string s = DriverPart(in.driver);
    if (Pos("MICROSOFT", up) > 0) {
        s += testVariant ? ";Uid=" + ConnValue(in.login) + ";Server=" + ConnValue(in.server) +
                               ";Pwd=" + ConnValue(in.password)
                         : ";Server=" + ConnValue(in.server) + ";UID=" + ConnValue(in.login) +
                               ";PWD=" + ConnValue(in.password);
    } else {
        const bool address = KnownAddress(in.host) && KnownAddress(in.port) && !Trim(in.service).empty();
        const std::string dbq =
            address ? Trim(in.host) + ":" + Trim(in.port) + "/" + Trim(in.service) : in.server;
        s += ";Uid=" + ConnValue(in.login) + ";Dbq=" + ConnValue(dbq) + ";Pwd=" + ConnValue(in.password);
    }
    if (TrustedFlag(in.loginFlags)) s += " as sysdba";
    return s;
}

}  // namespace

std::string DriverSettingOf(const std::string& typeCode) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "SQL") return "MssDriver";
    if (type == "ORA") return "OraDriver";
    return "AseDriver";
}

Status CheckKindDriver(const std::string& typeCode, const std::string& driver) {
    if (!Trim(driver).empty()) return Status::Ok();
    return Status::Error(MissingDriverText(DriverSettingOf(typeCode)));
}

std::vector<TdsLoginSetting> TdsLoginSettings(const std::string& typeCode,
                                              const std::string& normalisedVersion,
                                              const std::string& driver) {
    const std::string tds = TdsVersionFor(typeCode, normalisedVersion);
    if (tds.empty()) return {};
    std::vector<TdsLoginSetting> settings = {{"TDS_Version", "tds version", tds}};
    const std::optional<ClientKind> kind = ClientKindFromType(typeCode);
    if (!kind || !AsksPasswordEncryption(*kind)) return settings;
    // With the password in clear, a server that requires encryption refuses every login (Msg 1640).
    if (Trim(driver).empty() || IsFreeTdsDriver(driver))
        settings.push_back({"Encryption", "encryption", "request"});
    else
        settings.push_back({"EncryptPassword", "", "2"});
    return settings;
}

// A driver ignores a key it does not know (ODBC: an unknown attribute is no error).
std::string ConnectionDriverPart(const std::string& driver, const std::string& typeCode,
                                 const std::string& normalisedVersion) {
    // "Driver={}" is handed by the driver manager to whichever driver it lists first.
    if (!CheckKindDriver(typeCode, driver).ok()) return {};
    std::string part = DriverPart(driver);
    for (const TdsLoginSetting& s : TdsLoginSettings(typeCode, normalisedVersion, driver))
        part += ";" + s.odbcKey + "=" + s.value;
    return part;
}

std::string TdsVersionFor(const std::string& typeCode, const std::string& normalisedVersion) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "SYB" || type == "REP") return "5.0";
    if (type != "SQL") return {};
    int v = 0;
    if (!TryStrToInt(Trim(normalisedVersion), v) || v <= 0) return "7.4";
    // 6.5 speaks TDS 4.2, 7.0 TDS 7.0, 2000 7.1, 2005 7.2, 2008 and 2008 R2 7.3, 2012 on 7.4.
    if (v < 70) return "4.2";
    if (v < 20000) return "7.0";
    if (v < 20050) return "7.1";
    if (v < 20080) return "7.2";
    if (v < 20120) return "7.3";
    return "7.4";
}

bool AseDriverTakesServerPort(const std::string& driver) {
    std::string up = UpperCase(driver);
    // FreeTDS knows no "NA=" key; it takes the host and port the way the ADAPTIVE drivers do.
    return up.rfind("ADAPTIVE", 0) == 0 || IsFreeTdsDriver(driver);
}

std::string BuildConnectionString(const ConnectionInput& in) {
    if (!CheckKindDriver(in.typeCode, in.driver).ok()) return {};
    std::string s = DriverPart(in, in.typeCode);
    if (in.typeCode == "SQL") {
        s += ";" + SqlServerAddress(in);
        if (TrustedFlag(in.loginFlags)) return s + ";trusted_connection=yes";
        return s + ";Uid=" + ConnValue(in.login) + ";Pwd=" + ConnValue(in.password);
    }
    if (in.typeCode == "SYB" || in.typeCode == "REP") {
        if (AseDriverTakesServerPort(in.driver)) {
            s += ";Server=" + ConnValue(in.host) + ";Port=" + ConnValue(in.port);
        } else {
            s += ";NA=" + ConnValue(in.host + "," + in.port);
        }
        return s + ";Uid=" + ConnValue(in.login) + ";Pwd=" + ConnValue(in.password);
    }
    if (in.typeCode == "ORA") return OracleString(in, false);
    return {};
}

std::string BuildTestConnectionString(const std::string& kind, const ConnectionInput& in) {
    if (!CheckKindDriver(kind, in.driver).ok()) return {};
    ConnectionInput typed = in;
    if (kind == "SQLSERVER") {
        typed.typeCode = "SQL";
        if (TrustedFlag(in.loginFlags)) return BuildConnectionString(typed);
        return DriverPart(in, "SQL") + ";Uid=" + ConnValue(in.login) + ";" + SqlServerAddress(in) +
               ";Pwd=" + ConnValue(in.password);
    }
    if (kind == "SYBASE") {
        typed.typeCode = "SYB";
        if (AseDriverTakesServerPort(in.driver)) return BuildConnectionString(typed);
        return DriverPart(in, "SYB") + ";Uid=" + ConnValue(in.login) + ";Pwd=" + ConnValue(in.password) +
               ";NA=" + ConnValue(in.host + "," + in.port);
    }
    if (kind == "ORACLE") return OracleString(in, true);
    return {};
}

std::string RegisteredServerConnectionString(const ConnectionInput& in, const std::string& database,
                                             const RegisteredServerOptions& options) {
    std::string type = UpperCase(in.typeCode.substr(0, 3));
    std::string kind = type == "SQL" ? "SQLSERVER" : type == "ORA" ? "ORACLE" : "SYBASE";
    std::string s = BuildTestConnectionString(kind, in);
    if (s.empty()) return s;
    std::string db = Trim(database);
    const bool named = options.databaseAsGiven || (!db.empty() && UpperCase(db) != "ALL");
    if ((type == "SQL" || type == "SYB") && named) {
        s += ";database=" + ConnValue(database);
    }
    return s;
}

std::string BuildClientCommand(const ClientCommandInput& in) {
    const std::string& c = in.clientPath;
    bool local = LocalFlag(in.loginFlags);
    bool trusted = TrustedFlag(in.loginFlags);
    if (in.typeCode == "SYB" || in.typeCode == "REP") {
        std::string s = c + " -U" + in.login + " -S" + in.server;
        for (const std::string& option : PasswordEncryptionOptions(*ClientKindFromType(in.typeCode), c))
            s += " " + option;
        return s + " -P" + in.password;
    }
    if (in.typeCode == "SQL") {
        if (trusted) {
            if (in.version > 2000) return c + " -E -S " + (local ? in.host + "\\" + in.server : in.server);
            return c + " -E -U" + in.login + " -S" + in.server;
        }
        if (local) return c + " -U" + in.login + " -S" + in.host + "\\" + in.server + " -P" + in.password;
        return c + " -U" + in.login + " -S" + in.server + " -P" + in.password;
    }
    if (in.typeCode == "ORA") {
        std::string s = c + " " + in.login + "/" + in.password + "@" + in.server;
        return trusted ? s + " as sysdba" : s;
    }
    return {};
}

std::string ClientToolFor(const std::string& typeCode, const std::string& isql, const std::string& osql,
                          const std::string& sqlplus, const std::string& current) {
    if (typeCode == "SQL") return osql;
    if (typeCode == "SYB" || typeCode == "REP") return isql;
    if (typeCode == "ORA") return sqlplus;
    return current;
}
