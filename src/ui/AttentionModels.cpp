/*
 * Turns the core's Attention result into two read-only Qt tables: the sites needing attention and
 * the ranking of the worst ones. SetRows of either model copies what it shows into its own rows
 * inside a model reset, so data() works without the Attention object. The site pointers in the
 * rows are borrowed: SetRows or Clear has to replace them before the sites are destroyed. The list
 * swaps its last two columns through FieldAt when a record is shown, while the worst table keeps
 * plain numbers, which it sorts by and formats on demand.
 */
#include "AttentionModels.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "DecodedText.h"

namespace kelvane {

namespace {

QString ReasonText(AttentionReason reason) {
    switch (reason) {
        case AttentionReason::PollerSilent:
            return QStringLiteral("Poller silent");
        case AttentionReason::Overdue:
            return QStringLiteral("Overdue");
        case AttentionReason::Failing:
            return QStringLiteral("Failing");
        case AttentionReason::NewCodes:
            return QStringLiteral("New codes");
    }
    return {};
}

// A change with its sign: "+3", "-2", "0".
QString ChangeText(double change, const QString& magnitude) {
    // magnitude comes in without a sign, so the sign is taken from change alone.
    if (change > 0) return QLatin1Char('+') + magnitude;
    if (change < 0) return QLatin1Char('-') + magnitude;
    return magnitude;
}

}  // namespace

AttentionListModel::AttentionListModel(QObject* parent) : QAbstractTableModel(parent) {}

void AttentionListModel::SetRows(const Attention& attention, const Locale& locale,
                                 const RecordedAttention* recorded) {
    // A full reset, as the number of columns can change along with the rows.
    beginResetModel();
    rows_.clear();
    withRecords_ = recorded && !recorded->Records().Empty();
    for (const AttentionRow& from : attention.Rows()) {
        Row row;
        row.reason = from.reason;
        row.site = from.site ? from.site->site : nullptr;
        row.texts[Site] = row.site ? DecodedText(row.site->Name) : QString();
        row.texts[Why] = ReasonText(from.reason);
        row.texts[Detail] = DecodedText(from.detail);
        // 0 stands for no success, or for a row without a site; the cell then stays empty rather
        // than show the date of 0.
        const TDateTime last = from.site ? from.site->lastSuccess : 0;
        row.texts[LastSuccess] = last == 0 ? QString() : DecodedText(locale.FormatShortDate(last));
        row.sentence = DecodedText(from.text);
        if (withRecords_) {
            const RowRecord record = recorded->Of(from);
            row.record = record.state;
            if (record.state != RowRecord::State::None) {
                const QString word = QString::fromLatin1(RowRecordText(record.state));
                // Upper-cases the first letter alone: a word "abc" gives "Abc: " and then the
                // record's detail.
                row.texts[Record] = word.left(1).toUpper() + word.mid(1) + QStringLiteral(": ") +
                                    DecodedText(RowRecordDetail(record, locale));
                row.sentence += QLatin1Char('\n') + row.texts[Record];
            }
        }
        rows_.push_back(std::move(row));
    }
    endResetModel();
}

void AttentionListModel::Clear() {
    beginResetModel();
    rows_.clear();
    // Without this the emptied list would keep its fifth column.
    withRecords_ = false;
    endResetModel();
}

// With a record, columns 3 and 4 trade places: column 3 shows field Record (4) and column 4 shows
// Detail (3). data() and headerData() both go through here, so captions stay over their texts.
int AttentionListModel::FieldAt(int column) const {
    // The record's column goes before the detail, which may run long (a list of codes).
    if (withRecords_ && column == Detail) return Record;
    if (withRecords_ && column == Record) return Detail;
    return column;
}

const TAlSite* AttentionListModel::SiteOf(const QModelIndex& index) const {
    return index.isValid() ? rows_[static_cast<std::size_t>(index.row())].site : nullptr;
}

int AttentionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AttentionListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Record is the last field, so its value, 4, is also the count of the columns without it.
    return withRecords_ ? ColumnCount : Record;
}

QVariant AttentionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Just validity is tested, so the index has to come from the present rows, not from before a
    // reset.
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return row.texts[FieldAt(index.column())];
    if (role == Qt::ToolTipRole) return row.sentence;
    // Whatever the record set aside is dimmed, though still listed.
    if (role == Qt::ForegroundRole && row.record != RowRecord::State::None &&
        row.record != RowRecord::State::PartlyAcknowledged)
        return QColor(128, 128, 128);
    // The view asks for each role separately, so a suspended row comes out both grey and italic.
    if (role == Qt::FontRole && row.record == RowRecord::State::Suspended) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    return {};
}

