// The schema window in the real main window on the offscreen platform, the stub ODBC driver playing
// the current server SYB1 and the compare server (host cmp1): kind lists, VIEW "ALL" into files, the
// missing-objects and structure compares with their exact SQL, sorting, and a close during a run; a
// compare and a list's query whose server ignores the cancel are given up after the grace.
#include "schema/window/schemawindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/gridsort/gridhandlers.h"
#include "common/modulewindow/commandqueue.h"
#include "common/session/datasourceentry.h"
#include "mainwindow/modulekinds.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/heldcancel.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"
#include "tests/support/sortwait.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kScript = R"(
server SYB1
  match regex ,convert\(varchar\(255\),user_name\(uid\)\) from sysobjects\nwhere type = N?'U'
    columns CHAR(30) | CHAR(30)
    row orders | dbo
    row titles | dbo
  end
  match regex ,convert\(varchar\(255\),user_name\(uid\)\) from sysobjects\nwhere type in
    columns CHAR(30) | CHAR(30)
    row titles | dbo
  end
  match regex from syscolumns a,systypes b
    columns VARCHAR(30) | VARCHAR(30) | INT | INT | INT | VARCHAR(30) | INT | INT | VARCHAR(255)
    row title_id | varchar | 6 | \N | \N | default | 0 | 0 | KB
    row price | numeric | 6 | 10 | 2 | default | 0 | 8 | KB
    row pubdate | datetime | 8 | \N | \N | default | 0 | 0 | getdate()
  end
  match prefix select count(1) from dbo.orders
    columns INT
    row 5
  end
end
server cmp1
  match regex ,convert\(varchar\(255\),user_name\(uid\)\) from sysobjects\nwhere type = N?'U'
    columns CHAR(30) | CHAR(30)
    row ORDERS | dbo
    row sales | dbo
  end
  match regex from syscolumns a,systypes b
    columns VARCHAR(30) | VARCHAR(30) | INT | INT | INT | VARCHAR(30) | INT | INT | VARCHAR(255)
    row title_id | varchar | 6 | \N | \N | default | 0 | 0 | KB
    row price | numeric | 7 | 12 | 4 | default | 0 | 8 | KB
    row pubdate | smalldatetime | 4 | \N | \N | default | 0 | 0 | getdate()
  end
  match prefix select convert(varchar(255),name) from master..sysdatabases
    columns CHAR(30)
    row master
    row pubs2
  end
  match prefix select count(1) from dbo.ORDERS
    columns INT
    row 7
  end
end
match regex select distinct user_name\(uid\) from sysobjects
  columns CHAR(30)
  row dbo
end
match regex select o\.name, user_name\(o\.uid\)
  columns VARCHAR(30) | VARCHAR(30)
  row v1 | dbo
  row v2 | joe
end
match regex and so\.name = N?'v1'
  columns text VARCHAR(255) | s INT
  row create view v1 as\n | 0
  row \sselect 1 | 0
end
match regex and so\.name = N?'v2'
  columns text VARCHAR(255) | s INT
  row create view v2 as select 2 | 0
end
match prefix waitfor
  sleep 3600000
end
match any
  rowcount 0
end
)";

// Put at the head of the compare server's block: its table listing answers only when cancelled.
const char* const kSlowCompareListing =
    "server cmp1\n  match regex from sysobjects\\nwhere type = N?'U'\n    sleep 3600000\n"
    "    columns CHAR(30)\n  end";

