#include "jobs/brisajobparts.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "common/jobs/reposql.h"
#include "common/text/fields.h"
#include "platform/text/datetime.h"
#include "platform/text/keyindex.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/itemlists.h"

namespace brisajob {

long long MaxJobId = 0;
SortableGridState& JobGridState() {
    static SortableGridState state;
    return state;
}

std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
void SetText(QComboBox* box, const std::string& text) { box->setEditText(QString::fromStdString(text)); }
void SetText(QLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }

void SetItems(QComboBox* box, const Lines& items) {
    const QSignalBlocker block(box);
    const QString typed = box->currentText();
    box->clear();
    AddItems(box, items);
    box->setEditText(typed);
}

void SetSortedItems(QComboBox* box, const Lines& items) {
    SetItems(box, items);
    box->model()->sort(0);
}

DropDownComboBox* Combo(QWidget* parent, const char* name, bool sorted) {
    auto* box = new DropDownComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    if (sorted) box->model()->sort(0);
    box->setMinimumWidth(140);
    return box;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

StringGridView* Grid(QWidget* parent, const char* name, const QFont& font, bool rowSelect) {
    auto* grid = new StringGridView(parent);
    grid->setObjectName(name);
    grid->setFont(font);
    grid->SetRowSelect(rowSelect);
    grid->SetColSizing(true);
    StringGrid& g = grid->Grid();
    g.SetDefaultColWidth(48);
    g.SetColCount(5);
    g.SetRowCount(2);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    return grid;
}

Lines Fields(const std::string& line) { return SplitFields(line, "~", FieldTrim::All); }

std::string Field(const Lines& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

Status CheckConditions(const std::string& kind,
                       const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [field, value] : values) {
        if (Status s = CheckRepoCondition(kind, field, value); !s.ok()) return s;
    }
    return Status::Ok();
}

std::string Created() { return DateTimeToStr(Now()); }

Lines HostNamesOf(const Lines& hostRows) {
    Lines names;
    for (const std::string& line : hostRows) names.push_back(Field(Fields(line), 1));
    return names;
}

void TakeHostType(const Lines& hostRows, const std::string& name, std::string& type) {
    for (const std::string& line : hostRows) {
        const Lines f = Fields(line);
        if (Field(f, 1) == name) type = Field(f, 0);
    }
}

Lines Distinct(const Lines& values) {
    // A day's history holds a row per run: each value is looked up in a set, never searched for in
    // the list so far.
    KeySet seen;
    seen.reserve(values.size());
    Lines once;
    for (const std::string& value : values)
        if (seen.insert(value).second) once.push_back(value);
    return once;
}

Lines DistinctFirstFields(const Lines& lines) {
    Lines firsts;
    firsts.reserve(lines.size());
    for (const std::string& line : lines) firsts.push_back(Field(Fields(line), 0));
    return Distinct(firsts);
}

std::vector<std::pair<std::string, std::string>> HostKeys(const std::string& type, const std::string& name,
                                                          const std::string& login) {
    return {{"HostType", type}, {"HostName", name}, {"Login", login}};
}

std::optional<std::string> PickedJobId(const QComboBox* box) {
    const std::string id = Trim(Text(box));
    if (id.empty()) return std::nullopt;
    if (Status s = CheckWholeNumber("JobID", id); !s.ok()) {
        AppDialogs().ShowMessage(s.message());
        return std::nullopt;
    }
    return id;
}

}  // namespace brisajob
