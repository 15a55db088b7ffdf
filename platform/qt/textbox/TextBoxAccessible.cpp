#include "platform/qt/textbox/TextBoxAccessible.h"

#include "platform/qt/textbox/TextBoundaries.h"
#include "platform/qt/textbox/TextBox.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QValidator>
#include <QtMath>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace controls {

namespace {

bool pairAt(QStringView text, qsizetype unit) {
    return unit + 1 < text.size() && text[unit].isHighSurrogate() &&
           text[unit + 1].isLowSurrogate();
}

// The places of a text's characters among its UTF-16 units. Most texts have no
// surrogate pair, and then a character's place and its unit's are the same;
// otherwise the first unit of every character is kept, so that a conversion costs a
// search and not a walk through the text.
class CharacterPlaces {
public:
    explicit CharacterPlaces(QStringView text) : m_units(text.size()) {
        qsizetype unit = 0;
        while (unit < text.size() && !pairAt(text, unit))
            ++unit;
        if (unit == text.size())
            return;
        m_starts.reserve(size_t(text.size()));
        for (unit = 0; unit < text.size(); unit += pairAt(text, unit) ? 2 : 1)
            m_starts.push_back(unit);
    }

    int count() const { return int(m_starts.empty() ? m_units : qsizetype(m_starts.size())); }

    // The first unit of a character: the text's start for a character before the first,
    // its end for one after the last.
    qsizetype unitOf(int character) const {
        if (character <= 0)
            return 0;
        if (character >= count())
            return m_units;
        return m_starts.empty() ? character : m_starts[size_t(character)];
    }

