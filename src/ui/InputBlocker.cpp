/*
 * Filters events for the whole application while blocking is on and swallows user input aimed at
 * one window's widgets. Painting, timers and other events pass, so the window keeps redrawing.
 */
#include "InputBlocker.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kelvane {

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
            return true;
        default:
            return false;
    }
}

}  // namespace

InputBlocker::InputBlocker(QWidget& window) : QObject(&window), window_(window) {}

// Takes the filter off the application if blocking is still on.
InputBlocker::~InputBlocker() { SetBlocking(false); }

void InputBlocker::SetBlocking(bool blocking) {
    if (blocking == blocking_) return;
    blocking_ = blocking;
    if (blocking) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
    // Input reaches the native QWindow first, which is no widget; it passes here and is caught
    // when Qt forwards it to a widget.
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A dialog is its own window() even when this window is its parent, so its input passes.
    if (widget->window() != &window_) return false;
    if (event->type() == QEvent::Close && widget == &window_) {
        // Ignoring the event keeps the window open; the signal leaves the reaction to its
        // receiver.
        event->ignore();
        emit closeRequested();
        return true;
    }
    return IsUserInput(event->type());
}

}  // namespace kelvane
