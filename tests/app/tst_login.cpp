/*
 * Tests the login screen: logging in straight from a ten-field command line, refusals and their
 * messages, database failures, choosing among posts by mouse and keyboard, the super-user and the
 * demo database. Each test gets a fresh test database and scripted host from the fixture. Staff
 * rows are added through the builders before frmLogin is made, and Form_Load is called by hand
 * before a user and password are typed and OK pressed. A successful login leaves a visible main
 * window and fills ten login fields in order: user code and name, department code and name, post
 * code and name, then two more code-and-name pairs. The end hook only counts, so a test can check
 * that the program would have ended.
 */
#include "app/super_user.h"
#include "app_fixture.h"
#include "data/connection.h"
#include "data/sql.h"
#include "support/builders.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace testsupport;

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void init() { fx.start(); }
    void cleanup() { fx.stop(); }

    void commandLineLogsInAtOnce_data();
    void commandLineLogsInAtOnce();
    void commandLineWithoutConnectionFallsBackToLogin();
    void refusedLogins_data();
    void refusedLogins();
    void refusedLoginKeepsOnlyTheName();
    void queryFailureShowsNumberAndText();
    void connectionFailureAtOkEndsProgram();
    void onePostIsChosenAtOnce();
    void severalPostsWaitForChoice();
    void okAgainRebuildsPostList();
    void superUser_data();
    void superUser();
    void demoLogins();
    void cancelAndEscEndProgram();
    void enterMovesToNextField();
    void postChosenByKeyboard_data();
    void postChosenByKeyboard();

private:
    apptest::Fixture fx;
};

void TestLogin::commandLineLogsInAtOnce_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("context");
    // Blanks around a field are kept, an eleventh field is dropped and missing ones are empty,
    // always leaving ten.
    const QStringList ten = {"demo",  " 王晓明 ", "0101", "财务部", "P0101",
                             "财务主管", "01",     "管理部门", "01",    "管理岗"};
    QTest::newRow("ten fields, blanks kept") << ten.join(u',') << ten;
    QTest::newRow("eleventh field ignored") << (ten.join(u',') + ",extra") << ten;
    QTest::newRow("fewer fields are empty")
        << "demo,王晓明,0101" << QStringList{"demo", "王晓明", "0101", "", "", "", "", "", "", ""};
}

void TestLogin::commandLineLogsInAtOnce() {
    QFETCH(QString, line);
    QFETCH(QStringList, context);
    app::setProgramCommandLine(line);
    frmLogin f;
    // Shown first, so the check below proves the login screen hides itself once the main window is
    // up.
    f.show();
    f.Form_Load();
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(data::login().fields(), context);
    // The whole line is kept as given, extra field included.
    QCOMPARE(data::LaunchCommandLine(), line);
    QVERIFY(app::mainWindow() && app::mainWindow()->isVisible());
    QVERIFY(!f.isVisible());
    QVERIFY(data::DbConnection().isOpen());
}

void TestLogin::commandLineWithoutConnectionFallsBackToLogin() {
    // The settings name a database file that does not exist, so the command-line login cannot
    // connect.
    fx.useDatabase(fx.db->folder() + QStringLiteral("/missing.db"));
    const QString line = QStringLiteral("demo,王晓明,0101,财务部,P0101,财务主管,01,管理部门,01,管理岗");
    app::setProgramCommandLine(line);
    // Any first message is accepted; the connection failure must follow it.
    fx.host->expectAny().expect(QStringLiteral("数据库连接失败!"));
    frmLogin f;
    f.show();
    f.Form_Load();
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(fx.host->messages()[0].title, QStringLiteral("信息文本"));
    QCOMPARE(fx.host->last().title, QStringLiteral("连接提示"));
    QCOMPARE(fx.host->last().icon, ui::Icon::Information);
    // The login screen stays for a normal login, holding the hand-over until OK empties it.
    QVERIFY(f.isVisible());
    QVERIFY(!app::mainWindow());
    QCOMPARE(fx.ended, 0);
    QCOMPARE(f.Label1->text(), QStringLiteral("V1.0版"));
    QCOMPARE(data::login().fields(), line.split(u','));
}

