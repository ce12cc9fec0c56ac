// The record layer on its own: each record's check value, the records of earlier engines, the bound
// on the lock and a file another program shortens while it is open.
#include "common/kvo/recordfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/tempdir.h"

namespace {

using kvo::PageSize;

class RecordFileTest : public ::testing::Test {
  protected:
    std::string Path() const { return dir_.path() + "/velmora.sdb"; }
    std::string Bytes() const {
        std::ifstream in(Path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Put(int r, const std::string& bytes) const {
        std::fstream f(Path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<long>(r) * PageSize);
        f.write(bytes.data(), static_cast<long>(bytes.size()));
    }
    // The record as an earlier engine wrote it: the text, a NUL and zeros, no check value.
    static std::string OldRecord(const std::string& text) {
        std::string bytes(PageSize, '\0');
        bytes[0] = '\n';
        text.copy(&bytes[1], text.size());
        return bytes;
    }

    TempDir dir_{"recordfile"};
};

// Every record written carries a check value that any changed byte breaks, wherever it lies: in the
// text, the NUL that ends it, the filler or the check value itself.
TEST_F(RecordFileTest, AnyChangedByteOfACheckedRecordIsSaid) {
    const std::string texts[] = {"1000~\"s1\"~\"sa\"~\"secret\"", "idx", "1000,578,1000,579,", "99",
                                 std::string(kvo::MaxCheckedText, 'w'), ""};
    for (const std::string& text : texts) {
        const std::string record = kvo::RecordBytes(text);
        ASSERT_EQ(record.size(), static_cast<size_t>(PageSize));
        EXPECT_TRUE(kvo::RecordIntact(record.data())) << text;
        for (int at = 0; at < PageSize; ++at) {
            for (const unsigned char now : {0x00, 0x01, 0x0A, 0x30, 0x7F, 0x80, 0xFF}) {
                std::string changed = record;
                if (static_cast<unsigned char>(changed[static_cast<size_t>(at)]) == now) continue;
                changed[static_cast<size_t>(at)] = static_cast<char>(now);
                EXPECT_FALSE(kvo::RecordIntact(changed.data())) << text << " byte " << at << " now " << int(now);
            }
        }
    }
}

// The records of a block are checked together when it is read, four at a time, the zeros behind
// their texts reckoned at once: each reads as it does alone, whatever the length of its text and of
// its neighbours', and any changed byte of one, a byte of its filler too, fails that one only.
TEST_F(RecordFileTest, RecordsCheckedTogetherReadAsEachAlone) {
    std::vector<std::string> texts;
    for (const size_t length : {0u, 7u, 8u, 15u, 16u, 100u, 200u, 239u, 246u})
        texts.push_back(std::string(length, static_cast<char>('a' + texts.size())));
    for (size_t length = 0; length <= static_cast<size_t>(kvo::MaxCheckedText); ++length)
        texts.push_back(std::string(length, 'x'));
    texts.emplace_back("1000~\"last\"");  // a group of one at the end
    std::string file;
    for (const std::string& text : texts) file += kvo::RecordBytes(text);
    std::ofstream(Path(), std::ios::binary | std::ios::trunc) << file;
    auto reads = [&](std::vector<bool>& intact) {
        kvo::RecordFile f;
        ASSERT_TRUE(f.Open(Path()).ok());
        ASSERT_EQ(f.RecordCount(), static_cast<int>(texts.size()));
        intact.clear();
        for (int r = 0; r < f.RecordCount(); ++r) {
            const std::optional<std::string_view> text = f.IntactText(r);
            intact.push_back(text.has_value());
            if (text) EXPECT_EQ(*text, texts[static_cast<size_t>(r)]) << "record " << r;
        }
    };
    std::vector<bool> intact;
    reads(intact);
    EXPECT_EQ(std::count(intact.begin(), intact.end(), true), static_cast<long>(texts.size()));
    for (int r = 0; r < 9; ++r) {
        const std::string record = file.substr(static_cast<size_t>(r) * PageSize, PageSize);
        for (int at = 0; at < PageSize; ++at) {
            for (const unsigned char flip : {0x01, 0x80}) {
                std::string changed = record;
                changed[static_cast<size_t>(at)] ^= static_cast<char>(flip);
                Put(r, changed);
                reads(intact);
                Put(r, record);
                for (int k = 0; k < static_cast<int>(texts.size()); ++k)
                    ASSERT_EQ(intact[static_cast<size_t>(k)], k != r)
                        << "record " << r << " byte " << at << " flipped by " << int(flip) << ", record "
                        << k;
            }
        }
    }
}

// Records of earlier engines carry no check value and read by their form, as they always did, the
// longer rows they could write too; a text too long for a check value is not written at all.
TEST_F(RecordFileTest, RecordsWithoutACheckValueReadByTheirForm) {
    ASSERT_TRUE(kvo::CreateRepositoryFile(Path(), "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00").ok());
    std::string indexPairs;
    while (indexPairs.size() < 253) indexPairs += "1000,578,";
    indexPairs.resize(253);
    const std::string longRow = "1000~\"" + std::string(kvo::MaxRecordText - 7, 'v') + "\"";
    Put(1, OldRecord("1000,578,"));
    std::string noNul(PageSize, '\n');
    indexPairs.copy(&noNul[1], 253);
    Put(2, noNul);  // 253 characters of pairs, no NUL
    Put(577, OldRecord(longRow));
    {
        kvo::RecordFile file;
        ASSERT_TRUE(file.Open(Path()).ok());
        EXPECT_THROW(file.Append(longRow), kvo::EngineError) << "no room for a check value";
        EXPECT_THROW(file.Write(577, longRow + "x"), kvo::EngineError);
        ASSERT_TRUE(file.Sync().ok());
        EXPECT_EQ(file.RecordCount(), 578);
        EXPECT_THROW(kvo::RecordBytes(std::string(kvo::MaxCheckedText + 1, 'w')), kvo::EngineError);
    }
    // A NUL written into old index pairs hides the pairs behind it: the record does not read.
    std::string cut = OldRecord("1000,578,1000,579,");
    cut[1 + 5] = '\0';
    Put(3, cut);
    Put(4, OldRecord("a\nb"));
    kvo::RecordFile file;
    ASSERT_TRUE(file.Open(Path()).ok());
    EXPECT_TRUE(file.Intact(1));
    EXPECT_TRUE(file.Intact(2));
    EXPECT_EQ(file.Text(2), indexPairs);
    EXPECT_FALSE(file.Intact(3));
    EXPECT_FALSE(file.Intact(4));
    EXPECT_TRUE(file.Intact(577));
    EXPECT_EQ(file.Text(577), longRow);
}

// The lock another program holds is waited for within the bound, then said.
TEST_F(RecordFileTest, AHeldLockIsWaitedForWithinTheBound) {
    ASSERT_TRUE(kvo::CreateRepositoryFile(Path(), "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00").ok());
    const int held = ::open(Path().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    kvo::RecordFile file;
    const Status s = file.Open(Path(), std::chrono::milliseconds(200));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message(), Path() + " is locked by another program (waited 0.2 s)");
    ::close(held);
    EXPECT_TRUE(file.Open(Path(), std::chrono::milliseconds(200)).ok());
}

// Another program shortens the file while it is open (a backup copied over it): what lies past the new
// end is said to be cut short, never read, and nothing more is written into it.
TEST_F(RecordFileTest, AFileShortenedWhileOpenIsSaidCutShort) {
    ASSERT_TRUE(kvo::CreateRepositoryFile(Path(), "~BRISABASE~s~d~sa~pw~~~14/12/2026 10:00:00").ok());
    kvo::RecordFile file;
    ASSERT_TRUE(file.Open(Path()).ok());
    ASSERT_EQ(file.RecordCount(), 10077);
    EXPECT_EQ(file.Text(1), "idx");
    std::filesystem::resize_file(Path(), 100u * PageSize);
    EXPECT_EQ(file.Text(2), "idx") << "read before the cut";
    try {
        file.Text(10076);
        ADD_FAILURE() << "read past the end";
    } catch (const kvo::FileCutShort& e) {
        EXPECT_STREQ(e.what(), "the repository file is cut short: record 10077 is past its end (100 records)");
    }
    file.Append("1000~\"x\"");
    const Status s = file.Flush();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "the repository file is cut short: it holds 100 of the 10077 records this run read");
    EXPECT_EQ(std::filesystem::file_size(Path()), 100u * PageSize);
}

}  // namespace
