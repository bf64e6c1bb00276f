#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QSettings;

namespace kelvane {

// The file types the Open and Add dialogs offer: first the one that shows what a user opens (the
// poller's logs end in .log or .txt, compressed ones in .gz), then text files and every file.
QStringList LogFileTypes();

// Sets up an Open or Add dialog: the file types, and the type and folder chosen last time (kept in
// settings between runs); a first run starts in fallbackFolder when it is given.
void PrepareLogFileDialog(QFileDialog& dialog, const QSettings& settings, const QString& fallbackFolder);

// Keeps the type and the folder of an accepted dialog for the next one.
void RememberLogFileDialog(const QFileDialog& dialog, QSettings& settings);

}  // namespace kelvane
