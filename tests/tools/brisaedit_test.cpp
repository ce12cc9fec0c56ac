// The small editor: its caret text and ruler arithmetic, the history file, one insert served once
// with two editors open (also when a tick comes in while its box waits), Save of a new text asking
// for a name, and the remote fetch against a real FTP server on loopback, closed while it waits.
#include "tools/brisaedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTextBlock>
#include <QTextEdit>
#include <filesystem>

#include "common/modulewindow/documentfile.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/services/filecommands.h"
#include "platform/files/files.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/ftpserver/ftpserver.h"
#include "tests/support/heldcancel.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

TEST(BrisaEditRuler, MarksAndIndentsTruncateAtTheScale) {
    const RulerMarks zero = RulerMarkPositions(0, 0, 0, 600);
    EXPECT_EQ(zero.first, 2);
    EXPECT_EQ(zero.left, 2);
    EXPECT_EQ(zero.right, 600 - 6 - 8 - 250);
    EXPECT_EQ(RulerMarkPositions(30, 15, 0, 600).left, 62);
    EXPECT_EQ(FirstIndentAt(4, 6), 2);
    EXPECT_EQ(LeftIndentAt(46, 6, 10), 24);
    EXPECT_EQ(RightIndentAt(300, 6, 600), 227 - 262);  // 304 / 1.33333337 is 227.99999
    EXPECT_EQ(CaretText(12, 5), "Line: 12 , 5");
}

// Answers every box, and lets a tick of the editor come in while the "...." box waits.
class ReenteringDialogs : public ScriptedDialogs {
  public:
    std::function<void()> whileAsked;
    DialogButton Ask(const MessageRequest& request) override {
        if (whileAsked) whileAsked();
        return ScriptedDialogs::Ask(request);
    }
};

class BrisaEditTest : public ::testing::Test {
  protected:
    BrisaEditTest() : tmp_("velmora-bedit-"), server_(tmp_.path()) {}
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tools_brisaedit_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_ = std::make_unique<TFData>();
        params_ = std::make_unique<TFParams>();
        FData = data_.get();
        FParams = params_.get();
        install_ = tmp_ / "install";
        fs::create_directories(install_ + "/data");
        FData->InstallDirSlot = install_;
        SetAppDialogs(&dialogs_);
        area_ = std::make_unique<QMdiArea>();
        area_->resize(900, 500);
        area_->show();
    }
    void TearDown() override {
        // Closed as the workbench's exit closes them: text left in an editor is not asked about.
        SetModuleWindowsClosing(true);
        for (QMdiSubWindow* sub : area_->subWindowList()) sub->close();
        PumpUntil([&] { return area_->subWindowList().isEmpty(); }, std::chrono::seconds(60));
        area_.reset();
        SetModuleWindowsClosing(false);
        SetAppDialogs(nullptr);
        FData = nullptr;
        FParams = nullptr;
    }
    TFBrisaEdit* Open() {
        auto* w = new TFBrisaEdit("BEdit" + std::to_string(++count_), install_);
        w->Timer1->stop();
        QMdiSubWindow* sub = area_->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        QApplication::processEvents();
        // A history file handed over loads off the window's thread.
        EXPECT_TRUE(PumpUntil([w] { return !w->Fetching(); }));
        return w;
    }
    void StartServer() {
        fs::create_directories(tmp_ / "root/pub/docs");
        ASSERT_TRUE(WriteFileAtomic(tmp_ / "root/pub/docs/readme.txt", "read me\r\nsecond\r\n").ok());
        server_.AddUser({"u", "p w", tmp_ / "root", "elradfmw"});
    }
    void Request(const std::string& host, const std::string& path, const std::string& password = "p w") {
        ASSERT_TRUE(WriteTextLines(install_ + "/ftpparam",
                                   {host, std::to_string(server_.port()), "u", password, path},
                                   kSecretFileMode)
                        .ok());
    }
    static std::string Text(TFBrisaEdit* w) { return w->RichEdit1->toPlainText().toStdString(); }

    TempDir tmp_;
    ftpserver::FtpServer server_;
    std::string install_;
    ReenteringDialogs dialogs_;
    std::unique_ptr<TFData> data_;
    std::unique_ptr<TFParams> params_;
    std::unique_ptr<QMdiArea> area_;
    int count_ = 0;
};

