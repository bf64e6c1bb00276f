#include "RecordsPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "AppSettings.h"
#include "LogPath.h"

namespace kelvane {

QString DefaultRecordsFile() {
    // The data folder follows the application's names; kelvane-report has its own, the window's are
    // the ones that count, so they are set for the question and put back.
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QString::fromLatin1(settings::kOrganization));
    QCoreApplication::setApplicationName(QString::fromLatin1(settings::kApplication));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
    return QDir(folder).filePath(QString::fromLatin1(kRecordsFileName));
}

QString RecordsFile(QSettings& store) {
    const QString chosen = store.value(QString::fromLatin1(settings::kRecordsFile)).toString();
    return chosen.isEmpty() ? DefaultRecordsFile() : chosen;
}

std::string RecordsPathBytes(const QString& path) {
#if defined(Q_OS_WIN)
    return path.toUtf8().toStdString();
#else
    return PathBytes(path);
#endif
}

}  // namespace kelvane
