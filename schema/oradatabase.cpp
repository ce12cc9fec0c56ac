/*
 * Writes one CREATE DATABASE statement clause by clause from the v$ and DBA views. Each select
 * below fixes a column order that OraLogGroupLines, FileClause or ScriptOraDatabase reads by
 * index. ScriptOraDatabase runs the reads in the order of the clauses, and OraEndStatement closes
 * the statement after the last one.
 */
#include "schema/oradatabase.h"

#include "platform/text/strings.h"
#include "schema/oratable.h"
#include "schema/orausers.h"

// The join repeats the group's size on each member row. The ordering keeps a group's members
// adjacent, which OraLogGroupLines relies on.
std::vector<std::string> OraLogMembersSql() {
    return {"select lf.group#,lf.member,dl.bytes", "from v$logfile lf, v$log dl",
            "where lf.group# = dl.group#", "order by 1,2"};
}

std::vector<std::string> OraCharacterSetsSql() {
    return {"select parameter,value from v$nls_parameters",
            "where parameter in ('NLS_CHARACTERSET','NLS_NCHAR_CHARACTERSET')", "order by 1"};
}

std::vector<std::string> OraSystemFilesSql() {
    return {"select file_name,bytes,autoextensible", "from dba_data_files",
            "where tablespace_name = 'SYSTEM'", "order by file_id"};
}

// The join yields a file once per undo extent of its tablespace, hence the distinct. Ordering by
// tablespace name, then file id, makes the first row name the tablespace that is scripted.
std::vector<std::string> OraUndoFilesSql() {
    return {"select distinct df.file_name,df.bytes,df.autoextensible,df.tablespace_name,df.file_id",
            "from dba_data_files df, dba_undo_extents due",
            "where df.tablespace_name = due.tablespace_name", "order by 4,5"};
}

std::vector<std::string> OraTempFileSql() {
    return {"select file_name,bytes,autoextensible,tablespace_name", "from dba_temp_files",
            "where file_id = 1"};
}

// Rows (1,a), (1,b), (2,c) give GROUP 1 with a and b in parentheses and a trailing comma, then
// GROUP 2 with c alone and no comma. No rows give no lines.
std::vector<std::string> OraLogGroupLines(const std::vector<OdbcRow>& members) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < members.size();) {
        const std::string group = CellTrim(members[i], 0);
        std::vector<std::string> files;
        size_t next = i;
        // Takes in at least row i, whose group it compares with, so next moves past i and
        // members[next - 1] is a row of this group.
        for (; next < members.size() && CellTrim(members[next], 0) == group; ++next)
            files.push_back(QuotedStr(CellRight(members[next], 1)));
        // The size of the group is the size of every one of its members.
        const std::string size = OraSizeText(CellInt(members[next - 1], 2));
        std::string line = "GROUP " + group + " ";
        if (files.size() == 1) {
            line += files[0];
        } else {
            line += "(";
            for (size_t f = 0; f < files.size(); ++f) line += (f ? "," : "") + files[f];
            line += ")";
        }
        // Must move before the comma is decided: i then points at the next group, or at the end
        // after the last one.
        i = next;
        lines.push_back(line + " SIZE " + size + (i < members.size() ? "," : ""));
    }
    return lines;
}

namespace {

// The files of one read as one clause: head + first file, each further file after `separator`.
std::string FileClause(const std::vector<OdbcRow>& files, const std::string& head,
                       const std::string& separator) {
    // Without files the head is dropped too, so no clause keyword is left without a file.
    if (files.empty()) return "";
    std::string text = head;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0) text += separator;
        text += QuotedStr(CellRight(files[i], 0)) + " SIZE " + OraSizeText(CellInt(files[i], 1)) +
                " reuse" +
                (CellTrim(files[i], 2) == "YES" ? " AUTOEXTEND ON NEXT XXX MAXSIZE UNLIMITED "
                                                : " AUTOEXTEND OFF ");
    }
    return text;
}

}  // namespace

Status ScriptOraDatabase(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const std::string name = Trim(host.Selection().name);
        const std::vector<OdbcRow> members = AllRows(run.Read(OraLogMembersSql(), "", "redo log members"));
        // Checked before the first line is written, so a failed or empty read leaves no half
        // statement.
        if (members.empty()) return;
        run.Out({"CREATE DATABASE " + DdlName({"ORA", "", ""}, name), "LOGFILE"});
        run.Out(OraLogGroupLines(members));
        run.Out(
            {"maxlogfiles 5", "maxlogmembers 5", "maxloghistory 1", "maxdatafiles 100", "maxinstances 1"});
        // The select returns just two parameters, so a row other than NLS_CHARACTERSET is the
        // national set.
        for (const OdbcRow& row : AllRows(run.Read(OraCharacterSetsSql(), "", "character sets")))
            run.Out(
                (CellTrim(row, 0) == "NLS_CHARACTERSET" ? "character set " : "national character set ") +
                CellTrim(row, 1));
        run.Out(
            FileClause(AllRows(run.Read(OraSystemFilesSql(), "", "SYSTEM files")), "DATAFILE ", "   ,"));
        // Only the files of the first undo tablespace belong to its clause.
        std::vector<OdbcRow> undo = AllRows(run.Read(OraUndoFilesSql(), "", "undo files"));
        // undo[0] is touched only inside the loop or behind the empty test, so an empty read is
        // not indexed. With two files in UNDO1 and one in UNDO2, the clause gets UNDO1's two.
        std::vector<OdbcRow> firstUndo;
        for (const OdbcRow& row : undo)
            if (CellRight(row, 3) == CellRight(undo[0], 3)) firstUndo.push_back(row);
        run.Out(FileClause(
            firstUndo,
            undo.empty() ? "" : "UNDO TABLESPACE " + OraQualified("", CellRight(undo[0], 3)) + " DATAFILE ",
            ","));
        // The select takes file id 1 alone, so this clause names at most one file.
        std::vector<OdbcRow> temp = AllRows(run.Read(OraTempFileSql(), "", "temporary file"));
        run.Out(FileClause(temp,
                           temp.empty() ? ""
                                        : "DEFAULT TEMPORARY TABLESPACE " +
                                              OraQualified("", CellRight(temp[0], 3)) + " TEMPFILE ",
                           ","));
        OraEndStatement(run);
    });
}
