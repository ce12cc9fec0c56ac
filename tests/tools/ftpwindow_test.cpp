// The FTP window against a real FTP server on loopback: both panes connect and list, directories
// are walked, files copied both ways and between two hosts byte for byte, deleted by their whole
// names; a refused login is answered again; a request goes only to the window it names; and a run
// is cancelled or closed while the server does not answer.
#include "tools/ftpwindow.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QStringList>
#include <cstdio>
#include <filesystem>

#include "common/modulewindow/commandqueue.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/ftpserver/ftpserver.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

std::string Binary() {
    std::string bytes;
    for (int i = 0; i < 300 * 1024; ++i) {
        bytes += static_cast<char>(i * 7 % 256);
        if (i % 97 == 0) bytes += "\r\n";
    }
    return bytes;
}

std::string Bytes(const std::string& path) {
    std::string text;
    ReadFileText(path, text);
    return text;
}

class FtpWindowTest : public ::testing::Test {
  protected:
    FtpWindowTest() : tmp_("velmora-ftpwin-"), server_(tmp_.path()) {}

    void SetUp() override {
        static int argc = 1;
        static char name[] = "tools_ftpwindow_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_ = std::make_unique<TFData>();
        params_ = std::make_unique<TFParams>();
        FData = data_.get();
        FParams = params_.get();
        install_ = tmp_ / "install";
        fs::create_directories(install_ + "/local");
        FData->InstallDirSlot = install_;
        fs::create_directories(Root("pub/docs"));
        fs::create_directories(Root("pub/empty"));
        ASSERT_TRUE(WriteFileAtomic(Root("pub/docs/readme.txt"), "read me\r\n").ok());
        ASSERT_TRUE(WriteFileAtomic(Root("pub/my file.txt"), "two words\r\n").ok());
        ASSERT_TRUE(WriteFileAtomic(Root("pub/data.bin"), Binary()).ok());
        ASSERT_TRUE(WriteFileAtomic(Root("pub/README.TXT"), "upper\r\n").ok());
        fs::create_symlink("docs/readme.txt", Root("pub/link"));
        fs::create_directories(tmp_ / "other");
        server_.AddUser({"u", "p w", Root(""), "elradfmw"});
        server_.AddUser({"ro", "r", Root(""), "elr"});
        server_.AddUser({"u2", "x", tmp_ / "other", "elradfmw"});
        ASSERT_TRUE(server_.Start().ok()) << server_.Log();
        SetAppDialogs(&dialogs_);
        ClearCommandFiles();
        area_ = std::make_unique<QMdiArea>();
        area_->resize(1000, 600);
        area_->show();
    }
    void TearDown() override {
        for (QMdiSubWindow* sub : area_->subWindowList()) sub->close();
        PumpUntil([&] { return area_->subWindowList().isEmpty(); }, std::chrono::seconds(60));
        area_.reset();
        SetModuleWindowsClosing(false);
        SetAppDialogs(nullptr);
        ClearCommandFiles();
        FData = nullptr;
        FParams = nullptr;
    }
    TFFtp* Open(const std::string& key) {
        auto* w = new TFFtp(key, install_);
        w->Timer14->stop();
        QMdiSubWindow* sub = area_->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return w;
    }
    std::string Root(const std::string& name) const { return tmp_ / ("root/" + name); }
    // A connection request of the dialog's for the window `key`; `port` 0: the fixture's server.
    void Request(const std::string& side, const std::string& key, const std::string& login = "u",
                 const std::string& password = "p w", int port = 0) {
        ASSERT_TRUE(WriteTextLines(install_ + "/ftpparam9",
                                   {"127.0.0.1", std::to_string(port ? port : server_.port()), login,
                                    password, side, key},
                                   kSecretFileMode)
                        .ok());
    }
    void Idle(TFFtp* w) {
        ASSERT_TRUE(PumpUntil([&] { return !w->Busy(); })) << server_.Log();
    }
    static QListWidgetItem* Find(QListWidget* list, const std::string& tail) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().endsWith(QString::fromStdString(tail))) return list->item(i);
        return nullptr;
    }
    void Pick(QListWidget* list, const std::string& tail) {
        list->clearSelection();
        QListWidgetItem* item = Find(list, tail);
        ASSERT_NE(item, nullptr) << tail;
        item->setSelected(true);
        list->setCurrentItem(item);
    }

    TempDir tmp_;
    ftpserver::FtpServer server_;
    std::string install_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TFData> data_;
    std::unique_ptr<TFParams> params_;
    std::unique_ptr<QMdiArea> area_;
};

