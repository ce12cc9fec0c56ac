#include "session/connect.h"

#include "common/odbc/odbc.h"
#include "common/odbc/oraclesql.h"
#include "common/session/connectionstrings.h"
#include "common/session/datasourcelookup.h"
#include "common/session/roles.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/session/serverversion.h"
#include "common/session/storedversion.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"
#include "session/datasources.h"

namespace {

// A name or login inside a SQL literal.
std::string Literal(const std::string& text) { return StringReplace(text, "'", "''", ReplaceAll); }

bool Builds(const std::string& typeCode) {
    return typeCode == "SQL" || typeCode == "SYB" || typeCode == "REP" || typeCode == "ORA";
}

void Info(SessionContext& ctx, const std::string& text) {
    ctx.sink.AddBatch({MaskSecrets("Info:" + ctx.sink.Stamp() + ": " + text)});
}

void ErrorLine(SessionContext& ctx, const std::string& text) {
    ctx.sink.AddBatch({MaskSecrets("Error:" + ctx.sink.Stamp() + ": " + text)});
}

// A query that could not be sent at all: it fails in its own right, so no caller reads the status
// or rows of the query before it.
void FailQuery(SessionContext& ctx, const std::string& text) {
    ctx.session.QueryStatus = 1;
    ctx.session.ResultLines.Clear();
    ctx.session.QueryErrorText = text;
    ctx.data.ConnResultSlot = "Err";
    ErrorLine(ctx, text);
}

void TakeResult(SessionContext& ctx, const MainQueryResult& r) {
    if (!r.ran) return FailQuery(ctx, "Nothing was run");
    ctx.session.QueryStatus = r.status;
    ctx.session.ResultLines = r.lines;
    ctx.session.QueryErrorText = r.status == 1 ? r.errorText : std::string();
    if (r.status == 1) ctx.data.ConnResultSlot = "Err";
    if (!r.messageLines.empty()) ctx.sink.AddBatch(r.messageLines);
}

// The statement of a script: its lines joined by line breaks.
std::string StatementText(const StringList& script) {
    std::string text;
    for (int i = 0; i < script.Count(); ++i) text += (i > 0 ? "\r\n" : "") + script[i];
    return text;
}

// RunMainOdbcQuery on the session's connection string. Oracle's drivers refuse the closing ";" the
// Oracle statements are written with (ORA-00911): it is left out there.
void RunMain(SessionContext& ctx, const StringList& script) {
    StringList sent = script;
    if (ctx.session.CurrentTypeCode == "ORA") {
        std::vector<std::string> lines;
        for (int i = 0; i < script.Count(); ++i) lines.push_back(script[i]);
        sent.Clear();
        for (const std::string& line : OracleExecutableLines(lines)) sent.Add(line);
    }
    std::string statement = StatementText(sent);
    if (Trim(statement).empty()) {
        return FailQuery(ctx, "No statement for server type '" + ctx.session.CurrentTypeCode + "'");
    }
    TraceLine(ctx.sink, ctx.data, "Main DSN Connection String " + ctx.data.ConnStrSlot);
    TakeResult(
        ctx, ctx.runner.RunQuery(ctx.data.ConnStrSlot, statement, ctx.data.LoginTimeout, ctx.sink.Stamp()));
}

std::string VersionOrZero(SessionContext& ctx, const std::string& text, const std::string& what) {
    if (auto v = NormaliseVersion(text)) return *v;
    Info(ctx, "The version '" + text + "' of " + what + " does not read as a number; taken as 0");
    return "0";
}

// A version that differs from the registered one is said and stored, and the published lists (dsn9.dat
// for the job agent) are read again, so the next session and job start from it.
void KeepServerVersion(SessionContext& ctx, const std::string& text) {
    DataSourceEntry& e = ctx.session.CurrentEntry;
    if (!VersionToStore(e.version, text)) return;
    const std::string dsn = DataSourceNameOfKey(e.key);
    Info(ctx, VersionChangeText(dsn, e.version, text));
    bool written = false;
    const Status stored = StoreServerVersion({e.server, dsn, e.serverGroup}, e.version, text,
                                             ctx.data.InstallDirSlot, written);
    if (!stored.ok()) return ErrorLine(ctx, stored.message());
    e.version = Trim(text);
    std::vector<std::string> skipped;
    const Status published =
        LoadDataSources(ctx.params, ctx.data.InstallDirSlot, ctx.data.PwdAlphabetSlot, skipped);
    if (!skipped.empty()) ctx.sink.AddBatch(skipped);
    if (!published.ok()) ErrorLine(ctx, published.message());
}

}  // namespace

