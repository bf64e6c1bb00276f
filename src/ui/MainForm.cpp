/*
 * Builds the main window, connects its parts by signals and callbacks, and carries out its
 * commands over one shared workspace of loaded logs. Open, Add, recent files, dropped files and
 * start-up files meet in LoadLog, which runs the reading through the loader and hands the result
 * to ShowSites. Refresh and followed logs end in ShowSites too, so the tree, charts and attention
 * figures change together. The views point into the workspace's site list, so they must let go of
 * a replaced list before it is freed. Construction order matters, because later pieces take
 * references to earlier ones.
 */
#include "MainForm.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <optional>

#include "AppSettings.h"
#include "AttentionPanel.h"
#include "ChartPrinter.h"
#include "ConnectionChart.h"
#include "DecodedText.h"
#include "ExportForm.h"
#include "ExportForm2.h"
#include "FaultyLinePrompt.h"
#include "FilterBar.h"
#include "InputBlocker.h"
#include "JobRunner.h"
#include "LogDropTarget.h"
#include "LogFileDialog.h"
#include "LogFollower.h"
#include "LogLoader.h"
#include "LogPath.h"
#include "MainActions.h"
#include "NetworkChart.h"
#include "QtDates.h"
#include "QtLocale.h"
#include "RecentFilesMenu.h"
#include "RecordViews.h"
#include "SettingsDialog.h"
#include "SiteDayChart.h"
#include "SiteFinder.h"
#include "SiteTreeModel.h"
#include "SiteTreeView.h"
#include "ViewKeeper.h"
#include "model/SiteTree.h"