TEST_F(BrisaEditTest, CaretUntitledAndTheHistoryFile) {
    ASSERT_TRUE(WriteTextLines(install_ + "/hist.sql", {"select 1", "go"}).ok());
    ASSERT_TRUE(WriteTextLines(install_ + "/histfile9", {"HistFile", install_ + "/hist.sql"}).ok());
    TFBrisaEdit* w = Open();
    EXPECT_FALSE(FileExists(install_ + "/histfile9"));
    EXPECT_EQ(Text(w), "select 1\ngo");
    EXPECT_EQ(w->StatusBar1.Text(0), install_ + "/hist.sql");
    EXPECT_EQ(w->StatusBar1.Text(1), "Line: 1 , 1");
    TFBrisaEdit* fresh = Open();
    fresh->Timer1Timer();
    EXPECT_EQ(fresh->StatusBar1.Text(0), "Untitled");
    QString twelve;
    for (int i = 1; i <= 12; ++i) twelve += QString("line %1\n").arg(i);
    fresh->RichEdit1->setPlainText(twelve);
    QTextCursor c(fresh->RichEdit1->document()->findBlockByNumber(11));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
    fresh->RichEdit1->setTextCursor(c);
    EXPECT_EQ(fresh->StatusBar1.Text(1), "Line: 12 , 5");

    // Save of the new text asks for a name: "Untitled" is no file.
    dialogs_.Answer(DialogAnswer::Cancel());
    SaveDocument({fresh, fresh->RichEdit1, install_});
    ASSERT_FALSE(dialogs_.Asked().empty());
    EXPECT_EQ(dialogs_.Asked().back().kind, DialogKind::SaveFile);
    EXPECT_FALSE(FileExists(install_ + "/Untitled"));
}

// An insert at the caret reads its file on a worker of the window's run. Held there, the editor shows
// its text as it was and a second request waits in its file; the window's Cancel stops the insert, the
// text as it was and the window open, and the waiting request is served next, as one step of Undo. A
// file that goes in over several turns of the event loop, stopped half-way, takes its lines out again.
// A close while the file is read lets the window go once the read stopped.
TEST_F(BrisaEditTest, AnInsertAtTheCaretRunsOffTheWindowsThread) {
    TFBrisaEdit* w = Open();
    QTextEdit* editor = w->RichEdit1;
    editor->setPlainText("first\nsecond");
    editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(1)));
    const QString before = editor->toPlainText();
    std::vector<std::string> big;
    for (int i = 0; i < 60000; ++i) big.push_back("insert into t values (" + std::to_string(i) + ", 'x')");
    ASSERT_TRUE(WriteTextLines(install_ + "/data/big.sql", big).ok());
    ASSERT_TRUE(WriteTextLines(install_ + "/data/small.sql", {"small"}).ok());
    const std::string handoff = install_ + "/childinsert91";
    auto request = [&](const std::string& name) {
        ASSERT_TRUE(WriteTextLines(handoff, {name}, kSecretFileMode).ok());
        w->Timer1Timer();
    };
    auto inserting = [w] { return DocumentLoading(*w); };
    struct Unhook {
        ~Unhook() { SetDocumentLoadHook({}); }
    } unhook;

    auto gate = std::make_shared<StepGate>();
    SetDocumentLoadHook([gate] { gate->Hold(); });
    Rescue rescue([gate] { gate->Open(); });
    request("data/big.sql");
    ASSERT_TRUE(PumpUntil([&] { return gate->Reached(); }));
    ASSERT_TRUE(inserting());
    EXPECT_EQ(editor->toPlainText(), before);
    request("data/small.sql");
    EXPECT_TRUE(FileExists(handoff));
    w->SBCancel->click();
    EXPECT_FALSE(w->ClosePending());
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return !inserting(); }));
    EXPECT_TRUE(rescue.Done());
    SetDocumentLoadHook({});
    EXPECT_EQ(editor->toPlainText(), before);
    EXPECT_NE(dialogs_.Messages().back().find("was cancelled"), std::string::npos);

    w->Timer1Timer();
    ASSERT_TRUE(PumpUntil([&] { return !inserting(); }));
    EXPECT_FALSE(FileExists(handoff));
    EXPECT_EQ(editor->toPlainText(), "first\nsmall\nsecond");
    editor->undo();
    EXPECT_EQ(editor->toPlainText(), before);

    request("data/big.sql");
    ASSERT_TRUE(PumpUntil([&] {
        const int blocks = editor->document()->blockCount();
        return !inserting() || (blocks > 2 && blocks < 60002);
    }));
    ASSERT_TRUE(inserting());
    EXPECT_TRUE(editor->isReadOnly());
    w->CancelRun();
    ASSERT_TRUE(PumpUntil([&] { return !inserting(); }));
    EXPECT_EQ(editor->toPlainText(), before);
    EXPECT_FALSE(editor->isReadOnly());

    auto closing = std::make_shared<StepGate>();
    SetDocumentLoadHook([closing] { closing->Hold(); });
    Rescue rescueClose([closing] { closing->Open(); });
    request("data/big.sql");
    ASSERT_TRUE(PumpUntil([&] { return closing->Reached(); }));
    editor->document()->setModified(false);
    QPointer<TFBrisaEdit> alive(w);
    const size_t shown = dialogs_.Messages().size();
    dialogs_.Answer(DialogAnswer::Yes());
    w->CloseFrame();
    closing->Open();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    EXPECT_TRUE(rescueClose.Done());
    // The question, and no box after it.
    EXPECT_EQ(dialogs_.Messages().size(), shown + 1);
    EXPECT_NE(dialogs_.Messages().back().find("Stop it and close the window?"), std::string::npos);
}