void TestLogin::refusedLogins_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    const int info = int(ui::Icon::Information);
    // The user name is checked before the password, so with both empty only the user-name message
    // appears.
    QTest::newRow("neither: user first") << "" << "" << "用户名不能为空!" << info;
    QTest::newRow("no user") << "" << "pw" << "用户名不能为空!" << info;
    QTest::newRow("no password") << "tester" << "" << "密码不能为空!" << info;
    QTest::newRow("wrong password") << "tester" << "PW" << "用户名或密码不正确,请重新输入!" << info;
    QTest::newRow("unknown user") << "nobody" << "pw" << "用户名或密码不正确,请重新输入!" << info;
    // Refusals for want of a post carry no icon, unlike the others.
    QTest::newRow("left the company") << "gone" << "pw" << "对不起，您没有岗位，请选择系统管理员" << int(ui::Icon::None);
    QTest::newRow("post left") << "moved" << "pw" << "对不起，您没有岗位，请选择系统管理员" << int(ui::Icon::None);
    QTest::newRow("post without department") << "orphan" << "pw" << "对不起，您没有岗位，请选择系统管理员"
                                             << int(ui::Icon::None);
}

void TestLogin::refusedLogins() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(int, icon);
    staff();
    // Three members the login must refuse for want of a post: one with a leave date, one whose
    // only post has a left date, and one whose department row is deleted after being built.
    staff({.userCode = "gone", .leaveDate = QDate(2024, 1, 31)});
    staff({.userCode = "moved", .posts = {PostSpec{.leftDate = QDate(2024, 1, 31)}}});
    staff({.userCode = "orphan", .deptCode = "0199"});
    data::execute(QStringLiteral("DELETE FROM 职能部门new WHERE 职能部门编号 = '0199'"));

    frmLogin f;
    f.show();
    f.Form_Load();
    // The expectation is set after Form_Load, so loading the screen must show no message.
    fx.host->expect(message);
    apptest::Fixture::typeAndConfirm(f, user, password);
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(int(fx.host->last().icon), icon);
    QCOMPARE(fx.host->last().buttons, ui::Buttons::Ok);
    QVERIFY(fx.host->last().title.isEmpty());
    // After a refusal the screen stays open, the post list stays hidden and the end hook is not
    // called.
    QVERIFY(f.isVisible());
    QVERIFY(!app::mainWindow());
    QVERIFY(f.List1->isHidden());
    QCOMPARE(fx.ended, 0);
}

void TestLogin::refusedLoginKeepsOnlyTheName() {
    staff();
    const QStringList before = {"a", "前一位", "c", "d", "e", "f", "g", "h", "i", "j"};
    data::login().assign(before);
    frmLogin f;
    f.Form_Load();
    fx.host->expect(QStringLiteral("用户名或密码不正确,请重新输入!"));
    apptest::Fixture::typeAndConfirm(f, "tester", "wrong");
    // Only the name field survives a refusal; the other nine are cleared.
    QCOMPARE(data::login().fields(), (QStringList{"", "前一位", "", "", "", "", "", "", "", ""}));
}