// ---- SQL per server kind ----

StringList VersionQuery(const std::string& typeCode) {
    if (typeCode == "SYB" || typeCode == "SQL" || typeCode == "ORA")
        return {ServerVersionStatement(typeCode)};
    if (typeCode == "REP") return {ServerVersionStatement(typeCode), "go"};
    return {};
}

StringList UserRoleQuery(const std::string& typeCode, int version, const std::string& login) {
    std::string up = Literal(UpperCase(login));
    bool sa = LowerCase(login) == "sa";
    if (typeCode == "ORA") {
        StringList q{"select granted_role from user_role_privs"};
        if (version < 90) {
            q.Add("where username ='" + up + "';");
        } else if (up.rfind("SYS", 0) == 0) {
            q.Add("where granted_role = 'DBA' and username in ('SYS','SYSTEM');");
        } else {
            q.Add("where granted_role = 'DBA' and username ='" + up + "';");
        }
        return q;
    }
    if (typeCode == "SYB") return {"select show_role()"};
    if (typeCode == "SQL" && version < 20050) {
        return {"select distinct " + WholeNameSql("SQL", "user_name(groupuid)"), "from sysmembers",
                sa ? "where memberuid = user_id('dbo')"
                   : "where memberuid = user_id('" + Literal(login) + "')"};
    }
    if (typeCode == "SQL") {
        StringList q;
        for (const std::string& line : SqlServerRoleMembershipSql(sa ? "dbo" : login)) q.Add(line);
        return q;
    }
    return {};
}

StringList DefaultDatabaseQuery(const std::string& typeCode, const std::string& login,
                                const std::string& roleSlot, const std::string& connectedDsnName) {
    if (typeCode == "ORA") {
        if (HasDbaRole(roleSlot)) return {"select name from v$DATABASE"};
        return {"select '" + Literal(connectedDsnName) + "' from dual ;"};
    }
    if (typeCode == "SYB" || typeCode == "SQL") {
        return {"select " + WholeNameSql(typeCode, "dbname") + " from master..syslogins",
                "where name = '" + Literal(login) + "'"};
    }
    return {};
}

StringList DatabaseListQuery(const std::string& typeCode) {
    return {"select " + WholeNameSql(typeCode, "name") + " from master..sysdatabases"};
}

StringList DatabaseStatusQuery(const std::string& typeCode) {
    return {"select " + WholeNameSql(typeCode, "name") + ",status,status2 from master..sysdatabases"};
}

bool DatabaseOffline(const std::string& status, const std::string& status2) {
    int s = 0, s2 = 0;
    if (!TryStrToInt(Trim(status), s)) s = 0;
    if (!TryStrToInt(Trim(status2), s2)) s2 = 0;
    // status: loading, suspect, read only, dbo use only, single user; status2: offline and kin.
    return (s & (32 | 256 | 1024 | 2048 | 4096)) != 0 || (s2 & (16 | 32 | 128 | 1024)) != 0;
}

std::vector<std::string> DatabaseBoxItems(const StringList& statusLines) {
    std::vector<std::string> items;
    StringList fields;
    for (const std::string& line : statusLines) {
        SplitFields(line, "~", fields);
        std::string name = fields.LineOrEmpty(0);
        items.push_back(DatabaseOffline(fields.LineOrEmpty(1), fields.LineOrEmpty(2)) ? "??" + name : name);
    }
    return items;
}

// ---- routines ----

void GetClient(SessionContext& ctx) {
    TraceLine(ctx.sink, ctx.data, "getclient  " + ctx.session.CurrentTypeCode);
    ctx.session.ClientToolPath =
        ClientToolFor(ctx.session.CurrentTypeCode, ctx.data.IsqlSlot, ctx.data.OsqlSlot,
                      ctx.data.SqlPlusSlot, ctx.session.ClientToolPath);
    TraceLine(ctx.sink, ctx.data, "getclient-end  " + ctx.session.ClientToolPath);
}

