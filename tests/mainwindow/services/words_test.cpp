// Command words and hand-off files served as the dispatcher serves them: windows opened, requests
// consumed, the password prompt's reply (typed or cancelled), the explorer's switches and the
// compare dumps.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "configuration/confdlg.h"
#include "design/erdwindow.h"
#include "mainwindow/services/dialogs.h"
#include "mainwindow/services/helpviewer.h"
#include "mainwindow/services/requests.h"
#include "platform/ui/stringgridview.h"
#include "servicesfixture.h"

namespace {

TEST_F(ServicesTest, SlotWordsOpenTheirWindowsAndConsumeTheirRequests) {
    struct Case {
        std::string word;
        std::string kind;
        std::string request;  // written before the word; "" none
        bool consumed;
    } cases[] = {
        {"ShowPopup", "Popup", "popup9", true},
        {"ShowHelp", "Help", "help9.txt", true},
        {"ShowRunSql", "SQL", "", false},
        {"ShowERD", "ERDiagram", "erd.txt", true},
        {"ShowDBECustomize", "DBECust", "dbecust.dat", false},
        {"ShowSQLCustomize", "SqlCust", "", false},
        {"ShowPMCustomize", "PMCust", "", false},
        {"ShowConfDlg", "ConfDlg", "confval9", true},
        {"ShowBEdit", "BEdit", "", false},
    };
    host_->factories[kConfDlgKind] = CreateConfDlg;
    // The editor's own window lives in another folder; a plain window of its kind stands for it.
    host_->factories["BEdit"] = [](const std::string& key) { return new ModuleWindow("BEdit", key); };
    host_->factories["PMCust"] = [](const std::string& key) { return new ModuleWindow("PMCust", key); };
    host_->factories[kERDiagramKind] = CreateERD;
    for (const Case& c : cases) {
        if (!c.request.empty()) Write(c.request, {"DBMS", "DBAdmin"});
        ServeSlot(c.word);
        ASSERT_FALSE(host_->openedKinds.empty());
        EXPECT_EQ(host_->openedKinds.back(), c.kind) << c.word;
        QApplication::processEvents();
        if (!c.request.empty()) {
            EXPECT_EQ(FileExists(Path(c.request)), !c.consumed) << c.word;
        }
    }
}

// Every file word of the command channel: served in its tick, with its effect seen.
TEST_F(ServicesTest, EveryFileWordIsServed) {
    auto* sql = qobject_cast<SqlRunStandIn*>(host_->OpenModuleWindow("SQL", true));
    ASSERT_NE(sql, nullptr);
    sql->RichEdit1->setPlainText("abc");
    sql->RichEdit1->setFocus();
    auto ftpDialog = [] {
        TFFtpDlg* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFFtpDlg*>(w); d && d->isVisible()) found = d;
        return found;
    };
    struct Case {
        StringList request;
        std::function<bool()> effect;
    } cases[] = {
        {{"dbedsn.19", "prod1"},
         [&] { return FData->SwitchStateSlot == "Y" && host_->dataSourceText == "prod1"; }},
        {{"dbedb.19", "pubs2", "prod1", "SYBASE"}, [&] { return host_->databaseText == "pubs2"; }},
        {{"redsn9.txt"},
         [&] { return host_->reloads == 1 && FParams->MMisc == StringList{"redsn91.txt"}; }},
        {{"ftpparam99", "h", "x", "u", "p", "a.sql"}, [&] { return host_->PaneHas("is not a number"); }},
        {{"find9.txt", "zz", "OK", "F", "F"},
         [&] { return dialogs_.Messages().back() == "Finished Search."; }},
        {{"repl9.txt", "A", "b", "B", "F", "M", "G"},
         [&] { return sql->RichEdit1->toPlainText() == "aBc"; }},
        {{"condparm9", "1", "1", "a", "3", "1", "C"},
         [&] { return sql->RichEdit1->toPlainText() == "aBC"; }},
        {PasswordReplyLines({"FMain", "dev1", "SYBASE", "DEV", "dev", "", true}),
         [&] { return host_->mainEnabled && host_->PaneHas("dev1 cancelled"); }},
        {{"FTP_FOR_BEDIT"},
         [&] {
             return ftpDialog() && FParams->MMisc == StringList{"FTPFORBEDIT"} &&
                    !ftpDialog()->FtpWindowMode();
         }},
        {{"FTP", "RIGHT"},
         [&] {
             return ftpDialog() && FParams->MMisc == (StringList{"FTPFORFTP", "RIGHT"});
         }},
    };
    for (const Case& c : cases) {
        host_->mainEnabled = false;
        PostCommandFile(c.request);
        EXPECT_EQ(ServeFiles(), std::vector<std::string>{c.request[0]}) << c.request[0];
        EXPECT_TRUE(c.effect()) << c.request[0];
        if (TFFtpDlg* d = ftpDialog()) d->close();
        host_->mainEnabled = true;
    }
}

