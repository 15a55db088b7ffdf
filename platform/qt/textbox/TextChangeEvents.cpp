#include "platform/qt/textbox/TextChangeEvents.h"

#include "platform/qt/text/TextOffsets.h"
#include "platform/qt/textbox/TextBoxAccessible.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <utility>

namespace controls {

namespace {

// The handler that was installed before this one, which the events go on to.
QAccessible::UpdateHandler passedOnTo = nullptr;

void passOn(QAccessibleEvent* event);

// Qt's line edit removes an emoji by Backspace or Delete half by half, each half an
// event of its own; the first half waits here for the second, so that the bus hears of
// the whole character, at its offset.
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

// Passes an event on; a text box's text events go with their offsets in characters.
void reportInCharacters(QAccessibleEvent* event) {
    const QAccessible::Event type = event->type();
    if (type != QAccessible::TextInserted && type != QAccessible::TextRemoved &&
        type != QAccessible::TextUpdated && type != QAccessible::TextCaretMoved &&
        type != QAccessible::TextSelectionChanged) {
        sendHalfRemoved();
        passOn(event);
        return;
    }
    const TextOffsets* offsets = textBoxOffsets(event->accessibleInterface());
    if (!offsets) {
        sendHalfRemoved();
        passOn(event);
        return;
    }
    // While the box changes, its text is the one that the change starts from; what
    // comes before the change's offset is the same in the text before and after it.
    const TextOffsets& at = *offsets;
    const auto cursorIn = [&](const QAccessibleTextCursorEvent* changed) {
        const int cursor = changed->cursorPosition();
        return cursor < 0 ? cursor : at.offsetOf(cursor);
    };
    // A change that puts text in has the caret after that text unless it says
    // otherwise; that offset is in the text after the change, which the box may not
    // hold yet.
    const auto cursorAfter = [&](const QAccessibleTextCursorEvent* changed, int unitPosition,
                                 int character, const QString& text) {
        if (changed->cursorPosition() == unitPosition + text.size())
            return character + characterCount(text);
        return cursorIn(changed);
    };
    QObject* box = event->object();
    switch (type) {
    case QAccessible::TextInserted: {
        sendHalfRemoved();
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        const int character = at.offsetOf(inserted->changePosition());
        QAccessibleTextInsertEvent converted(box, character, inserted->textInserted());
        converted.setCursorPosition(
            cursorAfter(inserted, inserted->changePosition(), character, inserted->textInserted()));
        passOn(&converted);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        const QString text = removed->textRemoved();
        const int character = at.offsetOf(removed->changePosition());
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
        const int character = at.offsetOf(updated->changePosition());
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
            selected->setSelection(at.offsetOf(selected->selectionStart()),
                                   at.offsetOf(selected->selectionEnd()));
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

void reportTextChangesInCharacters() {
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(reportInCharacters);
    if (before != reportInCharacters)
        passedOnTo = before;
}

} // namespace controls
