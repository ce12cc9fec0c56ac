#include "schema/orausers.h"

#include <cctype>

#include "platform/text/strings.h"
#include "schema/logins.h"
#include "schema/oratable.h"

namespace {

// Users, roles, profiles and tablespaces: quoted when their case or characters need it, but bare
// when they read like a keyword (CONNECT, RESOURCE, DEFAULT), where the statements take them so.
std::string Name(const std::string& name) {
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name)
        plain = plain && (std::isupper(static_cast<unsigned char>(c)) ||
                          std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#');
    return plain ? name : OraQualified("", name);
}

// A row's cells as text, a NULL as empty.
std::vector<std::string> TextCells(const OdbcRow& row) {
    std::vector<std::string> text;
    for (size_t i = 0; i < row.size(); ++i) text.push_back(Cell(row, i));
    return text;
}

bool ListNames(DdlHost& host, const std::string& mode, const std::vector<OdbcRow>& rows) {
    if (mode != "SHOW") return false;
    std::vector<std::string> names;
    for (const OdbcRow& row : rows)
        if (!CellRight(row, 0).empty()) names.push_back(CellRight(row, 0));
    if (!names.empty()) host.ShowNames(names);
    return true;
}

// Statements separated by "/"; the schema window's form closes the last one too, the explorer does
// that itself.
void WriteStatements(DdlRun& run, const std::vector<std::vector<std::string>>& statements) {
    for (size_t i = 0; i < statements.size(); ++i) {
        if (i > 0) run.Out("/");
        run.Out(statements[i]);
    }
    if (!statements.empty()) OraEndStatement(run);
}

}  // namespace

std::vector<std::string> OraUsersSql(const std::string& name, const std::string& mode, int version) {
    std::vector<std::string> sql;
    if (mode == "SHOW")
        sql = {"select username", "from dba_users"};
    else
        sql = {"select username,account_status,default_tablespace,",
               "temporary_tablespace,profile,password" +
                   std::string(OraUsersHaveExternalName(version) ? ",external_name" : ""),
               "from dba_users"};
    if (name != "ALL" && mode != "SHOW") sql.push_back("where username = " + QuotedStr(name));
    sql.push_back("order by 1");
    return sql;
}

std::vector<std::string> OraQuotasSql(const std::string& user, int version) {
    std::vector<std::string> sql = {"select tablespace_name,max_bytes", "from dba_ts_quotas",
                                    "where username = " + QuotedStr(user)};
    if (const std::string live = OraLiveQuotasCondition(version, "dropped", false); !live.empty())
        sql.push_back(live);
    sql.push_back("order by 1");
    return sql;
}

std::vector<OraHeldGrant> OraGranteeGrants(const std::vector<OdbcRow>& rows) {
    std::vector<OraHeldGrant> grants;
    for (const OdbcRow& row : rows)
        grants.push_back({CellTrim(row, 0) == "ROLE", CellRight(row, 1), CellTrim(row, 2) == "YES",
                          CellTrim(row, 3) == "YES"});
    return grants;
}

OraRoleIdentity OraRoleIdentityOf(const OdbcRow& row) { return OraRoleIdentityFromText(TextCells(row)); }

std::vector<std::string> OraTablespacesSql(const std::string& name, const std::string& mode) {
    std::vector<std::string> sql = {"select tablespace_name,contents", "from dba_tablespaces"};
    if (name != "ALL" && mode != "SHOW") sql.push_back("where tablespace_name = " + QuotedStr(name));
    sql.push_back("order by 1");
    return sql;
}

