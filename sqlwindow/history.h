// The SQL history: one file per server type ("sybhist.dat", "sqlhist.dat", "orahist.dat",
// "rephist.dat") of entries, each the SQL lines of one successful run followed by a separator line
// starting with "--->" (a SQL line that would pass for one is written with a "\" in front, taken off
// again when read). Several SQL windows of one type write the same file, so an addition re-reads the
// file under an exclusive lock, adds the entry when the file lacks it, and writes the whole file
// back atomically: no window's entries are lost. The files are private to the user (0600): a run's
// SQL may hold passwords.
//
// Threading: the functions are pure or touch only the named file; call them from any one thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

// The history file of a server type, empty for other types.
std::string HistoryFileName(const std::string& typeCode);

// An entry: its SQL lines and its separator line, each followed by "\n".
struct HistoryFile {
    std::vector<std::string> entries;
    // The editor's text after loading: the lines read after the last-but-one separator, without the
    // last line (the SQL of the newest entry when the file ends with its separator).
    std::vector<std::string> editorLines;
};

// Reads entries from a file's lines: every line belongs to the entry it was written with, blank ones
// too (a literal's empty line); a line starting with "--->" closes an entry; an entry identical to one
// already read is not added again.
HistoryFile ParseHistory(const std::vector<std::string>& lines);

// "--->" server db login panel1 panel3 and the date and time; ASE puts "." before the date.
std::string HistorySeparatorLine(const std::string& typeCode, const std::string& server,
                                 const std::string& database, const std::string& login,
                                 const std::string& panel1, const std::string& panel3,
                                 const std::string& dateTime);

// An entry of the run text's lines (escaped where one could pass for a separator) and the separator
// line.
std::string MakeHistoryEntry(const std::vector<std::string>& runLines, const std::string& separatorLine);

// The SQL lines of an entry, blank ones included; the separator line left out.
std::vector<std::string> HistoryEntryLines(const std::string& entry);

// True when an entry of `entries` has the same SQL lines as the run text, byte for byte, blank lines
// included.
bool HistoryHasSql(const std::vector<std::string>& entries, const std::vector<std::string>& runLines);

// Adds the entry to the file unless the file already holds its SQL: locks "<path>.lock", re-reads
// the file, appends, writes atomically. `entries` receives the file's entries after the call (the
// window's list from then on); `added` tells whether the file grew.
Status AppendHistoryEntry(const std::string& path, const std::vector<std::string>& runLines,
                          const std::string& separatorLine, std::vector<std::string>& entries, bool& added);

// Reads the file's entries under the same lock (an empty list when it does not exist).
Status LoadHistoryFile(const std::string& path, HistoryFile& history);

// Clear History's archive suffix of a date text in the short date format: month, day and year
// without separators, whichever the date order ("13/12/2026" with "d" order gives "12132026").
std::string HistoryArchiveSuffix(const std::string& dateText, bool dayFirst);

// Renames the file to its name + suffix; deletes it when the rename fails (an archive of the day
// exists). Nothing happens when there is no file.
Status ArchiveHistoryFile(const std::string& path, const std::string& suffix);