TEST_F(FtpWindowTest, BothPanesConnectWalkCopyAndDelete) {
    TFFtp* w = Open("Ftp1");
    Request("RIGHT", "Ftp1");
    w->Timer14Timer();
    EXPECT_FALSE(FileExists(install_ + "/ftpparam9"));
    Idle(w);
    ASSERT_TRUE(w->RightConnected()) << dialogs_.Messages().size();
    EXPECT_EQ(w->EDirR->text(), "/");
    EXPECT_EQ(w->StatusBar1.Text(3), "Connected: ");
    // Into /pub: directories and the link on top, files below, no "total" line.
    Pick(w->LBRDir, "pub");
    w->LBRDirDblClick();
    Idle(w);
    EXPECT_EQ(w->EDirR->text(), "/pub");
    EXPECT_NE(Find(w->LBRDir, "link"), nullptr);
    EXPECT_NE(Find(w->LBRDir, "empty"), nullptr);
    EXPECT_NE(Find(w->LBRFile, "my file.txt"), nullptr);
    EXPECT_EQ(w->Lcount2->text(), "Files: 3");
    for (int i = 0; i < w->LBRFile->count(); ++i)
        EXPECT_FALSE(w->LBRFile->item(i)->text().startsWith("total"));

    // Download into the local folder, and upload a local file back.
    w->SetLocalDir(install_ + "/local");
    Pick(w->LBRFile, "my file.txt");
    w->LBRFileDblClick();
    Idle(w);
    EXPECT_EQ(Bytes(install_ + "/local/my file.txt"), "two words\r\n");
    EXPECT_EQ(w->StatusBar1.Text(3), "Transaction Complete -> Bytes: 11");
    ASSERT_TRUE(WriteFileAtomic(install_ + "/local/up.txt", "up\r\n").ok());
    w->SetLocalDir(install_ + "/local");
    // The two files and nothing else: the file watcher may still list the write's temporary name.
    auto listed = [&] {
        QAbstractItemModel* m = w->FileListBox1->model();
        const QModelIndex root = w->FileListBox1->rootIndex();
        QStringList names;
        for (int r = 0; r < m->rowCount(root); ++r) names << m->index(r, 0, root).data().toString();
        names.sort();
        return names == QStringList{"my file.txt", "up.txt"};
    };
    ASSERT_TRUE(PumpUntil(listed));
    w->FileListBox1->selectAll();
    dialogs_.Answer(DialogAnswer::Yes());  // "my file.txt" is there already
    w->FileListBox1DblClick();
    Idle(w);
    PumpUntil([&] { return !w->Busy() && Find(w->LBRFile, "up.txt"); }, std::chrono::seconds(60));
    EXPECT_EQ(Bytes(Root("pub/up.txt")), "up\r\n")
        << (dialogs_.Messages().empty() ? "" : dialogs_.Messages().back());

    // The left pane on a second host: a binary copied from host to host keeps every byte.
    Request("LEFT", "Ftp1", "u2", "x");
    w->Timer14Timer();
    Idle(w);
    ASSERT_TRUE(w->LeftConnected());
    EXPECT_FALSE(w->LocalLayout());
    Idle(w);
    w->RBBinary->setChecked(true);
    Pick(w->LBRFile, "data.bin");
    w->LBRFileDblClick();
    Idle(w);
    PumpUntil([&] { return !w->Busy() && fs::exists(tmp_ / "other/data.bin"); }, std::chrono::seconds(60));
    EXPECT_EQ(Bytes(tmp_ / "other/data.bin"), Binary());
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        area_->subWindowList().front()->showMaximized();
        QApplication::processEvents();
        w->grab().save(QString::fromStdString(std::string(shots) + "/ftp.png"));
    }

    // Delete takes the whole name of "my file.txt".
    ASSERT_TRUE(WriteFileAtomic(Root("pub/file.txt"), "other\r\n").ok());
    w->SBRPreClick();
    Idle(w);
    EXPECT_EQ(w->EDirR->text(), "/");
    Pick(w->LBRDir, "pub");
    w->LBRDirDblClick();
    Idle(w);
    Pick(w->LBRFile, "my file.txt");
    // A host's files go only after the question that names them; No keeps them.
    dialogs_.Answer(DialogAnswer::No());
    w->SBDelete2Click();
    EXPECT_FALSE(w->Busy());
    EXPECT_EQ(dialogs_.Messages().back(), "Delete these files?\nmy file.txt");
    EXPECT_TRUE(fs::exists(Root("pub/my file.txt")));
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBDelete2Click();
    Idle(w);
    EXPECT_FALSE(fs::exists(Root("pub/my file.txt")));
    EXPECT_TRUE(fs::exists(Root("pub/file.txt")));
}

