#include "agent/worker/createdatabase.h"

#include "common/client/clientcommand.h"
#include "common/session/servertype.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/databases.h"

namespace {

std::string RowField(const std::vector<std::string>& row, size_t i) { return i < row.size() ? row[i] : ""; }

// Names and file paths are kept whole: the create script is written from them.
std::vector<std::string> TempTable(const std::string& family, int slot) {
    const std::string name = WholeNameType(family) + " null,";
    return {"create table #temp_dev" + std::to_string(slot),
            "(srnum        numeric(5,0) identity,",
            "dbname        " + name,
            "dbsizeinmb    int     null,        ",
            "logical_name  " + name,
            "physical_name " + std::string(family == "SQL" ? "nvarchar(260)" : "varchar(512)") + " null,",
            "devsize       int null,            ",
            "devno         int null,            ",
            "tsegmap       int null    ,        ",
            "filegroup     " + WholeNameType(family) + " null )"};
}

}  // namespace

std::vector<std::string> CreateListingScript(const std::string& serverType, const std::string& db, int slot,
                                             const std::string& outputFile) {
    const std::string family = UpperCase(serverType.substr(0, 3));
    const std::string temp = "#temp_dev" + std::to_string(slot);
    std::vector<std::string> lines;
    if (family == "SYB") {
        // From ASE 15.0 every device's pages start at 0: fragments join their device by its number.
        const DdlServer server{"SYB", std::to_string(ServerTypeVersion(serverType)), ""};
        lines = TempTable(family, slot);
        // Sizes from the server's own page size, not an assumed 2 KB page.
        lines.insert(
            lines.end(),
            {"insert into " + temp, "select distinct 'dbname'=b.name,",
             "'dbsize'= s.size * @@maxpagesize / 1048576,", "'device'=d.name, ", "'location'=d.phyname,",
             "'DevSize'=(d.high-d.low+1)/512, ", "'vdevno'=" + AseDeviceNumber(server, "d") + ", ",
             "s.segmap,'xx'", "from master.dbo.sysusages s, ", "master.dbo.sysdevices d,   ",
             "master.dbo.sysdatabases b ", "where " + AseDeviceJoin(server, "s", "d"), "and d.cntrltype = 0   ", "and s.dbid = b.dbid   ",
             "and b.dbid = db_id(" + QuotedStr(db) + ")", "order by b.name,s.lstart",
             "select srnum,dbname,dbsizeinmb,logical_name,tsegmap from " + temp + " order by srnum", "go"});
    } else if (family == "SQL") {
        const std::string name = CatalogName(serverType, db);
        lines = TempTable(family, slot);
        // Maximum size and growth stay pages, with the file's status to tell a percentage.
        lines.insert(
            lines.end(),
            {"insert into " + temp, "select " + WholeNameSql("SQL", "d.name") + ",", "f.size * 8/1024,",
             WholeNameSql("SQL", "f.name") + ", ", "f.filename,", "f.maxsize, ", "f.growth,", "f.status,",
             WholeNameSql("SQL", "g.groupname"), "from master.dbo.sysdatabases d,",
             name + "..sysfiles f left outer join " + name + "..sysfilegroups g on f.groupid = g.groupid",
             "where d.name =" + QuotedStr(db),
             "select srnum,dbname,dbsizeinmb,logical_name,filegroup,devsize,devno,physical_name,tsegmap",
             "from " + temp + " order by srnum", "go"});
    } else if (family == "ORA") {
        lines = FrameClientScript({"select lf.group#,lf.member,round(l.bytes/1048576,0)",
                                   "from v$logfile lf, v$log l where lf.group# = l.group# order by 1;"},
                                  SqlPlusFraming(outputFile, "~", false));
    }
    return lines;
}

std::vector<std::string> AseCreateLines(const FieldRows& rows) {
    std::vector<std::string> lines;
    bool dataOpen = false, logOpen = false, logRun = false, override = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string>& cur = rows[i];
        const std::vector<std::string>& next = i + 1 < rows.size() ? rows[i + 1] : cur;
        const std::string device = RowField(cur, 3), size = RowField(cur, 2), map = RowField(cur, 4);
        // Once wanted, the override stays until it is written.
        if (RowField(next, 3) == device && !logRun)
            override = override || (RowField(next, 4) != map && RowField(next, 4) == "4");
        else
            override = override || map == "7";
        if (i == 0)
            lines.insert(lines.end(),
                         {"use master", "go", "create database " + CatalogName("SYB", RowField(cur, 1))});
        if (map != "4") {
            lines.push_back((dataOpen ? "\t," : "\ton ") + device + " = " + size);
            dataOpen = true;
        } else {
            lines.push_back((logOpen ? "\t," : "\tlog on ") + device + " = " + size);
            logOpen = true;
            if (RowField(next, 4) == "4") logRun = true;
        }
        if (logRun && i + 1 < rows.size()) {
            if (override) lines.push_back("\twith override");
            override = false;
            lines.push_back("go");
            if (RowField(next, 1) == RowField(cur, 1)) {
                lines.push_back("alter database " + CatalogName("SYB", RowField(cur, 1)));
                dataOpen = logOpen = false;
            }
        }
    }
    if (override) lines.push_back("\twith override");
    return lines;
}

std::string AseSegmentSql(const std::string& serverType, const std::string& db) {
    // The explorer's read: from ASE 15.0 each device's pages start at 0, so only the device number
    // tells a fragment's device.
    const DdlServer server{"SYB", std::to_string(ServerTypeVersion(serverType)), ""};
    std::string sql;
    for (const std::string& line : AseSegmentDevicesSql(server, db, CatalogName("SYB", db)))
        sql += (sql.empty() ? "" : "\n") + line;
    return sql;
}

