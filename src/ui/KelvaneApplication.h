#pragma once

#include <QApplication>

namespace kelvane {

// The application object: gives every window the program's icon, and shows any error that a handler
// called by Qt lets escape, and goes on.
class KelvaneApplication : public QApplication {
    Q_OBJECT
public:
    KelvaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Gives the application its name, organisation and version, as the settings and --version use
    // them. It gets no display name: window systems append that to every window's title.
    static void NameApplication();

    // The standard error display: a critical message box with the message and an OK button.
    static void ShowError(const QString& message);
};

}  // namespace kelvane
