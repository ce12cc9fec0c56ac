// The ETL window's definition tabs and run in the real main window on the offscreen platform: a new
// user's Save, Edit and Delete on every tab, a stored transformation run end to end on the stub, and
// a run the server holds meeting a second request, Cancel, a close of the window and of the
// workbench.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>
#include <thread>

#include "etl/definitions.h"
#include "etl/etlwindow.h"
#include "etl/mapping.h"
#include "mainwindow/mainform.h"
#include "mainwindow/modulekinds.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

const DefinitionScope kScope{"SYB1", "pubs2"};

class EtlDefsWindowTest : public adminwindow::WindowFixture {
  protected:
    EtlDefsWindowTest() : WindowFixture("velmora-etldefs-win-") {}
    void RegisterKinds() override { RegisterModuleKind(kEtlKind, CreateETL); }

    // MSS2 registered with the address `host` and `port` as its copy (none by default).
    TFETL* Open(const std::string& script = "match any\n  columns VARCHAR(30)\nend\n",
                const std::string& host = "", const std::string& port = "") {
        StartSession(adminwindow::Server::Ase, script, {"Adaptive Server Enterprise", "SQL Server"});
        FData->MssDriverSlot = "SQL Server";
        FData->IsqlSlot = clientstandin::ToolPath("isql");
        DataSourceEntry e;
        e.server = "MSS2";
        e.key = "MSS2_DSN";
        e.login = "sa";
        e.password = "p;w";
        e.autoConnect = "Y";
        e.loginFlags = "NN";
        e.serverGroup = "SQLSERVER";
        e.version = "2005";
        e.host = host;
        e.port = port;
        adminwindow::RegisterTargets({e});
        form_->OpenModuleWindow(kEtlKind);
        TFETL* w = FETL;
        if (!w) return nullptr;
        QShowEvent shown;
        QApplication::sendEvent(w, &shown);
        adminwindow::Settle(*w);
        return w;
    }

    void Show(TFETL& w, const std::string& tab) { adminwindow::ShowTabNamed(w, tab); }

    // Picks `text` in a name box of `tab` and waits for the reads it starts.
    void Pick(TFETL& w, const std::string& tab, QComboBox* box, const std::string& text) {
        Show(w, tab);
        box->setCurrentText(QString::fromStdString(text));
        emit box->activated(0);
        ASSERT_TRUE(PumpUntil([&] { return !w.RunActive(); }));
    }

    template <class R>
    std::vector<R> Stored(const std::string& name, const DefinitionScope& scope = kScope) {
        std::vector<R> records;
        EXPECT_TRUE(DefinitionStore<R>(dir_.path()).Records(name, scope, records).ok());
        return records;
    }

    // A transformation "tf" of one column mapping from pubs2's dbo.people into MSS2's dbo.people.
    void StoreTransformation(const std::string& truncate = "N") {
        for (const char* f : {"smap.db", "cmap.db", "tfmap.db"}) DeleteFileIfExists(dir_ / f);
        std::vector<SchemaMapRecord> smap;
        ASSERT_TRUE(BuildSchemaMapRecords("sch", kScope, {"SYB1", "S", "dbo", "pubs2", {"people"}},
                                          {"MSS2", "M", "dbo", "dw", {"people"}}, smap)
                        .ok());
        ASSERT_TRUE(DefinitionStore<SchemaMapRecord>(dir_.path()).Save("sch", kScope, smap).ok());
        const std::vector<MappingGridRow> grid = {
            {"", "dbo.people A", "", "dbo.people", "", "", ""},
            {"1", "A.id", "int", "id", "int", "A.id", ""},
            {"2", "A.name", "varchar(40)", "name", "varchar", "A.name", ""}};
        std::vector<ColumnMapRecord> cmap;
        ASSERT_TRUE(RecordsFromGrid(grid, "sch", "people map", kScope, cmap).ok());
        ASSERT_TRUE(DefinitionStore<ColumnMapRecord>(dir_.path()).Save("people map", kScope, cmap).ok());
        ASSERT_TRUE(DefinitionStore<TransformRecord>(dir_.path())
                        .Save("tf", kScope, {{"tf", "people map", kScope, "2", truncate, "N", "N"}})
                        .ok());
    }

