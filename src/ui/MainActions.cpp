/*
 * Creates the main window's commands and lays them out on its menus and tool bars. The constructor
 * makes the actions and ties them to the handlers it is given; BuildMenusAndBars then places them
 * together with actions made elsewhere. Both fill commands_, the list SetEnabled switches, so
 * being in that list, not in a menu, decides whether an action is switched off with the others.
 */
#include "MainActions.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

#include "FilterBar.h"

namespace kelvane {

namespace {

// The owner becomes the action's parent and deletes it; the object name lets findChild reach it
// whatever its caption.
QAction* MakeAction(QObject* owner, const char* name, const QString& caption, const QString& hint) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(QString());
    return action;
}

// Runs handler when action is triggered.
void OnTriggered(QAction* action, QObject* context, const std::function<void()>& handler) {
    // The handler is copied into the connection, so it does not depend on the reference passed in;
    // the connection ends when context is destroyed.
    QObject::connect(action, &QAction::triggered, context, [handler] { handler(); });
}

}  // namespace

MainActions::MainActions(QMainWindow& window, Handlers handlers)
    : window_(window), handlers_(std::move(handlers)) {
    QMainWindow* w = &window_;
    openAction_ = MakeAction(w, "dxFileOpen", QStringLiteral("&Open..."), QStringLiteral("Open"));
    openAction_->setShortcut(QKeySequence::Open);
    OnTriggered(openAction_, w, handlers_.open);

    addAction_ = MakeAction(w, "dxFileAdd", QStringLiteral("&Add..."), QStringLiteral("Add"));
    OnTriggered(addAction_, w, handlers_.add);

    siteReportAction_ = MakeAction(w, "dxExport", QStringLiteral("Export"), QStringLiteral("Export"));
    OnTriggered(siteReportAction_, w, handlers_.siteReport);
    connReportAction_ = MakeAction(w, "FileExport2", QStringLiteral("Export2"), QStringLiteral("Export2"));
    OnTriggered(connReportAction_, w, handlers_.connReport);
    printAction_ = MakeAction(w, "dxBarPrint", QStringLiteral("Print..."), QStringLiteral("Print"));
    printAction_->setShortcut(QKeySequence::Print);
    OnTriggered(printAction_, w, handlers_.print);
    saveChartAction_ = MakeAction(w, "SaveChartAs", QStringLiteral("Save C&hart As..."),
                                  QStringLiteral("Save the chart as a PNG image or a PDF file"));
    OnTriggered(saveChartAction_, w, handlers_.saveChart);

    exitAction_ = MakeAction(w, "dxFileExit", QStringLiteral("Exit"), QStringLiteral("Exit"));
    exitAction_->setShortcut(QKeySequence::Quit);
    // Goes to the window's own close, so that its close event can still refuse.
    QObject::connect(exitAction_, &QAction::triggered, w, &QWidget::close);

    expandAllAction_ =
        MakeAction(w, "dxExpandAll", QStringLiteral("Expand/&Collapse"), QStringLiteral("Expand/Collapse"));
    OnTriggered(expandAllAction_, w, handlers_.expandAll);

    refreshAction_ = MakeAction(w, "dxRefresh", QStringLiteral("&Refresh"), QStringLiteral("Refresh"));
    // F5 everywhere, besides the platform's own Refresh key where that is another one.
    QList<QKeySequence> refreshKeys = QKeySequence::keyBindings(QKeySequence::Refresh);
    // A list of Ctrl+R alone becomes Ctrl+R and F5; one that has F5 already is left as it is.
    if (!refreshKeys.contains(QKeySequence(Qt::Key_F5))) refreshKeys.append(QKeySequence(Qt::Key_F5));
    refreshAction_->setShortcuts(refreshKeys);
    OnTriggered(refreshAction_, w, handlers_.refresh);

    commands_ = {openAction_,  addAction_,  siteReportAction_, connReportAction_,
                 printAction_, exitAction_, expandAllAction_,  refreshAction_};
    for (QAction* action : commands_) {
        action->setWhatsThis(action->toolTip());
        window_.addAction(action);  // shortcuts work whichever bar is hidden
    }
    // Appended after the loop: it is switched with the others but not added to the window itself,
    // which it does not need, having no shortcut.
    commands_.append(saveChartAction_);
}

// To be called once: a second call would add another set of bars and menus and list actions twice
// in commands_.
void MainActions::BuildMenusAndBars(const Others& others) {
    auto* fileBar = window_.addToolBar(QStringLiteral("FileOpsBar"));
    // QMainWindow's saveState and restoreState know a tool bar by its object name, so a changed
    // name loses the bar's stored place.
    fileBar->setObjectName(QStringLiteral("FileOpsBar"));
    fileBar->addAction(openAction_);
    fileBar->addAction(addAction_);
    fileBar->addAction(printAction_);

    auto* viewBar = window_.addToolBar(QStringLiteral("ViewBar"));
    viewBar->setObjectName(QStringLiteral("ViewBar"));
    viewBar->addAction(expandAllAction_);
    others.filterBar.AddTo(*viewBar);
    viewBar->addAction(refreshAction_);

    auto* exitBar = window_.addToolBar(QStringLiteral("ExitBar"));
    exitBar->setObjectName(QStringLiteral("ExitBar"));
    exitBar->addAction(exitAction_);

    window_.menuBar()->setObjectName(QStringLiteral("MainMenu"));
    fileMenu_ = window_.menuBar()->addMenu(QStringLiteral("&File"));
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
    fileMenu_->addAction(others.settings);
    commands_.append(others.settings);  // not while a load runs, like every command
    fileMenu_->addSeparator();
    fileMenu_->addAction(exitAction_);

    auto* viewMenu = window_.menuBar()->addMenu(QStringLiteral("&View"));
    viewMenu->setObjectName(QStringLiteral("ViewMenu"));
    viewMenu->addAction(expandAllAction_);
    // Find is not put in commands_, so SetEnabled leaves it alone; the same goes for follow,
    // faultyLines and record below.
    viewMenu->addAction(others.find);
    viewMenu->addSeparator();
    // The menu's Start, End and Days entries lead to the fields on the bar.
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
    } fields[] = {{"dxFilterStartItem", "&Start", "Filter Start Date"},
                  {"dxFilterEndItem", "&End", "End"},
                  {"dxViewDaysItem", "&Days", "Days"}};
    // The index is what focusField receives: 0 for Start, 1 for End, 2 for Days, so reordering
    // fields changes which field an entry leads to. It is captured by value, as i is gone when the
    // entry is chosen.
    for (int i = 0; i < 3; ++i) {
        QAction* item = viewMenu->addAction(QString::fromLatin1(fields[i].caption), &window_,
                                            [focus = handlers_.focusField, i] { focus(i); });
        item->setObjectName(QString::fromLatin1(fields[i].name));
        item->setToolTip(QString::fromLatin1(fields[i].hint));
        commands_.append(item);
    }
    viewMenu->addAction(refreshAction_);
    viewMenu->addSeparator();
    viewMenu->addAction(others.follow);
    viewMenu->addAction(others.faultyLines);
    viewMenu->addAction(others.record);
    // Qt menus do not show their actions' tooltips unless told to.
    for (QMenu* menu : {fileMenu_, viewMenu}) menu->setToolTipsVisible(true);
}

// Sets each state outright instead of restoring an earlier one. A disabled action does not answer
// its shortcut either, so keys such as F5 are covered too.
void MainActions::SetEnabled(bool enabled) {
    for (QAction* action : commands_) action->setEnabled(enabled);
}

}  // namespace kelvane
