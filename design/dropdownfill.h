// A drop-down list filled once its worker has read it: the items replace the list, the typed text
// stays, and an open list is shown again with them.
//
// Threading: UI thread only.
#pragma once

#include <string>
#include <vector>

class QComboBox;

// `reshowing` is set while the list is shown again, so the box's drop-down handler starts no read.
void ShowFilledList(QComboBox& box, const std::vector<std::string>& items, bool& reshowing);
