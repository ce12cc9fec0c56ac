#include "tests/schema/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/testpaths.h"

namespace schematest {

void ExpectGolden(const std::string& name, const std::string& text) {
    const std::string path = std::string(VELMORA_SOURCE_DIR) + "/tests/schema/golden/" + name;
    if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no golden file " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << "golden " << name;
}

std::string BatchLog(const std::vector<std::pair<std::string, std::string>>& batches) {
    std::string log;
    for (size_t i = 0; i < batches.size(); ++i) {
        log += "-- batch " + std::to_string(i + 1) + " in " +
               (batches[i].second.empty() ? std::string("(default)") : batches[i].second) + "\n";
        log += batches[i].first;
        if (log.back() != '\n') log += "\n";
    }
    return log;
}

}  // namespace schematest
