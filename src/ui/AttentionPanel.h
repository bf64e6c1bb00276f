#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "model/AlSiteList.h"
#include "model/Attention.h"
#include "platform/Locale.h"
#include "store/Records.h"

class QLabel;
class QSettings;
class QTabWidget;
class QTableView;

namespace kelvane {

class AttentionListModel;
class SiteTreeModel;
class WorstSitesModel;

// What needs attention now, as a tab beside the site tree: above, the list of the poller's silence,
// the overdue sites (longest silence first), the failing ones and those with new alarm or trip codes,
// each row saying why; below, the worst sites of the period with the period before and the change,
// sortable by any column. Double-click or Enter on a row chooses its site. It also marks the overdue
// sites in the tree and says how many there are in the status bar.
//
// "Now" is the latest attempt in the loaded logs, unless the logs are followed: then it is the
// system's time, and the figures are computed again every minute, so that a site that goes quiet
// appears without a command. Every change of the list (a load, a Refresh, appended lines) computes
// them again at once, since the tree's marks and the status bar show them whichever tab is in front.
class AttentionPanel : public QWidget {
    Q_OBJECT
public:
    using Source = std::function<const TAlSiteList*()>;
    using Clock = std::function<TDateTime()>;

    // settings ("Overdue after"), tree (for its marks) outlive the panel.
    AttentionPanel(QSettings& settings, const Locale& locale, SiteTreeModel& tree, QWidget* parent = nullptr);
    ~AttentionPanel() override;

    // Where the figures come from: the list as its last filter left it, or null for none.
    void SetSource(Source source) { source_ = std::move(source); }
    // Whether the logs are followed (now is then the system's time).
    void SetFollowing(std::function<bool()> following) { following_ = std::move(following); }
    // The operator's record that the list, the count and the tree's marks honour (suspended sites
    // are not overdue, acknowledged rows are dimmed, notes mark the tree); it outlives the panel, and
    // RecordsChanged is called whenever it was read again.
    void SetRecords(const RecordSet* records) { records_ = records; }
    void RecordsChanged() { Show(); }
    // The system's local time by default.
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // How often the figures are computed again while the logs are followed (a minute by default).
    void SetRecheckInterval(int ms) { tick_.setInterval(ms); }
    // A tab widget holding sites (the tree's pane) and this panel beside it; the panel's tab names the
    // number of rows listed.
    QTabWidget* TabsWith(QWidget& sites);

    // Computes the figures again from the source, for the moment now, and shows them.
    void Update();
    // Lets go of every site at once (the list they point into is going).
    void Clear();

    const Attention& Figures() const { return attention_; }
    // The status bar's "3 sites overdue".
    QLabel* StatusLabel() const { return status_; }
    QTableView* List() const { return list_; }
    QTableView* WorstTable() const { return worst_; }

signals:
    // A row was double-clicked or Enter pressed on it.
    void siteChosen(const TAlSite* site);
    // The figures were computed again, or shown again with the record as it stands now.
    void shown();

private:
    void Show();
    void ShowTabText();

    QSettings& settings_;
    Locale locale_;
    SiteTreeModel& tree_;
    Source source_;
    std::function<bool()> following_;
    Clock clock_;
    Attention attention_;
    const RecordSet* records_ = nullptr;
    AttentionListModel* listModel_ = nullptr;
    WorstSitesModel* worstModel_ = nullptr;
    QTableView* list_ = nullptr;
    QTableView* worst_ = nullptr;
    QLabel* status_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTimer tick_;  // once a minute, while the logs are followed
};

}  // namespace kelvane
