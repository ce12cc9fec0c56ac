// The file-compare window in the main window: a compare of two result dumps requested as the SQL
// window requests it, served by the real dispatcher; the red cells as painted; and a read that is
// closed, cancelled or asked for again while it lasts.
#include "tools/diffcmp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <future>

#include "common/gridsort/gridsortrun.h"
#include "mainwindow/modulekinds.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/stringgridview.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/support/heldcancel.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"
#include "tests/support/stepgate.h"
#include "tests/support/tempdir.h"

namespace {

class DiffCmpTest : public MainFormFixture {
  protected:
    void RegisterKinds() override {
        FData->InstallDirSlot = dir_;
        RegisterModuleKind(kDiffCmpKind, CreateDiffCmp);
    }
    void SetUp() override {
        MainFormFixture::SetUp();
        QDir::setCurrent(QString::fromStdString(dir_));
        form_->MainInstallDir = dir_;
        form_->Session.LoginDone = true;
        form_->resize(1000, 700);
        form_->show();
        QApplication::processEvents();
        form_->QuitWithoutAsking = false;
        form_->show();
        form_->PLogo->hide();
        form_->PLogin->hide();
        form_->PMenu->show();
        form_->Splitter1->show();
        // The start-up found no installation and closed the windows for good; the test goes on.
        SetModuleWindowsClosing(false);
        dialogs_.Reset();
    }
    void TearDown() override {
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList()) sub->close();
        PumpUntil([&] { return form_->MdiArea->subWindowList().isEmpty(); }, std::chrono::seconds(60));
        SetModuleWindowsClosing(false);
        MainFormFixture::TearDown();
    }
    TFDiffCmp* Window() {
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
            if (auto* w = qobject_cast<TFDiffCmp*>(sub->widget())) return w;
        return nullptr;
    }
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        ASSERT_TRUE(WriteTextLines(dir_ + "/" + name, lines).ok());
    }
    // A file that takes a while to compare: no line of the second is found in the first.
    void WriteLong(const std::string& name, const std::string& prefix) {
        std::ofstream out(dir_ + "/" + name);
        for (int i = 0; i < 40000; ++i) out << prefix << i << " x\n";
    }
    // The delimiter and view mode as the user types them.
    static void SetView(TFDiffCmp* w, const char* delimiter, const char* mode) {
        w->CBDlm->setEditText(delimiter);
        w->CBDlmChange();
        w->CBMode->setEditText(mode);
        w->CBModeChange();
    }
    TFDiffCmp* OpenWindow(const char* delimiter, const char* mode) {
        form_->OpenModuleWindow(kDiffCmpKind);
        TFDiffCmp* w = Window();
        if (w) SetView(w, delimiter, mode);
        return w;
    }
    // A request while a read or a compare lasts asks nothing and starts nothing.
    void ExpectNothingStartsMeanwhile(TFDiffCmp* w) {
        const size_t asked = dialogs_.Asked().size();
        w->SBFile1Click();
        w->SBGoClick();
        w->SBFile2Click();
        EXPECT_EQ(dialogs_.Asked().size(), asked);
    }
    // Open File1 and Open File2 as the user clicks them, each read waited for.
    void ReadFiles(TFDiffCmp* w, const std::string& first, const std::string& second) {
        dialogs_.Answer(DialogAnswer::Accept(dir_ + "/" + first));
        w->SBFile1Click();
        ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
        dialogs_.Answer(DialogAnswer::Accept(dir_ + "/" + second));
        w->SBFile2Click();
        ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    }
    // Then Do Compare, waited for.
    void CompareFiles(TFDiffCmp* w, const std::string& first, const std::string& second) {
        ReadFiles(w, first, second);
        w->SBGoClick();
        ASSERT_TRUE(PumpUntil([&] { return !w->Comparing(); }));
    }
    TempDir tmp_{"velmora-diffcmp-"};
    const std::string dir_ = tmp_.path();
};

