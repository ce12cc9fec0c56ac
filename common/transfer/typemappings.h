// Datatype pairs of the data-transfer windows: each member's ordered default list per direction, and
// the lookup of one type name forward, in reverse or as a check. The last matching pair wins.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <vector>

enum class TransferMember { Rebuild, Migration, Etl, Installer };

// The rebuild fills its list when its window is made and again, from another table, at each run.
enum class MappingTable { Run, WindowCreation };

enum class MapMode { Forward, Validate, Reverse };

// The three-letter kind of a kind code or word: "SYBASE" -> "SYB", "SQLSERVER" -> "SQL",
// "ORACLE" -> "ORA"; any other text its first three letters in capitals.
std::string TransferKind(const std::string& kind);

// The member's default pairs ("SOURCE,TARGET", capitals) for a source kind code; "ORA" picks the
// Oracle-source table, any other code the T-SQL one. The installer has one table.
std::vector<std::string> InitTypeMappings(TransferMember member, const std::string& sourceKind,
                                          MappingTable table = MappingTable::Run);

// Looks `type` up (compared whole and case-sensitively). True and `result` set by the last matching
// pair; false and `result` untouched when none matches.
bool MapDataType(const std::vector<std::string>& mappings, const std::string& type, MapMode mode,
                 std::string& result);

// The mode a member uses for its source and target kinds ("SYB"/"SYBASE", "SQL"/"SQLSERVER",
// "ORA"/"ORACLE").
MapMode MappingModeFor(TransferMember member, const std::string& sourceKind, const std::string& targetKind);

// How a missing type is reported: the rebuild's pane line, or the others' message text.
std::string MappingNotFoundText(TransferMember member, const std::string& type);
