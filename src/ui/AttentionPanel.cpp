/*
 * Builds the attention panel and keeps its two tables, the marks on the site tree, the status
 * label and the tab's title in step. Update fetches the sites from source_, computes a fresh
 * Attention and calls Show, which combines it with the operator's records and pushes the outcome
 * to those places; Clear takes the same way with an empty Attention. A timer repeats Update while
 * following_ answers true. source_, following_ and records_ may each be unset, and the code tests
 * them before use.
 */
#include "AttentionPanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <unordered_map>

#include "AppSettings.h"
#include "AttentionModels.h"
#include "DecodedText.h"
#include "SiteTreeModel.h"
#include "store/RecordedAttention.h"

namespace kelvane {

namespace {

// One minute: a site can become overdue just by time passing, without new data to set off an
// Update.
constexpr int kTickMs = 60 * 1000;

QTableView* MakeTable(const char* name, const char* accessibleName, QAbstractItemModel* model) {
    auto* table = new QTableView;
    table->setObjectName(QLatin1String(name));
    table->setAccessibleName(QLatin1String(accessibleName));
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->setVisible(false);
    // The hidden vertical header still sets the row height: one line of text and 4 pixels.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// A caption above a table, with the table as its buddy.
QWidget* Captioned(const QString& caption, QTableView* table) {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(caption);
    // The letter after & in the caption then moves the focus to the table.
    label->setBuddy(table);
    layout->addWidget(label);
    layout->addWidget(table);
    return pane;
}

}  // namespace

AttentionPanel::AttentionPanel(QSettings& settings, const Locale& locale, SiteTreeModel& tree,
                               QWidget* parent)
    : QWidget(parent), settings_(settings), locale_(locale), tree_(tree), clock_(&LocalTime) {
    setObjectName(QStringLiteral("AttentionPanel"));
    setAccessibleName(QStringLiteral("Attention"));
    listModel_ = new AttentionListModel(this);
    worstModel_ = new WorstSitesModel(this);
    list_ = MakeTable("AttentionList", "Needs attention", listModel_);
    worst_ = MakeTable("WorstSites", "Worst sites", worstModel_);
    worst_->setSortingEnabled(true);
    // Turning sorting on sorts at once by the header's present indicator, so rank ascending is
    // asked for after it.
    worst_->sortByColumn(WorstSitesModel::Rank, Qt::AscendingOrder);

    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("AttentionSplitter"));
    split->addWidget(Captioned(QStringLiteral("&Needs attention now:"), list_));
    split->addWidget(
        Captioned(QStringLiteral("&Worst sites of the period, against the period before:"), worst_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // Double-click and Enter both activate a row.
    connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        // The poller's row has no site, so activating it does nothing.
        if (const TAlSite* site = listModel_->SiteOf(index)) emit siteChosen(site);
    });
    connect(worst_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (const TAlSite* site = worstModel_->SiteOf(index)) emit siteChosen(site);
    });

    // Left out of the panel's layout and without a parent, so the label can be shown outside the
    // panel; whoever places it takes it over.
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("OverdueStatus"));
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, [this] {
        if (following_ && following_()) Update();
    });
    tick_.start();
}

AttentionPanel::~AttentionPanel() = default;

QTabWidget* AttentionPanel::TabsWith(QWidget& sites) {
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("SiteTabs"));
    tabs_->setDocumentMode(true);
    // The tabs run below the tree, which keeps its place in the window; the pane asks for no more
    // height than the tree's pane alone did, so the window's smallest size stays as it was.
    tabs_->setTabPosition(QTabWidget::South);
    // 1 and not 0, which Qt reads as no minimum set, falling back to the size hint of the panel's
    // layout.
    setMinimumSize(1, 1);
    tabs_->addTab(&sites, QStringLiteral("S&ites"));
    // The title stays empty until ShowTabText, which finds the tab by this widget and so needs it
    // added first.
    tabs_->addTab(this, QString());
    tabs_->setMinimumHeight(sites.minimumSizeHint().height());
    ShowTabText();
    return tabs_;
}

void AttentionPanel::Update() {
    const TAlSiteList* sites = source_ ? source_() : nullptr;
    if (!sites) {
        Clear();
        return;
    }
    AttentionOptions options;
    options.nowIsClock = following_ && following_();
    // The clock is read just while following; otherwise now stays 0 and nowIsClock is false.
    options.now = options.nowIsClock ? clock_() : 0;
    // Read on each Update, so a changed setting counts from the next one.
    options.overdueHours = ReadOverdueHours(settings_);
    attention_ = Attention(*sites, options);
    Show();
}

