#include "LogPath.h"

#include <QFile>

namespace kelvane {

std::string PathBytes(const QString& path) {
#if defined(_WIN32)
    // The core turns paths into UTF-16 for the wide calls from UTF-8; the ANSI code page that
    // QFile::encodeName gives here would lose every name outside it.
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

std::string LogPathBytes(const QString& log) {
    return log == QStringLiteral("-") ? std::string("/dev/stdin") : PathBytes(log);
}

}  // namespace kelvane