    // The character that holds a unit, so that a place inside a surrogate pair is the
    // place of its character; the count of characters at the text's end.
    int characterAt(qsizetype unit) const {
        if (unit <= 0)
            return 0;
        if (unit >= m_units)
            return count();
        if (m_starts.empty())
            return int(unit);
        return int(std::upper_bound(m_starts.begin(), m_starts.end(), unit) - m_starts.begin() - 1);
    }

private:
    qsizetype m_units;
    std::vector<qsizetype> m_starts;
};

// A line edit as the bus sees it, in characters. Its name, its relations and its
// actions are a widget's; its role, states and value are reported as Qt reports a
// line edit. Text that the bus puts in or takes out goes through the box's own
// editing, so that its validator keeps its limit and Undo takes the change back.
class TextBoxAccessible final : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(QLineEdit* box)
        : QAccessibleWidget(box, QAccessible::EditableText) {}

    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }

    // The box's text as it stands now, with its characters' places.
    const CharacterPlaces& places() const {
        const QString text = box()->text();
        if (!m_places || text != m_placed) {
            m_places.emplace(text);
            m_placed = text;
        }
        return *m_places;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        QString text;
        if (kind == QAccessible::Value) {
            if (box()->echoMode() == QLineEdit::Normal)
                text = box()->text();
            else if (box()->echoMode() != QLineEdit::NoEcho)
                text = QString(places().count(), u'*');
        }
        if (text.isEmpty())
            text = QAccessibleWidget::text(kind);
        if (text.isEmpty() && kind == QAccessible::Description)
            text = box()->placeholderText();
        return text;
    }

    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        if (!box()->isReadOnly())
            replaceText(0, places().count(), text);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = box()->isReadOnly();
        state.passwordEdit = box()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    // The text, in characters.

    int characterCount() const override { return places().count(); }

    QString text(int startOffset, int endOffset) const override {
        if (startOffset > endOffset || box()->echoMode() != QLineEdit::Normal)
            return {};
        const CharacterPlaces& at = places();
        const qsizetype from = at.unitOf(startOffset);
        return box()->text().mid(from, at.unitOf(endOffset) - from);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        return aroundOffset(TextSide::Before, offset, boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        return aroundOffset(TextSide::After, offset, boundary, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        return aroundOffset(TextSide::At, offset, boundary, startOffset, endOffset);
    }

    int cursorPosition() const override { return places().characterAt(box()->cursorPosition()); }

    void setCursorPosition(int position) override {
        box()->setCursorPosition(int(places().unitOf(position)));
    }

    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = -1;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        const CharacterPlaces& at = places();
        *startOffset = at.characterAt(box()->selectionStart());
        *endOffset = at.characterAt(box()->selectionEnd());
    }

    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            box()->deselect();
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0)
            return;
        const CharacterPlaces& at = places();
        const qsizetype from = at.unitOf(startOffset);
        box()->setSelection(int(from), int(at.unitOf(endOffset) - from));
    }

    // A character's place on the screen, from the line as the box lays it out: the
    // box's displayed text in its font and direction, where the box draws it.
    QRect characterRect(int offset) const override {
        const QLineEdit* line = box();
        if (line->echoMode() != QLineEdit::Normal || offset < 0 || offset >= places().count())
            return {};
        const QTextLine laid = layout().lineAt(0);
        return placeOf(laid, lineOrigin(laid), offset).translated(line->mapToGlobal(QPoint()));
    }

    // The place of a stretch of characters: all their places together. The line's
    // glyphs for the stretch give it at once, in whatever order the line shows its
    // parts; a stretch without glyphs (marks that take no room) is the place between
    // its two ends.
    QRect rangeRect(int start, int end) const {
        const QLineEdit* line = box();
        const CharacterPlaces& at = places();
        start = std::max(start, 0);
        end = std::min(end, at.count());
        if (line->echoMode() != QLineEdit::Normal || start >= end)
            return {};
        const QTextLine laid = layout().lineAt(0);
        const LineOrigin origin = lineOrigin(laid);
        const int from = int(at.unitOf(start));
        const int to = int(at.unitOf(end));
        const auto [first, last] = std::minmax({laid.cursorToX(from), laid.cursorToX(to)});
        qreal left = first;
        qreal right = last;
        for (const QGlyphRun& run : laid.glyphRuns(from, to - from)) {
            left = std::min(left, run.boundingRect().left());
            right = std::max(right, run.boundingRect().right());
        }
        const QRect place(qRound(origin.x + left), origin.top,
                          qRound(origin.x + right) - qRound(origin.x + left), qCeil(laid.height()));
        return place.translated(line->mapToGlobal(QPoint()));
    }

    // The characters that the box shows, each with its place as characterRect gives
    // it. A line too long for the box is scrolled, and only what lies inside the box
    // is shown; so the line is searched across the box's width only, at every pixel,
    // and each character found there is taken with its two neighbours, which finds a
    // mark narrower than a pixel too. The search costs the box's width, not the
    // text's length.
    QList<CharacterPlace> shownCharacters() const {
        const QLineEdit* line = box();
        const CharacterPlaces& at = places();
        QList<CharacterPlace> shown;
        if (line->echoMode() != QLineEdit::Normal || at.count() == 0)
            return shown;
        const QTextLine laid = layout().lineAt(0);
        const LineOrigin origin = lineOrigin(laid);
        std::vector<bool> found(size_t(at.count()), false);
        for (int x = 0; x < line->width(); ++x) {
            const int unit = laid.xToCursor(x + 0.5 - origin.x, QTextLine::CursorOnCharacter);
            const int offset = at.characterAt(unit);
            for (int near = std::max(offset - 1, 0); near <= std::min(offset + 1, at.count() - 1);
                 ++near)
                found[size_t(near)] = true;
        }
        const QPoint global = line->mapToGlobal(QPoint());
        for (int offset = 0; offset < at.count(); ++offset) {
            if (!found[size_t(offset)])
                continue;
            const QRect place = placeOf(laid, origin, offset);
            if (place.right() >= 0 && place.left() < line->width())
                shown.append({offset, place.translated(global)});
        }
        return shown;
    }

    // The character under a point of the screen, as the bus asks: the one whose place
    // holds it, not the nearest place between two; -1 off the box's text.
    int offsetAtPoint(const QPoint& point) const override {
        const QLineEdit* line = box();
        const QPoint inBox = line->mapFromGlobal(point);
        if (line->echoMode() != QLineEdit::Normal || !line->rect().contains(inBox))
            return -1;
        const QTextLine laid = layout().lineAt(0);
        const qreal x = inBox.x() - lineOrigin(laid).x;
        const qreal first = laid.cursorToX(0);
        const qreal last = laid.cursorToX(int(line->text().size()));
        if (x < std::min(first, last) || x >= std::max(first, last))
            return -1;
        return places().characterAt(laid.xToCursor(x, QTextLine::CursorOnCharacter));
    }

    void scrollToSubstring(int startIndex, int endIndex) override {
        const CharacterPlaces& at = places();
        box()->setCursorPosition(int(at.unitOf(endIndex)));
        box()->setCursorPosition(int(at.unitOf(startIndex)));
    }

    QString attributes(int, int* startOffset, int* endOffset) const override {
        // A line edit's text has no attributes: all of it is one run without any.
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Editing, in characters, as a person edits: the stretch is selected and replaced.

    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }

    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }

    void replaceText(int startOffset, int endOffset, const QString& text) override {
        QLineEdit* line = box();
        if (line->isReadOnly())
            return;
        const CharacterPlaces& at = places();
        const qsizetype from = at.unitOf(std::min(startOffset, endOffset));
        const qsizetype to = at.unitOf(std::max(startOffset, endOffset));
        if (from == to)
            line->setCursorPosition(int(from));
        else
            line->setSelection(int(from), int(to - from));
        // Only what fits goes in, so that the box's validator need not cut it, which
        // would clear its undo history.
        const QString fitting = fittingText(line, text);
        if (!text.isEmpty() && fitting.isEmpty()) {
            // None of it fits: the edit is refused whole.
            line->setCursorPosition(int(to));
            return;
        }
        if (!fitting.isEmpty())
            line->insert(fitting);
        else if (from != to)
            line->del();
    }

