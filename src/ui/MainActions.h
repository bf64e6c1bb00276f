#pragma once

#include <QList>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace kelvane {

class FilterBar;

// The main window's commands: their actions, shortcuts and hints, and the File and View menus and the
// tool bars that hold them. The window says what each command does; the actions belong to the window.
class MainActions {
public:
    // What the commands do.
    struct Handlers {
        std::function<void()> open;
        std::function<void()> add;
        std::function<void()> siteReport;  // "Export": the site report
        std::function<void()> connReport;  // "Export2": the connection report
        std::function<void()> print;
        std::function<void()> saveChart;
        std::function<void()> expandAll;
        std::function<void()> refresh;
        std::function<void(int field)> focusField;  // the filter bar's Start (0), End (1) or Days (2)
    };
    // The commands of the window's other pieces, placed in the menus beside the window's own.
    struct Others {
        FilterBar& filterBar;  // its fields go on the View bar
        QAction* settings;     // File > Settings
        QAction* find;         // View > Find
        QAction* follow;       // View > Follow Logs
        QAction* faultyLines;  // View > Faulty Lines
        QAction* record;       // View > Record (the operator's record panel)
    };

    // Makes the actions and adds them to window, so that their shortcuts work whichever bar is hidden.
    MainActions(QMainWindow& window, Handlers handlers);

    // Builds the tool bars and the menus of window.
    void BuildMenusAndBars(const Others& others);
    // The File menu, and the separator before which the recent files are listed.
    QMenu& FileMenu() const { return *fileMenu_; }
    QAction& RecentAnchor() const { return *recentAnchor_; }
    // Switches every command that may not start while a load runs on or off.
    void SetEnabled(bool enabled);

private:
    QMainWindow& window_;
    Handlers handlers_;
    QMenu* fileMenu_ = nullptr;
    QAction* recentAnchor_ = nullptr;  // recent entries are inserted before this

    QAction* openAction_ = nullptr;
    QAction* addAction_ = nullptr;
    QAction* siteReportAction_ = nullptr;
    QAction* connReportAction_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* saveChartAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* expandAllAction_ = nullptr;
    QAction* refreshAction_ = nullptr;
    QList<QAction*> commands_;  // every command that may not start while a load runs
};

}  // namespace kelvane