TEST_F(DiffCmpTest, TwoResultDumpsAreComparedThroughTheDispatcher) {
    Write("SQL1_0.txt", {"~id~name~", "1~a^b~\"q\"~", "2~bob~x~"});
    Write("SQL1_1.txt", {"~id~name~", "1~a^b~\"q\"~", "2~bib~x~"});
    FData->CommandSlot.Post("ShowMGCmp,SQL1_0,SQL1_1");
    form_->Timer1Timer();
    ASSERT_TRUE(
        PumpUntil([&] { return Window() && Window()->CBMis->isEnabled() && !Window()->Reading(); }));
    TFDiffCmp* w = Window();
    EXPECT_FALSE(FileExists(dir_ + "/AutoCmp"));
    EXPECT_EQ(w->CBDlm->currentText(), "~");
    EXPECT_EQ(w->CBMis->count(), 1);
    EXPECT_EQ(w->CBMis->itemText(0), "3,6");
    const StringGrid& g = w->SG1->Grid();
    EXPECT_EQ(g.Cells(6, 3), "bib");
    EXPECT_EQ(g.Cells(2, 2), "a^b");
    EXPECT_NE(w->Label4->text().indexOf("RowCount: 3"), -1);
    // The second file's read showed how far it was: at its end, all of it.
    EXPECT_TRUE(w->Label2->isVisibleTo(w));
    EXPECT_EQ(w->Label2->text(), "3/3");

    // The red cell as painted.
    w->SG1->clearSelection();
    w->SG1->setCurrentIndex({});
    QApplication::processEvents();
    const QRect cell = w->SG1->visualRect(w->SG1->Model()->index(3, 6));
    ASSERT_TRUE(cell.isValid());
    const QImage shot = w->SG1->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(cell.right() - 2, cell.center().y()), QColor(255, 0, 0));
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        QMdiSubWindow* sub = form_->MdiArea->currentSubWindow();
        sub->showMaximized();
        QApplication::processEvents();
        w->grab().save(QString::fromStdString(std::string(shots) + "/diffcmp.png"));
    }

    // A double click on a title sorts by it (descending the second time): bib's row moves to row 1
    // and its red cell with it; the cell now in row 3 is plain, and the box names row 1.
    bool canSelect = true;
    w->SG1->OnSelectCell(5, 0, canSelect);
    for (int sort = 0; sort < 2; ++sort) {
        w->SG1DblClick();
        ASSERT_TRUE(PumpUntil([&] { return !GridSortRunning(*w); }));
    }
    ASSERT_EQ(g.Cells(6, 1), "bib");
    EXPECT_EQ(w->CBMis->itemText(0), "1,6");
    QApplication::processEvents();
    const auto painted = [&](int col, int row) {
        const QRect at = w->SG1->visualRect(w->SG1->Model()->index(row, col));
        return w->SG1->viewport()->grab().toImage().pixelColor(at.right() - 2, at.center().y());
    };
    EXPECT_EQ(painted(6, 1), QColor(255, 0, 0));
    EXPECT_NE(painted(6, 3), QColor(255, 0, 0));
}

// Each file is read as File > Open reads it: a UTF-16 script and its UTF-8 copy hold the same lines,
// and a Latin-1 line matches its UTF-8 copy too.
TEST_F(DiffCmpTest, FilesInOtherEncodingsCompareByTheirText) {
    const std::string utf8 = "select 1\r\nfrom t\r\nwhere name = 'M\xC3\xBCller'\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"select 1\r\nfrom t\r\nwhere name = 'M\u00FCller'\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    ASSERT_TRUE(WriteFileAtomic(dir_ + "/wide.txt", utf16).ok());
    ASSERT_TRUE(WriteFileAtomic(dir_ + "/copy.txt", utf8).ok());
    form_->OpenModuleWindow(kDiffCmpKind);
    TFDiffCmp* w = Window();
    ASSERT_NE(w, nullptr);
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/wide.txt"));
    w->SBFile1Click();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/copy.txt"));
    w->SBFile2Click();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    const std::vector<std::string> lines = {"select 1", "from t", "where name = 'M\u00FCller'"};
    EXPECT_EQ(w->State().firstLines, lines);
    EXPECT_EQ(w->State().secondLines, lines);
    EXPECT_EQ(w->CBMis->count(), 0);
}