// A name a host lists is a file of the chosen folder or nothing: only the plain name lands, and
// there; nothing is asked of the host for the others.
TEST_F(FtpWindowTest, AListedNameLandsOnlyInsideTheFolder) {
    ftpserver::FtpServer lister(tmp_ / "lister");
    fs::create_directories(tmp_ / "lister");
    ASSERT_TRUE(WriteFileAtomic(Root("plain.txt"), "plain\r\n").ok());
    ASSERT_TRUE(WriteFileAtomic(Root("x"), "outside\r\n").ok());
    lister.AddUser({"u", "p w", Root(""), "elradfmw"});
    const std::vector<std::string> names = {"../x", "/abs/x", "a/b", "..", "plain.txt"};
    std::vector<std::string> lines;
    for (const std::string& n : names) lines.push_back("-rw-r--r-- 1 u g 7 Jan 01 00:00 " + n);
    lister.List(lines);
    ASSERT_TRUE(lister.Start().ok()) << lister.Log();
    TFFtp* w = Open("Ftp1");
    Request("RIGHT", "Ftp1", "u", "p w", lister.port());
    w->Timer14Timer();
    Idle(w);
    ASSERT_TRUE(w->RightConnected()) << lister.Log();
    const std::string folder = install_ + "/local/in";
    fs::create_directories(folder);
    w->SetLocalDir(folder);
    for (const std::string& n : names) {
        dialogs_.Reset();
        Pick(w->LBRFile, " " + n);
        w->LBRFileDblClick();
        Idle(w);
        const bool plain = n == "plain.txt";
        EXPECT_EQ(dialogs_.Messages().empty(), plain) << n;
        if (!plain && !dialogs_.Messages().empty())
            EXPECT_EQ(dialogs_.Messages()[0].rfind("Error: the listed file '" + n + "'", 0), 0u)
                << dialogs_.Messages()[0];
    }
    std::vector<std::string> landed;
    for (const auto& e : fs::recursive_directory_iterator(install_))
        if (e.is_regular_file()) landed.push_back(fs::relative(e.path(), install_).string());
    EXPECT_EQ(landed, std::vector<std::string>{"local/in/plain.txt"});
    EXPECT_EQ(Bytes(folder + "/plain.txt"), "plain\r\n");
    EXPECT_FALSE(fs::exists("/abs/x"));
    EXPECT_EQ(lister.Log().find("RETR ../x"), std::string::npos);
}