private:
    // Where the box draws its line, in its own coordinates: the start of the line and
    // its top.
    struct LineOrigin {
        qreal x;
        int top;
    };

    // The box scrolls a line too long for it; where it draws the line is told by its
    // caret, whose place it gives for input methods: a caret's width around the
    // caret's place, which the box rounds to a pixel, and as high as the line.
    LineOrigin lineOrigin(const QTextLine& laid) const {
        const QLineEdit* line = box();
        const QRectF caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        const int caretWidth =
            line->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, line);
        const qreal caretAt = caret.center().x() - (caretWidth - 1) / 2.0;
        return {caretAt - qRound(laid.cursorToX(line->cursorPosition())), qRound(caret.top())};
    }

    // A character's place in the box's own coordinates.
    QRect placeOf(const QTextLine& laid, const LineOrigin& origin, int offset) const {
        const CharacterPlaces& at = places();
        const qreal from = origin.x + laid.cursorToX(int(at.unitOf(offset)));
        const qreal to = origin.x + laid.cursorToX(int(at.unitOf(offset + 1)));
        // Rounded alike, one character ends where the next begins.
        const int left = qRound(std::min(from, to));
        return QRect(left, origin.top, qRound(std::max(from, to)) - left, qCeil(laid.height()));
    }

    // The character, word, sentence or line around an offset, found as the bus's own
    // answers find it (Qt's search never returns at the text's end), in Qt's meaning of
    // a word and a sentence.
    QString aroundOffset(TextSide side, int offset, QAccessible::TextBoundaryType kind,
                         int* startOffset, int* endOffset) const {
        *startOffset = *endOffset = -1;
        if (box()->echoMode() != QLineEdit::Normal)
            return {};
        const QString text = box()->text();
        // By Qt's convention -2 is the caret and -1 the end of the text.
        if (offset == -2)
            offset = cursorPosition();
        else if (offset == -1)
            offset = characterCount();
        TextBoundary boundary = TextBoundary::Character;
        switch (kind) {
        case QAccessible::CharBoundary:
            break;
        case QAccessible::WordBoundary:
            boundary = TextBoundary::WordItem;
            break;
        case QAccessible::SentenceBoundary:
            boundary = TextBoundary::SentenceItem;
            break;
        case QAccessible::ParagraphBoundary:
        case QAccessible::LineBoundary:
        case QAccessible::NoBoundary:
            boundary = TextBoundary::LineStart;
            break;
        }
        const TextStretch found = textStretch(text, Counting::CodePoints, side, boundary, offset);
        *startOffset = found.start;
        *endOffset = found.end;
        return partOf(text, Counting::CodePoints, found.start, found.end).toString();
    }

    const QTextLayout& layout() const {
        const QString shown = box()->displayText();
        const Qt::LayoutDirection direction = box()->layoutDirection();
        if (!m_layout || m_layout->text() != shown || m_layout->font() != box()->font() ||
            m_layout->textOption().textDirection() != direction) {
            m_layout = std::make_unique<QTextLayout>(shown, box()->font());
            QTextOption option;
            option.setTextDirection(direction);
            option.setFlags(QTextOption::IncludeTrailingSpaces);
            m_layout->setTextOption(option);
            m_layout->beginLayout();
            m_layout->createLine();
            m_layout->endLayout();
        }
        return *m_layout;
    }

    mutable QString m_placed;
    mutable std::optional<CharacterPlaces> m_places;
    mutable std::unique_ptr<QTextLayout> m_layout;
};