class SchemaWindowTest : public adminwindow::WindowFixture {
  protected:
    SchemaWindowTest() : WindowFixture("velmora-schema-") {}
    void RegisterKinds() override { RegisterModuleKind("Schema", CreateSchema); }
    void SetUp() override {
        WindowFixture::SetUp();
        StartSession(adminwindow::Server::Ase, kScript);
        DataSourceEntry e;
        e.server = "SYB2";
        e.key = "SYB2_DSN";
        e.login = "sa";
        e.password = "pw2";
        e.envType = "DEV";
        e.autoConnect = "Y";
        e.confirmAction = "N";
        e.loginFlags = "NN";
        e.serverGroup = "SYBASE";
        e.version = "15.0.3";
        e.host = "cmp1";
        e.port = "5000";
        adminwindow::RegisterTargets({e});
    }
    TFSchema* Open() {
        form_->OpenModuleWindow("Schema");
        return FSchema;
    }
    static void Settle(TFSchema& w) { adminwindow::Settle(w, 30); }
    static void Choose(DropDownComboBox* box, const std::string& text) {
        box->setEditText(QString::fromStdString(text));
    }
    // The window set up for a compare of `kind` with SYB2.
    void PrepareCompare(TFSchema& w, const std::string& kind, QRadioButton* mode) {
        Choose(w.CBObjType, kind);
        w.CBObjTypeChange();
        mode->setChecked(true);
        w.ModeClick();
        Choose(w.CBCmpSrvr, "SYB2");
        w.CBCmpSrvrChange();
        Choose(w.CBObjName, "ALL");
    }
    // The window painted at 1000 x 500 into the work folder as `name`.png; kept as schema-`name`.png in
    // VELMORA_SCREENSHOT_DIR when that is set.
    void Snapshot(TFSchema& w, const std::string& name) {
        const std::string shot = dir_.path() + "/" + name + ".png";
        w.resize(1000, 500);
        w.grab().save(QString::fromStdString(shot));
        if (const char* keep = std::getenv("VELMORA_SCREENSHOT_DIR"))
            std::filesystem::copy_file(shot, std::string(keep) + "/schema-" + name + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    static std::string Cell(TFSchema& w, int col, int row) { return w.SGCmp->Grid().Cells(col, row); }
    // The colour the compare grid paints near the right edge of a cell, away from its text.
    static QColor CellColour(TFSchema& w, int col, int row) {
        w.resize(1000, 500);
        const QImage image = w.SGCmp->grab().toImage();
        const QRect cell = w.SGCmp->visualRect(w.SGCmp->model()->index(row, col));
        const QPoint at = w.SGCmp->viewport()->mapTo(w.SGCmp, QPoint(cell.right() - 4, cell.center().y()));
        return image.pixelColor(at);
    }
    Lines StatementsOf(const std::string& server) const { return stub_->StatementsOf(server); }
};

TEST_F(SchemaWindowTest, OpensIdleInCreateModeWithTheKindsOfItsServer) {
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), "Schema1");
    EXPECT_TRUE(w->RBCreate->isChecked());
    EXPECT_TRUE(w->SBOK->isEnabled());
    EXPECT_FALSE(w->CBCmpSrvr->isEnabled());
    w->CBObjTypeDropDown();
    EXPECT_EQ(w->CBObjType->count(), 19);
    EXPECT_EQ(w->CBObjType->itemText(0).toStdString(), "ALIAS");
    FData->ServerTypeSlot = "SQL20000";
    w->CBObjTypeDropDown();
    EXPECT_EQ(w->CBObjType->count(), 17);
    FData->ServerTypeSlot = "SYB150";
    // A kind with an owner lists the owners; the only one is chosen.
    Choose(w->CBObjType, "VIEW");
    w->CBObjTypeChange();
    EXPECT_EQ(w->CBOwner->currentText().toStdString(), "dbo");
    EXPECT_TRUE(w->RBGrant->isEnabled());
    EXPECT_TRUE(w->RBCompareDDL->isEnabled());
    EXPECT_EQ(w->EExt->text().toStdString(), ".vw");
    EXPECT_EQ(stub_->Statements().back(),
              "use pubs2\nselect distinct user_name(uid) from sysobjects\norder by 1 \n");
    Choose(w->CBObjType, "LOGIN");
    w->CBObjTypeChange();
    EXPECT_FALSE(w->RBGrant->isEnabled());
    EXPECT_FALSE(w->CBOwner->isVisibleTo(w));
}

TEST_F(SchemaWindowTest, OracleKindsOwnersAndNames) {
    stub_.reset();
    stub_ = std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"Oracle in XE"});
    stub_->WriteScript(R"(
match prefix select distinct owner from all_views
  columns VARCHAR(30)
  row SCOTT
  row HR
end
match regex all_views
  columns VARCHAR(30) | VARCHAR(30)
  row EMP_V | SCOTT
end
match any
  rowcount 0
end
)");
    FData->ServerTypeSlot = "ORA110";
    FData->OraDriverSlot = "Oracle in XE";
    FData->ConnStrSlot = stub_->ConnectionString("Dbq=ORA1;UID=scott;PWD=tiger");
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    w->CBObjTypeDropDown();
    EXPECT_EQ(w->CBObjType->count(), 21);
    // Two owners, neither PUBLIC: PUBLIC joins them and none is chosen.
    Choose(w->CBObjType, "VIEW");
    w->CBObjTypeChange();
    ASSERT_EQ(w->CBOwner->count(), 3);
    EXPECT_EQ(w->CBOwner->itemText(2).toStdString(), "SCOTT");
    EXPECT_EQ(w->CBOwner->itemText(1).toStdString(), "PUBLIC");
    EXPECT_EQ(w->CBOwner->currentText().toStdString(), "");
    EXPECT_EQ(w->EExt->text().toStdString(), ".VW");
    EXPECT_FALSE(w->RBCompareDDL->isEnabled());
    // The Oracle listings put "ALL" first.
    Choose(w->CBOwner, "SCOTT");
    w->CBObjNameDropDown();
    ASSERT_EQ(w->CBObjName->count(), 2);
    EXPECT_EQ(w->CBObjName->itemText(0).toStdString(), "ALL");
    EXPECT_EQ(w->CBObjName->itemText(1).toStdString(), "EMP_V");
    // SEQUENCE switches Compare off; TABLESPACE, without an owner, leaves it so; TABLE switches it on.
    Choose(w->CBObjType, "SEQUENCE");
    w->CBObjTypeChange();
    EXPECT_FALSE(w->RBCompare->isEnabled());
    Choose(w->CBObjType, "TABLESPACE");
    w->CBObjTypeChange();
    EXPECT_FALSE(w->RBCompare->isEnabled());
    EXPECT_FALSE(w->CBOwner->isVisibleTo(w));
    Choose(w->CBObjType, "TABLE");
    w->CBObjTypeChange();
    EXPECT_TRUE(w->RBCompare->isEnabled());
}

