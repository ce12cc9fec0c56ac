// The server entries of the client tools' configuration files: the Sybase interfaces file sql.ini,
// the workbench's own list of SQL Server servers sql.ms, and Oracle's tnsnames.ora. How entries are
// written, listed, looked up and removed, for the server-entry editor and for the registration
// window's host and port lookup. Pure functions over the files' lines (read with any line end, written
// with CR LF by the callers), except TnsNamesLines and TnsDefaultDomain, which read files. Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

enum class ClientFileKind { SqlIni, SqlMs, TnsNames };

// What the editor says when velmora.env names no file for the kind's entries: which line of it is
// empty and what to write there.
std::string NoEntryFileText(ClientFileKind kind);

// The lines of a new entry as the editor appends them (an empty line first).
std::vector<std::string> EntryLines(ClientFileKind kind, const std::string& server, const std::string& host,
                                    const std::string& port, const std::string& service, bool dedicated);

// The names the editor's drop-down lists, in file order, without a duplicate check.
std::vector<std::string> EditorEntryNames(ClientFileKind kind, const std::vector<std::string>& lines);

// Index of an entry's first line ("[name]"; for tnsnames.ora the line that starts with the name, or
// one of its comma-separated aliases, blanks and "=", whatever follows; case ignored), or -1.
int FindEntryStart(ClientFileKind kind, const std::vector<std::string>& lines, const std::string& name);
// One past an entry's last line: a section ends before the next line starting with "["; a
// tnsnames.ora entry after the line where its parentheses close (blank and comment lines inside it
// are its own), or at the next line that starts an entry. Comment lines just above the next section
// (blank lines among them) belong to that section, not to this one.
int EntryEnd(ClientFileKind kind, const std::vector<std::string>& lines, int start);
// A tnsnames.ora line that names an entry: it starts in column 1 with a name and holds "=".
bool StartsTnsEntry(const std::string& line);

// The editor's lookup. result: 0 not found; sql.ini/sql.ms 1 when found (the first QUERY line's
// address); tnsnames.ora 1 with a HOST, 2 with a PORT too, 3 with a SERVICE_NAME too (host, port and
// service are filled only then), read across the entry's lines from its primary address (the first
// ADDRESS: the others are failovers and standbys).
struct EditorLookup {
    int result = 0;
    std::string host, port, service;
    bool dedicated = false;
};
EditorLookup LookupEditorEntry(ClientFileKind kind, const std::vector<std::string>& lines,
                               const std::string& name);

// What the server-entry form shows and changes of an entry.
struct EntryValues {
    std::string host, port, service;
    bool dedicated = false;
};
// Changes an entry in place, keeping every other line and value: sql.ini and sql.ms take the new
// host and port in each QUERY and MASTER line that held the entry's first address (another address,
// a failover, stays), and an entry without one gets the lines a new entry has; tnsnames.ora takes
// them in its primary address, the service in SERVICE_NAME, and (SERVER = DEDICATED) added to or
// taken from CONNECT_DATA. Refused, with the reason and nothing changed, for an entry the form
// cannot show whole (tnsnames.ora without an address, or naming its database by SID).
Status ChangeEntry(ClientFileKind kind, std::vector<std::string>& lines, const std::string& name,
                   const EntryValues& values);

// Removes an entry; false (and nothing changed) when there is none.
bool DeleteEntry(ClientFileKind kind, std::vector<std::string>& lines, const std::string& name);

// The address a registration takes from the client file. Host and port are "X" when the server has
// no entry, or its entry no address, so another server's address is never stored.
struct ServerAddress {
    bool entryFound = false;
    std::string host = "X";
    std::string port = "X";
    std::string service;  // tnsnames.ora: the SERVICE_NAME of an entry with an address; else empty
    // tnsnames.ora: the entry is one plain TCP address to its service, which Easy Connect
    // (host:port/service) reaches the same; an entry with TCPS, several addresses (failover, load
    // balance), a SID or other settings is reached only by its net service name.
    bool easyConnect = false;
};
// How a section is looked up. The default: the header "[server]" found trimmed and in any case, the
// address upper-cased. The installer's data source takes a header whose name, trimmed, equals the
// trimmed server name in its case, skips "_MS", "_BS" and "_XP" sections, and keeps the host's case.
struct SectionLookup {
    bool exactName = false;
    bool keepCase = false;
};
// sql.ini and sql.ms: the QUERY line of the server's own section.
ServerAddress FindSectionAddress(const std::vector<std::string>& lines, const std::string& server,
                                 const SectionLookup& lookup = {});
// tnsnames.ora: HOST and PORT of the primary address of the server's entry, read across its lines.
ServerAddress FindTnsAddress(const std::vector<std::string>& lines, const std::string& server);

// tnsnames.ora as the Oracle client reads it: its lines, an "IFILE = path" line replaced by the lines
// of the file it names (a relative path from the folder of the file naming it; a file read once,
// one that cannot be read left out). A file that cannot be read gives no lines.
std::vector<std::string> TnsNamesLines(const std::string& path);

// NAMES.DEFAULT_DOMAIN of the sqlnet.ora beside a tnsnames.ora: the domain the client adds to a name
// without one. Empty when none.
std::string TnsDefaultDomain(const std::string& tnsNamesPath);

// An Easy Connect name, [//]host[:port][/service_name[:server]][/instance]: its host, port (1521
// when none) and service. False for a name without ":" or "/" (a net service name).
bool ParseEasyConnect(const std::string& name, std::string& host, std::string& port, std::string& service);

// A line whose key before its first "=" is QUERY (any case, blanks around it) and that names at least
// three fields ("TCP,host,port", more may follow): its second and third fields as host and port,
// upper-cased unless `keepCase`. Comments and other keys are no address. The editor's change of an
// entry reads its lines by the same rule.
bool ParseQueryLine(const std::string& line, std::string& host, std::string& port, bool keepCase = false);

// The one address line of the section whose header is line `start` and whose lines end before `end`:
// its first QUERY line, whatever host it names; -1 when it has none. The connection reads it, the
// editor's form shows it and its Edit writes it.
int SectionQueryLine(const std::vector<std::string>& lines, int start, int end);

// Adds "[local]" and "QUERY=TCP,<computer>,<port>" when sql.ms has no section of that name; false
// when it already has one or local is empty.
bool AppendLocalInstance(std::vector<std::string>& lines, const std::string& local,
                         const std::string& computer, const std::string& port);
