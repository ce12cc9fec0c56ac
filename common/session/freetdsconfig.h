// The server entries of sql.ini and sql.ms for FreeTDS's command-line clients. fisql and freebcp
// look servers up in freetds.conf, not in the interfaces file the server-entry window writes, so the
// workbench writes a FreeTDS configuration of its own into the install directory and the client
// runner names it to every client it starts (FREETDSCONF). It holds the user's own file named by
// FREETDSCONF (when set) as it is, then a section for each server entered in sql.ini (TDS 5.0, as ASE
// speaks it, and password encryption asked for) and sql.ms (TDS 7.4) that none of the user's FreeTDS
// files names: each with its kind's TdsLoginSettings (connectionstrings.h). FreeTDS reads
// ~/.freetds.conf and the system's file after it for any name it lacks, so every entry the user made
// there stays in force and none of the user's files is written. The file is written again whenever
// a client starts, so each gets the entries as they are then; a client for a server whose entry was
// taken out of sql.ini or sql.ms since is refused before it starts.
//
// Threading: any thread; the functions touch only files (WriteFreeTdsConfig also the runner's
// setting, which is locked).
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

inline constexpr const char* kFreeTdsConfigFile = "freetds.conf";

// The user's FreeTDS files in the order FreeTDS reads them; empty where there is none.
struct FreeTdsUserFiles {
    std::string envFile;     // $FREETDSCONF
    std::string homeFile;    // ~/.freetds.conf
    std::string systemFile;  // the system's freetds.conf
    static FreeTdsUserFiles FromProcess();
};

// The names of the sections of a freetds.conf text ("global" included), as written.
std::vector<std::string> FreeTdsSectionNames(const std::string& text);

// The configuration: `userConfig` as it is, then a section per server of `sqlIniLines` and then of
// `sqlMsLines` that has an address (its QUERY line) and whose name, case ignored, is neither in
// `taken` nor earlier in the files; a name FreeTDS could not read back (holding "]", starting with
// ";" or "#") is left out.
std::string FreeTdsConfigText(const std::vector<std::string>& sqlIniLines,
                              const std::vector<std::string>& sqlMsLines, const std::string& userConfig,
                              const std::vector<std::string>& taken);

// Writes <installDir>/freetds.conf from sql.ini and sql.ms (missing files hold no servers) and the
// user's FreeTDS files, and makes it the configuration the client runner names to its clients: the
// runner has it written again from these files at each client's start (SetFreeTdsConfigSource), and
// refuses a client whose "-S" server these files entered once and enter no more ("Server entry
// missing for NAME in FILE").
Status WriteFreeTdsConfig(const std::string& installDir, const std::string& sqlIniPath,
                          const std::string& sqlMsPath,
                          const FreeTdsUserFiles& userFiles = FreeTdsUserFiles::FromProcess());

struct ClientLocations;

// The sql.ini a client-locations file names; one written before sql.ini had a place in the
// install directory names none, and means the install directory's.
std::string SqlIniPathOf(const std::string& installDir, const ClientLocations& clients);

// WriteFreeTdsConfig for the sql.ini and sql.ms of velmora.env: what the workbench and the job agent
// each do before their clients run, so both name the same file to them.
Status WriteFreeTdsConfigFor(const std::string& installDir, const ClientLocations& clients,
                             const FreeTdsUserFiles& userFiles = FreeTdsUserFiles::FromProcess());
