#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "model/Attention.h"
#include "platform/Locale.h"
#include "store/RecordedAttention.h"

namespace kelvane {

// The attention list for a view: the poller's row, then the overdue, failing and newly alarming
// sites, in the order the core gives them (Attention::Rows), each row saying why it is listed, and how
// the operator's record stands on it: a suspended site or an acknowledged reason is dimmed, with who
// and when in the Record column (there only when the record holds anything, as in the report). It keeps texts
// and the rows' sites, never the Attention object.
class AttentionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The fields of a row; shown in this order, but for Record, which comes before Detail when shown.
    enum Column { Site, Why, LastSuccess, Detail, Record, ColumnCount };

    explicit AttentionListModel(QObject* parent = nullptr);

    // Replaces every row by those of attention, with the record's standing on each when recorded is
    // given; dates in locale.
    void SetRows(const Attention& attention, const Locale& locale,
                 const RecordedAttention* recorded = nullptr);
    void Clear();
    // The site of a row, or null (the poller's row).
    const TAlSite* SiteOf(const QModelIndex& index) const;
    // The reason of a row.
    AttentionReason ReasonOf(int row) const { return rows_[static_cast<std::size_t>(row)].reason; }
    // The record's standing on a row.
    RowRecord::State RecordOf(int row) const { return rows_[static_cast<std::size_t>(row)].record; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The field shown in a column.
    int FieldAt(int column) const;

    struct Row {
        const TAlSite* site = nullptr;
        AttentionReason reason = AttentionReason::Overdue;
        RowRecord::State record = RowRecord::State::None;
        QString texts[ColumnCount];
        QString sentence;  // the whole reason, for the tooltip
    };
    std::vector<Row> rows_;
    bool withRecords_ = false;  // the Record column is shown: the record holds anything
};

// The worst sites with the figures of the period before and their change, sortable by any column
// (numbers by their value, names as the site list orders them); the ranking of the core first.
class WorstSitesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Rank,
        Site,
        Alarms,
        AlarmsBefore,
        AlarmsChange,
        Failed,
        FailedBefore,
        FailedChange,
        Mins,
        MinsBefore,
        MinsChange,
        ColumnCount
    };

    explicit WorstSitesModel(QObject* parent = nullptr);

    void SetRows(const Attention& attention, const Locale& locale);
    void Clear();
    const TAlSite* SiteOf(const QModelIndex& index) const;
    // The number a cell sorts by (and shows, but for the site's name).
    double Number(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Row {
        const TAlSite* site = nullptr;
        QString name;
        double numbers[ColumnCount] = {};  // by column; the site's name has none
    };
    void SortRows();

    std::vector<Row> rows_;
    Locale locale_;
    int sortColumn_ = Rank;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace kelvane
