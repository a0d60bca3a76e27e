#include "support/scripted_host.h"
#include "ui/guarded_application.h"

#include <QPushButton>
#include <QtTest>

#include <stdexcept>

namespace {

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
};

void TestGuardedApplication::errorInEventBecomesErrorBox() {
    testsupport::ScriptedHost host;
    host.expect(QStringLiteral("错误码: 0 错误描述: 数据库连接已断开"));
    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QVERIFY2(host.clean(), qPrintable(host.report()));
    QCOMPARE(host.last().title, QStringLiteral("系统提示"));
    QCOMPARE(host.last().icon, ui::Icon::Information);
}

void TestGuardedApplication::errorInClickHandlerBecomesErrorBox() {
    testsupport::ScriptedHost host;
    host.expectAny();
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("查询失败"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY2(host.clean(), qPrintable(host.report()));
    // The program goes on: the button still answers.
    QVERIFY(button.isEnabled());
}

int main(int argc, char** argv) {
    ui::GuardedApplication app(argc, argv);
    TestGuardedApplication t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_guarded_application.moc"