TEST_F(DiffCmpTest, ARunningReadIsIgnoredByASecondRequestAndEndsOnCancelOrClose) {
    WriteLong("a.txt", "first ");
    WriteLong("b.txt", "second ");
    form_->OpenModuleWindow(kDiffCmpKind);
    TFDiffCmp* w = Window();
    ASSERT_NE(w, nullptr);
    w->CheckBox2->setChecked(false);
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/a.txt"));
    w->SBFile1Click();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/b.txt"));
    w->SBFile2Click();
    ASSERT_TRUE(w->Reading());
    // A second request while it lasts asks nothing and starts nothing.
    ExpectNothingStartsMeanwhile(w);
    EXPECT_TRUE(w->Reading());
    // Cancel: the read stops and the window stays with what was read.
    w->CancelRun();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }, std::chrono::seconds(60)));
    EXPECT_EQ(w->State().firstLines.size(), 40000u);

    // A close during the next read stops it, and the window goes once it has returned.
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/a.txt"));
    w->SBFile1Click();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/b.txt"));
    w->SBFile2Click();
    ASSERT_TRUE(w->Reading());
    dialogs_.Answer(DialogAnswer::Yes());
    QPointer<TFDiffCmp> alive(w);
    form_->MdiArea->currentSubWindow()->close();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }, std::chrono::seconds(60)));
}

TEST_F(DiffCmpTest, TheWorkbenchsCloseStopsARead) {
    WriteLong("a.txt", "first ");
    WriteLong("b.txt", "second ");
    form_->OpenModuleWindow(kDiffCmpKind);
    TFDiffCmp* w = Window();
    w->CheckBox2->setChecked(false);
    dialogs_.Answer({DialogAnswer::Accept(dir_ + "/a.txt")});
    w->SBFile1Click();
    ASSERT_TRUE(PumpUntil([&] { return !w->Reading(); }));
    dialogs_.Answer(DialogAnswer::Accept(dir_ + "/b.txt"));
    w->SBFile2Click();
    ASSERT_TRUE(w->Reading());
    QPointer<TFDiffCmp> alive(w);
    CloseModuleWindowsForExit(*form_->MdiArea);
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }, std::chrono::seconds(60)));
}

// What the window shows once compared: every cell, the mismatch box's entries and the marks. The
// view shows the compare's own grid, never a copy of it.
struct Shown {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> mismatches;
    std::vector<std::string> marks;  // "row,column,colour" (0 none, 1 red, 2 blue)
};

Shown ShownBy(TFDiffCmp* w) {
    Shown shown;
    const StringGrid& g = w->SG1->Grid();
    for (int r = 0; r < g.RowCount(); ++r) shown.rows.push_back(g.Rows(r));
    for (int i = 0; i < w->CBMis->count(); ++i)
        shown.mismatches.push_back(w->CBMis->itemText(i).toStdString());
    for (const CompareMark& m : w->State().markList)
        shown.marks.push_back(std::to_string(m.row) + "," + m.second + "," +
                              std::to_string(static_cast<int>(m.color)));
    return shown;
}

