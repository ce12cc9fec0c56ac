// The files the job window and the agent meet through in the install directory: the repository
// record `repo9` (the header of brisajob.sdb as the engine's "repo" answers it), the change signal
// `amd9.txt`, the journals `proc.txt` and `sched.txt`, and the job password rule. Pure functions
// over texts and plain file writes; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/status.h"

// Fields 1 to 5 of the record; `line` is the record as the engine gave it.
struct RepoRecord {
    std::string line;
    std::string type, alias, database, user, password;
};

// The record of a "repo" answer: its last line that is neither blank, a count line nor a warning
// (IsKvoWarningLine). Fails with the engine's own line when there is none, when it has fewer than
// six fields or when field 1 names no repository kind (a missing brisajob.sdb answers
// "Database <...> is missing...").
Status ReadRepoRecord(const std::vector<std::string>& answer, RepoRecord& record);

// Writes the record as `repo9` in `dir`, 0600 (it holds the repository password), replacing it.
Status WriteRepoFile(const std::string& dir, const RepoRecord& record);
// Reads and checks `repo9` in `dir` as the agent does.
Status ReadRepoFile(const std::string& dir, RepoRecord& record);

// The change signal: only its presence counts, so it holds a fixed word and never the statements
// or answers, which carry passwords.
inline constexpr const char* kChangeSignalFile = "amd9.txt";
Status WriteChangeSignal(const std::string& dir);

// Adds `key` as a line of the journal `path` unless a line equals it ignoring case; the file is
// made when missing and otherwise rewritten only when the key is new.
Status AppendUniqueLine(const std::string& path, const std::string& key);

// The job password rule: the last two characters are the key; of each pair of the rest only the
// first counts, its byte minus the key modulo 256 (a 0 adds nothing). None when the text is shorter
// than two characters or its key is not two digits.
std::optional<std::string> DecodeJobPassword(const std::string& text);
