#pragma once

#include <QDialog>
#include <functional>

#include "platform/Locale.h"

class QAction;
class QComboBox;
class QSpinBox;
class QSettings;
class QWidget;

namespace kelvane {

// Settings of the program's own, beside the filter, the recent files and the window's layout: the
// order in which dates in logs are read ("as the system", or a chosen order for logs written on
// machines with another date order), and, in a section of its own, "Overdue after": the hours a site
// may go without a success before the attention list names it. Stored when the dialog is accepted;
// loads started afterwards read dates in the order stored.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the stored settings; settings outlives the dialog.
    SettingsDialog(QSettings& settings, QWidget* parent = nullptr);

    // The File menu's "Settings..." command of window: opens the dialog over the window's settings;
    // accepted runs once the choices are stored.
    static QAction* MakeCommand(QSettings& settings, QWidget& window, std::function<void()> accepted = {});

    // Stores the choices, then closes the dialog.
    void accept() override;

    LogDateOrder ChosenLogDateOrder() const;
    int ChosenOverdueHours() const;

private:
    QSettings& settings_;
    QComboBox* logDates_ = nullptr;
    QSpinBox* overdueHours_ = nullptr;
};

}  // namespace kelvane
