// TFDiffCmp, the file-compare window: two text files, or two result grids the SQL windows dumped,
// read into one grid side by side ("Horizontal"), appended below each other and compared in pairs
// ("Vertical"), or read as diff output ("Unix Diff"); differing cells are coloured and listed in the
// mismatch box, which jumps to them. The reading and matching are compareengine's.
//
// Threading: user-interface thread. Each read runs on a worker into the window's comparison state,
// which the window hands over whole and takes back at the end; the grid shown is a copy filled then.
// While a read runs, Open, Go and the jumps are ignored; a close stops the read and the window goes
// once it has returned.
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
class StringGridView;

inline constexpr const char* kDiffCmpKind = "DiffCmp";

class TFDiffCmp : public ModuleWindow {
    Q_OBJECT
  public:
    TFDiffCmp(const std::string& key, const std::string& installDir, QWidget* parent = nullptr);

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
    const CompareState& State() const { return state_; }
    bool Reading() const { return read_.Running(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    enum class Step { First, Second };
    struct ReadResult {
        std::unique_ptr<CompareState> state;
        bool read = false;  // the file's lines were read
        std::string error;
    };
    // Starts a read of `path` (empty: the lines are already in the state) as the first or second
    // file; `then` runs after it on the UI thread when it ended whole.
    void StartRead(Step step, const std::string& path, std::function<void()> then);
    void ReadDone(Step step, RunOutcome<ReadResult>&& out, const std::function<void()>& then);
    void ShowGrid();
    bool DrawCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row);
    void SelectRow(int row, int fromCol, int toCol);
    std::string Resolve(const std::string& path) const;

    std::string installDir_;
    CompareState state_;
    MarkIndex marks_;
    SortableGridState sortState_;
    int lastRow_ = 1;
    std::string pendingFirst_, pendingSecond_;
    WorkerRun<ReadResult> read_;
    std::shared_ptr<std::atomic<int>> progressIndex_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> progressCount_ = std::make_shared<std::atomic<int>>(0);
    QTimer progressTimer_;
    bool shown_ = false;
};

ModuleWindow* CreateDiffCmp(const std::string& key);
