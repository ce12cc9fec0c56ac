#include "admin/ase/asepermissions.h"

#include "admin/common/adminlist.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

using Lines = std::vector<std::string>;

std::string TypeLine(const std::string& type, bool trimColumn) {
    const std::string column = trimColumn ? Trim(type) : type;
    if (type == "Table" || column == "Column") return "and o.type = 'U'";
    if (type == "View") return "and o.type = 'V'";
    if (type == "Procedure") return "and o.type = 'P'";
    return "";
}

void AddTypeLine(Lines& s, const std::string& type, bool trimColumn) {
    const std::string line = TypeLine(type, trimColumn);
    if (!line.empty()) s.push_back(line);
}

Lines GrantSelect(const AsePermissionFilter& f, const std::string& table) {
    Lines s = {"--perqry",
               "select convert(char(5),o.type) ObjType,convert(char(3),p.protecttype) WithGrantOption,",
               "'ColumnName'=" + WholeNameSql("SYB", "'XXX'") + ",",
               "'grantor'=" + WholeNameSql("SYB", "user_name(p.grantor)") + ",",
               "'grantedto'=" + WholeNameSql("SYB", "user_name(p.uid)") +
                   ",convert(char(30),v.name) PermType,p.action," + "p.id,p.uid,",
               "'ToWhom'=" + WholeNameSql("SYB", "user_name(p.uid)") +
                   ",'ObjName'=" + WholeNameSql("SYB", "object_name(p.id)"),
               "into " + table, "from sysprotects p,sysobjects o,master..spt_values v", "where 1=1",
               "and p.id = o.id ", "and v.type = 'T' and p.action = v.number ",
               // Revoke rows (protecttype 2) are no grants.
               "and p.protecttype in (0,1)", "and user_name(o.uid) =" + QuotedStr(f.owner)};
    AddTypeLine(s, f.objectType, true);
    return s;
}

void AddColumnSelect(Lines& s, const AsePermissionFilter& f, const std::string& table) {
    s.insert(s.end(),
             {"--permcolqry",
              "select 'tgrantor'=" + WholeNameSql("SYB", "user_name(o.uid)") + ",'taction'=p.action," +
                  "'tgrantedto'=" + WholeNameSql("SYB", "user_name(p.uid)") + ",",
              "'tColumnName' = " + WholeNameSql("SYB", "col_name(p.id,v.number)") + ",o.name"});
    s.push_back("into " + table);
    for (const char* l : {"from sysprotects p,sysobjects o,master..spt_values v", "where 1=1",
                          "and p.id = o.id ", "and v.type = 'P'", "and p.protecttype in (0,1)"})
        s.emplace_back(l);
    s.push_back("and user_name(o.uid)  =" + QuotedStr(f.owner));
    s.push_back("and convert(tinyint,substring(p.columns,v.low,1)) & v.high != 0 ");
    s.push_back("and v.number != 0 ");
    AddTypeLine(s, f.objectType, false);
}

Lines Conditions(AseGetCase c, const AsePermissionFilter& f) {
    Lines s;
    switch (c) {
        case AseGetCase::ObjectGrants:
            if (f.object != "ALL") s.push_back("and object_name(p.id)=" + QuotedStr(f.object));
            s.push_back("and p.uid = user_id(" + QuotedStr(f.grantee) + ")");
            break;
        case AseGetCase::ObjectReport:
            if (f.object != "ALL") s.push_back("and object_name(p.id) = " + QuotedStr(f.object));
            s.push_back("and user_name(o.uid) =" + QuotedStr(f.owner));
            break;
        case AseGetCase::OwnerReport:
            s.push_back("and user_name(o.uid) =" + QuotedStr(f.owner));
            break;
        case AseGetCase::GranteeReport:
            s.push_back("and user_name(p.uid)=" + QuotedStr(f.grantee));
            s.push_back("and user_name(o.uid) =" + QuotedStr(f.owner));
            break;
        case AseGetCase::ColumnReport:
            if (!f.grantee.empty()) s.push_back("and user_name(p.uid)=" + QuotedStr(f.grantee));
            if (!f.owner.empty()) s.push_back("and user_name(o.uid)=" + QuotedStr(f.owner));
            if (!f.object.empty()) s.push_back("and object_name(p.id)=" + QuotedStr(f.object));
            break;
        case AseGetCase::None:
            break;
    }
    return s;
}

}  // namespace

AseGetCase ChooseGetCase(const AsePermissionFilter& f) {
    if (f.objectType == "Column") return AseGetCase::ColumnReport;
    if (!f.object.empty() && !f.grantee.empty()) return AseGetCase::ObjectGrants;
    if (!f.object.empty()) return AseGetCase::ObjectReport;
    if (f.grantee.empty()) return AseGetCase::OwnerReport;
    if (!f.owner.empty()) return AseGetCase::GranteeReport;
    return AseGetCase::None;
}

