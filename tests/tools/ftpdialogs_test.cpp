// The find, replace and FTP connection dialogs: the requests they post, their history files byte
// for byte, the clipboard left alone, and the host list round trip.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "common/ftp/ftphosts.h"
#include "common/modulewindow/commandqueue.h"
#include "mainwindow/services/dialogs.h"
#include "mainwindow/services/findreplace.h"
#include "platform/files/files.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/programsatonce.h"
#include "tests/support/tempdir.h"
#include "tools/ftplogic.h"

namespace {

// Qt keeps references to argc and argv for as long as the application lives, so they are static
// here. The application is made once per process and never deleted; a test that finds one already
// there uses it.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "tools_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

// Each test gets its own fixture object, hence an empty directory for the history and host files
// and a fresh set of scripted answers. The command queue lies outside the fixture and is shared,
// which is why it is cleared both before and after a test.
class DialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The application has to exist before a test body builds its first widget.
        EnsureApp();
        SetAppDialogs(&dialogs_);
        ClearCommandFiles();
    }
    void TearDown() override {
        ClearCommandFiles();
        // The fixture's members are destroyed after TearDown, so the registered pointer is taken
        // back while dialogs_ still exists.
        SetAppDialogs(nullptr);
    }
    // The result of the read is dropped, so a failed read shows up as a mismatch with the expected
    // text and not as an error of its own.
    std::string Bytes(const std::string& name) {
        std::string bytes;
        ReadFileText(dir_ / name, bytes);
        return bytes;
    }
    // Takes the waiting request out of the queue, so a second call sees only what was posted
    // since. With nothing waiting it gives an empty list, which fails a comparison instead of
    // dereferencing an empty result.
    StringList Posted() {
        auto posted = TakeCommandFile();
        return posted ? *posted : StringList{};
    }
    TempDir dir_{"velmora-tools-dlg-"};
    ScriptedDialogs dialogs_;
};

TEST_F(DialogsTest, FindKeepsItsHistorySortedOnceAndCaseIgnored) {
    // The entries are written out of order on purpose: the dialog has to show b, c, select.
    ASSERT_TRUE(WriteTextLines(dir_ / "findrec.dat", {"b", "select", "c"}).ok());
    TFFindDlg dlg(dir_.path());
    dlg.show();
    EXPECT_FALSE(dlg.SBNext->isEnabled());
    ASSERT_EQ(dlg.CBFind->count(), 3);
    EXPECT_EQ(dlg.CBFind->itemText(0), "b");
    EXPECT_EQ(dlg.CBFind->itemText(2), "select");
    // A typed text equal to an entry but for case takes the entry's spelling.
    dlg.CBFind->setEditText("SELECT");
    EXPECT_EQ(dlg.CBFind->currentText(), "select");
    dlg.CBFind->setEditText("a line\"^");
    dlg.CBoxWword->setChecked(true);
    dlg.SBOKClick();
    // The fourth field is W because the whole word box is ticked; an unticked box is sent as F.
    // The quote and the caret in the text travel unchanged.
    EXPECT_EQ(Posted(), (StringList{"find9.txt", "a line\"^", "OK", "W", "F"}));
    EXPECT_FALSE(dlg.SBOK->isEnabled());
    EXPECT_TRUE(dlg.SBNext->isEnabled());
    // The loaded entries are written back in sorted order, while the new text goes to the end
    // although it would sort first. Sorting takes place when the history is loaded, not when it is
    // saved.
    EXPECT_EQ(Bytes("findrec.dat"), "b\r\nc\r\nselect\r\na line\"^\r\n");
    dlg.SBNextClick();
    EXPECT_EQ(Posted(), (StringList{"find9.txt", "a line\"^", "NEXT", "W", "F"}));
    // Any new text makes the first search available again; it had been switched off once the
    // request was posted.
    dlg.CBFind->setEditText("x");
    EXPECT_TRUE(dlg.SBOK->isEnabled());
}

