// TFDataGraph, the data graph: a query run over ODBC on the session's server fills the value lists X
// and Y (one block per result set), and choosing a graph type draws one series per block as a
// line, fast line, bar or pie chart (Qt Charts, in 2D). Esc and F8 in the editor list table and
// column names read over the same connection kind.
//
// Threading: UI thread; the query runs on a worker of the window's run state (its own connection,
// cancelled through the driver) and answers on the UI thread; a close during a run asks, cancels
// it and closes once it has returned.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "common/odbc/scriptrunner.h"
#include "platform/text/stringlist.h"
#include "sqlwindow/completion.h"
#include "sqlwindow/datagraphlogic.h"

class DropDownComboBox;
class QChartView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTextEdit;

class TFDataGraph : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFDataGraph(const std::string& windowKey, QWidget* parent = nullptr);
    ~TFDataGraph() override;

    QRadioButton *RBXVal = nullptr, *RBYVal = nullptr, *RBXYVal = nullptr;
    QPushButton *SBRun = nullptr, *SBAddSql = nullptr, *SBGetSql = nullptr, *DBCancel = nullptr,
                *SBHelp = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QTextEdit *Memo1 = nullptr, *Memo2 = nullptr;
    DropDownComboBox* CBGraphType = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QChartView* Chart1 = nullptr;
    QLabel* LFoot = nullptr;  // the chart's foot

    void FormShow();
    void SBRunClick();
    void TableNames();
    void ColumnNames();
    void ListBox1DblClick();
    void CBGraphTypeDropDown();
    void CBGraphTypeChange();
    void SBAddSqlClick();
    void SBGetSqlClick();
    void SBHelpClick();
    void DBCancelClick();

    bool Running() const { return run_.Running(); }
    bool WaitRunEnded(int ms);
    const GraphContents& Drawn() const { return drawn_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    void StartRun(const std::vector<std::string>& query, bool catalogue);
    void EndRun(const ScriptRunResult& result, bool catalogue);
    std::string InstallPath(const std::string& name) const;
    bool shown_ = false;
    bool catalogueMode_ = false;
    std::vector<std::string> catalogueQuery_;
    CompletionMode completion_ = CompletionMode::None;
    std::string word_;
    int block_ = -1, column_ = 0;
    WorkerRun<ScriptRunResult> run_;
    GraphContents drawn_;
    StringList scratch_;
};

ModuleWindow* CreateDataGraphWindow(const std::string& windowKey);

extern TFDataGraph* FDataGraph;
