// The registered data sources: read from the repository (table kvo_dsns) through kvosql, published
// as MDataSrc (twelve lines per entry) with the two sorted index lists LBDSN and LBEnvType, and
// written as dsn9.dat (raw rows, for the job agent) and dsns9.dat (the entries of MDataSrc), both
// with the passwords scrambled as the repository stores them, 0600. The module windows read the
// passwords from MDataSrc, never from a file.
//
// Threading: user-interface thread; LoadDataSources waits for kvosql.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/session/datasourcerows.h"
#include "common/session/sessionrecord.h"
#include "platform/text/status.h"
#include "platform/text/stringlist.h"

inline constexpr const char* kDataSourceQuery = "select * from kvo_dsns ";
inline constexpr const char* kRawRowsFile = "dsn9.dat";
inline constexpr const char* kEntriesFile = "dsns9.dat";

// Replaces MDataSrc, LBDSN and LBEnvType (keeping nothing of the old lists) and writes both files
// into `dir`.
Status ApplyDataSources(const PublishedDataSources& published, TFParams& params, const std::string& dir);

// LoadDataSources: removes dsns9.dat, widens the columns an older velmora.sdb holds narrower
// (WidenRepositoryColumns; a failure is an "Error:" line), runs the query through kvosql on it in the
// install directory, then publishes. An error (kvosql missing, repository missing, no answer in time)
// leaves the lists as they were and carries the message to show; skipped rows come back as "Error:" lines.
// A repository that answers with an error word is a failure too. `pump` keeps the caller's event loop
// alive while kvosql runs.
Status LoadDataSources(TFParams& params, const std::string& installDir, const std::string& alphabet,
                       std::vector<std::string>& errorLines, std::function<void()> pump = {});