std::vector<std::string> AsePermissionQuerySql(AseGetCase c, const AsePermissionFilter& f,
                                               const AseReportWorkTables& work) {
    if (c == AseGetCase::None) return {};
    const std::string t = "tempdb.." + work.grants, t1 = "tempdb.." + work.columns;
    const Lines cond = Conditions(c, f);
    Lines s;
    if (c == AseGetCase::ColumnReport) {
        s = {"select convert(char(5),o.type) ObjType,convert(char(3),p.protecttype) WithGrantOption,",
             "'columnname'=object_name(p.columns),",
             "'grantor'=" + WholeNameSql("SYB", "user_name(p.grantor)") + ",",
             "'grantedto'=" + WholeNameSql("SYB", "user_name(p.uid)") +
                 ",v.name PermType,p.action,p.id,p.uid,",
             "'ToWhom'=user_name(p.uid),'ObjName'=object_name(p.id)",
             "into " + t,
             "from sysprotects p,sysobjects o,master..spt_values v",
             "where 1=2"};
    } else {
        s = GrantSelect(f, t);
        s.insert(s.end(), cond.begin(), cond.end());
    }
    AddColumnSelect(s, f, t1);
    s.insert(s.end(), cond.begin(), cond.end());
    return s;
}

std::vector<std::string> AsePermissionUpdateSql(const AseReportWorkTables& work) {
    const std::string t = "tempdb.." + work.grants, t1 = "tempdb.." + work.columns;
    return {"--perqryU", "update " + t + " set ColumnName = tColumnName", "from " + t + "," + t1,
            // A column grant belongs to its own object only.
            "where grantor = tgrantor and action = taction",
            "and grantedto = tgrantedto and ObjName = name", "update " + t + " set ToWhom = 'USER'",
            "update " + t + " set ToWhom = 'ROLE'", "where uid in (select lrid from sysroles)",
            "update " + t + " set ToWhom = 'GROUP'", "from sysroles r," + t + " t",
            "where t.uid between 16384 and 1048576",
            "and not exists (select * from sysroles r where t.uid = r.lrid)",
            "update " + t + " set ColumnName = ''", "where ColumnName = 'XXX'",
            "update " + t + " set ToWhom = 'GROUP'", "where uid = 0",
            "update " + t + " set ObjType= 'Table' where ObjType='U'",
            "update " + t + " set ObjType= 'View' where ObjType='V'",
            "update " + t + " set ObjType= 'Procedure' where ObjType='P'",
            "update " + t + " set PermType = v.name ",
            "from master..spt_values v where v.number = action and v.type ='T'",
            "update " + t + " set WithGrantOption= 'YES' where WithGrantOption = '0'",
            "update " + t + " set WithGrantOption= 'NO' where WithGrantOption = '1'"};
}

std::vector<std::string> AsePermissionReportSql(const AseReportWorkTables& work) {
    return {"select ObjType,'Permission'=SubString(t.PermType,1,15),'ObjectName'=t.ObjName,",
            "'Column'=tColumnName,t.WithGrantOption,t.grantedto,t.grantor,"
            "'UserType'=substring(ToWhom,1,30)",
            "from tempdb.." + work.grants + " t,tempdb.." + work.columns + " t1",
            // Joined on the whole grant, so another object's columns do not repeat the row.
            "where t.ObjName *= t1.name",
            "and t.action *= t1.taction and t.grantedto *= t1.tgrantedto and t.grantor *= t1.tgrantor",
            "order by 7,3"};
}

std::vector<std::string> AseGrantListSql(const AseReportWorkTables& work) {
    return {"select ObjType,PermType,ObjName,ColumnName,WithGrantOption,grantedto,grantor,ToWhom",
            "from tempdb.." + work.grants + " ", "order by 2"};
}

std::vector<std::string> AsePermissionWords(const std::string& type) {
    if (type == "Table") return {"ALL", "delete", "insert", "references", "select", "update"};
    if (type == "View") return {"ALL", "delete", "insert", "select", "update"};
    if (type == "Column") return {"ALL", "references", "select", "update"};
    if (type == "Procedure") return {"execute"};
    return {};
}

std::vector<HeldGrant> GrantRowsFromLines(const std::vector<std::string>& lines) {
    std::vector<HeldGrant> held;
    for (const std::string& line : lines) {
        std::vector<std::string> f = SplitAdminFields(line);
        f.resize(std::max<std::size_t>(f.size(), 5));
        held.push_back({{Trim(f[1]), Trim(f[3]), Trim(f[4])}, Trim(f[2])});
    }
    return held;
}

// Names go back into statements: read them whole.
std::vector<std::string> AseOwnerNamesSql() {
    return {"select distinct " + WholeNameSql("SYB", "user_name(uid)") + " from sysobjects order by 1"};
}

