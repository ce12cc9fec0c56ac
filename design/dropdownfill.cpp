#include "design/dropdownfill.h"
#include "platform/ui/itemlists.h"

#include <QComboBox>
#include <QSignalBlocker>

void ShowFilledList(QComboBox& box, const std::vector<std::string>& items, bool& reshowing) {
    const QString text = box.currentText();
    {
        const QSignalBlocker block(&box);
        box.clear();
        AddItems(&box, items);
        box.setEditText(text);
    }
    if (!box.isVisible()) return;
    reshowing = true;
    box.showPopup();
    reshowing = false;
}
