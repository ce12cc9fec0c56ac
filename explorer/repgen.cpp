#include "explorer/repgen.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/rsdefinition.h"

namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<RsResultLine>;

std::string Cell(const RsGenInput& in, size_t k) { return k < in.row.size() ? in.row[k] : std::string(); }
std::string G(const RsGenInput& in, size_t k) { return Trim(Cell(in, k)); }
// The selected row's cell is the driver's NULL.
bool CellNull(const RsGenInput& in, size_t k) { return k < in.nulls.size() && in.nulls[k]; }
std::string T(const RsResultLine& l, size_t k) {
    return k < l.cells.size() ? Trim(l.cells[k]) : std::string();
}
std::string U(const RsResultLine& l, size_t k) { return k < l.cells.size() ? l.cells[k] : std::string(); }
// The cell is the driver's NULL (a missing one too).
bool Null(const RsResultLine& l, size_t k) { return k >= l.nulls.size() || l.nulls[k]; }
// A bound as the condition writer takes it: none for a NULL.
std::optional<std::string> Bound(const RsResultLine& l, size_t k) {
    return Null(l, k) ? std::nullopt : std::optional<std::string>(T(l, k));
}

// The cells from `k` on, joined again: a text value may itself hold the separator.
std::string Rest(const RsResultLine& l, size_t k) {
    std::string s;
    for (size_t i = k; i < l.cells.size(); ++i) s += (i > k ? "^" : "") + l.cells[i];
    return s;
}

std::string R(const RsGenInput& in, const std::string& table) { return in.rssd + "..rs_" + table; }

bool Contains(const std::string& s, const std::string& w) { return s.find(w) != std::string::npos; }
bool IsCharType(const std::string& type) { return Contains(LowerCase(type), "char"); }
// A stored password as its statement writes it; the RSSD's NULL (a password it keeps encrypted)
// as NULL, in a statement that is then commented out.
std::string PasswordText(const std::string& value, bool null) {
    return null ? "NULL" : RsPasswordValue(value);
}

void Append(Lines& to, const Lines& lines) { to.insert(to.end(), lines.begin(), lines.end()); }

// The leading word of a line, in capitals.
std::string FirstWord(const std::string& line) {
    const std::string upper = UpperCase(line);
    const size_t start = std::min(upper.size(), upper.find_first_not_of(" \t"));
    size_t end = start;
    while (end < upper.size() && std::isalpha(static_cast<unsigned char>(upper[end]))) ++end;
    return upper.substr(start, end - start);
}

// Flag cells are compared as text with "0", as the RSSD's bit values come back as numbers.
bool FlagSet(const std::string& cell) { return Trim(cell) > "0"; }

std::optional<Rows> Query(RsQueries& q, const Lines& query, size_t minCells, RsScript& out) {
    std::optional<Rows> rows = q.Run(RssdQueryScript(query), minCells);
    if (!rows) out.failed = true;
    return rows;
}