TEST_F(ServicesTest, PasswordPromptOkSendsTheTypedPasswordOnEnter) {
    FParams->MMisc = StringList{"FMain", "dev1", "SYBASE", "DEV", "dev"};
    ServeSlot("ShowDBDlg");
    EXPECT_FALSE(host_->mainEnabled);
    TFDBDlg* prompt = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFDBDlg*>(w); p && p->isVisible()) prompt = p;
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->windowTitle(), "Database Connection Dialog Box");
    EXPECT_EQ(prompt->EUser->text(), "dev");
    EXPECT_EQ(prompt->Edit1->text(), "dev1");
    QTest::keyClicks(prompt->EPass, "pa ss");
    QTest::keyClick(prompt->EPass, Qt::Key_Return);
    // The key did not reach the edit as text, and the reply went out.
    auto reply = TakeCommandFile();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (StringList{"dbdlg9.txt", "FMain", "dev1", "SYBASE", "DEV", "dev", "pa ss"}));
    EXPECT_EQ(FParams->MMisc, *reply);
    EXPECT_FALSE(TakeCommandFile());  // exactly one reply
}

TEST_F(ServicesTest, ClosingThePromptSendsACancelAndKeepsTheSession) {
    // prod1 connects by itself; dev1 needs the prompt.
    FParams->MMisc = StringList{"FMain"};
    host_->SelectDataSource("prod1");
    host_->DataSourceChange();
    ASSERT_EQ(host_->session.ConnectedDsnName, "prod1");
    const std::string prodConn = FData->ConnStrSlot;
    const size_t queries = host_->runner.connStrings.size();

    host_->SelectDataSource("dev1");
    host_->DataSourceChange();  // posts ShowDBDlg with the request in MMisc
    ASSERT_EQ(FData->CommandSlot.Take(), "ShowDBDlg");
    ServeSlot("ShowDBDlg");
    TFDBDlg* prompt = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFDBDlg*>(w); p && p->isVisible()) prompt = p;
    ASSERT_NE(prompt, nullptr);
    QTest::keyClicks(prompt->EPass, "typed");
    prompt->close();  // the title bar's close box
    EXPECT_EQ(ServeFiles(), std::vector<std::string>{"dbdlg9.txt"});
    EXPECT_TRUE(host_->mainEnabled);
    EXPECT_TRUE(host_->passwordReplyHandled);
    EXPECT_EQ(host_->runner.connStrings.size(), queries);  // nothing connected
    EXPECT_EQ(FData->DsnKeySlot, DataSourceKey("prod1"));
    EXPECT_EQ(FData->ConnStrSlot, prodConn);
    EXPECT_EQ(host_->dataSourceText, "prod1");
    EXPECT_EQ(FData->SwitchStateSlot, "Y");
    EXPECT_EQ(FData->ConnResultSlot, "Err");
    for (const std::string& l : host_->pane) EXPECT_EQ(l.find("typed"), std::string::npos);
}

