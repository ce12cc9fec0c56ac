// One library's helper: the fields of a line, trimmed.
#include <string>

int RowFields(const std::string& line) { return static_cast<int>(line.size()); }
