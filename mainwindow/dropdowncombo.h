// A combo box that tells its owner when its list is about to drop down, so the list can be filled
// first (the data-source, database and server-name boxes). UI thread only.
#pragma once

#include <QComboBox>
#include <functional>

class DropDownComboBox : public QComboBox {
  public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;

    void showPopup() override {
        if (onDropDown) onDropDown();
        QComboBox::showPopup();
    }
};