void Articles(const RsGenInput& in, RsQueries& q, RsScript& out) {
    const Lines query = {
        "select a.articlename,p.pubname,d.dsname,d.dbname,'repdefn'=o.objname,c.colname,v.name,c.length ",
        ",'opr1'=case when r.low_flag = 1 then '>' ",
        "            when r.low_flag = 2 then '>=' when r.low_flag = 8 then '=' end ",
        ",'opr2'= case when r.high_flag = 1 then '<'  ",
        "            when r.high_flag = 2 then '<=' when r.high_flag = 8 then '=' end ",
        ",'low1'=case when r.valuetype in (0,18) then convert(varchar(255), substring(r.low_value, 1, "
        "r.low_len)) end ",
        ",'high1'=case when r.valuetype in (0,18) then convert(varchar(255), substring(r.high_value, 1, "
        "r.high_len)) end",
        ",'clause'=w.wclauseid",
        "from " + R(in, "articles a") + ", " + R(in, "objects o") + "," + R(in, "publications p") + "," +
            R(in, "databases d") + ",",
        R(in, "sites s") + " ," + R(in, "whereclauses w") + " ," + R(in, "tvalues v") + "," +
            R(in, "rules r") + "," + R(in, "columns c "),
        "where a.articleid *= w.articleid ",
        "and   w.wclauseid *= r.subid    ",
        "and   a.objid  *= o.objid       ",
        "and   o.objid  *= c.objid      ",
        "and   r.objid *= c.objid       ",
        "and   r.colnum *= c.colnum     ",
        "and v.type='DT'                ",
        "and c.coltype *=v.value        ",
        "and a.pubid *= p.pubid         ",
        "and p.prsid *= s.id           ",
        "and p.pdbid *= d.dbid         ",
        "and d.ptype='A'              ",
        "and s.name =" + QuotedStr(in.server) + "       ",
        "and a.articlename = " + QuotedStr(G(in, 1)),
        "and d.dsname = " + QuotedStr(G(in, 3)),
        "and d.dbname = " + QuotedStr(G(in, 4)),
        "order by w.wclauseid"};
    auto rows = Query(q, query, 13, out);
    if (!rows) return;
    RuleConditionWriter where;
    for (size_t j = 0; j < rows->size(); ++j) {
        const RsResultLine& l = (*rows)[j];
        if (j == 0) {
            out.lines.push_back("create article " + RsName(T(l, 0)));
            out.lines.push_back("for " + RsName(T(l, 1)));
            out.lines.push_back("with primary at " + RsAt(T(l, 2), T(l, 3)));
            out.lines.push_back("with replication definition " + RsName(T(l, 4)));
        }
        if (Null(l, 7)) continue;
        if (!Null(l, 8)) where.Add(T(l, 12), T(l, 5), T(l, 6), T(l, 8), Bound(l, 10), out.lines);
        if (!Null(l, 9)) where.Add(T(l, 12), T(l, 5), T(l, 6), T(l, 9), Bound(l, 11), out.lines);
    }
}

void Classes(const RsGenInput& in, RsQueries&, RsScript& out) {
    if (G(in, 2) == "Error") {
        out.lines.push_back("create error class " + RsName(G(in, 1)));
    } else if (Cell(in, 2) == "Function String") {
        out.lines.push_back("create function string class " + RsName(G(in, 1)));
    }
}

// The documented order: the classes, the maintenance user, the database parameters (each value a
// quoted string), the state of log transfer and the DSI, and for a warm standby database its role.
void Connections(const RsGenInput& in, RsQueries& q, RsScript& out) {
    out.lines.push_back("create connection to " + RsAt(G(in, 1), G(in, 2)));
    out.lines.push_back("set error class to " + RsName(G(in, 4)));
    out.lines.push_back("set function string class to " + RsName(G(in, 3)));
    const std::string match =
        "where d1.dsname=" + QuotedStr(G(in, 1)) + " and d1.dbname=" + QuotedStr(G(in, 2));
    auto options = Query(
        q,
        {"select c.optionname,c.charvalue", "from " + R(in, "databases d1") + ", " + R(in, "config c"),
         match, "and   convert(integer,c.objid) = d1.dbid"},
        2, out);
    if (!options) return;
    // The connection's own maintenance user, and the logical connection it belongs to (itself when
    // it is no warm standby database).
    auto users =
        Query(q,
              {"select d1.src_status,d1.dist_status,u.username,u.password,l.dsname,l.dbname",
               "from " + R(in, "databases d1") + ", " + R(in, "databases l") + "," + R(in, "maintusers u"),
               match, "and   u.destid = d1.dbid", "and   l.dbid = d1.ldbid"},
              6, out);
    if (!users) return;
    Lines with;
    if (!users->empty()) {
        const RsResultLine& l = users->front();
        const std::string password = PasswordText(T(l, 3), Null(l, 3));
        Lines login = {"set username to " + RsName(T(l, 2)), "set password to " + password};
        login = Null(l, 3) ? UnreadablePassword(login) : RsPasswordStatement(login, password);
        out.lines.insert(out.lines.end(), login.begin(), login.end());
        if (T(l, 0) == "1" || T(l, 0) == "2") with.push_back("log transfer on");
        if (T(l, 1) == "2") with.push_back("dsi_suspended");
    }
    for (const RsResultLine& l : *options)
        out.lines.push_back("set " + T(l, 0) + " to " + QuotedStr(T(l, 1)));
    if (!with.empty())
        out.lines.push_back("with " + (with.size() == 2 ? with[0] + ", " + with[1] : with[0]));
    if (!users->empty()) {
        const RsResultLine& l = users->front();
        if (!SameText(T(l, 4) + "." + T(l, 5), G(in, 1) + "." + G(in, 2)))
            out.lines.push_back((Cell(in, 5) == "Standby" ? "as standby for " : "as active for ") +
                                RsAt(T(l, 4), T(l, 5)));
    }
}

