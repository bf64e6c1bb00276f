#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include "model/Attention.h"
#include "model/DateFilter.h"
#include "platform/DateTime.h"
#include "platform/Locale.h"

namespace kelvane {

// Names of the stored settings, kept in one place.
namespace settings {
inline constexpr const char* kOrganization = "Corvane Apps";
inline constexpr const char* kApplication = "Kelvane";
inline constexpr const char* kRecentFiles = "Files/MRU";
inline constexpr const char* kFilterStart = "Filter/Start";
inline constexpr const char* kFilterEnd = "Filter/End";
inline constexpr const char* kFilterDays = "Filter/Days";
inline constexpr const char* kWindowGroup = "Settings/TForm1";
// Settings of this program's own, beside those above: the order log dates are read in.
inline constexpr const char* kLogDateOrder = "Log/DateOrder";
inline constexpr const char* kFollowLogs = "View/FollowLogs";  // "1" or "0"; on when absent
// The operator's record file chosen in Settings (a path); the user's data folder when absent or empty.
inline constexpr const char* kRecordsFile = "Records/File";
// "Overdue after", in whole hours: how long a site may go without a success before the attention
// list names it (unless its usual interval allows longer).
inline constexpr const char* kOverdueHours = "Attention/OverdueHours";
inline constexpr int kMaxOverdueHours = 24 * 365;
inline constexpr int kMaxRecentFiles = 5;
}  // namespace settings

// An integer setting stored as a decimal string; the default when absent or not a decimal integer.
int ReadIntSetting(QSettings& store, const char* key, int defaultValue);

// The filter as stored: Start and End as whole days before today, Days unchanged.
DateFilter ReadFilterSettings(QSettings& store, TDateTime today);

// Stores the filter relative to today.
void WriteFilterSettings(QSettings& store, const DateFilter& filter, TDateTime today);

// The recent-file paths, newest first.
QStringList ReadRecentFiles(QSettings& store);

// Stores the recent-file paths as comma text.
void WriteRecentFiles(QSettings& store, const QStringList& paths);

// The order log dates are read in, stored as "system", "dmy", "mdy" or "ymd"; System when nothing or
// anything else is stored.
LogDateOrder ReadLogDateOrder(QSettings& store);

void WriteLogDateOrder(QSettings& store, LogDateOrder order);

// "Overdue after" in hours, from 1 to kMaxOverdueHours; kDefaultOverdueHours when nothing, or anything else,
// is stored.
int ReadOverdueHours(QSettings& store);
void WriteOverdueHours(QSettings& store, int hours);

// The stored text of an order, and the order of a stored text (false when it names none).
QString LogDateOrderText(LogDateOrder order);
bool LogDateOrderFromText(const QString& text, LogDateOrder& order);

}  // namespace kelvane
