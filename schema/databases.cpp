#include "schema/databases.h"

#include <algorithm>
#include <map>

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

// A read in `database`: on a kept connection the batch starts with its "use" line.
DdlResult ReadIn(DdlRun& run, const std::string& database, std::vector<std::string> sql,
                 const std::string& what) {
    if (run.settings.useLines) sql.insert(sql.begin(), {"use " + run.Name(database), "go"});
    return run.Read(sql, database, what);
}

std::string NameFilter(const std::string& column, const std::string& database) {
    return "and " + column + " = " + QuotedStr(database);
}

bool LogOnly(long long segmap) { return segmap == 4; }
bool Mixed(long long segmap) { return (segmap & 4) != 0 && segmap != 4; }

}  // namespace

std::string AseDeviceJoin(const DdlServer& server, const std::string& usage, const std::string& device) {
    if (server.Version() > 125) return usage + ".vdevno = " + device + ".vdevno";
    return usage + ".vstart between " + device + ".low and " + device + ".high";
}

std::string AseDeviceNumber(const DdlServer& server, const std::string& device) {
    if (server.Version() > 125) return device + ".vdevno";
    return device + ".low/16777216";
}

std::vector<std::string> AseFragmentsSql(const DdlServer& server, const std::string& database) {
    // Sizes in KB from the server's page size; 11.9 has only 2 KB pages.
    std::string kb = server.Version() >= 125 ? "u.size * (@@maxpagesize / 1024)" : "u.size * 2";
    std::vector<std::string> sql{"select b.name, u.lstart, " + kb + ", d.name, u.segmap, b.status & 32",
                                 "from master.dbo.sysusages u, master.dbo.sysdevices d, "
                                 "master.dbo.sysdatabases b",
                                 "where " + AseDeviceJoin(server, "u", "d"), "and d.cntrltype = 0",
                                 "and u.dbid = b.dbid"};
    if (database != "ALL") sql.push_back(NameFilter("b.name", database));
    sql.push_back("order by b.name, u.lstart");
    return sql;
}

std::vector<AseFragment> ReadAseFragments(const std::vector<OdbcRow>& rows) {
    std::vector<AseFragment> fragments;
    for (const OdbcRow& row : rows)
        fragments.push_back(
            {CellTrim(row, 0), CellInt(row, 2), CellTrim(row, 3), CellInt(row, 4), CellInt(row, 5) != 0});
    return fragments;
}

std::string AseSizeText(const DdlServer& server, long long kilobytes) {
    if (kilobytes % 1024 == 0 || server.Version() < 125) return IntToStr(kilobytes / 1024);
    return "'" + IntToStr(kilobytes) + "K'";
}

std::vector<std::string> AseLayoutLines(const DdlServer& server, const std::vector<AseFragment>& fragments,
                                        bool forLoadOption) {
    std::vector<std::string> lines;
    if (fragments.empty()) return lines;
    const std::string name = DdlName(server, fragments.front().database);
    const bool forLoad = fragments.front().forLoad || forLoadOption;
    size_t i = 0;
    bool first = true;
    while (i < fragments.size()) {
        // One statement: the first takes every fragment up to the end of the first log run, each
        // later one a single fragment.
        size_t end = i + 1;
        if (first) {
            end = i;
            while (end < fragments.size()) {
                bool log = LogOnly(fragments[end].segmap);
                ++end;
                if (log && (end == fragments.size() || !LogOnly(fragments[end].segmap))) break;
            }
        }
        lines.push_back((first ? "Create Database " : "Alter Database ") + name);
        bool dataListed = false, logListed = false, override = false;
        std::vector<std::string> dataDevices, logDevices;
        for (size_t k = i; k < end; ++k) {
            const AseFragment& f = fragments[k];
            std::string entry = DdlName(server, f.device) + " = " + AseSizeText(server, f.kilobytes);
            if (LogOnly(f.segmap)) {
                lines.push_back((logListed ? "\t," : "\tLog On ") + entry);
                logListed = true;
                logDevices.push_back(f.device);
            } else {
                lines.push_back((dataListed ? "\t," : "\tOn ") + entry);
                dataListed = true;
                dataDevices.push_back(f.device);
            }
            if (Mixed(f.segmap)) override = true;
        }
        for (const std::string& device : logDevices)
            if (std::find(dataDevices.begin(), dataDevices.end(), device) != dataDevices.end())
                override = true;
        if (override) lines.push_back("\tWITH OVERRIDE");
        if (forLoad) lines.push_back("\tfor load");
        lines.push_back("go");
        first = false;
        i = end;
    }
    return lines;
}

