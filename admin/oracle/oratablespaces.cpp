#include "admin/oracle/oratablespaces.h"

#include "admin/common/adminaction.h"
#include "admin/oracle/oratext.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

// A new tablespace's typed name, and an existing one's catalogue name.
std::string Ident(const std::string& name) { return OraTypedName(Trim(name)); }
std::string Picked(const std::string& name) { return OraPickedName(Trim(name)); }

// A whole number from `low` on as typed (blanks around it dropped); `problem` names the first that
// is not one, or the box of the first out of range.
std::string Number(const std::string& field, const std::string& text, long long low, std::string& problem) {
    std::string why;
    if (!NumberInRange(field, text, low, 2147483647LL, why)) {
        if (problem.empty()) problem = why;
        return text;
    }
    return Trim(text);
}

// MAXSIZE: UNLIMITED, or a whole number with its unit. A bare number is the grid's megabytes (a
// loaded file shows its limit so), where Oracle would read bytes.
std::string MaxSize(const std::string& text, std::string& problem) {
    const std::string t = Trim(text);
    if (UpperCase(t) == "UNLIMITED") return "UNLIMITED";
    std::string digits = t;
    std::string unit;
    if (!t.empty() && std::string("KkMmGgTt").find(t.back()) != std::string::npos) {
        unit = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(t.back()))));
        digits = Trim(t.substr(0, t.size() - 1));
    }
    const std::string n = Number("MaxSize", digits, 1, problem);
    return n + (unit.empty() ? "M" : unit);
}

std::string FileClause(const OraFileRow& f, std::string& problem) {
    std::string clause = " SIZE " + Number("SizeMB", f.sizeMB, 1, problem) + " M";
    if (Trim(f.autoExtend) == "ON")
        clause += " AUTOEXTEND ON NEXT " + Number("NextKB", f.nextKB, 1, problem) + " K MAXSIZE " +
                  MaxSize(f.maxSize, problem);
    else
        clause += " AUTOEXTEND OFF ";
    return clause;
}

void AddClauses(std::vector<std::string>& lines, const std::vector<std::string>& clauses) {
    for (size_t i = 0; i < clauses.size(); ++i)
        lines.push_back(clauses[i] + (i + 1 < clauses.size() ? "," : ""));
}

std::string FileKeyword(OraTsKind kind) { return kind == OraTsKind::Temporary ? "TEMPFILE " : "DATAFILE "; }

}  // namespace

std::string OraTsKindWord(OraTsKind kind) {
    switch (kind) {
        case OraTsKind::Temporary:
            return "TEMPORARY";
        case OraTsKind::Undo:
            return "UNDO";
        default:
            return "PERMANENT";
    }
}

std::vector<std::string> OraTablespaceListSql(const std::string& kindWord) {
    const std::vector<std::string> head = {
        "select t.tablespace_name,d.file_name FileName,d.bytes/1024/1024 SizeMB,",
        "d.autoextensible,t.pct_increase,t.status", ",t.logging,t.extent_management,t.allocation_type"};
    std::vector<std::string> sql = head;
    sql.insert(sql.end(),
               {"from dba_tablespaces t, dba_temp_files d", "where t.tablespace_name = d.tablespace_name ",
                "and t.CONTENTS = " + QuotedStr(kindWord), "union"});
    sql.insert(sql.end(), head.begin(), head.end());
    sql.insert(sql.end(),
               {"from dba_tablespaces t, dba_data_files d", "where t.tablespace_name = d.tablespace_name ",
                "and t.CONTENTS = " + QuotedStr(kindWord), "order by 1", ";"});
    return sql;
}

std::vector<std::string> OraTablespaceNamesSql(OraTsKind kind) {
    return {
        "select tablespace_name from dba_tablespaces where CONTENTS = " + QuotedStr(OraTsKindWord(kind)),
        "order by 1; "};
}

std::vector<std::string> OraTablespaceLoadSql(const std::string& name, int version, bool temporary) {
    const bool old = version < 90;
    return {
        "select f.file_name as filename,f.bytes/1024/1024 SizeMB,f.autoextensible,"
        "t.extent_management,",
        old ? "'unknown',t.logging" : "t.segment_space_management,t.logging",
        ",nvl(t.pct_increase,0),f.increment_by", ",nvl(f.maxbytes/1024/1024,0)",
        ",t.initial_extent/1024,nvl(t.next_extent/1024,0),nvl(t.min_extents,0),nvl(t.max_extents,0),",
        old ? "'0',t.status" : "(t.block_size*f.increment_by),t.status",
        // The file's limit in blocks and the count AUTOEXTEND ... MAXSIZE UNLIMITED gives it (a
        // bigfile's is larger): a limit is unlimited by its blocks, whatever the block size.
        version >= 100 ? ",nvl(f.maxblocks,0),decode(t.bigfile,'YES',4294967293,4194302)"
                       : ",nvl(f.maxblocks,0),4194302",
        temporary ? "from dba_temp_files f, dba_tablespaces t" : "from dba_data_files f, dba_tablespaces t",
        "where t.tablespace_name = f.tablespace_name",
        "and t.TABLESPACE_NAME = " + QuotedStr(name) + " order by 1;"};
}