// A transfer that would replace a file on a host asks first; No sends nothing. A copy between two
// hosts leaves no copy on the local disk.
TEST_F(FtpWindowTest, ReplacingARemoteFileAsksFirst) {
    TFFtp* w = Open("Ftp1");
    Request("RIGHT", "Ftp1");
    w->Timer14Timer();
    Idle(w);
    Pick(w->LBRDir, "pub");
    w->LBRDirDblClick();
    Idle(w);
    const std::string local = install_ + "/local";
    ASSERT_TRUE(WriteFileAtomic(local + "/data.bin", "mine\r\n").ok());
    w->SetLocalDir(local);
    auto listed = [&] {
        QAbstractItemModel* m = w->FileListBox1->model();
        return m->rowCount(w->FileListBox1->rootIndex()) == 1;
    };
    ASSERT_TRUE(PumpUntil(listed));
    for (const bool yes : {false, true}) {
        dialogs_.Reset();
        dialogs_.Answer(yes ? DialogAnswer::Yes() : DialogAnswer::No());
        w->FileListBox1->selectAll();
        w->FileListBox1DblClick();
        Idle(w);
        ASSERT_EQ(dialogs_.Asked().size(), 1u) << yes;
        EXPECT_NE(dialogs_.Asked()[0].text.find("File Already Exists, Overwrite It ?"), std::string::npos);
        EXPECT_NE(dialogs_.Asked()[0].text.find("/pub/data.bin"), std::string::npos)
            << dialogs_.Asked()[0].text;
        EXPECT_EQ(Bytes(Root("pub/data.bin")) == "mine\r\n", yes) << yes;
    }

    // Host to host: the right file onto the left host, which has one of that name.
    ASSERT_TRUE(WriteFileAtomic(Root("pub/README.TXT"), "upper\r\n").ok());
    ASSERT_TRUE(WriteFileAtomic(tmp_ / "other/README.TXT", "kept\r\n").ok());
    Request("LEFT", "Ftp1", "u2", "x");
    w->Timer14Timer();
    Idle(w);
    ASSERT_TRUE(w->LeftConnected());
    for (const bool yes : {false, true}) {
        dialogs_.Reset();
        dialogs_.Answer(yes ? DialogAnswer::Yes() : DialogAnswer::No());
        Pick(w->LBRFile, "README.TXT");
        w->LBRFileDblClick();
        Idle(w);
        ASSERT_EQ(dialogs_.Asked().size(), 1u) << yes;
        EXPECT_EQ(Bytes(tmp_ / "other/README.TXT"), yes ? "upper\r\n" : "kept\r\n") << yes;
    }
    // Nothing is left of the copy on the local disk.
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(install_)) left.push_back(e.path().string());
    EXPECT_EQ(left, (std::vector<std::string>{local, local + "/data.bin"}));
}

// The boxes of a refused command the server does not know (left pane) and of a login that needs an
// account (right pane).
TEST_F(FtpWindowTest, UnsupportedCommandAndAccountNeededAreShown) {
    ftpserver::FtpServer strict(tmp_ / "strict");
    fs::create_directories(tmp_ / "strict");
    strict.AddUser({"u", "p w", Root(""), "elradfmw"});
    strict.Answer("DELE", "502 Not here.");
    ASSERT_TRUE(strict.Start().ok());
    ftpserver::FtpServer account(tmp_ / "account");
    fs::create_directories(tmp_ / "account");
    account.AddUser({"u", "p w", Root(""), "elradfmw"});
    account.Answer("PASS", "332 Need account for login.");
    ASSERT_TRUE(account.Start().ok());
    ASSERT_TRUE(WriteFileAtomic(Root("gone.txt"), "gone\r\n").ok());
    TFFtp* w = Open("Ftp1");
    Request("LEFT", "Ftp1", "u", "p w", strict.port());
    w->Timer14Timer();
    Idle(w);
    ASSERT_TRUE(w->LeftConnected()) << strict.Log();
    Pick(w->LBLFile, "gone.txt");
    dialogs_.Answer(DialogAnswer::Yes());  // "Delete these files?"
    w->SBDelete1Click();
    dialogs_.Reset();
    Idle(w);
    ASSERT_TRUE(PumpUntil([&] { return dialogs_.Messages().size() >= 2; }));
    EXPECT_EQ(dialogs_.Messages()[0], "unsupported 2");
    EXPECT_NE(dialogs_.Messages()[1].find("502 Not here."), std::string::npos) << dialogs_.Messages()[1];

    dialogs_.Reset();
    Request("RIGHT", "Ftp1", "u", "p w", account.port());
    w->Timer14Timer();
    Idle(w);
    ASSERT_TRUE(PumpUntil([&] { return dialogs_.Messages().size() >= 2; })) << account.Log();
    EXPECT_EQ(dialogs_.Messages()[0], "auth needed");
    EXPECT_FALSE(w->RightConnected());
    EXPECT_TRUE(dialogs_.Asked().size() == dialogs_.Messages().size()) << "no login asked again";
}

