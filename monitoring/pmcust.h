// TFPMCust, the process monitor's column settings: the session catalogue's columns of the server
// kind on the left, the chosen ones (expression, heading, length) on the right, moved by drag and
// drop; the capture settings on a second page. OK writes the kind's files that the monitors read.
//
// Threading: user-interface thread; the catalogue is read through the client on a worker under
// the window's run guard.
#pragma once

#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class StringGridView;

// The catalogue statement of the session table(s) of a kind.
std::vector<std::string> PmCatalogueQuery(const std::string& kind);
// The default column list of a kind, as its file holds it; none for a Replication Server.
std::vector<std::string> DefaultColumnList(const std::string& kind);
// One line of the column list file: the expression always in double quotes.
std::string ColumnListLine(const std::string& expression, const std::string& heading, const std::string& length);
// The heading a dragged column gets: the text after its first ".", upper-cased for SQL Server.
std::string DroppedHeading(const std::string& column, const std::string& kind);

struct CatalogueRow {
    std::string column, dataType, length;
};
// The source rows from the catalogue run's lines (fields "^"-separated, trimmed); ASE names get
// "p." in front; sqlplus's heading line is no row.
std::vector<CatalogueRow> ReadCatalogueRows(const std::vector<std::string>& lines, const std::string& kind);

class TFPMCust : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFPMCust(const std::string& key, QWidget* parent = nullptr);
    ~TFPMCust() override;

    QTabWidget* PageControlPMC = nullptr;
    StringGridView *SG1 = nullptr, *SG2 = nullptr;
    QCheckBox *CBoxST = nullptr, *CBoxSP = nullptr;
    QLabel *LST = nullptr, *LSP = nullptr;
    QLineEdit *EST = nullptr, *ESP = nullptr;
    QToolButton *SBOK = nullptr, *SBCancel = nullptr, *SBReset = nullptr;

    void FormShow();
    void MonitorListShow();
    void CaptureShow();
    void SG1SelectCell(int col, int row);
    void SG2SelectCell(int col, int row);
    // A drop of a drag from `from` onto `onto` (SG1 or SG2); the drop position plays no part.
    void SG1DragDrop(StringGridView* from, StringGridView* onto);
    void SBOKClick();
    void SBResetClick();
    void SBCancelClick();
    void CBoxSTClick();
    void CBoxSPClick();

    bool RunInProgress() const { return RunActive(); }
    int TargetRow() const { return targetRow_; }

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowCatalogue(RunOutcome<ClientRunResult>&& outcome);
    // OK writes the page shown: the column list only once the catalogue has been read.
    void UpdateOkButton();
    void LoadColumnList();
    std::string Dir() const;

    std::string kind_;
    std::string dragged_;
    int targetRow_ = 1;
    int sourceRows_ = 0;
    bool shown_ = false;
    bool listsLoaded_ = false;  // the catalogue was read and the selected list filled
    WorkerRun<ClientRunResult> catalogue_;
};

inline constexpr const char* kPMCustKind = "PMCust";
ModuleWindow* CreatePMCust(const std::string& key);
