// Statement lists as an Oracle driver takes them: one statement per execution, without the
// terminators the script tools understand ("GO", a closing ";" or a "/" line). PL/SQL blocks hold ";"
// inside and stay whole up to their "/" line.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

// The statements of a statement list: a statement ends after a line whose text, trimmed on the
// right, ends in ";", or at a "/" line; a PL/SQL block (PlsqlBlockStart on its first line) ends only
// at a "/" line or the end of the list. Lines after the last end form a last statement. Blank
// statements (only blanks, line breaks, "GO" lines, a lone ";" or "/") are left out.
std::vector<std::vector<std::string>> SplitStatements(const std::vector<std::string>& lines);

// The lines of one statement as the driver gets them: "GO" lines (whole line, any case) and "/"
// lines dropped; for plain SQL also lone ";" lines and the closing ";" of the last line (OCI-based
// drivers refuse it with ORA-00911). A PL/SQL block keeps its ";"s: its "end;" is part of it.
std::vector<std::string> OracleExecutableLines(const std::vector<std::string>& lines);