    static std::string Script(const std::string& insertRule) {
        return "server SYB1\n"
               "  match prefix SELECT\n"
               "    columns id INT | name VARCHAR(40)\n"
               "    row 1 | O'Neil\n"
               "    row 2 | a^b\n"
               "    row 3 | \\N\n"
               "  end\n"
               "end\n"
               "server MSS2\n"
               "  match prefix select convert(int\n"
               "    columns INT\n"
               "    row 0\n"
               "  end\n"
               "  match regex a\\.status & 8\n"
               "    columns name VARCHAR(255) | nulls INT | def INT | ident INT | type VARCHAR(30)\n"
               "    row id | 0 | 0 | 0 | int\n"
               "    row name | 8 | 0 | 0 | varchar\n"
               "  end\n" +
               insertRule +
               "  match any\n"
               "    rowcount 1\n"
               "  end\n"
               "end\n"
               "match any\n  columns VARCHAR(30)\nend\n";
    }

    void ChooseTransformation(TFETL& w) {
        Show(w, "TransRun");
        w.CBTFName->setCurrentText("tf");
        emit w.CBTFName->activated(0);
        QApplication::processEvents();
    }

    // A schema mapping's layout: the source columns come from the window's work table, which the
    // session's client builds first (on the stand-in, as `clients_` says).
    static std::string LayoutScript() {
        return "server SYB1\n"
               "  match prefix select colname\n"
               "    columns a VARCHAR(255) | b VARCHAR(30) | c INT | d INT | e INT | f VARCHAR(9) | g INT "
               "| "
               "h INT\n"
               "    row id | int | 0 | 0 | 4 | NOT NULL | 0 | 1\n"
               "    row name | varchar | 0 | 0 | 40 | NULL | 0 | 2\n"
               "  end\n"
               "end\n"
               "server MSS2\n"
               "  match regex syscolumns\n"
               "    columns name VARCHAR(30) | type VARCHAR(30) | colid INT\n"
               "    row id | int | 1\n"
               "    row name | varchar | 2\n"
               "    row created | datetime | 3\n"
               "  end\n"
               "end\n"
               "match any\n  columns VARCHAR(30)\nend\n";
    }
    std::vector<std::vector<std::string>> GridRows(const StringGrid& g, int columns) const {
        std::vector<std::vector<std::string>> rows;
        for (int r = 1; r < g.RowCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < columns; ++c) rows.back().push_back(g.Cells(c, r));
        }
        return rows;
    }

    bool SentInsert() const {
        for (const std::string& s : stub_->StatementsOf("MSS2")) {
            if (s.find("insert into") != std::string::npos) return true;
        }
        return false;
    }

    clientstandin::StandinFixture clients_{"[isql]\n| \n"};
};

