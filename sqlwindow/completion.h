// Name completion in the SQL editors (the SQL window; the data graph shares it): Esc completes the
// table-name fragment that ends the caret's line, F8 lists the columns of the table named after the
// caret. The catalogue queries per server kind take the fragment, table and owner as literals with
// their quotes doubled; the answers are listed, and a double click puts the chosen names into the
// editor line they were asked from.
//
// Threading: pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The fragment Esc completes: the caret line after its last blank, and of that the last item when
// it holds commas. Empty: nothing to complete.
std::string CompletionFragment(const std::string& line);

// Tables whose name starts with the fragment. ASE, SQL Server and Replication Server count lines
// off; Oracle feedback off.
std::vector<std::string> TableCompletionQuery(const std::string& typeCode, const std::string& fragment);

struct ColumnTarget {
    std::string owner;
    std::string table;
};
// The table named by the caret line from the caret on: its first word (before a comma or a blank);
// "owner.table" splits at the first dot.
ColumnTarget ColumnCompletionTarget(const std::string& textFromCaret);

// The columns of the table as "name ; type" lines; none for Replication Server.
// The owner is the schema on SQL Server 2005 and later (`version`).
std::vector<std::string> ColumnCompletionQuery(const std::string& typeCode, int version,
                                               const ColumnTarget& target);

enum class CompletionMode { None, Table, Column, Run };

// What a double click on the list does to the editor line it was asked from.
struct CompletionEdit {
    bool changed = false;
    std::string line;
    bool hideList = true;
};
// Table mode: the fragment at the end of the line becomes the first chosen item and a blank (the
// line is left alone when it no longer ends with the fragment). Column mode: the chosen items'
// names (text before ";", trimmed) joined by "," and a blank go in at the caret column (0-based, in
// UTF-16 units as the editors report it, QTextCursor::positionInBlock).
CompletionEdit InsertListItemIntoEditor(CompletionMode mode, const std::string& line, int caretColumn,
                                        const std::string& fragment,
                                        const std::vector<std::string>& chosen);

// The byte offset in the UTF-8 `line` of the editor column `column` (UTF-16 units), never inside a
// character; the line's end past it.
size_t Utf8OffsetOfColumn(const std::string& line, int column);

// The listed names: output lines trimmed, blank ones left out.
std::vector<std::string> CompletionItems(const std::vector<std::string>& lines);
