// TFMigrate, the table data migration window: the source is the session's server, the target any
// registered ASE, SQL Server or Oracle server; the run copies one table in blocks (migration.h).
// The form holds the choices, fills each catalogue list when it opens, starts the run and its retry
// pass on a worker and shows their lines.
//
// Threading: user-interface thread. Lists, the run and the retry pass go on workers under the
// window's run guard, so a second request is refused, Cancel and a close stop them and the window
// closes when they return. Stop asks the run to end after its current block. Worker lines reach the
// result pane through a locked outbox the window relays on a timer.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "common/session/datasourceentry.h"
#include "crossserver/migration.h"

class DropDownComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;

// Lines a worker leaves for the window's result pane.
struct MigrationOutbox {
    std::mutex mutex;
    std::vector<TransferLine> lines;
    void Add(const TransferLine& line);
    std::vector<TransferLine> Take();
};

class TFMigrate : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFMigrate(const std::string& key, QWidget* parent = nullptr);

    DropDownComboBox *CBSServerType = nullptr, *CBSDataSrc = nullptr, *CBSDbTs = nullptr,
                     *CBSOwnerSchema = nullptr, *CBSTable = nullptr;
    DropDownComboBox *CBTServerType = nullptr, *CBTDataSrc = nullptr, *CBTDbTs = nullptr,
                     *CBTOwnerSchema = nullptr, *CBTTable = nullptr;
    QLabel *LSDBTS = nullptr, *LSOwnerSchema = nullptr, *LTDBTS = nullptr, *LTOwnerSchema = nullptr,
           *Label4 = nullptr;
    QCheckBox *CBoxCons = nullptr, *CBoxTruncate = nullptr;
    QLineEdit* EBatchSize = nullptr;
    QPushButton *SBRun = nullptr, *SBStop = nullptr, *SBCancel = nullptr, *SBHelp = nullptr;
    QTextEdit* REResult = nullptr;

    void FormShow();
    void SBRunClick();
    void SBStopClick();
    void SBCancelClick();
    void SBHelpClick();
    void CBTServerTypeChange();
    void CBTDataSrcChange();
    // Opens one catalogue list: its query runs on a worker and the list drops down when it returns.
    void OpenList(MigrationList list);

    const std::string& SourceKind() const { return sourceKind_; }
    const std::vector<std::string>& TypeMappings() const { return mappings_; }
    // The registered target looked up for the data source box; empty server when none.
    const DataSourceEntry& Target() const { return target_; }
    // The run or its retry pass lasts (Run stays disabled).
    bool Migrating() const { return migrating_; }

  private:
    struct ListResult {
        std::vector<std::string> items;
        std::vector<std::string> errors;
    };
    struct RunResult {
        MigrationReport report;
        RetryReport retry;
        bool retried = false;
    };
    void AddLine(const TransferLine& line);
    void Relay();
    void Idle();
    void RunEnded(RunOutcome<RunResult>&& outcome);
    void RetryEnded(RunOutcome<RunResult>&& outcome);
    std::string Now() const;
    MigrationChoices Choices() const;

    std::string sourceKind_;
    std::vector<std::string> mappings_;
    DataSourceEntry target_;
    bool migrating_ = false;
    long long startedMs_ = 0;
    std::shared_ptr<MigrationOutbox> outbox_ = std::make_shared<MigrationOutbox>();
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    QTimer* relay_ = nullptr;
    WorkerRun<ListResult> list_;
    WorkerRun<RunResult> run_;
    size_t batchSize_ = 100;
};

inline constexpr const char* kMigrateKind = "Migrate";
ModuleWindow* CreateMigrate(const std::string& key);
