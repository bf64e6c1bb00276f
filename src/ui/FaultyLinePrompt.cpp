/*
 * Asks the user in a modal box whether to read on after a faulty line, and words the note on lines
 * passed over.
 */
#include "FaultyLinePrompt.h"

#include <QCheckBox>
#include <QMessageBox>

namespace kelvane {

FaultyLinePrompt::Answer FaultyLinePrompt::Ask(QWidget& parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel, &parent);
    box.setObjectName(QStringLiteral("ParserPrompt"));
    box.setDefaultButton(QMessageBox::Ok);
    // Plain text keeps markup-like characters in a log line from being rendered as formatting.
    box.setTextFormat(Qt::PlainText);
    // Owned by the box; unticked every time, so each file starts by asking.
    auto* askAgain = new QCheckBox(QStringLiteral("Do not ask again for this file"));
    askAgain->setObjectName(QStringLiteral("DoNotAskAgain"));
    box.setCheckBox(askAgain);
    // Escape or closing the box counts as Cancel, so it also stops the reading.
    if (box.exec() != QMessageBox::Ok) return Answer::Stop;
    return askAgain->isChecked() ? Answer::GoOnForAll : Answer::GoOn;
}

QString FaultyLinePrompt::PassedOverText(std::int64_t lines, const QString& fileName) {
    // The file name is inserted last, so a %1 within it is not mistaken for a placeholder.
    return lines == 1 ? QStringLiteral("1 faulty line passed over in %1").arg(fileName)
                      : QStringLiteral("%1 faulty lines passed over in %2").arg(lines).arg(fileName);
}

}  // namespace kelvane
