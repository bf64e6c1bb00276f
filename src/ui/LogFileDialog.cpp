#include "LogFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace kelvane {

namespace {

// A group of its own: the described settings keep their keys and nothing is added among them.
const QString kTypeKey = QStringLiteral("Dialogs/LogFileType");
const QString kFolderKey = QStringLiteral("Dialogs/LogFolder");

}  // namespace

QStringList LogFileTypes() {
    return {QStringLiteral("Log files (*.log *.txt *.gz)"), QStringLiteral("Text Files (*.txt)"),
            QStringLiteral("All Files (*)")};
}

void PrepareLogFileDialog(QFileDialog& dialog, const QSettings& settings, const QString& fallbackFolder) {
    const QStringList types = LogFileTypes();
    dialog.setNameFilters(types);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    const QString type = settings.value(kTypeKey).toString();
    if (types.contains(type)) dialog.selectNameFilter(type);
    const QString folder = settings.value(kFolderKey).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        dialog.setDirectory(folder);
    } else if (!fallbackFolder.isEmpty()) {
        dialog.setDirectory(fallbackFolder);
    }
}

void RememberLogFileDialog(const QFileDialog& dialog, QSettings& settings) {
    settings.setValue(kTypeKey, dialog.selectedNameFilter());
    // The folder of the file chosen: a path typed into the name box may name another one than the
    // folder the dialog lists.
    const QStringList chosen = dialog.selectedFiles();
    const QString folder =
        chosen.isEmpty() ? dialog.directory().absolutePath() : QFileInfo(chosen.first()).absolutePath();
    settings.setValue(kFolderKey, QDir::toNativeSeparators(folder));
}

}  // namespace kelvane
