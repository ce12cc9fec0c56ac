// What every test program shares at its start and its end.
//
// Its start: a registry file of its own. The workbench a user has started keeps its install folder
// in the user's registry file, which a test that names none of its own would read as its install
// folder. A test that sets VELMORA_REGISTRY itself still does so over this one.
//
// Its end, as the programs end: a worker a test gave up (a run abandoned on a frozen server) must
// be over before the exit runs the libraries' destructors, which it may still be inside; one that
// never ends leaves the program without them, with the tests' verdict.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/process/workers.h"
#include "tests/support/tempdir.h"

namespace {

class ProgramEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        folder_ = std::make_unique<TempDir>("velmora-registry-");
        if (!folder_->path().empty()) ::setenv("VELMORA_REGISTRY", (*folder_ / "registry.ini").c_str(), 1);
    }
    void TearDown() override {
        const int code = ::testing::UnitTest::GetInstance()->Passed() ? 0 : 1;
        LeaveIfWorkersRemain(code, std::chrono::seconds(60));
        folder_.reset();
    }

  private:
    std::unique_ptr<TempDir> folder_;
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

}  // namespace