void DatabaseRepDefs(const RsGenInput& in, RsQueries& q, RsScript& out) {
    auto rows = Query(
        q,
        {"select distinct r.dbrepname,d.dsname,d.dbname,isnull(t.name,'zzzz'),",
         "'isddl'=(r.status & 256),'isfunc'=((r.status/4)%4),'istran'=((r.status/16)%4),'issys'=((r.status/"
         "64)%4),'istbl'=(r.status %4),isnull(t.type,'') ",
         "from " + R(in, "dbreps r") + ", " + R(in, "dbsubsets t") + "," + R(in, "sites i") + " ," +
             R(in, "databases d "),
         "where r.dbrepname = " + QuotedStr(G(in, 1)), "and   r.dbrepid *= t.dbrepid  ",
         "and   i.id = r.prsid ", "and i.name = " + QuotedStr(in.server), "and d.dbid = r.dbid   ",
         "and d.dsname  = " + QuotedStr(G(in, 2))},
        10, out);
    if (!rows || rows->empty()) return;
    const RsResultLine& first = rows->front();
    out.lines.push_back("create database replication definition " + RsName(T(first, 0)));
    out.lines.push_back("with primary at " + RsAt(T(first, 1), T(first, 2)));
    if (T(first, 4) == "0") out.lines.push_back("replicate DDL");
    // Each subset goes to the list of its own kind (F functions, X transactions, P system procedures,
    // T tables); a set without subsets keeps its status setting.
    const struct {
        const char* type;
        const char* set;
        size_t status;
    } sets[] = {
        {"F", "functions", 5}, {"X", "transactions", 6}, {"P", "system procedures", 7}, {"T", "tables", 8}};
    for (const auto& set : sets) {
        std::string names;
        for (const RsResultLine& row : *rows)
            if (T(row, 3) != "zzzz" && !T(row, 3).empty() && UpperCase(T(row, 9)) == set.type)
                names += (names.empty() ? "" : ",") + RsName(T(row, 3));
        if (!names.empty())
            out.lines.push_back("replicate " + std::string(set.set) + " in (" + names + ")");
        else if (T(first, set.status) == "2")
            out.lines.push_back("not replicate " + std::string(set.set) + " ");
    }
}

void DatabaseSubscriptions(const RsGenInput& in, RsQueries& q, RsScript& out) {
    auto rows = Query(q,
                      {"select distinct  A.subname,'RDS'=DR.dsname,'RDB'=DR.dbname,'RRS'=CR.name,",
                       "'RepDef' = B.dbrepname, ",
                       "'PDS' = DP.dsname , 'PDB'= DP.dbname,",
                       "'Trunc. Table ' = ",
                       "case  ",
                       "when (A.status & 1073741824) != 0 \tthen 'Yes' else 'No'",
                       "end, ",
                       "'Method'=",
                       "case ",
                       "when (A.method & 256) != 0 then 'Bulk Create'",
                       "when (A.method & 512) != 0  then 'Use Dump Marker'",
                       "else 'Bulk'",
                       "end ",
                       "from " + R(in, "subscriptions A") + "," + R(in, "dbreps B") + "," +
                           R(in, "sites CP") + "," + R(in, "sites CR, "),
                       R(in, "databases DP") + "," + R(in, "databases DR "),
                       "where (A.type & 64) != 0  ",
                       "and A.objid = B.dbrepid ",
                       "and A.dbid = DR.dbid  ",
                       "and A.pdbid = DP.dbid ",
                       "and DR.prsid = CR.id  ",
                       "and DP.prsid = CP.id  ",
                       "and A.subname  = " + QuotedStr(G(in, 1)),
                       "and DR.dsname  = " + QuotedStr(G(in, 2)),
                       "and DR.dbname  = " + QuotedStr(G(in, 3))},
                      9, out);
    if (!rows || rows->empty()) return;
    const RsResultLine& l = rows->front();
    out.lines.push_back("create subscription " + RsName(T(l, 0)));
    out.lines.push_back("for database replication definition " + RsName(T(l, 4)));
    out.lines.push_back("with primary at " + RsAt(T(l, 5), T(l, 6)));
    out.lines.push_back("with replicate at " + RsAt(T(l, 1), T(l, 2)));
    if (T(l, 8) == "Bulk Create") out.lines.push_back("without materialization");
    if (T(l, 7) == "Yes") out.lines.push_back("subscribe to truncate table ");
}

