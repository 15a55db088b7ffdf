#include "platform/TextBox.h"

#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QValidator>

namespace controls {

namespace {

// Qt's line edit cuts what arrives at its own limit without regard to characters,
// and every way that text arrives goes through that cut. So the line edit is given
// room for one more character past the box's limit, which is all it takes to see
// where the character at the limit ends, and the validator that it runs after every
// change cuts the text back to the limit between two characters.
constexpr int lookahead = 2;

// The length of the longest start of the text that fits in room units and ends
// between two characters as a reader sees them: a letter stays with its combining
// marks, an emoji sequence and a flag stay whole, a surrogate pair is never split.
qsizetype wholeCharactersWithin(QStringView text, qsizetype room) {
    if (room >= text.size())
        return text.size();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(room);
    if (characters.isAtBoundary())
        return room;
    return std::max<qsizetype>(0, characters.toPreviousBoundary());
}

class WholeCharacters final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override {
        if (input.size() <= textBoxLimit) {
            m_held = input;
            return Acceptable;
        }
        // One change made the text too long. It put its text in before the cursor, so
        // what follows the cursor was there before; and what comes before the stretch
        // that the change replaced is what the two texts share at the start.
        const QStringView before(m_held);
        const QStringView after(input);
        qsizetype tail = after.size() - position;
        if (tail < 0 || tail > before.size() || !before.endsWith(after.last(tail))) {
            // An input method may leave the cursor elsewhere: then the two texts' shared
            // end is taken instead.
            tail = 0;
            while (tail < before.size() &&
                   before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
                ++tail;
        }
        qsizetype head = 0;
        while (head < before.size() - tail && head < after.size() - tail &&
               before[head] == after[head])
            ++head;
        const QStringView entered = after.sliced(head, after.size() - head - tail);
        const qsizetype room = textBoxLimit - (head + tail);
        const qsizetype kept = wholeCharactersWithin(entered, room);

        input.remove(head + kept, entered.size() - kept);
        position = int(head + kept);
        m_held = input;
        return Acceptable;
    }

private:
    // The text as the box holds it since the last change.
    mutable QString m_held;
};

} // namespace

QLineEdit* createTextBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setMaxLength(textBoxLimit + lookahead);
    box->setValidator(new WholeCharacters(box));
    // A box whose caret has never been placed reports it moving to the start when it
    // first takes the focus, before the focus itself; a screen reader then takes the
    // box for the one it has already announced and says nothing of it. Setting the
    // (empty) text places the caret now, while nobody listens.
    box->setText(QString());
    return box;
}

} // namespace controls