std::vector<std::string> SqlServerFilesSql() {
    return {"select f.name, f.filename, g.groupname, f.size, f.maxsize, f.growth, f.status",
            "from sysfiles f left outer join sysfilegroups g on f.groupid = g.groupid",
            "order by f.fileid"};
}

std::vector<SqlServerFile> ReadSqlServerFiles(const std::vector<OdbcRow>& rows) {
    std::vector<SqlServerFile> files;
    for (const OdbcRow& row : rows) {
        SqlServerFile f;
        f.logicalName = CellTrim(row, 0);
        f.physicalName = CellTrim(row, 1);
        f.filegroup = CellIsNull(row, 2) ? "" : CellTrim(row, 2);
        f.sizePages = CellInt(row, 3);
        f.maxPages = CellInt(row, 4);
        f.growth = CellInt(row, 5);
        f.growthPercent = (CellInt(row, 6) & 0x100000) != 0;
        files.push_back(f);
    }
    return files;
}

std::string PagesText(long long pages) {
    long long kb = pages * 8;
    return kb % 1024 == 0 ? IntToStr(kb / 1024) + "MB" : IntToStr(kb) + "KB";
}

std::vector<std::string> SqlServerLayoutLines(const DdlServer& server, const std::string& database,
                                              const std::vector<SqlServerFile>& files) {
    std::vector<std::string> lines;
    if (files.empty()) return lines;
    // PRIMARY first, the other filegroups by name, each in file order; the log files last.
    std::vector<SqlServerFile> primary, logs;
    std::map<std::string, std::vector<SqlServerFile>> groups;
    for (const SqlServerFile& f : files) {
        if (f.filegroup.empty())
            logs.push_back(f);
        else if (SameText(f.filegroup, "PRIMARY"))
            primary.push_back(f);
        else
            groups[f.filegroup].push_back(f);
    }
    auto fileLines = [&](const SqlServerFile& f) {
        lines.push_back("NAME=" + QuotedStr(f.logicalName) + ",");
        lines.push_back("FILENAME=" + QuotedStr(f.physicalName) + ",");
        lines.push_back("SIZE=" + PagesText(f.sizePages) + ",");
        if (f.maxPages < 0)
            lines.push_back("MAXSIZE=UNLIMITED,");
        else
            lines.push_back("MAXSIZE=" + PagesText(f.maxPages > 0 ? f.maxPages : f.sizePages) + ",");
        lines.push_back("FILEGROWTH=" + (f.growthPercent ? IntToStr(f.growth) + "%" : PagesText(f.growth)) +
                        ")");
    };
    lines.push_back("Create Database " + DdlName(server, database));
    auto group = [&](const std::vector<SqlServerFile>& members) {
        for (size_t k = 0; k < members.size(); ++k) {
            lines.push_back(k == 0 ? "(" : ",(");
            fileLines(members[k]);
        }
    };
    // The primary filegroup always holds the first file, so it opens the list.
    lines.push_back("ON PRIMARY");
    group(primary);
    for (const auto& [name, members] : groups) {
        lines.push_back(",FILEGROUP " + DdlName(server, name));
        group(members);
    }
    if (!logs.empty()) {
        lines.push_back("LOG ON");
        group(logs);
    }
    lines.push_back("go");
    return lines;
}