void TestLogin::queryFailureShowsNumberAndText() {
    staff();
    // Only statements that name the 岗位员工new table fail; the others run normally.
    data::setStatementHook([](const QString& sql, const QVariantList&) {
        if (sql.contains(QStringLiteral("岗位员工new")))
            throw data::DbError(QStringLiteral("posts unavailable"), QStringLiteral("3021"));
    });
    frmLogin f;
    f.Form_Load();
    // The box shows the error number, a blank, then the text, under the program's file name as
    // title.
    fx.host->expect(QStringLiteral("3021 posts unavailable"));
    apptest::Fixture::typeAndConfirm(f, "tester", "pw");
    // The hook is removed before the checks, so the fixture's cleanup and later statements run
    // unhindered.
    data::setStatementHook({});
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(fx.host->last().icon, ui::Icon::Information);
    QCOMPARE(fx.host->last().title, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QVERIFY(!app::mainWindow());
}

void TestLogin::connectionFailureAtOkEndsProgram() {
    staff();
    frmLogin f;
    f.Form_Load();
    // The database is switched only after Form_Load, so the screen loads but the connection at OK
    // fails, which ends the program once.
    fx.useDatabase(fx.db->folder() + QStringLiteral("/missing.db"));
    fx.host->expectAny().expect(QStringLiteral("数据库连接失败!"));
    apptest::Fixture::typeAndConfirm(f, "tester", "pw");
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(fx.ended, 1);
    QVERIFY(!app::mainWindow());
}

void TestLogin::onePostIsChosenAtOnce() {
    // Blanks around the name, department name and post name are trimmed in the login fields.
    staff({.name = " 测试员 ", .deptName = "财务部 ", .posts = {PostSpec{.code = "P1", .name = " 出纳"}}});
    // A 项目管理 row for department 0101 and post P1 gives the chosen post the project-audit right.
    data::execute(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('项目管理', '0101', 'P1')"));
    frmLogin f;
    f.show();
    f.Form_Load();
    // The database compares the password without its surrounding blanks.
    apptest::Fixture::typeAndConfirm(f, "tester", "  pw ");
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(data::login().fields(),
             (QStringList{"tester", "测试员", "0101", "财务部", "P1", "出纳", "01", "管理部门", "02", "操作岗"}));
    QVERIFY(app::mainWindow() && app::mainWindow()->isVisible());
    QVERIFY(!f.isVisible());
    QVERIFY(data::ProjectAuditRight());
}

void TestLogin::severalPostsWaitForChoice() {
    staff({.posts = {PostSpec{.code = "P1", .name = "出纳"},
                     PostSpec{.code = "P2", .name = "开票员", .main = false, .categoryCode = "03",
                              .categoryName = "开票岗"}}});
    frmLogin f;
    f.show();
    f.Form_Load();
    apptest::Fixture::typeAndConfirm(f, "tester", "pw");
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QStringList texts;
    for (int i = 0; i < f.List1->count(); ++i)
        texts << f.List1->item(i)->text();
    // The texts are sorted so the test does not depend on the list's order; each reads department,
    // post name, then (主要) or (兼职) for a main or part-time post.
    texts.sort();
    QCOMPARE(texts, (QStringList{"财务部 出纳(主要)", "财务部 开票员(兼职)"}));
    QVERIFY(f.List1->isVisible() && f.Label2->isVisible());
    QVERIFY(!app::mainWindow());
    // PostChoice holds one row for each listed post.
    QCOMPARE(f.PostChoice().size(), size_t(2));

    // Nothing chosen yet: a double-click does nothing.
    f.List1->clearSelection();
    f.List1->setCurrentRow(-1);
    f.List1_DblClick();
    QVERIFY(!app::mainWindow());

    int row = 0;
    while (!f.List1->item(row)->text().contains(QStringLiteral("开票员")))
        ++row;
    const QRect r = f.List1->visualItemRect(f.List1->item(row));
    // The click makes the row current, then the double-click logs in with that post's codes and
    // names.
    QTest::mouseClick(f.List1->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(f.List1->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(data::login().fields(),
             (QStringList{"tester", "测试员", "0101", "财务部", "P2", "开票员", "01", "管理部门", "03", "开票岗"}));
    QVERIFY(app::mainWindow());
    QVERIFY(!f.isVisible());
}

void TestLogin::okAgainRebuildsPostList() {
    // Two posts, so OK shows the list rather than logging in.
    staff({.posts = {PostSpec{.code = "P1", .name = "出纳"}, PostSpec{.code = "P2", .name = "会计", .main = false}}});
    frmLogin f;
    f.Form_Load();
    f.show();
    apptest::Fixture::typeAndConfirm(f, "tester", "pw");
    QCOMPARE(f.List1->count(), 2);
    QVERIFY(f.List1->isVisible());

    // A post given meanwhile, and the next click on OK lists the posts anew, though the list covers OK.
    data::execute(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号, 工号) "
                                 "VALUES ('P3', '出纳复核', '0101', '02', 'tester')"));
    data::execute(QStringLiteral("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 离岗日期) "
                                 "VALUES ('tester', 'P3', 0, NULL)"));
    // A stale department code, which OK must clear before listing the posts again.
    data::login().CurrentDeptCode = QStringLiteral("left over");
    // mouseClick delivers the press straight to the OK button, so the list lying over it does not
    // take the click.
    QTest::mouseClick(f.cmdOK, Qt::LeftButton);
    QCOMPARE(f.List1->count(), 3);
    QCOMPARE(f.PostChoice().size(), size_t(3));
    QVERIFY(data::login().CurrentDeptCode.isEmpty());
    QVERIFY(f.List1->isVisible());
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

void TestLogin::superUser_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("super");
    // The super-user's password has a leading blank and must match exactly, as must the case of
    // the name.
    QTest::newRow("exact") << "root" << " Secret" << true;
    QTest::newRow("case differs") << "Root" << " Secret" << false;
    // Without the blank, the normal login against the staff row succeeds instead, with no message,
    // but not as super-user.
    QTest::newRow("blanks differ") << "root" << "Secret" << false;
}

void TestLogin::superUser() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, super);
    app::setSuperUser(QStringLiteral("root"), QStringLiteral(" Secret"));
    // The super-user's name exists as a member of staff, whose password also matches once trimmed.
    staff({.userCode = "root", .password = "Secret"});
    data::login().assign({"prev", "前一位", "0101", "财务部", "P9", "岗", "01", "a", "02", "b"});
    frmLogin f;
    f.show();
    f.Form_Load();
    // Only the wrong-case name is refused; the lookup does not take Root for root.
    if (!super && user == QStringLiteral("Root"))
        fx.host->expect(QStringLiteral("用户名或密码不正确,请重新输入!"));
    apptest::Fixture::typeAndConfirm(f, user, password);
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    if (super) {
        // No post, and no name carried over from whoever logged in before.
        QCOMPARE(data::login().fields(), (QStringList{"超级用户", "", "", "", "", "", "", "", "", ""}));
        QVERIFY(app::mainWindow());
        QVERIFY(!f.isVisible());
    } else {
        QVERIFY(data::login().CurrentUserCode != QStringLiteral("超级用户"));
    }
}