TEST_F(BrisaEditTest, AnInsertIsServedOnceWithTwoEditorsAndATickDuringItsBox) {
    TFBrisaEdit* first = Open();
    TFBrisaEdit* second = Open();
    QString text;
    for (int i = 0; i < 8; ++i) text += QString("old %1\n").arg(i);
    first->RichEdit1->setPlainText(text);
    first->RichEdit1->setTextCursor(QTextCursor(first->RichEdit1->document()->findBlockByNumber(5)));
    ASSERT_TRUE(WriteTextLines(install_ + "/data/a.sql", {"new a", "new \"b\" ^", "new c"}).ok());
    ASSERT_TRUE(WriteTextLines(install_ + "/childinsert91", {"data/a.sql"}, kSecretFileMode).ok());
    dialogs_.whileAsked = [&] {
        first->Timer1Timer();
        second->Timer1Timer();
    };
    first->Timer1Timer();
    dialogs_.whileAsked = nullptr;
    second->Timer1Timer();
    ASSERT_TRUE(PumpUntil([&] { return !DocumentLoading(*first); }));
    EXPECT_FALSE(FileExists(install_ + "/childinsert91"));
    EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"...."});
    const QTextDocument* d = first->RichEdit1->document();
    EXPECT_EQ(d->findBlockByNumber(5).text(), "new a");
    EXPECT_EQ(d->findBlockByNumber(6).text(), "new \"b\" ^");
    EXPECT_EQ(d->findBlockByNumber(7).text(), "new c");
    EXPECT_EQ(d->findBlockByNumber(8).text(), "old 5");
    EXPECT_EQ(Text(second), "");
}