std::vector<std::string> DatabaseOptionsSql(const std::string& typeCode, const std::string& database,
                                            long long maskD, long long maskD2) {
    const std::string d = IntToStr(maskD), d2 = IntToStr(maskD2), name = SqlLiteral(typeCode, database);
    std::vector<std::string> sql{"select " + WholeNameSql(typeCode, "v.name") +
                                     " from master.dbo.spt_values v, master..sysdatabases d ",
                                 "where ((type = 'D' and number&" + d +
                                     "= number and v.name != 'ALL SETTABLE OPTIONS' and number&" + d +
                                     " != " + d,
                                 "and d.name = " + name, "and d.status&number =number )"};
    if (maskD2 != 0) {
        sql.push_back("or (type = 'D2' and number&" + d2 +
                      "= number and v.name != 'ALL SETTABLE OPTIONS' and number&" + d2 + " != " + d2);
        sql.push_back("and d.name = " + name);
        sql.push_back(" and d.status2&number =number ))");
    } else {
        sql.push_back(")");
    }
    sql.push_back("order by 1");
    return sql;
}

namespace {

// An sp_dboption name's "alter database ... set" clause, on and off (SQL Server 2012 on).
struct AlterSetting {
    const char* option;
    const char* on;
    const char* off;
};

const AlterSetting kAlterSettings[] = {
    {"ansi null default", "ANSI_NULL_DEFAULT ON", "ANSI_NULL_DEFAULT OFF"},
    {"ansi nulls", "ANSI_NULLS ON", "ANSI_NULLS OFF"},
    {"ansi padding", "ANSI_PADDING ON", "ANSI_PADDING OFF"},
    {"ansi warnings", "ANSI_WARNINGS ON", "ANSI_WARNINGS OFF"},
    {"arithabort", "ARITHABORT ON", "ARITHABORT OFF"},
    {"auto close", "AUTO_CLOSE ON", "AUTO_CLOSE OFF"},
    {"autoclose", "AUTO_CLOSE ON", "AUTO_CLOSE OFF"},
    {"auto create statistics", "AUTO_CREATE_STATISTICS ON", "AUTO_CREATE_STATISTICS OFF"},
    {"auto shrink", "AUTO_SHRINK ON", "AUTO_SHRINK OFF"},
    {"autoshrink", "AUTO_SHRINK ON", "AUTO_SHRINK OFF"},
    {"auto update statistics", "AUTO_UPDATE_STATISTICS ON", "AUTO_UPDATE_STATISTICS OFF"},
    {"concat null yields null", "CONCAT_NULL_YIELDS_NULL ON", "CONCAT_NULL_YIELDS_NULL OFF"},
    {"cursor close on commit", "CURSOR_CLOSE_ON_COMMIT ON", "CURSOR_CLOSE_ON_COMMIT OFF"},
    {"db chaining", "DB_CHAINING ON", "DB_CHAINING OFF"},
    {"dbo use only", "RESTRICTED_USER", "MULTI_USER"},
    {"default to local cursor", "CURSOR_DEFAULT LOCAL", "CURSOR_DEFAULT GLOBAL"},
    {"numeric roundabort", "NUMERIC_ROUNDABORT ON", "NUMERIC_ROUNDABORT OFF"},
    {"offline", "OFFLINE", "ONLINE"},
    {"quoted identifier", "QUOTED_IDENTIFIER ON", "QUOTED_IDENTIFIER OFF"},
    {"read only", "READ_ONLY", "READ_WRITE"},
    {"recursive triggers", "RECURSIVE_TRIGGERS ON", "RECURSIVE_TRIGGERS OFF"},
    {"select into/bulkcopy", "RECOVERY BULK_LOGGED", "RECOVERY FULL"},
    {"single user", "SINGLE_USER", "MULTI_USER"},
    {"torn page detection", "TORN_PAGE_DETECTION ON", "TORN_PAGE_DETECTION OFF"},
    {"trunc. log on chkpt.", "RECOVERY SIMPLE", "RECOVERY FULL"},
};

// The replication options and sp_replicationdboption's names for them.
const std::pair<const char*, const char*> kReplicationOptions[] = {
    {"published", "publish"}, {"merge publish", "merge publish"}, {"subscribed", "subscribe"}};

}  // namespace

std::string SqlServerOptionClause(const std::string& option, bool on) {
    const std::string name = LowerCase(Trim(option));
    for (const AlterSetting& s : kAlterSettings)
        if (name == s.option) return on ? s.on : s.off;
    return "";
}