void ExceptionLog(const RsGenInput& in, RsQueries& q, RsScript& out) {
    const std::string x = in.gridCols >= 4 ? G(in, 1) : in.subItem;
    if (!explorer::IsWholeNumber(x)) {
        out.lines.push_back("-- no logged transaction is selected");
        return;
    }
    auto rows =
        Query(q,
              {"select 'ErrorMsg'=textval",
               "from " + R(in, "exceptshdr hdr") + "," + R(in, "exceptscmd cmd") + "," + R(in, "systext"),
               "where hdr.sys_trans_id = cmd.sys_trans_id", "and cmd_id = parentid and cmd_type='L'",
               "and convert(int, (substring(hdr.sys_trans_id, 5, 8))) = " + x,
               "order by cmd.src_cmd_line,cmd.output_cmd_index,sequence"},
              1, out);
    if (!rows) return;
    Lines transaction;
    for (const RsResultLine& l : *rows) {
        if (IsTransactionControlLine(l.text, false)) continue;
        if (l.text.size() >= 3 && l.text[2] == ':') continue;
        transaction.push_back(l.text);
    }
    // The logged transaction is one unit: a stored line that would end the batch leaves it all out.
    Append(out.lines, RsStoredText(transaction));
}

void FunctionStrings(const RsGenInput& in, RsQueries& q, RsScript& out) {
    // The piece's sequence keeps equal pieces apart under DISTINCT (needed: the join with
    // rs_databases repeats every row) and gives the template its order.
    auto rows = Query(
        q,
        {"select distinct f.name,c.classname,t.sequence,t.textval",
         "from " + R(in, "funcstrings f") + "," + R(in, "classes c") + "," + R(in, "databases d") + "," +
             R(in, "sites s") + "," + R(in, "systext t "),
         "where f.classid = c.classid ", "and s.id = d.prsid ", "and s.name =" + QuotedStr(in.server) + " ",
         "and f.fstringid = t.parentid ", "and f.name =" + QuotedStr(G(in, 1)),
         "and c.classname=" + QuotedStr(G(in, 2)), "order by t.sequence"},
        4, out);
    if (!rows || rows->empty()) return;
    const size_t start = out.lines.size();
    Lines pieces;
    for (size_t j = 0; j < rows->size(); ++j) {
        const RsResultLine& l = (*rows)[j];
        const std::string piece = Trim(Rest(l, 3));
        if (j == 0) {
            out.lines.push_back("create function string " + RsFunctionStringName(T(l, 0)));
            out.lines.push_back("for " + RsName(T(l, 1)));
            if (!piece.empty()) pieces.push_back("'" + piece);
        } else if (!piece.empty()) {
            pieces.push_back(piece);
        }
    }
    if (pieces.empty()) return;
    // The template's lines are the server's: one isql would read as a command leaves the string out.
    Lines statement(out.lines.begin() + static_cast<std::ptrdiff_t>(start), out.lines.end());
    out.lines.resize(start);
    statement.push_back("output language");
    statement.insert(statement.end(), pieces.begin(), pieces.end());
    statement.push_back("'");
    Append(out.lines, RsStoredText(statement));
}

std::string ParameterText(const RsResultLine& l) {
    std::string t = U(l, 7) + " " + T(l, 9);
    if (IsCharType(T(l, 9))) t += "(" + T(l, 10) + ")";
    return t;
}