namespace kelvane {

// The workspace is built from locale_, so locale_ has to stay declared before it in the class.
// Nothing may load inside this constructor: SetLoading uses actions_ and recentFiles_, which are
// made late here, and that is why the start-up files wait for FormActivate.
TForm1::TForm1(QSettings& settings, QStringList startupFiles, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      startupFiles_(std::move(startupFiles)),
      locale_(LocaleFromQLocale(QLocale::system())),
      workspace_(locale_, ReadLogDateOrder(settings), Today()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kelvane " KELVANE_VERSION));
    setGeometry(270, 196, 790, 605);

    // Comes first because the lines below dereference chart_, chartTabs_ and attention_, which are
    // made in there.
    BuildViews();
    filterBar_ = new FilterBar(settings_, this);
    printer_ = new ChartPrinter(*chart_, *this);
    // Print and Save Chart As take the chart of the tab shown.
    connect(chartTabs_, &QTabWidget::currentChanged, printer_,
            [this] { printer_->SetChart(*static_cast<QCustomPlot*>(chartTabs_->currentWidget())); });
    // The text is handed over as a function, so it can describe the tab, row and zoom present when
    // it is called.
    printer_->SetPageText([this] { return PrintedPageText(); });
    jobs_ = new JobRunner(this);
    loader_ = new LogLoader(*jobs_, *this);
    inputBlocker_ = new InputBlocker(*this);
    connect(loader_, &LogLoader::loadingChanged, this, &TForm1::SetLoading);
    // SetLoading turns the blocker on for the length of a load, so a request to close made in that
    // time goes to the loader as a cancel.
    connect(inputBlocker_, &InputBlocker::closeRequested, loader_, &LogLoader::Cancel);
    follower_ = new LogFollower(
        settings_, workspace_, *jobs_, [this](const WorkspaceChange& change) { ShowFollowed(change); },
        *this);
    statusBar()->addPermanentWidget(attention_->StatusLabel());
    statusBar()->addPermanentWidget(follower_->StatusLabel());
    // Following decides what "now" is for the attention figures.
    connect(follower_->FollowAction(), &QAction::toggled, attention_, &AttentionPanel::Update);
    // Needs the filter bar, finder, follower and record views, whose actions and fields are placed
    // in the menus and bars. The recent files below in turn need the File menu made here.
    BuildCommands();

    // The report dialogs live as long as the window, and keep their options between showings.
    connReportDialog_ = new TFExport2(locale_, this);
    siteReportDialog_ = new TFExport(locale_, this);
    reportFileDialog_ = new QFileDialog(this);
    reportFileDialog_->setObjectName(QStringLiteral("SaveDialog1"));
    reportFileDialog_->setAcceptMode(QFileDialog::AcceptSave);
    reportFileDialog_->setFileMode(QFileDialog::AnyFile);
    // This dialog accepts the name of an existing file without asking about it.
    reportFileDialog_->setOption(QFileDialog::DontConfirmOverwrite, true);

    recentFiles_ = new RecentFilesMenu(settings_, actions_->FileMenu(), actions_->RecentAnchor(), this);
    connect(recentFiles_, &RecentFilesMenu::chosen, this, &TForm1::OpenRecentFile);
    // Dropped logs load as Open then Add would, and enter the recent files as those do.
    new LogDropTarget(
        *this, [this] { return loader_->IsLoading(); },
        [this](const QString& path, bool merge) {
            if (!LoadLog(path, merge)) return false;
            recentFiles_->Add(path);
            return true;
        });
    // The controls are filled before the period is shown, because with no sites loaded
    // ShowFilterPeriod takes the period from them.
    filterBar_->ReadSettings();
    ShowFilterPeriod();
    // Qt's restoreState can only place tool bars that already exist, so this runs after the menus
    // and bars are built. The geometry set at the top of the constructor stays when none was
    // stored.
    RestoreWindowState();
}

// The steps run while all members still exist: first the background jobs stop, then the tree lets
// go of the sites, then what is to be remembered is written, and last the settings are synced.
TForm1::~TForm1() {
    // No job outlives the workspace it reads; the tree's rows show names from the site list, which
    // goes before the window's widgets.
    jobs_->Shutdown();
    treeModel_->Clear();
    recentFiles_->Save();
    filterBar_->WriteSettings();
    // Repeated here because a window can be destroyed without ever getting a close event.
    SaveWindowState();
    settings_.sync();
}

// Runs before follower_ and printer_ exist. Callbacks set here may look at such members only when
// called, and must allow for null if they can be called early.
void TForm1::BuildViews() {
    // Tree above, chart below, split by the user.
    treeModel_ = new SiteTreeModel(this);
    siteTree_ = new SiteTreeView;
    siteTree_->setObjectName(QStringLiteral("tl"));
    siteTree_->setAccessibleName(QStringLiteral("Sites"));
    siteTree_->setModel(treeModel_);
    siteTree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    siteTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view skip measuring each row, which holds only as long as all rows have the same
    // height.
    siteTree_->setUniformRowHeights(true);
    siteTree_->setAllColumnsShowFocus(true);
    siteTree_->setSortingEnabled(true);
    siteTree_->sortByColumn(TreeRow::Alarms, Qt::DescendingOrder);
    siteTree_->header()->setSectionsMovable(true);
    siteTree_->header()->setStretchLastSection(false);

    chart_ = new ConnectionChart(locale_);
    chart_->setMinimumHeight(120);
    connect(chart_, &ConnectionChart::readoutChanged, this, &TForm1::SetStatusText);
    // The selection model comes from setModel above, so this connection must follow it. Setting a
    // model again would give the view a new selection model and leave this connection on the old
    // one.
    connect(siteTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ShowFocusedRow(current); });

    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setHandleWidth(5);
    siteFinder_ = new SiteFinder(*treeModel_, *siteTree_, *this);
    // What needs attention, in a tab beside the tree; a row chosen there shows its site.
    attention_ = new AttentionPanel(settings_, locale_, *treeModel_);
    // The list is asked for at each call instead of being passed once, since a load can replace
    // it. The network chart and the day map get theirs the same way.
    attention_->SetSource([this] { return workspace_.Sites(); });
    // follower_ is still null while the views are built, and that counts as not following.
    attention_->SetFollowing([this] { return follower_ && follower_->IsEnabled(); });
    connect(attention_, &AttentionPanel::siteChosen, this, [this](const TAlSite* site) { FocusSite(site); });
    splitter_->addWidget(attention_->TabsWith(*siteFinder_));
    // The site chart and the network overview share the lower pane as tabs.
    network_ = new NetworkChart(locale_);
    network_->SetSource([this] { return workspace_.Sites(); });
    connect(network_, &NetworkChart::readoutChanged, this, &TForm1::SetStatusText);
    connect(network_, &NetworkChart::dayChosen, this, &TForm1::ShowDay);
    chartTabs_ = new QTabWidget;
    chartTabs_->setObjectName(QStringLiteral("ChartTabs"));
    chartTabs_->addTab(chart_, QStringLiteral("&Site"));
    chartTabs_->addTab(network_, QStringLiteral("&Network"));
    // The sites by days, in the tree's order; a click on a cell shows that site's day.
    dayMap_ = new SiteDayChart(locale_, *treeModel_);
    dayMap_->SetSource([this] { return workspace_.Sites(); });
    connect(dayMap_, &SiteDayChart::readoutChanged, this, &TForm1::SetStatusText);
    connect(dayMap_, &SiteDayChart::siteDayChosen, this,
            [this](const TAlSite* site, TDateTime day) { FocusSite(site, day); });
    chartTabs_->addTab(dayMap_, QStringLiteral("Sites &by days"));
    records_ = new RecordViews(*this, settings_, locale_, *attention_, *siteTree_, *treeModel_, *dayMap_);
    splitter_->addWidget(chartTabs_);
    // Height gained when the window grows goes to the tree, while the chart pane keeps its own.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // 355 + 250 = 605, the window height set in the constructor. The bars take part of that, so
    // the splitter treats the two numbers as proportions of what is left.
    splitter_->setSizes({355, 250});
    setCentralWidget(splitter_);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusText_ = new QLabel;
    statusText_->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(statusText_, 1);
}

// The handlers capture only the window and read its members when a command is triggered, so they
// may use pieces made after this call, such as recentFiles_.
void TForm1::BuildCommands() {
    MainActions::Handlers handlers;
    handlers.open = [this] { ChooseAndLoad(false); };
    handlers.add = [this] { ChooseAndLoad(true); };
    handlers.siteReport = [this] { ExportSiteReport(); };
    handlers.connReport = [this] { ExportConnReport(); };
    handlers.print = [this] { PutChartOnPaper(&ChartPrinter::PrintClick); };
    handlers.saveChart = [this] { PutChartOnPaper(&ChartPrinter::SaveAsClick); };
    handlers.expandAll = [this] { ExpandOrCollapseAll(); };
    handlers.refresh = [this] { Refresh(); };
    handlers.focusField = [this](int field) { filterBar_->FocusField(field); };
    actions_ = std::make_unique<MainActions>(*this, std::move(handlers));
    // The braces fill MainActions::Others by position. Four of the entries after the filter bar
    // are plain actions beside the settings command, so two swapped ones would still compile and
    // show up under the wrong menu entry.
    actions_->BuildMenusAndBars(
        {*filterBar_, SettingsDialog::MakeCommand(settings_, *this, [this] { records_->SettingsChanged(); }),
         siteFinder_->FindAction(), follower_->FollowAction(), follower_->FaultyLinesAction(),
         records_->Panel().toggleViewAction()});
}

// The command is a pointer to a ChartPrinter method, so printing and saving share this
// preparation. The printer already holds the right chart, because the tab connection in the
// constructor passes it on at each change of tab. The site chart needs no update here, as it is
// redrawn whenever its row changes.
void TForm1::PutChartOnPaper(void (ChartPrinter::*command)()) {
    if (chartTabs_->currentWidget() == network_) network_->BringUpToDate();
    if (chartTabs_->currentWidget() == dayMap_) dayMap_->BringUpToDate();
    (printer_->*command)();
}

// Runs on both the start and the end of a load, so whatever is switched here must be switched back
// by the same call with false. The follower is paused because it works on the same workspace and
// job runner as the loader.
void TForm1::SetLoading(bool loading) {
    // While a command loads, no other command can start.
    actions_->SetEnabled(!loading);
    recentFiles_->SetEnabled(!loading);
    siteFinder_->SetBusy(loading);
    inputBlocker_->SetBlocking(loading);
    follower_->SetPaused(loading);
}

// The binary states are stored as Base64 text. RestoreWindowState decodes the same three keys in
// the same group, so a key changed here must change there too.
void TForm1::SaveWindowState() {
    settings_.beginGroup(QString::fromLatin1(settings::kWindowGroup));
    settings_.setValue(QStringLiteral("Geometry"), QString::fromLatin1(saveGeometry().toBase64()));
    settings_.setValue(QStringLiteral("State"), QString::fromLatin1(saveState().toBase64()));
    settings_.setValue(QStringLiteral("Splitter"), QString::fromLatin1(splitter_->saveState().toBase64()));
    settings_.endGroup();
}

// A missing key gives an empty string and so an empty array, and that part is skipped. On a first
// run the geometry from the constructor and the 355 to 250 split therefore stay.
void TForm1::RestoreWindowState() {
    settings_.beginGroup(QString::fromLatin1(settings::kWindowGroup));
    const auto stored = [this](const char* key) {
        return QByteArray::fromBase64(settings_.value(QLatin1String(key)).toString().toLatin1());
    };
    const QByteArray geometry = stored("Geometry");
    const QByteArray state = stored("State");
    const QByteArray split = stored("Splitter");
    // All three values are read before this, because their keys are relative to the open group.
    settings_.endGroup();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    if (!state.isEmpty()) restoreState(state);
    if (!split.isEmpty()) splitter_->restoreState(split);
}

void TForm1::closeEvent(QCloseEvent* event) {
    SaveWindowState();
    QMainWindow::closeEvent(event);
}

// The base class handles the event first, so the window has taken in its activation before any
// file loads. Both branches can lead to FormActivate for the same showing, and its flag lets only
// the first call through.
bool TForm1::event(QEvent* e) {
    const bool result = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate) {
        FormActivate();
    } else if (e->type() == QEvent::Show && firstActivation_) {
        // Without a window manager the window is never activated; the first showing stands in for it.
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    }
    return result;
}