TEST_F(ServicesTest, TypedPasswordConnectsAndTheEntryConnectsByItselfAfterwards) {
    host_->SelectDataSource("dev1");
    host_->DataSourceChange();
    FData->CommandSlot.Clear();
    Post(PasswordReplyLines({"FMain", "dev1", "SYBASE", "DEV", "dev", "s3cret", false}));
    ASSERT_FALSE(host_->runner.connStrings.empty());
    EXPECT_NE(host_->runner.connStrings.back().find("s3cret"), std::string::npos);
    EXPECT_EQ(host_->session.ConnectedDsnName, "dev1");
    EXPECT_TRUE(host_->PaneHas("User < dev > connected with"));
    const DataSourceLookup dev1 = LookupDataSource(FParams->MDataSrc, "dev1");
    EXPECT_EQ(dev1.status, DataSourceLookupStatus::Ok);
    EXPECT_EQ(dev1.entry.password, "s3cret");
    EXPECT_EQ(FData->SwitchStateSlot, "Y");
}

TEST_F(ServicesTest, FailedPasswordConnectSwitchesBack) {
    host_->SelectDataSource("prod1");
    host_->DataSourceChange();
    host_->runner.fail = true;
    Post(PasswordReplyLines({"FMain", "dev1", "SYBASE", "DEV", "dev", "wrong", false}));
    EXPECT_TRUE(host_->PaneHas("swiching back to -> prod1"));
    EXPECT_EQ(FData->SwitchStateSlot, "Y");
}

// A reply that names no server kind was sent to no server: it must not read as connected, and the
// session that was current stays.
TEST_F(ServicesTest, AReplyWithoutAValidServerGroupConnectsNothing) {
    host_->SelectDataSource("prod1");
    host_->DataSourceChange();
    ASSERT_EQ(host_->session.ConnectedDsnName, "prod1");
    ASSERT_EQ(host_->session.QueryStatus, 0);
    const std::string prodConn = FData->ConnStrSlot;
    const StringList replies[] = {
        {"dbdlg9.txt"},
        PasswordReplyLines({"FMain", "dev1", "", "DEV", "dev", "pw", false}),
        PasswordReplyLines({"FMain", "dev1", "SYBASEX", "DEV", "dev", "pw", false}),
    };
    for (const StringList& reply : replies) {
        const std::string group = reply.LineOrEmpty(3);
        host_->pane.clear();
        host_->mainEnabled = false;
        FData->SwitchStateSlot.clear();
        const size_t queries = host_->runner.connStrings.size();
        Post(reply);
        EXPECT_EQ(host_->runner.connStrings.size(), queries) << group;
        EXPECT_FALSE(host_->PaneHas("Connected as")) << group;
        EXPECT_FALSE(host_->PaneHas("connected with")) << group;
        EXPECT_TRUE(host_->PaneHas("not connected: unknown server group '" + group + "'")) << group;
        EXPECT_TRUE(host_->mainEnabled) << group;
        EXPECT_EQ(FData->SwitchStateSlot, "Y") << group;
        EXPECT_EQ(FData->ConnResultSlot, "Err") << group;
        EXPECT_EQ(host_->session.ConnectedDsnName, "prod1") << group;
        EXPECT_EQ(FData->DsnKeySlot, DataSourceKey("prod1")) << group;
        EXPECT_EQ(FData->ConnStrSlot, prodConn) << group;
        EXPECT_EQ(host_->dataSourceText, "prod1") << group;
    }
}