void FunctionRepDefs(const RsGenInput& in, RsQueries& q, RsScript& out) {
    auto rows = Query(q,
                      ReplicationDefinitionQuery(RsDefinitionKind::Function, in.rssd, in.server, G(in, 1),
                                                 G(in, 5), G(in, 6)),
                      17, out);
    if (!rows) return;
    if (rows->empty()) {
        out.lines.push_back(LineComment("function replication definition " + G(in, 1) +
                                        ": its parameters were not read from the RSSD"));
        return;
    }
    std::string standby, searchable;
    for (size_t i = 0; i < rows->size(); ++i) {
        const RsResultLine& l = (*rows)[i];
        if (i == 0) {
            out.lines.push_back("create function replication definition " + RsName(T(l, 2)));
            out.lines.push_back("with primary at " + RsAt(T(l, 0), T(l, 1)));
            if (U(l, 4) != U(l, 6)) out.lines.push_back("deliver as " + QuotedStr(T(l, 6)));
            out.lines.push_back("( @" + ParameterText(l));
        }
        if (FlagSet(U(l, 16)))
            searchable += (searchable.empty() ? "searchable parameters (@" : ",@") + T(l, 7);
        if (FlagSet(U(l, 12)))
            standby = T(l, 13) == "0" ? "send standby all parameters"
                                      : "send standby replication definition parameters";
        if (i > 0) out.lines.push_back(",@" + ParameterText(l));
    }
    out.lines.push_back(")");
    if (!searchable.empty()) out.lines.push_back(searchable + ")");
    if (!standby.empty()) out.lines.push_back(standby);
}

void TableRepDefs(const RsGenInput& in, RsQueries& q, RsScript& out) {
    auto rows = Query(q,
                      ReplicationDefinitionQuery(RsDefinitionKind::Table, in.rssd, in.server, G(in, 1),
                                                 G(in, 5), G(in, 6)),
                      19, out);
    if (!rows) return;
    if (rows->empty()) {
        out.lines.push_back(
            LineComment("replication definition " + G(in, 1) + " was not found in the RSSD"));
        return;
    }
    std::string key, searchable, minimal, standby, changed;
    bool twoTables = false;
    auto grow = [](std::string& list, const std::string& head, const std::string& name) {
        list += (list.empty() ? head : ",") + name;
    };
    for (size_t i = 0; i < rows->size(); ++i) {
        const RsResultLine& l = (*rows)[i];
        const std::string type = LowerCase(T(l, 9));
        const std::string nullMarker =
            (Contains(type, "text") || Contains(type, "image")) && T(l, 18) == "16" ? " null " : "";
        if (i == 0) {
            out.lines.push_back("create replication definition " + RsName(T(l, 2)));
            out.lines.push_back("with primary at " + RsAt(T(l, 0), T(l, 1)));
            if (U(l, 5) == U(l, 3) && U(l, 6) == U(l, 4)) {
                out.lines.push_back(RsTableNamedClause("all tables", U(l, 3), Trim(U(l, 4))));
            } else if (U(l, 3).empty() && U(l, 6).empty()) {
                out.lines.push_back(RsTableNamedClause("all tables", "", Trim(U(l, 4))));
            } else {
                out.lines.push_back(RsTableNamedClause("primary table", U(l, 3), Trim(U(l, 4))));
                out.lines.push_back(RsTableNamedClause("replicate table", U(l, 5), Trim(U(l, 6))));
                twoTables = true;
            }
        }
        const std::string column = RsName(T(l, 7));
        if (FlagSet(U(l, 8))) grow(key, "primary key (", column);
        if (FlagSet(U(l, 16))) grow(searchable, "searchable columns (", column);
        if (FlagSet(U(l, 11))) minimal = "replicate minimal columns";
        if (FlagSet(U(l, 12)))
            standby = T(l, 13) == "0" ? "send standby all columns"
                                      : "send standby replication definition columns";
        if (FlagSet(U(l, 14))) grow(changed, "replicate_if_changed (", column);
        // A column delivered under another name keeps it wherever the RSSD holds one ("id as cust_id
        // int"): without it the replicate would be written to the primary's column name.
        const std::string delivered = T(l, 17);
        const bool renamed = !delivered.empty() && !Null(l, 17) && delivered != T(l, 7);
        const std::string as = renamed ? " as " + RsName(delivered) : "";
        std::string text;
        if (!twoTables) {
            text = column + as + " " + T(l, 9) + (IsCharType(T(l, 9)) ? "(" + T(l, 10) + ")" : nullMarker);
        } else {
            text = column + as + nullMarker;
        }
        out.lines.push_back((i == 0 ? "( " : ",") + text);
    }
    out.lines.push_back(")");
    if (!key.empty()) out.lines.push_back(key + ")");
    if (!searchable.empty()) out.lines.push_back(searchable + ")");
    if (!standby.empty()) out.lines.push_back(standby);
    if (!minimal.empty()) out.lines.push_back(minimal);
    if (!changed.empty()) out.lines.push_back(changed + ")");
}