TEST_F(EtlDefsWindowTest, EveryTabSavesEditsAndDeletesItsDefinition) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* tab;
        std::function<void()> fill;    // what a new user types
        std::function<void()> change;  // what they change before Edit
        std::function<std::vector<std::string>()> stored;
        std::vector<std::string> saved, edited;
    };
    auto grid = [](StringGridView* g, int col, int row, const std::string& text) {
        if (g->Grid().RowCount() <= row) g->Grid().SetRowCount(row + 1);
        g->Grid().SetCells(col, row, text);
    };
    const Case cases[] = {
        {"FlatFile",
         [&] {
             w->CBFFName->setCurrentText("in file");
             w->Efname->setText("/data/in put.csv");
             w->CBDlm->setCurrentText("tab");
             grid(w->SGFF, 1, 1, "id");
             grid(w->SGFF, 2, 1, "NUMBER");
             grid(w->SGFF, 1, 2, "");
             grid(w->SGFF, 1, 3, "O'Neil");
         },
         [&] { grid(w->SGFF, 2, 3, "DATETIME"); },
         [&] {
             std::vector<std::string> out;
             for (const auto& r : Stored<FlatFileRecord>("in file"))
                 out.push_back(r.colname + ":" + r.coltype);
             return out;
         },
         {"id:NUMBER", "O'Neil:"},
         {"id:NUMBER", "O'Neil:DATETIME"}},
        {"SchMapping",
         [&] {
             w->CBSchMap->setCurrentText("sch");
             w->CBDSOwner->setCurrentText("dbo");
             w->ListBox3->addItem("order");
             w->CBDTSrvr->setCurrentText("MSS2");
             w->CBDTOwner->setCurrentText("dbo");
             w->ListBox5->addItem("orders");
         },
         [&] { w->ListBox5->addItem("FF->in file"); },
         [&] {
             std::vector<std::string> out;
             for (const auto& r : Stored<SchemaMapRecord>("sch"))
                 out.push_back(r.side + r.tabname + ":" + r.cardinality);
             return out;
         },
         {"Sorder:OTO", "Torders:OTO"},
         {"Sorder:OTM", "Torders:OTM", "TFF->in file:OTM"}},
        {"ColMapping",
         [&] {
             w->CBColMap->setCurrentText("cm");
             w->CBCSchMap->setCurrentText("sch");
             grid(w->SG1, 1, 1, "dbo.order A");
             grid(w->SG1, 3, 1, "dbo.orders");
             grid(w->SG1, 1, 2, "A.key");
             grid(w->SG1, 2, 2, "int");
             grid(w->SG1, 3, 2, "key");
             grid(w->SG1, 4, 2, "datetime");
             grid(w->SG1, 5, 2, "A.key");
         },
         [&] { grid(w->SG1, 6, 2, "YYYY-MM-DD"); },
         [&] {
             std::vector<std::string> out;
             for (const auto& r : Stored<ColumnMapRecord>("cm")) out.push_back(r.srccol + ":" + r.exprfmt);
             return out;
         },
         {"dbo.order A:~", "A.key:A.key~"},
         {"dbo.order A:~", "A.key:A.key~YYYY-MM-DD"}},
        {"Conditions",
         [&] {
             w->CBCColMap->setCurrentText("cm");
             w->MCondition->setPlainText("A.key > 5\n\nA.name = 'O''Neil'");
         },
         [&] { w->MCondition->setPlainText("A.key > 6"); },
         [&] {
             std::vector<std::string> out;
             for (const auto& r : Stored<ConditionRecord>("cm")) out.push_back(r.condition);
             return out;
         },
         {"A.key > 5", "", "A.name = 'O''Neil'"},
         {"A.key > 6"}},
        {"Transformation",
         [&] {
             w->CBTName->setCurrentText("tf");
             w->LBTfm->addItem("cm");
         },
         [&] { w->SGFilter->Grid().SetCells(1, 1, "50"); },
         [&] {
             std::vector<std::string> out;
             for (const auto& r : Stored<TransformRecord>("tf"))
                 out.push_back(r.colmapname + ":" + r.rowcount + r.truncate + r.del + r.constraints);
             return out;
         },
         {"cm:1000YNY"},
         {"cm:50YNY"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        Show(*w, c.tab);
        c.fill();
        dialogs_.Reset();
        w->SBAdd->setEnabled(true);
        w->SBAdd->click();
        EXPECT_EQ(c.stored(), c.saved);
        EXPECT_TRUE(dialogs_.Messages().empty());
        EXPECT_TRUE(w->SBEdit->isEnabled());
        // Saving a stored name again is refused: it would double every record.
        w->SBAdd->setEnabled(true);
        w->SBAdd->click();
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        EXPECT_NE(dialogs_.Messages()[0].find("use Edit"), std::string::npos);
        EXPECT_EQ(c.stored(), c.saved);
        c.change();
        w->SBEdit->click();
        EXPECT_EQ(c.stored(), c.edited);
        w->SBDelete->click();
        EXPECT_TRUE(c.stored().empty());
    }
}

TEST_F(EtlDefsWindowTest, AnOverlongNameIsRefusedAndNothingIsWritten) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    Show(*w, "Conditions");
    w->CBCColMap->setCurrentText(QString(30, 'x'));
    w->MCondition->setPlainText("a = 1");
    dialogs_.Reset();
    w->SBAdd->setEnabled(true);
    w->SBAdd->click();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("under 30 bytes"), std::string::npos) << dialogs_.Messages()[0];
    EXPECT_FALSE(FileExists(dir_ / "cond.db"));
}

TEST_F(EtlDefsWindowTest, StoredMappingLoadsIntoTheGridAndTheConditionLists) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    StoreTransformation();
    Show(*w, "ColMapping");
    w->CBColMap->setCurrentText("people map");
    emit w->CBColMap->activated(0);
    EXPECT_EQ(w->SG1->Grid().Cells(1, 2), "A.id");
    EXPECT_EQ(w->SG1->Grid().Cells(0, 1), "0");
    EXPECT_EQ(w->CBCSchMap->currentText().toStdString(), "sch");
    EXPECT_TRUE(w->SBEdit->isEnabled());
    EXPECT_FALSE(w->SBAdd->isEnabled());
    std::string classes;
    ASSERT_TRUE(ReadFileText(dir_ / "map.txt", classes).ok());
    EXPECT_EQ(classes, "NUMBER\r\nSTRING\r\n");

    Show(*w, "Conditions");
    w->CBCColMap->setCurrentText("people map");
    emit w->CBCColMap->activated(0);
    EXPECT_EQ(w->CBCCol1->count(), 2);
    EXPECT_EQ(w->CBCCol2->count(), 0);  // one source table: the right operand is typed
    w->CBCCol1->setCurrentText("A.name");
    w->CBCOpr->setCurrentText("=");
    w->CBCCol2->setCurrentText("O'Neil");
    w->SpeedButton9->click();
    EXPECT_EQ(w->MCondition->toPlainText().toStdString(), "A.name = 'O''Neil'");

    Show(*w, "Transformation");
    w->CBTName->setCurrentText("tf");
    emit w->CBTName->activated(0);
    ASSERT_EQ(w->LBTfm->count(), 1);
    EXPECT_EQ(w->SGFilter->Grid().Cells(1, 1), "2");
    EXPECT_TRUE(w->SBRun->isEnabled());
    ASSERT_EQ(w->TV1->topLevelItemCount(), 1);
    w->TV1->topLevelItem(0)->setExpanded(true);
    ASSERT_EQ(w->TV1->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(w->TV1->topLevelItem(0)->child(0)->text(0).toStdString(), "dbo.people A<");
}

