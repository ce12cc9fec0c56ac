// What the units of the backup window share: the controls' classes, control makers, the command
// text's lines, the server lists' queries and the final run's state. Internal to backup/; user-interface
// thread unless said.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "backup/backupload.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/stringgrid.h"
#include "platform/ui/stringgridview.h"

class QGridLayout;

namespace backupui {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

long long NowSeconds();

// The command text's lines without the blank ones at its end; NonBlank drops every blank line.
std::vector<std::string> EditLines(const QPlainTextEdit* edit);
std::vector<std::string> NonBlank(const std::vector<std::string>& lines);

QRadioButton* Radio(const char* name, const char* caption, QWidget* parent);
QGroupBox* Group(const char* name, const char* caption, QWidget* parent,
                 std::initializer_list<QWidget*> items);
DropDownComboBox* Combo(const char* name, QWidget* parent, bool editable = true);

// One labelled row of a panel's parameter grid.
void GridRow(QGridLayout* g, int& r, QWidget* label, QWidget* field);
// The rows the ASE and SQL Server panels share: name, database, suffix, and the location or device
// with its file and add buttons.
void CommonRows(QGridLayout* g, int& r, QWidget* name, QWidget* database, QLabel* suffixLabel,
                QWidget* suffix, QLabel* locLabel, QWidget* location, QWidget* device, QWidget* file,
                QWidget* add);
// The four operation radios of a panel, each handing its code to the panel's switch.
void ConnectOperationRadios(QWidget* context,
                            std::initializer_list<std::pair<QRadioButton*, const char*>> radios,
                            std::function<void(const std::string&)> operationSwitch);
// A File button that picks a file into its location edit.
void ConnectFileBrowse(QWidget* context, QPushButton* button, QLineEdit* location);

extern const char* const kDatabaseListSql;
// Dump devices, or tape devices.
std::string DeviceListSql(bool dumpDevices);

}  // namespace backupui

// The final run, shared with its worker: the worker sets `result` and `done`; the window empties
// `receiver` when it gives the run up.
struct TFBackupLoad::FinalRun {
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    QObject* receiver = nullptr;  // emptied when the window gives the run up
    ClientRunResult result;
    std::string tool;
    bool judged = false;  // a bulk tool: its verdict is in the result, its lines are no error words
};