void LogicalConnections(const RsGenInput& in, RsQueries&, RsScript& out) {
    out.lines.push_back("create logical connection to " + RsAt(G(in, 1), G(in, 2)));
}

void MaintenanceUsers(const RsGenInput& in, RsQueries&, RsScript& out) {
    const Lines statement = {"sp_addlogin " + QuotedStr(G(in, 1)) + "," + QuotedStr(Cell(in, 2))};
    out.lines = CellNull(in, 2) ? UnreadablePassword(statement) : statement;
}

void Publications(const RsGenInput& in, RsQueries&, RsScript& out) {
    out.lines.push_back("create publication " + RsName(G(in, 1)));
    out.lines.push_back("with primary at " + RsAt(G(in, 2), G(in, 3)));
}

// The text of the literal whose opening quote stands at `quote`, its doubled quotes one: what follows
// the closing quote is the command's, not the text's. An unclosed literal runs to the end.
std::string QuotedText(const std::string& line, size_t quote) {
    std::string text;
    for (size_t i = quote + 1; i < line.size(); ++i) {
        if (line[i] == '\'') {
            if (i + 1 < line.size() && line[i + 1] == '\'') {
                text += '\'';
                ++i;
                continue;
            }
            break;
        }
        text += line[i];
    }
    return text;
}

void Queues(const RsGenInput& in, RsQueries&, RsScript& out) {
    // Each transaction of the queue is one unit of stored text: a line of it that would end the
    // batch leaves that transaction out, not the rest of the dump.
    Lines transaction;
    const auto flush = [&] {
        Append(out.lines, RsStoredText(transaction));
        transaction.clear();
    };
    for (size_t r = 1; r < in.allRows.size(); ++r) {
        const std::vector<std::string>& row = in.allRows[r];
        std::string text = row.size() > 19 ? row[19] : std::string();
        const std::string first = FirstWord(text);
        if (first == "BEGIN" || first == "COMMIT" || first == "ROLLBACK") flush();
        if (IsTransactionControlLine(text, true)) continue;
        const std::string upper = UpperCase(TrimLeft(text));
        if (upper.compare(0, 7, "SQLDDL ") == 0) {
            const size_t quote = text.find('\'');
            if (quote == std::string::npos) continue;
            text = QuotedText(text, quote);
        }
        transaction.push_back(text);
    }
    flush();
}

void Routes(const RsGenInput& in, RsQueries& q, RsScript& out) {
    // The through site is selected apart from the destination, so an indirect route gets its next
    // site.
    std::string from = "from ";
    for (const char* t : {"routes r,", "sites s1,", "sites s2,", "sites s3,", "maintusers m  "})
        from += in.rssd + "..rs_" + t;
    auto rows = Query(q,
                      {"select distinct 'dest_dsn'=s2.name,'thru_dsn'=s3.name,m.username,m.password", from,
                       "where r.source_rsid = s1.id ", "and s1.name = " + QuotedStr(in.server) + " ",
                       "and r.dest_rsid = s2.id ", "and r.through_rsid = s3.id ",
                       "and r.dest_rsid *= m.destid ", "and s2.name = " + QuotedStr(G(in, 1))},
                      4, out);
    if (!rows) return;
    for (const RsResultLine& l : *rows) {
        Lines statement = {"create route to " + RsName(T(l, 0))};
        if (T(l, 0) != T(l, 1) && !T(l, 1).empty() && !Null(l, 1))
            statement.push_back("set next site to " + RsName(T(l, 1)));
        const bool user = !T(l, 2).empty() && !Null(l, 2);
        const std::string password = PasswordText(T(l, 3), Null(l, 3));
        if (user) {
            statement.push_back("set username to " + RsName(T(l, 2)));
            statement.push_back("set password to " + password);
            statement = Null(l, 3) ? UnreadablePassword(statement) : RsPasswordStatement(statement, password);
        }
        out.lines.insert(out.lines.end(), statement.begin(), statement.end());
    }
}