TEST_F(SchemaWindowTest, ViewsAllIntoFilesOfTheirOwn) {
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    Choose(w->CBObjType, "VIEW");
    w->CBObjTypeChange();
    Choose(w->CBOwner, "");
    w->CBObjNameDropDown();
    ASSERT_EQ(w->CBObjName->count(), 3);
    EXPECT_EQ(w->CBObjName->itemText(2).toStdString(), "ALL");
    Choose(w->CBObjName, "ALL");
    w->CBoxSave->setChecked(true);
    w->CBoxSaveClick();
    const std::string out = dir_.path() + "/out";
    std::filesystem::create_directory(out);
    w->ELocation->setText(QString::fromStdString(out));
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_FALSE(w->SBOK->isEnabled());
    Settle(*w);
    EXPECT_EQ(w->Memo2.front(), "OK SYB,VIEW");
    std::ifstream f1(out + "/v1.vw"), f2(out + "/v2.vw");
    std::stringstream s1, s2;
    s1 << f1.rdbuf();
    s2 << f2.rdbuf();
    EXPECT_NE(s1.str().find("create view v1 as\n select 1\ngo\n"), std::string::npos) << s1.str();
    EXPECT_NE(s2.str().find("setuser 'joe'"), std::string::npos) << s2.str();
    EXPECT_TRUE(w->RE1->toPlainText().isEmpty());
    const Lines sent = stub_->Statements();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0],
              "use pubs2\nselect o.name, user_name(o.uid), o.id\nfrom sysobjects o\nwhere o.type = 'V'\n"
              "and exists (select 1 from syscomments s where s.id = o.id)\norder by 2, 1\n");
    // The views' dependencies decide their order before any text is read.
    EXPECT_EQ(sent[1],
              "use pubs2\nselect distinct d.id, d.depid\nfrom sysdepends d, sysobjects o\n"
              "where o.id = d.id and o.type = 'V'\n");
    EXPECT_EQ(sent[2],
              "use pubs2\nselect sc.text, sc.status & 1\nfrom sysobjects so, syscomments sc\n"
              "where so.type = 'V' and sc.id = so.id\nand so.name = 'v1'\nand user_name(so.uid) = 'dbo'\n"
              "order by sc.colid\n");

    // DROP writes into the pane.
    w->RBDrop->setChecked(true);
    w->ModeClick();
    Choose(w->CBObjName, "ALL");
    w->SBOKClick();
    Settle(*w);
    EXPECT_EQ(w->RE1->toPlainText().toStdString(), "DROP VIEW dbo.v1\ngo\nDROP VIEW joe.v2\ngo");
    Snapshot(*w, "pane");
}

