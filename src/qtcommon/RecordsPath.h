#pragma once

#include <QSettings>
#include <QString>
#include <string>

namespace kelvane {

// The file name of the operator's record in the user's data folder.
inline constexpr const char* kRecordsFileName = "records.sqlite";

// The operator's record of the window when none is chosen: records.sqlite in Kelvane's data folder
// (QStandardPaths::AppDataLocation under the window's organisation and application names, whatever
// program asks).
QString DefaultRecordsFile();

// The record file the window uses: the one chosen in Settings, else the default.
QString RecordsFile(QSettings& store);

// A record file's path in the bytes SQLite opens: UTF-8 on Windows, the file system's own elsewhere.
std::string RecordsPathBytes(const QString& path);

}  // namespace kelvane