QVariant AttentionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // In the order of the Column enum, not of the screen; FieldAt picks the caption.
    static const char* const captions[ColumnCount] = {"Site", "Why", "Last success", "Detail", "Record"};
    return section >= 0 && section < columnCount() ? QString::fromLatin1(captions[FieldAt(section)])
                                                   : QVariant();
}

WorstSitesModel::WorstSitesModel(QObject* parent) : QAbstractTableModel(parent) {}

void WorstSitesModel::SetRows(const Attention& attention, const Locale& locale) {
    beginResetModel();
    // Kept because data() formats the minutes when asked, after this call has ended.
    locale_ = locale;
    rows_.clear();
    for (const WorstRow& from : attention.Worst()) {
        const SiteAttention& s = *from.site;
        Row row;
        row.site = s.site;
        row.name = DecodedText(s.site->Name);
        row.numbers[Rank] = from.rank;
        row.numbers[Alarms] = static_cast<double>(s.period.alarmEvents);
        row.numbers[AlarmsBefore] = static_cast<double>(s.before.alarmEvents);
        row.numbers[Failed] = s.period.failures;
        row.numbers[FailedBefore] = s.before.failures;
        row.numbers[Mins] = static_cast<double>(s.period.onlineSecs) / 60.0;
        row.numbers[MinsBefore] = static_cast<double>(s.before.onlineSecs) / 60.0;
        // Relies on each change standing right after its value and its before in the enum:
        // AlarmsChange is 4, so 12 alarms in numbers[2] against 15 in numbers[3] give -3.
        for (const int c : {AlarmsChange, FailedChange, MinsChange})
            row.numbers[c] = row.numbers[c - 2] - row.numbers[c - 1];
        rows_.push_back(std::move(row));
    }
    // Applies the last chosen column and direction again, so a refresh keeps the user's order.
    SortRows();
    endResetModel();
}

void WorstSitesModel::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

const TAlSite* WorstSitesModel::SiteOf(const QModelIndex& index) const {
    return index.isValid() ? rows_[static_cast<std::size_t>(index.row())].site : nullptr;
}

double WorstSitesModel::Number(int row, int column) const {
    return rows_[static_cast<std::size_t>(row)].numbers[column];
}

int WorstSitesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int WorstSitesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WorstSitesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return int((column == Site ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    if (column == Site) return row.name;
    const double value = row.numbers[column];
    const bool minutes = column == Mins || column == MinsBefore || column == MinsChange;
    // Formats the absolute value; the change columns get their sign back from ChangeText, so -1.5
    // minutes is built from the text of 1.5. Counts, held as doubles, are rounded to whole
    // numbers.
    const QString magnitude = minutes
                                  ? QString::fromStdString(locale_.FormatFixed2(std::abs(value)))
                                  : QString::number(static_cast<long long>(std::llround(std::abs(value))));
    if (column == AlarmsChange || column == FailedChange || column == MinsChange)
        return ChangeText(value, magnitude);
    return magnitude;
}

QVariant WorstSitesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const captions[ColumnCount] = {"Rank",   "Site",   "Alarms", "Before",
                                                      "Change", "Failed", "Before", "Change",
                                                      "Mins",   "Before", "Change"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}

void WorstSitesModel::sort(int column, Qt::SortOrder order) {
    // Qt can pass -1 for no sort column; the rows then keep their order.
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortColumn_ = column;
    sortOrder_ = order;
    SortRows();
    // No persistent index outlives a sort here: the view keeps none but its current row, which
    // simply moves to the top.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Emits nothing itself, so a caller has to wrap it in a model reset or in the layout signals.
void WorstSitesModel::SortRows() {
    const int column = sortColumn_;
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    std::stable_sort(rows_.begin(), rows_.end(), [column, descending](const Row& a, const Row& b) {
        int order = 0;
        if (column == Site) {
            order = a.name.compare(b.name, Qt::CaseInsensitive);
        } else if (a.numbers[column] != b.numbers[column]) {
            order = a.numbers[column] < b.numbers[column] ? -1 : 1;
        }
        // Ties fall back to rank, and descending turns that round too: sites ranked 2 and 5 with
        // equal alarms come as 2, 5 ascending and 5, 2 descending.
        if (order == 0)
            order = a.numbers[Rank] < b.numbers[Rank] ? -1 : (a.numbers[Rank] > b.numbers[Rank] ? 1 : 0);
        // Two equal rows give false in either direction, as std::stable_sort needs of its
        // comparison; negating the ascending answer would break that.
        return descending ? order > 0 : order < 0;
    });
}

}  // namespace kelvane