// The prompt keeps its request between prompts; one opened without a request of the main window
// must not send the previous data source with the new password.
TEST_F(ServicesTest, APromptWithoutARequestDoesNotAnswerForThePreviousOne) {
    auto openPrompt = [&] {
        ServeSlot("ShowDBDlg");
        TFDBDlg* prompt = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFDBDlg*>(w); p && p->isVisible() && !p->ReplySent()) prompt = p;
        return prompt;
    };
    FParams->MMisc = StringList{"FMain", "dev1", "SYBASE", "DEV", "dev"};
    TFDBDlg* first = openPrompt();
    ASSERT_NE(first, nullptr);
    QTest::keyClicks(first->EPass, "first");
    first->SBOKClick();
    ASSERT_TRUE(TakeCommandFile());

    FParams->MMisc = StringList{"FSqlRun", "other"};
    TFDBDlg* second = openPrompt();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Edit1->text(), "");
    EXPECT_EQ(KeptPasswordRequest(), (StringList{"", "", "", ""}));
    QTest::keyClicks(second->EPass, "second");
    second->SBOKClick();
    auto reply = TakeCommandFile();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (StringList{"dbdlg9.txt", "", "", "", "", "", "second"}));

    const size_t queries = host_->runner.connStrings.size();
    Post(*reply);
    EXPECT_EQ(host_->runner.connStrings.size(), queries);
    EXPECT_TRUE(host_->PaneHas("Error:"));
    EXPECT_FALSE(host_->PaneHas("Connected as"));
    EXPECT_TRUE(host_->session.ConnectedDsnName.empty());
    EXPECT_TRUE(host_->mainEnabled);
}

TEST_F(ServicesTest, ExplorerSwitches) {
    struct Case {
        std::string name;
        std::string state;
        std::string result;
    } cases[] = {{"prod1", "Y", ""}, {"dev1", "R", ""}, {"gone", "Y", "Err"}, {"odd", "Y", "Err"}};
    Register("odd", "sa", "pw", "Y", "DB2");
    for (const Case& c : cases) {
        FData->ConnResultSlot.clear();
        FData->DsnKeySlot.clear();
        Post({"dbedsn.19", c.name});
        EXPECT_EQ(FData->SwitchStateSlot, c.state) << c.name;
        EXPECT_EQ(FData->ConnResultSlot, c.result) << c.name;
    }
    EXPECT_TRUE(host_->PaneHas("gone is not registered"));
    EXPECT_TRUE(host_->PaneHas("DataSource odd has no valid server group 'DB2'"));

    host_->dataSourceText = "prod1";
    FData->SwitchStateSlot = "x";
    FData->CommandSlot.Clear();
    Post({"dbedb.19", "pubs2", "prod1", "ORACLE"});
    EXPECT_EQ(host_->databaseText, "pubs2");
    EXPECT_FALSE(host_->databaseEnabled);
    EXPECT_EQ(FData->SwitchStateSlot, "x");  // same data source: only the database changes
    Post({"dbedb.19", "master", "dev1", "SYBASE"});
    EXPECT_TRUE(host_->databaseEnabled);
    EXPECT_EQ(FData->SwitchStateSlot, "Y");
    EXPECT_TRUE(FData->CommandSlot.Empty());  // no password prompt for a database switch
}

TEST_F(ServicesTest, ReloadOfDataSources) {
    Post({"redsn9.txt"});
    EXPECT_EQ(FParams->MMisc, StringList{"redsn91.txt"});
    EXPECT_EQ(host_->reloads, 1);
}

TEST_F(ServicesTest, FindAndReplaceInAnEditor) {
    auto* sql = qobject_cast<SqlRunStandIn*>(host_->OpenModuleWindow("SQL", true));
    ASSERT_NE(sql, nullptr);
    sql->RichEdit1->setPlainText("select ab\nfrom Ab\nwhere AB = 1");
    sql->RichEdit1->setFocus();
    QTextCursor c = sql->RichEdit1->textCursor();
    c.movePosition(QTextCursor::End);
    sql->RichEdit1->setTextCursor(c);
    Post({"find9.txt", "ab", "OK", "F", "F"});
    EXPECT_EQ(sql->RichEdit1->textCursor().selectionStart(), 7);  // from the start, not the caret
    Post({"find9.txt", "ab", "NEXT", "F", "M"});
    EXPECT_TRUE(dialogs_.Messages().size() == 1 && dialogs_.Messages()[0] == "Finished Search.");
    Post({"find9.txt", "", "OK", "F", "F"});  // an empty text matches nothing, and ends
    Post({"repl9.txt", "A", "ab", "xy", "F", "F", "G"});
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select xy\nfrom xy\nwhere xy = 1");
    Post({"repl9.txt", "A", "", "z", "F", "F", "G"});
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select xy\nfrom xy\nwhere xy = 1");
    Post({"repl9.txt", "R", "xy", "Q", "F", "M", "G"});
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select Q\nfrom xy\nwhere xy = 1");
}

