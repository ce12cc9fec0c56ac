#include "explorer/lists.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>

#include "common/session/roles.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/sqltext.h"
#include "explorer/explorerddlhost.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "schema/ddlframe.h"

namespace {

std::string& Suffix() {
    // tempdb is shared by every login of the server: a name of our own per process.
    static std::string suffix = "v" + std::to_string(static_cast<long>(getpid()));
    return suffix;
}

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string ReplaceAllText(std::string s, const std::string& from, const std::string& to) {
    return StringReplace(s, from, to, ReplaceAll);
}

// "{ownerof:o.uid}" becomes the owner's name from that id column as the kind and version keep it.
std::string WithOwnerNames(std::string line, const ListArgs& args) {
    static const std::string marker = "{ownerof:";
    for (size_t at = line.find(marker); at != std::string::npos; at = line.find(marker, at)) {
        const size_t end = line.find('}', at);
        if (end == std::string::npos) break;
        const std::string column = line.substr(at + marker.size(), end - at - marker.size());
        const std::string owner = ObjectOwnerSql(args.typePrefix, args.version, column);
        line.replace(at, end + 1 - at, owner);
        at += owner.size();
    }
    return line;
}

std::string OwnerLine(const FolderList& list, const ListArgs& args) {
    if (!list.ownerPrefix) return {};
    // A prefix ends with the literal's opening quote: the kind's literal takes its place (N'..' on SQL
    // Server, so an owner outside the code page is found).
    const auto literal = [&](const char* prefix, const std::string& value) {
        std::string line = WithOwnerNames(prefix, args);
        if (!line.empty() && line.back() == '\'') line.pop_back();
        return line + SqlLiteral(args.typePrefix, value);
    };
    if (!args.owner.empty()) return literal(list.ownerPrefix, args.owner);
    if (!args.ownerFilter.empty())
        return literal(list.filterPrefix ? list.filterPrefix : list.ownerPrefix, args.ownerFilter);
    return {};
}

ListArgs ArgsOf(ExplorerHost& host, const std::string& owner, const std::string& typeWord) {
    const ExplorerContext& ctx = host.Context();
    ListArgs a;
    a.typePrefix = ctx.TypePrefix;
    a.database = ctx.DatabaseName;
    a.owner = owner;
    a.ownerFilter = ctx.OwnerFilter;
    a.typeWord = typeWord;
    a.workSuffix = ListWorkSuffix();
    a.version = VersionNumber(ctx.ServerVersion);
    return a;
}

void AddLines(ExplorerHost& host, const std::vector<std::string>& lines) {
    for (const std::string& l : lines) host.SqlBuffer().Add(l);
}

void StartBatch(ExplorerHost& host, bool inDatabase) {
    if (inDatabase)
        host.BeginDbQuery();
    else
        host.SqlBuffer().Clear();
}

std::string Stamp() { return DateTimeToStr(Now()); }

}  // namespace

std::string SqlLit(const std::string& value) { return ReplaceAllText(value, "'", "''"); }

const std::string& ListWorkSuffix() { return Suffix(); }
void SetListWorkSuffix(const std::string& suffix) { Suffix() = suffix; }

std::string WorkTable(const std::string& base) { return TempdbName(WorkTableName(base, ListWorkSuffix())); }

