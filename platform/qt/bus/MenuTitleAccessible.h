#pragma once

// What the accessibility bus learns of a menu bar's titles. Qt's own report says that
// a title shows whenever its menu bar shows, also when the bar is too narrow for it
// and the title stands only in the menu of the bar's extension button. This one
// reports each title where it shows: on the bar, in the extension's open menu, or
// nowhere, with its place there. Everything else is reported as Qt reports it. Qt's
// report is QAccessibleMenuItem (src/widgets/accessible/qaccessiblemenu.cpp). Seen on
// Qt 6.4 (Debian 12) and 6.8 (Debian 13); qt_faults_test's
// menuTitleOffTheBarIsReportedShowing tells when Qt mends it.

class QAccessibleInterface;
class QObject;
class QString;

namespace controls {

// The factory that Qt's accessibility asks for an object's interface: it answers for
// the titles of menu bars and leaves every other object to Qt.
QAccessibleInterface* menuTitleAccessible(const QString& className, QObject* object);

} // namespace controls
