#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "model/AlSiteList.h"
#include "platform/Locale.h"
#include "workspace/LogWorkspace.h"

class QFileDialog;
class QLabel;
class QModelIndex;
class QSettings;
class QSplitter;
class QTabWidget;

namespace kelvane {

class AttentionPanel;
class ChartPrinter;
struct PageText;
class ConnectionChart;
class FilterBar;
class InputBlocker;
class JobRunner;
class LogFollower;
class LogLoader;
class MainActions;
class NetworkChart;
class RecentFilesMenu;
class RecordViews;
class SiteDayChart;
class SiteFinder;
class SiteTreeModel;
class SiteTreeView;
class TFExport;
class TFExport2;

// The main window: wires the site tree, the chart, the filter bar, the recent files, the loader and
// the printer to the commands, over the workspace of the loaded logs.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // settings is kept by the caller and outlives the window; startupFiles are loaded on first
    // activation, the first as Open and the others as Add.
    TForm1(QSettings& settings, QStringList startupFiles = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Reads a log as Open (merge false) or Add do after their dialog; false when the user cancelled it.
    // Throws FileOpenError when the file cannot be opened.
    bool LoadLog(const QString& path, bool merge);
    // The loaded sites, null before the first load.
    const TAlSiteList* SiteList() const { return workspace_.Sites(); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildViews();
    void BuildCommands();
    void SetLoading(bool loading);
    void ChooseAndLoad(bool merge);
    void FormActivate();
    void SaveWindowState();
    void RestoreWindowState();
    void SetStatusText(const QString& text);
    void ForgetSelection();
    void ShowFocusedRow(const QModelIndex& current);
    // Focuses a site's row in the tree (clearing a search that hides it) and shows its chart, zoomed
    // to a day unless day is 0.
    void FocusSite(const TAlSite* site, TDateTime day = 0);
    // The one way the views follow the workspace's list, whatever changed it (a load, a Refresh, a
    // followed log): a replaced list is let go of, the filter applied (unless rows were built with it
    // already), the tree's rows set, the overview told. keepView keeps what the user was looking at
    // (the focus, expanded sites, scroll and the chart's zoom); otherwise the chart shows the period.
    void ShowSites(const WorkspaceChange& change, const DateFilter& filter, bool keepView,
                   std::vector<TreeRow>* built = nullptr);
    // Home on the chart goes to the filter period in force; a chart showing no row shows it.
    void ShowFilterPeriod();
    void Refresh();
    void ShowDay(TDateTime day);
    void ExpandOrCollapseAll();
    // Print or Save Chart As on the chart shown: the overview's figures may wait for its tab to be
    // shown, and a chart on paper needs them now.
    void PutChartOnPaper(void (ChartPrinter::*command)());
    // The title and foot of a printed page of the chart shown.
    PageText PrintedPageText() const;
    void ShowFollowed(const WorkspaceChange& change);
    void OpenRecentFile(const QString& path);
    bool ChooseReportFile(QString& fileName);
    void ExportSiteReport();
    void ExportConnReport();

    QSettings& settings_;
    QStringList startupFiles_;
    bool firstActivation_ = true;
    Locale locale_;
    LogWorkspace workspace_;

    SiteTreeView* siteTree_ = nullptr;
    SiteTreeModel* treeModel_ = nullptr;
    SiteFinder* siteFinder_ = nullptr;
    ConnectionChart* chart_ = nullptr;
    NetworkChart* network_ = nullptr;
    SiteDayChart* dayMap_ = nullptr;
    AttentionPanel* attention_ = nullptr;  // beside the tree
    RecordViews* records_ = nullptr;       // the operator's record, its panel and menus
    QTabWidget* chartTabs_ = nullptr;      // the site chart, the network overview and the sites by days
    QSplitter* splitter_ = nullptr;
    QLabel* statusText_ = nullptr;
    FilterBar* filterBar_ = nullptr;
    RecentFilesMenu* recentFiles_ = nullptr;
    JobRunner* jobs_ = nullptr;  // the background work; shut down before the workspace goes
    LogLoader* loader_ = nullptr;
    LogFollower* follower_ = nullptr;
    InputBlocker* inputBlocker_ = nullptr;
    ChartPrinter* printer_ = nullptr;
    TFExport2* connReportDialog_ = nullptr;
    TFExport* siteReportDialog_ = nullptr;
    QFileDialog* reportFileDialog_ = nullptr;
    std::unique_ptr<MainActions> actions_;  // the commands, their menus and bars
};

}  // namespace kelvane
