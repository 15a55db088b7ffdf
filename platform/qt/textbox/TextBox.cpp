#include "platform/qt/textbox/TextBox.h"

#include "platform/characters/WholeCharacters.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QValidator>

#include <limits>
#include <string>
#include <string_view>

namespace controls {

namespace {

// A text's UTF-16 units as the whole characters' part reads them.
std::u16string_view unitsOf(QStringView text) {
    return {text.utf16(), std::size_t(text.size())};
}

// How many of a text's first units hold whole characters within a number of units.
qsizetype wholeCharactersWithin(QStringView text, qsizetype units) {
    return units <= 0
               ? 0
               : qsizetype(characters::wholeCharactersWithin(unitsOf(text), std::size_t(units)));
}

// The first whole characters of a text that fit in a number of units.
QString wholeCharactersOf(const QString& text, qsizetype units) {
    return text.left(wholeCharactersWithin(text, units));
}

// A text without NULs and without halves of characters.
QString wellFormed(QStringView text) {
    const std::u16string kept = characters::wellFormed(unitsOf(text));
    return QStringView(kept.data(), qsizetype(kept.size())).toString();
}

// A NUL character shows as nothing, and ends the text for every program that reads it
// through the accessibility bus or as a C string; the box leaves them out of whatever
// it is given.
bool holdsNul(const QString& text) {
    return text.contains(QChar::Null);
}
QString withoutNul(QString text) {
    return text.remove(QChar::Null);
}

// How many units the box has left for text that replaces its selection.
qsizetype unitsLeftIn(const QLineEdit* box) {
    return textBoxLimit - box->text().size() +
           (box->hasSelectedText() ? box->selectionLength() : 0);
}

// While it lives, the accessibility bus hears nothing of this program. The box's own
// paste makes its text an undo step of its own; a paste that is cut does the same by
// moving the cursor away and back, and a screen reader need not hear of that.
class Unheard {
public:
    Unheard() : m_handler(QAccessible::installUpdateHandler([](QAccessibleEvent*) {})) {}
    ~Unheard() { QAccessible::installUpdateHandler(m_handler); }
    Unheard(const Unheard&) = delete;
    Unheard& operator=(const Unheard&) = delete;

private:
    QAccessible::UpdateHandler m_handler;
};

// Ends the undo step that the box's history is in, so that what comes next is undone
// on its own. The line edit does this whenever its cursor moves; an empty box, whose
// cursor cannot move, does it when it is cleared. The box has no selection here, which
// a move of the cursor would drop.
void endUndoStep(QLineEdit* box) {
    const Unheard unheard;
    if (box->text().isEmpty()) {
        box->clear();
        return;
    }
    const int cursor = box->cursorPosition();
    box->setCursorPosition(cursor > 0 ? cursor - 1 : cursor + 1);
    box->setCursorPosition(cursor);
}

// Whether the line edit would take this key as text to type, as its own key handling
// decides: a key that gives a printable character, a formatting mark, a private-use
// character or a whole surrogate pair, without Ctrl (AltGr, which is Ctrl with Alt,
// types), and that is none of the standard shortcuts, which the line edit takes first.
bool typesText(const QKeyEvent* key) {
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    const QChar c = text[0];
    const bool format = c.category() == QChar::Other_Format;
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    if (!format && (modifiers == Qt::ControlModifier ||
                    modifiers == (Qt::ShiftModifier | Qt::ControlModifier)))
        return false;
    if (!format && !c.isPrint() && c.category() != QChar::Other_PrivateUse &&
        !(c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate()))
        return false;
    for (int standard = QKeySequence::HelpContents; standard <= QKeySequence::Cancel; ++standard)
        if (key->matches(QKeySequence::StandardKey(standard)))
            return false;
    return true;
}

// Set while a box gives itself an input method's event again, well formed (see
// IncomingText::inputMethod): the keeper has seen the event as it came.
bool reshapingInputMethodEvent = false;

// Whether a key is Alt with a key that would type, without Ctrl: Alt+Backspace and the
// other standard keys with Alt keep their meaning.
bool isCommand(const QKeyEvent* key) {
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    return (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && typesText(key);
}

// Sees that what an input method composes in a box ends up in that box, once. Qt's
// input method plugins give a commit to whatever has the focus when it arrives
// (QIBusPlatformInputContext::commitText, src/plugins/platforminputcontexts/ibus, Qt
// 6.4 and 6.8; QFcitxPlatformInputContext::commitString, fcitx5-qt), and an input
// method may send it after the box has lost the focus:
// - IBus's Hangul engine ends its composition itself when Alt is pressed, as the window
//   manager's Alt+F4 begins: it clears what it shows and commits it in a message of
//   its own, which arrived after the window had closed, in Form1 or in the other box
//   of the hidden window (which Qt gives the focus when the window manager makes the
//   closed window active again). Where the window closed first, Qt's plugin committed
//   what it showed itself, and the engine's commit came as a second one.
// - Fcitx 5's plugin does nothing when Qt asks it to commit (QFcitxPlatformInputContext::
//   commit), which Qt does at every change of focus but to a menu or the menu bar
//   (QWidget::setFocus, QApplication::setActiveWindow); the composition came back as
//   a commit from the plugin and another from the engine, or not at all (Debian 12's
//   Fcitx 5 and its Hangul engine, with Alt+F4 at once after the last key).
// So a composition that ends without a commit, cleared or still shown as the box
// loses the focus, is the box's: a commit of it that arrives elsewhere, before
// anything else is composed, is taken to the box, and a composition still shown that
// nothing commits is committed as the person saw it, once the focus has moved. Once a
// composition is committed, further commits of it are dropped, until something new is
// composed.
class CompositionKeeper final : public QObject {
public:
    explicit CompositionKeeper(QObject* parent) : QObject(parent) {}

    void keep(QLineEdit* box) {
        m_boxes.removeIf([](const QPointer<QLineEdit>& gone) { return gone.isNull(); });
        m_boxes.append(box);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && receiver == m_composer)
            left(static_cast<const QFocusEvent*>(event)->reason());
        if (event->type() != QEvent::InputMethod || reshapingInputMethodEvent)
            return false;
        const auto* composing = static_cast<const QInputMethodEvent*>(event);
        const QString commit = composing->commitString();
        const QString preedit = composing->preeditString();
        if (receiver == m_composer)
            return inComposer(commit, preedit);
        if (!preedit.isEmpty()) {
            // Something is composed elsewhere now: the other box's composition is over.
            m_composer = ourBox(receiver);
            m_shown = preedit;
            m_ended.clear();
            m_committed.clear();
            m_left = false;
            return false;
        }
        if (m_composer.isNull() || commit.isEmpty() || composing->replacementLength() != 0)
            return false;
        if (commit == m_committed)
            return true; // Another commit of what the box holds already.
        if (commit != m_ended)
            return false;
        QInputMethodEvent late;
        late.setCommitString(commit);
        QApplication::sendEvent(m_composer, &late);
        return true;
    }

private:
    // An event in the box that composes; true to drop it.
    bool inComposer(const QString& commit, const QString& preedit) {
        if (!preedit.isEmpty()) {
            m_ended.clear();
            m_committed.clear();
            m_left = false;
        } else if (!commit.isEmpty()) {
            if (m_left && commit == m_committed)
                return true; // Another commit of what the box took as it lost the focus.
            m_committed = commit == m_shown || commit == m_ended ? commit : QString();
            m_ended.clear();
            if (m_awaitedIn == m_composer)
                m_awaited.clear();
        } else if (!m_shown.isEmpty()) {
            m_ended = m_shown; // Cleared: its commit may follow.
        }
        m_shown = preedit;
        return false;
    }

    // The box that composes has lost the focus, to another control or window.
    void left(Qt::FocusReason reason) {
        if (m_shown.isEmpty() || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
            return;
        m_ended = m_shown;
        m_awaited = m_shown;
        m_awaitedIn = m_composer;
        m_shown.clear();
        m_left = true;
        // What the input method does as the focus moves comes before this.
        QMetaObject::invokeMethod(
            this,
            [this, box = m_composer, shown = m_ended] {
                if (box.isNull() || box != m_awaitedIn || m_awaited != shown)
                    return;
                m_awaited.clear();
                QInputMethodEvent committing;
                committing.setCommitString(shown);
                QApplication::sendEvent(box, &committing);
            },
            Qt::QueuedConnection);
    }

    QLineEdit* ourBox(QObject* object) const {
        for (const QPointer<QLineEdit>& box : m_boxes)
            if (box == object)
                return box;
        return nullptr;
    }

    QList<QPointer<QLineEdit>> m_boxes;
    // The box that something was last composed in; what it shows being composed; what
    // it composed that ended without a commit (cleared, or shown as it lost the focus);
    // and what of its composition was committed.
    QPointer<QLineEdit> m_composer;
    QString m_shown;
    QString m_ended;
    QString m_committed;
    // Whether the box lost the focus while it showed a composition; and the box and
    // the composition that it showed then, while nothing has committed it.
    bool m_left = false;
    QPointer<QLineEdit> m_awaitedIn;
    QString m_awaited;
};

// The application's one keeper, which watches every object's input method events.
CompositionKeeper& compositionKeeper() {
    static QPointer<CompositionKeeper> keeper;
    if (keeper.isNull()) {
        keeper = new CompositionKeeper(qApp);
        qApp->installEventFilter(keeper);
    }
    return *keeper;
}

// Keeps the box within its limit where text is set whole, as the accessibility bus
// sets it: what a change puts in beyond the limit is cut, between two characters.
// Text that arrives any other way has been cut to fit before it reaches the line edit
// (IncomingText).
class LengthLimit final : public QValidator {
public:
    explicit LengthLimit(QLineEdit* box) : QValidator(box) {}

    State validate(QString& input, int& position) const override {
        if (holdsNul(input)) {
            position -= int(QStringView(input)
                                .first(std::clamp<qsizetype>(position, 0, input.size()))
                                .count(QChar::Null));
            input.remove(QChar::Null);
        }
        if (input.size() <= textBoxLimit) {
            m_held = input;
            return Acceptable;
        }
        // One change made the text too long. It put its text in before the cursor, so
        // what follows the cursor was there before; and what comes before the range
        // that the change replaced is what the two texts share at the start.
        const QStringView before(m_held);
        const QStringView after(input);
        qsizetype tail = after.size() - position;
        if (tail < 0 || tail > before.size() || !before.endsWith(after.last(tail))) {
            // The text may have been set whole, with the cursor at its end: then the two
            // texts' shared end is taken instead.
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
        const qsizetype kept = wholeCharactersWithin(entered, textBoxLimit - (head + tail));

        input.remove(head + kept, entered.size() - kept);
        position = int(head + kept);
        m_held = input;
        return Acceptable;
    }

private:
    // The text as the box holds it since the last change.
    mutable QString m_held;
};

// Cuts the text that arrives by the keyboard, a paste of any kind, a drop or an input
// method to the whole characters that fit, before the line edit inserts it, so that
// the line edit never cuts it itself (which would split characters, and which costs it
// time in the square of the limit) and its undo history keeps every step. NUL
// characters and halves of characters are left out of it too.
class IncomingText final : public QObject {
public:
    explicit IncomingText(QLineEdit* box) : QObject(box), m_box(box) {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the events that bring text in are looked at: others reach the filter also
        // while the box is being destroyed, when it can no longer be asked anything.
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::InputMethod:
            break;
        default:
            return false;
        }
        if (watched != m_box || m_box->isReadOnly())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonRelease:
            return middleButtonPaste(static_cast<QMouseEvent*>(event));
        case QEvent::ContextMenu:
            return contextMenu(static_cast<QContextMenuEvent*>(event));
        case QEvent::Drop:
            return drop(static_cast<QDropEvent*>(event));
        case QEvent::InputMethod:
            return inputMethod(static_cast<QInputMethodEvent*>(event));
        default:
            return false;
        }
    }

private:
    bool keyPress(QKeyEvent* key) {
        if (key->matches(QKeySequence::Paste)) {
            // Ctrl+Shift+Insert is a paste only where the X11 conventions hold, and
            // there it pastes the selection.
            const bool selection = key->key() == Qt::Key_Insert &&
                                   key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
            paste(QApplication::clipboard()->text(selection ? QClipboard::Selection
                                                            : QClipboard::Clipboard));
            return true;
        }
        if (isCommand(key)) {
            // Alt with a key is a command: an access key that no control of the window
            // takes types nothing, as in GTK's entries and Windows' edit controls (Qt's
            // line edit types the letter), and goes on to the window. AltGr is not Alt
            // (on X11 and Wayland it is a level of its own; on Windows Ctrl with Alt).
            key->ignore();
            return true;
        }
        const qsizetype unitsLeft = unitsLeftIn(m_box);
        if (key->text().size() <= unitsLeft || !typesText(key))
            return false;
        // A key refused whole changes nothing, not even the selection, and costs
        // nothing; one that gives several characters gives those that fit.
        if (const QString kept = wholeCharactersOf(key->text(), unitsLeft); !kept.isEmpty()) {
            QKeyEvent cut(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                          key->nativeVirtualKey(), key->nativeModifiers(), kept,
                          key->isAutoRepeat(), key->count(), key->device());
            QApplication::sendEvent(m_box, &cut);
        }
        return true;
    }

    bool middleButtonPaste(const QMouseEvent* mouse) {
        if (mouse->button() != Qt::MiddleButton || !QApplication::clipboard()->supportsSelection())
            return false;
        // The line edit drops the selection before it pastes the mouse selection.
        const QString clip = QApplication::clipboard()->text(QClipboard::Selection);
        m_box->deselect();
        paste(clip);
        return true;
    }

    // The box's own menu, with its Paste going through the same cut as Ctrl+V.
    bool contextMenu(const QContextMenuEvent* event) {
        QMenu* menu = m_box->createStandardContextMenu();
        if (!menu)
            return true;
        // The menu's Paste is known by its text, which the line edit translates.
        const QString pasteText = QLineEdit::tr("&Paste");
        for (QAction* action : menu->actions()) {
            if (!action->text().startsWith(pasteText))
                continue;
            action->disconnect(m_box);
            QObject::connect(action, &QAction::triggered, m_box,
                             [this] { paste(QApplication::clipboard()->text()); });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return true;
    }

    // A drop's text is asked for once, and the line edit is given a copy of it: the
    // text of a drop from another program comes over the display's connection, and
    // each time it is asked for, Qt waits for it, up to five seconds when the program
    // that it comes from has died.
    bool drop(QDropEvent* drop) {
        if (drop->mimeData() == m_passedOn)
            return false; // The copy, on its way to the line edit.
        const QString text = withoutNul(drop->mimeData()->text());
        // The line edit moves the cursor to the drop, without a selection, and inserts
        // the text there.
        const QString kept = wholeCharactersOf(text, textBoxLimit - m_box->text().size());
        if (kept.isEmpty()) {
            // Nothing fits: the drop is refused, so a program that the text is moved
            // from keeps it.
            drop->ignore();
            return true;
        }
        QMimeData cutData;
        cutData.setText(kept);
        QDropEvent cut(drop->position(), drop->possibleActions(), &cutData, drop->buttons(),
                       drop->modifiers());
        cut.setDropAction(drop->dropAction());
        m_passedOn = &cutData;
        QApplication::sendEvent(m_box, &cut);
        m_passedOn = nullptr;
        // Where only part of the text went in and the program that it comes from can
        // keep it, the drop copies rather than moves, so that the rest is not lost.
        const bool copy = drop->possibleActions().testFlag(Qt::CopyAction);
        drop->setDropAction(kept.size() < text.size() && copy ? Qt::CopyAction : cut.dropAction());
        drop->setAccepted(cut.isAccepted());
        return true;
    }

    // An input method's event goes in as the line edit takes it, but only once it is
    // well formed: Qt's line edit adds its offsets and lengths without checking them
    // (QWidgetLineControl::processInputMethodEvent), so that a range to replace far
    // from the cursor wraps round and takes what was typed, a selection from far
    // outside the text selects all of it, and a cursor far outside the text being
    // composed crashes the drawing. Seen on Qt 6.4 (Debian 12) and 6.8 (Debian 13);
    // input_test's qtLineEditStillTakesInputMethodPlacesOnTrust tells when Qt mends
    // it. So every range is taken as its part inside the text, the text is left
    // whole characters without NULs, and the commit keeps the box's limit.
    bool inputMethod(const QInputMethodEvent* event) {
        const QString given = event->commitString();
        const QString commit = wellFormed(given);
        const QString preedit = wellFormed(event->preeditString());
        // The commit replaces the selection and then any range that the input method
        // names around the cursor, as the line edit does.
        qsizetype remaining = m_box->text().size();
        qsizetype cursor = m_box->cursorPosition();
        if (m_box->hasSelectedText() && !given.isEmpty()) {
            remaining -= m_box->selectionLength();
            cursor = m_box->selectionStart();
        }
        const qint64 from =
            std::clamp<qint64>(qint64(cursor) + event->replacementStart(), 0, remaining);
        const qint64 to = std::clamp<qint64>(qint64(cursor) + event->replacementStart() +
                                                 std::max(event->replacementLength(), 0),
                                             from, remaining);
        const int replacementStart = int(from - cursor);
        const int replacementLength = int(to - from);
        const QString kept = wholeCharactersOf(commit, textBoxLimit - (remaining - (to - from)));
        if (!given.isEmpty() && kept.isEmpty() && preedit.isEmpty() && replacementLength == 0)
            return true; // Refused whole: nothing changes.

        // The selection's offsets are in the text after the commit; the cursor's and the
        // formats' in the text being composed.
        const qsizetype textSize = remaining - (to - from) + kept.size();
        QList<QInputMethodEvent::Attribute> attributes;
        for (QInputMethodEvent::Attribute attribute : event->attributes()) {
            const qsizetype size =
                attribute.type == QInputMethodEvent::Selection ? textSize : preedit.size();
            const qint64 start = std::clamp<qint64>(attribute.start, 0, size);
            const qint64 end =
                std::clamp<qint64>(qint64(attribute.start) + attribute.length, 0, size);
            switch (attribute.type) {
            case QInputMethodEvent::Selection:
                attribute.start = int(start);
                attribute.length = int(end - start);
                break;
            case QInputMethodEvent::Cursor:
                attribute.start = int(start);
                break;
            case QInputMethodEvent::TextFormat:
                attribute.start = int(start);
                attribute.length = int(std::max(end, start) - start);
                break;
            default:
                break;
            }
            attributes.append(attribute);
        }
        const auto same = [](const QInputMethodEvent::Attribute& one,
                             const QInputMethodEvent::Attribute& other) {
            return one.start == other.start && one.length == other.length;
        };
        if (kept == given && preedit == event->preeditString() &&
            replacementStart == event->replacementStart() &&
            replacementLength == event->replacementLength() &&
            std::equal(attributes.begin(), attributes.end(), event->attributes().begin(),
                       event->attributes().end(), same))
            return false;
        QInputMethodEvent wellMade(preedit, attributes);
        wellMade.setCommitString(kept, replacementStart, replacementLength);
        reshapingInputMethodEvent = true;
        QApplication::sendEvent(m_box, &wellMade);
        reshapingInputMethodEvent = false;
        return true;
    }

    // Pastes as the line edit does, as an undo step of its own, but only the whole
    // characters that fit. The text is the clipboard's, asked for once: the line edit
    // would ask again, and when the clipboard's owner does not answer, Qt waits for it
    // each time, up to five seconds at each step.
    void paste(const QString& given) {
        const QString clip = withoutNul(given);
        const QString kept = wholeCharactersOf(clip, unitsLeftIn(m_box));
        // Nothing fits: the paste is refused and nothing changes. An empty clipboard
        // takes the selection away, as the line edit's paste does.
        if (kept.isEmpty() && (!clip.isEmpty() || !m_box->hasSelectedText()))
            return;
        // A selection being replaced starts an undo step by itself.
        if (!m_box->hasSelectedText())
            endUndoStep(m_box);
        m_box->insert(kept);
        endUndoStep(m_box);
    }

    QLineEdit* m_box;
    // The copy of a drop's text that the box is being given.
    const QMimeData* m_passedOn = nullptr;
};

} // namespace

QString fittingText(const QLineEdit* box, const QString& text) {
    return wholeCharactersOf(withoutNul(text), unitsLeftIn(box));
}

QLineEdit* createTextBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    // The line edit is given no limit of its own: it would cut what arrives between
    // UTF-16 units. The box keeps its limit itself (see IncomingText and LengthLimit).
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setValidator(new LengthLimit(box));
    new IncomingText(box);
    compositionKeeper().keep(box);
    // The line edit's redo can leave the cursor one past the end of the text (the step
    // that it redoes up to records the cursor after the first unit that follows it); text
    // then entered would be padded with a space that no undo takes back. The cursor is
    // put back at the end.
    QObject::connect(box, &QLineEdit::cursorPositionChanged, box, [box](int, int now) {
        if (now > box->text().size())
            box->setCursorPosition(int(box->text().size()));
    });
    // A box whose caret has never been placed reports it moving to the start when it
    // first takes the focus, before the focus itself; a screen reader then takes the
    // box for the one it has already announced and says nothing of it. Setting the
    // (empty) text places the caret now, while nobody listens.
    box->setText(QString());
    return box;
}

} // namespace controls