std::vector<std::string> OraTablespaceFilesSql(const std::string& name, int version) {
    // Each release's dictionary as it is (0: the newest). A bigfile tablespace came with 10g, a block
    // size of its own and segment space management with 9i: before, every tablespace has the
    // database's block size, a parameter.
    const bool v9 = version == 0 || version >= 90, v10 = version == 0 || version >= 100;
    const std::string bigfile = v10 ? "t.bigfile" : "'NO'";
    const std::string blockSize =
        v9 ? "t.block_size"
           : "(select to_number(p.value) from v$parameter p where p.name = 'db_block_size')";
    const std::string standard =
        v9 ? "(select s.block_size from dba_tablespaces s where s.tablespace_name = 'SYSTEM')" : blockSize;
    const std::string segments = v9 ? "t.segment_space_management" : "null";
    // Tablespace encryption came with 11g; its algorithm is the instance's to tell.
    const std::string encryption =
        version == 0 || version >= 110
            ? ",t.encrypted,(select e.encryptionalg from v$encrypted_tablespaces e, v$tablespace v where "
              "e.ts# = v.ts# and v.name = t.tablespace_name)"
            : ",'NO',null";
    // An undo tablespace's retention guarantee came with 10g.
    const std::string retention = v10 ? ",t.retention" : ",'NOT APPLY'";
    std::vector<std::string> sql;
    for (const char* kind : {"P", "T"}) {
        if (!sql.empty()) sql.push_back("union all");
        sql.insert(
            sql.end(),
            {"select t.tablespace_name,t.status,t.logging,t.extent_management,t.allocation_type,",
             "nvl(t.initial_extent,0),nvl(t.next_extent,0),nvl(t.min_extents,0),nvl(t.max_extents,0),",
             "nvl(t.pct_increase,0),t.contents,d.file_name,d.bytes,d.autoextensible,'" + std::string(kind) +
                 "',",
             "nvl(d.maxbytes,0)," + segments + ",(" + blockSize + "*d.increment_by),d.file_id,",
             bigfile + "," + blockSize + "," + standard + encryption + retention,
             std::string("from dba_tablespaces t, ") +
                 (kind[0] == 'P' ? "dba_data_files d" : "dba_temp_files d"),
             "where t.tablespace_name = d.tablespace_name", "and t.tablespace_name = " + QuotedStr(name)});
    }
    sql.push_back("order by 15,19");
    return sql;
}

std::string OraRelocatedFileName(const std::string& fileName, const std::string& location) {
    const size_t slash = fileName.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const bool windows = fileName.find('\\') != std::string::npos;
    return location + (windows ? "\\" : "/") + base;
}

bool OraUnlimitedFileSize(long long maxBytes, long long blockSize, bool bigfile) {
    // A smallfile holds at most 4194303 blocks, a bigfile 4294967295; the dictionary shows an
    // UNLIMITED file a block or two short of that.
    const long long blocks = bigfile ? 4294967293LL : 4194302LL;
    return blockSize > 0 && maxBytes >= blockSize * blocks;
}

static std::vector<std::string> TablespaceLines(DdlForm form, const std::vector<OdbcRow>& files,
                                                const OraTablespaceCopy* copy);

std::vector<std::string> OraTablespaceLines(DdlForm form, const std::vector<OdbcRow>& files) {
    return TablespaceLines(form, files, nullptr);
}

std::vector<std::string> OraTablespaceLines(const OraTablespaceCopy& copy,
                                            const std::vector<OdbcRow>& files) {
    return TablespaceLines(DdlForm::Explorer, files, &copy);
}

