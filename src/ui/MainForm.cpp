#include "MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include "AppSettings.h"
#include "ChartPrinter.h"
#include "ConnectionChart.h"
#include "ExportForm.h"
#include "ExportForm2.h"
#include "FaultyLinePrompt.h"
#include "FilterBar.h"
#include "InputBlocker.h"
#include "LogDropTarget.h"
#include "LogFollower.h"
#include "LogLoader.h"
#include "NetworkChart.h"
#include "QtLocale.h"
#include "RecentFilesMenu.h"
#include "SettingsDialog.h"
#include "SiteFinder.h"
#include "SiteTreeModel.h"
#include "SiteTreeView.h"
#include "UiText.h"
#include "ViewKeeper.h"
#include "model/SiteTree.h"

namespace kelvane {

namespace {

QAction* MakeAction(QObject* owner, const char* name, const QString& caption, const QString& hint) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(QString());
    return action;
}

}  // namespace

TForm1::TForm1(QSettings& settings, QStringList startupFiles, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      startupFiles_(std::move(startupFiles)),
      locale_(LocaleFromQLocale(QLocale::system())) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kelvane " KELVANE_VERSION));
    setGeometry(270, 196, 790, 605);

    BuildViews();
    filterBar_ = new FilterBar(settings_, this);
    printer_ = new ChartPrinter(*chart_, *this);
    // Print and Save Chart As take the chart of the tab shown.
    connect(chartTabs_, &QTabWidget::currentChanged, printer_,
            [this] { printer_->SetChart(*static_cast<QCustomPlot*>(chartTabs_->currentWidget())); });
    loader_ = new LogLoader(locale_, settings_, *this);
    inputBlocker_ = new InputBlocker(*this);
    connect(loader_, &LogLoader::loadingChanged, this, &TForm1::SetLoading);
    connect(inputBlocker_, &InputBlocker::closeRequested, loader_, &LogLoader::Cancel);
    follower_ =
        new LogFollower(settings_, locale_,
                        {[this] { return siteList_.get(); },
                         [this](std::unique_ptr<TAlSiteList> list) { ShowFollowed(std::move(list)); }},
                        *this);
    statusBar()->addPermanentWidget(follower_->StatusLabel());
    BuildActions();
    BuildMenusAndBars();

    // The report dialogs live as long as the window, and keep their options between showings.
    connReportDialog_ = new TFExport2(locale_, this);
    siteReportDialog_ = new TFExport(locale_, this);
    reportFileDialog_ = new QFileDialog(this);
    reportFileDialog_->setObjectName(QStringLiteral("SaveDialog1"));
    reportFileDialog_->setAcceptMode(QFileDialog::AcceptSave);
    reportFileDialog_->setFileMode(QFileDialog::AnyFile);
    reportFileDialog_->setOption(QFileDialog::DontConfirmOverwrite, true);

    recentFiles_ = new RecentFilesMenu(settings_, *fileMenu_, *recentAnchor_, this);
    connect(recentFiles_, &RecentFilesMenu::chosen, this, &TForm1::OpenRecentFile);
    // Dropped logs load as Open then Add would, and enter the recent files as those do.
    new LogDropTarget(
        *this, [this] { return loader_->IsLoading(); },
        [this](const QString& path, bool merge) {
            if (!LoadLog(path, merge)) return false;
            recentFiles_->Add(path);
            return true;
        });
    filterBar_->ReadSettings();
    ShowFilterPeriod();
    RestoreWindowState();
}

TForm1::~TForm1() {
    // The tree's rows show names from the site list, which goes before the window's widgets.
    treeModel_->Clear();
    recentFiles_->Save();
    filterBar_->WriteSettings();
    SaveWindowState();
    settings_.sync();
}