bool BuildSessionConnection(SessionContext& ctx, const std::string& name,
                            const std::string& databaseBoxText) {
    const DataSourceLookup found = LookupDataSource(ctx.params.MDataSrc, name);
    if (found.status == DataSourceLookupStatus::NotFound) return false;
    DataSourceEntry e = found.entry;
    if (!IsServerGroup(e.serverGroup)) {
        ErrorLine(ctx, "DataSource " + name + " has no valid server group '" + e.serverGroup + "'");
        return false;
    }
    MainSession& s = ctx.session;
    TFData& d = ctx.data;
    // Where the server's client entry says it is now, not where it stood at registration.
    ConnectionInput where{TypeCodeOf(e.serverGroup), "", e.loginFlags, e.server, e.host, e.port, "", ""};
    if (const Status located = LocateServerNow(where, ClientEntryFilesOf(d)); !located.ok()) {
        ErrorLine(ctx, "DataSource " + name + ": " + located.message());
        return false;
    }
    // Replication Server is asked through its client; every other kind logs in through its own driver.
    if (where.typeCode != "REP") {
        if (const Status driver = CheckKindDriver(where.typeCode, SessionDriverOf(d, where.typeCode)); !driver.ok()) {
            ErrorLine(ctx, "DataSource " + name + ": " + driver.message());
            return false;
        }
    }
    e.host = where.host;
    e.port = where.port;
    // The stored password serves only entries that connect by themselves; the prompt supplies it
    // for the others.
    if (e.autoConnect != "Y") e.password.clear();
    s.CurrentEntry = e;
    s.CurrentServerGroup = e.serverGroup;
    s.CurrentEnvType = e.envType;
    s.CurrentTypeCode = TypeCodeOf(e.serverGroup);
    s.CurrentVersion = VersionOrZero(ctx, e.version, DataSourceNameOfKey(e.key));
    s.CurrentConnStr = BuildConnectionString({s.CurrentTypeCode, SessionDriverOf(d, s.CurrentTypeCode),
                                              e.loginFlags, e.server, e.host, e.port, e.login, e.password,
                                              s.CurrentVersion, where.service});

    d.ConnStrSlot = s.CurrentConnStr;
    d.ServerSlot = e.server;
    d.LoginSlot = e.login;
    d.PasswordSlot = e.password;
    d.AutoConnectSlot = e.autoConnect;
    d.DatabaseSlot = databaseBoxText;
    d.ServerTypeSlot = s.CurrentTypeCode + s.CurrentVersion;
    d.ConfirmActionSlot = e.confirmAction;
    d.EnvTypeSlot = e.envType;
    d.DsnKeySlot = e.key;
    d.LoginFlagsSlot = e.loginFlags;
    d.HostSlot = e.host;
    d.PortSlot = e.port;
    d.EAutoConnect = e.autoConnect;
    d.EConfirm = e.confirmAction;
    return true;
}

ToolbarUpdate ChooseDataSource(SessionContext& ctx, const std::string& boxText,
                               const std::string& databaseBoxText, bool repicked) {
    ToolbarUpdate u;
    std::string name = Trim(boxText);
    if (name.empty() || (!repicked && ctx.data.DsnKeySlot == DataSourceKey(name))) return u;
    ctx.sink.AddMessageLine("Connecting To " + boxText);
    if (!BuildSessionConnection(ctx, name, databaseBoxText)) return u;
    u.enableServerMenus = true;
    MainSession& s = ctx.session;
    bool automatic = s.CurrentEntry.autoConnect == "Y";
    if (!automatic) {
        if (!s.NoPasswordPrompt) {
            ctx.params.MOther.Clear();
            ctx.params.MOther.Add("ShowDBDlg");
            u.commandFile = {"ShowDBDlg"};
            ctx.data.CommandSlot.Post("ShowDBDlg");
            ctx.params.MMisc.Clear();
            for (const std::string& line : {std::string("FMain"), boxText, s.CurrentEntry.serverGroup,
                                            s.CurrentEntry.envType, s.CurrentEntry.login}) {
                ctx.params.MMisc.Add(line);
            }
            if (s.LoginDone) u.timerOn = true;
        }
        return u;
    }
    u.Merge(ConnectDataSource(ctx, boxText));
    if (s.QueryStatus == 1) return u;
    if (s.CurrentTypeCode != "REP") {
        GetUserRole(ctx);
        const std::string& login = s.CurrentEntry.login;
        if (ctx.data.RoleSlot.empty()) {
            ctx.sink.AddMessageLine("User < " + login + " > connected with no role ");
        } else {
            ctx.sink.AddMessageLine("User < " + login + " > connected with role : " + ctx.data.RoleSlot);
        }
    }
    u.dataSourceText = name;
    u.repaintDataSource = true;
    s.ConnectedDsnName = name;
    ctx.data.SwitchStateSlot = "Y";
    return u;
}