void TForm1::FormActivate() {
    if (!firstActivation_) return;
    // Cleared before the loads, so another activation arriving during them returns at once. For
    // files a, b and c with b missing, a is opened, the note names b, and c is not tried.
    firstActivation_ = false;
    // The first file is opened and the others added, as Open and then Add would; a file that cannot
    // be read ends the start-up loads with a note instead of a box, since nobody asked for a dialog.
    for (qsizetype i = 0; i < startupFiles_.size(); ++i) {
        const QString& path = startupFiles_.at(i);
        if (!QFileInfo(path).isFile()) {
            SetStatusText(i == 0 ? QStringLiteral("%1 cannot be read; nothing was loaded").arg(path)
                                 : QStringLiteral("%1 cannot be read; it was not added").arg(path));
            return;
        }
        // A cancelled load also ends the sequence. Index 0 opens a new list and later ones add to
        // it.
        if (!LoadLog(path, i > 0)) return;
    }
}

void TForm1::SetStatusText(const QString& text) { statusText_->setText(text); }

// Empties each view that can hold pointers into the site list. ShowSites calls it while the
// replaced list is still alive, and fills the views again afterwards.
void TForm1::ForgetSelection() {
    treeModel_->Clear();
    chart_->ClearChart();
    chart_->replot();
    network_->ShowFigures(nullptr);
    dayMap_->Clear();
    attention_->Clear();
    SetStatusText(QString());
}