TEST_F(EtlDefsWindowTest, ASchemaMappingIsLaidOutFromBothCatalogues) {
    TFETL* w = Open(LayoutScript());
    ASSERT_NE(w, nullptr);
    StoreTransformation();
    Pick(*w, "ColMapping", w->CBCSchMap, "sch");
    const StringGrid& g = w->SG1->Grid();
    const std::vector<std::vector<std::string>> want = {{"", "dbo.people A", "", "dbo.people", ""},
                                                        {"1", "A.id", "int", "id", "int"},
                                                        {"2", "A.name", "varchar", "name", "varchar"},
                                                        {"", "", "", "created", "datetime"}};
    ASSERT_EQ(g.RowCount(), 5);
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ((std::vector<std::string>{g.Cells(0, r), g.Cells(1, r), g.Cells(2, r), g.Cells(3, r),
                                            g.Cells(4, r)}),
                  want[r - 1])
            << r;
    }
    w->SBLink->click();
    EXPECT_EQ(g.Cells(5, 2), "A.id");
    EXPECT_EQ(g.Cells(5, 4), "");

    // The source's columns came through the window's own work table: built by isql, then read over
    // ODBC and dropped in one batch.
    const std::string work = "tempdb.." + w->ColumnWorkTable();
    const auto log = clients_.Log();
    ASSERT_EQ(log.size(), 1u);
    const std::string prefix = w->Slots[3].File;
    ASSERT_TRUE(log[0].File(prefix + ".sql").has_value());
    EXPECT_TRUE(adminwindow::AnyHolds(*log[0].File(prefix + ".sql"), "into " + work));
    EXPECT_TRUE(adminwindow::AnyHolds(*log[0].File(prefix + ".sql"), "and c.name = 'people'"));
    const std::vector<std::string> reads =
        adminwindow::Holding(stub_->StatementsOf("SYB1"), "select colname");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_NE(reads[0].find("from " + work + "\r\norder by colid\r\nif object_id('" + work +
                            "') is not null drop table " + work),
              std::string::npos);
}

TEST_F(EtlDefsWindowTest, AFailedWorkTableBuildLeavesTheSourceTableWithoutColumns) {
    TFETL* w = Open(LayoutScript());
    ASSERT_NE(w, nullptr);
    StoreTransformation();
    clients_.SetScenario("[isql]\n| a\n| b\n| c\n| d\nmsg 208 16 1 tempdb..sysobjects not found.\n");
    dialogs_.Reset();
    Pick(*w, "ColMapping", w->CBCSchMap, "sch");
    // The table row stands without column rows; the target side is laid out as ever.
    EXPECT_EQ(GridRows(w->SG1->Grid(), 5),
              (std::vector<std::vector<std::string>>{{"", "dbo.people A", "", "dbo.people", ""},
                                                     {"", "", "", "id", "int"},
                                                     {"", "", "", "name", "varchar"},
                                                     {"", "", "", "created", "datetime"}}));
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("dbo.people"), std::string::npos);
    EXPECT_NE(dialogs_.Messages()[0].find("Msg 208"), std::string::npos);
    // Nothing read from what the failed build left; the work table dropped all the same.
    const std::vector<std::string> sent = stub_->StatementsOf("SYB1");
    EXPECT_FALSE(adminwindow::AnyHolds(sent, "select colname"));
    EXPECT_EQ(adminwindow::Holding(sent, "drop table tempdb.." + w->ColumnWorkTable()).size(), 1u);
    EXPECT_TRUE(w->REMsg.Count() > 0);
}