ToolbarUpdate ConnectDataSource(SessionContext& ctx, const std::string& boxText) {
    ToolbarUpdate u;
    MainSession& s = ctx.session;
    TFData& d = ctx.data;
    TraceLine(ctx.sink, d, "connectdsn ");
    FindServerType(ctx);
    if (s.QueryStatus == 1) {
        d.ConnResultSlot = "Err";
        if (s.ResultLines.Count() > 0) {
            ctx.sink.AddBatch(
                {MaskSecrets("Error:" + ctx.sink.Stamp() + ": " + StripDriverPrefix(s.ResultLines[0]))});
        }
        if (s.LoginDone && !s.ConnectedDsnName.empty() && s.ConnectedDsnName != boxText) {
            u.commandFile = {"ReConnect", s.ConnectedDsnName};
            u.timerOn = true;
            return u;
        }
    }
    if (!boxText.empty()) s.ConnectedDsnName = boxText;
    bool noDatabases =
        s.CurrentServerGroup.rfind("REP", 0) == 0 || s.CurrentServerGroup.rfind("ORA", 0) == 0;
    if (s.LoginDone) {
        if (noDatabases) {
            u.databaseText = "";
            u.databaseItems = std::vector<std::string>{};
            u.databaseEnabled = false;
            u.tableMenuEnabled = false;
        } else {
            u.databaseEnabled = true;
            u.focusDatabase = true;
            u.tableMenuEnabled = true;
        }
    }
    if (s.QueryStatus != 0) {
        // A failed connect keeps its "Err"; only a version query without rows is no failure.
        if (s.QueryStatus != 1) d.ConnResultSlot = "OK";
        TraceLine(ctx.sink, d, "connectdsn-end ");
        return u;
    }
    u.Merge(GetDB(ctx));
    u.Merge(StoreSessionBlock(ctx, boxText));

    std::vector<std::string> databases;
    if (s.CurrentServerGroup == "SYBASE" || s.CurrentServerGroup == "SQLSERVER") {
        RunMain(ctx, DatabaseListQuery(s.CurrentTypeCode));
        if (s.QueryStatus != 1) {
            for (const std::string& line : s.ResultLines) databases.push_back(Trim(line));
        }
    }
    u.databaseItems = databases;

    if (noDatabases) {
        u.dbOptionEnabled = false;
        u.dumpLoadCaption = "Export Import *";
    } else if (s.CurrentServerGroup.rfind("SYB", 0) == 0) {
        u.dbOptionEnabled = true;
        u.dumpLoadCaption = "Dump Load *";
    } else if (s.CurrentServerGroup.rfind("SQL", 0) == 0) {
        u.dbOptionEnabled = true;
        u.dumpLoadCaption = "Backup Restore *";
    }
    if (s.LoginDone) u.timerOn = true;
    const std::string& login = d.LoginSlot;
    ctx.sink.AddMessageLine("InfoDataSource " + boxText + " Connected as < " + login + " >");
    u.connectedCaption = "Connected as < " + login + " >";
    TraceLine(ctx.sink, d, "connectdsn-end ");
    return u;
}

