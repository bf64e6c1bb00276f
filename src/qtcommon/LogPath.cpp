#include "LogPath.h"

#include <QFile>

namespace kelvane {

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string LogPathBytes(const QString& log) {
    return log == QStringLiteral("-") ? std::string("/dev/stdin") : PathBytes(log);
}

}  // namespace kelvane