std::vector<std::string> AseSegmentLines(const CatalogRows& rows, const std::string& db) {
    std::vector<std::string> lines;
    std::string previous;
    for (const std::vector<std::string>& row : rows) {
        const std::string segment = Trim(RowField(row, 0)), device = Trim(RowField(row, 1));
        const std::string args = " " + QuotedStr(segment) + "," + QuotedStr(db) + "," + QuotedStr(device);
        if (segment != previous) {
            previous = segment;
            lines.push_back("exec sp_addsegment" + args);
        } else {
            lines.push_back("exec sp_extendsegment" + args);
        }
        lines.push_back("go");
    }
    return lines;
}

std::vector<std::string> SqlServerCreateLines(const FieldRows& rows) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string>& r = rows[i];
        const std::string size = RowField(r, 2), group = RowField(r, 4);
        if (i == 0)
            lines.insert(lines.end(),
                         {"use master", "go", "create database " + CatalogName("SQL", RowField(r, 1))});
        if (!group.empty() && UpperCase(group) != "NULL")
            lines.push_back("on " + group);
        else if (size != "0")
            lines.push_back("log on ");
        if (size == "0") continue;
        lines.insert(lines.end(), {"(", "NAME=" + QuotedStr(RowField(r, 3)) + ",",
                                   "FILENAME=" + QuotedStr(RowField(r, 7)) + ",", "SIZE=" + size + "MB,"});
        const long long maxPages = CatalogNumber(RowField(r, 5)), growth = CatalogNumber(RowField(r, 6)), status = CatalogNumber(RowField(r, 8));
        if (maxPages == 0) {
            // A file that may not grow.
            lines.push_back("FILEGROWTH=0)");
            continue;
        }
        lines.push_back(maxPages < 0 ? "MAXSIZE=UNLIMITED,"
                                     : "MAXSIZE=" + std::to_string(maxPages * 8 / 1024) + "MB,");
        lines.push_back((status & 0x100000) ? "FILEGROWTH=" + std::to_string(growth) + "%)"
                                            : "FILEGROWTH=" + std::to_string(growth * 8 / 1024) + "MB)");
    }
    return lines;
}

OracleLogGroups OracleLogLines(const FieldRows& rows, const std::string& server) {
    OracleLogGroups g;
    long long previous = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string>& r = rows[i];
        if (i == 0) g.lines.insert(g.lines.end(), {"CREATE DATABASE " + server, "LOGFILE"});
        const long long group = CatalogNumber(RowField(r, 0));
        const std::string member = StringReplace(RowField(r, 1), "'", "''", ReplaceAll);
        if (group == previous) {
            g.pending += "','" + member;
        } else {
            if (previous > 0) g.lines.push_back(g.pending + "') SIZE " + std::to_string(g.size) + "M,");
            g.pending = "GROUP " + std::to_string(group) + " ('" + member;
            previous = group;
        }
        g.size = CatalogNumber(RowField(r, 2));
    }
    return g;
}

CatalogScript OracleSettingLines(const OracleLogGroups& groups, const CatalogQuery& query) {
    CatalogScript script;
    script.lines.push_back(groups.pending + "') SIZE " + std::to_string(groups.size) + "M");
    script.lines.insert(script.lines.end(), {"maxlogfiles 5", "maxlogmembers 5", "maxloghistory 1",
                                             "maxdatafiles 100", "maxinstances 1"});
    CatalogRows rows;
    auto ask = [&](const std::string& sql) { return AskCatalog(query, sql, rows, script); };
    // Oracle statements go without their ";".
    if (!ask("select parameter,value from v$nls_parameters \nwhere parameter in "
             "('NLS_CHARACTERSET','NLS_NCHAR_CHARACTERSET')\norder by 1"))
        return script;
    for (const auto& r : rows)
        script.lines.push_back(
            (Trim(RowField(r, 0)) == "NLS_CHARACTERSET" ? "character set " : "national character set ") +
            Trim(RowField(r, 1)));
    struct Clause {
        std::string sql, first, later;
        bool named;
    };
    const std::vector<Clause> clauses = {
        {"select file_name,round(bytes/1048576,0),autoextensible,maxbytes,\nincrement_by from "
         "dba_data_files "
         "where tablespace_name = 'SYSTEM'",
         "DATAFILE '", "   ,'", false},
        {"select distinct df.file_name,round(df.bytes/1048576,0),df.autoextensible,df.bytes "
         "\n,df.increment_by,"
         "due.tablespace_name\nfrom dba_data_files df, dba_undo_extents due where df.tablespace_name = "
         "due.tablespace_name",
         "UNDO TABLESPACE ", ",'", true},
        {"select file_name,round(bytes/1048576,0),autoextensible,maxbytes,\nincrement_by,tablespace_name "
         "from "
         "dba_temp_files where file_id = 1",
         "DEFAULT TEMPORARY TABLESPACE ", ",'", true},
    };
    for (size_t c = 0; c < clauses.size(); ++c) {
        if (!ask(clauses[c].sql)) return script;
        std::string clause;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            const std::string file = StringReplace(Trim(RowField(r, 0)), "'", "''", ReplaceAll);
            const std::string part = "' SIZE " + Trim(RowField(r, 1)) + "M reuse";
            if (i == 0) {
                clause = clauses[c].first;
                if (clauses[c].named) clause += Trim(RowField(r, 5)) + (c == 1 ? " DATAFILE '" : " TEMPFILE '");
                clause += file + part;
            } else {
                clause += clauses[c].later + file + part;
            }
            clause +=
                Trim(RowField(r, 2)) == "YES" ? " AUTOEXTEND ON NEXT XXX MAXSIZE UNLIMITED " : " AUTOEXTEND OFF ";
        }
        script.lines.push_back(clause);
    }
    return script;
}
