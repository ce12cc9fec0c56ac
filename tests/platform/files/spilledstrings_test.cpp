#include "platform/files/spilledstrings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"

TEST(SpilledStringsTest, ValuesComeBackWholeWhileTheWriterGoesOn) {
    TempDir dir{"spilled"};
    Status opened;
    std::shared_ptr<SpillFile> file = SpillFile::Open(dir.path(), opened);
    ASSERT_TRUE(opened.ok()) << opened.message();
    // The file has no name in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    std::vector<std::string> expected;
    SpilledStrings writer(file), window;
    for (int i = 0; i < 20000; ++i) {
        std::string v = i % 997 == 3 ? std::string(3 << 20, char('a' + i % 26))
                        : i % 5 == 0  ? std::string()
                                      : "line\r\nbreak ^ 'q' " + std::to_string(i) + std::string(1, '\0');
        expected.push_back(v);
        writer.Append(v);
        if (i % 256 == 255) {
            file->Flush();
            window.TakeAll(writer);
            // The window reads what it holds while the writer appends more.
            ASSERT_EQ(window[window.size() - 1], expected[window.size() - 1]);
        }
    }
    file->Flush();
    window.TakeAll(writer);
    EXPECT_TRUE(writer.empty());
    ASSERT_EQ(window.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(window[i], expected[i]) << i;
    EXPECT_EQ(window.MemoryBytes(), expected.size() * 8);
    EXPECT_TRUE(file->Failure().empty());
}

TEST(SpilledStringsTest, AFullDiskLosesValuesVisiblyNeverAsOtherBytes) {
    // A file size limit stands for a full disk, in a child so the limit stays there.
    TempDir dir{"spilled"};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{3 << 20, 3 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        Status opened;
        std::shared_ptr<SpillFile> file = SpillFile::Open(dir.path(), opened);
        SpilledStrings list(file);
        const std::string big(1 << 20, 'x');
        for (int i = 0; i < 6; ++i) {
            list.Append(big);
            file->Flush();
        }
        list.Append("after");
        file->Flush();
        int bad = 0;
        if (file->Failure().empty()) bad |= 1;
        if (list[0] != big || list[2] != big) bad |= 2;
        // Past the failure nothing reads back, not even the short value written after it.
        if (list[3].has_value() || list[5].has_value() || list[6].has_value()) bad |= 4;
        _exit(bad);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
