// Failing Show and Hide calls, injected into the real platform: each of the six
// handlers reports the failure with its four items, the run goes on, every other
// window keeps its state, and the same command works once the fault is gone.

#include "CommandRows.h"
#include "Driving.h"
#include "LiveWindows.h"
#include "platform/qt/formwindows/QtPlatform.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace controls;

namespace {

// The Qt platform with one Show or Hide that returns a chosen status instead of working.
class FaultyPlatform final : public QtPlatform {
public:
    using QtPlatform::QtPlatform;

    struct Fault {
        FormId form;
        Method method;
        Status status;
    };
    std::optional<Fault> fault;

    Status show(FormInstance& instance, std::optional<Modality> modal,
                std::optional<const FormInstance*> owner) override {
        if (failing(instance, Method::Show))
            return fault->status;
        return QtPlatform::show(instance, modal, owner);
    }

    Status hide(FormInstance& instance) override {
        if (failing(instance, Method::Hide))
            return fault->status;
        return QtPlatform::hide(instance);
    }

private:
    bool failing(const FormInstance& instance, Method method) const {
        return fault && fault->form == instance.formClass().id && fault->method == method;
    }
};

// Collects what the program writes to standard error while it lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() {
        m_file.open();
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }

    QString text() {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

QList<QMessageBox*> reports() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes << box;
    return boxes;
}

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

    LiveWindows<FaultyPlatform> m_live;

    QWidget* window(FormId form) const { return m_live.window(form); }

    // Runs a command the way the user does: its menu item, or its push button.
    void runThroughTheWindow(const Command& command) {
        if (command.method == Method::Hide) {
            click(control(window(command.target), "Command1"));
            return;
        }
        const QString problem = chooseByKeys(m_live.form1(), command.path.items());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

private slots:
    void initTestCase() { quietPlatformNotes(); }

    void init() { QVERIFY2(m_live.start(), "Form1 did not become active"); }

    void cleanup() {
        closeMenus();
        qDeleteAll(reports());
        m_live.stop();
    }

    void failureIsReportedAndTheRunGoesOn_data() { addCommandStatusRows(Statuses::FailingOnly); }
    void failureIsReportedAndTheRunGoesOn() {
        QFETCH(Command, command);
        QFETCH(Status, status);
        QFETCH(QString, number);

        // Bystanders: the other secondary windows, shown and holding what the user left.
        QStringList bystanderStates;
        for (FormId form : secondaryForms) {
            if (form == command.target)
                continue;
            m_live.platform().registry().show(form);
            QWidget* shown = window(form);
            QVERIFY(QTest::qWaitForWindowActive(shown));
            makeUsersChange(shown);
            bystanderStates << stateOf(shown);
        }
        if (command.method == Method::Hide)
            m_live.platform().registry().show(command.target);
        const bool shownBefore = window(command.target) && window(command.target)->isVisible();

        m_live.platform().fault = FaultyPlatform::Fault{command.target, command.method, status};
        StandardErrorCapture standardError;
        runThroughTheWindow(command);
        QTRY_COMPARE(reports().size(), 1);

        // The report names the status in decimal and hexadecimal, the form, its
        // interface identity and the method, in the box and on one line of standard error.
        const FormClass& target = m_live.platform().registry().formClass(command.target);
        const QString items[] = {number, "form " + text(target.name()),
                                 QString::fromStdString(toString(target.interfaceId)),
                                 text(nameOf(command.method))};
        const QString box = reports().front()->text();
        const QStringList lines = standardError.text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        for (const QString& item : items) {
            QVERIFY2(box.contains(item), qPrintable(box + " lacks " + item));
            QVERIFY2(lines.front().contains(item), qPrintable(lines.front() + " lacks " + item));
        }

        // The failed call changed nothing, and no other window changed.
        QCOMPARE(window(command.target)->isVisible(), shownBefore);
        QVERIFY(m_live.form1()->isVisible());
        QStringList bystandersAfter;
        for (FormId form : secondaryForms)
            if (form != command.target) {
                QVERIFY(window(form)->isVisible());
                bystandersAfter << stateOf(window(form));
            }
        QCOMPARE(bystandersAfter, bystanderStates);

        // Once the fault is gone, the same command works, with the report still open.
        m_live.platform().fault.reset();
        runThroughTheWindow(command);
        QTRY_COMPARE(window(command.target)->isVisible(), command.method == Method::Show);
        QCOMPARE(reports().size(), 1);
    }
};

QTEST_MAIN(FaultsTest)
#include "faults_test.moc"
