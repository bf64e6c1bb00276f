/*
 * Mirrors a list of paths as numbered actions placed before an anchor action in a menu. The
 * constructor reads the list from the settings, Add reorders or extends it, and both then rebuild
 * the actions. Changes reach the settings only through Save.
 */
#include "RecentFilesMenu.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

#include "AppSettings.h"
#include "LogPath.h"
#include "platform/FilePath.h"

namespace kelvane {

RecentFilesMenu::RecentFilesMenu(QSettings& settings, QMenu& menu, QAction& anchor, QObject* parent)
    : QObject(parent), settings_(settings), menu_(menu), anchor_(anchor) {
    setObjectName(QStringLiteral("RecentFiles"));
    paths_ = ReadRecentFiles(settings_);
    while (paths_.size() > settings::kMaxRecentFiles) paths_.removeLast();
    UpdateMenu();
}

void RecentFilesMenu::Add(const QString& path) {
    for (int i = 0; i < paths_.size(); ++i) {
        // The same file named again, perhaps in other case or with other slashes on Windows.
        if (SameFilePath(PathBytes(paths_.at(i)), PathBytes(path))) {
            // The spelling already listed stays, not the one passed in.
            paths_.move(i, 0);
            UpdateMenu();
            return;
        }
    }
    paths_.prepend(path);
    while (paths_.size() > settings::kMaxRecentFiles) paths_.removeLast();
    UpdateMenu();
}

void RecentFilesMenu::Save() { WriteRecentFiles(settings_, paths_); }

void RecentFilesMenu::SetEnabled(bool enabled) {
    // Kept for the actions that UpdateMenu creates later.
    enabled_ = enabled;
    for (QAction* action : actions_) action->setEnabled(enabled);
}

void RecentFilesMenu::UpdateMenu() {
    for (QAction* action : actions_) {
        menu_.removeAction(action);
        // Deferred, since a slot on chosen may call Add while this action is still emitting
        // triggered.
        action->deleteLater();
    }
    actions_.clear();
    for (int i = 0; i < paths_.size(); ++i) {
        const QString path = paths_.at(i);
        QString shown = path;
        // Keeps the end, with the file name: 61 characters become three dots and the last 57.
        if (shown.size() > 60) shown = QStringLiteral("...") + shown.right(57);
        // Doubled after the cut, so no pair is split; a single ampersand would mark a shortcut
        // key.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), &menu_);
        action->setObjectName(QStringLiteral("dxMRU%1").arg(i));
        action->setData(path);
        action->setToolTip(path);
        action->setEnabled(enabled_);
        connect(action, &QAction::triggered, this, [this, path] { emit chosen(path); });
        menu_.insertAction(&anchor_, action);
        actions_.append(action);
    }
    anchor_.setVisible(!paths_.isEmpty());
}

}  // namespace kelvane
