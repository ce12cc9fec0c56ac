// A faster result walk for large results: the same contract as OdbcConnection::Execute (every result
// set, row count, message and error of a batch to an OdbcSink, in order; cancel between rows), but
// rows are fetched 100 at a time into bound column buffers instead of value by value. A value longer
// than its buffer is still read whole (SQLSetPos and SQLGetData, where the driver allows that for
// block cursors; otherwise that result set is read value by value). Sinks that implement
// BoundRowSink get each row as views into the buffers, without a copy per value.
//
// Belongs beside OdbcConnection::Execute in common/odbc; it lives here until it is moved.
//
// Threading: as OdbcConnection: one thread per connection; OdbcCancel may be used from another.
#pragma once

#include <string_view>

#include "common/odbc/odbc.h"

class BoundRowSink : public OdbcSink {
  public:
    // One row: `values[i]` is valid until the call returns; `nulls[i]` marks NULL. Return false to
    // stop the run. The default builds an OdbcRow and calls Row().
    virtual bool RowViews(const std::string_view* values, const bool* nulls, size_t count);
};

// Runs `sql` on the connected connection. Rows go to RowViews when the sink is a BoundRowSink,
// otherwise to Row().
OdbcRunResult ExecuteBound(OdbcConnection& connection, const std::string& sql, OdbcSink& sink,
                           OdbcCancel* cancel = nullptr, const OdbcRunOptions& options = {});
