// The process monitor's files in the install directory: the column list and capture settings of a
// server kind (written by the settings window; the capture settings are taken by the first monitor
// that reads them) and "refrate.txt", the refresh rate all monitors share.
//
// Threading: file access only; the UI thread calls them (they are small).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/status.h"

struct CaptureSettings {
    std::string sqlTextFlag;   // "Y": log SQL text
    std::string sqlTextLog;
    std::string showplanFlag;  // "Y": capture showplans
    std::string showplanLog;
};

// "spmcust.dat" (ASE), "opmcust.dat" (Oracle), "mpmcust.dat" (any other); the capture settings the
// same name with "1" before ".dat".
std::string ColumnListFileName(const std::string& kind);
std::string CaptureSettingsFileName(const std::string& kind);

// Takes the capture settings file in `dir` (deleted once read); none when it is not there. Missing
// lines read as empty.
std::optional<CaptureSettings> TakeCaptureSettings(const std::string& dir, const std::string& kind);

// The column list lines; empty when there is no file.
std::vector<std::string> ReadColumnList(const std::string& dir, const std::string& kind);

// A refresh rate in seconds: a whole number from 1 to kMaxRefreshSeconds (a larger one is clamped
// to it, so the timer's interval stays in range); none for anything else.
inline constexpr int kMaxRefreshSeconds = 86400;
std::optional<int> ParseRefreshRate(const std::string& text);

// The first line of "refrate.txt" in `dir`: "30" when the file is empty or its line is; none when
// there is no file.
std::optional<std::string> ReadRefreshRateFile(const std::string& dir);
// Writes the rate as the file's one line, atomically.
Status WriteRefreshRateFile(const std::string& dir, const std::string& rate);

// This computer as the process monitor names a session of its own: the host name (at most 30
// characters) and the last IPv4 address the name resolves to; when that is only a loopback address
// (Debian's 127.0.1.1), the first other address of the interfaces.
struct LocalHostIdentity {
    std::string name;
    std::string address;
};
LocalHostIdentity ReadLocalHostIdentity();