TEST_F(EtlDefsWindowTest, AStoredTransformationRunsEndToEnd) {
    TFETL* w = Open(Script(""));
    ASSERT_NE(w, nullptr);
    StoreTransformation("Y");
    ChooseTransformation(*w);
    ASSERT_EQ(w->LBTF->count(), 1);
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());  // the truncate is confirmed, naming the target
    w->SBRun->click();
    ASSERT_FALSE(dialogs_.Asked().empty());
    EXPECT_NE(dialogs_.Asked()[0].text.find("MSS2 dw dbo.people"), std::string::npos)
        << dialogs_.Asked()[0].text;
    ASSERT_TRUE(PumpUntil([&] { return !w->RunActive(); }));
    const std::string result = w->REResult->toPlainText().toStdString();
    EXPECT_NE(result.find("Source Rows :3"), std::string::npos) << result;
    EXPECT_NE(result.find("Target Rows: 3"), std::string::npos) << result;
    const std::vector<std::string> sent = stub_->StatementsOf("MSS2");
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [](const std::string& s) { return s.find("truncate table dbo.people") == 0; }));
    // The stub takes parameter arrays: the rows went as parameters, NULL as NULL.
    const std::vector<std::string> rows = stub_->ParameterRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "3 | \\N"), rows.end());
    EXPECT_TRUE(FileExists(dir_ / "people map.log"));
    EXPECT_TRUE(FileExists(dir_ / "etl9.log"));
    EXPECT_FALSE(w->SBRun->isEnabled());
}

// MSS2 was registered at oldhost,1433 and its sql.ms entry moved to newhost,1533 (the old server still
// answers, as during a migration): the run, its truncate first, reaches the new one. With the entry
// taken out of sql.ms the run reaches no server and says why.
TEST_F(EtlDefsWindowTest, TheRunReachesItsTargetWhereItsClientEntrySaysNow) {
    std::string script = Script("");
    // The target's rules answer only at the new address.
    script.replace(script.find("server MSS2"), std::string("server MSS2").size(), "server newhost,1533");
    TFETL* w = Open("connect\n  refuse Server=oldhost\nend\n" + script, "oldhost", "1433");
    ASSERT_NE(w, nullptr);
    FData->SqlMsSlot = dir_ / "sql.ms";
    ASSERT_TRUE(WriteTextLines(FData->SqlMsSlot, {"[MSS2]", "QUERY=TCP,newhost,1533"}).ok());
    StoreTransformation("Y");
    ChooseTransformation(*w);
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBRun->click();
    ASSERT_TRUE(PumpUntil([&] { return !w->RunActive(); }));
    std::string result = w->REResult->toPlainText().toStdString();
    EXPECT_NE(result.find("Target Rows: 3"), std::string::npos) << result;
    const std::vector<std::string> sent = stub_->StatementsOf("newhost,1533");
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [](const std::string& s) { return s.find("truncate table dbo.people") == 0; }));
    for (const std::string& c : stub_->ConnectionStrings())
        EXPECT_EQ(c.find("oldhost"), std::string::npos) << c;

    ASSERT_TRUE(WriteTextLines(FData->SqlMsSlot, {"[OTHER]", "QUERY=TCP,newhost,1533"}).ok());
    stub_->ClearLog();
    ChooseTransformation(*w);
    ASSERT_TRUE(w->SBRun->isEnabled());
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBRun->click();
    ASSERT_TRUE(PumpUntil([&] { return !w->RunActive(); }));
    std::string said = w->REResult->toPlainText().toStdString();
    for (const std::string& m : dialogs_.Messages()) said += "\n" + m;
    EXPECT_NE(said.find("Server entry missing for MSS2 in " + FData->SqlMsSlot), std::string::npos) << said;
    for (const std::string& c : stub_->ConnectionStrings())
        EXPECT_EQ(c.find("Driver={SQL Server}"), std::string::npos) << c;
    dialogs_.Reset();
}

