#include "KelvaneApplication.h"

#include <QIcon>
#include <QMessageBox>
#include <exception>

#include "AppSettings.h"
#include "DecodedText.h"
#include "platform/Exception.h"

// The icon's resource lives in a static library: named here so that the linker keeps it. Outside the
// namespace, where the resource's initialiser is declared.
static void InitIconResource() { Q_INIT_RESOURCE(kelvane); }

namespace kelvane {

KelvaneApplication::KelvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Every window's icon, drawn from the program's own resources so that it shows installed or not.
    InitIconResource();
    const QIcon icon(QStringLiteral(":/icons/kelvane.svg"));
    // Without Qt's SVG support (the Windows build ships none) the drawing gives no image: the windows
    // then keep the icon of the program file itself.
    if (!icon.pixmap(32).isNull()) setWindowIcon(icon);
}

void KelvaneApplication::NameApplication() {
    setApplicationName(QString::fromLatin1(settings::kApplication));
    setOrganizationName(QString::fromLatin1(settings::kOrganization));
    setApplicationVersion(QStringLiteral(KELVANE_VERSION));
}

bool KelvaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& e) {
        ShowError(DecodedText(e.Message()));
    } catch (const std::exception& e) {
        ShowError(DecodedText(e.what()));
    } catch (...) {
        ShowError(QString());
    }
    return false;
}

void KelvaneApplication::ShowError(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorDisplay"));
    box.exec();
}

}  // namespace kelvane
