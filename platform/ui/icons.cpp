#include "platform/ui/icons.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <cctype>

namespace {

constexpr const char* kOwnTheme = "breeze";

bool ThemeInstalled(const QString& theme) {
    for (const QString& dir : QIcon::themeSearchPaths())
        if (QFileInfo::exists(QDir(dir).filePath(theme + "/index.theme"))) return true;
    return false;
}

// Where the freedesktop base directories put icon themes; the offscreen platform searches none.
QStringList XdgIconDirs() {
    QStringList dirs{QDir::homePath() + "/.icons"};
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) dataHome = QDir::homePath() + "/.local/share";
    dirs << dataHome + "/icons";
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = "/usr/local/share:/usr/share";
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts)) dirs << dir + "/icons";
    return dirs;
}

void ChooseThemeOnce() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    // hicolor holds application icons only, no actions: it is what Qt reports without a desktop.
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != "hicolor") return;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir : XdgIconDirs())
        if (!paths.contains(dir) && QFileInfo(dir).isDir()) paths << dir;
    QIcon::setThemeSearchPaths(paths);
    if (ThemeInstalled(kOwnTheme)) QIcon::setThemeName(kOwnTheme);
}

}  // namespace

QString IconThemeName() {
    ChooseThemeOnce();
    return QIcon::themeName();
}

QIcon ThemeIcon(const std::vector<std::string>& names, const std::string& hint) {
    ChooseThemeOnce();
    for (const std::string& name : names) {
        const QString n = QString::fromStdString(name);
        if (QIcon::hasThemeIcon(n)) return QIcon::fromTheme(n);
    }
    return InitialsIcon(hint);
}

std::string IconInitials(const std::string& hint) {
    std::string letters;
    bool start = true;
    for (char c : hint) {
        if (std::isalnum(static_cast<unsigned char>(c)) && start && letters.size() < 3) letters += c;
        start = c == ' ' || c == '(';
    }
    if (letters.size() == 1 && hint.size() > 1) letters += hint[1];
    return letters;
}

QIcon InitialsIcon(const std::string& hint) {
    QPixmap pix(26, 22);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 64, 96));
    p.setBrush(QColor(230, 238, 245));
    p.drawRoundedRect(pix.rect().adjusted(0, 0, -1, -1), 3, 3);
    QFont f("Arial");
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pix.rect(), Qt::AlignCenter, QString::fromStdString(IconInitials(hint)));
    return QIcon(pix);
}