TEST_F(DialogsTest, ReplaceTakesTheClipboardsFirstLineAndSavesOnlyOnReplaceOrCancel) {
    QApplication::clipboard()->setText("abc\ndef");
    TFReplaceDlg dlg(dir_.path());
    dlg.show();
    EXPECT_EQ(dlg.CBFind->currentText(), "abc");
    EXPECT_EQ(QApplication::clipboard()->text(), "abc\ndef");
    dlg.CBReplace->setEditText("xyz");
    dlg.RBSelected->setChecked(true);
    dlg.SBFindNextClick();
    // The second field names the button, F for find next and A for replace all. The last is S for
    // the selected text, and the two before it are the unticked boxes.
    EXPECT_EQ(Posted(), (StringList{"repl9.txt", "F", "abc", "xyz", "F", "F", "S"}));
    // Find next posts its request but leaves the history alone; the files appear only with the
    // replace below.
    EXPECT_FALSE(FileExists(dir_ / "replfind.dat"));
    dlg.CBoxMCase->setChecked(true);
    dlg.SBReplAllClick();
    // Against the request above only the button and the sixth field differ: ticking the match case
    // box turns that F into M.
    EXPECT_EQ(Posted(), (StringList{"repl9.txt", "A", "abc", "xyz", "F", "M", "S"}));
    EXPECT_EQ(Bytes("replfind.dat"), "abc\r\n");
    EXPECT_EQ(Bytes("replrepl.dat"), "xyz\r\n");
    dlg.CBFind->setEditText("ABC");
    dlg.CBReplace->setEditText("");
    dlg.SBCancelClick();
    // Cancel saves too, yet nothing is added: ABC equals abc but for case, and an empty
    // replacement is not kept as an entry.
    EXPECT_EQ(Bytes("replfind.dat"), "abc\r\n");
    EXPECT_EQ(Bytes("replrepl.dat"), "xyz\r\n");
}

// Two find dialogs (two workbenches) open at once: each keeps the entries the other saved, and two
// replace dialogs likewise, for both their histories.
TEST_F(DialogsTest, DialogsOpenAtOnceKeepEachOthersHistory) {
    ASSERT_TRUE(WriteTextLines(dir_ / "findrec.dat", {"b"}).ok());
    // Both dialogs are built before either saves, so the second one's own list holds only b and it
    // can learn of "from one" only from the file.
    TFFindDlg one(dir_.path()), two(dir_.path());
    one.show();
    two.show();
    one.CBFind->setEditText("from one");
    one.SBOKClick();
    two.CBFind->setEditText("FROM TWO");
    two.SBOKClick();
    // The saving dialog writes its own entries first, b and FROM TWO, and then those it finds in
    // the file and does not have, here "from one". The order is therefore neither sorted nor by
    // time.
    EXPECT_EQ(Bytes("findrec.dat"), "b\r\nFROM TWO\r\nfrom one\r\n");
    Posted();
    TFReplaceDlg r1(dir_.path()), r2(dir_.path());
    r1.show();
    r2.show();
    r1.CBFind->setEditText("x1");
    r1.CBReplace->setEditText("y1");
    r1.SBReplAllClick();
    r2.CBFind->setEditText("x2");
    r2.CBReplace->setEditText("y2");
    r2.SBReplAllClick();
    // Again the saver's own entry comes first and the one merged from the file after it.
    EXPECT_EQ(Bytes("replfind.dat"), "x2\r\nx1\r\n");
    EXPECT_EQ(Bytes("replrepl.dat"), "y2\r\ny1\r\n");
}

// Programs saving one history at once lose no entry.
TEST(HistoryFile, ProgramsSavingAtOnceKeepEveryEntry) {
    TempDir dir("velmora-tools-history-");
    const std::string path = dir / "findrec.dat";
    constexpr int kPrograms = 4;
    constexpr int kEach = 15;
    // Each program passes only its own growing list, never the entries of the others. Those
    // survive only if a save merges with what the file holds at that moment, with no other save
    // slipping in between reading and writing.
    EXPECT_TRUE(ProgramsAtOnce(kPrograms, [&](int p) {
        std::vector<std::string> mine;
        for (int i = 0; i < kEach; ++i) {
            mine.push_back("p" + std::to_string(p) + " entry " + std::to_string(i));
            if (!SaveHistoryFile(path, mine).ok()) return false;
        }
        return true;
    }));
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(path, lines).ok());
    // 4 programs with 15 distinct texts each make 60 lines. The exact count also shows that an
    // entry saved again with each longer list is not written twice.
    EXPECT_EQ(lines.size(), static_cast<size_t>(kPrograms * kEach));
}

TEST(ReplaceWholeWord, IdIsNotReplacedInsideValid) {
    QStringList lines{"valid id", "id=valid"};
    // The result holds the indices of the changed lines, and the lines are changed in place. In
    // the first line the id inside "valid" stays and the one after the blank goes; in the second
    // the equals sign ends the word.
    EXPECT_EQ(ReplaceInLines(lines, "id", "key", false, ReplaceMode::All, {}, true),
              (std::vector<int>{0, 1}));
    EXPECT_EQ(lines, (QStringList{"valid key", "key=valid"}));
}

