// Window test of the program's icon: the drawing built into the program is the window's icon, and it
// draws sharp at every size a desktop asks for (a taskbar's 16 pixels up to a launcher's 256).

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "MainForm.h"
#include "WindowHarness.h"

using kelvane::TForm1;
using namespace kelvane::uitest;

class WindowIconTest : public QObject {
    Q_OBJECT

private slots:
    void windowHasProgramIcon();
    void iconDrawsAtEverySize_data();
    void iconDrawsAtEverySize();
};

void WindowIconTest::windowHasProgramIcon() {
    TempSettings settings;
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));

    QVERIFY2(!QApplication::windowIcon().isNull(),
             "no application icon: resource or SVG icon engine missing");
    QCOMPARE(form.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

void WindowIconTest::iconDrawsAtEverySize_data() {
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) QTest::addRow("%dpx", size) << size;
}

// Each size is drawn from the vector drawing, not scaled from one bitmap: the image has the size asked
// for, the rounded tile leaves the corners clear, and the tile's blue and the snowflake's white sit
// where the drawing puts them (positions on the drawing's 128-unit grid).
void WindowIconTest::iconDrawsAtEverySize() {
    QFETCH(int, size);
    const QImage image =
        QApplication::windowIcon().pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));

    const auto at = [&](int x, int y) { return image.pixelColor(x * size / 128, y * size / 128); };
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(size - 1, size - 1).alpha(), 0);

    const QColor tile = at(12, 64);
    QCOMPARE(tile.alpha(), 255);
    QVERIFY2(tile.blue() > tile.red() + 60, qPrintable(tile.name()));

    if (size >= 32) {
        const QColor flake = at(64, 20);
        QVERIFY2(flake.red() > 200 && flake.green() > 200 && flake.blue() > 200, qPrintable(flake.name()));
    }
}

int main(int argc, char* argv[]) { return RunWindowTest<WindowIconTest>(argc, argv); }

#include "test_window_icon.moc"