// "Selected Text" acts on the lines the selection touches, however far down the document they are.
TEST_F(ServicesTest, SelectedTextReplaceActsOnTheSelectedLines) {
    auto* sql = qobject_cast<SqlRunStandIn*>(host_->OpenModuleWindow("SQL", true));
    QStringList lines;
    for (int i = 1; i <= 12; ++i) lines << QString("x %1").arg(i);
    sql->RichEdit1->setPlainText(lines.join('\n'));
    sql->RichEdit1->setFocus();
    const QString text = sql->RichEdit1->toPlainText();
    QTextCursor c = sql->RichEdit1->textCursor();
    c.setPosition(text.indexOf("x 8") + 1);
    c.setPosition(text.indexOf("x 9") + 2, QTextCursor::KeepAnchor);
    sql->RichEdit1->setTextCursor(c);
    Post({"repl9.txt", "A", "x", "y", "F", "F", "S"});
    QStringList expected = lines;
    expected[7] = "y 8";
    expected[8] = "y 9";
    EXPECT_EQ(sql->RichEdit1->toPlainText(), expected.join('\n'));
    // A selection that ends where a line starts leaves that line alone; no selection: the caret's line.
    c.setPosition(text.indexOf("x 2"));
    c.setPosition(text.indexOf("x 3"), QTextCursor::KeepAnchor);
    sql->RichEdit1->setTextCursor(c);
    Post({"repl9.txt", "A", "x", "y", "F", "F", "S"});
    expected[1] = "y 2";
    EXPECT_EQ(sql->RichEdit1->toPlainText(), expected.join('\n'));
    c.setPosition(text.indexOf("x 12") + 4);
    sql->RichEdit1->setTextCursor(c);
    Post({"repl9.txt", "A", "x", "y", "F", "F", "S"});
    expected[11] = "y 12";
    EXPECT_EQ(sql->RichEdit1->toPlainText(), expected.join('\n'));
}

TEST_F(ServicesTest, ReplaceAfterASoftLineBreakEditsTheLineItFound) {
    auto* sql = qobject_cast<SqlRunStandIn*>(host_->OpenModuleWindow("SQL", true));
    // "select x" and "from t" share a paragraph, split by Shift+Enter's soft line break.
    sql->RichEdit1->setPlainText(QString("select x") + QChar::LineSeparator + "from t\ngo\nselect x");
    sql->RichEdit1->setFocus();
    Post({"repl9.txt", "A", "x", "y", "F", "F", "G"});
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select y\nfrom t\ngo\nselect y");
    Post({"repl9.txt", "R", "from t", "from tab", "F", "M", "G"});
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select y\nfrom tab\ngo\nselect y");
    Post({"condparm9", "1", "2", "go", "1", "2", "GO"});
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select y\nfrom tab\nGO\nselect y");
    // The line that holds the caret counts the same way.
    QTextCursor c = sql->RichEdit1->textCursor();
    c.setPosition(12);  // in "from tab"
    sql->RichEdit1->setTextCursor(c);
    dialogs_.Answer(DialogAnswer::Accept(";"));
    services_->StringToEOL1Click();
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select y\nfrom tab;\nGO;\nselect y;");
}