TEST_F(EtlDefsWindowTest, ARunTheServerHoldsMeetsASecondRequestCancelCloseAndExit) {
    enum class End { Cancel, Close, Exit };
    for (End end : {End::Cancel, End::Close, End::Exit}) {
        SCOPED_TRACE(static_cast<int>(end));
        const std::string release = dir_ / ("release" + std::to_string(static_cast<int>(end)));
        // The held statement is a text batch or a parameter set: Exit meets a driver without arrays.
        TFETL* w = Open(Script("  match regex ^(use dw|insert into)\n    hold " + release +
                               "\n    rowcount 2\n  end\n"));
        ASSERT_NE(w, nullptr);
        if (end == End::Exit) stub_->SetDriverKey("SQL Server", "ParamArrays", "No");
        StoreTransformation();
        ChooseTransformation(*w);
        QPointer<TFETL> alive(w);
        w->SBRun->click();
        ASSERT_TRUE(PumpUntil([&] { return SentInsert(); }));
        ASSERT_TRUE(w->RunActive());
        dialogs_.Reset();
        w->SBRun->setEnabled(true);
        w->SBRun->click();  // a second request while the first lasts
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        EXPECT_NE(dialogs_.Messages()[0].find("still running"), std::string::npos);
        if (end == End::Cancel) {
            dialogs_.Answer(DialogAnswer::Yes());
            w->SBCancel->click();
        }
        if (end == End::Close) {
            dialogs_.Answer(DialogAnswer::Yes());  // the close asks first
            w->parentWidget()->close();            // the frame, as its close box does
            ASSERT_TRUE(alive);
        }
        if (end == End::Exit) {
            std::thread late([release] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::ofstream(release).put('x');
            });
            CloseModuleWindowsForExit(*form_->MdiArea, std::chrono::seconds(10));
            late.join();
        }
        std::ofstream(release).put('x');
        ASSERT_TRUE(PumpUntil([&] { return !alive || !alive->RunActive(); }));
        if (end == End::Cancel) {
            ASSERT_TRUE(alive);
            EXPECT_TRUE(w->SBRun->isEnabled());
            EXPECT_EQ(w->REResult->toPlainText().toStdString().find("Target Rows"), std::string::npos);
            w->SBCancel->click();  // no run now: it closes the window
        }
        ASSERT_TRUE(PumpUntil([&] { return !alive; }));
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
        SetModuleWindowsClosing(false);
        // The second batch never went: the stop came before it.
        int inserts = 0;
        for (const std::string& s : stub_->StatementsOf("MSS2"))
            inserts += s.find("insert into") != std::string::npos;
        EXPECT_EQ(inserts, 1);
        stub_.reset();
    }
}

}  // namespace

TEST_F(EtlDefsWindowTest, ALoadedSchemaMappingRefillsItsSourceAndTargetLists) {
    TFETL* w = Open(
        "server SYB1\n"
        "  match regex sysobjects\n"
        "    columns name VARCHAR(30)\n"
        "    row people\n"
        "    row orders\n"
        "  end\n"
        "end\n"
        "server MSS2\n"
        "  match regex sysdatabases\n"
        "    columns dbname VARCHAR(30)\n"
        "    row dw\n"
        "    row master\n"
        "  end\n"
        "  match regex sysusers\n"
        "    columns name VARCHAR(30)\n"
        "    row dbo\n"
        "    row guest\n"
        "  end\n"
        "  match regex sysobjects\n"
        "    columns name VARCHAR(30)\n"
        "    row people\n"
        "    row people_archive\n"
        "  end\n"
        "end\n"
        "match any\n  columns VARCHAR(30)\nend\n");
    ASSERT_NE(w, nullptr);
    StoreTransformation();
    // Typed and left with Enter: the box is activated and its editing ends, one load each.
    Show(*w, "SchMapping");
    dialogs_.Reset();
    w->CBSchMap->setCurrentText("sch");
    emit w->CBSchMap->activated(0);
    emit w->CBSchMap->lineEdit()->editingFinished();
    ASSERT_TRUE(PumpUntil([&] { return !w->RunActive(); }));
    EXPECT_TRUE(dialogs_.Messages().empty());
    auto items = [](const QListWidget* l) {
        std::vector<std::string> out;
        for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
        return out;
    };
    auto comboItems = [](const QComboBox* c) {
        std::vector<std::string> out;
        for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
        return out;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(items(w->ListBox2), (Lines{"people", "orders"}));
    EXPECT_EQ(items(w->ListBox3), (Lines{"people"}));
    EXPECT_EQ(comboItems(w->CBDDatabase), (Lines{"dw", "master"}));
    EXPECT_EQ(comboItems(w->CBDTOwner), (Lines{"dbo", "guest"}));
    EXPECT_EQ(items(w->ListBox4), (Lines{"people", "people_archive"}));
    EXPECT_EQ(items(w->ListBox5), (Lines{"people"}));
    EXPECT_EQ(w->CBDTSrvr->currentText().toStdString(), "MSS2");
    EXPECT_EQ(w->CBDDatabase->currentText().toStdString(), "dw");
    EXPECT_EQ(w->CBDTOwner->currentText().toStdString(), "dbo");
    EXPECT_TRUE(w->CBDDatabase->isVisibleTo(w));
    EXPECT_EQ(w->Target.Server, "MSS2");
    // The owners and tables are read in the stored database, on the stored target.
    bool ownersOfDw = false, tablesOfDbo = false;
    for (const std::string& st : stub_->StatementsOf("MSS2")) {
        ownersOfDw = ownersOfDw || st.find("from dw..sysusers") != std::string::npos;
        tablesOfDbo = tablesOfDbo || st.find("schema_name(uid)='dbo'") != std::string::npos;
    }
    EXPECT_TRUE(ownersOfDw);
    EXPECT_TRUE(tablesOfDbo);
    EXPECT_TRUE(w->SBEdit->isEnabled());

    // Edit stores what the tab shows: the refilled lists change nothing of the mapping.
    w->SBEdit->click();
    const std::vector<SchemaMapRecord> stored = Stored<SchemaMapRecord>("sch");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].srvrname, "MSS2");
    EXPECT_EQ(stored[1].dbname, "dw");
    EXPECT_EQ(stored[1].tabname, "people");
}

