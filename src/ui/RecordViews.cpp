/*
 * Joins the record to the rest of the window. The constructor makes the keeper and the hidden
 * panel, hands the records to the attention figures and connects the signals: changed records go
 * to the attention panel, and each time that panel has shown its figures the record panel gets a
 * fresh subject for its site. Right-clicks in the tree, the two tables and the map are each
 * resolved to a site and end in OfferMenu. The menu's actions, like ShowSite, open the panel on a
 * RecordSubject copied from the figures.
 */
#include "RecordViews.h"

#include <QAbstractItemView>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>

#include "AttentionModels.h"
#include "AttentionPanel.h"
#include "DecodedText.h"
#include "RecordKeeper.h"
#include "RecordsPath.h"
#include "SiteDayChart.h"
#include "SiteTreeModel.h"
#include "SiteTreeView.h"
#include "model/SiteName.h"

namespace kelvane {

RecordViews::RecordViews(QMainWindow& window, QSettings& settings, const Locale& locale,
                         AttentionPanel& attention, SiteTreeView& tree, SiteTreeModel& treeModel,
                         SiteDayChart& map)
    : QObject(&window), settings_(settings), attention_(attention) {
    setObjectName(QStringLiteral("RecordViews"));
    keeper_ = new RecordKeeper(settings, this);
    panel_ = new RecordPanel(*keeper_, locale, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, panel_);
    panel_->hide();

    // The figures honour the record as it stands; the panel follows the figures of its site.
    attention_.SetRecords(&keeper_->Records());
    connect(keeper_, &RecordKeeper::recordsChanged, &attention_, &AttentionPanel::RecordsChanged);
    connect(&attention_, &AttentionPanel::shown, this, [this] {
        const RecordSubject& shown = panel_->Subject();
        if (shown.Empty()) return;
        for (const SiteAttention& site : attention_.Figures().Sites()) {
            // The sites are matched by name, as the panel holds no pointer to one.
            if (CompareSiteNames(site.site->Name, shown.site) == 0) {
                panel_->UpdateSubject(SubjectOf(*site.site, &site, attention_.Figures().Now()));
                return;
            }
        }
        // No site of that name is left: an empty subject makes the panel keep the record on show
        // but drop what could be acknowledged.
        panel_->UpdateSubject({});
    });
    // A file that cannot be used or written is said once in the status bar, as well as in the panel.
    connect(keeper_, &RecordKeeper::problemChanged, &window, [&window](const QString& problem) {
        if (!problem.isEmpty()) window.statusBar()->showMessage(problem, 15000);
    });

    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&tree, &QWidget::customContextMenuRequested, this, [this, &tree, &treeModel](const QPoint& pos) {
        // In an item view the position is relative to the viewport, so the viewport is what maps
        // it to the screen.
        OfferMenu(*tree.viewport(), pos, treeModel.SiteOf(tree.indexAt(pos)));
    });
    WatchTable(*attention.List());
    WatchTable(*attention.WorstTable());
    map.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&map, &QWidget::customContextMenuRequested, this, [this, &map](const QPoint& pos) {
        int row = 0;
        std::int64_t day = 0;
        // Outside the cells the site is null and no menu appears. The day is filled in by CellAt
        // but not needed here.
        OfferMenu(map, pos, map.CellAt(pos, row, day) ? map.Map().SiteAt(row) : nullptr);
    });
    // A problem met while the keeper was being made came before the connection above, so it has to
    // be shown from here.
    if (!keeper_->Problem().isEmpty()) window.statusBar()->showMessage(keeper_->Problem(), 15000);
}

RecordViews::~RecordViews() = default;

void RecordViews::WatchTable(QTableView& table) {
    table.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&table, &QWidget::customContextMenuRequested, this, [this, &table](const QPoint& pos) {
        const QModelIndex index = table.indexAt(pos);
        const TAlSite* site = nullptr;
        // The model is looked at on each click, and its type decides how a row becomes a site.
        // With any other model the site stays null.
        if (auto* list = qobject_cast<AttentionListModel*>(table.model())) {
            site = list->SiteOf(index);
        } else if (auto* worst = qobject_cast<WorstSitesModel*>(table.model())) {
            site = worst->SiteOf(index);
        }
        OfferMenu(*table.viewport(), pos, site);
    });
}

void RecordViews::SettingsChanged() {
    // "Overdue after" may have changed as well as the file: the figures are computed again.
    if (keeper_->File() != RecordsFile(settings_)) keeper_->Open();
    attention_.Update();
}

RecordSubject RecordViews::SubjectFor(const TAlSite& site) const {
    // SubjectOf accepts null figures, so a site without any still gets a subject.
    return SubjectOf(site, attention_.Figures().Find(&site), attention_.Figures().Now());
}

void RecordViews::ShowSite(const TAlSite& site, RecordPanel::Intent intent) {
    panel_->ShowSubject(SubjectFor(site), intent);
}

// The menu deletes itself when closed, so the caller should pop it up and not keep the pointer.
// Its actions carry the subject as it was when the menu was built.
QMenu* RecordViews::MenuFor(const TAlSite& site, QWidget& parent) {
    auto* menu = new QMenu(&parent);
    menu->setObjectName(QStringLiteral("RecordMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString name = DecodedText(site.Name);
    const RecordSubject subject = SubjectFor(site);
    const auto add = [&](const char* objectName, const QString& caption, RecordPanel::Intent intent) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(objectName));
        // The site may go with the list before the menu is used: its name is what the panel keeps.
        connect(action, &QAction::triggered, this,
                [this, subject, intent] { panel_->ShowSubject(subject, intent); });
        return action;
    };
    add("RecordShow", QStringLiteral("&Record of %1").arg(name), RecordPanel::Intent::View);
    add("RecordNote", QStringLiteral("Add &Note..."), RecordPanel::Intent::Note)
        ->setEnabled(keeper_->CanChange());
    // Needs something to acknowledge as well as a file that can be changed.
    add("RecordAcknowledge", QStringLiteral("Ac&knowledge..."), RecordPanel::Intent::Acknowledge)
        ->setEnabled(keeper_->CanChange() && (subject.overdue || !subject.newCodes.empty()));
    add("RecordSuspend", QStringLiteral("&Suspend..."), RecordPanel::Intent::Suspend)
        ->setEnabled(keeper_->CanChange());
    if (keeper_->CanUndo()) {
        menu->addSeparator();
        QAction* undo = menu->addAction(QStringLiteral("&Undo the %1").arg(keeper_->UndoText()));
        undo->setObjectName(QStringLiteral("RecordUndoMenu"));
        connect(undo, &QAction::triggered, panel_, &RecordPanel::UndoLast);
    }
    return menu;
}

void RecordViews::OfferMenu(QWidget& view, const QPoint& pos, const TAlSite* site) {
    if (!site) return;
    // popup returns at once while the menu stays open, which is why the menu lives on the heap and
    // its actions capture copies.
    MenuFor(*site, view)->popup(view.mapToGlobal(pos));
}

}  // namespace kelvane