std::vector<std::string> DatabaseOptionLines(const std::string& typeCode, const std::string& database,
                                             const std::string& option, bool on, int version) {
    if (typeCode == "SQL" && version >= kAlterDatabaseOptionsVersion) {
        const std::string clause = SqlServerOptionClause(option, on);
        if (!clause.empty())
            return {"alter database " + QuoteIdentifier(typeCode, database, version) + " set " + clause};
        const std::string name = LowerCase(Trim(option));
        for (const auto& [listed, replication] : kReplicationOptions)
            if (name == listed)
                return {"exec sp_replicationdboption " + SqlLiteral(typeCode, database) + "," +
                        QuotedStr(replication) + (on ? ",'true'" : ",'false'")};
        return {};
    }
    return {"exec sp_dboption " + SqlLiteral(typeCode, database) + "," +
            SqlLiteral(typeCode, Trim(option)) + (on ? ",true" : ",false")};
}

std::vector<std::string> OptionsInSettableOrder(std::vector<std::string> options) {
    // A read-only database refuses a later option (Msg 5004), a single-user or restricted one may
    // refuse the script's own next session, and an offline one every option after it (Msg 5011).
    const auto rank = [](const std::string& option) {
        const std::string name = LowerCase(Trim(option));
        if (name == "offline") return 3;
        if (name == "single user" || name == "dbo use only" || name == "restricted user") return 2;
        if (name == "read only") return 1;
        return 0;
    };
    std::stable_sort(options.begin(), options.end(),
                     [&rank](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    return options;
}

DatabaseOptionsLines DatabaseOptionsScript(const std::string& typeCode, const std::string& database,
                                           const std::string& useName,
                                           const std::vector<std::string>& options, int version) {
    DatabaseOptionsLines out;
    bool written = false, offline = false;
    for (const std::string& option : OptionsInSettableOrder(options)) {
        const std::vector<std::string> lines =
            DatabaseOptionLines(typeCode, database, option, true, version);
        if (lines.empty()) {
            out.lines.push_back(
                LineComment(option + ": no ALTER DATABASE form on this SQL Server version"));
            continue;
        }
        out.lines.insert(out.lines.end(), lines.begin(), lines.end());
        out.lines.push_back("go");
        written = true;
        offline = offline || SameText(Trim(option), "offline");
    }
    // A changed option takes at the database's next checkpoint; an offline database is not used.
    out.checkpoint = written && !offline;
    if (out.checkpoint) out.lines.insert(out.lines.end(), {"use " + useName, "go", "checkpoint", "go"});
    return out;
}

void ScriptDatabaseOptions(DdlRun& run, const std::string& database, const std::string& target,
                           int targetVersion) {
    const std::string& writtenTo = target.empty() ? database : target;
    const int version = targetVersion > 0 ? targetVersion : run.server.Version();
    DdlResult masks =
        run.Read({"select type,number  from master..spt_values where type in ('D','D2')  and name "
                  "='ALL SETTABLE OPTIONS'"},
                 "", "settable options");
    long long maskD = 0, maskD2 = 0;
    for (const OdbcRow& row : AllRows(masks)) {
        if (CellTrim(row, 0) == "D") maskD = CellInt(row, 1);
        if (CellTrim(row, 0) == "D2") maskD2 = CellInt(row, 1);
    }
    if (maskD == 0) return;
    DdlResult options = run.Read(DatabaseOptionsSql(run.server.typeCode, database, maskD, maskD2), "",
                                 "options of " + database);
    std::vector<std::string> names;
    for (const OdbcRow& row : AllRows(options)) names.push_back(CellTrim(row, 0));
    // In the form of the server the script runs on: SQL Server 2012 has no sp_dboption.
    const DatabaseOptionsLines set =
        DatabaseOptionsScript(run.server.typeCode, writtenTo, run.Name(writtenTo), names, version);
    if (set.lines.empty()) return;
    run.Out({"use master", "go"});
    run.Out(set.lines);
}

bool ScriptDatabaseOwner(DdlRun& run, const std::string& database) {
    std::string owner;
    bool readable = true;
    if (run.Ase()) {
        DdlResult state =
            run.Read({"select status,status2 from master..sysdatabases where name=" +
                          SqlLiteral(run.server.typeCode, database),
                      "and (status&32 = 32 or status2&64 = 64 or status&256 = 256 or status2&16 = 16)"},
                     "", "state of " + database);
        readable = state.status.ok() && AllRows(state).empty();
        if (readable) {
            DdlResult alias = ReadIn(
                run, database,
                {"select suser_name(a.altsuid) ", "from sysalternates a, master..sysdatabases d",
                 "where a.altsuid = d.suid", "and d.name = " + SqlLiteral(run.server.typeCode, database)},
                "owner alias of " + database);
            for (const OdbcRow& row : AllRows(alias)) owner = CellTrim(row, 0);
        }
        if (owner.empty()) {
            DdlResult db = run.Read(
                {"select 'owner'=" + WholeNameSql("SYB", "suser_name(d.suid)"),
                 "From master..sysdatabases d where d.name = " + SqlLiteral(run.server.typeCode, database)},
                "", "owner of " + database);
            for (const OdbcRow& row : AllRows(db)) owner = CellTrim(row, 0);
        }
    } else {
        DdlResult db = run.Read({"select suser_sname(d.sid)", "from master..sysdatabases d",
                                 "where d.name = " + SqlLiteral(run.server.typeCode, database)},
                                "", "owner of " + database);
        for (const OdbcRow& row : AllRows(db)) owner = CellTrim(row, 0);
    }
    if (owner.empty()) {
        run.Unread({"Exec sp_changedbowner", "go"}, "owner of " + database, "not read");
        return readable;
    }
    run.Out({"Exec sp_changedbowner " + ProcArg(run.server.typeCode, owner), "go"});
    return readable;
}

std::vector<std::string> AseSegmentDevicesSql(const DdlServer& server, const std::string& database,
                                              const std::string& catalogue) {
    return {"select distinct s.name, v.name",
            "from " + (catalogue.empty() ? "" : catalogue + "..") + "syssegments s, master..sysdevices v,",
            "master..sysdatabases db, master..sysusages usg",
            "where s.segment > 2",
            "and db.dbid = usg.dbid",
            "and " + AseDeviceJoin(server, "usg", "v"),
            "and usg.segmap & power(2,s.segment) = power(2,s.segment)",
            "and db.name = " + SqlLiteral(server.typeCode, database),
            "order by 1, 2"};
}

void ScriptDatabaseSegments(DdlRun& run, const std::string& database, const std::string& target) {
    const std::string& writtenTo = target.empty() ? database : target;
    DdlResult result =
        ReadIn(run, database, AseSegmentDevicesSql(run.server, database), "segments of " + database);
    std::string previous;
    for (const OdbcRow& row : AllRows(result)) {
        std::string segment = CellTrim(row, 0), device = CellTrim(row, 1);
        const char* proc = segment == previous ? "Exec sp_extendsegment " : "Exec sp_addsegment ";
        run.Out({proc + ProcArg(run.server.typeCode, segment) + "," + ProcArg(run.server.typeCode, writtenTo) + "," + ProcArg(run.server.typeCode, device), "go"});
        previous = segment;
    }
}

namespace {

// The layout, owner, segments and options of one database. The options come last: a database set
// read only (or offline, or single user) takes no sp_changedbowner or segment change after it (Msg
// 3906 on SQL Server).
void WriteDatabase(DdlRun& run, const std::string& database, const std::vector<AseFragment>& fragments) {
    const bool schema = run.settings.form == DdlForm::Schema;
    run.Out({"use master", "go"});
    if (run.Ase()) {
        std::vector<std::string> layout =
            AseLayoutLines(run.server, fragments, schema && run.host.Selection().forLoad);
        if (layout.empty()) {
            run.Unread({"Create Database " + run.Name(database), "go"}, "database " + database,
                       "layout not read");
        } else {
            run.Out(layout);
        }
        // A database created for load takes its owner and segments from the dump loaded into it.
        if (!(schema && !fragments.empty() && fragments.front().forLoad)) {
            run.Out({"use " + run.Name(database), "go"});
            if (ScriptDatabaseOwner(run, database)) ScriptDatabaseSegments(run, database);
        }
        ScriptDatabaseOptions(run, database);
        return;
    }
    DdlResult files = ReadIn(run, database, SqlServerFilesSql(), "files of " + database);
    std::vector<std::string> layout =
        SqlServerLayoutLines(run.server, database, ReadSqlServerFiles(AllRows(files)));
    if (layout.empty())
        run.Unread({"Create Database " + run.Name(database), "go"}, "database " + database,
                   "layout not read");
    else
        run.Out(layout);
    run.Out({"use " + run.Name(database), "go"});
    ScriptDatabaseOwner(run, database);
    if (schema) ScriptDatabaseOptions(run, database);
}

}  // namespace

Status ScriptDatabase(DdlHost& host, const std::string& database) {
    DdlRun run(host);
    return RunGenerator([&] {
        std::vector<AseFragment> fragments;
        if (run.Ase())
            fragments = ReadAseFragments(
                AllRows(run.Read(AseFragmentsSql(run.server, database), "", "layout of " + database)));
        WriteDatabase(run, database, fragments);
    });
}

Status ScriptDatabaseCopy(DdlHost& host, const std::string& database, int targetVersion) {
    DdlRun run(host);
    return RunGenerator([&] {
        DdlResult files = ReadIn(run, database, SqlServerFilesSql(), "files of " + database);
        std::vector<std::string> layout =
            SqlServerLayoutLines(run.server, database, ReadSqlServerFiles(AllRows(files)));
        if (layout.empty()) {
            // Without its files there is nothing to create on the other server.
            throw DdlStop{Status::Error("No files of " + database)};
        }
        run.Out(layout);
        DdlResult db = run.Read({"select suser_sname(d.sid)", "from master..sysdatabases d",
                                 "where d.name = " + SqlLiteral(run.server.typeCode, database)},
                                "", "owner of " + database);
        std::string owner;
        for (const OdbcRow& row : AllRows(db)) owner = CellTrim(row, 0);
        // A Windows login ("DOM\user") is no identifier: the owner always goes as a literal.
        if (!owner.empty() && !SameText(owner, "sa"))
            run.Out({"use " + run.Name(database), "go", "Exec sp_changedbowner " + SqlLiteral(run.server.typeCode, owner), "go"});
        ScriptDatabaseOptions(run, database, "", targetVersion);
    });
}

std::string ScriptHeader(const DateTime& when) {
    return "--- Created By Velmora On : " + DateTimeToStr(when);
}

std::vector<std::string> DatabaseNamesSql(const std::string& name) {
    std::vector<std::string> sql{"select name from master..sysdatabases"};
    if (!name.empty() && name != "ALL") sql.push_back("where name = " + QuotedStr(name));
    sql.push_back("order by 1");
    return sql;
}

Status ScriptDatabases(DdlHost& host) {
    DdlRun run(host);
    const DdlSelection selection = host.Selection();
    return RunGenerator([&] {
        DdlResult listed =
            run.Read(DatabaseNamesSql(selection.mode == "SHOW" ? "ALL" : selection.name), "", "databases");
        if (!listed.status.ok()) return;
        std::vector<std::string> names;
        for (const OdbcRow& row : AllRows(listed)) {
            const std::string name = CellTrim(row, 0);
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        if (selection.mode == "SHOW") {
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        for (size_t i = 0; i < names.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(names.size()));
            const std::string& name = names[i];
            if (selection.mode == "DROP") {
                run.Out({"drop database " + run.Name(name), "go"});
            } else if (selection.mode == "CREATE") {
                std::vector<AseFragment> fragments;
                if (run.Ase()) {
                    run.Out(ScriptHeader(Now()));
                    fragments = ReadAseFragments(
                        AllRows(run.Read(AseFragmentsSql(run.server, name), "", "layout of " + name)));
                }
                WriteDatabase(run, name, fragments);
            } else {
                return;
            }
            run.EndObject("", name);
        }
    });
}
std::vector<std::string> AseCopyWorkTableSql(const DdlServer& server, const std::string& table,
                                             const std::string& source) {
    // Usages count the server's pages; device ranges always count 2 KB pages.
    const std::string size = "s.size / " + AsePagesPerMegabyteSql(server.Version());
    // Each fragment is a row of its own: equal fragments on one device are still two pieces.
    return {"create table " + TempdbName(table),
            "(sr           numeric(5,0) identity,",
            "dbname        " + WholeNameType("SYB") + ", ",
            "dbsizeinmb    int     ,   ",
            "logical_name  " + WholeNameType("SYB") + ", ",
            "physical_name varchar(512),",
            "devsize       int,      ",
            "devno         int,      ",
            "tsegmap       int     ,",
            "filegroup     " + WholeNameType("SYB") + " )",
            "insert " + TempdbName(table),
            "select 'dbname'=b.name,",
            "'dbsize'= " + size + ",",
            "'device'=d.name, ",
            "'location'=d.phyname,",
            "'DevSize'=(d.high-d.low+1)/512, ",
            "'vdevno'=" + AseDeviceNumber(server, "d") + ", ",
            "s.segmap,'xx'",
            "from master.dbo.sysusages s, ",
            "master.dbo.sysdevices d,   ",
            "master.dbo.sysdatabases b ",
            "where " + AseDeviceJoin(server, "s", "d"),
            "and d.cntrltype = 0   ",
            "and s.dbid = b.dbid   ",
            "and b.dbid = db_id(" + SqlLiteral(server.typeCode, source) + ")",
            "order by b.name,s.lstart"};
}

std::vector<std::string> AseCopyLayoutLines(const DdlServer& server, const std::string& target,
                                            const std::vector<AseCopyFragment>& fragments, bool forLoad) {
    std::vector<std::string> lines;
    const std::string name = DdlName(server, target);
    bool alter = false, onList = false;
    for (size_t i = 0; i < fragments.size(); ++i) {
        const AseCopyFragment& f = fragments[i];
        const bool last = i + 1 == fragments.size();
        const long long next = last ? 0 : fragments[i + 1].segmap;
        const std::string entry = DdlName(server, f.device) + " = " + IntToStr(f.megabytes);
        if (i == 0) lines.push_back("Create Database " + name);
        if (alter) {
            lines.push_back(std::string("\t") + (f.segmap == 4 ? "Log On " : "On ") + entry);
            if (!last) {
                if (forLoad) lines.push_back("for load");
                lines.push_back("go");
                lines.push_back("Alter Database " + name);
            }
            continue;
        }
        if (f.segmap == 4) {
            lines.push_back("\tLog On " + entry + ",");
            continue;
        }
        lines.push_back((onList ? "\t " : "\tOn ") + entry + (next == 4 || last ? "" : ","));
        onList = true;
        if (next == 4 && !last) alter = true;
    }
    if (forLoad) lines.push_back("for load");
    lines.push_back("go");
    return lines;
}

Status ScriptDatabase(DdlHost& host, const AseDatabaseCopy& copy) {
    DdlRun run(host);
    return RunGenerator([&] {
        const std::string table = run.Work("temp_dev");
        WorkTables work(run, {table});
        work.Drop();
        run.Read(AseCopyWorkTableSql(run.server, table, copy.source), "", "layout of " + copy.source);
        DdlResult layout = run.Read(
            {"select sr,dbname,dbsizeinmb,logical_name,tsegmap from " + TempdbName(table) + " order by sr"},
            "", "layout of " + copy.source);
        std::vector<AseCopyFragment> fragments;
        for (const OdbcRow& row : AllRows(layout))
            fragments.push_back({CellInt(row, 2), CellTrim(row, 3), CellInt(row, 4)});
        run.Out(AseCopyLayoutLines(run.server, copy.target, fragments, copy.forLoad));
        DdlResult owner = run.Read(
            {"select suser_name(suid) from master..sysdatabases where name = " + SqlLiteral(run.server.typeCode, copy.source)},
            "", "owner of " + copy.source);
        std::string login;
        for (const OdbcRow& row : AllRows(owner)) login = CellTrim(row, 0);
        run.Out({"use " + run.Name(copy.target), "go"});
        if (!login.empty() && login != copy.creator)
            run.Out({"exec sp_changedbowner " + ProcArg(run.server.typeCode, login), "go"});
        ScriptDatabaseSegments(run, copy.source, copy.target);
        ScriptDatabaseOptions(run, copy.source, copy.target);
    });
}
