// kelvane: the desktop program.
#include <QCommandLineParser>
#include <QSettings>
#include <cstdio>

#include "AppSettings.h"
#include "KelvaneApplication.h"
#include "MainForm.h"

// Builds the application object before anything else from Qt, as widgets and the event loop need
// it, then hands the log names from the command line to the main form.
int main(int argc, char* argv[]) {
    kelvane::KelvaneApplication app(argc, argv);
    kelvane::KelvaneApplication::NameApplication();
    // The installed desktop entry, so that the desktop shows its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvane"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows which sites connected and what their units reported."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("LOG"),
        QStringLiteral("log files to load at start: the first opened, the others added"),
        QStringLiteral("[LOG...]"));
    // Exits the process itself for --help, --version or an unknown option, so no window is made
    // then.
    parser.process(app);

    int status = 0;
    try {
        // Declared before the form, which is given a reference to it, so it is destroyed after the
        // form.
        QSettings settings(QString::fromLatin1(kelvane::settings::kOrganization),
                           QString::fromLatin1(kelvane::settings::kApplication));
        kelvane::TForm1 form(settings, parser.positionalArguments());
        form.show();
        status = app.exec();
    } catch (const std::exception& e) {
        kelvane::KelvaneApplication::ShowError(QString::fromLocal8Bit(e.what()));
    }
    return status;
}
