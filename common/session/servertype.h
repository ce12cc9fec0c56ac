// The server-type code that classifies a session ("SYB125", "SQL20050", "ORA92"): the first three
// letters of the server type word followed by the normalised version. Pure functions.
#pragma once

#include <optional>
#include <string>

// Ten times the version read from the first four characters of the text, a final "." dropped, as
// the shortest decimal text: "12.5" -> "125", "9.2" -> "92", "2005" -> "20050", "12.5.1" -> "125",
// "10." -> "100", "7.00" -> "70". Blanks around the text are ignored. Nothing when the text does not
// read as a decimal number (empty, letters).
std::optional<std::string> NormaliseVersion(const std::string& versionText);

// The normalised version, or "0" when the text does not read as a number: callers that must go on
// use this and report the unreadable text themselves.
std::string NormaliseVersionOrZero(const std::string& versionText);

// "SYB", "SQL", "ORA" or "REP": the first three characters of a server type word.
std::string TypeCodeOf(const std::string& serverGroup);

// The server type word of a type code: "SYB" -> "SYBASE", "SQL" -> "SQLSERVER", "ORA" -> "ORACLE",
// "REP" -> "REPSYBASE"; empty for any other text. Only the first three characters count.
std::string ServerGroupOf(const std::string& typeCode);

// True for exactly "SYBASE", "SQLSERVER", "ORACLE" or "REPSYBASE": the groups a session can connect.
bool IsServerGroup(const std::string& text);

// Type code followed by the normalised version ("0" when unreadable).
std::string ServerTypeCode(const std::string& serverGroup, const std::string& versionText);

// The version part of a server-type code read as a whole number ("SQL20050" -> 20050); a part that
// is empty or not a whole number gives 0.
int ServerTypeVersion(const std::string& serverTypeCode);
// The same for a bare normalised version text ("125" -> 125).
int VersionNumber(const std::string& normalisedVersion);
