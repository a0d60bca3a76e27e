#include "app_fixture.h"
#include "refund/refund_screen_drive.h"
#include "support/screen_drive.h"
#include "ui/flex_grid.h"
#include "ui/screen_reach.h"
#include "ui/control_array.h"
#include "data/sql.h"
#include "invoicing/invoicing_screen_fixture.h"
#include "platform/program_dir.h"
#include "reports/report_screen.h"
#include "support/builders.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace testsupport;

namespace {

// Records what was true when each message box came up.
class ObservingHost : public ScriptedHost {
public:
    std::function<void()> onMessage;
    ui::Answer message(const ui::Message& m) override {
        if (onMessage)
            onMessage();
        return ScriptedHost::message(m);
    }
};

// Lets the sub-windows and screens settle after a change of size: each resize may take another round.
void settle() {
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

// The main window at the size a display leaves it: the display's width, and its height less a title
// bar and a task bar.
QSize windowForDisplay(QSize display) { return {display.width(), display.height() - 70}; }

void sizeWindow(MDIForm1& w, QSize size) {
    w.showNormal();
    w.resize(size);
    settle();
}

void sizeForDisplay(MDIForm1& w, QSize display) { sizeWindow(w, windowForDisplay(display)); }

// The main window's restored size, as it opens without a window manager.
const QSize kRestored(ui::twips(15210), ui::twips(9435));

// True when the list, grid or tree shows at least one line (a grid: below its header rows).
bool showsALine(const QAbstractItemView& view) {
    int needed = view.fontMetrics().height();
    if (const auto* grid = qobject_cast<const ui::FlexGrid*>(&view)) {
        needed = 0;
        for (int r = 0; r <= grid->FixedRows(); ++r)
            needed += r < grid->Rows() ? grid->rowHeight(r) : grid->verticalHeader()->defaultSectionSize();
    }
    return view.viewport()->height() >= needed;
}

// The control's rectangle in the area's view.
QRect inView(const MDIForm1& w, const QWidget& control) {
    return QRect(control.mapTo(w.mdiArea->viewport(), QPoint(0, 0)), control.size());
}

// The refund screen opened from the menu, with the first receipt of household 7 chosen: its lines fill
// the grid.
frm押金退款处理* openRefundOnReceipt(MDIForm1& w) {
    w.押金退款处理->trigger();
    settle();
    auto* s = dynamic_cast<frm押金退款处理*>(w.mdiArea->activeSubWindow()->widget());
    if (!s)
        return nullptr;
    testsupport::chooseOffice(*s, "2");
    testsupport::clickNode(*s, "L1S11Z7");
    refunddrive::clickReceipt(*s, 1);
    settle();
    return s;
}

QStringList captions(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text()) + (a->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    return out;
}

void grantAuditRight(const QString& kind, const QString& dept, const QString& post) {
    data::execute(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)"), {kind, dept, post});
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { fx.start(); }
    void cleanup() { fx.stop(); }

    void menusInOrder();
    void collectionNotice();
    void refundMenuOpensOneScreen();
    void reportMenusOpenOneScreenEach();
    void projectAuditRight_data();
    void projectAuditRight();
    void closeAsksAfterClosingScreens_data();
    void closeAsksAfterClosingScreens();
    void exitEndsWithoutAsking();
    void logoutToLauncher();
    void logoutToNewLogin();
    void logoutCancelledEndsProgram();
    void launcherWindowChoice();
    void background();
    void bannerCopies_data();
    void bannerCopies();
    void contactPage_data();
    void contactPage();
    void menuRightsEnableItems();
    void everyScreenInReach_data();
    void everyScreenInReach();
    void refundLinesStartAtTheLeft();
    void focusFollowedIntoView();
    void openScreensFittedAgain_data();
    void openScreensFittedAgain();
    void screensFollowTheAreaWhateverWasScrolled();
    void reportClosedOverTheRefundScreen_data();
    void reportClosedOverTheRefundScreen();
    void screenClearedAfterARecordingShowsItsLeftEdge_data();
    void screenClearedAfterARecordingShowsItsLeftEdge();

private:
    MDIForm1& loginAs(const QString& user);
    QMdiSubWindow* openWorkingScreen(MDIForm1& w, const QString& name);
    apptest::Fixture fx;
};

MDIForm1& TestMainWindow::loginAs(const QString& user) {
    frmLogin f;
    f.Form_Load();
    apptest::Fixture::typeAndConfirm(f, user, QStringLiteral("pw"));
    if (!app::mainWindow())
        qFatal("login as %s failed: %s", qPrintable(user), qPrintable(fx.host->report()));
    return *app::mainWindow();
}

QMdiSubWindow* TestMainWindow::openWorkingScreen(MDIForm1& w, const QString& name) {
    auto* screen = new QLabel(name);
    screen->setObjectName(name);
    return w.openScreen(screen);
}

void TestMainWindow::menusInOrder() {
    staff();
    MDIForm1& w = loginAs("tester");
    QCOMPARE(w.windowTitle(), QStringLiteral("押金管理"));
    QCOMPARE(captions(w.menuBar()->actions()),
             (QStringList{"押金处理", "押金统计", "基本设置 (hidden)", "退出系统", "关于 (hidden)"}));
    QCOMPARE(captions(w.押金处理->actions()), (QStringList{"押金收款处理", "押金退款处理"}));
    QCOMPARE(captions(w.押金统计->actions()), (QStringList{"押金查询 (hidden)", "押金收退统计", "-", "押金台账"}));
    QCOMPARE(captions(w.基本设置->actions()), (QStringList{"押金项目设置"}));
    QCOMPARE(captions(w.退出系统->actions()), (QStringList{"退出", "注销 (hidden)"}));
    QCOMPARE(captions(w.关于->actions()), (QStringList{"关于软件", "联系我们 (hidden)"}));
    QCOMPARE(w.findChild<QAction*>(QStringLiteral("注销")), w.注销);
}

void TestMainWindow::collectionNotice() {
    staff();
    MDIForm1& w = loginAs("tester");
    fx.host->expect(QStringLiteral("系统暂时屏蔽押金收款处理功能，请在前台收款模块中处理押金收款！"));
    w.押金收款处理->trigger();
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(fx.host->last().title, QStringLiteral("系统提示"));
    QCOMPARE(fx.host->last().icon, ui::Icon::Information);
    QVERIFY(w.openScreens().isEmpty());
}

void TestMainWindow::projectAuditRight_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("post");
    QTest::addColumn<bool>("right");
    QTest::newRow("项目管理 for the post") << "项目管理" << "0101" << "P1" << true;
    QTest::newRow("blanks after the kind and codes") << "项目管理  " << "0101 " << "P1 " << true;
    QTest::newRow("another kind") << "收费审核" << "0101" << "P1" << false;
    QTest::newRow("another department") << "项目管理" << "0102" << "P1" << false;
    QTest::newRow("another post") << "项目管理" << "0101" << "P2" << false;
}

void TestMainWindow::projectAuditRight() {
    QFETCH(QString, kind);
    QFETCH(QString, dept);
    QFETCH(QString, post);
    QFETCH(bool, right);
    staff({.posts = {PostSpec{.code = "P1"}}});
    grantAuditRight(kind, dept, post);
    data::ProjectAuditRight() = !right;
    loginAs("tester");
    QCOMPARE(data::ProjectAuditRight(), right);
}

void TestMainWindow::refundMenuOpensOneScreen() {
    staff();
    MDIForm1& w = loginAs("tester");
    w.押金退款处理->trigger();
    w.押金退款处理->trigger();
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(w.openScreens().size(), 1);
    QCOMPARE(w.openScreens().front()->widget()->objectName(), QStringLiteral("frm押金退款处理"));
}

void TestMainWindow::reportMenusOpenOneScreenEach() {
    staff();
    depositItem();
    MDIForm1& w = loginAs("tester");
    w.押金收退统计->trigger();
    w.押金台账->trigger();
    QCOMPARE(w.openScreens().size(), 2);
    QCOMPARE(w.mdiArea->activeSubWindow()->widget()->objectName(), QStringLiteral("frm押金台账"));
    // Chosen again, the open screen comes to the front instead of a second one.
    w.押金收退统计->trigger();
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(w.openScreens().size(), 2);
    QCOMPARE(w.mdiArea->activeSubWindow()->widget()->objectName(), QStringLiteral("frm押金统计"));
}

void TestMainWindow::closeAsksAfterClosingScreens_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps the window") << false;
    QTest::newRow("Yes ends the program") << true;
}

