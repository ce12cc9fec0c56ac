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

std::vector<std::string> OraQuotasSql(const std::string& user) {
    return {"select tablespace_name,max_bytes", "from dba_ts_quotas", "where username = " + QuotedStr(user),
            "order by 1"};
}

std::vector<OraHeldGrant> OraGranteeGrants(const std::vector<OdbcRow>& rows) {
    std::vector<OraHeldGrant> grants;
    for (const OdbcRow& row : rows)
        grants.push_back({CellTrim(row, 0) == "ROLE", CellRight(row, 1), CellTrim(row, 2) == "YES",
                          CellTrim(row, 3) == "YES"});
    return grants;
}

std::vector<std::string> OraObjectPrivsSql(const std::string& grantee, int version) {
    return {version >= 90 ? "select owner,table_name,privilege,grantable"
                          : "select owner,table_name,privilege,gr",
            "from dba_tab_privs", "where grantee = " + QuotedStr(grantee), "order by 1,2,3"};
}

std::vector<std::string> OraRolesSql(const std::string& role) {
    return {"select role,password_required", "from dba_roles", "where role = " + QuotedStr(role)};
}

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

void ScriptRole(DdlRun& run, const std::string& role) {
    const int version = run.server.Version();
    const std::vector<OdbcRow> roles = AllRows(run.Read(OraRolesSql(role), "", "role " + role));
    if (roles.empty()) return;
    const std::string required = CellTrim(roles[0], 1);
    std::string head = "CREATE ROLE " + Name(role);
    if (required == "NO")
        head += " NOT IDENTIFIED";
    else if (required == "EXTERNAL")
        head += " IDENTIFIED EXTERNALLY";
    else if (required == "GLOBAL")
        head += " IDENTIFIED GLOBALLY";
    else
        // The dictionary keeps no password: the placeholder stands for it.
        head += " IDENTIFIED BY " + Name(ReadPlaceholders().link);
    std::vector<std::vector<std::string>> statements = {{head}};
    // The roles granted to the role as well as its privileges, each with its admin option.
    AddGrantStatements(statements, role, false,
                       OraGranteeGrants(AllRows(
                           run.Read(OraGranteeGrantsSql(role, version), "", "privileges of " + role))));
    WriteStatements(run, statements);
}

void ScriptUser(DdlRun& run, const OdbcRow& row) {
    const bool schema = run.settings.form == DdlForm::Schema;
    const int version = run.server.Version();
    const std::string user = CellRight(row, 0);
    const std::string name = Name(user);
    std::vector<std::string> create = {
        "CREATE USER " + name + " " +
            OraIdentifiedClause(Cell(row, 5), Cell(row, 6), ReadPlaceholders().link) + (schema ? " " : ""),
        "DEFAULT TABLESPACE " + Name(CellRight(row, 2)), "TEMPORARY TABLESPACE " + Name(CellRight(row, 3))};
    for (const OdbcRow& quota : AllRows(run.Read(OraQuotasSql(user), "", "quotas of " + user)))
        if (!CellRight(quota, 0).empty())
            create.push_back("QUOTA " + OraQuotaText(CellInt(quota, 1)) + " ON " +
                             Name(CellRight(quota, 0)));
    create.push_back("PROFILE " + Name(CellRight(row, 4)));
    // The account as the dictionary holds it: an expired password stays expired, an open account
    // whatever its password's state stays open.
    for (const std::string& line : OraAccountLines(CellTrim(row, 1), Cell(row, 5))) create.push_back(line);
    std::vector<std::vector<std::string>> statements = {create};
    // Roles and privileges with their admin options, and the default roles as the user holds them.
    AddGrantStatements(statements, user, true,
                       OraGranteeGrants(AllRows(
                           run.Read(OraGranteeGrantsSql(user, version), "", "privileges of " + user))));
    for (const OdbcRow& priv : AllRows(
             run.Read(OraObjectPrivsSql(user, schema ? 90 : version), "", "object privileges of " + user)))
        statements.push_back({"GRANT " + CellTrim(priv, 2) + " ON " +
                              OraQualified(CellRight(priv, 0), CellRight(priv, 1)) + " TO " + name});
    WriteStatements(run, statements);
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
