// Golden scripts of the schema tests: tests/schema/golden/NAME. With VELMORA_UPDATE_GOLDEN set the
// test writes the file instead of comparing (then read the diff before committing it).
#pragma once

#include <string>
#include <vector>

namespace schematest {

// Compares `text` with the golden file; on a difference the failure shows both.
void ExpectGolden(const std::string& name, const std::string& text);

// The batches a host sent, each after a line "-- batch N in DATABASE".
std::string BatchLog(const std::vector<std::pair<std::string, std::string>>& batches);

}  // namespace schematest
