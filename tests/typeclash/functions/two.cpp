// Another library's helper of the same name and signature, untrimmed: a program that pulls one of the
// two binds the other library's callers to it.
#include <string>

int RowFields(const std::string& line) { return line.empty() ? 0 : 1; }