void RuleLines(const std::vector<RsResultLine>& rows, RsScript& out) {
    RuleConditionWriter where;
    for (const RsResultLine& l : rows) {
        if (Null(l, 7) || T(l, 14) != "1") continue;
        if (!Null(l, 10)) where.Add("", T(l, 7), T(l, 8), T(l, 10), Bound(l, 12), out.lines);
        if (!Null(l, 11)) where.Add("", T(l, 7), T(l, 8), T(l, 11), Bound(l, 13), out.lines);
    }
}

void Subscriptions(const RsGenInput& in, RsQueries& q, RsScript& out) {
    auto rows = Query(
        q,
        {"select distinct s.subname,o.objname,o.phys_tablename,o.deliver_as_name,d.dsname,d.dbname ",
         ",(s.method &2),c.colname,v.name,c.length,'opr1'=case when r.low_flag = 1 then '>'",
         "when r.low_flag = 2 then '>=' when r.low_flag = 8 then '=' end,'opr2'= case when r.high_flag = 1 "
         "then "
         "'<' ",
         "when r.high_flag = 2 then '<=' when r.high_flag = 8 then '=' end, ",
         "'low1'=case when r.valuetype in (0,18) then convert(varchar(255), substring(r.low_value, 1, "
         "r.low_len)) end, ",
         "'high1'=case when r.valuetype in (0,18) then convert(varchar(255), substring(r.high_value, 1, "
         "r.high_len)) end,s.type ",
         ",'TruncTable'=case when (s.status &1073741824) != 1073741824 then 'No' else 'Yes' end",
         "from " + R(in, "subscriptions s") + ", " + R(in, "objects o,") + R(in, "sites i") + ", ",
         R(in, "databases d") + "," + R(in, "tvalues v") + ", " + R(in, "rules r") + "," +
             R(in, "columns c"),
         "where s.objid = o.objid ",
         "and   s.dbid = d.dbid ",
         "and   i.name = " + QuotedStr(in.server) + "  ",
         "and   d.prsid = i.id  ",
         "and   r.objid *= c.objid ",
         "and   r.colnum *= c.colnum",
         "and   s.subid *= r.subid ",
         "and   v.type='DT' ",
         "and   c.coltype *= v.value",
         "and   s.subname = " + QuotedStr(G(in, 1)),
         "and   d.dsname = " + QuotedStr(G(in, 5)),
         "and   d.dbname = " + QuotedStr(G(in, 6))},
        16, out);
    if (!rows || rows->empty()) return;
    const RsResultLine& first = rows->front();
    out.lines.push_back((T(first, 6) == "2" ? "define subscription " : "create subscription ") +
                        RsName(T(first, 0)));
    out.lines.push_back("for " + RsName(T(first, 1)));
    out.lines.push_back("with replicate at " + RsAt(T(first, 4), T(first, 5)));
    RuleLines(*rows, out);
    if (T(first, 15) == "Yes") out.lines.push_back("subscribe to truncate table");
}

void StableDevices(const RsGenInput& in, RsQueries&, RsScript& out) {
    out.lines.push_back("add partition " + RsName(G(in, 2)) + " on " + QuotedStr(G(in, 1)));
    out.lines.push_back("with size " + G(in, 3));
}

void Users(const RsGenInput& in, RsQueries& q, RsScript& out) {
    const std::string user = G(in, 1);
    const std::string password = PasswordText(G(in, 2), CellNull(in, 2));
    const Lines statement = {"create user " + RsName(user), "set password " + password};
    const Lines written =
        CellNull(in, 2) ? UnreadablePassword(statement) : RsPasswordStatement(statement, password);
    out.lines.insert(out.lines.end(), written.begin(), written.end());
    out.lines.push_back("go");
    // A user holds the sum of its permissions: every USR value whose bits it has.
    std::optional<Rows> rows =
        q.Run({"set nocount on", "select v.name ", "from " + R(in, "users u,") + R(in, "tvalues v"),
               "where u.username=" + QuotedStr(user),
               "and (u.permissions & v.value) = v.value and v.value > 0", "and v.type = 'USR'", "go"},
              1);
    if (!rows) {
        out.failed = true;
        return;
    }
    for (const RsResultLine& l : *rows) {
        out.lines.push_back("grant " + T(l, 0) + " to " + RsName(user));
        out.lines.push_back("go");
    }
}

}  // namespace