void TestMainWindow::closeAsksAfterClosingScreens() {
    QFETCH(bool, yes);
    staff();
    MDIForm1& w = loginAs("tester");
    openWorkingScreen(w, "a");
    openWorkingScreen(w, "b");
    ObservingHost host;
    int openAtQuestion = -1;
    host.onMessage = [&] { openAtQuestion = int(w.openScreens().size()); };
    host.expect(QStringLiteral("确认要退出系统吗？"), yes ? ui::Answer::Yes : ui::Answer::No);
    w.close();
    QVERIFY2(host.clean(), qPrintable(host.report()));
    QCOMPARE(host.last().buttons, ui::Buttons::YesNo);
    QCOMPARE(host.last().icon, ui::Icon::Information);
    QVERIFY(host.last().title.isEmpty());
    QCOMPARE(openAtQuestion, 0);
    QCOMPARE(fx.ended, yes ? 1 : 0);
    QCOMPARE(w.isVisible(), !yes);
    if (!yes) {
        // The menus still open screens.
        host.expectAny();
        w.押金收款处理->trigger();
        QVERIFY2(host.clean(), qPrintable(host.report()));
    }
}

void TestMainWindow::exitEndsWithoutAsking() {
    staff();
    MDIForm1& w = loginAs("tester");
    w.退出->trigger();
    QCOMPARE(fx.ended, 1);
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

void TestMainWindow::logoutToLauncher() {
    const QString line = QStringLiteral("demo,王晓明,0101,财务部,P0101,财务主管,01,管理部门,01,管理岗");
    app::setProgramCommandLine(line);
    frmLogin f;
    f.Form_Load();
    MDIForm1* w = app::mainWindow();
    QVERIFY(w);
    openWorkingScreen(*w, "a");
    openWorkingScreen(*w, "b");
    {
        QFile old(platform::programFile(QStringLiteral("Command.Dll")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier, longer sign-off file\r\n");
    }
    w->注销->trigger();
    QVERIFY(w->openScreens().isEmpty());
    QFile signOff(platform::programFile(QStringLiteral("Command.Dll")));
    QVERIFY(signOff.open(QIODevice::ReadOnly));
    QCOMPARE(signOff.readAll(), QByteArray("\xD7\xA2\xCF\xFA\r\n"));
    QCOMPARE(fx.activated, QStringList{QStringLiteral("Velmorin系统2011版")});
    QVERIFY(w->isVisible());
    QCOMPARE(data::login().fields(), line.split(u','));
    QCOMPARE(fx.ended, 0);
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

void TestMainWindow::logoutToNewLogin() {
    staff({.posts = {PostSpec{.code = "P1", .name = "出纳"}}});
    staff({.userCode = "second", .name = "第二位", .posts = {PostSpec{.code = "P2", .name = "会计"}}});
    grantAuditRight("项目管理", "0101", "P1");
    MDIForm1& w = loginAs("tester");
    QVERIFY(data::ProjectAuditRight());
    openWorkingScreen(w, "a");
    bool checked = false;
    fx.host->onModal(QStringLiteral("frmLogin"), [&](QWidget& screen) {
        auto& f = static_cast<frmLogin&>(screen);
        checked = f.Tag() == QStringLiteral("切换") && f.List1->isHidden() && f.Label2->isHidden() &&
                  f.txtPassword->text().isEmpty() && f.Label1->text() == QStringLiteral("V1.0版");
        apptest::Fixture::typeAndConfirm(f, QStringLiteral("second"), QStringLiteral("pw"));
    });
    w.注销_Click();
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QVERIFY(checked);
    QCOMPARE(fx.host->modalScreens(), QStringList{QStringLiteral("frmLogin")});
    QCOMPARE(app::mainWindow(), &w);
    QVERIFY(w.isVisible());
    QVERIFY(w.openScreens().isEmpty());
    QCOMPARE(data::login().CurrentUserCode, QStringLiteral("second"));
    QCOMPARE(data::login().CurrentPostCode, QStringLiteral("P2"));
    // The new post has no right of its own: the old post's right does not stay.
    QVERIFY(!data::ProjectAuditRight());
    QVERIFY(!QFile::exists(platform::programFile(QStringLiteral("Command.Dll"))));
    QVERIFY(fx.activated.isEmpty());
}

void TestMainWindow::logoutCancelledEndsProgram() {
    staff();
    MDIForm1& w = loginAs("tester");
    fx.host->onModal(QStringLiteral("frmLogin"), [](QWidget& screen) { static_cast<frmLogin&>(screen).cmdCancel_Click(); });
    w.注销_Click();
    QCOMPARE(fx.ended, 1);
}

void TestMainWindow::launcherWindowChoice() {
    const QString t = app::launcherWindowTitle();
    using W = app::WindowTitle;
    QCOMPARE(app::chooseWindow({W{1, t + " - 主界面"}, W{2, t}}, t), 1);
    QCOMPARE(app::chooseWindow({W{1, "其他" + t}, W{2, t + " - 主界面"}}, t), 1);
    QCOMPARE(app::chooseWindow({W{1, "其他"}, W{2, "Velmorin系统"}}, t), -1);
}

void TestMainWindow::background() {
    staff();
    MDIForm1& w = loginAs("tester");
    w.showNormal();
    w.resize(800, 600);
    QTRY_COMPARE(w.backgroundPicture().size(), w.mdiArea->viewport()->size());
    // No MDI.BMP in the program folder: a plain surface in the dialog colour.
    const QImage plain = w.backgroundPicture().toImage();
    const QColor dialog = w.palette().color(QPalette::Button);
    QCOMPARE(plain.pixelColor(0, 0), dialog);
    QCOMPARE(plain.pixelColor(plain.width() - 1, plain.height() - 1), dialog);

    // A two-colour picture, left half red and right half blue, stretched over the whole area.
    QImage pic(20, 10, QImage::Format_RGB32);
    pic.fill(Qt::red);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            pic.setPixelColor(x, y, Qt::blue);
    QVERIFY(pic.save(platform::programFile(QStringLiteral("MDI.BMP")), "BMP"));
    w.resize(900, 700);
    QTRY_COMPARE(w.backgroundPicture().size(), w.mdiArea->viewport()->size());
    const QImage drawn = w.backgroundPicture().toImage();
    QCOMPARE(drawn.pixelColor(2, 2), QColor(Qt::red));
    QCOMPARE(drawn.pixelColor(drawn.width() - 3, drawn.height() - 3), QColor(Qt::blue));
    QCOMPARE(drawn.pixelColor(drawn.width() / 4, drawn.height() / 2), QColor(Qt::red));
    QCOMPARE(drawn.pixelColor(drawn.width() * 3 / 4, drawn.height() / 2), QColor(Qt::blue));
}

void TestMainWindow::bannerCopies_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("strips");
    QTest::newRow("narrow: end piece only") << 5000 << 0;
    QTest::newRow("8850 + 300 + 4000: end piece only") << 13150 << 0;
    QTest::newRow("one twip more: one strip") << 13151 << 1;
    QTest::newRow("wide") << 22850 << 33;
}

void TestMainWindow::bannerCopies() {
    QFETCH(int, width);
    QFETCH(int, strips);
    const auto copies = MainBanner::copies(width);
    QCOMPARE(int(copies.size()), strips + 1);
    for (int i = 0; i < strips; ++i) {
        QCOMPARE(copies[size_t(i)].sourceLeft, 8850);
        QCOMPARE(copies[size_t(i)].sourceWidth, 300);
        QCOMPARE(copies[size_t(i)].left, 8850 + 300 * (i + 1));
        QCOMPARE(copies[size_t(i)].width, 300);
        QVERIFY(copies[size_t(i)].left < width - 4000);
    }
    const auto& end = copies.back();
    QCOMPARE(end.sourceLeft, 8850);
    QCOMPARE(end.left, width - 4000);
    QCOMPARE(end.width, 4000);
    QVERIFY(!MainBanner::picture().isNull());
}

void TestMainWindow::contactPage_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("opened");
    QTest::newRow("web page") << "https://example.com/contact" << "https://example.com/contact";
    QTest::newRow("not set") << "" << "";
    QTest::newRow("not a web page") << "file:///bin/sh" << "";
}

void TestMainWindow::contactPage() {
    QFETCH(QString, setting);
    QFETCH(QString, opened);
    staff();
    MDIForm1& w = loginAs("tester");
    platform::saveSetting(QStringLiteral("System"), QStringLiteral("ContactPageUrl"), setting);
    w.联系我们->trigger();
    QCOMPARE(fx.opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
}

void TestMainWindow::menuRightsEnableItems() {
    staff({.posts = {PostSpec{.code = "P1"}}});
    MDIForm1& w = loginAs("tester");
    data::execute(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权, Memo) VALUES "
                                 "('G1', 'P1', 1, '押金'), ('G2', 'P1', 1, '押金'), ('G3', 'P1', 0, '押金'),"
                                 " ('G4', 'P1', 1, '其他'), ('G5', 'P1', 1, '押金 ')"));
    data::execute(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES "
                                 "('G1', '押金处理', 1), ('G1', '押金退款处理', 1), ('G2', '押金退款处理', 0),"
                                 " ('G1', '无此菜单', 1), ('G3', '押金台账', 1), ('G4', '押金统计', 1), ('G5', '押金收退统计', 1)"));
    w.权限设置(QStringLiteral("押金"));
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QVERIFY(w.押金处理->menuAction()->isEnabled());
    QVERIFY(w.押金退款处理->isEnabled());  // named by a disabling and an enabling row
    QVERIFY(!w.押金收款处理->isEnabled());
    QVERIFY(!w.押金统计->menuAction()->isEnabled());
    QVERIFY(!w.押金台账->isEnabled());  // its group is not granted
    QVERIFY(w.押金收退统计->isEnabled());  // a stored kind with trailing blanks still matches
    QVERIFY(w.退出系统->menuAction()->isEnabled());
    QVERIFY(w.退出->isEnabled() && w.关于软件->isEnabled());
    // Hidden items read as disabled while hidden; shown, they keep what the rights left them.
    w.注销->setVisible(true);
    w.联系我们->setVisible(true);
    QVERIFY(w.注销->isEnabled() && w.联系我们->isEnabled());
    QVERIFY(w.mnuSeparator->isEnabled());

    data::setStatementHook([](const QString&, const QVariantList&) {
        throw data::DbError(QStringLiteral("no rights"), QStringLiteral("7"));
    });
    fx.host->expect(QStringLiteral("错误号：7\r\n错误描述：no rights"));
    w.权限设置(QStringLiteral("押金"));
    data::setStatementHook({});
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QCOMPARE(fx.host->last().title, QStringLiteral("提示"));
}

