#pragma once

// What every window test shares: fixture logs, a settings store of its own, finding the window's
// widgets by object name, clicking a command's toolbar button, and the one answerer of modal boxes.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <functional>
#include <map>

#include "ChartPrinter.h"
#include "ConnectionChart.h"
#include "MainForm.h"
#include "RecentFilesMenu.h"

namespace kelvane::uitest {

inline QString Fixture(const char* name) {
    return QStringLiteral(KELVANE_FIXTURES "/") + QLatin1String(name);
}

inline QDate Today() { return QDate::currentDate(); }

// Whole days from date back to today, the way the filter dates are stored.
inline QString DaysBeforeToday(const QDate& date) { return QString::number(date.daysTo(Today())); }

// A settings store of its own in a temporary folder, as a first run would find it.
struct TempSettings {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kelvane.ini"));
    QSettings store{path, QSettings::IniFormat};

    QString File(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Stores the date filter as the window saves it at exit.
    void StoreFilter(const QDate& start, const QDate& end, int days) {
        store.setValue(QStringLiteral("Filter/Start"), DaysBeforeToday(start));
        store.setValue(QStringLiteral("Filter/End"), DaysBeforeToday(end));
        store.setValue(QStringLiteral("Filter/Days"), QString::number(days));
        store.sync();
    }
};

template <class T>
T* Find(const QObject& owner, const char* name) {
    return owner.findChild<T*>(QLatin1String(name));
}

inline QDateEdit* StartEdit(const TForm1& form) { return Find<QDateEdit>(form, "dxFilterStart"); }
inline QDateEdit* EndEdit(const TForm1& form) { return Find<QDateEdit>(form, "dxFilterEnd"); }
inline QSpinBox* DaysSpin(const TForm1& form) { return Find<QSpinBox>(form, "dxViewDays"); }
inline QTreeView* TreeOf(const TForm1& form) { return Find<QTreeView>(form, "tl"); }
inline ConnectionChart* ChartOf(const TForm1& form) { return Find<ConnectionChart>(form, "Chart1"); }
inline QString StatusTextOf(const TForm1& form) { return Find<QLabel>(form, "StatusText")->text(); }
inline RecentFilesMenu* RecentMenuOf(const TForm1& form) {
    return Find<RecentFilesMenu>(form, "RecentFiles");
}
inline QStringList RecentFilesOf(const TForm1& form) { return RecentMenuOf(form)->Paths(); }

// Clicks the toolbar button of a command, as the user does, so that a failure takes the
// application's own way to the error display.
inline void ClickToolButton(const TForm1& form, const char* actionName) {
    QAction* action = Find<QAction>(form, actionName);
    QVERIFY2(action, actionName);
    for (QToolBar* bar : form.findChildren<QToolBar*>()) {
        QWidget* button = bar->widgetForAction(action);
        if (button && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no visible toolbar button for %1").arg(QLatin1String(actionName))));
}

// What a message box showed when it was answered.
struct SeenBox {
    QString name;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers the modal dialogs the window opens. Each showing of a dialog is handed, once it is the
// active modal window, to the answer registered for its object name. A dialog without an answer is
// rejected and noted; past the deadline every dialog still open is rejected and noted, so that a test
// fails instead of hanging. The load's progress box is left alone: it comes and goes by itself.
class ModalAnswerer : public QObject {
public:
    using Answer = std::function<void(QDialog*)>;

    explicit ModalAnswerer(qint64 deadlineMs = 30000) : deadlineMs_(deadlineMs) {
        qApp->installEventFilter(this);
        connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
        poll_.start(10);
        clock_.start();
    }
    ~ModalAnswerer() override { qApp->removeEventFilter(this); }

    // Answers every dialog named name with answer.
    void On(const QString& name, Answer answer) { answers_[name] = std::move(answer); }

    // The message boxes answered that carried the name.
    QList<SeenBox> BoxesNamed(const QString& name) const {
        QList<SeenBox> found;
        for (const SeenBox& box : boxes) {
            if (box.name == name) found << box;
        }
        return found;
    }

    QStringList shown;       // object names of the dialogs answered, in order
    QList<SeenBox> boxes;    // the message boxes among them
    QStringList unexpected;  // dialogs nobody expected, or left open past the deadline

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow() && !qobject_cast<QProgressDialog*>(dialog))
                pending_.append(dialog);
        }
        return false;
    }

private:
    void Poll() {
        if (clock_.elapsed() > deadlineMs_) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(window);
                if (!dialog || !dialog->isVisible() || qobject_cast<QProgressDialog*>(dialog)) continue;
                unexpected << dialog->objectName() + QStringLiteral(" (left open)");
                dialog->reject();
            }
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        for (qsizetype i = 0; i < pending_.size(); ++i) {
            QPointer<QDialog> dialog = pending_.at(i);
            if (!dialog || !dialog->isVisible()) {
                pending_.removeAt(i--);
                continue;
            }
            if (dialog != modal) continue;
            pending_.removeAt(i);
            Dispatch(dialog);
            return;
        }
    }

    void Dispatch(QDialog* dialog) {
        const QString name = dialog->objectName();
        shown << name;
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            boxes << SeenBox{name, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        const auto answer = answers_.find(name);
        if (answer == answers_.end()) {
            unexpected << name;
            dialog->reject();
            return;
        }
        // Run from a timer of its own, so that this poll goes on answering boxes the answer opens.
        Answer run = answer->second;
        QTimer::singleShot(0, dialog, [run, dialog] { run(dialog); });
    }

    qint64 deadlineMs_;
    QElapsedTimer clock_;
    QTimer poll_;
    QList<QPointer<QDialog>> pending_;
    std::map<QString, Answer> answers_;
};

// Presses a message box's button; any other dialog is rejected.
inline ModalAnswerer::Answer Press(QMessageBox::StandardButton which) {
    return [which](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QAbstractButton* button = box ? box->button(which) : nullptr;
        if (button) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            dialog->reject();
        }
    };
}

inline ModalAnswerer::Answer PressOk() { return Press(QMessageBox::Ok); }

// Types a path into a file dialog as a user would, and accepts it; a selection made by the test would
// race the folder's listing.
inline ModalAnswerer::Answer ChooseFile(const QString& path) {
    return [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        auto* name = files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name) {
            dialog->reject();
            return;
        }
        name->setText(path);
        dialog->accept();
    };
}

inline ModalAnswerer::Answer Reject() {
    return [](QDialog* dialog) { dialog->reject(); };
}

// Shows the window and waits until it is on screen.
inline bool ShowAndWait(TForm1& form) {
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return false;
    QCoreApplication::processEvents();
    return true;
}

}  // namespace kelvane::uitest
