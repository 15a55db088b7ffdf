#include "Baseline.h"

#include "descriptions/Form1.h"
#include "descriptions/Twips.h"
#include "descriptions/check.h"
#include "descriptions/foo.h"
#include "descriptions/quest.h"
#include "platform/qt/formwindows/ProgramStyle.h"
#include "resources/IconPixels.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <map>
#include <span>
#include <string_view>

namespace baseline {

namespace {

QString text(std::string_view latin1) {
    return QString::fromLatin1(latin1.data(), qsizetype(latin1.size()));
}

int pixels(int twips) {
    return controls::twipsToPixels(twips, 96);
}

// Every widget gets an object name, as Qt's form compiler writes it. The texts, places
// and sizes are the descriptions', so that these stay the program's windows.
std::unique_ptr<QMainWindow> window(const controls::FormDescription& form) {
    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(text(form.name));
    window->setWindowTitle(text(form.caption));
    window->setCentralWidget(new QWidget(window.get()));
    window->resize(pixels(form.clientWidth), pixels(form.clientHeight));
    return window;
}

template <class Widget>
Widget* control(QMainWindow* window, const controls::ControlDescription& description) {
    auto* widget = new Widget(text(description.caption.value_or("")), window->centralWidget());
    widget->setObjectName(text(description.name));
    widget->setGeometry(pixels(description.left), pixels(description.top),
                        pixels(description.width), pixels(description.height));
    return widget;
}

QPushButton* button(QMainWindow* window, const controls::ControlDescription& description) {
    auto* button = control<QPushButton>(window, description);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, window, &QWidget::hide);
    return button;
}

// The menu tree as Qt's own menus and actions; each command is kept by its name.
void addMenu(QWidget* menu, std::span<const controls::MenuDescription> items,
             std::map<std::string_view, QAction*>& commands) {
    for (const controls::MenuDescription& item : items) {
        QAction* action = nullptr;
        if (item.subItems.empty()) {
            action = new QAction(text(item.caption), menu);
            menu->addAction(action);
            commands[item.name] = action;
        } else {
            auto* subMenu = new QMenu(text(item.caption), menu);
            addMenu(subMenu, item.subItems, commands);
            action = subMenu->menuAction();
            menu->addAction(action);
        }
        action->setEnabled(item.enabled);
    }
}

} // namespace

void prepareApplication() {
    QApplication::setStyle(new controls::ProgramStyle);
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon icon;
    const QImage small(reinterpret_cast<const uchar*>(controls::icon::pixels16), 16, 16,
                       QImage::Format_ARGB32);
    const QImage large(reinterpret_cast<const uchar*>(controls::icon::pixels32), 32, 32,
                       QImage::Format_ARGB32);
    icon.addPixmap(QPixmap::fromImage(small));
    icon.addPixmap(QPixmap::fromImage(large));
    QApplication::setWindowIcon(icon);
}

std::unique_ptr<QMainWindow> makeFoo() {
    using controls::fooControls;
    auto foo = window(controls::fooDescription);
    control<QRadioButton>(foo.get(), fooControls[0])->setFocus();
    control<QRadioButton>(foo.get(), fooControls[1]);
    button(foo.get(), fooControls[2]);
    return foo;
}

std::unique_ptr<QMainWindow> makeCheck() {
    using controls::checkControls;
    auto check = window(controls::checkDescription);
    control<QCheckBox>(check.get(), checkControls[0])->setFocus();
    control<QCheckBox>(check.get(), checkControls[1]);
    button(check.get(), checkControls[2]);
    return check;
}

std::unique_ptr<QMainWindow> makeQuest() {
    using controls::questControls;
    auto quest = window(controls::questDescription);
    auto* name = control<QLabel>(quest.get(), questControls[0]);
    auto* nameBox = control<QLineEdit>(quest.get(), questControls[1]);
    name->setBuddy(nameBox);
    nameBox->setFocus();
    auto* questLabel = control<QLabel>(quest.get(), questControls[2]);
    auto* questBox = control<QLineEdit>(quest.get(), questControls[3]);
    questLabel->setBuddy(questBox);
    button(quest.get(), questControls[4]);
    return quest;
}

MainWindow::MainWindow() {
    const controls::FormDescription& form1 = controls::form1Description;
    setWindowTitle(text(form1.caption));
    auto* client = new QWidget(this);
    client->setFocusPolicy(Qt::StrongFocus);
    setCentralWidget(client);
    client->setFocus();

    std::map<std::string_view, QAction*> commands;
    addMenu(menuBar(), form1.menuTree, commands);
    options = commands.at("Options");
    checkBoxes = commands.at("CheckBoxes");
    inputBoxes = commands.at("InputBoxes");

    auto showing = [](std::unique_ptr<QMainWindow>& slot, auto make) {
        return [&slot, make] {
            if (!slot)
                slot = make();
            slot->show();
            slot->raise();
            slot->activateWindow();
        };
    };
    connect(options, &QAction::triggered, this, showing(foo, makeFoo));
    connect(checkBoxes, &QAction::triggered, this, showing(check, makeCheck));
    connect(inputBoxes, &QAction::triggered, this, showing(quest, makeQuest));
    resize(pixels(form1.clientWidth), pixels(form1.clientHeight) + menuBar()->sizeHint().height());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    QCoreApplication::quit();
}

} // namespace baseline
