/*
 * Tests run under ui::GuardedApplication, checking two behaviours. An exception thrown while an
 * event or a click slot is handled should end as a message box that testsupport::ScriptedHost
 * records, and the program should go on. Return, keypad Enter and Space on a focused push button
 * should click only that button, even in a dialog with a default button. main builds the
 * application itself, so every test's events are dispatched through it.
 */
#include "support/scripted_host.h"
#include "ui/guarded_application.h"

#include <QDialog>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// Throws only for QEvent::User and hands every other event to QObject, so the throw happens inside
// the application's dispatch of a posted event.
class Throwing : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("数据库连接已断开");
        return QObject::event(e);
    }
};

} // namespace

class TestGuardedApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorInEventBecomesErrorBox();
    void errorInClickHandlerBecomesErrorBox();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
};

void TestGuardedApplication::errorInEventBecomesErrorBox() {
    testsupport::ScriptedHost host;
    // The expected box text joins error code 0 with the exception's message, and the expectation
    // is set before the event is posted.
    host.expect(QStringLiteral("错误码: 0 错误描述: 数据库连接已断开"));
    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // Delivers the posted event here, so the throw and the box happen before the checks below.
    QCoreApplication::processEvents();
    QVERIFY2(host.clean(), qPrintable(host.report()));
    QCOMPARE(host.last().title, QStringLiteral("系统提示"));
    QCOMPARE(host.last().icon, ui::Icon::Information);
}

void TestGuardedApplication::errorInClickHandlerBecomesErrorBox() {
    testsupport::ScriptedHost host;
    // Any box text is accepted; this case checks only that the throw from the clicked slot is
    // reported.
    host.expectAny();
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("查询失败"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY2(host.clean(), qPrintable(host.report()));
    // The program goes on: the button still answers.
    QVERIFY(button.isEnabled());
}

void TestGuardedApplication::enterPressesTheFocusedButton_data() {
    QTest::addColumn<bool>("inDialog");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("pressed");  // clicks of the focused button
    QTest::addColumn<int>("others");   // clicks of the window's other (default) button
    QTest::newRow("Return on a screen") << false << int(Qt::Key_Return) << int(Qt::NoModifier) << 1 << 0;
    QTest::newRow("keypad Enter on a screen") << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 0;
    QTest::newRow("Return in a dialog, not the default button") << true << int(Qt::Key_Return) << int(Qt::NoModifier)
                                                                << 1 << 0;
    QTest::newRow("Ctrl+Return is not Enter") << false << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 0;
    QTest::newRow("Space still presses it") << false << int(Qt::Key_Space) << int(Qt::NoModifier) << 1 << 0;
}

void TestGuardedApplication::enterPressesTheFocusedButton() {
    QFETCH(bool, inDialog);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, pressed);
    QFETCH(int, others);
    // The buttons are children of window, so the unique_ptr deletes them with it.
    std::unique_ptr<QWidget> window(inDialog ? new QDialog : new QWidget);
    auto* focused = new QPushButton(QStringLiteral("确定退款"), window.get());
    auto* other = new QPushButton(QStringLiteral("退出"), window.get());
    other->move(0, 40);
    // Only the dialog rows get a default button, which lets the Return row check that the focused
    // button wins over it.
    if (inDialog)
        other->setDefault(true);
    int focusedClicks = 0, otherClicks = 0;
    QObject::connect(focused, &QPushButton::clicked, [&] { ++focusedClicks; });
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    window->show();
    // Waiting for exposure lets setFocus and the key click reach a shown button.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(focusedClicks, pressed);
    QCOMPARE(otherClicks, others);
    // A disabled button is not pressed.
    focused->setEnabled(false);
    QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(focusedClicks, pressed);
}

int main(int argc, char** argv) {
    // The GuardedApplication must exist before qExec runs the tests, which is why QTEST_MAIN is
    // not used.
    ui::GuardedApplication app(argc, argv);
    TestGuardedApplication t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_guarded_application.moc"
