// Server errors whose words once passed for notices (they hold "context", "DBCC" or "SHOWPLAN"), as
// stub script records: each is an error, told apart from a notice by its SQLSTATE and number only.
#pragma once

#include <string>
#include <vector>

namespace odbcstub {

struct ServerError {
    std::string record;  // an `error` line of a stub script
    std::string text;    // the message as shown, without the driver's prefix
};

inline std::vector<ServerError> ErrorsWithNoticeWords() {
    return {
        {"error 42000 128 [FreeTDS][SQL Server]The name \"x\" is not permitted in this context.",
         "The name \"x\" is not permitted in this context."},
        {"error 42000 2571 [FreeTDS][SQL Server]User 'mon' does not have permission to run DBCC inputbuffer.",
         "User 'mon' does not have permission to run DBCC inputbuffer."},
        {"error 42000 262 [FreeTDS][SQL Server]SHOWPLAN permission denied in database 'pubs'.",
         "SHOWPLAN permission denied in database 'pubs'."},
        {"error 42S02 208 [Sybase][ODBC Driver][Adaptive Server Enterprise]user_context not found.",
         "user_context not found."},
    };
}

// A failure whose records begin with a notice: only the error after it is one.
inline const char* kNoticeThenError =
    "  error 01000 5701 [Sybase][ODBC Driver][Adaptive Server Enterprise]Changed database context to 'pubs2'.\n"
    "  error 42S02 208 [Sybase][ODBC Driver][Adaptive Server Enterprise]nosuch not found.\n";

}  // namespace odbcstub