void TForm1::BuildViews() {
    // Tree above, chart below, split by the user.
    treeModel_ = new SiteTreeModel(this);
    siteTree_ = new SiteTreeView;
    siteTree_->setObjectName(QStringLiteral("tl"));
    siteTree_->setAccessibleName(QStringLiteral("Sites"));
    siteTree_->setModel(treeModel_);
    siteTree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    siteTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    siteTree_->setUniformRowHeights(true);
    siteTree_->setAllColumnsShowFocus(true);
    siteTree_->setSortingEnabled(true);
    siteTree_->sortByColumn(TreeRow::Alarms, Qt::DescendingOrder);
    siteTree_->header()->setSectionsMovable(true);
    siteTree_->header()->setStretchLastSection(false);

    chart_ = new ConnectionChart(locale_);
    chart_->setMinimumHeight(120);
    connect(chart_, &ConnectionChart::readoutChanged, this, &TForm1::SetStatusText);
    connect(siteTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ShowFocusedRow(current); });

    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setHandleWidth(5);
    siteFinder_ = new SiteFinder(*treeModel_, *siteTree_, *this);
    splitter_->addWidget(siteFinder_);
    // The site chart and the network overview share the lower pane as tabs.
    network_ = new NetworkChart(locale_);
    connect(network_, &NetworkChart::readoutChanged, this, &TForm1::SetStatusText);
    connect(network_, &NetworkChart::dayChosen, this, &TForm1::ShowDay);
    chartTabs_ = new QTabWidget;
    chartTabs_->setObjectName(QStringLiteral("ChartTabs"));
    chartTabs_->addTab(chart_, QStringLiteral("&Site"));
    chartTabs_->addTab(network_, QStringLiteral("&Network"));
    splitter_->addWidget(chartTabs_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setSizes({355, 250});
    setCentralWidget(splitter_);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusText_ = new QLabel;
    statusText_->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(statusText_, 1);
}

void TForm1::BuildActions() {
    openAction_ = MakeAction(this, "dxFileOpen", QStringLiteral("&Open..."), QStringLiteral("Open"));
    openAction_->setShortcut(QKeySequence::Open);
    connect(openAction_, &QAction::triggered, this, [this] { ChooseAndLoad(false); });

    addAction_ = MakeAction(this, "dxFileAdd", QStringLiteral("&Add..."), QStringLiteral("Add"));
    connect(addAction_, &QAction::triggered, this, [this] { ChooseAndLoad(true); });

    siteReportAction_ = MakeAction(this, "dxExport", QStringLiteral("Export"), QStringLiteral("Export"));
    connect(siteReportAction_, &QAction::triggered, this, &TForm1::ExportSiteReport);
    connReportAction_ = MakeAction(this, "FileExport2", QStringLiteral("Export2"), QStringLiteral("Export2"));
    connect(connReportAction_, &QAction::triggered, this, &TForm1::ExportConnReport);
    printAction_ = MakeAction(this, "dxBarPrint", QStringLiteral("Print..."), QStringLiteral("Print"));
    printAction_->setShortcut(QKeySequence::Print);
    connect(printAction_, &QAction::triggered, printer_, &ChartPrinter::PrintClick);
    saveChartAction_ = MakeAction(this, "SaveChartAs", QStringLiteral("Save C&hart As..."),
                                  QStringLiteral("Save the chart as a PNG image or a PDF file"));
    connect(saveChartAction_, &QAction::triggered, printer_, &ChartPrinter::SaveAsClick);

    exitAction_ = MakeAction(this, "dxFileExit", QStringLiteral("Exit"), QStringLiteral("Exit"));
    exitAction_->setShortcut(QKeySequence::Quit);
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);

    expandAllAction_ = MakeAction(this, "dxExpandAll", QStringLiteral("Expand/&Collapse"),
                                  QStringLiteral("Expand/Collapse"));
    connect(expandAllAction_, &QAction::triggered, this, &TForm1::ExpandOrCollapseAll);

    refreshAction_ = MakeAction(this, "dxRefresh", QStringLiteral("&Refresh"), QStringLiteral("Refresh"));
    // F5 everywhere, besides the platform's own Refresh key where that is another one.
    QList<QKeySequence> refreshKeys = QKeySequence::keyBindings(QKeySequence::Refresh);
    if (!refreshKeys.contains(QKeySequence(Qt::Key_F5))) refreshKeys.append(QKeySequence(Qt::Key_F5));
    refreshAction_->setShortcuts(refreshKeys);
    connect(refreshAction_, &QAction::triggered, this, &TForm1::Refresh);

    commands_ = {openAction_,  addAction_,  siteReportAction_, connReportAction_,
                 printAction_, exitAction_, expandAllAction_,  refreshAction_};
    for (QAction* action : commands_) {
        action->setWhatsThis(action->toolTip());
        addAction(action);  // shortcuts work whichever bar is hidden
    }
    commands_.append(saveChartAction_);
}

