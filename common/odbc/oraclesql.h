// Statement lists as an Oracle driver takes them: one statement per execution, without the
// terminators the script tools understand ("GO", a closing ";" or a "/" line). PL/SQL blocks hold ";"
// inside and stay whole up to their "/" line.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

// The statements of a statement list, as the shared scanner cuts them (OracleStatements of
// common/sqltext/sqlscan.h): a plain statement ends after a line whose code ends in ";", a PL/SQL unit
// only at its "/" line. Lines ahead of a statement that carry nothing of it (blank and comment lines,
// go lines, a lone ";" or "/") are left out.
std::vector<std::vector<std::string>> SplitStatements(const std::vector<std::string>& lines);

// The lines of one statement as the driver gets them: go lines (GoLineCount) and "/" lines
// dropped; for plain SQL also lone ";" lines and the closing ";" of the last line (OCI-based drivers
// refuse it with ORA-00911). A PL/SQL block keeps its ";"s: its "end;" is part of it.
std::vector<std::string> OracleExecutableLines(const std::vector<std::string>& lines);