static std::vector<std::string> TablespaceLines(DdlForm form, const std::vector<OdbcRow>& files,
                                                const OraTablespaceCopy* copy) {
    std::vector<std::string> lines;
    if (files.empty()) return lines;
    const bool schema = form == DdlForm::Schema;
    // The explorer writes sizes in megabytes where they are whole, the schema window in kilobytes.
    auto size = [&](long long bytes) {
        return schema ? std::to_string(bytes / 1024) + "K" : OraSizeText(bytes);
    };
    const OdbcRow& last = files.back();
    const bool temporary = CellTrim(last, 14) == "T";
    const bool undo = CellTrim(last, 10) == "UNDO";
    const std::string kind = undo ? "UNDO" : temporary ? "TEMPORARY " : "";
    const std::string fileWord = temporary ? "TEMPFILE" : "DATAFILE";
    // A bigfile tablespace's one file may be larger than a smallfile one may hold (ORA-01144).
    const bool bigfile = CellTrim(last, 19) == "YES";
    lines.push_back("CREATE " + std::string(bigfile ? "BIGFILE " : "") + kind + " TABLESPACE " +
                    Name(CellRight(last, 0)));
    for (size_t n = 0; n < files.size(); ++n) {
        const OdbcRow& file = files[n];
        const std::string word = n == 0 ? fileWord : "    ";
        const bool leading = copy && copy->separatorFirst;
        const std::string separator = leading || n + 1 == files.size() ? " " : " ,";
        const std::string fileName =
            copy ? OraRelocatedFileName(CellRight(file, 11), copy->location) : CellRight(file, 11);
        std::string line = (leading ? (n == 0 ? " " : " ,") : "") + word + " " + QuotedStr(fileName) +
                           " SIZE " + size(CellInt(file, 12)) + " AUTOEXTEND ";
        if (CellTrim(file, 13) == "NO") {
            line += " OFF ";
        } else {
            // The file's own maximum; the dictionary shows 0 for none, and the largest file the
            // block size allows for UNLIMITED.
            const long long max = CellInt(file, 15);
            const bool unlimited = max <= 0 || OraUnlimitedFileSize(max, CellInt(last, 20), bigfile);
            line += std::string(" ON ") + " NEXT " + std::to_string(CellInt(file, 17) / 1024) +
                    "K MAXSIZE " + (unlimited ? " UNLIMITED " : size(max));
        }
        lines.push_back(line + separator);
    }
    const std::string management = CellTrim(last, 3);
    const bool local = management == "LOCAL";
    const long long next = CellInt(last, 6);
    const bool dataFiles = !temporary;
    if (local && CellTrim(last, 4) == "UNIFORM")
        lines.push_back("EXTENT MANAGEMENT LOCAL UNIFORM SIZE " + std::to_string(next / 1024) + "K");
    else if (local)
        lines.push_back("EXTENT MANAGEMENT LOCAL AUTOALLOCATE ");
    else
        lines.push_back("EXTENT MANAGEMENT " + management);
    // A block size other than the database's is the tablespace's own: without it the copy takes the
    // default, unsaid. Temporary and undo tablespaces have the database's.
    const long long blockSize = CellInt(last, 20), standard = CellInt(last, 21);
    if (!temporary && !undo && blockSize > 0 && standard > 0 && blockSize != standard)
        lines.push_back("BLOCKSIZE " + std::to_string(blockSize / 1024) + "K");
    // An encrypted tablespace stays one, with its algorithm: without it the copy holds its data in clear.
    // Temporary and undo tablespaces are not created encrypted.
    const bool encrypted = CellTrim(last, 22) == "YES" && !temporary && !undo;
    if (encrypted)
        lines.push_back("ENCRYPTION" + (CellTrim(last, 23).empty()
                                            ? std::string()
                                            : " USING " + QuotedStr(CellTrim(last, 23))));
    // A locally managed tablespace takes no DEFAULT STORAGE (ORA-25143) but the encryption's.
    std::vector<std::string> storage;
    if (encrypted && !(dataFiles && next != 0 && !local)) storage = {"DEFAULT STORAGE(ENCRYPT)"};
    if (dataFiles && next != 0 && !local) {
        storage = {"DEFAULT STORAGE ( " + std::string(encrypted ? "ENCRYPT " : "") + "INITIAL " +
                       std::to_string(CellInt(last, 5) / 1024) + "K",
                   "                  NEXT " + std::to_string(next / 1024) + "K",
                   "                  MINEXTENTS " + CellTrim(last, 7)};
        if (CellInt(last, 8) != 0) storage.push_back("                  MAXEXTENTS " + CellTrim(last, 8));
        storage.push_back("                  PCTINCREASE " + CellTrim(last, 9) + " )");
    }
    const bool contents = dataFiles && !undo && next != 0;
    const bool attributes = dataFiles && !undo;
    if (schema) {
        if (attributes) lines.push_back(CellTrim(last, 2));
        lines.insert(lines.end(), storage.begin(), storage.end());
        if (attributes) lines.push_back(CellTrim(last, 1));
        if (contents) lines.push_back(CellTrim(last, 10));
    } else {
        lines.insert(lines.end(), storage.begin(), storage.end());
        if (contents) lines.push_back(CellTrim(last, 10));
        if (attributes) {
            lines.push_back(CellTrim(last, 2));
            lines.push_back(CellTrim(last, 1));
        }
    }
    // An undo tablespace that keeps unexpired undo even when work needs the room keeps doing so.
    if (undo && CellTrim(last, 24) == "GUARANTEE") lines.push_back("RETENTION GUARANTEE");
    // Temporary and undo tablespaces take no segment space management, nor does any before 9i.
    if (!undo && !temporary && !CellTrim(last, 16).empty())
        lines.push_back("SEGMENT SPACE MANAGEMENT " + CellTrim(last, 16));
    if (copy && copy->closingSemicolon) lines.push_back(";");
    return lines;
}

