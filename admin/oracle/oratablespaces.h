// The Tablespace page's statements: the list and look-up queries, and CREATE, ALTER (add files),
// DROP and SET DEFAULT from the page's values. Names go through QuoteIdentifier("ORA"), file names
// and values through QuotedStr, every number is checked. Pure functions of plain values.
#pragma once

#include <string>
#include <vector>

enum class OraTsKind { Permanent, Temporary, Undo };

// The kind word of the catalogue: "PERMANENT", "TEMPORARY", "UNDO".
std::string OraTsKindWord(OraTsKind kind);

// The list of the tablespaces of a kind word, file by file (both file views), column names first.
std::vector<std::string> OraTablespaceListSql(const std::string& kindWord);
// The names of the drop-down.
std::vector<std::string> OraTablespaceNamesSql(OraTsKind kind);
// The files of one tablespace with its settings (fields 0 to 14), the file's limit in blocks (15)
// and the block count of an unlimited one (16).
std::vector<std::string> OraTablespaceLoadSql(const std::string& name, int version, bool temporary);

// One row of the file grid below its title row.
struct OraFileRow {
    std::string file, sizeMB, autoExtend, nextKB, maxSize;
};

struct OraTablespaceValues {
    OraTsKind kind = OraTsKind::Permanent;
    std::string name;
    std::vector<OraFileRow> files;  // grid rows from row 1
    std::string extentManagement;   // "LOCAL" or "DICTIONARY"
    std::string allocation;         // "AUTOALLOCATE" or "UNIFORM"
    std::string uniformSizeKB;
    std::string initialKB, nextKB, maxExtents, pctIncrease;
    std::string segmentSpace;
    bool logging = false, online = false;
    bool contents = true, datafiles = true, cascade = true;  // Drop
};

// The statement lines, or `problem` set (a number that is not one) and nothing.
std::vector<std::string> OraTablespaceAdd(const OraTablespaceValues& v, std::string& problem);
// The files typed below the "ALTER" marker row; empty without a marker or a file below it.
std::vector<std::string> OraTablespaceAlter(const OraTablespaceValues& v, std::string& problem);
std::vector<std::string> OraTablespaceDrop(const OraTablespaceValues& v);
std::vector<std::string> OraTablespaceSetDefault(const std::string& name);

// The MAXSIZE of a loaded file as the grid shows it: "UNLIMITED" when its limit in blocks is the
// unlimited count (a 40000 MB limit on 16 KB blocks is a limit), else the server's megabytes.
std::string OraLoadedMaxSize(const std::string& maxMB, const std::string& maxBlocks,
                             const std::string& unlimitedBlocks);
// The directory a Replicate proposes: the first file's name without its base name and the "/"
// before it; empty for a name without "/".
std::string OraProposedLocation(const std::string& fileName);
