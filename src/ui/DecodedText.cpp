/*
 * Tries a strict UTF-8 decoding first and falls back to Latin-1, which maps each byte to one
 * character and cannot fail.
 */
#include "DecodedText.h"

#include <QStringDecoder>

namespace kelvane {

QString DecodedText(std::string_view bytes) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless makes a sequence cut off at the end an error instead of input awaiting its
    // remaining bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(view);
}

}  // namespace kelvane