void TestMainWindow::everyScreenInReach_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QSize>("window");
    for (const char* item : {"押金退款处理", "押金收退统计", "押金台账", "押金项目设置", "关于软件"}) {
        QTest::addRow("%s at 1024x768", item) << QString::fromUtf8(item) << windowForDisplay({1024, 768});
        QTest::addRow("%s at 1366x768", item) << QString::fromUtf8(item) << windowForDisplay({1366, 768});
        QTest::addRow("%s at the restored size", item) << QString::fromUtf8(item) << kRestored;
    }
}

void TestMainWindow::everyScreenInReach() {
    QFETCH(QString, item);
    QFETCH(QSize, window);
    staff();
    depositItem();
    MDIForm1& w = loginAs("tester");
    sizeWindow(w, window);
    w.findChild<QAction*>(item)->trigger();
    settle();
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QMdiSubWindow* sub = w.mdiArea->activeSubWindow();
    QVERIFY(sub);
    QWidget* screen = sub->widget();

    // No control lies beyond the screen's edges, and every list, grid and tree shows a line.
    QCOMPARE(ui::controlsOverflow(*screen), QMargins());
    for (const QAbstractItemView* view : screen->findChildren<QAbstractItemView*>())
        if (view->isVisible())
            QVERIFY2(showsALine(*view),
                     qPrintable(view->objectName() + QStringLiteral(" %1 high").arg(view->height())));
    // The area's scroll bars reach the whole screen, from its left and top edges to its right and bottom.
    QScrollBar* across = w.mdiArea->horizontalScrollBar();
    QScrollBar* down = w.mdiArea->verticalScrollBar();
    const QSize viewport = w.mdiArea->viewport()->size();
    across->setValue(across->minimum());
    down->setValue(down->minimum());
    settle();
    QVERIFY2(sub->x() >= 0 && sub->y() >= 0, qPrintable(QStringLiteral("%1,%2").arg(sub->x()).arg(sub->y())));
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    settle();
    QVERIFY2(sub->geometry().right() < viewport.width() && sub->geometry().bottom() < viewport.height(),
             qPrintable(QStringLiteral("%1 in %2 x %3").arg(QVariant(sub->geometry()).toString())
                            .arg(viewport.width()).arg(viewport.height())));

    if (window.width() >= 1366) {
        // Where the screen fits, nothing scrolls and a maximised screen fills the area as before.
        QCOMPARE(across->maximum(), 0);
        QCOMPARE(down->maximum(), 0);
        if (sub->isMaximized())
            QCOMPARE(sub->geometry(), QRect(QPoint(0, 0), viewport));
    }
}