void TestLogin::demoLogins() {
    // The default database is replaced by one built with true, which holds the demo and cashier
    // users the test logs in as.
    fx.db.reset();
    fx.db = std::make_unique<TestDb>(true);
    fx.useDatabase(fx.db->path());
    {
        frmLogin f;
        f.Form_Load();
        apptest::Fixture::typeAndConfirm(f, "demo", "demo");
        QCOMPARE(f.List1->count(), 2);
        QVERIFY(!f.List1->isHidden());
        f.List1->setCurrentRow(0);
        f.List1_DblClick();
        QCOMPARE(data::login().CurrentUserName, QStringLiteral("王晓明"));
        QVERIFY(app::mainWindow());
    }
    delete app::mainWindow();
    frmLogin f;
    f.Form_Load();
    // The cashier has a single post, so OK logs in without a list.
    apptest::Fixture::typeAndConfirm(f, "cashier", "1234");
    QCOMPARE(data::login().CurrentUserName, QStringLiteral("李丽"));
    QCOMPARE(data::login().CurrentPostName, QStringLiteral("收银员"));
    QVERIFY(app::mainWindow());
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

void TestLogin::cancelAndEscEndProgram() {
    frmLogin f;
    f.show();
    f.Form_Load();
    // Cancel and Esc each call the end hook, which the fixture only counts, so the screen stays to
    // take the second key.
    QTest::mouseClick(f.cmdCancel, Qt::LeftButton);
    QCOMPARE(fx.ended, 1);
    QTest::keyClick(f.TxtUser, Qt::Key_Escape);
    QCOMPARE(fx.ended, 2);
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

void TestLogin::enterMovesToNextField() {
    frmLogin f;
    f.Form_Load();
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.List1->show();
    f.Label2->show();
    f.TxtUser->setText(QStringLiteral("demo"));
    f.txtPassword->setFocus();
    // The focus moves away and back so that entering the user box selects its text and hides the
    // post list and its label; QTRY waits in case the selection arrives through a queued event.
    f.TxtUser->setFocus();
    QTRY_VERIFY(f.TxtUser->hasSelectedText());
    QVERIFY(f.List1->isHidden() && f.Label2->isHidden());
    // Return and keypad Enter both move the focus to the next field without changing the text.
    QTest::keyClick(f.TxtUser, Qt::Key_Return);
    QVERIFY(f.txtPassword->hasFocus());
    QCOMPARE(f.TxtUser->text(), QStringLiteral("demo"));
    QTest::keyClick(f.txtPassword, Qt::Key_Enter);
    QVERIFY(f.cmdOK->hasFocus());
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    // A third Enter presses the focused OK button, which asks for the password.
    fx.host->expect(QStringLiteral("密码不能为空!"));
    QTest::keyClick(f.cmdOK, Qt::Key_Return);
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"

void TestLogin::postChosenByKeyboard_data() {
    // The keys pressed once the post list appears, and the list row whose post code the login must
    // then hold.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("row");
    QTest::newRow("Enter on the first post") << QList<int>{Qt::Key_Return} << 0;
    QTest::newRow("down to the second") << QList<int>{Qt::Key_Down, Qt::Key_Enter} << 1;
    // Past the last post the focus stays in the list: no covered button comes next.
    QTest::newRow("down past the end") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
                                       << 1;
    // Back to the password and on with Enter, or back past it with Shift+Tab and on with Tab: the focus
    // comes to the list again, never to a covered button.
    QTest::newRow("back to the password") << QList<int>{Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return}
                                          << 1;
    // Shift+Tab leaves the list for the password and Tab returns to it, so Return picks the first
    // row again.
    QTest::newRow("tab back and forth") << QList<int>{Qt::Key_Backtab, Qt::Key_Tab, Qt::Key_Return} << 0;
}

void TestLogin::postChosenByKeyboard() {
    QFETCH(QList<int>, keys);
    QFETCH(int, row);
    fx.db.reset();
    fx.db = std::make_unique<TestDb>(true);
    fx.useDatabase(fx.db->path());
    frmLogin f;
    f.Form_Load();
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // The operator's keys go where the focus is: user name, Enter, password, Enter, then Enter on 确定.
    const auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };
    f.TxtUser->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("demo"));
    press(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("demo"));
    press(Qt::Key_Return);
    // Two presses of Return have passed through the user name and the password to OK.
    QCOMPARE(QApplication::focusWidget(), f.cmdOK);
    press(Qt::Key_Return);
    QCOMPARE(f.List1->count(), 2);

    // The list lies over both buttons: it has the focus, and they take none, yet stay enabled for a click.
    QCOMPARE(QApplication::focusWidget(), f.List1);
    QVERIFY(f.cmdOK->isEnabled() && f.cmdCancel->isEnabled());
    for (int key : keys)
        press(key);
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(fx.ended, 0);
    QVERIFY(app::mainWindow());
    // Field four of a post-choice row is the post code, so the login holds the post of the
    // expected row.
    QCOMPARE(data::login().CurrentPostCode, f.PostChoice()[size_t(row)][4]);
}
