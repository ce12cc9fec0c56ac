// The same helper kept apart: in its module's namespace, and a file's own in an unnamed one.
#include <string>

namespace agentworker {
int RowFields(const std::string& line) { return line.empty() ? 0 : 1; }
}  // namespace agentworker

namespace {
bool IsWholeNumber(const std::string& text) { return !text.empty(); }
}  // namespace

bool Uses(const std::string& text) { return IsWholeNumber(text) && agentworker::RowFields(text) > 0; }
