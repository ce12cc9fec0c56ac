// Every test program ends as the programs do: a worker a test gave up (a run abandoned on a frozen
// server) must be over before the exit runs the libraries' destructors, which it may still be
// inside; one that never ends leaves the program without them, with the tests' verdict.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/process/workers.h"

namespace {

class WorkersAtExit : public ::testing::Environment {
  public:
    void TearDown() override {
        const int code = ::testing::UnitTest::GetInstance()->Passed() ? 0 : 1;
        LeaveIfWorkersRemain(code, std::chrono::seconds(60));
    }
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new WorkersAtExit);

}  // namespace
