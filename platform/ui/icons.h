// Icons of toolbars, trees and buttons, loaded in this one place: by their freedesktop names from
// the icon theme (Debian's breeze-icon-theme is installed with the program), else a small picture of
// the initials of the control's hint, so a control never shows an empty face. The theme is the
// platform's; where the platform names none (the offscreen platform, a bare X session) breeze is used.
//
// Threading: user-interface thread, with a QGuiApplication.
#pragma once

#include <QIcon>
#include <string>
#include <vector>

// The first of `names` ("document-save", "edit-find") the icon theme has, else InitialsIcon(hint).
// A theme icon carries its name (QIcon::name()); the initials picture has none.
QIcon ThemeIcon(const std::vector<std::string>& names, const std::string& hint);

// A 26x22 picture of IconInitials(hint) in a rounded box.
QIcon InitialsIcon(const std::string& hint);

// Up to three initials of the words of a hint ("Server Health Dashboard" SHD, "Extract Transform
// Load (ETL)" ETL); a one-word hint gives its first two characters ("Save" Sa).
std::string IconInitials(const std::string& hint);

// The theme ThemeIcon looks in, chosen on first use: the platform's, or "breeze" when the platform
// names none or only the bare "hicolor" theme.
QString IconThemeName();
