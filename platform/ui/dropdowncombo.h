// A combo box that tells its owner when its list is about to drop down, so the list can be filled
// first (the data-source, database and server-name boxes). What the owner's handler throws is shown
// by the handler guard and the list still drops down.
//
// Threading: UI thread only.
#pragma once

#include <QComboBox>
#include <functional>

class DropDownComboBox : public QComboBox {
    Q_OBJECT
  public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;

    void showPopup() override;
};