TEST_F(DiffCmpTest, TheComparedFilesAreShownFromTheComparesOwnGrid) {
    const std::string longLine = "select '" + std::string(5000, 'x') + "' from t";
    const std::string longChanged = "select '" + std::string(5000, 'x') + "' from u";
    struct Case {
        const char* what;
        std::string first, second;  // the files' bytes
        const char* mode;           // the view mode and the delimiter, as typed
        const char* delimiter;
        Shown expected;
    };
    const std::vector<Case> cases = {
        {"long lines, one changed", longLine + "\ngo\n", longChanged + "\ngo\n", "Horizontal", "text",
         {{{"Sr#", "a.txt", "b.txt"}, {"1", "", longChanged}, {"2", longLine, ""}, {"3", "go", "go"}},
          {"1,2", "2,1"},
          {"1,1,1", "1,2,1", "2,1,1"}}},
        {"blank lines kept and paired", "a\n\n\nb\n", "a\n\nb\n\n", "Horizontal", "text",
         {{{"Sr#", "a.txt", "b.txt"}, {"1", "a", "a"}, {"2", "", ""}, {"3", "", ""}, {"4", "b", "b"},
           {"5", "", ""}},
          {"3,1", "5,2"},
          {"3,1,1", "5,1,1", "5,2,1"}}},
        {"CRLF against LF: the same lines", "select 1\r\nfrom t\r\n", "select 1\nfrom t\n", "Horizontal",
         "text",
         {{{"Sr#", "a.txt", "b.txt"}, {"1", "select 1", "select 1"}, {"2", "from t", "from t"}}, {}, {}}},
        {"a statement broken over two lines", "select a, b from t\ngo\n", "select a,\n b from t\ngo\n",
         "Horizontal", "text",
         {{{"Sr#", "a.txt", "b.txt"},
           {"1", "", "select a,"},
           {"2", "", " b from t"},
           {"3", "select a, b from t", ""},
           {"4", "go", "go"}},
          {"1,2", "2,2", "3,1"},
          {"1,1,1", "1,2,1", "2,1,1", "2,2,1", "3,1,1"}}},
        {"vertical: a row and the row below it, by cell", "~1~ann~x~\n", "~1~anne~x~\n", "Vertical", "~",
         {{{"Sr#", "suffix", "1", "2", "3", "4"},
           {"1", "<", "", "1", "ann", "x"},
           {"2", ">", "", "1", "anne", "x"}},
          {"2,3"},
          {"2,>,0", "2,3,1"}}},
    };
    form_->OpenModuleWindow(kDiffCmpKind);
    TFDiffCmp* w = Window();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileAtomic(dir_ + "/a.txt", c.first).ok());
        ASSERT_TRUE(WriteFileAtomic(dir_ + "/b.txt", c.second).ok());
        SetView(w, c.delimiter, c.mode);
        CompareFiles(w, "a.txt", "b.txt");
        // Held once: the view's grid is the compare's.
        EXPECT_EQ(&w->SG1->Grid(), w->State().grid.get());
        const Shown shown = ShownBy(w);
        EXPECT_EQ(shown.rows, c.expected.rows);
        EXPECT_EQ(shown.mismatches, c.expected.mismatches);
        EXPECT_EQ(shown.marks, c.expected.marks);
    }
}