TEST_F(SchemaWindowTest, CompareTableShowsMissingObjectsAndCounts) {
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    PrepareCompare(*w, "TABLE", w->RBCompare);
    EXPECT_EQ(w->CBCmpDB->currentText().toStdString(), "pubs2");
    EXPECT_EQ(w->CBoxForLoad->text().toStdString(), "Include RowCount");
    w->CBoxForLoad->setChecked(true);
    stub_->ClearLog();
    w->SBOKClick();
    Settle(*w);
    EXPECT_TRUE(dialogs_.Messages().empty()) << dialogs_.Messages().front();
    EXPECT_EQ(Cell(*w, 1, 0), "Source: SYB1");
    EXPECT_EQ(Cell(*w, 3, 0), "Target: SYB2");
    const std::vector<Lines> rows = {{"1", "dbo.orders", "5", "dbo.ORDERS ***", "7 ***"},
                                     {"2", "dbo.titles", "0", "", ""},
                                     {"3", "", "", "dbo.sales", "0"}};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            EXPECT_EQ(Cell(*w, static_cast<int>(c), static_cast<int>(r + 1)), rows[r][c]) << r << "," << c;
    EXPECT_EQ(w->MismatchCount, 1);
    // The trace files are bare names in the install directory and hold no connection string.
    std::ifstream trace(dir_.path() + "/x29");
    std::stringstream traced;
    traced << trace.rdbuf();
    EXPECT_EQ(traced.str(), "ORDERS^dbo\nsales^dbo\n");
    EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/xx99"));
    // Each side lists, then counts its tables under the owners the listing gave.
    const Lines current = StatementsOf("SYB1");
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(current[0],
              "select convert(varchar(255),name),convert(varchar(255),user_name(uid)) from sysobjects\n"
              "where type = 'U'\nand user_name(uid) = 'dbo'\norder by 1\n");
    EXPECT_EQ(current[1], "select count(1) from dbo.orders\nselect count(1) from dbo.titles\n");
    const Lines compare = StatementsOf("cmp1");
    ASSERT_EQ(compare.size(), 2u);
    EXPECT_EQ(compare[1], "select count(1) from dbo.ORDERS\nselect count(1) from dbo.sales\n");
    // Current, then the compare server in its database, each connection opened once per side.
    const Lines conns = stub_->ConnectionStrings();
    ASSERT_GE(conns.size(), 3u);
    EXPECT_NE(conns[conns.size() - 3].find("SERVER=SYB1"), std::string::npos);
    EXPECT_NE(conns.back().find("Server=cmp1;Port=5000"), std::string::npos);
    EXPECT_NE(conns.back().find(";database=pubs2"), std::string::npos);

    // A double click on a title sorts by that column, ascending then descending; an empty cell
    // stays empty.
    w->GridState.SelectedCol = 1;
    w->GridState.SelectedRow = 0;
    emit w->SGCmp->DblClick();
    ASSERT_TRUE(SortEnded(*w));
    EXPECT_EQ(Cell(*w, 1, 1), "");
    EXPECT_EQ(Cell(*w, 1, 2), "dbo.orders");
    emit w->SGCmp->DblClick();
    ASSERT_TRUE(SortEnded(*w));
    EXPECT_EQ(Cell(*w, 1, 1), "dbo.titles");

    // Titles keep their plain button look, the sorted column's too, also while a click on the title
    // row has unfixed it; data cells stay plain.
    const QColor button = w->SGCmp->palette().color(QPalette::Button);
    EXPECT_EQ(CellColour(*w, 1, 0), button);
    EXPECT_EQ(CellColour(*w, 1, 1), w->SGCmp->palette().color(QPalette::Base));
    GridHeaderMouseDown(w->SGCmp->Grid(), 0);
    ASSERT_EQ(w->SGCmp->Grid().FixedRows(), 0);
    EXPECT_EQ(CellColour(*w, 2, 0), button);
    GridHeaderMouseUp(w->SGCmp->Grid(), 1);

    Snapshot(*w, "compare");
}

TEST_F(SchemaWindowTest, CompareDdlTableMarksTheLinesThatDiffer) {
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    PrepareCompare(*w, "TABLE", w->RBCompareDDL);
    stub_->ClearLog();
    w->SBOKClick();
    Settle(*w);
    EXPECT_EQ(Cell(*w, 3, 0), "Status");
    const std::vector<Lines> rows = {
        {"1", "< titles >", "< titles >", "MisMatch"},
        {"2", "title_id VARCHAR(6)  NOT NULL", "title_id VARCHAR(6)  NOT NULL", ""},
        {"3", "price NUMERIC(10,2)  NULL", "price NUMERIC(12,4)  NULL", "******"},
        {"4", "pubdate DATETIME getdate() NOT NULL", "pubdate SMALLDATETIME getdate() NOT NULL", "******"},
        {"5", "ON default", "ON default", ""},
    };
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            EXPECT_EQ(Cell(*w, static_cast<int>(c), static_cast<int>(r + 1)), rows[r][c]) << r << "," << c;
    const Lines compare = StatementsOf("cmp1");
    ASSERT_EQ(compare.size(), 1u);
    EXPECT_NE(
        compare[0].find("and   c.name ='titles'\nand   a.cdefault *= m.id\nand user_name(c.uid) = 'dbo'\n"),
        std::string::npos);
    EXPECT_NE(w->Label1->text().toStdString().find("Ok 2  Mismatch 3"), std::string::npos)
        << w->Label1->text().toStdString();
    // One table named: each side's title names it in full.
    Choose(w->CBObjName, "titles");
    ClickOk(*w);
    Settle(*w);
    EXPECT_EQ(Cell(*w, 1, 0), "SYB1.pubs2.dbo.titles");
    EXPECT_EQ(Cell(*w, 2, 0), "SYB2.pubs2.dbo.titles");
    EXPECT_EQ(Cell(*w, 3, 1), "MisMatch");
}

