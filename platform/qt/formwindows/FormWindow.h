#pragma once

#include "platform/qt/formwindows/FontFitting.h"
#include "shell/Platform.h"

#include <QMainWindow>
#include <QPointer>

#include <vector>

class QKeyEvent;

namespace controls {

class QtPlatform;

// The window of one form instance, built from the form's description. Its central
// widget is the client area; a form with a menu tree has a menu bar above it.
//
// Besides what a description says, the platform keeps these rules of its own:
// - The focus goes through the controls in the order of their tab indexes; a label
//   never takes it, and when the window is first shown the first control in that
//   order that can take it has it. A form without such a control takes it itself.
// - A label names the text box that follows it in tab order (a screen reader reads
//   the label as the box's name); a label followed by anything else names nothing.
// - A text box holds whole characters only, up to textBoxLimit UTF-16 units. What does
//   not fit is cut before it goes in, between characters; a key, a paste or a commit of
//   which nothing fits changes nothing, and a drop of which nothing fits is refused (one
//   that fits in part is taken as a copy). A cut paste is undone and redone as one step,
//   as a paste that fits is.
// - Enter and Space press the push button that has the focus, once, when the key is
//   let go (the button is down while it is held); Escape presses nothing. Enter on an
//   option button or a check box follows the desktop: where Qt's theme for it says so
//   (GNOME), it presses the control, as Space does; elsewhere it does nothing.
// - The controls of a window show the desktop's font, or the largest smaller size of it
//   at which every caption and a typed line show whole in their described boxes, one
//   size for the whole window, fitted at the device-pixel ratio that the window is
//   drawn at and again whenever that changes; the menu bar keeps the desktop's font.
// - The menu bar stays in its window on every desktop, also where the desktop offers
//   to show programs' menus in a panel of its own.
// - Access keys act from the physical key in every keyboard layout: where the active
//   layout types a letter of another script than Latin that marks nothing in reach,
//   the key's letter in the keymap's Latin layout is taken (AccessKeys.h).
// - The arrow keys reach a disabled menu title, which a screen reader then reports as
//   unavailable; it does not open.
// - Closing a window through its frame hides it and keeps everything in it; closing
//   the start form's window ends the run.
// - A window shown again has the focus on the control that had it when it was hidden.
class FormWindow final : public QMainWindow {
public:
    FormWindow(FormInstance& instance, FrameClose frameClose, QtPlatform& platform);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* key) override;

private:
    void buildControls(QWidget* client, int dpiX, int dpiY);
    // Makes one level of the menu tree in menu, its first item numbered first.
    void buildMenu(QWidget* menu, std::span<const MenuDescription> items, std::size_t first);
    Handler clickHandler(EventSource::Kind kind, std::size_t index) const;
    bool moveThroughMenuBar(QKeyEvent* key);
    void fitFontToScale();

    FormInstance& m_instance;
    FrameClose m_frameClose;
    QtPlatform& m_platform;
    // The window's controls in tab order, and the device-pixel ratio that their font
    // was last fitted at.
    std::vector<FittedControl> m_fitted;
    qreal m_fittedRatio = 0;
    // The control that had the focus when the window was last hidden.
    QPointer<QWidget> m_focusWhenHidden;
};

// A form instance of this platform: it owns the form's window for the whole run.
using QtFormInstance = WindowedInstance<FormWindow, QtPlatform>;

} // namespace controls