// A new user's way through every tab, by the controls alone: lists dropped down and picked, tables
// moved, the grid laid out and linked, a condition built, the mapping dragged into a transformation
// and run. Under VELMORA_SCREENSHOT_DIR each tab is kept as a picture on the way.
TEST_F(EtlDefsWindowTest, ANewUserBuildsAndRunsATransformationTabByTab) {
    TFETL* w = Open(
        "server SYB1\n"
        "  match regex user_name\\(uid\\)\\) from\n    columns name VARCHAR(30)\n    row dbo\n  end\n"
        "  match regex sysobjects\n    columns name VARCHAR(30)\n    row people\n  end\n"
        "  match prefix select colname\n"
        "    columns a VARCHAR(255) | b VARCHAR(30) | c INT | d INT | e INT | f VARCHAR(9) | g INT | h "
        "INT\n"
        "    row id | int | 0 | 0 | 4 | NOT NULL | 0 | 1\n"
        "    row name | varchar | 0 | 0 | 40 | NULL | 0 | 2\n"
        "  end\n"
        "  match prefix SELECT\n"
        "    columns id INT | name VARCHAR(40)\n    row 1 | O'Neil\n    row 2 | a^b\n    row 3 | \\N\n"
        "  end\n"
        "end\n"
        "server MSS2\n"
        "  match prefix select convert(int\n    columns INT\n    row 0\n  end\n"
        "  match regex syscolumns\n"
        "    columns name VARCHAR(30) | type VARCHAR(30) | colid INT\n"
        "    row id | int | 1\n    row name | varchar | 2\n"
        "  end\n"
        "  match regex sysdatabases\n    columns dbname VARCHAR(30)\n    row dw\n  end\n"
        "  match regex sysusers\n    columns name VARCHAR(30)\n    row dbo\n  end\n"
        "  match regex sysobjects\n    columns name VARCHAR(30)\n    row people\n  end\n"
        "  match any\n    rowcount 1\n  end\n"
        "end\n"
        "match any\n  columns VARCHAR(30)\nend\n");
    ASSERT_NE(w, nullptr);
    for (const char* f : {"ff.db", "smap.db", "cmap.db", "cond.db", "tfmap.db"})
        DeleteFileIfExists(dir_ / f);
    auto settle = [&] { ASSERT_TRUE(PumpUntil([&] { return !w->RunActive(); })); };
    auto pick = [&](QComboBox* box, const std::string& text) {
        box->showPopup();
        settle();
        box->hidePopup();
        box->setCurrentText(QString::fromStdString(text));
        emit box->activated(box->currentIndex());
        settle();
    };
    auto choose = [](QListWidget* list, const std::string& text) {
        const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text;
        list->setCurrentItem(found[0]);
    };
    auto shot = [&](const std::string& tab) {
        adminwindow::KeepShot(*w, 1000, 520, "trial-" + tab + ".png");
    };
    dialogs_.Reset();

    const std::string csv = dir_ / "people in.csv";
    ASSERT_TRUE(WriteFileAtomic(csv, "\r\nid;name;created\r\n1;O'Neil;2024-01-02\r\n").ok());
    Show(*w, "FlatFile");
    pick(w->CBFFName, "in file");
    EXPECT_TRUE(w->SBAdd->isEnabled());
    dialogs_.Answer(DialogAnswer::Accept(csv));
    w->SBFFile->click();
    EXPECT_EQ(w->Efname->text().toStdString(), csv);
    pick(w->CBDlm, ";");
    ASSERT_TRUE(w->SBMap->isEnabled());
    w->SBMap->click();
    EXPECT_EQ(w->SGFF->Grid().Cells(1, 3), "created");
    shot("FlatFile");
    w->SBAdd->click();
    ASSERT_EQ(Stored<FlatFileRecord>("in file").size(), 3u);

    Show(*w, "SchMapping");
    pick(w->CBSchMap, "sch");
    EXPECT_TRUE(w->SBAdd->isEnabled());
    pick(w->CBDSOwner, "dbo");
    // The owners arrive in the open popup once: no read after read while it stays open.
    EXPECT_EQ(adminwindow::Holding(stub_->StatementsOf("SYB1"), "=user_name(uid) from").size(), 1u);
    choose(w->ListBox2, "people");
    w->SBSI1->click();
    pick(w->CBDTSrvr, "MSS2");
    pick(w->CBDDatabase, "dw");
    pick(w->CBDTOwner, "dbo");
    choose(w->ListBox4, "people");
    w->SpeedButton5->click();
    shot("SchMapping");
    w->SBAdd->click();
    ASSERT_EQ(Stored<SchemaMapRecord>("sch").size(), 2u);
    EXPECT_EQ(Stored<SchemaMapRecord>("sch")[1].dbname, "dw");

    Show(*w, "ColMapping");
    pick(w->CBColMap, "people map");
    pick(w->CBCSchMap, "sch");
    w->SBLink->click();
    EXPECT_EQ(w->SG1->Grid().Cells(5, 3), "A.name");
    shot("ColMapping");
    w->SBAdd->click();
    ASSERT_FALSE(Stored<ColumnMapRecord>("people map").empty());

    Show(*w, "Conditions");
    pick(w->CBCColMap, "people map");
    pick(w->CBCCol1, "A.id");
    pick(w->CBCOpr, ">");
    w->CBCCol2->setCurrentText("0");
    w->SpeedButton9->click();
    EXPECT_EQ(w->MCondition->toPlainText().toStdString(), "A.id > 0");
    shot("Conditions");
    w->SBAdd->click();

    Show(*w, "Transformation");
    pick(w->CBTName, "tf");
    ASSERT_EQ(w->TV1->topLevelItemCount(), 1);
    w->TV1->topLevelItem(0)->setExpanded(true);
    QMimeData mime;
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->LBTfm->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->LBTfm->viewport(), &drop);
    ASSERT_EQ(w->LBTfm->count(), 1);
    shot("Transformation");
    w->SBAdd->click();
    ASSERT_EQ(Stored<TransformRecord>("tf").size(), 1u);

    Show(*w, "TransRun");
    pick(w->CBTFName, "tf");
    ASSERT_TRUE(w->SBRun->isEnabled());
    EXPECT_TRUE(dialogs_.Messages().empty()) << dialogs_.Messages().front();
    dialogs_.Answer(DialogAnswer::Yes());  // the default truncate, confirmed
    w->SBRun->click();
    settle();
    EXPECT_TRUE(SentInsert());
    shot("TransRun");
}

