#include "platform/ui/dropdowncombo.h"

#include "platform/ui/guard.h"

void DropDownComboBox::showPopup() {
    if (OnDropDown) RunGuarded(OnDropDown);
    QComboBox::showPopup();
}