TEST_F(SchemaWindowTest, FailuresShowInABoxAndTheWindowComesBackIdle) {
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    // What the message pane would receive stays in the window.
    w->Timer92->stop();
    w->REMsg.Clear();
    // A save folder that is not there: the error shows and the run ends idle.
    Choose(w->CBObjType, "VIEW");
    w->CBObjTypeChange();
    Choose(w->CBObjName, "ALL");
    w->CBoxSave->setChecked(true);
    w->CBoxSaveClick();
    w->ELocation->setText(QString::fromStdString(dir_.path() + "/missing"));
    w->SBOKClick();
    Settle(*w);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("missing"), std::string::npos) << dialogs_.Messages()[0];
    EXPECT_FALSE(w->RunInProgress());
    EXPECT_TRUE(w->CBObjType->isEnabled());
    // The generator's note is the run's trace; the message pane gets the busy and idle lines only.
    ASSERT_EQ(w->REMsg.Count(), 2);
    for (int i = 0; i < w->REMsg.Count(); ++i)
        EXPECT_EQ(w->REMsg[i].rfind(i == 0 ? "s1EnableDisable E" : "s1EnableDisable D", 0), 0u)
            << w->REMsg[i];
    EXPECT_TRUE(std::any_of(w->Memo2.begin(), w->Memo2.end(), [](const std::string& l) {
        return l.rfind("Error: ", 0) == 0 && l.find("missing") != std::string::npos;
    }));

    // A compare server that refuses the login: its box, password masked, and no rows.
    stub_->WriteScript("server cmp1\n  connect\n    refuse\n  end\nend\n" + std::string(kScript));
    w->RBCompare->setChecked(true);
    w->ModeClick();
    Choose(w->CBObjType, "TABLE");
    w->CBObjTypeChange();
    Choose(w->CBCmpSrvr, "SYB2");
    dialogs_.Reset();
    w->CBCmpSrvrChange();
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages()[0].rfind("Error2 :", 0), 0u) << dialogs_.Messages()[0];
    EXPECT_EQ(dialogs_.Messages()[0].find("pw2"), std::string::npos);
    dialogs_.Reset();
    w->SBOKClick();
    Settle(*w);
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages()[0].rfind("Error2 :", 0), 0u) << dialogs_.Messages()[0];
    EXPECT_EQ(Cell(*w, 1, 1), "");
    EXPECT_FALSE(w->RunInProgress());
}

TEST_F(SchemaWindowTest, ADropDownWhoseQueryHangsCanBeCancelledOrClosed) {
    stub_->WriteScript("match prefix use pubs2\n  sleep 3600000\nend\n" + std::string(kScript));
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    // Cancel stops the group and user list's query: no question, no box, an empty list.
    QTimer::singleShot(200, w, [w] {
        EXPECT_FALSE(w->CBObjType->isEnabled());
        w->SBCancelClick();
    });
    w->CBUserDropDown();
    EXPECT_EQ(w->CBUser->count(), 0);
    EXPECT_TRUE(dialogs_.Messages().empty());
    EXPECT_TRUE(w->CBObjType->isEnabled());
    EXPECT_FALSE(w->RunInProgress());
    // Closing meanwhile asks, stops it and closes once the handler is done.
    QPointer<TFSchema> watched(w);
    QTimer::singleShot(200, w, [this, w] {
        dialogs_.Answer(DialogAnswer::Yes());
        EXPECT_FALSE(w->close());
    });
    w->CBUserDropDown();
    EXPECT_TRUE(PumpUntil([&] { return watched.isNull(); }));
}

