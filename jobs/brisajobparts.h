// What the job window's source files share: the widget helpers, the answer-field readers, the value
// checks every tab's statements pass, and the state all job windows of the program hold once.
// Internal to jobs/; UI thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/gridsort/gridsort.h"
#include "platform/text/status.h"

class DropDownComboBox;
class QComboBox;
class QFont;
class QLineEdit;
class QRadioButton;
class QWidget;
class StringGridView;

namespace brisajob {

using Lines = std::vector<std::string>;

// Held once for the whole program, as every job window shares them: the highest job id handed out
// and the remembered cell and sort counter of the grids.
extern long long MaxJobId;
SortableGridState& JobGridState();

enum GridKind { kHostGrid, kProcGrid, kSchGrid, kNotiGrid };

std::string Text(const QComboBox* box);
std::string Text(const QLineEdit* edit);
void SetText(QComboBox* box, const std::string& text);
void SetText(QLineEdit* edit, const std::string& text);
void SetItems(QComboBox* box, const Lines& items);
void SetSortedItems(QComboBox* box, const Lines& items);

DropDownComboBox* Combo(QWidget* parent, const char* name, bool sorted = true);
QLineEdit* Edit(QWidget* parent, const char* name);
QRadioButton* Radio(QWidget* parent, const char* name, const char* caption);
StringGridView* Grid(QWidget* parent, const char* name, const QFont& font, bool rowSelect);

// Fields of an answer line, split at "~" and trimmed.
Lines Fields(const std::string& line);
std::string Field(const Lines& f, size_t i);

// A statement the repository must find again by these values.
Status CheckConditions(const std::string& kind,
                       const std::vector<std::pair<std::string, std::string>>& values);

std::string Created();

// The names of the hosts a host row list holds.
Lines HostNamesOf(const Lines& hostRows);
// The kind of the host named `name`, left as it is when no row names it.
void TakeHostType(const Lines& hostRows, const std::string& name, std::string& type);
// Each value once, in the order met.
Lines Distinct(const Lines& values);
// The first field of each line, each value once, in the order met.
Lines DistinctFirstFields(const Lines& lines);
// What finds a stored host again.
std::vector<std::pair<std::string, std::string>> HostKeys(const std::string& type, const std::string& name,
                                                          const std::string& login);
// The job id picked in `box`; none when the box is empty or holds no whole number (said).
std::optional<std::string> PickedJobId(const QComboBox* box);

}  // namespace brisajob
