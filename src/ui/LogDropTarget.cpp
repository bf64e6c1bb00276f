/*
 * Turns drops on a window into loads of log files. An event filter on the window checks each drag
 * and drop event, and an accepted drop is read into an offer while its data is still at hand. The
 * offer is loaded later from the event loop, after the drop event has returned, through the
 * callbacks given at construction.
 */
#include "LogDropTarget.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "platform/Exception.h"

namespace kelvane {

namespace {

// Dropped text is named in the message by its first line, shortened.
QString NameOfText(const QString& text) {
    QString name = text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    // At most 80 characters are kept: a line of 100 becomes its first 77 and three dots.
    if (name.size() > 80) name = name.left(77) + QStringLiteral("...");
    return name;
}

}  // namespace

LogDropTarget::LogDropTarget(QWidget& window, Busy busy, Load load)
    : QObject(&window), window_(window), busy_(std::move(busy)), load_(std::move(load)) {
    setObjectName(QStringLiteral("LogDropTarget"));
    window_.setAcceptDrops(true);
    window_.installEventFilter(this);
}

LogDropTarget::Offer LogDropTarget::Read(const QMimeData& data) {
    Offer offer;
    if (data.hasUrls()) {
        const QList<QUrl> urls = data.urls();
        for (const QUrl& url : urls) {
            if (!url.isLocalFile()) {
                offer.refused = url.toDisplayString();
            } else {
                const QString path = url.toLocalFile();
                const QFileInfo info(path);
                if (info.isFile() && info.isReadable()) {
                    offer.files << path;
                    continue;
                }
                offer.refused = path;
            }
            // One refused item undoes the whole drop: with a.log, a folder and b.log, a.log is
            // cleared again and b.log is not looked at.
            offer.files.clear();
            return offer;
        }
    } else if (data.hasText()) {
        offer.refused = NameOfText(data.text());
        // An empty refused would read as no refusal, so blank text gets a name.
        if (offer.refused.isEmpty()) offer.refused = QStringLiteral("(empty text)");
    }
    return offer;
}

bool LogDropTarget::Welcome(QDropEvent& event) const {
    if (busy_() || QApplication::activeModalWidget()) return false;
    const QMimeData* data = event.mimeData();
    if (!data || !(data->hasUrls() || data->hasText())) return false;
    // A move would let the dragging program delete the log once it is dropped.
    if (event.possibleActions() & Qt::CopyAction) {
        event.setDropAction(Qt::CopyAction);
    } else if (event.possibleActions() & Qt::LinkAction) {
        event.setDropAction(Qt::LinkAction);
    } else {
        return false;
    }
    return true;
}

bool LogDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto& drag = static_cast<QDropEvent&>(*event);
            drag.setAccepted(Welcome(drag));
            return true;
        }
        case QEvent::Drop: {
            auto& drop = static_cast<QDropEvent&>(*event);
            if (!Welcome(drop)) {
                drop.ignore();
                return true;
            }
            // Plain accept keeps the action Welcome chose; acceptProposedAction would put back the
            // proposed one, which may be a move.
            drop.accept();
            const Offer offer = Read(*drop.mimeData());
            // The offer is copied into the queued call, as the event and its data may be gone by
            // then.
            if (!offer.files.isEmpty() || !offer.refused.isEmpty())
                QMetaObject::invokeMethod(
                    this, [this, offer] { Take(offer); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
    }
}

void LogDropTarget::Take(const Offer& offer) {
    // The message is the one a failed Open shows, through the application's error display.
    if (!offer.refused.isEmpty()) throw FileOpenError(offer.refused.toStdString());
    // Asked again, since a load or a dialog may have started between the drop and this queued
    // call.
    if (busy_() || QApplication::activeModalWidget()) return;
    // For three files merge is false, true, true.
    for (qsizetype i = 0; i < offer.files.size(); ++i) {
        if (!load_(offer.files.at(i), i > 0)) return;  // the user cancelled: the rest is not read
    }
}

}  // namespace kelvane