// The chart is emptied first, so a row that gives neither unit nor site leaves no earlier curve
// behind. The unit is tested before the site, so a unit's row shows its own alarms rather than the
// whole site's.
void TForm1::ShowFocusedRow(const QModelIndex& current) {
    chart_->ClearChart();
    const TAlSite* site = treeModel_->SiteOf(current);
    const TAlUnit* unit = treeModel_->UnitOf(current);
    if (unit) {
        SetStatusText(QString::number(unit->Number));
        chart_->PlotUnitAlarms(*unit);
    } else if (site) {
        SetStatusText(DecodedText(site->Name));
        chart_->PlotSite(*site);
    }
    if (current.isValid() && workspace_.Sites())
        chart_->SetTimeRange(workspace_.Sites()->Filter().start, workspace_.Sites()->Filter().EndExclusive());
    chart_->replot();
}

// Leaves the current row and chart alone if the site has no row even after the search is cleared,
// as when the filter left it out.
void TForm1::FocusSite(const TAlSite* site, TDateTime day) {
    QModelIndex row = treeModel_->IndexOf(site, nullptr);
    if (!row.isValid() && !treeModel_->Search().isEmpty()) {
        siteFinder_->Field()->clear();  // the search hid it
        row = treeModel_->IndexOf(site, nullptr);
    }
    if (!row.isValid()) return;
    // Changing the current row runs ShowFocusedRow through the signal, which sets the chart to the
    // whole filter period. The zoom to a day must therefore come after this.
    siteTree_->selectionModel()->setCurrentIndex(
        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    siteTree_->scrollTo(row);
    chartTabs_->setCurrentWidget(chart_);
    if (day != 0) {
        // TDateTime counts in days, so day + 1 is the following midnight: 45000 shows 45000 to
        // 45001.
        chart_->xAxis->setRange(ConnectionChart::ToAxis(day), ConnectionChart::ToAxis(day + 1));
        chart_->replot();
    }
}

// fileName is written only when the result is true; a cancelled dialog leaves it as it was.
bool TForm1::ChooseReportFile(QString& fileName) {
    if (reportFileDialog_->exec() != QDialog::Accepted || reportFileDialog_->selectedFiles().isEmpty())
        return false;
    fileName = reportFileDialog_->selectedFiles().first();
    reportFileDialog_->selectFile(fileName);  // the next report starts from this name
    return true;
}

void TForm1::ExportSiteReport() {
    QString fileName;
    if (ChooseReportFile(fileName)) siteReportDialog_->ShowExport(fileName, workspace_.Sites());
}

void TForm1::ExportConnReport() {
    QString fileName;
    if (ChooseReportFile(fileName)) connReportDialog_->ShowExport(fileName, workspace_.Sites());
}

// The loader calls begin to create the reading and present to put its result into the workspace
// and views. What they share lives in this method's locals, which is why both capture by reference
// and Run must be done with them before it returns. The stored filter is read once, so the rows
// built during reading and the controls shown afterwards agree.
bool TForm1::LoadLog(const QString& path, bool merge) {
    // Log dates are read as Settings says at the start of each load.
    workspace_.SetLogDates(locale_, ReadLogDateOrder(settings_), Today());
    const DateFilter stored = filterBar_->Stored();
    // Two forms of the path go along: the bytes that PathBytes makes of it, and UTF-8 text as the
    // log's name, which the printed page later shows.
    const std::string bytes = PathBytes(path);
    const std::string name = path.toStdString();
    const auto begin = [&](ReadHooks hooks) {
        std::unique_ptr<LogReading> reading = merge ? workspace_.BeginAdd(bytes, name, std::move(hooks))
                                                    : workspace_.BeginOpen(bytes, name, std::move(hooks));
        // A new list's rows are built where it is read, before the window takes it.
        if (reading->kind() == LogReading::Kind::Open) reading->BuildRowsFor(stored);
        return reading;
    };
    WorkspaceChange change;
    const auto present = [&](LogReading& reading) {
        // Kept outside the lambda because the follower and the status notes below need it after
        // the load.
        change = workspace_.Take(reading);
        if (!reading.Failure()) filterBar_->Show(stored);
        if (!change.listChanged) return;
        // A load that failed midway applies the controls' filter to what it kept, as Refresh does.
        const DateFilter filter = reading.Complete() ? stored : filterBar_->Shown();
        // Passing the built rows tells ShowSites that the filter is already in them. A null
        // pointer makes it apply the filter and build the rows itself, as happens for Add.
        ShowSites(change, filter, false, reading.RowsBuilt() ? &reading.Rows() : nullptr);
        // Releases the replaced list only now that ShowSites has taken the views off it.
        change.previous.reset();
    };
    const LoadOutcome outcome = loader_->Run(path, begin, present);
    // Done before the exits for cancel and failure, so the chart's period matches the list or the
    // controls whichever way the load ended.
    ShowFilterPeriod();
    if (outcome.cancelled) return false;
    // Thrown only after present has shown whatever part was kept, so the views already match the
    // workspace when the caller gets the exception.
    if (outcome.reading->Failure()) std::rethrow_exception(outcome.reading->Failure());
    follower_->LogsChanged(change.replaced);
    const QString fileName = QFileInfo(path).fileName();
    // At most one note is shown, the first that fits. After an ordinary load the status text stays
    // as the views left it.
    if (change.empty) {
        SetStatusText(QStringLiteral("%1 is empty; nothing was read").arg(fileName));
    } else if (change.shrank) {
        SetStatusText(
            QStringLiteral("%1 got shorter while it was read; what was read is kept").arg(fileName));
    } else if (outcome.askingStopped) {
        SetStatusText(FaultyLinePrompt::PassedOverText(outcome.passedOver, fileName));
    }
    return true;
}

void TForm1::ShowSites(const WorkspaceChange& change, const DateFilter& filter, bool keepView,
                       std::vector<TreeRow>* built) {
    // The view has to be recorded before anything below touches the rows, even when the list was
    // replaced and ForgetSelection empties the tree. Restore then works on the new rows.
    std::optional<ViewKeeper> keeper;
    if (keepView) keeper.emplace(*siteTree_, *treeModel_, *chart_);
    // Nothing may keep pointing into a list that was replaced; it goes once change does.
    if (change.replaced) ForgetSelection();
    const TAlSiteList* sites = workspace_.Sites();
    if (!built) workspace_.ApplyFilter(filter);
    if (!sites) {
        treeModel_->Clear();
    } else {
        // Rows built by the caller are moved out, so the caller must not use them again.
        treeModel_->SetRows(built ? std::move(*built) : BuildTreeRows(*sites), locale_);
    }
    if (keeper) {
        keeper->Restore();
    } else {
        // Columns are fitted only when the view is not being kept, so widths set by the user
        // survive each followed change.
        siteTree_->FitColumns();
    }
    // These two are only told that their source changed; PutChartOnPaper can force the update for
    // a tab that has waited.
    network_->SourceChanged();
    dayMap_->SourceChanged();
    attention_->Update();
    if (!keeper) ShowFilterPeriod();
}

void TForm1::ChooseAndLoad(bool merge) {
    QFileDialog dialog(this, merge ? QStringLiteral("Add") : QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    PrepareLogFileDialog(dialog, settings_,
                         recentFiles_->Paths().isEmpty()
                             ? QString()
                             : QFileInfo(recentFiles_->Paths().first()).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    RememberLogFileDialog(dialog, settings_);
    const QString path = dialog.selectedFiles().first();
    // The file enters the recent list only after a load that returned true, so a cancelled or
    // failed one leaves the list unchanged.
    if (LoadLog(path, merge)) recentFiles_->Add(path);
}

// Reads no file: the filter now in the controls is applied to the sites already loaded. The
// default-made change says that no new list came in.
void TForm1::Refresh() { ShowSites(WorkspaceChange{}, filterBar_->Shown(), false); }

void TForm1::ShowDay(TDateTime day) {
    // That day alone, Days kept, as if typed into Start and End before a Refresh.
    filterBar_->Show(DateFilter{day, day, filterBar_->Shown().days});
    // Refresh takes its filter from the controls, so the day must be in them first.
    Refresh();
}

// Prefers the filter last applied to the list over the controls, which the user may have edited
// without a Refresh yet.
void TForm1::ShowFilterPeriod() {
    const DateFilter period = workspace_.Sites() ? workspace_.Sites()->Filter() : filterBar_->Shown();
    chart_->ShowPeriod(period.start, period.EndExclusive());
}

void TForm1::ShowFollowed(const WorkspaceChange& change) {
    // Appended lines were taken into the list, or all logs were read again into a new one: the tree
    // and the chart show it as Refresh would, keeping what the user was looking at.
    ShowSites(change, filterBar_->Shown(), true);
}

// Counts top-level rows only and collapses when more than half are open. With 5 rows the limit is
// 5 / 2 = 2, so 3 open ones collapse and 2 expand; with 4 rows, 2 open ones still expand.
void TForm1::ExpandOrCollapseAll() {
    const int total = treeModel_->rowCount();
    int expanded = 0;
    for (int i = 0; i < total; ++i) {
        if (siteTree_->isExpanded(treeModel_->index(i, 0))) ++expanded;
    }
    if (expanded > total / 2) {
        siteTree_->collapseAll();
    } else {
        siteTree_->expandAll();
    }
}

// A recent file is added to the loaded logs, not opened in their place. A path that is now a
// folder counts as not found too.
void TForm1::OpenRecentFile(const QString& path) {
    if (QFileInfo(path).isFile()) {
        LoadLog(path, true);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Open"),
                    path + QStringLiteral("\r\nFile not found"), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("FileNotFound"));
    box.exec();
}

}  // namespace kelvane