TEST_F(SchemaWindowTest, ACompareReadsInTheSessionsDatabaseWhereverAScriptLeftTheConnection) {
    // The DATABASE script reads model's owner with "use model" on the kept connection.
    stub_->WriteScript(
        "match prefix select name from master..sysdatabases\n  columns VARCHAR(30)\n"
        "  row model\nend\n" +
        std::string(kScript));
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    PrepareCompare(*w, "SEGMENT", w->RBCompare);
    Choose(w->CBObjType, "DATABASE");
    w->CBObjTypeChange();
    w->RBCreate->setChecked(true);
    w->ModeClick();
    Choose(w->CBObjName, "model");
    ClickOk(*w);
    Settle(*w);
    ASSERT_TRUE(SentStartingWith("use model\n"));

    // The segment listing names no database: it runs on a new connection to the session's.
    Choose(w->CBObjType, "SEGMENT");
    w->CBObjTypeChange();
    w->RBCompare->setChecked(true);
    w->ModeClick();
    Choose(w->CBObjName, "ALL");
    ClickOk(*w);
    Settle(*w);
    std::vector<odbcstub::LogEntry> current;
    for (const odbcstub::LogEntry& e : stub_->Log())
        if (e.connection == "SYB1" && e.kind != "DISCONNECT") current.push_back(e);
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(current[0].kind, "CONNECT");
    EXPECT_NE(current[0].text.find(";database=pubs2"), std::string::npos) << current[0].text;
    EXPECT_EQ(current[1].text, "select convert(varchar(255),name)\nfrom syssegments\nwhere segment > 2\n");

    // Another session server: the kept connection is let go and the next run reads the new server.
    Choose(w->CBObjType, "VIEW");
    w->CBObjTypeChange();
    w->RBDrop->setChecked(true);
    w->ModeClick();
    Choose(w->CBObjName, "ALL");
    ClickOk(*w);
    Settle(*w);
    ASSERT_FALSE(StatementsOf("SYB1").empty());
    FData->ServerSlot = "SYB9";
    FData->ConnStrSlot = stub_->ConnectionString("SERVER=SYB9;UID=sa;PWD=pw");
    Choose(w->CBObjName, "ALL");
    ClickOk(*w);
    Settle(*w);
    EXPECT_TRUE(StatementsOf("SYB1").empty());
    EXPECT_FALSE(StatementsOf("SYB9").empty());
}

TEST_F(SchemaWindowTest, ACompareDataSourceThatCannotBeUsedStopsAtItsMessage) {
    auto add = [](const std::string& name, const std::function<void(DataSourceEntry&)>& change) {
        DataSourceEntry e = ReadDataSourceEntries(FParams->MDataSrc).front();
        e.server = name;
        e.key = name + "_DSN";
        change(e);
        AppendDataSourceEntry(FParams->MDataSrc, e);
    };
    add("BADVER", [](DataSourceEntry& e) { e.version = "x.y"; });
    add("MANUAL", [](DataSourceEntry& e) { e.autoConnect = "N"; });
    // A password that reads like a key is no key.
    add("SHIFTED", [](DataSourceEntry& e) { e.password = "GHOST_DSN"; });
    struct Case {
        std::string typed;
        Lines messages;
        bool listed;  // the compare server's databases were listed and OK may compare
    };
    const std::vector<Case> cases = {
        {"NOPE", {"Server not found..."}, false},
        {"GHOST", {"Server not found..."}, false},
        {"BADVER", {"The version of BADVER is not readable: x.y"}, false},
        {"MANUAL", {"You Must Register DataSource with AutoConnect Mode"}, true},
    };
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        // A good choice first: nothing of it may stay behind a stop.
        PrepareCompare(*w, "TABLE", w->RBCompare);
        ASSERT_EQ(w->CBCmpDB->count(), 2) << c.typed;
        stub_->ClearLog();
        dialogs_.Reset();
        Choose(w->CBCmpSrvr, c.typed);
        w->CBCmpSrvrChange();
        EXPECT_EQ(dialogs_.Messages(), c.messages) << c.typed;
        EXPECT_EQ(w->CBCmpDB->count(), c.listed ? 2 : 0) << c.typed;
        EXPECT_EQ(StatementsOf("cmp1").size(), c.listed ? 1u : 0u) << c.typed;
        if (c.listed) continue;
        ClickOk(*w);
        EXPECT_EQ(dialogs_.Messages(), Lines{"Choose a compare data source first"}) << c.typed;
        EXPECT_FALSE(w->RunInProgress());
        EXPECT_TRUE(w->SBOK->isEnabled());
        EXPECT_TRUE(stub_->Statements().empty()) << c.typed;
    }
}