// A text box's change events, with their places in characters. Qt's line edit
// removes an emoji by Backspace or Delete half by half, each half an event of its
// own; the first half waits here for the second, so that the bus hears of the
// whole character, at its place.
QAccessible::UpdateHandler passedOnTo = nullptr;

void passOn(QAccessibleEvent* event);

struct HalfRemoved {
    QPointer<QObject> box;
    int character;
    QString half;
};
std::optional<HalfRemoved> halfRemoved;

void sendHalfRemoved() {
    if (!halfRemoved)
        return;
    const HalfRemoved half = *std::exchange(halfRemoved, std::nullopt);
    if (!half.box)
        return;
    QAccessibleTextRemoveEvent removed(half.box, half.character, half.half);
    passOn(&removed);
}

// Passes an event on; a text box's text events go with their places in characters.
void reportInCharacters(QAccessibleEvent* event) {
    const QAccessible::Event type = event->type();
    if (type != QAccessible::TextInserted && type != QAccessible::TextRemoved &&
        type != QAccessible::TextUpdated && type != QAccessible::TextCaretMoved &&
        type != QAccessible::TextSelectionChanged) {
        sendHalfRemoved();
        passOn(event);
        return;
    }
    auto* face = dynamic_cast<TextBoxAccessible*>(event->accessibleInterface());
    if (!face) {
        sendHalfRemoved();
        passOn(event);
        return;
    }
    // While the box changes, its text is the one that the change starts from; what
    // comes before the change's place is the same in the text before and after it.
    const CharacterPlaces& at = face->places();
    const auto cursorIn = [&](const QAccessibleTextCursorEvent* changed) {
        const int cursor = changed->cursorPosition();
        return cursor < 0 ? cursor : at.characterAt(cursor);
    };
    // A change that puts text in has the caret after that text unless it says
    // otherwise; that place is in the text after the change, which the box may not
    // hold yet.
    const auto cursorAfter = [&](const QAccessibleTextCursorEvent* changed, int unitPosition,
                                 int character, const QString& text) {
        if (changed->cursorPosition() == unitPosition + text.size())
            return character + CharacterPlaces(text).count();
        return cursorIn(changed);
    };
    QObject* box = event->object();
    switch (type) {
    case QAccessible::TextInserted: {
        sendHalfRemoved();
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        const int character = at.characterAt(inserted->changePosition());
        QAccessibleTextInsertEvent converted(box, character, inserted->textInserted());
        converted.setCursorPosition(
            cursorAfter(inserted, inserted->changePosition(), character, inserted->textInserted()));
        passOn(&converted);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        const QString text = removed->textRemoved();
        const int character = at.characterAt(removed->changePosition());
        if (text.size() == 1 && text[0].isSurrogate()) {
            if (halfRemoved && halfRemoved->box == box && halfRemoved->character == character) {
                // The other half: Backspace takes the low one first, Delete the high one.
                const QString half = std::exchange(halfRemoved, std::nullopt)->half;
                const QString whole = text[0].isHighSurrogate() ? text + half : half + text;
                QAccessibleTextRemoveEvent converted(box, character, whole);
                converted.setCursorPosition(cursorIn(removed));
                passOn(&converted);
                return;
            }
            sendHalfRemoved();
            halfRemoved = HalfRemoved{box, character, text};
            // A half with no other half after it is sent on its own once the change is
            // over.
            QTimer::singleShot(0, qApp, sendHalfRemoved);
            return;
        }
        sendHalfRemoved();
        QAccessibleTextRemoveEvent converted(box, character, text);
        converted.setCursorPosition(cursorIn(removed));
        passOn(&converted);
        return;
    }
    case QAccessible::TextUpdated: {
        sendHalfRemoved();
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        const int character = at.characterAt(updated->changePosition());
        QAccessibleTextUpdateEvent converted(box, character, updated->textRemoved(),
                                             updated->textInserted());
        converted.setCursorPosition(
            cursorAfter(updated, updated->changePosition(), character, updated->textInserted()));
        passOn(&converted);
        return;
    }
    case QAccessible::TextCaretMoved: {
        sendHalfRemoved();
        auto* moved = static_cast<QAccessibleTextCursorEvent*>(event);
        moved->setCursorPosition(cursorIn(moved));
        passOn(moved);
        return;
    }
    default: {
        sendHalfRemoved();
        auto* selected = static_cast<QAccessibleTextSelectionEvent*>(event);
        selected->setCursorPosition(cursorIn(selected));
        if (selected->selectionStart() >= 0)
            selected->setSelection(at.characterAt(selected->selectionStart()),
                                   at.characterAt(selected->selectionEnd()));
        passOn(selected);
        return;
    }
    }
}