void AttentionPanel::Clear() {
    // Goes through Show so that the tree, the label and the tab title follow, not just the tables.
    attention_ = Attention();
    Show();
}

void AttentionPanel::Show() {
    // Used when records_ is null, so the code below needs no null test.
    static const RecordSet kNoRecords;
    const RecordedAttention recorded(attention_, records_ ? *records_ : kNoRecords);
    const bool wereEmpty = listModel_->rowCount() == 0 && worstModel_->rowCount() == 0;
    const int columnsWere = listModel_->columnCount();
    listModel_->SetRows(attention_, locale_, &recorded);
    worstModel_->SetRows(attention_, locale_);
    // Columns fit their texts when rows first come; measuring thousands of rows again on every
    // appended line would cost more than the rows themselves.
    if (wereEmpty) {
        for (QTableView* table : {list_, worst_}) table->resizeColumnsToContents();
    } else if (listModel_->columnCount() != columnsWere) {
        // Column 3 turns from Detail to Record, or back, when the record's column comes or goes,
        // so the old widths no longer fit. The worst table's columns are fixed.
        list_->resizeColumnsToContents();
    }

    // The tree's marks: the overdue sites, each with why, but those suspended; and the sites with a
    // record, with its latest note or their suspension.
    std::unordered_map<const TAlSite*, QString> marks;
    std::unordered_map<const TAlSite*, QString> recordMarks;
    for (const SiteAttention& site : attention_.Sites()) {
        // Used twice: a suspension keeps the overdue mark off and adds a line to the record's
        // marks.
        const Record* suspension = recorded.Records().Empty() ? nullptr : recorded.SuspensionOf(site);
        if (site.overdue && !suspension) {
            QString mark = site.NeverConnected()
                               ? QStringLiteral("Overdue: never connected")
                               : QStringLiteral("Overdue: no success for %1")
                                     .arg(DecodedText(SilenceText(site.SilenceDays(attention_.Now()))));
            // An acknowledgement, unlike a suspension, leaves the overdue mark in place and is
            // added to it in brackets.
            const Record* acknowledgement =
                recorded.Records().Empty() ? nullptr : recorded.OverdueAcknowledgementOf(site);
            if (acknowledgement)
                mark +=
                    QStringLiteral(" (acknowledged, ") +
                    DecodedText(RowRecordDetail({RowRecord::State::Acknowledged, acknowledgement}, locale_)) +
                    QLatin1Char(')');
            marks.emplace(site.site, mark);
        }
        // Comes after the overdue mark, which is wanted even with no records.
        if (recorded.Records().Empty()) continue;
        QStringList lines;
        if (suspension)
            lines << QStringLiteral("Suspended ") +
                         DecodedText(RowRecordDetail({RowRecord::State::Suspended, suspension}, locale_));
        if (const Record* note = recorded.Records().LatestNote(site.site->Name)) {
            // With kNoUnit the line starts "Note: ", with unit 3 "Note on unit 3: ".
            const QString on =
                note->unit == kNoUnit ? QString() : QStringLiteral(" on unit %1").arg(note->unit);
            lines << QStringLiteral("Note%1: ").arg(on) +
                         DecodedText(RowRecordDetail({RowRecord::State::None, note}, locale_));
        }
        // A suspended site with a note gets two lines, the suspension first.
        if (!lines.isEmpty()) recordMarks.emplace(site.site, lines.join(QLatin1Char('\n')));
    }
    tree_.SetMarks(std::move(marks));
    tree_.SetRecordMarks(std::move(recordMarks));

    // Nothing loaded, nothing to say; else the count, after the poller's silence when it applies.
    QString text;
    if (attention_.SiteCount() > 0)
        text = QString::fromStdString(OverdueStatusText(
            recorded.Records().Empty() ? attention_.OverdueCount() : recorded.OverdueCount()));
    if (attention_.PollerSilent()) text = QStringLiteral("Poller silent; ") + text;
    status_->setText(text);
    ShowTabText();
    // Comes last, when the tables, label and tab title agree, so a listener can read them.
    emit shown();
}

void AttentionPanel::ShowTabText() {
    // Show can run before TabsWith has made the tabs.
    if (!tabs_) return;
    // Counts the rows of the list, the poller's included, where the status label counts overdue
    // sites.
    const int rows = listModel_->rowCount();
    tabs_->setTabText(tabs_->indexOf(this),
                      rows > 0 ? QStringLiteral("&Attention (%1)").arg(QLocale().toString(rows))
                               : QStringLiteral("&Attention"));
}

}  // namespace kelvane