TEST(FtpHostList, LinesRoundTrip) {
    // The comma separates the fields and the quote encloses them, so passwords containing either
    // are the hard cases: an unquoted "a,b" would push the path into the wrong field.
    const FtpConnParams cases[] = {
        {"h", "21", "u", "p w", "", ""},
        {"h", "21", "u", "a,b", "/x/y", ""},
        {"h", "21", "u", "q\"t", "", ""},
        {"ftp.example.com", "2121", "anonymous", "user@host", "/pub/my file.txt", ""},
    };
    for (const FtpConnParams& c : cases) {
        const FtpConnParams back = ReadFtpHostLine(FtpHostLine(c));
        EXPECT_EQ(back.host, c.host);
        EXPECT_EQ(back.port, c.port);
        EXPECT_EQ(back.login, c.login);
        EXPECT_EQ(back.password, c.password) << FtpHostLine(c);
        EXPECT_EQ(back.file, c.file);
    }
    // Plain lines keep their bytes; an older one-host line is a host with empty fields.
    EXPECT_EQ(FtpHostLine({"h", "21", "u", "p", "", ""}), "h,21,u,p,");
    // A blank in a field is enough to have it quoted. The comma at the end belongs to the empty
    // fifth field.
    EXPECT_EQ(FtpHostLine({"h", "21", "u", "p w", "", ""}), "h,21,u,\"p w\",");
    const FtpConnParams old = ReadFtpHostLine("ftp.old.example.com");
    EXPECT_EQ(old.host, "ftp.old.example.com");
    EXPECT_EQ(old.port, "");
}

TEST(FtpHostList, SaveReplacesTheLastLineOfTheHostEvenAtIndex999) {
    TempDir dir("velmora-tools-hosts-");
    StringList lines;
    // h0 to h998 fill the indices 0 to 998, which puts the line of dup at index 999, the last of
    // 1000.
    for (int i = 0; i < 999; ++i) lines.Add("h" + std::to_string(i) + ",21,u,p,");
    lines.Add("dup,21,u,old,");
    ASSERT_TRUE(WriteTextLines(dir / "ftphosts.dat", lines.Lines()).ok());
    SaveFtpHost(dir / "ftphosts.dat", lines, {"dup", "21", "u", "new", "", "FTP1"});
    EXPECT_EQ(lines.Count(), 1000);
    // The line is replaced where it stood. The sixth value, FTP1, is not written to the list.
    EXPECT_EQ(lines[999], "dup,21,u,new,");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "ftphosts.dat").c_str(), &st), 0);
    // The lines hold passwords in plain text, so a save must leave the file readable and writable
    // by its owner alone. The mask drops the file type bits of st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    FtpConnParams found;
    ASSERT_TRUE(LoadFtpHost(dir / "ftphosts.dat", "dup", found));
    EXPECT_EQ(found.password, "new");
    // The host given as second argument is left out: 1000 hosts without h0 make 999.
    EXPECT_EQ(ListFtpHosts(dir / "ftphosts.dat", "h0").size(), 999u);
}

// Two connection dialogs (two workbenches) each read the list when they opened: the second save
// keeps the host the first one saved.
TEST(FtpHostList, ASaveKeepsTheHostsAnotherDialogSaved) {
    TempDir dir("velmora-tools-hosts-");
    // Both lists start empty, as if the dialogs had opened before there was a host file.
    StringList first, second;
    ASSERT_TRUE(SaveFtpHost(dir / "ftphosts.dat", first, {"a.example.com", "21", "u", "p", "", ""}).ok());
    ASSERT_TRUE(SaveFtpHost(dir / "ftphosts.dat", second, {"b.example.com", "21", "v", "q", "", ""}).ok());
    // The save also brings the caller's list up to date with the merged file, so the second dialog
    // now knows the first one's host.
    EXPECT_EQ(second, (StringList{"a.example.com,21,u,p,", "b.example.com,21,v,q,"}));
    EXPECT_EQ(ListFtpHosts(dir / "ftphosts.dat", "").size(), 2u);
}