TEST_F(ServicesTest, FindInAGrid) {
    auto* sql = qobject_cast<SqlRunStandIn*>(host_->OpenModuleWindow("SQL", true));
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(3);
    g.SetRowCount(4);
    g.SetRows(0, {"", "ab", ""});
    g.SetRows(1, {"1", "AB", "xaby"});
    g.SetRows(2, {"2", "", ""});
    g.SetRows(3, {"3", "ab", ""});
    sql->SG1->setFocus();
    Post({"find9.txt", "ab", "OK", "F", "F"});
    EXPECT_EQ(sql->SG1->Selection(), (GridRect{2, 1, 2, 1}));
    Post({"find9.txt", "ab", "NEXT", "F", "F"});
    EXPECT_EQ(sql->SG1->Selection(), (GridRect{1, 3, 1, 3}));
}

TEST_F(ServicesTest, ConditionalReplaceChecksItsFieldsFirst) {
    auto* sql = qobject_cast<SqlRunStandIn*>(host_->OpenModuleWindow("SQL", true));
    sql->RichEdit1->setPlainText("ABC123\nXYZ123");
    sql->RichEdit1->setFocus();
    Post({"condparm9", "1", "3", "ABC", "0", "3", "9"});
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "ABC123\nXYZ123");
    EXPECT_TRUE(host_->PaneHas("Error: Column Position of Then Replace"));
    Post({"condparm9", "1", "3", "ABC", "4", "3", "9"});
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "ABC9\nXYZ123");
}

TEST_F(ServicesTest, CompareWordsDumpTheGridAndNameBothFiles) {
    auto* sql = qobject_cast<SqlRunStandIn*>(host_->OpenModuleWindow("SQL", true));
    sql->SG1->Grid().SetColCount(2);
    sql->SG1->Grid().SetRowCount(2);
    sql->SG1->Grid().SetRows(0, {"", "h"});
    sql->SG1->Grid().SetRows(1, {"1", "v"});
    // Another window between the two: a plain one of a monitoring kind.
    host_->factories["HelpDB"] = [](const std::string& key) { return new ModuleWindow("HelpDB", key); };
    host_->OpenModuleWindow("HelpDB", true);
    // The request as a window that shows it takes it.
    const StandInKind shows{"DiffCmp", "FDiffCmp", "File comparison", "AutoCmp", true};
    host_->factories["DiffCmp"] = [&](const std::string& key) {
        return new StandInWindow(shows, key, dir_);
    };
    ServeSlot("ShowCmp,SQL1,SQL2cmp.txt");
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(Path("SQL1.txt"), lines).ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"~h~", "1~v~"}));
    EXPECT_EQ(host_->openedKinds.back(), "DiffCmp");
    QApplication::processEvents();
    // The compare window took its request.
    EXPECT_FALSE(FileExists(Path("AutoCmp")));
    auto* cmp = qobject_cast<StandInWindow*>(host_->ActiveModuleWindow());
    ASSERT_NE(cmp, nullptr);
    EXPECT_EQ(cmp->Memo1->toPlainText().toStdString(), "SQL2cmp.txt\nSQL1.txt\n");
    ServeSlot("ShowMGCmp,A_0,A_1");
    QApplication::processEvents();
    cmp = qobject_cast<StandInWindow*>(host_->ActiveModuleWindow());
    EXPECT_EQ(cmp->Memo1->toPlainText().toStdString(), "A_0.txt\nA_1.txt\n");
}