void TForm1::BuildMenusAndBars() {
    auto* fileBar = addToolBar(QStringLiteral("FileOpsBar"));
    fileBar->setObjectName(QStringLiteral("FileOpsBar"));
    fileBar->addAction(openAction_);
    fileBar->addAction(addAction_);
    fileBar->addAction(printAction_);

    auto* viewBar = addToolBar(QStringLiteral("ViewBar"));
    viewBar->setObjectName(QStringLiteral("ViewBar"));
    viewBar->addAction(expandAllAction_);
    filterBar_->AddTo(*viewBar);
    viewBar->addAction(refreshAction_);

    auto* exitBar = addToolBar(QStringLiteral("ExitBar"));
    exitBar->setObjectName(QStringLiteral("ExitBar"));
    exitBar->addAction(exitAction_);

    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu_->setObjectName(QStringLiteral("FileMenu"));
    fileMenu_->addAction(openAction_);
    fileMenu_->addAction(addAction_);
    recentAnchor_ = fileMenu_->addSeparator();
    recentAnchor_->setObjectName(QStringLiteral("dxMRU"));
    fileMenu_->addAction(siteReportAction_);
    fileMenu_->addAction(connReportAction_);
    fileMenu_->addAction(printAction_);
    fileMenu_->addAction(saveChartAction_);
    fileMenu_->addSeparator();
    QAction* settingsAction = SettingsDialog::MakeCommand(settings_, *this);
    fileMenu_->addAction(settingsAction);
    commands_.append(settingsAction);  // not while a load runs, like every command
    fileMenu_->addSeparator();
    fileMenu_->addAction(exitAction_);

    auto* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    viewMenu->setObjectName(QStringLiteral("ViewMenu"));
    viewMenu->addAction(expandAllAction_);
    viewMenu->addAction(siteFinder_->FindAction());
    viewMenu->addSeparator();
    // The menu's Start, End and Days entries lead to the fields on the bar.
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
    } fields[] = {{"dxFilterStartItem", "&Start", "Filter Start Date"},
                  {"dxFilterEndItem", "&End", "End"},
                  {"dxViewDaysItem", "&Days", "Days"}};
    for (int i = 0; i < 3; ++i) {
        QAction* item = viewMenu->addAction(QString::fromLatin1(fields[i].caption), this,
                                            [this, i] { filterBar_->FocusField(i); });
        item->setObjectName(QString::fromLatin1(fields[i].name));
        item->setToolTip(QString::fromLatin1(fields[i].hint));
        commands_.append(item);
    }
    viewMenu->addAction(refreshAction_);
    viewMenu->addSeparator();
    viewMenu->addAction(follower_->FollowAction());
    viewMenu->addAction(follower_->FaultyLinesAction());
    for (QMenu* menu : {fileMenu_, viewMenu}) menu->setToolTipsVisible(true);
}

void TForm1::SetLoading(bool loading) {
    // While a command loads, no other command can start.
    for (QAction* action : commands_) action->setEnabled(!loading);
    recentFiles_->SetEnabled(!loading);
    siteFinder_->SetBusy(loading);
    inputBlocker_->SetBlocking(loading);
    follower_->SetPaused(loading);
}

void TForm1::SaveWindowState() {
    settings_.beginGroup(QString::fromLatin1(settings::kWindowGroup));
    settings_.setValue(QStringLiteral("Geometry"), QString::fromLatin1(saveGeometry().toBase64()));
    settings_.setValue(QStringLiteral("State"), QString::fromLatin1(saveState().toBase64()));
    settings_.setValue(QStringLiteral("Splitter"), QString::fromLatin1(splitter_->saveState().toBase64()));
    settings_.endGroup();
}

void TForm1::RestoreWindowState() {
    settings_.beginGroup(QString::fromLatin1(settings::kWindowGroup));
    const auto stored = [this](const char* key) {
        return QByteArray::fromBase64(settings_.value(QLatin1String(key)).toString().toLatin1());
    };
    const QByteArray geometry = stored("Geometry");
    const QByteArray state = stored("State");
    const QByteArray split = stored("Splitter");
    settings_.endGroup();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    if (!state.isEmpty()) restoreState(state);
    if (!split.isEmpty()) splitter_->restoreState(split);
}

void TForm1::closeEvent(QCloseEvent* event) {
    SaveWindowState();
    QMainWindow::closeEvent(event);
}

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
        if (!LoadLog(path, i > 0)) return;
    }
}

void TForm1::SetStatusText(const QString& text) { statusText_->setText(text); }

void TForm1::ForgetSelection() {
    treeModel_->Clear();
    chart_->ClearChart();
    chart_->replot();
    network_->ShowFigures(nullptr);
    SetStatusText(QString());
}

void TForm1::ShowFocusedRow(const QModelIndex& current) {
    chart_->ClearChart();
    auto* site = static_cast<TAlSite*>(current.data(SiteTreeModel::SiteRole).value<void*>());
    auto* unit = static_cast<TAlUnit*>(current.data(SiteTreeModel::UnitRole).value<void*>());
    if (unit) {
        SetStatusText(QString::number(unit->Number));
        chart_->PlotUnitAlarms(*unit);
    } else if (site) {
        SetStatusText(ShowText(site->Name));
        chart_->PlotSite(*site);
    }
    if (current.isValid() && siteList_)
        chart_->SetTimeRange(siteList_->Filter().start, siteList_->Filter().EndExclusive());
    chart_->replot();
}