// Gives an event to the handler that was there before, or where Qt gives events when
// no handler is installed: its bridge to the bus.
void passOn(QAccessibleEvent* event) {
    if (passedOnTo) {
        passedOnTo(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(reportInCharacters);
}

} // namespace

QAccessibleInterface* textBoxAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    return new TextBoxAccessible(static_cast<QLineEdit*>(object));
}

QRect textRangeRect(QAccessibleInterface* face, int start, int end) {
    if (const auto* box = dynamic_cast<const TextBoxAccessible*>(face))
        return box->rangeRect(start, end);
    QAccessibleTextInterface* text = face->textInterface();
    if (!text)
        return {};
    QRect range;
    for (int offset = std::max(start, 0); offset < std::min(end, text->characterCount()); ++offset)
        range |= text->characterRect(offset);
    return range;
}

QList<CharacterPlace> shownCharacters(QAccessibleInterface* face) {
    if (const auto* box = dynamic_cast<const TextBoxAccessible*>(face))
        return box->shownCharacters();
    QList<CharacterPlace> shown;
    if (QAccessibleTextInterface* text = face->textInterface())
        for (int offset = 0; offset < text->characterCount(); ++offset)
            shown.append({offset, text->characterRect(offset)});
    return shown;
}

void reportTextChangesInCharacters() {
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(reportInCharacters);
    if (before != reportInCharacters)
        passedOnTo = before;
}

} // namespace controls