void FindServerType(SessionContext& ctx) {
    MainSession& s = ctx.session;
    TFData& d = ctx.data;
    TraceLine(ctx.sink, d, "FindServerType ");
    if (!IsServerGroup(s.CurrentServerGroup)) {
        return FailQuery(ctx, "Unknown server group '" + s.CurrentServerGroup + "'");
    }
    GetClient(ctx);
    StringList script = VersionQuery(s.CurrentTypeCode);
    if (s.CurrentTypeCode == "REP") {
        MainClientLogin login;
        login.clientPath = s.ClientToolPath;
        login.login = d.LoginSlot;
        login.password = d.PasswordSlot;
        login.server = d.ServerSlot;
        login.installDir = d.InstallDirSlot;
        TakeResult(ctx, ctx.runner.RunClient(login, script, ctx.sink.Stamp()));
    } else {
        RunMain(ctx, script);
    }
    if (s.QueryStatus == 1) return;
    std::string first = s.ResultLines.LineOrEmpty(0);
    std::string text = Trim(ParseVersionText(s.CurrentServerGroup, first).value_or(first));
    // The version the server gives now is the session's; the registered one serves only where the
    // answer names none.
    const std::optional<std::string> read = NormaliseVersion(text);
    if (read) {
        s.CurrentVersion = *read;
    } else {
        Info(ctx, "The version '" + text + "' of the server " + d.ServerSlot + " does not read as a number; " +
                      "the registered version " + s.CurrentVersion + " is kept");
    }
    d.ServerVersionSlot = s.CurrentVersion;
    d.ServerTypeSlot = s.CurrentTypeCode + s.CurrentVersion;
    if (read) KeepServerVersion(ctx, text);
    TraceLine(ctx.sink, d, "FindServerType-end ");
}

ToolbarUpdate GetDB(SessionContext& ctx) {
    ToolbarUpdate u;
    MainSession& s = ctx.session;
    TFData& d = ctx.data;
    TraceLine(ctx.sink, d, "GetBD ");
    s.CurrentTypeCode = TypeCodeOf(s.CurrentServerGroup);
    if (s.CurrentTypeCode == "ORA") GetUserRole(ctx);
    std::string database;
    if (s.CurrentTypeCode != "REP") {
        StringList script =
            DefaultDatabaseQuery(s.CurrentTypeCode, d.LoginSlot, d.RoleSlot, s.ConnectedDsnName);
        s.ResultLines.Clear();
        RunMain(ctx, script);
        if (s.QueryStatus == 1) {
            // The result lines are empty after a failure; the error itself says more.
            std::string text = Trim(s.ResultLines.Text());
            ctx.sink.ShowMessage(text.empty() ? s.QueryErrorText : text);
            return u;
        }
        database = Trim(s.ResultLines.LineOrEmpty(0));
        u.databaseText = database;
    }
    d.DatabaseSlot = database;
    s.Blocks.SetDatabase(s.SelectedWindowKey, database);
    TraceLine(ctx.sink, d, "GetDB-end ");
    return u;
}

void GetUserRole(SessionContext& ctx) {
    MainSession& s = ctx.session;
    TFData& d = ctx.data;
    d.RoleSlot.clear();
    StringList script = UserRoleQuery(s.CurrentTypeCode, VersionNumber(s.CurrentVersion), d.LoginSlot);
    if (script.Empty()) return;
    s.ResultLines.Clear();
    RunMain(ctx, script);
    if (s.QueryStatus == 1) return;
    for (const std::string& line : s.ResultLines) {
        std::string up = UpperCase(line);
        if (up == "NULL") continue;
        d.RoleSlot += " " + up;
        d.WindowRoleSlot = d.RoleSlot;
    }
}

bool RebuildSessionStrings(const TFData& data, const MainSession& session, std::string& connStr,
                           std::string& clientCmd) {
    const std::string& code = session.CurrentTypeCode;
    if (!Builds(code)) return false;
    ConnectionInput in{code,
                       SessionDriverOf(data, code),
                       data.LoginFlagsSlot,
                       data.ServerSlot,
                       data.HostSlot,
                       data.PortSlot,
                       data.LoginSlot,
                       data.PasswordSlot,
                       session.CurrentVersion};
    // Where the entry says the server is now (an Oracle entry's service too); where that cannot be
    // read, the published address, which a window's own read then refuses.
    ConnectionInput now = in;
    if (LocateServerNow(now, ClientEntryFilesOf(data)).ok()) in = now;
    connStr = BuildConnectionString(in);
    clientCmd = BuildClientCommand({code, session.ClientToolPath, data.LoginFlagsSlot,
                                    VersionNumber(session.CurrentVersion), data.ServerSlot, data.HostSlot,
                                    data.LoginSlot, data.PasswordSlot});
    return true;
}

