#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QAction;
class QMenu;
class QSettings;

namespace kelvane {

// The recent-file list: its entries in the File menu, newest first, at most five, kept in the settings.
class RecentFilesMenu : public QObject {
    Q_OBJECT
public:
    // Reads the list from settings; entries go into menu before anchor, which is shown only with entries.
    RecentFilesMenu(QSettings& settings, QMenu& menu, QAction& anchor, QObject* parent = nullptr);

    // The paths, newest first.
    const QStringList& Paths() const { return paths_; }
    // Moves or inserts path at the top, keeping at most five.
    void Add(const QString& path);
    // Stores the list in the settings.
    void Save();
    // Lets the entries be clicked, or not while a load runs.
    void SetEnabled(bool enabled);

signals:
    // An entry was clicked.
    void chosen(const QString& path);

private:
    void UpdateMenu();

    QSettings& settings_;
    QMenu& menu_;
    QAction& anchor_;
    QStringList paths_;
    QList<QAction*> actions_;
    bool enabled_ = true;
};

}  // namespace kelvane
