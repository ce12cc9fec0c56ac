#include "schema/orasmall.h"

#include <functional>

#include "platform/text/strings.h"
#include "schema/logins.h"
#include "schema/oratable.h"
#include "schema/orausers.h"

namespace {

std::vector<std::string> ListSql(std::vector<std::string> sql, const std::string& ownerColumn,
                                 const std::string& nameColumn, const std::string& owner,
                                 const std::string& name, const std::string& mode) {
    sql.push_back("where " + ownerColumn + " = " + QuotedStr(owner));
    if (name != "ALL" && mode != "SHOW") sql.push_back("and " + nameColumn + " = " + QuotedStr(name));
    sql.push_back("order by 1");
    return sql;
}

// The frame of the one-read kinds: SHOW lists, every other mode writes the lines `object` gives
// for a row ("/" after statements without their own ";"), and each object's file when asked.
Status RunSimple(DdlHost& host, const std::vector<std::string>& sql,
                 const std::function<std::vector<std::string>(DdlRun&, const OdbcRow&)>& object) {
    DdlRun run(host);
    return RunGenerator([&] {
        DdlResult result = run.Read(sql, "", "objects of " + Trim(host.Selection().owner));
        const std::vector<OdbcRow> rows = AllRows(result);
        if (host.Selection().mode == "SHOW") {
            std::vector<std::string> names;
            for (const OdbcRow& row : rows) names.push_back(CellRight(row, 0));
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            std::vector<std::string> lines = object(run, rows[i]);
            if (lines.empty()) continue;
            // The ";" runs a statement; a "/" after it would run it a second time.
            if (run.settings.form == DdlForm::Schema &&
                (lines.back().empty() || lines.back().back() != ';'))
                lines.push_back("/");
            run.Out(lines);
            run.EndObject(Trim(host.Selection().owner), CellRight(rows[i], 0));
        }
    });
}

}  // namespace

std::vector<std::string> OraSequencesSql(const std::string& owner, const std::string& name,
                                         const std::string& mode) {
    return ListSql(
        {"select sequence_name,last_number,min_value,max_value,increment_by,cycle_flag,order_flag,"
         "cache_size",
         "from all_sequences"},
        "SEQUENCE_OWNER", "SEQUENCE_NAME", owner, name, mode);
}

std::vector<std::string> OraSynonymsSql(const std::string& owner, const std::string& name,
                                        const std::string& mode) {
    return ListSql({"select synonym_name,table_owner,table_name,db_link", "from all_synonyms"}, "OWNER",
                   "SYNONYM_NAME", owner, name, mode);
}

std::vector<std::string> OraDbLinksSql(const std::string& owner, const std::string& name,
                                       const std::string& mode) {
    return ListSql({"select db_link,username,host", "from all_db_links"}, "OWNER", "DB_LINK", owner, name,
                   mode);
}

std::vector<std::string> OraSequenceLines(const std::string& owner, const OdbcRow& row) {
    const std::string max = CellTrim(row, 3);
    return {"CREATE SEQUENCE " + OraQualified(owner, CellRight(row, 0)),
            "START WITH " + CellTrim(row, 1),
            "MINVALUE " + CellTrim(row, 2),
            max.find('E') != std::string::npos ? "NOMAXVALUE " : "MAXVALUE " + max,
            "INCREMENT BY " + CellTrim(row, 4),
            CellTrim(row, 5) == "N" ? "NOCYCLE" : "CYCLE",
            CellTrim(row, 6) == "N" ? "NOORDER" : "ORDER",
            CellTrim(row, 7) == "0" ? "NOCACHE" : "CACHE " + CellTrim(row, 7)};
}

std::vector<std::string> OraSynonymLines(const std::string& owner, const OdbcRow& row) {
    const std::string name = CellRight(row, 0);
    const std::string first = owner == "PUBLIC" ? "CREATE PUBLIC SYNONYM " + OraQualified("", name)
                                                : "CREATE SYNONYM " + OraQualified(owner, name);
    // A synonym of a remote object may have no owner; its link follows the name.
    std::string target = OraQualified(CellRight(row, 1), CellRight(row, 2));
    if (!CellRight(row, 3).empty()) target += "@" + CellRight(row, 3);
    return {first, "FOR " + target};
}

std::vector<std::string> OraDbLinkLines(const std::string& owner, const OdbcRow& row,
                                        const std::string& passwordPlaceholder) {
    // Link names hold dots (the domain): they stand as stored.
    std::vector<std::string> lines = {
        (owner == "PUBLIC" ? "CREATE PUBLIC DATABASE LINK " : "CREATE DATABASE LINK ") + CellRight(row, 0)};
    if (!CellRight(row, 1).empty())
        // The password is an identifier, as a user's: in single quotes Oracle refuses it (ORA-00988).
        lines.push_back("CONNECT TO " + OraGrantee(CellRight(row, 1)) + " " +
                        OraIdentifiedClause("", "", passwordPlaceholder) + " ");
    if (!CellIsNull(row, 2)) lines.push_back("USING " + QuotedStr(CellRight(row, 2)));
    return lines;
}

Status ScriptOraSequence(DdlHost& host) {
    const DdlSelection sel = host.Selection();
    const std::string owner = Trim(sel.owner);
    return RunSimple(host, OraSequencesSql(owner, sel.name, sel.mode),
                     [&](DdlRun&, const OdbcRow& row) -> std::vector<std::string> {
                         const std::string object = OraQualified(owner, CellRight(row, 0));
                         if (sel.mode == "CREATE") return OraSequenceLines(owner, row);
                         if (sel.mode == "DROP") return {"DROP SEQUENCE " + object + ";"};
                         if (sel.mode == "GRANT")
                             return {"GRANT SELECT ON " + object + " TO " + OraGrantee(sel.grantee)};
                         if (sel.mode == "REVOKE")
                             return {"REVOKE SELECT ON " + object + " FROM " + OraGrantee(sel.grantee)};
                         return {};
                     });
}

Status ScriptOraSynonym(DdlHost& host) {
    const DdlSelection sel = host.Selection();
    const std::string owner = Trim(sel.owner);
    return RunSimple(host, OraSynonymsSql(owner, sel.name, sel.mode),
                     [&](DdlRun&, const OdbcRow& row) -> std::vector<std::string> {
                         const std::string name = CellRight(row, 0);
                         if (sel.mode == "CREATE") return OraSynonymLines(owner, row);
                         if (sel.mode == "DROP")
                             return {owner == "PUBLIC"
                                         ? "DROP PUBLIC SYNONYM " + OraQualified("", name) + ";"
                                         : "DROP SYNONYM " + OraQualified(owner, name) + ";"};
                         return {};
                     });
}

Status ScriptOraDbLinks(DdlHost& host) {
    const DdlSelection sel = host.Selection();
    const std::string owner = Trim(sel.owner);
    const std::string placeholder = ReadPlaceholders().link;
    return RunSimple(
        host, OraDbLinksSql(owner, sel.name, sel.mode),
        [&](DdlRun&, const OdbcRow& row) -> std::vector<std::string> {
            const std::string name = CellRight(row, 0);
            if (sel.mode == "CREATE") return OraDbLinkLines(owner, row, placeholder);
            if (sel.mode == "DROP")
                return {(owner == "PUBLIC" ? "DROP PUBLIC DATABASE LINK " : "DROP DATABASE LINK ") + name +
                        ";"};
            return {};
        });
}
