#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QDropEvent;
class QMimeData;
class QWidget;

namespace kelvane {

// Lets log files be dropped on a window: the first is opened and the others added, as Open and then
// Add do. A drop naming anything that is not a readable file (a folder, a web address, plain text) is
// refused as a whole with the message a failed Open gives, so nothing shown is lost. No drop is taken
// while the window is busy (a load runs or a modal dialog is up).
class LogDropTarget : public QObject {
    Q_OBJECT
public:
    // Reads one file as Open (merge false) or Add do; false when the user cancelled the load.
    // Throws the load's FileOpenError when the file cannot be opened.
    using Load = std::function<bool(const QString& path, bool merge)>;
    // True while the window takes no drop.
    using Busy = std::function<bool()>;

    // What a drop offers: the files it names, or the first thing in it that is no readable file.
    struct Offer {
        QStringList files;  // local paths in the order dropped; empty when refused
        QString refused;    // the path, address or text refused; empty when every item is a file
    };

    // window outlives the target, which becomes its child.
    LogDropTarget(QWidget& window, Busy busy, Load load);

    // Reads what a drop offers; an offer of nothing at all is neither files nor refused.
    static Offer Read(const QMimeData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the drag may be dropped here; sets the drop action (never a move: the log stays).
    bool Welcome(QDropEvent& event) const;
    // Loads an offer after the drop is over, so that the dragging program does not wait on the load.
    void Take(const Offer& offer);

    QWidget& window_;
    Busy busy_;
    Load load_;
};

}  // namespace kelvane