bool TForm1::ChooseReportFile(QString& fileName) {
    if (reportFileDialog_->exec() != QDialog::Accepted || reportFileDialog_->selectedFiles().isEmpty())
        return false;
    fileName = reportFileDialog_->selectedFiles().first();
    reportFileDialog_->selectFile(fileName);  // the next report starts from this name
    return true;
}

void TForm1::ExportSiteReport() {
    QString fileName;
    if (ChooseReportFile(fileName)) siteReportDialog_->ShowExport(fileName, siteList_.get());
}

void TForm1::ExportConnReport() {
    QString fileName;
    if (ChooseReportFile(fileName)) connReportDialog_->ShowExport(fileName, siteList_.get());
}

bool TForm1::LoadLog(const QString& path, bool merge) {
    const bool empty = QFileInfo(path).isFile() && QFileInfo(path).size() == 0;
    TAlSiteList* mergeInto = merge ? siteList_.get() : nullptr;
    const DateFilter stored = filterBar_->Stored();
    const DateFilter shown = filterBar_->Shown();
    // A load that fails part way applies the controls' filter to what it kept, as Refresh does.
    const auto filter = [stored, shown](TAlSiteList& sites, bool complete) {
        FilterBar::Apply(sites, complete ? stored : shown);
    };
    const auto present = [this, stored](LoadResult& result) {
        if (result.replacement) {
            // Nothing may keep pointing into the list about to go.
            ForgetSelection();
            siteList_ = std::move(result.replacement);
        }
        if (!result.failure) filterBar_->Show(stored);
        if (result.rebuilt) {
            treeModel_->SetRows(std::move(result.rows), locale_);
            siteTree_->FitColumns();
            network_->ShowFigures(siteList_.get());
        }
    };
    const LoadResult result = loader_->Run(path, mergeInto, filter, present);
    ShowFilterPeriod();
    if (result.cancelled) return false;
    if (result.failure) std::rethrow_exception(result.failure);
    follower_->Loaded(path, result.follow, merge);
    const QString name = QFileInfo(path).fileName();
    if (empty) {
        SetStatusText(QStringLiteral("%1 is empty; nothing was read").arg(name));
    } else if (result.shrank) {
        SetStatusText(QStringLiteral("%1 got shorter while it was read; what was read is kept").arg(name));
    } else if (result.askingStopped) {
        SetStatusText(FaultyLinePrompt::PassedOverText(result.passedOver, name));
    }
    return true;
}

void TForm1::ApplyFilterToSites() {
    if (siteList_) FilterBar::Apply(*siteList_, filterBar_->Shown());
}

void TForm1::RebuildTree() {
    if (!siteList_) {
        treeModel_->Clear();
        return;
    }
    treeModel_->SetRows(BuildTreeRows(*siteList_), locale_);
    siteTree_->FitColumns();
}

void TForm1::ChooseAndLoad(bool merge) {
    QFileDialog dialog(this, merge ? QStringLiteral("Add") : QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!recentFiles_->Paths().isEmpty())
        dialog.setDirectory(QFileInfo(recentFiles_->Paths().first()).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    if (LoadLog(path, merge)) recentFiles_->Add(path);
}

void TForm1::Refresh() {
    ApplyFilterToSites();
    RebuildTree();
    network_->ShowFigures(siteList_.get());
    ShowFilterPeriod();
}

void TForm1::ShowDay(TDateTime day) {
    // That day alone, Days kept, as if typed into Start and End before a Refresh.
    filterBar_->Show(DateFilter{day, day, filterBar_->Shown().days});
    Refresh();
}

void TForm1::ShowFilterPeriod() {
    const DateFilter period = siteList_ ? siteList_->Filter() : filterBar_->Shown();
    chart_->ShowPeriod(period.start, period.EndExclusive());
}

void TForm1::ShowFollowed(std::unique_ptr<TAlSiteList> replacement) {
    // Appended lines were taken into the list, or all logs were read again into a new one: the tree
    // and the chart show it as Refresh would, keeping what the user was looking at.
    ViewKeeper keeper(*siteTree_, *chart_);
    if (replacement) {
        ForgetSelection();
        siteList_ = std::move(replacement);
    }
    ApplyFilterToSites();
    treeModel_->SetRows(BuildTreeRows(*siteList_), locale_);
    keeper.Restore();
    network_->ShowFigures(siteList_.get());
}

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