TEST_F(BrisaEditTest, RemoteFetchLandsInData) {
    StartServer();
    ASSERT_TRUE(server_.Start().ok()) << server_.Log();
    TFBrisaEdit* w = Open();
    Request("127.0.0.1", "/pub/docs/readme.txt");
    w->Timer1Timer();
    EXPECT_FALSE(FileExists(install_ + "/ftpparam"));
    EXPECT_NE(Text(w).find("...... Getting File, please wait"), std::string::npos);
    ASSERT_TRUE(PumpUntil([&] { return !w->Fetching(); })) << server_.Log();
    EXPECT_EQ(Text(w), "read me\nsecond");
    EXPECT_EQ(w->StatusBar1.Text(0), "data/readme.txt");
    EXPECT_EQ(w->RichEdit3.LineOrEmpty(3), "********");
    for (const std::string& l : w->RichEdit3) EXPECT_EQ(l.find("p w"), std::string::npos);
    // The wait line is no typed text: nothing asks before the file replaces it.
    EXPECT_FALSE(w->RichEdit1->document()->isModified());
    std::vector<std::string> record;
    ASSERT_TRUE(ReadTextLines(install_ + "/wphost9.txt", record).ok());
    EXPECT_EQ(record, (std::vector<std::string>{"127.0.0.1", std::to_string(server_.port()), "u", "",
                                                "/pub/docs/"}));

    // Another case is another name: nothing is fetched and the wait line says so.
    TFBrisaEdit* other = Open();
    Request("127.0.0.1", "/pub/docs/README.TXT");
    other->Timer1Timer();
    ASSERT_TRUE(PumpUntil([&] { return !other->Fetching(); }));
    EXPECT_EQ(Text(other), "file not found");
    EXPECT_FALSE(FileExists(install_ + "/data/README.TXT"));

    // An unknown host asks for another.
    dialogs_.Answer(DialogAnswer::Accept("127.0.0.1"));
    Request("host.invalid", "/pub/docs/readme.txt");
    dialogs_.Answer(DialogAnswer::Yes());
    other->Timer1Timer();
    ASSERT_TRUE(
        PumpUntil([&] { return !other->Fetching() && other->StatusBar1.Text(0) == "data/readme.txt"; },
                  std::chrono::seconds(30)));
    bool asked = false;
    for (const AskedDialog& a : dialogs_.Asked())
        asked |= a.caption == "Invalid Host" && a.text == "Enetr New Host";
    EXPECT_TRUE(asked);

    // Over typed text the fetch asks first, and Cancel keeps the text.
    QTextCursor end(w->RichEdit1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(" typed");
    dialogs_.Reset();
    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::Cancel()});
    Request("127.0.0.1", "/pub/docs/readme.txt");
    w->Timer1Timer();
    ASSERT_TRUE(PumpUntil([&] { return !w->Fetching(); })) << server_.Log();
    EXPECT_EQ(dialogs_.Messages(),
              (std::vector<std::string>{"File Already Exists, Overwrite It ?", "Save Changes?"}));
    EXPECT_EQ(Text(w).rfind("read me\nsecond typed\n", 0), 0u) << Text(w);
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        area_->subWindowList().front()->showMaximized();
        QApplication::processEvents();
        w->grab().save(QString::fromStdString(std::string(shots) + "/brisaedit.png"));
    }
}

// Every file reaches the editor decoded as File > Open decodes it: a fetched Latin-1 script with CR LF
// lines and no last line end shows its letters and is saved back byte for byte; a fetched binary
// file is never written over with its text without a new name; an insert and the history hand-off
// decode alike.
TEST_F(BrisaEditTest, EveryFileReachesTheEditorDecoded) {
    const std::string latin1 = "select 'M\xFCller'\r\nfrom t\r\nwhere c = '\xE9t\xE9'";
    const std::string binary = std::string("\x01\x02\0\xFF\xFE", 5) + "ab\n" + std::string(1, '\0');
    fs::create_directories(tmp_ / "root/pub/docs");
    ASSERT_TRUE(WriteFileAtomic(tmp_ / "root/pub/docs/latin.sql", latin1).ok());
    ASSERT_TRUE(WriteFileAtomic(tmp_ / "root/pub/docs/blob.bin", binary).ok());
    server_.AddUser({"u", "p w", tmp_ / "root", "elradfmw"});
    ASSERT_TRUE(server_.Start().ok()) << server_.Log();
    // The workbench runs in its install folder: Save writes the panel's name there.
    const fs::path before = fs::current_path();
    fs::current_path(install_);
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{before};

    TFBrisaEdit* w = Open();
    Request("127.0.0.1", "/pub/docs/latin.sql");
    w->Timer1Timer();
    ASSERT_TRUE(PumpUntil([&] { return !w->Fetching(); })) << server_.Log();
    EXPECT_EQ(Text(w), "select 'M\u00FCller'\nfrom t\nwhere c = '\u00E9t\u00E9'");
    EXPECT_TRUE(SaveDocument({w, w->RichEdit1, install_}) == false);
    std::string saved;
    ASSERT_TRUE(ReadFileText(install_ + "/data/latin.sql", saved).ok());
    EXPECT_EQ(saved, latin1);

    TFBrisaEdit* b = Open();
    Request("127.0.0.1", "/pub/docs/blob.bin");
    b->Timer1Timer();
    ASSERT_TRUE(PumpUntil([&] { return !b->Fetching(); })) << server_.Log();
    EXPECT_EQ(KeptFile(b), install_ + "/data/blob.bin");
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Cancel());
    SaveDocument({b, b->RichEdit1, install_});
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_NE(dialogs_.Messages().front().find("does not keep"), std::string::npos);
    ASSERT_TRUE(ReadFileText(install_ + "/data/blob.bin", saved).ok());
    EXPECT_EQ(saved, binary);

    // An insert at the caret, and the history a SQL window hands over.
    ASSERT_TRUE(WriteFileAtomic(install_ + "/data/l1.sql", "-- M\xFCller\r\n").ok());
    ASSERT_TRUE(WriteTextLines(install_ + "/childinsert91", {"data/l1.sql"}, kSecretFileMode).ok());
    TFBrisaEdit* e = Open();
    dialogs_.Reset();
    e->Timer1Timer();
    ASSERT_TRUE(PumpUntil([&] { return !DocumentLoading(*e); }));
    EXPECT_EQ(Text(e), "-- M\u00FCller\n");
    ASSERT_TRUE(WriteFileAtomic(install_ + "/data/blob.sql", binary).ok());
    ASSERT_TRUE(WriteTextLines(install_ + "/childinsert91", {"data/blob.sql"}, kSecretFileMode).ok());
    e->Timer1Timer();
    ASSERT_TRUE(PumpUntil([&] { return !DocumentLoading(*e); }));
    EXPECT_EQ(Text(e), "-- M\u00FCller\n");
    EXPECT_NE(dialogs_.Messages().back().find("is no text file"), std::string::npos);
    ASSERT_TRUE(WriteTextLines(install_ + "/histfile9", {"HistFile", install_ + "/data/latin.sql"}).ok());
    TFBrisaEdit* h = Open();
    EXPECT_EQ(Text(h), "select 'M\u00FCller'\nfrom t\nwhere c = '\u00E9t\u00E9'");
    EXPECT_FALSE(h->RichEdit1->document()->isModified());
}

