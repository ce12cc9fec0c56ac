// Calls handed from workers to the UI thread: they run there in the order posted, carry what the
// worker built (the thread checker sees the hand-over), also inside a nested event loop, and are
// dropped once their context object is gone.
#include "platform/ui/uicall.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/ui/testapp.h"
#include "tests/support/pumpuntil.h"

namespace {

TEST(UiCallTest, WorkersCallsRunOnTheUiThreadInTheOrderPosted) {
    TestApp();
    QObject context;
    std::vector<std::string> seen;
    bool allOnUiThread = true;
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 50; ++i) {
                // Built on the worker, read and freed on the UI thread.
                auto text = std::make_shared<std::string>(std::to_string(w) + ":" + std::to_string(i));
                PostToUiThread(&context, [&, text] {
                    allOnUiThread = allOnUiThread && QThread::currentThread() == qApp->thread();
                    seen.push_back(*text);
                });
            }
        });
    }
    for (std::thread& t : workers) t.join();
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 100; }));
    EXPECT_TRUE(allOnUiThread);
    for (int w = 0; w < 2; ++w) {
        std::vector<std::string> mine;
        for (const std::string& s : seen)
            if (s.rfind(std::to_string(w) + ":", 0) == 0) mine.push_back(s);
        ASSERT_EQ(mine.size(), 50u);
        for (int i = 0; i < 50; ++i) EXPECT_EQ(mine[i], std::to_string(w) + ":" + std::to_string(i));
    }
}

// A worker waits in a nested loop for a later call while an earlier one is still running.
TEST(UiCallTest, ALaterCallRunsInsideTheNestedLoopOfAnEarlierOne) {
    TestApp();
    bool inner = false;
    bool outerDone = false;
    PostToUiThread(nullptr, [&] {
        QEventLoop loop;
        std::thread worker([&loop, &inner] {
            PostToUiThread(&loop, [&loop, &inner] {
                inner = true;
                loop.quit();
            });
        });
        loop.exec();
        worker.join();
        outerDone = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return outerDone; }));
    EXPECT_TRUE(inner);
}

TEST(UiCallTest, ACallWhoseContextIsGoneIsDropped) {
    TestApp();
    auto context = std::make_unique<QObject>();
    bool ran = false;
    bool after = false;
    std::thread([&] { PostToUiThread(context.get(), [&ran] { ran = true; }); }).join();
    context.reset();
    PostToUiThread(nullptr, [&after] { after = true; });
    ASSERT_TRUE(PumpUntil([&] { return after; }));
    EXPECT_FALSE(ran);
}

}  // namespace
