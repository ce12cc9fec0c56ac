// Row statuses for the prepared-statement tests: by name in failures, and a batch's in a list.
#pragma once

#include <ostream>
#include <vector>

#include "common/odbc/prepared.h"

inline void PrintTo(OdbcRowStatus status, std::ostream* out) {
    switch (status) {
        case OdbcRowStatus::Success: *out << "Success"; break;
        case OdbcRowStatus::SuccessWithInfo: *out << "SuccessWithInfo"; break;
        case OdbcRowStatus::Error: *out << "Error"; break;
        case OdbcRowStatus::NotRun: *out << "NotRun"; break;
    }
}

inline std::vector<OdbcRowStatus> Statuses(const OdbcArrayResult& result) {
    std::vector<OdbcRowStatus> statuses;
    for (const OdbcRowResult& row : result.rows) statuses.push_back(row.status);
    return statuses;
}