TEST_F(ServicesTest, FtpDialogModes) {
    Post({"FTP_FOR_BEDIT"});
    TFFtpDlg* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFFtpDlg*>(w); d && d->isVisible()) dlg = d;
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->FtpWindowMode());
    dlg->CBHost->setEditText("h");
    dlg->EPort->setText("21");
    dlg->ELogin->setText("u");
    dlg->EPassword->setText("p");
    dlg->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "You Must Enter File Name");
    dlg->EFile->setText("/x/a.sql");
    dlg->SBOKClick();
    auto posted = TakeCommandFile();
    ASSERT_TRUE(posted);
    EXPECT_EQ(*posted, (StringList{"ftpparam99", "h", "21", "u", "p", "/x/a.sql"}));
    QApplication::processEvents();

    Write("ftpftp9", {"FTP"});
    Post({"FTP", "RIGHT"});
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFFtpDlg*>(w); d && d->isVisible()) dlg = d;
    EXPECT_TRUE(dlg->FtpWindowMode());
    EXPECT_FALSE(FileExists(Path("ftpftp9")));
    dlg->CBHost->setEditText("h");
    dlg->ELogin->setText("u");
    dlg->EPassword->setText("p");
    dlg->SBOKClick();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(Path("ftpparam9"), lines).ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"h", "21", "u", "p", "RIGHT"}));
    struct stat st {};
    ASSERT_EQ(::stat(Path("ftpparam9").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ServicesTest, TheFtpHostListIsNeverLeftHalfWritten) {
    std::vector<std::string> hosts;
    for (int i = 0; i < 20; ++i) hosts.push_back("ftp" + std::to_string(i) + ".example.com");
    Write("ftphosts.dat", hosts);
    std::string before;
    ASSERT_TRUE(ReadFileText(Path("ftphosts.dat"), before).ok());
    Post({"FTP_FOR_BEDIT"});
    TFFtpDlg* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFFtpDlg*>(w); d && d->isVisible()) dlg = d;
    ASSERT_NE(dlg, nullptr);
    dlg->CBHost->setEditText("new.example.com");
    dlg->EPort->setText("21");
    dlg->ELogin->setText("u");
    dlg->EPassword->setText("p");
    dlg->EFile->setText("/x/a.sql");
    // A disk that fills up while the list is written: no write may reach past 100 bytes.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100;
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    dlg->SBOKClick();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    std::string after;
    ASSERT_TRUE(ReadFileText(Path("ftphosts.dat"), after).ok());
    EXPECT_EQ(after, before);
    EXPECT_NE(dialogs_.Messages().back().find("File too large"), std::string::npos);
    ClearCommandFiles();
    QApplication::processEvents();
}

TEST_F(ServicesTest, HelpRequestShowsTheTopic) {
    Write("help9.txt", {"DBMS", "dbadmin"});
    ServeSlot("ShowHelp");
    auto* help = qobject_cast<TFHelp*>(host_->ActiveModuleWindow());
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(FileExists(Path("help9.txt")));
    EXPECT_EQ(help->SectionNode(0)->text(0), "RDBMS");
    ASSERT_NE(help->TreeView1->currentItem(), nullptr);
    EXPECT_EQ(help->TreeView1->currentItem()->text(0), "DBAdmin");
    EXPECT_TRUE(help->RichEdit1->toPlainText().startsWith("DBAdmin\nAdministration of the current server"));

    // A paragraph wider than the text pane wraps at its edge instead of running past it.
    auto* frame = qobject_cast<QMdiSubWindow*>(help->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->showNormal();
    frame->resize(520, 400);
    QApplication::processEvents();
    const QTextBlock wide = help->RichEdit1->document()->find("Opens the administration window").block();
    ASSERT_TRUE(wide.isValid());
    ASSERT_NE(wide.layout(), nullptr);
    EXPECT_GT(wide.layout()->lineCount(), 1);
    EXPECT_EQ(help->RichEdit1->horizontalScrollBar()->maximum(), 0);

    // From the menu: the tree only; a section fills when expanded.
    services_->Launch("MenuHelp1");
    auto* menuHelp = qobject_cast<TFHelp*>(host_->ActiveModuleWindow());
    ASSERT_NE(menuHelp, nullptr);
    EXPECT_EQ(menuHelp->SectionNode(0)->text(0), "DBMS");
    menuHelp->SectionNode(2)->setExpanded(true);
    EXPECT_EQ(menuHelp->SectionNode(2)->child(0)->text(0), "FTP");
}

}  // namespace
