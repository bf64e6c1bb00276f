#pragma once

// What every window test shares: fixture logs, a settings store of its own, finding the window's
// widgets by object name, clicking a command's toolbar button, and the one answerer of modal boxes.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <functional>
#include <map>
#include <memory>

#include "ChartPrinter.h"
#include "ConnectionChart.h"
#include "KelvaneApplication.h"
#include "MainForm.h"
#include "RecentFilesMenu.h"

namespace kelvane::uitest {

inline QString Fixture(const char* name) {
    return QStringLiteral(KELVANE_FIXTURES "/") + QLatin1String(name);
}

inline const QDate kNov1(2006, 11, 1);
inline const QDate kNov30(2006, 11, 30);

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
    QString checkBox;     // the text of its check box, empty without one
    bool ticked = false;  // its check box was ticked when it was shown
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
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            const QCheckBox* check = box->checkBox();
            boxes << SeenBox{name,
                             box->windowTitle(),
                             box->text(),
                             box->icon(),
                             box->standardButtons(),
                             check ? check->text() : QString(),
                             check && check->isChecked()};
        }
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

// Ticks a message box's check box with the mouse, then presses its button; a box without a check box
// is rejected, so that a test expecting one fails.
inline ModalAnswerer::Answer PressTicked(QMessageBox::StandardButton which) {
    return [which](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QCheckBox* check = box ? box->checkBox() : nullptr;
        QAbstractButton* button = box ? box->button(which) : nullptr;
        if (!check || !button) {
            dialog->reject();
            return;
        }
        QTest::mouseClick(check, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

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

// Runs an action from the event loop, as a menu or a shortcut does, so that a failure reaches the
// application's error display instead of the test.
inline void TriggerFromEventLoop(QAction* action) {
    QMetaObject::invokeMethod(
        action, [action] { action->trigger(); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

inline void Trigger(const TForm1& form, const char* actionName) {
    QAction* action = Find<QAction>(form, actionName);
    QVERIFY2(action, actionName);
    TriggerFromEventLoop(action);
}

// Texts of the five columns of a tree row as displayed.
inline QStringList RowTexts(const QModelIndex& row) {
    QStringList texts;
    for (int column = 0; column < row.model()->columnCount(row.parent()); ++column) {
        texts << row.siblingAtColumn(column).data().toString();
    }
    return texts;
}

// Every row of the tree, units indented under their sites, each row's texts joined by '|', as shown.
inline QStringList TreeTexts(const TForm1& form) {
    QStringList shown;
    const QAbstractItemModel* model = TreeOf(form)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex site = model->index(row, 0);
        shown << RowTexts(site).join(QLatin1Char('|'));
        for (int unit = 0; unit < model->rowCount(site); ++unit)
            shown << QStringLiteral("  ") + RowTexts(model->index(unit, 0, site)).join(QLatin1Char('|'));
    }
    return shown;
}

// Texts of one column over the site rows, in the order shown.
inline QStringList SiteColumn(const TForm1& form, int column) {
    const QAbstractItemModel* model = TreeOf(form)->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
    return texts;
}

inline QStringList SiteNames(const TForm1& form) { return SiteColumn(form, 0); }

inline QModelIndex SiteRow(const TForm1& form, const QString& name) {
    const QAbstractItemModel* model = TreeOf(form)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() == name) return index;
    }
    return {};
}

inline QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// The recent-file entry of the File menu at a position, or null.
inline QAction* RecentEntry(const TForm1& form, int position) {
    // Entries replaced by a newer list may linger until deleted; only those in a menu count.
    for (QAction* action : form.findChildren<QAction*>(QStringLiteral("dxMRU%1").arg(position))) {
        if (!action->associatedObjects().isEmpty()) return action;
    }
    return nullptr;
}

// The recent-file paths as the File menu offers them, in order.
inline QStringList RecentMenuPaths(const TForm1& form) {
    QStringList paths;
    for (int i = 0; const QAction* action = RecentEntry(form, i); ++i) paths << action->data().toString();
    return paths;
}

inline bool IsGrey(const QModelIndex& cell) {
    const QVariant colour = cell.data(Qt::ForegroundRole);
    return colour.isValid() && colour.value<QColor>() == QColor(128, 128, 128);
}

inline bool IsItalicOnly(const QModelIndex& cell) {
    const QVariant font = cell.data(Qt::FontRole);
    if (!font.isValid()) return false;
    const QFont f = font.value<QFont>();
    return f.italic() && !f.bold() && !f.underline() && !f.strikeOut();
}

inline bool IsItalic(const QModelIndex& cell) {
    const QVariant font = cell.data(Qt::FontRole);
    return font.isValid() && font.value<QFont>().italic();
}

// A shown main window over settings of its own, with a date filter stored as the window keeps it.
struct Window {
    QTemporaryDir dir;
    QSettings store{dir.filePath(QStringLiteral("kelvane.ini")), QSettings::IniFormat};
    std::unique_ptr<TForm1> form;

    Window(const QDate& start, const QDate& end, int days) {
        const QDate today = QDate::currentDate();
        store.setValue(QStringLiteral("Filter/Start"), QString::number(start.daysTo(today)));
        store.setValue(QStringLiteral("Filter/End"), QString::number(end.daysTo(today)));
        store.setValue(QStringLiteral("Filter/Days"), QString::number(days));
        form = std::make_unique<TForm1>(store);
    }

    bool Show() {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) return false;
        QCoreApplication::processEvents();
        return true;
    }

    QString File(const char* name) const { return dir.filePath(QLatin1String(name)); }
    ConnectionChart* Chart() const { return ChartOf(*form); }
};

// Runs a command at once, from inside the test.
inline void TriggerNow(const TForm1& form, const char* actionName) {
    auto* action = form.findChild<QAction*>(QLatin1String(actionName));
    QVERIFY2(action, actionName);
    action->trigger();
}

// The bytes of a file, empty when it cannot be read.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Shows the window and waits until it is on screen.
inline bool ShowAndWait(TForm1& form) {
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return false;
    QCoreApplication::processEvents();
    return true;
}

// Runs a window test class on the offscreen platform, in the British locale the fixture logs use.
template <class Test>
int RunWindowTest(int argc, char* argv[]) {
    // The fixture logs write their dates day/month/year, as the British short date does.
    qputenv("LC_ALL", "en_GB.UTF-8");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    KelvaneApplication app(argc, argv);
    // The operator's record of a window that names no file goes to a test folder, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Test test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

}  // namespace kelvane::uitest