void TestMainWindow::refundLinesStartAtTheLeft() {
    refunddrive::seedPenaltyParties();
    refunddrive::seedPenaltyReceipt();
    MDIForm1& w = loginAs("e1");
    sizeForDisplay(w, QSize(1024, 768));
    frm押金退款处理* s = openRefundOnReceipt(w);
    QVERIFY(s);
    QCOMPARE(s->MSFlexGrid1->Rows(), 3);
    // The first column, 项目, is in view.
    QCOMPARE(s->MSFlexGrid1->horizontalScrollBar()->value(), 0);
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

void TestMainWindow::focusFollowedIntoView() {
    refunddrive::seedPenaltyParties();
    refunddrive::seedPenaltyReceipt();
    MDIForm1& w = loginAs("e1");
    sizeForDisplay(w, QSize(1024, 768));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    frm押金退款处理* s = openRefundOnReceipt(w);
    QVERIFY(s);
    const QRect view = w.mdiArea->viewport()->rect();
    // The screen is wider than the area: the refund's right end lies beyond the view at first.
    QVERIFY(!view.contains(inView(w, *s->Command10)));

    // Enter on a refund moves the editor on to the line's 违约金, then to the next line's 退押金.
    for (int line = 1; line <= 2; ++line) {
        refunddrive::enter(*s, line, 6, "10");
        settle();
        QCOMPARE(s->MSFlexGrid1->Col(), 7);
        QVERIFY(s->Text1->hasFocus());
        QVERIFY2(view.contains(inView(w, *s->Text1)), qPrintable(QVariant(inView(w, *s->Text1)).toString()));
        s->Text1->setText(QString());
        s->Text1_Enter();
        settle();
    }
    // Enter on the last line's 违约金 gives the focus to 确定退款.
    QVERIFY(s->Command10->hasFocus());
    QVERIFY2(view.contains(inView(w, *s->Command10)), qPrintable(QVariant(inView(w, *s->Command10)).toString()));
    // shown as a focus reached by keyboard is.
    QVERIFY(s->window()->testAttribute(Qt::WA_KeyboardFocusChange));

    // Back to a control at the left: the view follows there too, with the control's caption beside or
    // above it, and shows the screen's left edge rather than stop a few pixels short of it.
    const auto* officeCaption = s->Frame1->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(officeCaption);
    QCOMPARE(officeCaption->text(), QStringLiteral("管理处"));
    const std::pair<QWidget*, const QLabel*> fields[] = {{s->Combo1, officeCaption}, {s->TreeView1, s->Label1[3]}};
    for (const auto& [field, caption] : fields) {
        s->Command10->setFocus(Qt::TabFocusReason);
        settle();
        field->setFocus(Qt::TabFocusReason);
        settle();
        QVERIFY(view.contains(inView(w, *field)));
        QVERIFY2(view.contains(inView(w, *caption)),
                 qPrintable(caption->text() + QVariant(inView(w, *caption)).toString()));
        QCOMPARE(w.mdiArea->horizontalScrollBar()->value(), w.mdiArea->horizontalScrollBar()->minimum());
    }
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

void TestMainWindow::openScreensFittedAgain_data() {
    QTest::addColumn<QString>("item");
    for (const char* item : {"押金退款处理", "押金台账", "押金项目设置"})
        QTest::newRow(item) << QString::fromUtf8(item);
}

void TestMainWindow::openScreensFittedAgain() {
    QFETCH(QString, item);
    refunddrive::seedPenaltyParties();
    depositItem();
    MDIForm1& w = loginAs("e1");
    auto open = [&] {
        w.findChild<QAction*>(item)->trigger();
        settle();
        return w.mdiArea->activeSubWindow();
    };
    // A screen opened at a larger size and left open while the main window shrinks
    sizeForDisplay(w, QSize(1366, 768));
    QMdiSubWindow* sub = open();
    QVERIFY(sub);
    sizeWindow(w, kRestored);
    const QRect kept = sub->geometry();
    const QSize keptLeast = sub->minimumSize();
    sub->close();
    settle();

    // is placed as one opened afresh at the smaller size.
    QMdiSubWindow* fresh = open();
    QVERIFY(fresh);
    QCOMPARE(kept, fresh->geometry());
    QCOMPARE(keptLeast, fresh->minimumSize());
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

void TestMainWindow::screensFollowTheAreaWhateverWasScrolled() {
    refunddrive::seedPenaltyParties();
    depositItem();
    MDIForm1& w = loginAs("e1");
    QScrollBar* across = w.mdiArea->horizontalScrollBar();
    QScrollBar* down = w.mdiArea->verticalScrollBar();
    auto open = [&](QAction* item) {
        item->trigger();
        settle();
        return w.mdiArea->activeSubWindow();
    };
    // The statistics screen fits the area at both sizes: in front it fills the view and nothing scrolls.
    // What is wrong with it then, or nothing.
    auto statisticsFault = [&](QMdiSubWindow* sub, const char* when) -> QString {
        if (!sub || !sub->isMaximized())
            return QString::fromUtf8(when) + QStringLiteral(": not maximised");
        const QRect view(QPoint(0, 0), w.mdiArea->viewport()->size());
        const QRect at = sub->geometry();
        if (at != view || across->maximum() != 0 || down->maximum() != 0)
            return QString::fromUtf8(when) + QStringLiteral(": %1,%2 %3x%4 in a view of %5x%6")
                .arg(at.x())
                .arg(at.y())
                .arg(at.width())
                .arg(at.height())
                .arg(view.width())
                .arg(view.height());
        return {};
    };
    sizeForDisplay(w, QSize(1024, 768));
    // The refund screen is wider than the area there, and is scrolled to its right end.
    QMdiSubWindow* refund = open(w.押金退款处理);
    QVERIFY(refund);
    QVERIFY(across->maximum() > 0);
    across->setValue(across->maximum());
    settle();
    QMdiSubWindow* statistics = open(w.押金收退统计);
    QString fault = statisticsFault(statistics, "opened after the scroll");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Back and forth between the two, at the restored size and again at the larger one.
    QCOMPARE(open(w.押金退款处理), refund);
    QCOMPARE(refund->pos(), QPoint(-across->value(), -down->value()));
    QCOMPARE(open(w.押金收退统计), statistics);
    fault = statisticsFault(statistics, "brought to the front");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    sizeWindow(w, kRestored);
    fault = statisticsFault(statistics, "restored");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(open(w.押金退款处理), refund);
    QCOMPARE(open(w.押金收退统计), statistics);
    fault = statisticsFault(statistics, "restored, brought to the front");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    sizeForDisplay(w, QSize(1024, 768));
    fault = statisticsFault(statistics, "larger again");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

void TestMainWindow::reportClosedOverTheRefundScreen_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("closings");
    QTest::addColumn<bool>("scrolledRight");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("toTheEdges");
    const QSize desk = windowForDisplay({1024, 768});
    QTest::newRow("押金收退统计 over 退款") << "押金收退统计" << "Text6(11)" << 1 << false << desk << false;
    QTest::newRow("押金台账 over 付款人") << "押金台账" << "Text6(5)" << 1 << true << desk << false;
    QTest::newRow("押金收退统计 three times over 违约") << "押金收退统计" << "Text6(12)" << 3 << false << desk << false;
    QTest::newRow("押金台账 over 退款日期") << "押金台账" << "DTPicker3" << 1 << true << desk << false;
    // The penalty panel open and the view at the very bottom and right of the screen.
    QTest::newRow("押金收退统计 at the edges, restored")
        << "押金收退统计" << "Text5(4)" << 1 << true << kRestored << true;
    QTest::newRow("押金台账 twice at the edges, restored") << "押金台账" << "Text5(4)" << 2 << true << kRestored << true;
}

// The operator looks something up in a report while a refund is on the screen and closes the report again:
// the refund screen comes back as it was left, the focus on the same field and the view where it was, at
// the scroll bars' ends too, and the main window names it again.
void TestMainWindow::reportClosedOverTheRefundScreen() {
    QFETCH(QString, item);
    QFETCH(QString, control);
    QFETCH(int, closings);
    QFETCH(bool, scrolledRight);
    QFETCH(QSize, window);
    QFETCH(bool, toTheEdges);
    refunddrive::seedPenaltyParties();
    refunddrive::seedPenaltyReceipt();
    depositItem();
    MDIForm1& w = loginAs("e1");
    sizeWindow(w, window);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    frm押金退款处理* s = openRefundOnReceipt(w);
    QVERIFY(s);
    if (toTheEdges) {
        fx.host->expect(refunddrive::kRefundQuestion, ui::Answer::Yes);
        QVERIFY(refunddrive::confirmWithPenalty(*s, QStringLiteral("0001")));
        settle();
        QVERIFY(s->SSTab1->isEnabled());
    }
    const QString title = QStringLiteral("押金管理 - [押金退款处理]");
    QCOMPARE(w.windowTitle(), title);
    auto* field = s->findChild<QWidget*>(control);
    QVERIFY(field);
    field->setFocus(Qt::TabFocusReason);
    settle();
    QScrollBar* across = w.mdiArea->horizontalScrollBar();
    QScrollBar* down = w.mdiArea->verticalScrollBar();
    // A field at the right end of the screen, which is wider than the area, was scrolled to.
    QCOMPARE(across->value() > 0, scrolledRight);
    if (toTheEdges) {
        QVERIFY(down->maximum() > 0);
        across->setValue(across->maximum());
        down->setValue(down->maximum());
        settle();
        QVERIFY(field->hasFocus());
    }
    const QPoint scrolled(across->value(), down->value());

    for (int i = 1; i <= closings; ++i) {
        w.findChild<QAction*>(item)->trigger();
        settle();
        auto* report = dynamic_cast<reports::ReportScreen*>(w.mdiArea->activeSubWindow()->widget());
        QVERIFY(report);
        report->Command1_Click();
        settle();
        QCOMPARE(w.mdiArea->activeSubWindow()->widget(), s);
        QVERIFY2(field->hasFocus(), qPrintable(QStringLiteral("closing %1: the focus is on %2").arg(i).arg(
                                        QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                    : QStringLiteral("nothing"))));
        QCOMPARE(QPoint(across->value(), down->value()), scrolled);
        // and stays there once the screen's layout has settled.
        QTest::qWait(50);
        settle();
        QCOMPARE(QPoint(across->value(), down->value()), scrolled);
        if (toTheEdges)
            QCOMPARE(QPoint(across->maximum(), down->maximum()), scrolled);
        QCOMPARE(w.windowTitle(), title);
    }
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

void TestMainWindow::screenClearedAfterARecordingShowsItsLeftEdge_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("scrolledDown");
    const QSize desk = windowForDisplay({1024, 768});
    QTest::newRow("plain receipt") << "plain" << desk << false;
    QTest::newRow("VAT invoice") << "vat" << desk << false;
    QTest::newRow("plain receipt, restored, scrolled down") << "plain" << kRestored << true;
    QTest::newRow("VAT invoice, restored, scrolled down") << "vat" << kRestored << true;
    QTest::newRow("no penalty, restored, scrolled down") << "none" << kRestored << true;
}

// A refund recorded from a command at the right end of the refund screen, which is wider than the area
// (and, at the restored size, higher): the screen is cleared for the next payer, and once the last message
// box has closed, the main window gives the focus to the first control, the office list, whose frame the
// view then shows whole from the screen's top left corner, the screen's title above it.
void TestMainWindow::screenClearedAfterARecordingShowsItsLeftEdge() {
    QFETCH(QString, route);
    QFETCH(QSize, window);
    QFETCH(bool, scrolledDown);
    const bool vat = route == QStringLiteral("vat");
    refunddrive::seedPenaltyParties();
    testsupport::receiptBook({.stockInNo = "P1", .typeCode = "T1", .dept = "D1", .issueNo = "I1", .count = 2});
    testsupport::receiptBook(
        {.stockInNo = "PP1", .typeCode = "T2", .dept = "D1", .issueNo = "I2", .firstNo = 501, .count = 3});
    refunddrive::seedPenaltyReceipt();
    invoicingscreen::seedTaxControl({.dept = "D1"});
    testsupport::TaxSim sim;
    MDIForm1& w = loginAs("e1");
    sizeWindow(w, window);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.押金退款处理->trigger();
    settle();
    auto* s = dynamic_cast<frm押金退款处理*>(w.mdiArea->activeSubWindow()->widget());
    QVERIFY(s);
    fx.host->expect(refunddrive::kRefundQuestion, ui::Answer::Yes);
    QPushButton* command = s->Command10;
    if (route == QStringLiteral("none")) {
        // The whole deposit refunded: Enter on the last line's 违约金 hands the focus to 确定退款.
        QVERIFY(openRefundOnReceipt(w) == s);
        refunddrive::enter(*s, 1, 6, "100");
        refunddrive::enter(*s, 2, 6, "50");
        s->Text1_Enter();
        QVERIFY(s->Command10->hasFocus());
    } else {
        QVERIFY(refunddrive::confirmWithPenalty(*s, QStringLiteral("0001")));
        refunddrive::chooseItem(*s, 1, QStringLiteral("XW9"));
        refunddrive::chooseType(*s, vat ? "T2" : "T1");
        command = vat ? s->Command8 : s->Command2;
        if (!vat) {
            s->Combo5->setCurrentIndex(0);
            s->Combo5_Click();
        }
    }
    // The operator clicks the command: it takes the focus, and the view scrolls to it.
    command->setFocus(Qt::MouseFocusReason);
    settle();
    QScrollBar* across = w.mdiArea->horizontalScrollBar();
    QVERIFY(across->value() > across->minimum());
    QScrollBar* down = w.mdiArea->verticalScrollBar();
    if (scrolledDown) {
        QVERIFY(down->maximum() > down->minimum());
        down->setValue(down->maximum());
        settle();
    }

    if (vat) {
        fx.host->expect(QStringLiteral("您确定要打印票据吗？"), ui::Answer::Yes);
        invoicingscreen::expectIssueQuestions(*fx.host, QStringLiteral("011002300111"), QStringLiteral("00000501"));
        fx.host->expect(invoicingscreen::kCheckPrint, ui::Answer::Yes)
            .expect(QStringLiteral("违约金发票打印完成，押金退款处理结束！"));
        fx.host->onModal(QStringLiteral("frm百旺增值税发票打印"),
                         [](QWidget& screen) { dynamic_cast<frm百旺增值税发票打印&>(screen).Command2_Click(); });
        s->Command8_Click();
    } else if (route == QStringLiteral("plain")) {
        fx.host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes)
            .expect(QStringLiteral("不打印票据收款处理完成，押金退款处理结束！"));
        s->Command2_Click();
    } else {
        fx.host->expect(QStringLiteral("押金退款处理完毕(无违约金)！"));
        s->Command10_Click();
    }
    settle();
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    QVERIFY(!s->SSTab1->isEnabled());
    QCOMPARE(s->MSFlexGrid3->Rows(), 1);
    // The last message box, as a window of its own, comes and goes.
    QWidget box;
    box.show();
    box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.close();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    settle();
    QCOMPARE(QApplication::focusWidget(), s->Combo1);
    const QRect frame = inView(w, *s->Frame1);
    QVERIFY2(w.mdiArea->viewport()->rect().contains(frame),
             qPrintable(QStringLiteral("the frame at %1,%2").arg(frame.x()).arg(frame.y())));
    QCOMPARE(across->value(), across->minimum());
    QCOMPARE(down->value(), down->minimum());
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
