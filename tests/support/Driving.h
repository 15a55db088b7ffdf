#pragma once

// Driving the live windows as a person does, and reading back what they show.

#include "Commands.h"

#include <QString>

#include <map>
#include <span>
#include <string_view>

class QMainWindow;
class QWidget;

namespace controls {

class QtPlatform;

// Shows the start form as the program's start does, and returns its window once it
// is active, or null.
QMainWindow* showStartForm(QtPlatform& platform);

QString text(std::string_view latin1);

// What the user can change in a window, in name order: "Check1 set, Check2 clear",
// "Text1 \"typed\"" (model::stateText).
QString stateOf(const QWidget* window);

// How many form windows the program has made, shown or hidden.
int formWindowCount();

// The control of this name on a window; it stops the test when there is none.
QWidget* control(const QWidget* window, std::string_view name);

// A click where the user aims: on the indicator of an option or a box, inside a button.
void click(QWidget* widget);

// What a user changes in a window, from tests/support/changes.json, which the desktop
// scenarios read too: for each window, by its form's name, the options and boxes that
// the user clicks and the text that the user types into each box, by the controls'
// names. Stops the test when the window has no change there, or a change names a
// control that the window does not have.
void makeUsersChange(QWidget* window);

// Text as an input method delivers it, which is how most non-Latin text arrives.
void commitText(QWidget* widget, const QString& text);

// Chooses a menu item of Form1 through its access keys: Alt with the title's key,
// then the key of each item below it. Returns what went wrong, or nothing.
QString chooseByKeys(QMainWindow* form1, std::span<const std::string_view> path);

// Chooses a menu item of Form1 with the mouse: the title, then each item.
QString chooseByMouse(QMainWindow* form1, std::span<const std::string_view> path);

void closeMenus();

// Drops what the offscreen platform says on every show: that it cannot raise a
// window or pass on size hints.
void quietPlatformNotes();

} // namespace controls