TEST_F(SchemaWindowTest, TwoWindowsCompareWithTheirOwnServers) {
    DataSourceEntry e = ReadDataSourceEntries(FParams->MDataSrc).front();
    e.server = "SYB3";
    e.key = "SYB3_DSN";
    e.host = "cmp2";
    AppendDataSourceEntry(FParams->MDataSrc, e);
    stub_->WriteScript(std::string(kScript) + R"(
server cmp2
  match regex ,convert\(varchar\(255\),user_name\(uid\)\) from sysobjects\nwhere type = N?'U'
    columns CHAR(30) | CHAR(30)
    row titles | dbo
  end
  match prefix select convert(varchar(255),name) from master..sysdatabases
    columns CHAR(30)
    row pubs2
  end
end
)");
    TFSchema* first = Open();
    TFSchema* second = Open();
    ASSERT_NE(first, second);
    PrepareCompare(*first, "TABLE", first->RBCompare);
    PrepareCompare(*second, "TABLE", second->RBCompare);
    Choose(second->CBCmpSrvr, "SYB3");
    second->CBCmpSrvrChange();
    first->SBOKClick();
    second->SBOKClick();
    Settle(*first);
    Settle(*second);
    EXPECT_EQ(Cell(*first, 3, 0), "Target: SYB2");
    EXPECT_EQ(Cell(*first, 3, 3), "dbo.sales");
    EXPECT_EQ(Cell(*second, 3, 0), "Target: SYB3");
    EXPECT_EQ(Cell(*second, 3, 2), "dbo.titles");
    EXPECT_EQ(Cell(*second, 1, 1), "dbo.orders");
    EXPECT_EQ(Cell(*second, 3, 1), "");
}

TEST_F(SchemaWindowTest, ClosingDuringALongCompareStopsItAndCloses) {
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    // The compare server's listing never answers until cancelled.
    stub_->WriteScript(
        std::string(kScript).replace(std::string(kScript).find("server cmp1"), 11, kSlowCompareListing));
    PrepareCompare(*w, "TABLE", w->RBCompare);
    w->SBOKClick();
    ASSERT_TRUE(PumpUntil([&] { return w->RunInProgress(); }));
    QPointer<TFSchema> watched(w);
    // The frame asks the window, which asks, refuses while running and closes once the run has returned.
    dialogs_.Answer(DialogAnswer::Yes());
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(PumpUntil([&] { return watched.isNull(); }));
    EXPECT_EQ(form_->ModuleWindowCount(), 0);
}

TEST_F(SchemaWindowTest, CancelAsksThenStopsTheRunAndOkComesBack) {
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    stub_->WriteScript(
        std::string(kScript).replace(std::string(kScript).find("server cmp1"), 11, kSlowCompareListing));
    PrepareCompare(*w, "TABLE", w->RBCompare);
    w->SBOKClick();
    PumpUntil([&] { return !StatementsOf("cmp1").empty(); });
    dialogs_.Answer(DialogAnswer::No());
    w->SBCancelClick();
    EXPECT_TRUE(w->RunInProgress());
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBCancelClick();
    Settle(*w);
    EXPECT_FALSE(w->RunInProgress());
    // Rows of the current side only were never shown: the run ended without a grid or an error box.
    EXPECT_EQ(Cell(*w, 1, 1), "");
    EXPECT_TRUE(w->CBObjType->isEnabled());
    Choose(w->CBObjName, "titles");
    emit w->CBObjName->activated(0);
    EXPECT_TRUE(w->SBOK->isEnabled());
}

