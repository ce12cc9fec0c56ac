// What every reader of a server's version sends and reads back, per kind, as the server receives it:
// the connect, the data source registration (Save, Test and a changed login) and the job agent ask
// with the one statement of the kind. Also version texts as long as servers give them, past the 90
// characters once asked for.
#pragma once

namespace versionstatements {

inline constexpr const char* kAse = "select 'version'=convert(varchar(255),@@version)";
inline constexpr const char* kMss = "select 'version'=convert(varchar(300),@@version)";
inline constexpr const char* kOracle = "select banner from v$version";

// ASE 16 runs past 90 characters; SQL Server's text takes several lines (the stub's escapes).
inline constexpr const char* kAse16Text =
    "Adaptive Server Enterprise/16.0 SP04 PL05/EBF 30399 SMP/P/x86_64/SLES 12.4/ase160sp04pl05x/0/"
    "64-bit/FBO/Mon Dec 13 17:56:36 2021";
inline constexpr const char* kMss2019Text =
    "Microsoft SQL Server 2019 (RTM-CU18) (KB5017593) - 15.0.4261.1 (X64) \\n\\tSep 12 2022 15:07:23 "
    "\\n\\tCopyright (C) 2019 Microsoft Corporation\\n\\tDeveloper Edition (64-bit) on Linux (Ubuntu "
    "20.04.5 LTS) <X64>";

}  // namespace versionstatements