namespace {

// Pictures for a look under Xvfb or offscreen (VELMORA_SCREENSHOT_DIR): each definition tab with a
// stored definition loaded, and the run's panes after a run.
TEST_F(EtlDefsWindowTest, TabsWithStoredDefinitions) {
    if (!adminwindow::ShotsWanted()) GTEST_SKIP() << "no pictures wanted";
    TFETL* w = Open(Script(""));
    ASSERT_NE(w, nullptr);
    StoreTransformation();
    ASSERT_TRUE(DefinitionStore<FlatFileRecord>(dir_.path())
                    .Save("in file", kScope,
                          {{"in file", "/data/people.csv", ",", "id", "NUMBER"},
                           {"in file", "/data/people.csv", ",", "name", "STRING"}})
                    .ok());
    Show(*w, "FlatFile");
    w->CBFFName->addItem("in file");
    w->CBFFName->setCurrentIndex(0);
    emit w->CBFFName->activated(0);
    adminwindow::KeepShot(*w, 932, 485, "etl-flatfile.png");
    Show(*w, "SchMapping");
    w->CBSchMap->setCurrentText("sch");
    emit w->CBSchMap->activated(0);
    adminwindow::KeepShot(*w, 932, 485, "etl-schmapping.png");
    Show(*w, "ColMapping");
    w->CBColMap->setCurrentText("people map");
    emit w->CBColMap->activated(0);
    adminwindow::KeepShot(*w, 932, 485, "etl-colmapping.png");
    Show(*w, "Conditions");
    w->CBCColMap->setCurrentText("people map");
    emit w->CBCColMap->activated(0);
    w->MCondition->setPlainText("A.id > 0");
    adminwindow::KeepShot(*w, 932, 485, "etl-conditions.png");
    Show(*w, "Transformation");
    w->CBTName->setCurrentText("tf");
    emit w->CBTName->activated(0);
    w->TV1->topLevelItem(0)->setExpanded(true);
    adminwindow::KeepShot(*w, 932, 485, "etl-transformation.png");
    ChooseTransformation(*w);
    w->SBRun->click();
    ASSERT_TRUE(PumpUntil([&] { return !w->RunActive(); }));
    adminwindow::KeepShot(*w, 932, 485, "etl-transrun.png");
}

}  // namespace
