// TFDiffCmp, the file-compare window: two text files, or two result grids the SQL windows dumped,
// read into one grid side by side ("Horizontal"), appended below each other and compared in pairs
// ("Vertical"), or read as diff output ("Unix Diff"); differing cells are coloured and listed in the
// mismatch box, which jumps to them. The reading and matching are compareengine's.
//
// Threading: user-interface thread. Each read runs on a worker into the window's comparison state,
// which the window hands over whole and takes back at the end; the grid shown is the state's own
// (never a copy), and while a read holds it the view shows the titles alone. Do Compare's pass runs
// on a worker too, reading the state the view shows; the mismatch box takes its entries in one go.
// While either runs, or a sort of the grid, Open, Go and the jumps are ignored and Cancel stops it (a
// cancelled Go leaves the window as it was); a close stops it and the window goes once it has returned.
#pragma once

#include <QTimer>
#include <atomic>
#include <memory>
#include <string>

#include "common/gridsort/gridsort.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "tools/compareengine.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStyleOptionViewItem;
class LineListModel;
class StringGridView;

inline constexpr const char* kDiffCmpKind = "DiffCmp";

class TFDiffCmp : public ModuleWindow {
    Q_OBJECT
  public:
    TFDiffCmp(const std::string& key, const std::string& installDir, QWidget* parent = nullptr);
    ~TFDiffCmp() override;

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RBUnix = nullptr;
    QRadioButton* RBAscii = nullptr;
    QComboBox* CBDlm = nullptr;
    QComboBox* CBMode = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPushButton* SBFile1 = nullptr;
    QPushButton* SBFile2 = nullptr;
    QPushButton* SBGo = nullptr;
    QComboBox* CBMis = nullptr;
    QProgressBar* CPBar1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* SBCancel = nullptr;
    QPushButton* SBHelp = nullptr;
    StringGridView* SG1 = nullptr;

    void FormShow();
    void SBFile1Click();
    void SBFile2Click();
    void SBGoClick();
    void CBDlmChange();
    void CBModeChange();
    void RBUnixClick();
    void RBAsciiClick();
    void CBMisChange();
    void SG1DblClick();
    void SG1KeyPress(const QString& text);
    void SBHelpClick();

    // What the grid shows and the marks it paints (tests read them).
    const CompareState& State() const { return *state_; }
    bool Reading() const { return read_.Running(); }
    bool Comparing() const { return go_.Running(); }
    // Called on Go's worker at each step of its pass (tests stop it at a step of their choosing).
    std::function<void(int index, int count)> OnGoStep;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    enum class Step { First, Second };
    struct ReadResult {
        std::shared_ptr<CompareState> state;
        MarkIndex marks;    // the state's marks, looked up
        bool read = false;  // the file's lines were read
        std::string error;
    };
    struct GoResult {
        std::vector<std::string> items;    // the mismatch box's entries
        std::vector<CompareMark> marks;    // marks the pass adds
        std::shared_ptr<MarkIndex> index;  // every mark looked up; none when the marks stay
        bool whole = true;
    };
    // Starts a read of `path` (empty: the lines are already in the state) as the first or second
    // file; `then` runs after it on the UI thread when it ended whole.
    void StartRead(Step step, const std::string& path, std::function<void()> then);
    void ReadDone(Step step, RunOutcome<ReadResult>&& out, const std::function<void()>& then);
    void GoDone(RunOutcome<GoResult>&& out, bool horizontal, int barMax, int barValue);
    // A read, Go or a sort of the grid lasts.
    bool Busy() const { return RunActive(); }
    // The view shows the state's grid itself.
    void ShowGrid();
    // While a read holds the state, the view shows these titles over no rows.
    void ShowTitlesOnly(std::vector<std::string> titles);
    void StartProgress();
    bool DrawCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row);
    void SelectRow(int row, int fromCol, int toCol);
    std::string Resolve(const std::string& path) const;

    std::string installDir_;
    std::shared_ptr<CompareState> state_ = std::make_shared<CompareState>();
    MarkIndex marks_;
    LineListModel* mismatches_ = nullptr;  // CBMis's entries
    SortableGridState sortState_;
    int lastRow_ = 1;
    std::string pendingFirst_, pendingSecond_;
    WorkerRun<ReadResult> read_;
    WorkerRun<GoResult> go_;
    std::shared_ptr<std::atomic<int>> progressIndex_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> progressCount_ = std::make_shared<std::atomic<int>>(0);
    QTimer progressTimer_;
    bool shown_ = false;
};

ModuleWindow* CreateDiffCmp(const std::string& key);