ToolbarUpdate StoreSessionBlock(SessionContext& ctx, const std::string& dataSourceBoxText) {
    ToolbarUpdate u;
    MainSession& s = ctx.session;
    TFData& d = ctx.data;
    TraceLine(ctx.sink, d, ">> setparam " + s.SelectedWindowKey);
    u.relabelWindow = s.SelectedWindowKey;
    s.Blocks.Store(s.SelectedWindowKey, SessionBlock::FromRecord(d));
    s.CurrentTypeCode = d.ServerTypeSlot.substr(0, 3);
    s.CurrentVersion = d.ServerTypeSlot.size() > 3 ? d.ServerTypeSlot.substr(3) : std::string();
    GetClient(ctx);
    if (!dataSourceBoxText.empty()) {
        std::string connStr, clientCmd;
        if (RebuildSessionStrings(d, s, connStr, clientCmd)) {
            d.ConnStrSlot = connStr;
            d.ClientCmdSlot = clientCmd;
        }
    }
    TraceLine(ctx.sink, d, "setparam-end " + d.ConnStrSlot);
    u.timerOn = true;
    return u;
}

ToolbarUpdate MakeBlockCurrent(SessionContext& ctx) {
    ToolbarUpdate u;
    MainSession& s = ctx.session;
    TFData& d = ctx.data;
    TraceLine(ctx.sink, d, "<<getparam " + s.SelectedWindowKey);
    const SessionBlock* found = s.Blocks.Find(s.SelectedWindowKey);
    if (!found) return u;
    SessionBlock block = *found;

    u.databaseText = block[BlockItem::Database];
    s.CurrentServerGroup = ServerGroupOf(block[BlockItem::ServerType]);
    u.enableServerMenus = true;
    u.databaseEnabled = !(s.CurrentServerGroup == "REPSYBASE" || s.CurrentServerGroup == "ORACLE");
    s.CurrentEnvType = block[BlockItem::EnvType];
    std::string name = DataSourceNameOfKey(block[BlockItem::DsnKey]);
    s.LastBoxChoice = name;
    u.dataSourceText = name;
    if (block[BlockItem::DsnKey] != d.DsnKeySlot) {
        d.EAutoConnect = block[BlockItem::AutoConnect];
        d.EConfirm = block[BlockItem::ConfirmAction];
    }
    block.ToRecord(d);
    // The version the data source holds now: a connect since this block was kept may have found the
    // server upgraded.
    const DataSourceLookup source = LookupDataSource(ctx.params.MDataSrc, name);
    if (source.status != DataSourceLookupStatus::NotFound) {
        const std::string code = TypeCodeOf(source.entry.serverGroup);
        const std::optional<std::string> now = NormaliseVersion(source.entry.version);
        if (now && code == d.ServerTypeSlot.substr(0, 3) && d.ServerTypeSlot != code + *now) {
            d.ServerTypeSlot = code + *now;
            d.ServerVersionSlot = *now;
            s.Blocks.Store(s.SelectedWindowKey, SessionBlock::FromRecord(d));
        }
    }

    s.CurrentTypeCode = s.CurrentServerGroup.substr(0, 3);
    s.CurrentVersion = d.ServerTypeSlot.size() > 3 ? d.ServerTypeSlot.substr(3) : std::string();
    GetClient(ctx);
    std::string connStr, clientCmd;
    if (RebuildSessionStrings(d, s, connStr, clientCmd)) {
        d.ClientCmdSlot = clientCmd;
        d.ConnStrSlot = connStr;
    }
    d.WindowKeySlot = s.SelectedWindowKey;
    TraceLine(ctx.sink, d, "getparam end " + d.ConnStrSlot);
    return u;
}
