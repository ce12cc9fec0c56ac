#include "platform/ui/itemlists.h"

#include <QComboBox>
#include <QListWidget>
#include <QStringList>

namespace {

QStringList ToList(const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items) list.append(QString::fromStdString(item));
    return list;
}

}  // namespace

void AddItems(QComboBox* box, const std::vector<std::string>& items) {
    if (!items.empty()) box->addItems(ToList(items));
}

void AddItems(QListWidget* box, const std::vector<std::string>& items) {
    if (!items.empty()) box->addItems(ToList(items));
}