std::string WithWorkNames(const std::string& line, const std::vector<std::string>& bases,
                          const std::string& suffix) {
    if (bases.empty()) return line;
    std::string out;
    const std::string prefix = "tempdb..";
    size_t i = 0;
    while (i < line.size()) {
        bool replaced = false;
        if (line.compare(i, prefix.size(), prefix) == 0) {
            const size_t start = i + prefix.size();
            size_t end = start;
            while (end < line.size() && NameChar(line[end])) ++end;
            const std::string name = line.substr(start, end - start);
            for (const std::string& b : bases) {
                if (name == b) {
                    out += prefix + WorkTableName(b, suffix);
                    i = end;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += line[i++];
    }
    return out;
}

std::vector<std::string> ExpandListLines(const std::vector<std::string>& lines, const FolderList& list,
                                         const ListArgs& args, bool withOwner) {
    std::vector<std::string> out;
    // ASE before 15.0 reads a delimited database name only under quoted_identifier, set in a batch of
    // its own on the run's connection.
    for (const std::string& raw : lines)
        if (raw.find("{db}") != std::string::npos) {
            out = QuotedIdentifierPreamble(args.typePrefix, args.version, {args.database});
            break;
        }
    for (const std::string& raw : lines) {
        if (raw == "{owner}") {
            const std::string o = withOwner ? OwnerLine(list, args) : std::string();
            if (!o.empty()) out.push_back(o);
            continue;
        }
        std::string line = raw;
        if (line.find('{') != std::string::npos) {
            line =
                ReplaceAllText(line, "{db}", QuoteIdentifier(args.typePrefix, args.database, args.version));
            line = ReplaceAllText(line, "'{dblit}'", SqlLiteral(args.typePrefix, args.database));
            line = ReplaceAllText(line, "{TYPE}", SqlLit(UpperCase(args.typeWord)));
            line = WithOwnerNames(line, args);
        }
        out.push_back(WithWorkNames(line, list.workTables, args.workSuffix));
    }
    return out;
}

std::vector<std::string> ListViewSql(const FolderList& list, const ListArgs& args) {
    std::vector<std::string> sql = ExpandListLines(list.query, list, args);
    if (list.orderBy) sql.push_back(list.orderBy);
    return sql;
}

std::vector<std::string> OwnerQuerySql(const FolderList& list, const ListArgs& args) {
    return ExpandListLines(list.ownerQuery, list, args, false);
}

// ---------------------------------------------------------------- work tables

WorkTableScope::WorkTableScope(ExplorerHost& host, std::vector<std::string> bases)
    : host_(host), bases_(std::move(bases)) {
    Drop();
}

WorkTableScope::~WorkTableScope() { Drop(); }

void WorkTableScope::Drop() {
    if (bases_.empty() || host_.Context().TypePrefix == "ORA") return;
    // A drop must not take the batch being built or its run-in-database mark.
    ExplorerMarks& marks = host_.Marks();
    const std::vector<std::string> pending = host_.SqlBuffer().Lines();
    const int inDatabase = marks.RunInDatabase;
    const int titles = marks.ColumnTitleMode;
    const int state = marks.RunState;
    StringList scratch;
    ExplorerDdlHost ddl(host_, scratch);
    for (const std::string& b : bases_) DropTempdbTable(ddl, WorkTableName(b, ListWorkSuffix()));
    host_.SqlBuffer().Clear();
    AddLines(host_, pending);
    marks.RunInDatabase = inDatabase;
    marks.ColumnTitleMode = titles;
    marks.RunState = state;
}

void RunWorkTableList(ExplorerHost& host, const WorkTableList& list) {
    WorkTableScope scope(host, {list.name});
    const std::vector<std::string> names = {list.name};
    const std::string suffix = ListWorkSuffix();
    auto named = [&](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& l : lines) out.push_back(WithWorkNames(l, names, suffix));
        return out;
    };
    std::vector<std::vector<std::string>> batches = list.fill;
    if (!list.create.empty()) {
        if (batches.empty()) batches.emplace_back();
        batches[0].insert(batches[0].begin(), list.create.begin(), list.create.end());
    }
    for (const std::vector<std::string>& batch : batches) {
        StartBatch(host, list.inDatabase);
        AddLines(host, named(batch));
        host.Marks().ColumnTitleMode = 0;
        host.RunDbeOdbcQuery("", 2);
    }
    StartBatch(host, list.inDatabase);
    AddLines(host, named(list.finalRead));
    RunFolderList(host, list.countWord);
}

// ---------------------------------------------------------------- runner and owner nodes

void RunFolderList(ExplorerHost& host, const std::string& countWord) {
    ExplorerContext& ctx = host.Context();
    host.Marks().ColumnTitleMode = 1;
    // Nothing to run leaves no earlier rows behind.
    if (host.SqlBuffer().Empty()) host.ResultList(0).Clear();
    host.RunDbeOdbcQuery("", 0);
    const std::vector<std::vector<std::string>> rows = ListRows(host.ResultList(0));
    const int n = rows.empty() ? 0 : static_cast<int>(rows.size()) - 1;
    host.FillResultGrid();
    if (countWord == "dVersion") {
        std::string query;
        const std::string roles = host.Data() ? host.Data()->RoleSlot : ctx.Role;
        if (ctx.DbmsName != "ORACLE")
            query = "select crdate from master..sysdatabases where name='tempdb'";
        else if (HasDbaRole(roles))
            query = "select startup_time from v$instance;";
        std::string started;
        if (!query.empty()) {
            host.SqlBuffer().Clear();
            host.SqlBuffer().Add(query);
            host.Marks().ColumnTitleMode = 0;
            host.RunDbeOdbcQuery("", 2);
            const std::vector<std::vector<std::string>> start = ListRows(host.ResultList(2));
            // No answer shows no time, never a cell of an earlier read.
            if (!start.empty() && !start.back().empty()) started = Trim(start.back()[0]);
        }
        host.SetCountLabel(" Sever Started: " + started);
    } else {
        host.SetCountLabel(" Number Of " + countWord + ": " + std::to_string(n) + " ");
    }
    host.SqlBuffer().Clear();
}

void ShowListRows(ExplorerHost& host, const std::vector<std::string>& titles,
                  const std::vector<std::vector<std::string>>& rows, const std::string& countWord) {
    DbeResultSet set;
    for (const std::string& t : titles) {
        ColumnInfo c;
        c.name = t;
        c.sqlType = 12;  // SQL_VARCHAR: shown as the text it is
        c.typeName = "varchar";
        set.columns.push_back(c);
    }
    for (const std::vector<std::string>& r : rows) {
        OdbcRow row;
        for (const std::string& v : r) row.push_back(v);
        set.rows.push_back(std::move(row));
    }
    DbeResultList& list = host.ResultList(0);
    list.Clear();
    list.sets.push_back(std::move(set));
    host.FillResultGrid();
    host.SetCountLabel(" Number Of " + countWord + ": " + std::to_string(rows.size()) + " ");
    host.SqlBuffer().Clear();
}

void ClearFolderList(ExplorerHost& host, const std::string& countWord) {
    host.SqlBuffer().Clear();
    host.ResultList(0).Clear();
    host.FillResultGrid();
    host.SetCountLabel(" Number Of " + countWord + ": 0 ");
}

void AddOwnerNodes(ExplorerHost& host, TreeNode folder, const std::vector<std::string>& ownerQuery,
                   bool inDatabase, const std::string& placeholder) {
    if (!folder || ownerQuery.empty()) return;
    StartBatch(host, inDatabase);
    AddLines(host, ownerQuery);
    host.Marks().ColumnTitleMode = 0;
    host.RunDbeOdbcQuery("", 2);
    if (host.Marks().RunState == 1) return;
    bool first = true;
    const std::string image = OwnerImage(host.Context().EnvType);
    for (const DbeResultSet& set : host.ResultList(2).sets) {
        for (const OdbcRow& row : set.rows) {
            if (row.empty()) continue;
            const std::string owner = row[0] ? Trim(*row[0]) : std::string();
            if (owner.empty()) continue;
            if (first) host.ClearNodeChildren(folder);
            first = false;
            host.AddNode(folder, owner, image, placeholder);
        }
    }
}

void RunListView(ExplorerHost& host, const FolderList& list, TreeNode node, const std::string& owner,
                 const std::string& typeWord) {
    ExplorerContext& ctx = host.Context();
    ExplorerMarks& marks = host.Marks();
    MenuModel& menus = host.Menus();
    if (list.extras & kTblOpenItem) menus.Enable("TBLOpen", true);
    if (list.extras & kMapUserItem) {
        menus.Enable("map1", true);
        menus.SetCaption("map1", "Map Userid");
    }
    if (list.extras & kSysTableItems) {
        menus.Enable("renameobj", false);
        menus.Enable("dropobj", false);
    }
    if (list.tableTypeMark) ctx.TableTypeMark = list.tableTypeMark;
    if (list.listKind) ctx.ListKind = list.listKind;
    if (list.objectKind) ctx.ObjectKind = list.objectKind;
    ctx.Columns = list.columns;
    if (list.extras & kClearListBox2) host.ListBox2().Clear();
    const std::string countWord = list.countWord ? list.countWord : typeWord;
    if (list.emptyList) {
        ClearFolderList(host, countWord);
        return;
    }
    const ListArgs args = ArgsOf(host, owner, typeWord);
    WorkTableScope work(host, list.workTables);
    for (const std::vector<std::string>& batch : list.prepare) {
        StartBatch(host, list.inDatabase);
        AddLines(host, ExpandListLines(batch, list, args));
        marks.ColumnTitleMode = 0;
        host.RunDbeOdbcQuery("", 2);
    }
    StartBatch(host, list.inDatabase);
    AddLines(host, ListViewSql(list, args));
    RunFolderList(host, countWord);
    if (list.extras & kMaskPassword) {
        StringGrid& grid = host.Grid();
        for (int c = 1; c < grid.ColCount(); ++c) {
            if (UpperCase(Trim(grid.Cells(c, 0))) != "PASSWORD") continue;
            for (int r = 1; r < grid.RowCount(); ++r)
                if (!Trim(grid.Cells(c, r)).empty()) grid.SetCells(c, r, "********");
        }
    }
    const bool ownerStep = owner.empty() && marks.RebuildMark == 0 &&
                           (!(list.extras & kOraOwnerStep) || marks.OraOwnerNodes == "F");
    if (ownerStep) AddOwnerNodes(host, node, OwnerQuerySql(list, args), list.inDatabase, list.placeholder);
    if (list.gridMenu) menus.AttachGridMenu(list.gridMenu);
    if (list.extras & kOraLoginItems) {
        menus.SetVisible("chgdfltts", true);
        menus.SetVisible("chgtmpts", true);
    }
    if (list.extras & kHideOraItems) {
        menus.SetVisible("chgdfltts", false);
        menus.SetVisible("chgtmpts", false);
    }
    host.SqlBuffer().Clear();
}

// ---------------------------------------------------------------- SQL Server tables

std::vector<std::string> SqlServerTablesSql(int version, const std::string& workTable,
                                            const std::string& owner) {
    std::vector<std::string> sql;
    if (version >= 20050) {
        sql = {
            "select 'tablename'='['+o.name+']','owner'=schema_name(o.schema_id),",
            "'rows'=isnull((select sum(p.rows) from sys.partitions p",
            "where p.object_id = o.object_id and p.index_id in (0,1)),0),",
            "'createdate'=o.create_date,",
            "'spaceused_kb'=isnull((select sum(a.used_pages) from sys.partitions p, sys.allocation_units a",
            "where a.container_id = p.partition_id and p.object_id = o.object_id),0)*8,",
            "'filegroup'=d.name,'tbltype'=convert(char(8),'Regular')",
            "into " + workTable,
            "from sys.tables o, sys.indexes i, sys.data_spaces d",
            "where i.object_id = o.object_id and i.index_id in (0,1) and d.data_space_id = "
            "i.data_space_id"};
        if (!owner.empty()) sql.push_back("and schema_name(o.schema_id) = " + SqlLiteral("SQL", owner));
        return sql;
    }
    // The heap or clustered row's "used" already counts the table's other indexes.
    sql = {"select 'tablename'='['+o.name+']','owner'=user_name(o.uid),",
           "'rows'=convert(bigint,di.rows),'createdate'=o.crdate,",
           "'spaceused_kb'=isnull((select sum(convert(bigint,u.used)) from sysindexes u where u.id = "
           "o.id and u.indid in (0,1,255)),0)*8,",
           "'filegroup'=g.groupname,'tbltype'=convert(char(8),'Regular')",
           "into " + workTable,
           "from sysobjects o,sysindexes di,sysfilegroups g",
           "where o.type = 'U' and o.id = di.id and di.groupid = g.groupid",
           "and di.indid in (0,1)"};
    if (!owner.empty()) sql.push_back("and user_name(o.uid) = " + SqlLiteral("SQL", owner));
    return sql;
}

std::vector<std::string> SqlServerLargestTablesSql(int version, const std::string& workTable) {
    if (version >= 20050)
        return {"select 'tablename'=o.name,'owner'=schema_name(o.schema_id),'sizeKB'=sum(a.used_pages)*8,",
                "'rowcounts'=isnull((select sum(r.rows) from sys.partitions r",
                "where r.object_id = o.object_id and r.index_id in (0,1)),0)",
                "into " + workTable,
                "from sys.tables o, sys.partitions p, sys.allocation_units a",
                "where p.object_id = o.object_id and a.container_id = p.partition_id",
                "group by o.object_id,o.name,o.schema_id order by 3 desc"};
    // The heap or clustered row's "used" already counts the table's other indexes.
    return {"select 'tablename'=o.name,'owner'=user_name(o.uid),'sizeKB'=sum(convert(bigint,di.used))*8,",
            "'rowcounts'=sum(case when di.indid in (0,1) then convert(bigint,di.rows) else 0 end)",
            "into " + workTable,
            "from sysindexes di,sysobjects o",
            "where di.id = o.id and di.indid in (0,1,255) and user_name(o.uid) != 'sys'",
            "group by o.id,o.name,o.uid order by 3 desc"};
}

std::vector<std::string> AseLargestTablesSql(int version, const std::string& sizes,
                                             const std::string& counts) {
    if (version > 125)
        // Every table has one heap or clustered row; the object's reserved pages count all its indexes.
        return {"select 'tablename'=o.name,'owner'=user_name(o.uid),o.id,",
                "'sizeKB'=reserved_pages(db_id(db_name()),o.id)*(@@maxpagesize/1024) into " + sizes,
                "from sysindexes i,sysobjects o",
                "where o.id = i.id and i.indid < 2",
                "order by sizeKB desc",
                "select t.tablename,t.owner,t.sizeKB,'rowscount'=row_count(db_id(db_name()),t.id) into " +
                    counts,
                "from " + sizes + " t"};
    // Pages of the server's own size from 12.5 (2, 4, 8 or 16 KB), of 2 KB before.
    const std::string kb = version >= 125 ? "*(@@maxpagesize/1024)" : "*2";
    return {"select 'tablename'=o.name,'owner'=user_name(o.uid),o.id,",
            "'sizeKB'=sum(reserved_pgs(i.id,doampg)+reserved_pgs(i.id,ioampg))" + kb + ",",
            "'TableSizeKB'=sum(reserved_pgs(i.id,doampg))" + kb +
                ",'IndexSizeKB'=sum(reserved_pgs(i.id,ioampg))" + kb + " into " + sizes,
            "from sysindexes i,sysobjects o",
            "where o.id = i.id ",
            "group by o.name,o.uid,o.id",
            "order by sizeKB desc",
            "select t.tablename,t.owner,t.sizeKB,'rowscount'=rowcnt(i.doampg),t.TableSizeKB,t.IndexSizeKB "
            "into " +
                counts,
            "from sysindexes i," + sizes + " t",
            "where t.id = i.id and i.indid < 2"};
}

// ---------------------------------------------------------------- version text

bool LeadingInteger(const std::string& text, int& value) {
    const std::string t = Trim(text);
    size_t n = 0;
    while (n < t.size() && n < 9 && std::isdigit(static_cast<unsigned char>(t[n]))) ++n;
    if (n == 0) return false;
    value = std::atoi(t.substr(0, n).c_str());
    return true;
}

VersionText ReadVersionText(const std::string& text) {
    VersionText v;
    const std::string upper = UpperCase(text);
    if (upper.find("MICROSOFT") != std::string::npos) {
        v.typePrefix = "SQL";
        const size_t at = upper.find("SERVER");
        if (at != std::string::npos && at + 7 < text.size()) v.word = Trim(text.substr(at + 7, 5));
        if (!LeadingInteger(v.word, v.wordNumber)) v.wordNumber = 0;
    } else if (upper.find("ADAPTIVE") != std::string::npos) {
        v.typePrefix = "SYB";
    }
    return v;
}