// A server that ignores the cancel: a compare (its compare server's listing held) and a list's query
// (the grantee list held) each end once the grace is over, whether the window's Cancel, its close or
// the workbench's close stopped them. The message pane says so, the window is usable again (or gone)
// at once, the next read connects anew, and what the held statement brings back later is dropped.
TEST_F(SchemaWindowTest, AStopTheServerIgnoresEndsAfterTheGrace) {
    enum class Run { Compare, List };
    enum class Stop { Cancel, Close, Exit };
    SetRunGiveUpGrace(std::chrono::milliseconds(300));
    int round = 0;
    for (Run run : {Run::Compare, Run::List}) {
        for (Stop stop : {Stop::Cancel, Stop::Close, Stop::Exit}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(run)) + "/" + std::to_string(static_cast<int>(stop)));
            const std::string gate = dir_.path() + "/gate" + std::to_string(++round);
            const std::string held =
                run == Run::Compare
                    ? "server cmp1\n  match regex from sysobjects\\nwhere type = N?'U'\n    hold " + gate +
                          "\n    columns CHAR(30)\n  end"
                    : "server SYB1\n  match prefix use pubs2\n    hold " + gate + "\n  end";
            std::string script = kScript;
            const std::string head = run == Run::Compare ? "server cmp1" : "server SYB1";
            stub_->WriteScript(script.replace(script.find(head), head.size(), held));
            TFSchema* w = Open();
            ASSERT_NE(w, nullptr);
            QPointer<TFSchema> alive(w);
            if (run == Run::Compare) PrepareCompare(*w, "TABLE", w->RBCompare);
            stub_->ClearLog();
            ClearCommandFiles();
            dialogs_.Reset();
            // The main window's dispatcher may take the line into its pane before the test reads it.
            const int paneBefore = form_->PaneLines().Count();
            const auto stopIt = [&] {
                // Cancel asks before it stops a compare; a close asks whenever something runs.
                if (stop != Stop::Exit) dialogs_.Answer(DialogAnswer::Yes());
                if (stop == Stop::Cancel) w->SBCancelClick();
                if (stop == Stop::Close) {
                    EXPECT_FALSE(w->close());
                }
                if (stop == Stop::Exit) CloseModuleWindowsForExit(*form_->MdiArea, std::chrono::seconds(60));
            };
            const auto heldNow = [&] {
                for (const std::string& sent : run == Run::Compare ? StatementsOf("cmp1") : stub_->Statements())
                    if (sent.find(run == Run::Compare ? "where type = 'U'" : "use pubs2") != std::string::npos)
                        return true;
                return false;
            };
            if (run == Run::Compare) {
                w->SBOKClick();
                ASSERT_TRUE(PumpUntil(heldNow));
                stopIt();
            } else {
                QTimer poll;
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    if (!heldNow()) return;
                    poll.stop();
                    stopIt();
                });
                poll.start(10);
                // A list that waited for the held statement would wait for this gate.
                Rescue rescue([&] { WriteFileAtomic(gate, ""); });
                w->CBUserDropDown();
                EXPECT_TRUE(rescue.Done()) << "the list waited for the server";
                EXPECT_TRUE(heldNow());
            }
            // The gate stays shut: only the give-up can end the run.
            const bool goes = stop != Stop::Cancel;
            EXPECT_TRUE(PumpUntil([&] { return goes ? alive.isNull() : !w->RunInProgress(); }));
            EXPECT_FALSE(std::filesystem::exists(gate));
            EXPECT_EQ(alive.isNull(), goes);
            Lines givenUp;
            for (int i = paneBefore; i < form_->PaneLines().Count(); ++i)
                if (form_->PaneLines()[i].find(" was given up: ") != std::string::npos)
                    givenUp.push_back(form_->PaneLines()[i]);
            while (std::optional<StringList> batch = TakeCommandFile())
                for (const std::string& line : batch->Lines())
                    if (line.find(" was given up: ") != std::string::npos) givenUp.push_back(line);
            ASSERT_EQ(givenUp.size(), 1u);
            EXPECT_NE(givenUp[0].find(run == Run::Compare ? ": The compare was given up: " : ": The list was given up: "),
                      std::string::npos)
                << givenUp[0];
            if (!goes) {
                EXPECT_TRUE(w->CBObjType->isEnabled());
                EXPECT_FALSE(w->RunActive());
            }
            WriteFileAtomic(gate, "");
            EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
            if (!goes) {
                // The kept connection went with the held statement: the next read opens its own.
                stub_->ClearLog();
                Choose(w->CBObjType, "TABLE");
                w->CBObjTypeChange();
                Lines kinds;
                for (const odbcstub::LogEntry& e : stub_->Log()) kinds.push_back(e.kind);
                EXPECT_EQ(kinds.empty() ? "" : kinds.front(), "CONNECT");
            }
            if (alive) {
                w->CloseFrame();
                PumpUntil([&] { return alive.isNull(); });
            }
            SetModuleWindowsClosing(false);
        }
    }
    SetRunGiveUpGrace(kRunGiveUpGrace);
}

// The window's own Cancel during a sort of its grid, no query running: the sort stops without a
// question and the window stays, its rows as they were.
TEST_F(SchemaWindowTest, TheWindowsCancelStopsASortAndTheWindowStays) {
    TFSchema* w = Open();
    ASSERT_NE(w, nullptr);
    Settle(*w);
    dialogs_.Reset();
    StringGrid& g = w->SGCmp->Grid();
    g.SetColCount(3);
    g.SetRowCount(4);
    const std::vector<Lines> rows = {{"", "Source: SYB1", "Target: SYB2"},
                                     {"1", "dbo.titles", "dbo.titles"},
                                     {"2", "dbo.authors", ""},
                                     {"3", "dbo.sales", "dbo.sales"}};
    for (int r = 0; r < 4; ++r) g.SetRows(r, rows[r]);
    w->GridState.SelectedCol = 1;
    w->GridState.SelectedRow = 0;
    ASSERT_TRUE(CancelHeldRun(
        *w, HeldRun::Sort, [w] { emit w->SGCmp->DblClick(); }, *w->SBCancel, dialogs_));
    for (int r = 0; r < 4; ++r) EXPECT_EQ(g.Rows(r), rows[r]) << r;
}

}  // namespace