Status ScriptOraTablespace(DdlHost& host, const std::string& name) {
    DdlRun run(host);
    return RunGenerator([&] {
        const std::vector<OdbcRow> files =
            AllRows(run.Read(OraTablespaceFilesSql(name, run.server.Version()), "", "files of tablespace " + name));
        if (files.empty()) return;
        run.Out(OraTablespaceLines(run.settings.form, files));
        OraEndStatement(run);
        run.EndObject("", name);
    });
}

Status ScriptOraTablespaces(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlSelection sel = host.Selection();
        const std::vector<OdbcRow> rows =
            AllRows(run.Read(OraTablespacesSql(sel.name, sel.mode), "", "tablespaces"));
        if (ListNames(host, sel.mode, rows)) return;
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string name = CellRight(rows[i], 0);
            if (sel.mode == "DROP") {
                run.Out("DROP TABLESPACE " + Name(name) + " INCLUDING CONTENTS AND DATAFILES;");
            } else if (sel.mode == "CREATE") {
                Status status = ScriptOraTablespace(host, name);
                if (!status.ok() && run.settings.stopOnFailedRead) throw DdlStop{status};
            }
        }
    });
}

namespace {

// GRANT statements of the roles, then for a user its DEFAULT ROLE statement where its setting is not
// ALL, then the privileges; WITH ADMIN OPTION where held so.
void AddGrantStatements(std::vector<std::vector<std::string>>& statements, const std::string& grantee,
                        bool user, const std::vector<OraHeldGrant>& grants) {
    const std::string name = Name(grantee);
    for (bool roles : {true, false}) {
        for (const OraHeldGrant& g : grants)
            if (g.role == roles)
                statements.push_back({"GRANT " + (g.role ? Name(g.name) : g.name) + " TO " + name +
                                      (g.admin ? " WITH ADMIN OPTION" : "")});
        if (!roles || !user) continue;
        if (const auto defaults = OraDefaultRoles(grants)) {
            std::string list;
            for (const std::string& r : *defaults) list += (list.empty() ? "" : ",") + Name(r);
            statements.push_back(
                {"ALTER USER " + name + " DEFAULT ROLE " + (list.empty() ? "NONE" : list)});
        }
    }
}

}  // namespace

OraUserReads OraUserReadsSql(const std::string& user, int version) {
    return {OraQuotasSql(user, version), OraGranteeGrantsSql(user, version),
            OraObjectGrantsSql(user, version), OraColumnGrantsSql(user, version)};
}

