#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

class QWidget;

namespace kelvane {

// The box that asks what to do about a faulty line of a log: OK reads on, Cancel stops the reading.
// Its check box "Do not ask again for this file" lets OK answer every later faulty line of the same
// load, so a log full of faulty lines needs one click instead of one per line.
class FaultyLinePrompt {
public:
    enum class Answer {
        Stop,       // Cancel, ticked or not: stop reading and keep what was read
        GoOn,       // OK: read on and ask again at the next faulty line
        GoOnForAll  // OK with the box ticked: read on and pass over every later faulty line unasked
    };

    // Shows the box modally over parent with the faulty line's caption and text.
    static Answer Ask(QWidget& parent, const QString& caption, const QString& text);

    // The status bar's note after a load whose later faulty lines were passed over unasked.
    static QString PassedOverText(std::int64_t lines, const QString& fileName);

    // The answers of one load, kept on the thread that reads while the window's thread asks.
    class Tally {
    public:
        // True when the user asked not to be asked again: the line is counted and passed over.
        bool PassOverUnasked() {
            if (!passAll_) return false;
            ++passedOver_;
            return true;
        }
        // Notes the answer to a line that was asked; true when the reading goes on.
        bool Note(Answer answer) {
            if (answer == Answer::Stop) return false;
            ++passedOver_;
            if (answer == Answer::GoOnForAll) passAll_ = true;
            return true;
        }
        // True once OK was pressed with the box ticked.
        bool AskingStopped() const { return passAll_; }
        // Faulty lines read past, asked or not.
        std::int64_t PassedOver() const { return passedOver_; }

    private:
        std::atomic<bool> passAll_{false};
        std::atomic<std::int64_t> passedOver_{0};
    };
};

}  // namespace kelvane
