#include "platform/qt/textbox/TextBoxAccessible.h"

#include "platform/qt/text/TextBoundaries.h"
#include "platform/qt/text/TextOffsets.h"
#include "platform/qt/textbox/TextBox.h"

#include <QAccessibleWidget>
#include <QGlyphRun>
#include <QLineEdit>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace controls {

namespace {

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

    // The offsets of the box's text as it stands now, in characters.
    const TextOffsets& offsets() const {
        const QString text = box()->text();
        if (!m_offsets || text != m_indexed) {
            m_indexed = text;
            m_offsets.emplace(m_indexed, Counting::Characters);
        }
        return *m_offsets;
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
                text = QString(offsets().count(), u'*');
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
            replaceText(0, offsets().count(), text);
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

    int characterCount() const override { return offsets().count(); }

    QString text(int startOffset, int endOffset) const override {
        if (startOffset > endOffset || box()->echoMode() != QLineEdit::Normal)
            return {};
        const TextOffsets& at = offsets();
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

    int cursorPosition() const override { return offsets().offsetOf(box()->cursorPosition()); }

    void setCursorPosition(int position) override {
        box()->setCursorPosition(int(offsets().unitOf(position)));
    }

    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = -1;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        const TextOffsets& at = offsets();
        *startOffset = at.offsetOf(box()->selectionStart());
        *endOffset = at.offsetOf(box()->selectionEnd());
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
        const TextOffsets& at = offsets();
        const qsizetype from = at.unitOf(startOffset);
        box()->setSelection(int(from), int(at.unitOf(endOffset) - from));
    }

    // A character's rectangle on the screen, from the line as the box lays it out: the
    // box's displayed text in its font and direction, where the box draws it.
    QRect characterRect(int offset) const override {
        const QLineEdit* line = box();
        if (line->echoMode() != QLineEdit::Normal || offset < 0 || offset >= offsets().count())
            return {};
        const QTextLine laid = layout().lineAt(0);
        return rectOf(laid, lineOrigin(laid), offset).translated(line->mapToGlobal(QPoint()));
    }

    // The rectangle of a range of characters: all their rectangles together. The line's
    // glyphs for the range give it at once, in whatever order the line shows its
    // parts; a range without glyphs (marks that take no room) is the rectangle between
    // its two ends.
    QRect rangeRect(int start, int end) const {
        const QLineEdit* line = box();
        const TextOffsets& at = offsets();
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
        const QRect rect(qRound(origin.x + left), origin.top,
                         qRound(origin.x + right) - qRound(origin.x + left), qCeil(laid.height()));
        return rect.translated(line->mapToGlobal(QPoint()));
    }

    // The characters that the box shows, each with its rectangle as characterRect gives
    // it. A line too long for the box is scrolled, and only what lies inside the box
    // is shown; so the line is searched across the box's width only, at every pixel,
    // and each character found there is taken with its two neighbours, which finds a
    // mark narrower than a pixel too. The search costs the box's width, not the
    // text's length.
    QList<CharacterRect> shownCharacters() const {
        const QLineEdit* line = box();
        const TextOffsets& at = offsets();
        QList<CharacterRect> shown;
        if (line->echoMode() != QLineEdit::Normal || at.count() == 0)
            return shown;
        const QTextLine laid = layout().lineAt(0);
        const LineOrigin origin = lineOrigin(laid);
        std::vector<bool> found(size_t(at.count()), false);
        for (int x = 0; x < line->width(); ++x) {
            const int unit = laid.xToCursor(x + 0.5 - origin.x, QTextLine::CursorOnCharacter);
            const int offset = at.offsetOf(unit);
            for (int near = std::max(offset - 1, 0); near <= std::min(offset + 1, at.count() - 1);
                 ++near)
                found[size_t(near)] = true;
        }
        const QPoint global = line->mapToGlobal(QPoint());
        for (int offset = 0; offset < at.count(); ++offset) {
            if (!found[size_t(offset)])
                continue;
            const QRect rect = rectOf(laid, origin, offset);
            if (rect.right() >= 0 && rect.left() < line->width())
                shown.append({offset, rect.translated(global)});
        }
        return shown;
    }

    // The character under a point of the screen, as the bus asks: the one whose
    // rectangle holds it, not the nearest offset between two; -1 off the box's text.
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
        return offsets().offsetOf(laid.xToCursor(x, QTextLine::CursorOnCharacter));
    }

    void scrollToSubstring(int startIndex, int endIndex) override {
        const TextOffsets& at = offsets();
        box()->setCursorPosition(int(at.unitOf(endIndex)));
        box()->setCursorPosition(int(at.unitOf(startIndex)));
    }

    QString attributes(int, int* startOffset, int* endOffset) const override {
        // A line edit's text has no attributes: all of it is one run without any.
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Editing, in characters, as a person edits: the range is selected and replaced.

    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }

    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }

    void replaceText(int startOffset, int endOffset, const QString& text) override {
        QLineEdit* line = box();
        if (line->isReadOnly())
            return;
        const TextOffsets& at = offsets();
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
    // caret, whose rectangle it gives for input methods: a caret's width around the
    // caret's position, which the box rounds to a pixel, and as high as the line.
    LineOrigin lineOrigin(const QTextLine& laid) const {
        const QLineEdit* line = box();
        const QRectF caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        const int caretWidth =
            line->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, line);
        const qreal caretAt = caret.center().x() - (caretWidth - 1) / 2.0;
        return {caretAt - qRound(laid.cursorToX(line->cursorPosition())), qRound(caret.top())};
    }

    // A character's rectangle in the box's own coordinates.
    QRect rectOf(const QTextLine& laid, const LineOrigin& origin, int offset) const {
        const TextOffsets& at = offsets();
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
        const TextRange found = boundaryRange(offsets(), side, boundary, offset);
        *startOffset = found.start;
        *endOffset = found.end;
        return offsets().between(found.start, found.end).toString();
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

    // The text that m_offsets indexes.
    mutable QString m_indexed;
    mutable std::optional<TextOffsets> m_offsets;
    mutable std::unique_ptr<QTextLayout> m_layout;
};

} // namespace

QAccessibleInterface* textBoxAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    return new TextBoxAccessible(static_cast<QLineEdit*>(object));
}

const TextOffsets* textBoxOffsets(QAccessibleInterface* iface) {
    const auto* box = dynamic_cast<const TextBoxAccessible*>(iface);
    return box ? &box->offsets() : nullptr;
}

std::optional<QRect> textBoxRangeRect(QAccessibleInterface* iface, int start, int end) {
    if (const auto* box = dynamic_cast<const TextBoxAccessible*>(iface))
        return box->rangeRect(start, end);
    return std::nullopt;
}

std::optional<QList<CharacterRect>> textBoxShownCharacters(QAccessibleInterface* iface) {
    if (const auto* box = dynamic_cast<const TextBoxAccessible*>(iface))
        return box->shownCharacters();
    return std::nullopt;
}

} // namespace controls