std::vector<std::string> OraTablespaceAdd(const OraTablespaceValues& v, std::string& problem) {
    problem.clear();
    const std::string kw = v.kind == OraTsKind::Temporary ? "TEMPORARY "
                           : v.kind == OraTsKind::Undo    ? "UNDO "
                                                          : "";
    std::vector<std::string> lines = {"CREATE " + kw + " TABLESPACE " + Ident(v.name)};
    std::vector<std::string> clauses;
    for (const OraFileRow& row : v.files) {
        const std::string f = Trim(row.file);
        if (f.empty()) continue;
        // The first file carries the keyword, wherever the user began the list.
        const std::string start = clauses.empty() ? FileKeyword(v.kind) + QuotedStr(f) : QuotedStr(f);
        clauses.push_back(start + FileClause(row, problem));
    }
    AddClauses(lines, clauses);
    if (v.kind != OraTsKind::Undo) {
        std::string extent = "EXTENT MANAGEMENT " + v.extentManagement;
        if (v.extentManagement != "DICTIONARY") {
            if (v.allocation == "AUTOALLOCATE")
                extent += " AUTOALLOCATE";
            else
                extent += " UNIFORM SIZE " + Number("Size(KB)", v.uniformSizeKB, 1, problem) + "K";
        }
        lines.push_back(extent);
        if (v.extentManagement == "DICTIONARY") {
            lines.push_back("DEFAULT STORAGE ( INITIAL " + Number("Initial(KB)", v.initialKB, 1, problem) +
                            "K");
            lines.push_back("                  NEXT    " + Number("Next(KB)", v.nextKB, 1, problem) + "K");
            lines.push_back("                  MAXEXTENTS " +
                            Number("MaxExtents", v.maxExtents, 1, problem));
            lines.push_back("                  PCTINCREASE " +
                            Number("PctIncrease", v.pctIncrease, 0, problem) + ")");
        }
    }
    if (v.kind == OraTsKind::Permanent) {
        if (v.logging) lines.push_back("LOGGING");
        if (v.online) lines.push_back("ONLINE");
    }
    // CREATE TEMPORARY TABLESPACE takes no segment space management (ORA-02180).
    if (v.kind == OraTsKind::Permanent) lines.push_back("SEGMENT SPACE MANAGEMENT " + Trim(v.segmentSpace));
    lines.push_back(";");
    if (!problem.empty()) return {};
    return lines;
}

std::vector<std::string> OraTablespaceAlter(const OraTablespaceValues& v, std::string& problem) {
    problem.clear();
    std::vector<std::string> lines, clauses;
    bool afterMarker = false;
    bool first = true;
    for (const OraFileRow& row : v.files) {
        const std::string f = Trim(row.file);
        if (!afterMarker) {
            afterMarker = f == "ALTER";
            continue;
        }
        if (f.empty()) continue;
        if (first) {
            lines.push_back("ALTER TABLESPACE " + Picked(v.name));
            clauses.push_back("ADD " + FileKeyword(v.kind) + QuotedStr(f) + FileClause(row, problem));
            first = false;
        } else {
            clauses.push_back(QuotedStr(f) + FileClause(row, problem));
        }
    }
    AddClauses(lines, clauses);
    if (!lines.empty()) lines.push_back(";");
    if (!problem.empty()) return {};
    return lines;
}

std::vector<std::string> OraTablespaceDrop(const OraTablespaceValues& v) {
    std::vector<std::string> lines = {"drop  tablespace " + Picked(v.name)};
    // Files and constraints are clauses of INCLUDING CONTENTS (alone they are ORA-00933).
    if (v.contents) {
        lines.push_back("INCLUDING CONTENTS ");
        if (v.datafiles) lines.push_back("AND DATAFILES ");
        if (v.cascade) lines.push_back("CASCADE CONSTRAINTS ");
    }
    lines.push_back(";");
    return lines;
}

std::vector<std::string> OraTablespaceSetDefault(const std::string& name) {
    return {"ALTER DATABASE DEFAULT TEMPORARY TABLESPACE " + Picked(name) + ";"};
}

std::string OraLoadedMaxSize(const std::string& maxMB, const std::string& maxBlocks,
                             const std::string& unlimitedBlocks) {
    long long blocks = 0, unlimited = 0;
    try {
        blocks = std::stoll(Trim(maxBlocks));
        unlimited = std::stoll(Trim(unlimitedBlocks));
    } catch (...) {
        return Trim(maxMB);
    }
    return unlimited > 0 && blocks >= unlimited ? "UNLIMITED" : Trim(maxMB);
}

std::string OraProposedLocation(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) return "";
    return fileName.substr(0, slash);
}