TEST_F(BrisaEditTest, AFetchTheServerIgnoresEndsWithTheWindow) {
    StartServer();
    server_.Stall("NLST");
    ASSERT_TRUE(server_.Start().ok()) << server_.Log();
    TFBrisaEdit* w = Open();
    Request("127.0.0.1", "/pub/docs/readme.txt");
    w->Timer1Timer();
    ASSERT_TRUE(w->Fetching());
    // A second request while it lasts waits for it.
    Request("127.0.0.1", "/pub/docs/readme.txt");
    w->Timer1Timer();
    EXPECT_TRUE(FileExists(install_ + "/ftpparam"));
    w->CancelRun();
    ASSERT_TRUE(PumpUntil([&] { return !w->Fetching(); }, std::chrono::seconds(60)));
    w->Timer1Timer();
    ASSERT_TRUE(w->Fetching());
    dialogs_.Answer(DialogAnswer::Yes());
    QPointer<TFBrisaEdit> alive(w);
    area_->subWindowList().front()->close();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }, std::chrono::seconds(60)));

    // The workbench's close stops it too.
    TFBrisaEdit* next = Open();
    Request("127.0.0.1", "/pub/docs/readme.txt");
    next->Timer1Timer();
    ASSERT_TRUE(next->Fetching());
    QPointer<TFBrisaEdit> still(next);
    CloseModuleWindowsForExit(*area_);
    EXPECT_TRUE(PumpUntil([&] { return still.isNull(); }, std::chrono::seconds(60)));
}

// The window's own Cancel while a file loads into the editor stops the load, asking nothing: the
// window stays with its text as it was; the next Cancel closes it.
TEST_F(BrisaEditTest, TheWindowsCancelStopsALoadAndTheWindowStays) {
    ASSERT_TRUE(WriteFileAtomic(install_ + "/data/big.sql", "select 2\ngo\n").ok());
    TFBrisaEdit* w = Open();
    w->RichEdit1->setPlainText("select 1");
    w->RichEdit1->document()->setModified(false);
    dialogs_.Reset();
    const auto load = [&] {
        StartDocumentLoad(*w, w->RichEdit1, install_ + "/data/big.sql", "big.sql", true, {});
    };
    ASSERT_TRUE(CancelHeldRun(*w, HeldRun::Load, load, *w->SBCancel, dialogs_));
    EXPECT_EQ(Text(w), "select 1");
    EXPECT_EQ(WindowFileName(w), "");
    QPointer<TFBrisaEdit> alive(w);
    w->SBCancel->click();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
}

}  // namespace