std::vector<std::string> AseGranteeNamesSql() {
    return {"select " + WholeNameSql("SYB", "name") + " from sysusers ", "union",
            "select " + WholeNameSql("SYB", "name") + " from master..syssrvroles where srid > 31"};
}

std::vector<std::string> AseUserNamesSql() {
    return {"select " + WholeNameSql("SYB", "name") + " from sysusers order by name"};
}

std::vector<std::string> AseColumnNamesSql(const std::string& object, const std::string& owner) {
    return {"select distinct 'Column'=" + WholeNameSql("SYB", "d2a.name"),
            "From syscolumns d2a,sysobjects c,systypes b",
            "where d2a.id = c.id and d2a.usertype = b.usertype",
            "and c.name =" + QuotedStr(Trim(object)),
            "and user_name(c.uid) =" + QuotedStr(Trim(owner)),
            "order by 1"};
}

std::vector<std::string> AseCommandGrantsSql(const std::string& grantee) {
    return {"select " + WholeNameSql("SYB", "v.name") + ",convert(char(40),p.action) from sysprotects p," +
                "master..spt_values v",
            "where p.uid = user_id(" + QuotedStr(grantee) + ")",
            "and v.name like 'Create%' ",
            "and p.action = v.number",
            "and p.protecttype in (0,1)",
            "order by 1"};
}

std::vector<std::string> AseCommandPermissionsSql() {
    return {"select " + WholeNameSql("SYB", "name") + " from master..spt_values where type = 'T' ",
            "and ( name like 'Create%' )", "order by 1 "};
}

std::vector<std::string> AseObjectNamesSql(const std::string& objectType, const std::string& owner) {
    const std::string select = "Select 'name'=" + WholeNameSql("SYB", "name") + " from sysobjects where ";
    std::string where = "1=1";
    if (objectType == "Table" || objectType == "Column")
        where = "type = 'U' ";
    else if (objectType == "View")
        where = "type = 'V' ";
    else if (objectType == "Procedure")
        where = "type = 'P' ";
    return {select + where, "and user_name(uid) = " + QuotedStr(Trim(owner)), "order by 1"};
}

std::vector<GrantListRow> AseObjectPermissionRows(const PermissionLists& lists, bool grant) {
    return grant ? GrantListRows(lists) : lists.revoke;
}

std::vector<std::string> AsePermissionObjects(const std::string& objectBox,
                                              const std::vector<std::string>& listedObjects) {
    if (objectBox != "ALL") return {Trim(objectBox)};
    if (listedObjects.size() < 2) return {};
    return {listedObjects.begin() + 1, listedObjects.end()};
}

AsePermissionRun AseObjectPermissionScripts(const std::vector<GrantListRow>& rows,
                                            const std::vector<HeldGrant>& held, const std::string& owner,
                                            const std::string& objectBox,
                                            const std::vector<std::string>& listedObjects,
                                            const std::string& grantee, bool grant,
                                            const std::string& database, int version) {
    AsePermissionRun run;
    if (objectBox.empty()) {
        run.stop = "No Object Name";
        return run;
    }
    // The statements need both names; a blank one would leave "ON .object" or "TO " behind.
    if (Trim(owner).empty() || Trim(grantee).empty()) {
        run.stop = "No User/Group ";
        return run;
    }
    run.caption = grant ? "Grant..." : "Revoke...";
    const std::vector<std::string> objects = AsePermissionObjects(objectBox, listedObjects);
    run.objects = objects.size();
    // The database as the server of `version` reads it, quoted_identifier first where it needs it.
    const std::vector<std::string> use = UseDatabaseLines("SYB", database, version);
    for (std::vector<std::string>& statement :
         GrantChangeStatements(rows, held, objects, Trim(owner), Trim(grantee),
                               grant ? GrantMode::Grant : GrantMode::Revoke)
             .statements) {
        std::vector<std::string> script = use;
        script.insert(script.end(), statement.begin(), statement.end());
        script.push_back("go");
        run.scripts.push_back(std::move(script));
    }
    return run;
}

AsePermissionRun AseCommandPermissionScript(const std::vector<std::string>& entries,
                                            const std::string& grantee, bool grant, int version) {
    AsePermissionRun run;
    if (grantee.empty()) {
        run.stop = "must select user/group";
        return run;
    }
    run.caption = grant ? "Grant..." : "Revoke...";
    const std::string who = QuoteIdentifier("SYB", Trim(grantee), version);
    std::vector<std::string> script = QuotedIdentifierPreamble("SYB", version, {Trim(grantee)});
    for (const std::string& entry : entries)
        script.push_back((grant ? "GRANT " : "REVOKE ") + entry + (grant ? " TO " : " FROM ") + who);
    run.scripts.push_back(std::move(script));
    return run;
}
