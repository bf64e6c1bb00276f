// kelvane-icon SVG ICO: renders the SVG at 16 to 256 pixels and writes an icon file holding every size,
// each image stored as PNG (as icon files may since Windows Vista).
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QtEndian>
#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};

void AppendLe16(QByteArray& out, int value) {
    char bytes[2];
    qToLittleEndian(static_cast<quint16>(value), bytes);
    out.append(bytes, 2);
}

void AppendLe32(QByteArray& out, qint64 value) {
    char bytes[4];
    qToLittleEndian(static_cast<quint32>(value), bytes);
    out.append(bytes, 4);
}

int Fail(const QString& message) {
    std::fprintf(stderr, "kelvane-icon: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // No display is needed to draw into images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) return Fail(QStringLiteral("usage: kelvane-icon SVG ICO"));

    QList<QByteArray> images;
    for (const int size : kSizes) {
        QImageReader reader(args.at(1));
        reader.setScaledSize(QSize(size, size));
        QImage image = reader.read();
        if (image.isNull()) {
            return Fail(QStringLiteral("cannot draw %1 (%2); is Qt's SVG image plugin installed?")
                            .arg(args.at(1), reader.errorString()));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG"))
            return Fail(QStringLiteral("cannot encode a %1 pixel image as PNG").arg(size));
        images.append(png);
    }

    // ICONDIR, then one ICONDIRENTRY per image, then the images.
    QByteArray ico;
    AppendLe16(ico, 0);  // reserved
    AppendLe16(ico, 1);  // an icon, not a cursor
    AppendLe16(ico, static_cast<int>(images.size()));
    qint64 offset = 6 + 16 * images.size();
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = kSizes[i];
        ico.append(static_cast<char>(size >= 256 ? 0 : size));  // 0 stands for 256
        ico.append(static_cast<char>(size >= 256 ? 0 : size));
        ico.append('\0');     // no palette
        ico.append('\0');     // reserved
        AppendLe16(ico, 1);   // colour planes
        AppendLe16(ico, 32);  // bits per pixel
        AppendLe32(ico, images.at(i).size());
        AppendLe32(ico, offset);
        offset += images.at(i).size();
    }
    for (const QByteArray& image : images) ico.append(image);

    QFile out(args.at(2));
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size() || !out.flush())
        return Fail(QStringLiteral("cannot write %1: %2").arg(args.at(2), out.errorString()));
    return 0;
}
