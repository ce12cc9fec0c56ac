// The registered data sources as the shared lists hold them: the rows of kvo_dsns turned into
// MDataSrc entries (twelve lines each), the two sorted index lists LBDSN and LBEnvType, the raw
// rows of dsn9.dat, and the entries of dsns9.dat, whose passwords stay scrambled. Used when the main window loads the repository and when the registration window
// rebuilds the lists after a change.
//
// Threading: any thread; pure function.
#pragma once

#include <string>
#include <vector>

#include "platform/text/stringlist.h"

struct PublishedDataSources {
    StringList dataSrc;               // MDataSrc
    StringList lbDsn;                 // name,envtype,srvrgrp (sorted)
    StringList lbEnvType;             // envtype,name,srvrgrp (sorted)
    StringList rawRows;               // dsn9.dat
    StringList storedEntries;         // dsns9.dat: MDataSrc with each password as the row stores it
    std::vector<std::string> errors;  // "Error:" lines for rows that were skipped
};

// The rows of "select * from kvo_dsns " as kvosql returned them (KvoResultRows): a row without
// twelve fields, or with a stored password that does not unscramble, is skipped with an "Error:" line.
PublishedDataSources PublishDataSourceRows(const StringList& resultLines, const std::string& alphabet);
