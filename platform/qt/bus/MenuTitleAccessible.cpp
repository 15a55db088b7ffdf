#include "platform/qt/bus/MenuTitleAccessible.h"

#include "platform/qt/support/Text.h"

#include <QAccessible>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

namespace controls {

namespace {

class MenuTitleAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuTitleAccessible(QMenuBar* bar, QAction* action) : m_bar(bar), m_action(action) {}

    bool isValid() const override { return m_bar && m_action; }
    QObject* object() const override { return m_action; }

    // The widget that shows the title now: the extension's menu while it is open and
    // holds the title, otherwise the bar, if the title fits on it; nullptr where the
    // title does not show.
    QWidget* shownOn() const {
        if (!isValid() || !m_bar->isVisible())
            return nullptr;
        if (QMenu* extension = extensionMenu();
            extension && extension->actions().contains(m_action))
            return extension->isVisible() ? extension : nullptr;
        return m_bar;
    }

    QWindow* window() const override {
        if (!isValid())
            return nullptr;
        const QWidget* on = shownOn();
        return (on ? on : m_bar.data())->window()->windowHandle();
    }

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_bar);
    }
    int childCount() const override { return isValid() && m_action->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && childCount() == 1
                   ? QAccessible::queryAccessibleInterface(m_action->menu())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && childCount() == 1 && child->role() == QAccessible::PopupMenu &&
                       child->object() == m_action->menu()
                   ? 0
                   : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }

    QRect rect() const override {
        if (auto* extension = qobject_cast<QMenu*>(shownOn()))
            return extension->actionGeometry(m_action).translated(extension->mapToGlobal(QPoint()));
        if (shownOn())
            return m_bar->actionGeometry(m_action).translated(m_bar->mapToGlobal(QPoint()));
        return {};
    }

    QAccessible::Role role() const override {
        if (!isValid())
            return QAccessible::NoRole;
        return m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QString text(QAccessible::Text kind) const override {
        if (!isValid())
            return {};
        const QString caption = m_action->text();
        const qsizetype marker = markerIndex(caption);
        switch (kind) {
        case QAccessible::Name: {
            QString name = caption;
            if (marker != -1)
                name.remove(marker, 1);
            return name.replace(QLatin1String("&&"), QLatin1String("&"));
        }
        case QAccessible::Accelerator:
            if (!m_action->shortcut().isEmpty())
                return m_action->shortcut().toString();
            if (marker != -1)
                return QKeySequence(Qt::ALT).toString(QKeySequence::NativeText) +
                       caption[marker + 1];
            return {};
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        QWidget* on = shownOn();
        state.invisible = on == nullptr || !m_action->isVisible();
        if (auto* extension = qobject_cast<QMenu*>(on))
            state.focused = extension->activeAction() == m_action;
        else
            state.focused = m_bar->activeAction() == m_action;
        state.hotTracked =
            m_bar->style()->styleHint(QStyle::SH_Menu_MouseTracking, nullptr, m_bar) != 0;
        state.disabled = m_action->isSeparator() || !m_action->isEnabled();
        state.checked = m_action->isChecked();
        state.checkable = m_action->isCheckable();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || m_action->isSeparator())
            return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid() || !m_action->isEnabled())
            return;
        if (name == pressAction()) {
            m_action->trigger();
        } else if (name == showMenuAction()) {
            if (m_action->menu() && m_action->menu()->isVisible())
                m_action->menu()->hide();
            else
                m_bar->setActiveAction(m_action);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The menu of the bar's extension button, which holds the titles that do not fit.
    QMenu* extensionMenu() const {
        m_bar->actionGeometry(m_action); // Lays the bar's titles out if they are not yet.
        for (auto* button : m_bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (button->isVisibleTo(m_bar))
                return button->menu();
        return nullptr;
    }

    QPointer<QMenuBar> m_bar;
    QPointer<QAction> m_action;
};

} // namespace

QAccessibleInterface* menuTitleAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("QAction"))
        return nullptr;
    auto* action = static_cast<QAction*>(object);
    for (QObject* owner : action->associatedObjects())
        if (auto* bar = qobject_cast<QMenuBar*>(owner))
            return new MenuTitleAccessible(bar, action);
    return nullptr;
}

} // namespace controls
