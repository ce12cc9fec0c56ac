// Filling a combo box or a list box from a list the program read: one insertion for the whole list,
// so a box of many thousand names costs one model change, not one a name.
//
// Threading: UI thread.
#pragma once

#include <string>
#include <vector>

class QComboBox;
class QListWidget;

void AddItems(QComboBox* box, const std::vector<std::string>& items);
void AddItems(QListWidget* box, const std::vector<std::string>& items);