// Go's pass runs on a worker: while it lasts, nothing else starts; a Cancel leaves the window as it
// was before Go; a close lets it return and the window goes.
TEST_F(DiffCmpTest, ACancelledCompareLeavesTheWindowAsItWas) {
    std::vector<std::string> first, second;
    for (int i = 0; i < 4000; ++i) {
        first.push_back("~" + std::to_string(i) + "~name" + std::to_string(i) + "~");
        second.push_back("~" + std::to_string(i) + "~name" + std::to_string(i % 7 ? i : -i) + "~");
    }
    Write("a.txt", first);
    Write("b.txt", second);
    TFDiffCmp* w = OpenWindow("~", "Vertical");
    ASSERT_NE(w, nullptr);
    // A first compare, so the window has entries and marks that a cancelled one must keep.
    CompareFiles(w, "a.txt", "b.txt");
    ASSERT_GT(w->CBMis->count(), 0);
    const Shown before = ShownBy(w);
    const bool file1 = w->SBFile1->isEnabled(), file2 = w->SBFile2->isEnabled();
    const QString text = w->CBMis->currentText();
    const int barMax = w->CPBar1->maximum(), barValue = w->CPBar1->value();
    const QColor painted = [&] {
        const QRect cell = w->SG1->visualRect(w->SG1->Model()->index(2, 1));
        return w->SG1->viewport()->grab().toImage().pixelColor(cell.center());
    }();

    // The pass is let go on the stop; a loaded machine must not make that a give-up.
    SetRunGiveUpGrace(std::chrono::minutes(2));
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "cancelled");
        // The pass stops at a step half way and waits there until the test has acted.
        std::atomic<bool> reached{false};
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        w->OnGoStep = [&reached, released](int index, int count) {
            if (index >= count / 2 && !reached.exchange(true)) released.wait();
        };
        w->SBGoClick();
        ASSERT_TRUE(w->Comparing());
        ASSERT_TRUE(PumpUntil([&] { return reached.load(); }));
        ExpectNothingStartsMeanwhile(w);
        EXPECT_FALSE(w->Reading());
        if (close) {
            dialogs_.Answer(DialogAnswer::Yes());
            QPointer<TFDiffCmp> alive(w);
            form_->MdiArea->currentSubWindow()->close();
            release.set_value();
            EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
            break;
        }
        w->SBCancel->click();
        release.set_value();
        ASSERT_TRUE(PumpUntil([&] { return !w->Comparing(); }));
        EXPECT_EQ(Window(), w);  // Cancel stopped the pass, not the window
        const Shown after = ShownBy(w);
        EXPECT_EQ(after.rows, before.rows);
        EXPECT_EQ(after.mismatches, before.mismatches);
        EXPECT_EQ(after.marks, before.marks);
        EXPECT_EQ(w->CBMis->currentText(), text);
        EXPECT_EQ(w->SBFile1->isEnabled(), file1);
        EXPECT_EQ(w->SBFile2->isEnabled(), file2);
        EXPECT_EQ(w->CPBar1->maximum(), barMax);
        EXPECT_EQ(w->CPBar1->value(), barValue);
        const QRect cell = w->SG1->visualRect(w->SG1->Model()->index(2, 1));
        EXPECT_EQ(w->SG1->viewport()->grab().toImage().pixelColor(cell.center()), painted);
        w->OnGoStep = nullptr;
    }
    SetRunGiveUpGrace(kRunGiveUpGrace);
}

// A pass that does not see its stop within the grace is let go with the state it reads: the window
// starts afresh beside it, and the pass's late end is dropped.
TEST_F(DiffCmpTest, ACompareGivenUpTakesItsStateAlong) {
    Write("a.txt", {"~1~ann~", "~1~anne~", "~2~bo~", "~2~bob~"});
    Write("b.txt", {"~3~cy~"});
    TFDiffCmp* w = OpenWindow("~", "Vertical");
    ASSERT_NE(w, nullptr);
    CompareFiles(w, "a.txt", "b.txt");
    ASSERT_GT(w->CBMis->count(), 0);
    std::atomic<bool> reached{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    w->OnGoStep = [&reached, released](int, int) {
        if (!reached.exchange(true)) released.wait();
    };
    SetRunGiveUpGrace(std::chrono::milliseconds(300));
    w->SBGoClick();
    ASSERT_TRUE(PumpUntil([&] { return reached.load(); }));
    w->SBCancel->click();
    EXPECT_TRUE(PumpUntil([&] { return !w->Comparing(); }));
    SetRunGiveUpGrace(kRunGiveUpGrace);
    EXPECT_EQ(w->CBMis->count(), 0);
    EXPECT_TRUE(w->State().markList.empty());
    EXPECT_EQ(&w->SG1->Grid(), w->State().grid.get());
    EXPECT_EQ(w->SG1->Grid().RowCount(), 2);
    // The pass ends late, on the state it took along; the window goes on with a new compare.
    release.set_value();
    w->OnGoStep = nullptr;
    CompareFiles(w, "a.txt", "b.txt");
    EXPECT_GT(w->CBMis->count(), 0);
}

}  // namespace

namespace {

bool SortedBy(const StringGrid& g, int col) {
    for (int r = 2; r < g.RowCount(); ++r)
        if (CompareText(g.CellView(col, r - 1), g.CellView(col, r)) > 0) return false;
    return true;
}

}  // namespace

