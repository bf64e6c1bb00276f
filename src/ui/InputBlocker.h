#pragma once

#include <QObject>

class QWidget;

namespace kelvane {

// While switched on, keeps the user's input (mouse, keys, wheel, drops, closing) away from one window,
// so nothing starts there while a load runs; other windows, such as the progress box, stay usable.
class InputBlocker : public QObject {
    Q_OBJECT
public:
    // window outlives the blocker.
    explicit InputBlocker(QWidget& window);
    ~InputBlocker() override;

    // Starts or stops keeping the input away.
    void SetBlocking(bool blocking);

signals:
    // The user asked to close the window while it was blocked.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    bool blocking_ = false;
};

}  // namespace kelvane
