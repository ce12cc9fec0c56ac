// Rules every read of Oracle's dictionary shares, so that a list, a count and a script of one kind
// read the same objects: the live ones (a table or index dropped from 10g on waits in the recycle bin
// under a BIN$ name and keeps its dictionary row) and the indexes a key does not bring with it. Pure
// functions of the version (normalised: 92 for 9i, 102 for 10g R2, 0 not known, read as the newest).
#pragma once

#include <string>
#include <vector>

// " and <alias>dropped = 'NO'" from 10g on, nothing before (the column came with the recycle bin);
// `alias` with its dot ("di.") or empty. For all_tables, all_all_tables and all_indexes.
std::string OracleLiveObjects(const std::string& alias, int version);

// The lines that leave out an index a primary or unique key brings with it (scripted with its key):
// from 9i the one the constraint's index_name names, whatever its name; before, by the constraint's
// name. `alias` names the all_indexes row, with its dot ("s1i.").
std::vector<std::string> OracleKeyIndexFilter(const std::string& alias, int version);
