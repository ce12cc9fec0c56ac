// The SQL window's kept result sets and their comparison requests: with "Multiple Result Sets"
// ticked each run's result stays in an extra grid titled server_database.RGn, and two of them, or
// the window's own grid and another window's, are dumped to text files and handed to the
// file-compare window through a command word.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

// "S1_master.RG0".
std::string ExtraGridCaption(const std::string& server, const std::string& database, int index);

// The caption's result-set part: what follows its last ".", so a dotted server ("ORCL.WORLD") still
// gives "RG0".
std::string ResultSetPart(const std::string& caption);

// "0,1" gives RG0 and RG1 (no trimming); without a comma "Invalid format ", an empty side "Invalid
// RG parameters ".
Status ParseResultSetPair(const std::string& answer, std::string& first, std::string& second);

// The captions (in creation order) that carry the two sets; an error naming a set no grid carries.
Status MatchResultSets(const std::vector<std::string>& captions, const std::string& first,
                       const std::string& second, std::string& firstCaption, std::string& secondCaption);

// The other window's name: the answer up to its first ".".
std::string CompareWindowName(const std::string& answer);

// caption + ".txt", refused when it would not be one file name in the install directory.
Status DumpFileName(const std::string& caption, std::string& name);
