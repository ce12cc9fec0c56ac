// The ETL window's plain data: its five numbered slots, the servers they reach, and the reset's
// session copy as values, so the window's logic is testable without a window.
//
// Pure functions and plain values; any thread (a worker takes a copy of what it needs).
#pragma once

#include <string>
#include <vector>

#include "common/session/sessioncopy.h"

inline constexpr int kEtlSlotCount = 5;

// A server a slot reaches: the session's, a target or a lookup data source.
struct EtlServer {
    std::string Server, Login, Password, Host, Port, LoginFlags;
    std::string Type;        // "SYB", "SQL", "ORA" or "REP"
    std::string Version;     // normalised: 125 for 12.5, 20050 for 2005
    std::string DriverKind;  // "S", "M", "O"; empty for a kind the window cannot reach
    std::string Service;     // Oracle: its entry's service; empty where the name goes to the client
};

// One slot: statements queued, rows read ("~"-joined values), the fields of the row split last, the
// parameter file's lines of a client run and the work-file prefix (window key + "90" .. "94").
struct EtlSlot {
    std::vector<std::string> Sql;
    std::vector<std::string> Rows;
    std::vector<std::string> Fields;
    std::vector<std::string> Params;
    std::string File;
};

// "S" for "SYB", "M" for "SQL", "O" for "ORA"; empty for anything else ("REP" included).
std::string EtlKindCode(const std::string& typeCode);

// What a reset takes from the session record.
struct EtlSessionValues {
    SessionCopy Session;
    std::string DateFormat;      // "DD/MM/YYYY" or "MM/DD/YYYY"
    std::string ClientToolPath;  // isql, osql or sqlplus as an argv path; isql for "REP"
    std::string InstallDir;
    std::string SlotFiles[5];
    std::string AseDriver, MssDriver, OraDriver;
    int LoginTimeout = 0;
};
EtlSessionValues ReadEtlSession(const TFData& data, const std::string& windowKey);

// The session's server as a slot server (its kind letter from its type code).
EtlServer SessionServerOf(const SessionCopy& session);

// The default datatype pairs of a source type code, in their order.
std::vector<std::string> EtlTypeMappings(const std::string& sessionType);

// The aliases a grid fill takes from the front: "A" .. "K" and "L1" .. "L9".
std::vector<std::string> EtlTableAliases();
std::vector<std::string> EtlLookupAliases();

// The message of a type without a pair.
std::string EtlMappingNotFound(const std::string& type);
