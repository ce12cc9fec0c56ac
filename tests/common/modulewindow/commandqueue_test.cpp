/*
 * Posts command files through free functions to one shared queue and checks that they come back
 * first in, first out, that concurrent posts are all kept, and that a drained queue yields an
 * empty optional.
 */
#include "common/modulewindow/commandqueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(CommandQueue, KeepsEveryCommandFileInOrder) {
    ClearCommandFiles();
    PostCommandFile(StringList{"dbdlg9.txt", "FMain", "prod1"});
    PostCommandFile(StringList{"redsn9.txt"});
    EXPECT_EQ(PendingCommandFiles(), 2u);
    EXPECT_EQ(TakeCommandFile()->LineOrEmpty(0), "dbdlg9.txt");
    EXPECT_EQ(TakeCommandFile()->LineOrEmpty(0), "redsn9.txt");
    EXPECT_FALSE(TakeCommandFile().has_value());
}

TEST(CommandQueue, PostsFromSeveralThreadsAreAllKept) {
    ClearCommandFiles();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([] {
            for (int i = 0; i < 250; ++i) PostCommandFile(StringList{"mesg9", "line"});
        });
    // Joining first makes the count final: 4 threads times 250 posts is 1000.
    for (std::thread& w : writers) w.join();
    EXPECT_EQ(PendingCommandFiles(), 1000u);
    ClearCommandFiles();
    EXPECT_EQ(PendingCommandFiles(), 0u);
}
