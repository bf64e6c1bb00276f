#pragma once

#include <QDialog>
#include <functional>

#include "platform/Locale.h"

class QAction;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QSettings;
class QWidget;

namespace kelvane {

// Settings of the program's own, beside the filter, the recent files and the window's layout: the
// order in which dates in logs are read ("as the system", or a chosen order for logs written on
// machines with another date order), and, in a section of its own, "Overdue after": the hours a site
// may go without a success before the attention list names it; and the file of the operator's record
// (empty for the default in the user's data folder; a file on a shared drive shares one record among
// a team). Stored when the dialog is accepted; loads started afterwards read dates in the order stored.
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
    // The record file typed or chosen; empty for the default.
    QString ChosenRecordsFile() const;

private:
    QSettings& settings_;
    QComboBox* logDates_ = nullptr;
    QSpinBox* overdueHours_ = nullptr;
    QLineEdit* recordsFile_ = nullptr;
};

}  // namespace kelvane