TEST_F(FtpWindowTest, ARefusedLoginIsAskedAgain) {
    TFFtp* w = Open("Ftp1");
    Request("RIGHT", "Ftp1", "u", "wrong");
    dialogs_.Answer({DialogAnswer::Accept("u"), DialogAnswer::Accept("p w")});
    w->Timer14Timer();
    ASSERT_TRUE(PumpUntil([&] { return w->RightConnected() && !w->Busy(); })) << server_.Log();
    ASSERT_GE(dialogs_.Asked().size(), 2u);
    EXPECT_EQ(dialogs_.Asked()[0].text, "Enter User ID ");
    EXPECT_EQ(dialogs_.Asked()[1].kind, DialogKind::Password);
}

TEST_F(FtpWindowTest, ARequestGoesToTheWindowItNames) {
    TFFtp* first = Open("Ftp1");
    TFFtp* second = Open("Ftp2");
    Request("LEFT", "Ftp2");
    first->Timer14Timer();
    EXPECT_TRUE(FileExists(install_ + "/ftpparam9"));
    second->Timer14Timer();
    EXPECT_FALSE(FileExists(install_ + "/ftpparam9"));
    Idle(second);
    EXPECT_TRUE(second->LeftConnected());
    EXPECT_FALSE(first->LeftConnected());
    // The Connect buttons ask with their side and their key.
    first->SBConnect2Click();
    auto posted = TakeCommandFile();
    ASSERT_TRUE(posted);
    EXPECT_EQ(*posted, (StringList{"FTP", "RIGHT", "Ftp1"}));
    EXPECT_TRUE(FileExists(install_ + "/ftpftp9"));
}

TEST_F(FtpWindowTest, AHungListIsCancelledAndAClosedWindowGoes) {
    server_.Stop();
    ftpserver::FtpServer hung(tmp_ / "hung");
    fs::create_directories(tmp_ / "hung");
    hung.AddUser({"u", "p w", Root(""), "elradfmw"});
    hung.Stall("LIST");
    ASSERT_TRUE(hung.Start().ok());
    TFFtp* w = Open("Ftp1");
    ASSERT_TRUE(WriteTextLines(install_ + "/ftpparam9",
                               {"127.0.0.1", std::to_string(hung.port()), "u", "p w", "RIGHT", "Ftp1"})
                    .ok());
    w->Timer14Timer();
    ASSERT_TRUE(w->Busy());
    // A second request while it lasts is refused.
    w->SBDisconnect2Click();
    EXPECT_FALSE(dialogs_.Messages().empty());
    w->CancelRun();
    ASSERT_TRUE(PumpUntil([&] { return !w->Busy(); }, std::chrono::seconds(60)));

    // The close during the next one waits for it and then the window goes.
    ASSERT_TRUE(WriteTextLines(install_ + "/ftpparam9",
                               {"127.0.0.1", std::to_string(hung.port()), "u", "p w", "RIGHT", "Ftp1"})
                    .ok());
    w->Timer14Timer();
    ASSERT_TRUE(w->Busy());
    dialogs_.Answer(DialogAnswer::Yes());
    QPointer<TFFtp> alive(w);
    area_->subWindowList().front()->close();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }, std::chrono::seconds(60)));

    // The workbench's close stops a hung operation of another window.
    TFFtp* next = Open("Ftp2");
    ASSERT_TRUE(WriteTextLines(install_ + "/ftpparam9",
                               {"127.0.0.1", std::to_string(hung.port()), "u", "p w", "RIGHT", "Ftp2"})
                    .ok());
    next->Timer14Timer();
    ASSERT_TRUE(next->Busy());
    QPointer<TFFtp> still(next);
    CloseModuleWindowsForExit(*area_);
    EXPECT_TRUE(PumpUntil([&] { return still.isNull(); }, std::chrono::seconds(60)));
}