std::vector<std::vector<std::string>> OraUserStatements(DdlForm form, const OdbcRow& row,
                                                        const OraUserDetails& details,
                                                        const std::string& placeholder) {
    const bool schema = form == DdlForm::Schema;
    const std::string user = CellRight(row, 0);
    const std::string name = Name(user);
    std::vector<std::string> create = {
        "CREATE USER " + name + " " + OraIdentifiedClause(Cell(row, 5), Cell(row, 6), placeholder) +
            (schema ? " " : ""),
        "DEFAULT TABLESPACE " + Name(CellRight(row, 2)), "TEMPORARY TABLESPACE " + Name(CellRight(row, 3))};
    for (const OdbcRow& quota : details.quotas)
        if (!CellRight(quota, 0).empty())
            create.push_back("QUOTA " + OraQuotaText(CellInt(quota, 1)) + " ON " +
                             Name(CellRight(quota, 0)));
    create.push_back("PROFILE " + Name(CellRight(row, 4)));
    // The account as the dictionary holds it: an expired password stays expired, an open account
    // whatever its password's state stays open.
    for (const std::string& line : OraAccountLines(CellTrim(row, 1), Cell(row, 5))) create.push_back(line);
    std::vector<std::vector<std::string>> statements = {create};
    // Roles and privileges with their admin options, and the default roles as the user holds them.
    AddGrantStatements(statements, user, true, OraGranteeGrants(details.grants));
    // What other users granted it, as every writer of a user gives it again.
    for (const OdbcRow& grant : details.objectPrivileges)
        statements.push_back({OraObjectGrantStatement(TextCells(grant), name)});
    for (const OdbcRow& grant : details.columnPrivileges)
        statements.push_back({OraColumnGrantStatement(TextCells(grant), name)});
    return statements;
}

namespace {

void ScriptRole(DdlRun& run, const std::string& role) {
    const int version = run.server.Version();
    const std::vector<OdbcRow> roles = AllRows(run.Read(OraRoleSql(role, version), "", "role " + role));
    if (roles.empty()) return;
    // Identified as it is; the dictionary keeps no password, the placeholder stands for it.
    const OraRoleIdentity identity = OraRoleIdentityOf(roles[0]);
    const std::string clause = OraRoleIdentifiedClause(identity, Name(ReadPlaceholders().link));
    const std::string head = "CREATE ROLE " + Name(role) + " " + clause;
    std::vector<std::vector<std::string>> statements;
    if (clause.empty())
        run.Unread({head}, "role " + role,
                   "identified " + identity.kind + ", which no statement here gives");
    else
        statements.push_back({head});
    // The roles granted to the role as well as its privileges, each with its admin option.
    AddGrantStatements(statements, role, false,
                       OraGranteeGrants(AllRows(
                           run.Read(OraGranteeGrantsSql(role, version), "", "privileges of " + role))));
    WriteStatements(run, statements);
}

void ScriptUser(DdlRun& run, const OdbcRow& row) {
    const std::string user = CellRight(row, 0);
    const OraUserReads reads = OraUserReadsSql(user, run.server.Version());
    OraUserDetails details;
    details.quotas = AllRows(run.Read(reads.quotas, "", "quotas of " + user));
    details.grants = AllRows(run.Read(reads.grants, "", "privileges of " + user));
    details.objectPrivileges =
        AllRows(run.Read(reads.objectPrivileges, "", "object privileges of " + user));
    details.columnPrivileges =
        AllRows(run.Read(reads.columnPrivileges, "", "column privileges of " + user));
    WriteStatements(run, OraUserStatements(run.settings.form, row, details, ReadPlaceholders().link));
}

}  // namespace

Status ScriptOraUser(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlSelection sel = host.Selection();
        if (sel.kind == "ROLE") {
            if (sel.mode == "CREATE") ScriptRole(run, Trim(sel.name));
            return;
        }
        const std::vector<OdbcRow> rows =
            AllRows(run.Read(OraUsersSql(sel.name, sel.mode, run.server.Version()), "", "users"));
        if (ListNames(host, sel.mode, rows)) return;
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string user = CellRight(rows[i], 0);
            if (sel.mode == "DROP") {
                run.Out("DROP USER " + Name(user) + " CASCADE;");
                run.EndObject("", user);
            } else if (sel.mode == "CREATE") {
                ScriptUser(run, rows[i]);
                run.EndObject("", user, true);
            }
        }
    });
}
