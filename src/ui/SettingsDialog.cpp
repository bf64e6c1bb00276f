/*
 * Edits three stored settings: the order of dates in logs, the hours after which a site is
 * overdue, and the file of the operator's record. The constructor fills the fields from the
 * settings, the Chosen methods read the fields back, and nothing is written until accept stores
 * all three and syncs them. MakeCommand wraps this in a menu action that runs a new dialog each
 * time and calls back after OK, when the new values can already be read.
 */
#include "SettingsDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "AppSettings.h"
#include "RecordsPath.h"

namespace kelvane {

namespace {

// The orders offered, in the order of the list.
const struct {
    // Stored as the item's data in its text form, while the caption is only for show.
    LogDateOrder order;
    const char* caption;
} kLogDateOrders[] = {
    {LogDateOrder::System, "as the system"},
    {LogDateOrder::DMY, "day-month-year"},
    {LogDateOrder::MDY, "month-day-year"},
    {LogDateOrder::YMD, "year-month-day"},
};

}  // namespace

SettingsDialog::SettingsDialog(QSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));

    logDates_ = new QComboBox;
    logDates_->setObjectName(QStringLiteral("cbLogDates"));
    logDates_->setAccessibleName(QStringLiteral("Log dates"));
    logDates_->setToolTip(
        QStringLiteral("The order of day, month and year in the dates of logs read from now on; reports and "
                       "the tree still write dates as the system does"));
    const LogDateOrder stored = ReadLogDateOrder(settings_);
    for (const auto& entry : kLogDateOrders) {
        logDates_->addItem(QString::fromLatin1(entry.caption), LogDateOrderText(entry.order));
        // The entry just added is the last one, hence count - 1. If no entry matches the stored
        // order, the first, "as the system", stays selected.
        if (entry.order == stored) logDates_->setCurrentIndex(logDates_->count() - 1);
    }

    auto* form = new QFormLayout;
    auto* label = new QLabel(QStringLiteral("Log &dates:"));
    label->setBuddy(logDates_);
    form->addRow(label, logDates_);

    // What needs attention, in a section of its own.
    overdueHours_ = new QSpinBox;
    overdueHours_->setObjectName(QStringLiteral("seOverdueHours"));
    overdueHours_->setAccessibleName(QStringLiteral("Overdue after"));
    // The range must be set before the value: a spin box starts with 0 to 99 and would cut a
    // stored 168 down to 99.
    overdueHours_->setRange(1, settings::kMaxOverdueHours);
    overdueHours_->setSuffix(QStringLiteral(" h"));
    overdueHours_->setValue(ReadOverdueHours(settings_));
    overdueHours_->setToolTip(
        QStringLiteral("A site is overdue when its last success is older than this, or than twice its usual "
                       "interval between attempts when that is longer"));
    auto* attention = new QGroupBox(QStringLiteral("Attention"));
    attention->setObjectName(QStringLiteral("gbAttention"));
    auto* attentionForm = new QFormLayout(attention);
    auto* overdueLabel = new QLabel(QStringLiteral("&Overdue after:"));
    overdueLabel->setBuddy(overdueHours_);
    attentionForm->addRow(overdueLabel, overdueHours_);

    // The operator's record: the default file, or one chosen (on a shared drive, for a team).
    recordsFile_ = new QLineEdit(settings_.value(QString::fromLatin1(settings::kRecordsFile)).toString());
    recordsFile_->setObjectName(QStringLiteral("leRecordsFile"));
    recordsFile_->setAccessibleName(QStringLiteral("Record file"));
    recordsFile_->setPlaceholderText(QDir::toNativeSeparators(DefaultRecordsFile()));
    recordsFile_->setToolTip(
        QStringLiteral("The file of notes, acknowledgements and suspensions; empty for the "
                       "default. A file on a shared drive is shared by everyone who "
                       "chooses it"));
    recordsFile_->setMinimumWidth(recordsFile_->fontMetrics().averageCharWidth() * 48);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    browse->setObjectName(QStringLiteral("btRecordsFile"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString current = ChosenRecordsFile().isEmpty() ? DefaultRecordsFile() : ChosenRecordsFile();
        const QString chosen =
            QFileDialog::getSaveFileName(this, QStringLiteral("Record File"), current,
                                         QStringLiteral("Record files (*.sqlite *.db);;All files (*)"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
        // Cancelling gives an empty name, which leaves the field as it was.
        if (!chosen.isEmpty()) recordsFile_->setText(QDir::toNativeSeparators(chosen));
    });
    auto* recordsRow = new QHBoxLayout;
    recordsRow->addWidget(recordsFile_, 1);
    recordsRow->addWidget(browse);
    auto* recordsLabel = new QLabel(QStringLiteral("&Record file:"));
    recordsLabel->setBuddy(recordsFile_);
    auto* record = new QGroupBox(QStringLiteral("Operator's record"));
    record->setObjectName(QStringLiteral("gbRecord"));
    auto* recordForm = new QFormLayout(record);
    recordForm->addRow(recordsLabel, recordsRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("SettingsButtons"));
    // accept is virtual, so OK runs the override below, which writes the settings. Cancel goes to
    // the plain reject and changes nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(attention);
    layout->addWidget(record);
    layout->addWidget(buttons);
}

// The action belongs to window and holds references to both settings and window, so the settings
// must outlive it. The callback is copied and may be empty.
QAction* SettingsDialog::MakeCommand(QSettings& settings, QWidget& window, std::function<void()> accepted) {
    auto* action = new QAction(QStringLiteral("Se&ttings..."), &window);
    action->setObjectName(QStringLiteral("dxFileSettings"));
    action->setToolTip(QStringLiteral("Settings"));
    QObject::connect(action, &QAction::triggered, &window, [&settings, &window, accepted] {
        // Made anew for each use, so the fields start from the settings as they are then.
        SettingsDialog dialog(settings, &window);
        if (dialog.exec() == QDialog::Accepted && accepted) accepted();
    });
    return action;
}

LogDateOrder SettingsDialog::ChosenLogDateOrder() const {
    // The starting value, as the system, is what is returned if the item's text does not set
    // another.
    LogDateOrder order = LogDateOrder::System;
    LogDateOrderFromText(logDates_->currentData().toString(), order);
    return order;
}

int SettingsDialog::ChosenOverdueHours() const { return overdueHours_->value(); }

QString SettingsDialog::ChosenRecordsFile() const {
    // Blanks alone count as no choice and give an empty string, meaning the default file.
    // Otherwise the path comes back with forward slashes: on Windows, D:\team\a.db becomes
    // D:/team/a.db.
    const QString typed = recordsFile_->text().trimmed();
    return typed.isEmpty() ? QString() : QDir::fromNativeSeparators(typed);
}

// Everything is written before QDialog::accept closes the dialog, so the callback in MakeCommand
// finds the new values in place.
void SettingsDialog::accept() {
    WriteLogDateOrder(settings_, ChosenLogDateOrder());
    WriteOverdueHours(settings_, ChosenOverdueHours());
    if (ChosenRecordsFile().isEmpty()) {
        // With an empty field the key is removed, not stored as an empty text, so the default
        // applies and the field opens empty next time.
        settings_.remove(QString::fromLatin1(settings::kRecordsFile));
    } else {
        settings_.setValue(QString::fromLatin1(settings::kRecordsFile), ChosenRecordsFile());
    }
    // At once on disk too, so that kelvane-report reads the same order.
    settings_.sync();
    QDialog::accept();
}

}  // namespace kelvane