TEST(FtpListing, NamesHeldByAListingAnswerAsEachLineReadAlone) {
    const std::vector<std::string> lines = {
        "total 48",
        "-rw-r--r--   1 u g  12 Dec 15 07:00 my file.txt",
        "-rw-r--r--   1 u g  12 Dec 15 07:00 sales.dmp",
        "lrwxrwxrwx   1 u g   9 Dec 15 07:00 link -> docs/readme.txt",
        "drwxr-xr-x   2 u g 4096 Dec 15  2025 old dumps",
        "12-16-26  10:02PM             10485760 win  dump.dmp",
        "readme.txt",
    };
    // The names not held are near misses: single words of a line, the tail of a name with blanks,
    // a trailing blank, another case, two blanks folded into one, and the target of a link.
    const struct {
        const char* name;
        bool held;
    } cases[] = {
        {"my file.txt", true},  {"sales.dmp", true},  {"link", true},          {"old dumps", true},
        {"win  dump.dmp", true}, {"readme.txt", true}, {"total", false},        {"total 48", false},
        {"48", false},           {"my", false},        {"file.txt", false},     {"sales.dmp ", false},
        {"SALES.DMP", false},    {"win dump.dmp", false}, {"docs/readme.txt", false}, {"absent.dmp", false},
    };
    const ListingNames listed(lines);
    for (const auto& c : cases) EXPECT_EQ(listed.Holds(c.name), c.held) << c.name;
    // A "total" line among bare names still names nothing; an empty listing holds nothing.
    EXPECT_FALSE(ListingNames({"total 0"}).Holds("total 0"));
    EXPECT_FALSE(ListingNames({}).Holds("readme.txt"));
}