RsResultLine RsLineOf(const std::vector<std::optional<std::string>>& values) {
    RsResultLine l;
    for (const std::optional<std::string>& value : values) {
        // Shown as the grid shows it; read as NULL only by its mark.
        const std::string cell = value.value_or("NULL");
        l.text += (l.cells.empty() ? "" : "^") + cell;
        l.cells.push_back(cell);
        l.nulls.push_back(!value);
    }
    return l;
}

RsGenerator FindRsGenerator(const std::string& folder) {
    static const std::map<std::string, RsGenerator> generators = {
        {"Articles", Articles},
        {"Classes", Classes},
        {"Connections", Connections},
        {"Database Replication Definitions", DatabaseRepDefs},
        {"Database Subscriptions", DatabaseSubscriptions},
        {"Exception Log", ExceptionLog},
        {"Function Strings", FunctionStrings},
        {"Function Replication Definitions", FunctionRepDefs},
        {"Logical Connections", LogicalConnections},
        {"Maintenance Users", MaintenanceUsers},
        {"Publications", Publications},
        {"Queues", Queues},
        {"Replication Definitions", TableRepDefs},
        {"Routes", Routes},
        {"Subscriptions", Subscriptions},
        {"Stable Devices", StableDevices},
        {"Users", Users},
    };
    auto it = generators.find(folder);
    if (it == generators.end()) return RsGenerator();
    // Every folder's script passes the one check of names and values isql would split a batch at.
    return [generate = it->second](const RsGenInput& in, RsQueries& queries, RsScript& out) {
        const size_t before = out.lines.size();
        generate(in, queries, out);
        std::vector<std::string> written(out.lines.begin() + static_cast<std::ptrdiff_t>(before),
                                         out.lines.end());
        out.lines.resize(before);
        for (std::string& l : RsCheckedStatement(written)) out.lines.push_back(std::move(l));
    };
}

std::vector<std::string> RssdQueryScript(const std::vector<std::string>& query) {
    std::vector<std::string> script = {"set nocount on", "go"};
    script.insert(script.end(), query.begin(), query.end());
    script.push_back("go");
    return script;
}

void RuleConditionWriter::Add(const std::string& clause, const std::string& column, const std::string& type,
                              const std::string& op, const std::optional<std::string>& given,
                              std::vector<std::string>& out) {
    if (!given) {
        out.push_back(
            LineComment(column + " " + op + " ?: the bound is not stored as text and cannot be written"));
        return;
    }
    const std::string& value = *given;
    const std::string keyword = first_ ? "where " : clause != clause_ ? "or where " : "and ";
    first_ = false;
    clause_ = clause;
    const bool quoted = IsCharType(type) || !IsNumber(value);
    out.push_back(keyword + RsName(column) + " " + op + " " + (quoted ? QuotedStr(value) : value));
}

bool IsTransactionControlLine(const std::string& line, bool queue) {
    if (Trim(line).empty()) return true;
    const std::string upper = UpperCase(line);
    const std::string first = FirstWord(line);
    if (first == "BEGIN" || first == "COMMIT" || first == "ROLLBACK" || (queue && first == "PURGE"))
        return true;
    for (size_t p = upper.find("RS_"); p != std::string::npos; p = upper.find("RS_", p + 1)) {
        const char before = p == 0 ? ' ' : upper[p - 1];
        if (!std::isalnum(static_cast<unsigned char>(before)) && before != '_' && before != '#' &&
            before != '@' && before != '$')
            return true;
    }
    return false;
}

bool explorer::IsWholeNumber(const std::string& text) {
    size_t i = text.empty() ? 0 : (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i >= text.size()) return false;
    long long v = 0;
    for (size_t k = i; k < text.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
        v = v * 10 + (text[k] - '0');
        if (v > 2147483648LL) return false;
    }
    return text[0] == '-' ? v <= 2147483648LL : v <= INT_MAX;
}

bool IsNumber(const std::string& text) {
    size_t i = text.empty() ? 0 : (text[0] == '+' || text[0] == '-') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            digits = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

std::vector<std::string> UnreadablePassword(const std::vector<std::string>& statement) {
    std::vector<std::string> out = CommentLines(statement);
    out.push_back("-- the password is kept encrypted in the RSSD and cannot be read");
    return out;
}
