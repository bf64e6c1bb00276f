#pragma once

#include <QObject>
#include <QPoint>

#include "RecordPanel.h"
#include "model/AlSiteList.h"
#include "platform/Locale.h"

class QMainWindow;
class QMenu;
class QSettings;
class QTableView;

namespace kelvane {

class AttentionPanel;
class RecordKeeper;
class SiteDayChart;
class SiteTreeModel;
class SiteTreeView;

// The operator's record in the window: the keeper of the file, the panel docked at the window's
// right, and the context menu that opens it on a site wherever a site is shown: a row of the tree, of
// the attention list or of the worst sites, a cell of the sites-by-days map. The attention figures
// honour the record and are shown again whenever it is read again; the panel follows the figures.
class RecordViews : public QObject {
    Q_OBJECT
public:
    // Every view outlives this; the panel is docked in window, hidden until a site is chosen.
    RecordViews(QMainWindow& window, QSettings& settings, const Locale& locale, AttentionPanel& attention,
                SiteTreeView& tree, SiteTreeModel& treeModel, SiteDayChart& map);
    ~RecordViews() override;

    RecordKeeper& Keeper() const { return *keeper_; }
    RecordPanel& Panel() const { return *panel_; }

    // Settings were accepted: the record file may be another one, "Overdue after" another value.
    void SettingsChanged();
    // Opens the panel on a site, ready for a change of the kind intended.
    void ShowSite(const TAlSite& site, RecordPanel::Intent intent);
    // The context menu of a site, as the views show it at a point of the screen.
    QMenu* MenuFor(const TAlSite& site, QWidget& parent);

private:
    void OfferMenu(QWidget& view, const QPoint& pos, const TAlSite* site);
    void WatchTable(QTableView& table);
    RecordSubject SubjectFor(const TAlSite& site) const;

    QSettings& settings_;
    AttentionPanel& attention_;
    RecordKeeper* keeper_ = nullptr;
    RecordPanel* panel_ = nullptr;
};

}  // namespace kelvane