TEST(FtpListing, NamesAfterTheEighthFieldAndLinksCut) {
    const struct {
        const char* line;
        const char* name;
    } cases[] = {
        {"-rw-r--r--   1 u g  12 Dec 15 07:00 my file.txt", "my file.txt"},
        {"lrwxrwxrwx   1 u g   9 Dec 15 07:00 link -> docs/readme.txt", "link"},
        {"drwxr-xr-x   2 u g 4096 Dec 15  2025 ../x", "../x"},
        {"total 12", ""},
        {"readme.txt", "readme.txt"},
        // A Windows host's form: date, time, size or <DIR>, name (blanks in it kept).
        {"12-16-26  10:02PM             10485760 sales.dmp", "sales.dmp"},
        {"12-16-2026  09:15AM       <DIR>          old dumps", "old dumps"},
        {"12-16-26  22:02                   0 a  b.log", "a  b.log"},
        // A name that only looks like a date keeps its words.
        {"12-16-26 notes.txt", "12-16-26 notes.txt"},
        // A Windows time cut short is no Windows line: read whole, never thrown on.
        {"12-16-26  10:0        10485760 sales.dmp", "12-16-26  10:0        10485760 sales.dmp"},
        {"12-16-26  1:", "12-16-26  1:"},
        // The date found by its form: an ISO date and time, a line without its group column, a name
        // with blanks or one that begins with one, an owner named like a month.
        {"-rw-r--r--   1 oracle dba 10485760 2026-12-16 10:02 sales.dmp", "sales.dmp"},
        {"-rw-r--r--   1 oracle dba 10485760 2026-12-16 10:02:33.120 sales 1216.dmp", "sales 1216.dmp"},
        {"-rw-r--r--   1 oracle 10485760 Dec 16 10:02 sales 1216.dmp", "sales 1216.dmp"},
        {"-rw-r--r--   1 oracle 10485760 Dec 16  2025 old 2025.dmp", "old 2025.dmp"},
        {"-rw-r--r--+  1 dec 15 4096 Dec 15 07:00  lead.txt", " lead.txt"},
        {"drwxr-xr-x   2 u g 4096 2026-12-16 10:02 Dec 15 07:00 x", "Dec 15 07:00 x"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractListingName(c.line), c.name) << c.line;
    EXPECT_TRUE(ReadListingLine("12-16-26  10:02PM       <DIR>          old dumps").directory);
    EXPECT_FALSE(ReadListingLine("12-16-26  10:02PM  10485760 sales.dmp").directory);
    const RightListing listing = MakeRightListing(
        {"12-16-26  10:02PM       <DIR>          old dumps", "12-16-26  10:02PM  10485760 sales.dmp"});
    // Directories are kept as bare names, files as their whole line.
    EXPECT_EQ(listing.dirs, std::vector<std::string>{"old dumps"});
    EXPECT_EQ(listing.files, std::vector<std::string>{"12-16-26  10:02PM  10485760 sales.dmp"});
    // A line cut short does not end the listing: the lines after it are listed.
    const RightListing cut = MakeRightListing(
        {"12-16-26  10:0", "12-16-26  10:02PM       <DIR>          old dumps", "12-16-26  10:02PM  1 a.dmp"});
    EXPECT_EQ(cut.dirs, std::vector<std::string>{"old dumps"});
    // The line cut short counts as a file, next to a.dmp.
    EXPECT_EQ(cut.files.size(), 2u);
    std::string dirPart, name;
    SplitRemotePath("/pub/docs/readme.txt", dirPart, name);
    // The directory part keeps its closing slash, so both parts joined give the path back. Without
    // a slash in the path it is empty.
    EXPECT_EQ(dirPart, "/pub/docs/");
    EXPECT_EQ(name, "readme.txt");
    SplitRemotePath("readme.txt", dirPart, name);
    EXPECT_EQ(dirPart, "");
}

TEST_F(DialogsTest, FtpDialogChecksThePortAndKeepsTheKey) {
    // This file puts the dialog into FTP-window mode and has to be there before the dialog is
    // built.
    ASSERT_TRUE(WriteTextLines(dir_ / "ftpftp9", {"FTP"}).ok());
    ASSERT_TRUE(WriteTextLines(dir_ / "ftphosts.dat", {"known,2121,u,\"p w\",/a/b"}).ok());
    TFFtpDlg dlg(dir_.path());
    // In this mode the file field carries the side of the window. It and the target key become the
    // last two lines of the request.
    dlg.EFile->setText("LEFT");
    dlg.TargetKey = "Ftp2";
    dlg.show();
    EXPECT_TRUE(dlg.FtpWindowMode());
    EXPECT_EQ(dlg.ELogin->text(), "anonymous");
    EXPECT_EQ(dlg.EPassword->text(), "user@host");
    // Typing a host from the list fills in its stored port, login and password over the defaults.
    dlg.CBHost->setEditText("known");
    EXPECT_EQ(dlg.EPort->text(), "2121");
    EXPECT_EQ(dlg.EPassword->text(), "p w");
    EXPECT_EQ(dlg.EFile->text(), "LEFT");  // FTP-window mode: the side stays
    // The highest TCP port is 65535, so the dialog has to name the bad value and write no request.
    dlg.EPort->setText("70000");
    dlg.SBOKClick();
    EXPECT_NE(dialogs_.Messages().back().find("70000"), std::string::npos);
    EXPECT_FALSE(FileExists(dir_ / "ftpparam9"));
    dlg.EPort->setText("2121");
    dlg.SBOKClick();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(dir_ / "ftpparam9", lines).ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"known", "2121", "u", "p w", "LEFT", "Ftp2"}));
    // The known host's line is rewritten without its path /a/b, since the file field held a side
    // and not a path.
    EXPECT_EQ(Bytes("ftphosts.dat"), "known,2121,u,\"p w\",\r\n");

    // A port typed with the host goes apart from it, to the request and to the host list; an IPv6
    // address keeps its colons.
    const struct {
        const char* typed;
        const char* host;
        const char* port;
    } typed[] = {
        {"127.0.0.1:2122", "127.0.0.1", "2122"}, {"other:21", "other", "21"}, {"::1", "::1", "2121"}};
    for (const auto& t : typed) {
        ASSERT_TRUE(WriteTextLines(dir_ / "ftpftp9", {"FTP"}).ok());
        TFFtpDlg again(dir_.path());
        again.EFile->setText("RIGHT");
        again.show();
        again.CBHost->setEditText(t.typed);
        // Set after the host, so the port field disagrees with the typed one: "other:21" must
        // still give 21, while "::1" carries no port and takes 2121 from here.
        again.EPort->setText("2121");
        again.ELogin->setText("u");
        again.EPassword->setText("p");
        again.SBOKClick();
        ASSERT_TRUE(ReadTextLines(dir_ / "ftpparam9", lines).ok()) << t.typed;
        EXPECT_EQ(lines[0], t.host) << t.typed;
        EXPECT_EQ(lines[1], t.port) << t.typed;
        int port = 0;
        EXPECT_TRUE(FtpPortNumber(lines[1], port).ok()) << t.typed;
        FtpConnParams saved;
        EXPECT_TRUE(LoadFtpHost(dir_ / "ftphosts.dat", t.host, saved)) << t.typed;
        EXPECT_EQ(saved.port, t.port) << t.typed;
    }
}

}  // namespace

