#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QTreeView;

namespace kelvane {

class SiteTreeModel;
class TAlSite;
class TAlUnit;

// The site tree's pane: a "Find a site" field with the count of sites shown above the tree. What is
// typed narrows the tree to the sites whose name contains it, in any case; Ctrl+F (the window's Find
// key) comes to the field, Esc clears it, Enter or Down goes to the rows found. The reports and the
// chart are not narrowed.
//
// A focused row that a search hides leaves the tree without a focused row while the chart goes on
// showing it, as after a Refresh; when a later search shows that row again and no other row was
// focused meanwhile, it is focused again.
class SiteFinder : public QWidget {
    Q_OBJECT
public:
    // Puts tree below the field; window receives the Find command, so its key works anywhere in it.
    SiteFinder(SiteTreeModel& model, QTreeView& tree, QWidget& window);

    // The field typed into.
    QLineEdit* Field() const { return field_; }
    // The command that moves the keyboard focus to the field (Ctrl+F).
    QAction* FindAction() const { return findAction_; }
    // While busy (a load runs) neither the field nor the Find command take input.
    void SetBusy(bool busy);
    // "12 of 2,000 sites" while searching, "2,000 sites" otherwise.
    QString CountText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search(const QString& text);
    void ShowCount();
    void GoToRows();
    void CurrentChanged();

    SiteTreeModel& model_;
    QTreeView& tree_;
    QLineEdit* field_ = nullptr;
    QLabel* count_ = nullptr;
    QAction* findAction_ = nullptr;
    // The focused row a search hid, to focus again when it is shown (null: none).
    const TAlSite* hiddenSite_ = nullptr;
    const TAlUnit* hiddenUnit_ = nullptr;
    bool searching_ = false;  // the focus changes during a search are the search's own
};

}  // namespace kelvane
