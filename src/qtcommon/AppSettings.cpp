/*
 * Loads and saves settings in a QSettings store that the caller passes in. Values are written as
 * text, and integers go through one strict parser on the way back. Numbers and the date order that
 * are missing or malformed fall back to defaults without an error, so callers get a usable value
 * either way.
 */
#include "AppSettings.h"

#include <QRegularExpression>

#include "platform/CommaText.h"

namespace kelvane {

namespace {

// Strictly a decimal integer: an optional sign and digits, nothing else.
bool ToDecimalInt(const QString& text, int& value) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch()) return false;
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // The pattern does not limit the length: 3000000000 matches but overflows int, and value is
    // then left as it was.
    if (!ok) return false;
    value = v;
    return true;
}

}  // namespace

int ReadIntSetting(QSettings& store, const char* key, int defaultValue) {
    const QVariant stored = store.value(QString::fromLatin1(key));
    if (!stored.isValid()) return defaultValue;
    int value = defaultValue;
    return ToDecimalInt(stored.toString(), value) ? value : defaultValue;
}

// The range is kept as offsets from today, not as dates, so it moves along: a start saved as 7
// means seven days before the day it is read.
DateFilter ReadFilterSettings(QSettings& store, TDateTime today) {
    return DateFilter::FromDaysBefore(today, ReadIntSetting(store, settings::kFilterStart, 0),
                                      ReadIntSetting(store, settings::kFilterEnd, 0),
                                      ReadIntSetting(store, settings::kFilterDays, 1));
}

void WriteFilterSettings(QSettings& store, const DateFilter& filter, TDateTime today) {
    store.setValue(QString::fromLatin1(settings::kFilterStart),
                   QString::number(filter.StartDaysBefore(today)));
    store.setValue(QString::fromLatin1(settings::kFilterEnd), QString::number(filter.EndDaysBefore(today)));
    store.setValue(QString::fromLatin1(settings::kFilterDays), QString::number(filter.days));
}

QStringList ReadRecentFiles(QSettings& store) {
    const QByteArray text = store.value(QString::fromLatin1(settings::kRecentFiles)).toString().toUtf8();
    QStringList paths;
    for (const std::string& item :
         SplitCommaText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))) {
        paths.append(QString::fromStdString(item));
    }
    return paths;
}

// The whole list becomes one string, which ReadRecentFiles takes apart again with SplitCommaText;
// the two helpers must agree on the format.
void WriteRecentFiles(QSettings& store, const QStringList& paths) {
    StringList items;
    for (const QString& path : paths) items.push_back(path.toStdString());
    store.setValue(QString::fromLatin1(settings::kRecentFiles), QString::fromStdString(JoinCommaText(items)));
}

// These words are what the store holds; after changing one, settings saved with the old word would
// read as System.
QString LogDateOrderText(LogDateOrder order) {
    switch (order) {
        case LogDateOrder::DMY:
            return QStringLiteral("dmy");
        case LogDateOrder::MDY:
            return QStringLiteral("mdy");
        case LogDateOrder::YMD:
            return QStringLiteral("ymd");
        case LogDateOrder::System:
            break;
    }
    return QStringLiteral("system");
}

// Tries each order's own text, so both directions share one table. The match is exact ("DMY"
// fails), and a failure leaves order untouched.
bool LogDateOrderFromText(const QString& text, LogDateOrder& order) {
    for (LogDateOrder each :
         {LogDateOrder::System, LogDateOrder::DMY, LogDateOrder::MDY, LogDateOrder::YMD}) {
        if (text == LogDateOrderText(each)) {
            order = each;
            return true;
        }
    }
    return false;
}

LogDateOrder ReadLogDateOrder(QSettings& store) {
    LogDateOrder order = LogDateOrder::System;
    // The result can be ignored: on missing or unknown text, order stays System.
    LogDateOrderFromText(store.value(QString::fromLatin1(settings::kLogDateOrder)).toString(), order);
    return order;
}

void WriteLogDateOrder(QSettings& store, LogDateOrder order) {
    store.setValue(QString::fromLatin1(settings::kLogDateOrder), LogDateOrderText(order));
}

int ReadOverdueHours(QSettings& store) {
    const int hours = ReadIntSetting(store, settings::kOverdueHours, kDefaultOverdueHours);
    // A value out of range gives the default, not the nearest limit: 0 does not become 1.
    return hours >= 1 && hours <= settings::kMaxOverdueHours ? hours : kDefaultOverdueHours;
}

void WriteOverdueHours(QSettings& store, int hours) {
    store.setValue(QString::fromLatin1(settings::kOverdueHours), QString::number(hours));
}

}  // namespace kelvane