// Two exports compared vertically and sorted by their first field before the compare: the keys and
// the order are made off the window's thread, which answers meanwhile; the rows come out sorted;
// a Cancel leaves them as they were.
TEST_F(DiffCmpTest, ASortRunsOffTheWindowsThreadAndACancelLeavesTheRows) {
    for (const char* name : {"a.txt", "b.txt"}) {
        std::ofstream out(dir_ + "/" + name);
        for (int i = 0; i < 20000; ++i) out << "~" << (i * 7919) % 20000 << "~name" << i << "~\n";
    }
    TFDiffCmp* w = OpenWindow("~", "Vertical");
    ASSERT_NE(w, nullptr);
    ReadFiles(w, "a.txt", "b.txt");
    const StringGrid& g = w->SG1->Grid();
    ASSERT_EQ(g.RowCount(), 40001);
    std::vector<std::string> before;
    for (int r = 1; r < g.RowCount(); ++r) before.push_back(g.Cells(3, r));
    ASSERT_FALSE(SortedBy(g, 3));
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "whole");
        auto gate = std::make_shared<StepGate>();
        SetGridSortStepHook([gate](int) { gate->Hold(); });
        Rescue rescue([gate] { gate->Open(); });
        bool canSelect = true;
        w->SG1->OnSelectCell(3, 0, canSelect);
        bool answered = false, sortedWhenAnswered = true;
        QTimer::singleShot(0, w, [&] {
            answered = true;
            sortedWhenAnswered = SortedBy(g, 3);
        });
        w->SG1DblClick();
        ASSERT_TRUE(PumpUntil([&] { return answered; }));
        EXPECT_FALSE(sortedWhenAnswered);
        ASSERT_TRUE(PumpUntil([&] { return gate->Reached(); }));
        if (cancel) {
            auto* button = w->SG1->findChild<QPushButton*>("SBRunCancel");
            ASSERT_NE(button, nullptr);
            button->click();
        }
        gate->Open();
        ASSERT_TRUE(PumpUntil([&] { return !GridSortRunning(*w); }));
        EXPECT_TRUE(rescue.Done());
        SetGridSortStepHook({});
        if (cancel) {
            for (int r = 1; r < g.RowCount(); ++r) ASSERT_EQ(g.Cells(3, r), before[r - 1]) << r;
        } else {
            EXPECT_TRUE(SortedBy(g, 3));
            EXPECT_EQ(g.Cells(0, 40000), "40000");
        }
    }
}

// The window's own Cancel during a sort stops the sort, as the panel's does: the window stays, asking
// nothing, its rows as they were; the next Cancel closes it.
TEST_F(DiffCmpTest, TheWindowsCancelStopsASortAndTheWindowStays) {
    Write("a.txt", {"~3~c~", "~1~a~", "~2~b~"});
    Write("b.txt", {"~2~b~", "~3~c~", "~1~x~"});
    TFDiffCmp* w = OpenWindow("~", "Vertical");
    ASSERT_NE(w, nullptr);
    ReadFiles(w, "a.txt", "b.txt");
    const StringGrid& g = w->SG1->Grid();
    std::vector<std::string> before;
    for (int r = 1; r < g.RowCount(); ++r) before.push_back(g.Cells(3, r));
    ASSERT_EQ(before.size(), 6u);
    ASSERT_FALSE(SortedBy(g, 3));
    const auto sort = [w] {
        bool canSelect = true;
        w->SG1->OnSelectCell(3, 0, canSelect);
        w->SG1DblClick();
    };
    ASSERT_TRUE(CancelHeldRun(*w, HeldRun::Sort, sort, *w->SBCancel, dialogs_));
    for (int r = 1; r < g.RowCount(); ++r) EXPECT_EQ(g.Cells(3, r), before[r - 1]) << r;

    QPointer<TFDiffCmp> alive(w);
    w->SBCancel->click();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
}