namespace {

TEST(FtpPaneLogic, ListingsStepsAndTransferTexts) {
    const RightListing onlyTotal = MakeRightListing({"total 12"});
    EXPECT_TRUE(onlyTotal.dirs.empty());
    EXPECT_TRUE(onlyTotal.files.empty());
    const RightListing listing = MakeRightListing({
        "total 12",
        "drwxr-xr-x 2 u g 4096 Dec 15 07:00 .",
        "drwxr-xr-x 2 u g 4096 Dec 15 07:00 sub dir",
        "lrwxrwxrwx 1 u g 9 Dec 15 07:00 link -> x/y",
        "-rw-r--r-- 1 u g 12 Dec 15 07:00 my file.txt",
    });
    // The entry for the folder itself is dropped, and a link is listed among the directories
    // without its target.
    EXPECT_EQ(listing.dirs, (std::vector<std::string>{"sub dir", "link"}));
    EXPECT_EQ(listing.files, (std::vector<std::string>{"-rw-r--r-- 1 u g 12 Dec 15 07:00 my file.txt"}));
    // The choices are full paths in sorted order, with no doubled slash below the root. Links are
    // left out here, unlike in the right listing.
    EXPECT_EQ(LeftDirChoices("/", {"drwxr-xr-x 2 u g 1 Dec 15 07:00 b", "drwxr-xr-x 2 u g 1 Dec 15 07:00 A",
                                   "lrwxrwxrwx 1 u g 9 Dec 15 07:00 l -> x"}),
              (std::vector<std::string>{"/A", "/b"}));
    EXPECT_EQ(LeftDirChoices("/pub", {"drwxr-xr-x 2 u g 1 Dec 15 07:00 docs"}),
              std::vector<std::string>{"/pub/docs"});
    const struct {
        const char* dir;
        const char* parent;
    } parents[] = {{"/", ""}, {"/a", "/"}, {"/a/b", "/a/"}, {" ", ""}};
    // The parent keeps its closing slash, "/a/b" giving "/a/", and the root or a blank text has
    // none.
    for (const auto& p : parents) EXPECT_EQ(ParentDirText(p.dir), p.parent) << p.dir;
    EXPECT_EQ(ChildDirText("/", "x"), "/x");
    EXPECT_EQ(ChildDirText("/a", "x"), "/a/x");
    const struct {
        long long speed;
        const char* text;
    } speeds[] = {
        {1024, "Speed 1 KB/s"}, {1023, "Speed 1023 Bytes/s"}, {2047, "Speed 1 KB/s"}, {0, ""}, {-5, ""}};
    // From 1024 bytes on the speed is shown in whole kilobytes, rounded down: 2047 / 1024 gives 1.
    // Zero and negative speeds give no text.
    for (const auto& s : speeds) EXPECT_EQ(TransferSpeedText(s.speed), s.text) << s.speed;
    // 65 seconds are 0 hours, 1 minute and 5 seconds, written without leading zeros.
    EXPECT_EQ(TransferDurationText(65), "Duration: 0:1:5");
    EXPECT_EQ(TransferDurationText(3600), "Duration: 1:0:0");
}

TEST(FtpPaneLogic, LocalFoldersAndFilesAsTheListsShowThem) {
    TempDir tmp("velmora-ftplocal-");
    const std::string dir = tmp / "top/here";
    std::filesystem::create_directories(dir + "/b sub");
    std::filesystem::create_directories(dir + "/a");
    ASSERT_TRUE(WriteFileAtomic(dir + "/z.txt", "z").ok());
    ASSERT_TRUE(WriteFileAtomic(dir + "/.hidden", "h").ok());
    const std::vector<LocalFolderLine> lines = LocalFolderLines(dir + "/");
    // The root, the folder and its two subfolders make at least four lines. Stopping here keeps
    // the unsigned subtraction below from wrapping around.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front().path, "/");
    EXPECT_EQ(lines.front().text, "/");
    const size_t depth = lines.size() - 3;  // the folder's own line, then its two subfolders
    EXPECT_EQ(lines[depth].path, dir);
    // Each level is indented by two blanks. If the folder were /tmp/t/top/here there would be 7
    // lines, giving a depth of 4 and 8 blanks before its name.
    EXPECT_EQ(lines[depth].text, std::string(2 * depth, ' ') + "here");
    EXPECT_EQ(lines[depth + 1].path, dir + "/a");
    EXPECT_EQ(lines[depth + 2].text, std::string(2 * depth + 2, ' ') + "b sub");
    // Hidden files are listed, subfolders are not.
    EXPECT_EQ(LocalFileNames(dir), (std::vector<std::string>{".hidden", "z.txt"}));
}

}  // namespace
