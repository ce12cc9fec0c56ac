// Values that go into repository statements and counts read back from the engine's answers: the
// check that keeps a typed value from changing what a statement does, and the "Rows Affected: n"
// count. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

// A value goes between double quotes into a statement and is stored in "~"-separated rows: a double
// quote, "~", a line break or NUL would change the statement or the row. The message names the field.
Status CheckStatementValue(const std::string& field, const std::string& value);

// A value the repository must find again through a condition (a data source's server, name, user
// and group): CheckStatementValue, and no blank or parenthesis, which the engine's condition values
// cannot hold ("prod 1", "a and b", "like x", "p(1)" could be stored but never found, changed or
// deleted). The message names the field and the rule.
Status CheckConditionValue(const std::string& field, const std::string& value);

// The one writer of the values of a statement the programs build for kvosql: each value between
// double quotes, checked as it is written, since the engine reads a value up to its closing quote and
// keeps it in a "~"-separated one-line row (a host `x", pass = "y` would set the password). A value
// that fails its check (CheckStatementValue; CheckConditionValue for one the repository must find
// again) is never written: the writer keeps the first refusal, naming its field, and a statement built
// while it is not ok must not run (KvoStatement).
class KvoValueWriter {
  public:
    std::string Text(const std::string& field, const std::string& value);
    std::string Key(const std::string& field, const std::string& value);
    const Status& status() const { return status_; }

  private:
    std::string Written(Status checked, const std::string& value);
    Status status_ = Status::Ok();
};

// A statement for kvosql and the writer's outcome: lines only where `status` is ok.
struct KvoStatement {
    Status status = Status::Ok();
    std::vector<std::string> lines;
};
// The statement of lines written with `values`: their refusal, with no lines, when it holds one.
KvoStatement KvoStatementOf(const KvoValueWriter& values, std::vector<std::string> lines);

// The number after the first ":" of a line; -1 when there is none.
int CountOfLine(const std::string& line);
// The number of the last line (the count line), or -1.
int AffectedRows(const std::vector<std::string>& lines);