// A run the workbench's close gave up while its window stayed (the frame refused to close) keeps
// its connection until its worker has returned: the next request waits for it, and the given-up
// operation is not revived beside the new one.
TEST_F(FtpWindowTest, ARunGivenUpKeepsItsConnectionUntilItsWorkerReturned) {
    ftpserver::FtpServer hung(tmp_ / "hung");
    fs::create_directories(tmp_ / "hung");
    hung.AddUser({"u", "p w", tmp_ / "hung", "elradfmw"});
    hung.Stall("LIST");
    ASSERT_TRUE(hung.Start().ok());
    TFFtp* w = Open("Ftp1");
    struct RefuseClose : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Close) return false;
            e->ignore();
            return true;
        }
    } refuse;
    QMdiSubWindow* frame = area_->subWindowList().front();
    frame->installEventFilter(&refuse);
    Request("RIGHT", "Ftp1", "u", "p w", hung.port());
    w->Timer14Timer();
    ASSERT_TRUE(w->Busy());
    CloseModuleWindowsForExit(*area_, std::chrono::milliseconds(0));
    SetModuleWindowsClosing(false);
    ASSERT_FALSE(w->Busy());

    Request("RIGHT", "Ftp1");
    ASSERT_TRUE(PumpUntil(
        [&] {
            w->Timer14Timer();
            return !FileExists(install_ + "/ftpparam9") && !w->Busy();
        },
        std::chrono::seconds(60)))
        << server_.Log();
    EXPECT_TRUE(dialogs_.Messages().empty()) << dialogs_.Messages().front();
    EXPECT_TRUE(w->RightConnected());
    EXPECT_NE(Find(w->LBRDir, "pub"), nullptr);
    frame->removeEventFilter(&refuse);
}

// A folder of many files reaches each listing in one insertion, every name in its order.
TEST_F(FtpWindowTest, AListingOfManyFilesIsShownInOneGo) {
    fs::create_directories(Root("pub/many"));
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pub/many/f%03d.txt", i);
        ASSERT_TRUE(WriteFileAtomic(Root(name), "x").ok());
    }
    TFFtp* w = Open("Ftp1");
    Request("RIGHT", "Ftp1");
    w->Timer14Timer();
    Idle(w);
    ASSERT_TRUE(w->RightConnected());
    Pick(w->LBRDir, "pub");
    w->LBRDirDblClick();
    Idle(w);
    int inserts = 0;
    QObject::connect(w->LBRFile->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    Pick(w->LBRDir, "many");
    w->LBRDirDblClick();
    Idle(w);
    EXPECT_EQ(w->EDirR->text(), "/pub/many");
    ASSERT_EQ(w->LBRFile->count(), 300);
    EXPECT_EQ(inserts, 1);
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        EXPECT_TRUE(w->LBRFile->item(i)->text().endsWith(name)) << i;
    }
    // The local folder too.
    QObject::connect(w->FileListBox1->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    inserts = 0;
    w->SetLocalDir(Root("pub/many"));
    EXPECT_EQ(w->FileListBox1->count(), 300);
    EXPECT_EQ(inserts, 1);
}

}  // namespace
