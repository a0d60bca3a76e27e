/*
 * Tests the About box opened from the main window's 关于软件 action: its title and version text, its
 * title-bar buttons and its centring in the MDI area. It also tests the system-information button,
 * the registry lookup behind it, and closing with Enter or Esc. Each test starts from the shared
 * fixture and a command-line login, so a main window exists before the box is opened. The scripted
 * host records every message box, so a test fails on one it did not expect.
 */
#include "app/about_box.h"
#include "app_fixture.h"

#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

namespace {
const QString kMsinfo = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kLocation = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
} // namespace

class TestAboutBox : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { fx.stop(); }

    void opensCentredWithVersion();
    void sysInfo_data();
    void sysInfo();
    void keyValues();
    void enterAndEscClose_data();
    void enterAndEscClose();

private:
    frmAbout& openAbout();
    apptest::Fixture fx;
};

void TestAboutBox::init() {
    fx.start();
    // Ten comma-separated fields on the command line log in without the login screen, so Form_Load
    // alone leaves the main window up.
    app::setProgramCommandLine(QStringLiteral("demo,王晓明,0101,财务部,P0101,财务主管,01,管理部门,01,管理岗"));
    frmLogin f;
    f.Form_Load();
    QVERIFY(app::mainWindow());
    app::mainWindow()->showNormal();
    app::mainWindow()->resize(1000, 700);
}

frmAbout& TestAboutBox::openAbout() {
    // The box is found as a child of the main window, so a second trigger that reuses the box
    // returns the same object.
    app::mainWindow()->关于软件->trigger();
    auto* about = app::mainWindow()->findChild<frmAbout*>();
    // The caller needs a reference, so a missing box stops the test run rather than returning
    // null.
    if (!about)
        qFatal("no About box");
    return *about;
}

void TestAboutBox::opensCentredWithVersion() {
    frmAbout& about = openAbout();
    QCOMPARE(about.windowTitle(), QStringLiteral("关于Velmorin系统2011版"));
    QCOMPARE(about.Label7->text(), QStringLiteral("系统信息设置系统1.0.0"));
    auto* sub = qobject_cast<QMdiSubWindow*>(about.parentWidget());
    QVERIFY(sub);
    // A title bar without window menu, minimise, maximise or close box.
    const Qt::WindowFlags boxes = Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    QVERIFY(!(sub->windowFlags() & boxes));
    QVERIFY(sub->windowFlags() & Qt::WindowTitleHint);
    const QSize inner = app::mainWindow()->mdiArea->viewport()->size();
    // The box sits at half the spare width and height of the viewport; one pixel either way allows
    // for halving an odd difference.
    QVERIFY(qAbs(sub->x() - (inner.width() - sub->width()) / 2) <= 1);
    QVERIFY(qAbs(sub->y() - (inner.height() - sub->height()) / 2) <= 1);
    // A second opening brings the same box to the front.
    QCOMPARE(&openAbout(), &about);
    QCOMPARE(app::mainWindow()->openScreens().size(), 1);
}

void TestAboutBox::sysInfo_data() {
    QTest::addColumn<QString>("path");         // PATH under MSINFO
    QTest::addColumn<QString>("folder");       // MSINFO under Shared Tools Location; "<tmp>" = a folder with the tool
    QTest::addColumn<QString>("started");      // "<tool>" = the tool in that folder
    QTest::newRow("PATH set") << "/opt/msinfo/msinfo32" << "<tmp>" << "/opt/msinfo/msinfo32";
    QTest::newRow("folder with MSINFO32.EXE") << "" << "<tmp>" << "<tool>";
    QTest::newRow("folder without the tool") << "" << "/nonexistent" << "";
    QTest::newRow("neither value") << "" << "" << "";
}

void TestAboutBox::sysInfo() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, started);
    // The tool file is created empty in the database's folder on every row, so the rows differ
    // only in what the registry names.
    QDir tmp(fx.db->folder());
    const QString tool = tmp.filePath(QStringLiteral("MSINFO32.EXE"));
    QVERIFY(QFile(tool).open(QIODevice::WriteOnly));
    if (!path.isEmpty())
        platform::setMachineValue(kMsinfo, QStringLiteral("PATH"), path);
    if (!folder.isEmpty())
        platform::setMachineValue(kLocation, QStringLiteral("MSINFO"), folder == "<tmp>" ? tmp.path() : folder);
    // Rows that start nothing expect the unavailable message once for each press.
    if (started.isEmpty())
        fx.host->expect(QStringLiteral("此时系统信息不可用"));
    frmAbout& about = openAbout();
    QTest::mouseClick(about.cmdSysInfo, Qt::LeftButton);
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    // Enter on the focused button presses it rather than the default OK button.
    fx.started.clear();
    if (started.isEmpty())
        fx.host->expect(QStringLiteral("此时系统信息不可用"));
    // The second press comes from the keyboard; openScreens staying at one shows that Enter did
    // not close the box.
    about.cmdSysInfo->setFocus();
    QTest::keyClick(about.cmdSysInfo, Qt::Key_Return);
    QCOMPARE(app::mainWindow()->openScreens().size(), 1);
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
    if (started.isEmpty()) {
        QVERIFY(fx.started.isEmpty());
        QCOMPARE(fx.host->last().icon, ui::Icon::None);
        QCOMPARE(fx.host->last().buttons, ui::Buttons::Ok);
        QVERIFY(fx.host->last().title.isEmpty());
    } else {
        QCOMPARE(fx.started, QStringList{started == "<tool>" ? tool : started});
    }
}

void TestAboutBox::keyValues() {
    frmAbout& about = openAbout();
    QString value = QStringLiteral("left over");
    // A failed read empties the out value rather than leaving what it held.
    QVERIFY(!about.GetKeyValue(frmAbout::HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("PATH"), value));
    QVERIFY(value.isEmpty());
    platform::setMachineValue(kMsinfo, QStringLiteral("PATH"), QStringLiteral("C:\\msinfo32.exe"));
    QVERIFY(about.GetKeyValue(frmAbout::HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("PATH"), value));
    QCOMPARE(value, QStringLiteral("C:\\msinfo32.exe"));
    // Only the machine-wide values are held.
    QVERIFY(!about.GetKeyValue(0x80000001LL, kMsinfo, QStringLiteral("PATH"), value));
    QVERIFY(value.isEmpty());
    // A value too long for the 1024-character buffer cannot be read.
    platform::setMachineValue(kMsinfo, QStringLiteral("PATH"), QString(1024, u'x'));
    QVERIFY(!about.GetKeyValue(frmAbout::HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("PATH"), value));
}

void TestAboutBox::enterAndEscClose_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TestAboutBox::enterAndEscClose() {
    QFETCH(int, key);
    frmAbout& about = openAbout();
    // The key goes to the box itself rather than to a button, and either key closes it, leaving no
    // open screen and no message.
    QTest::keyClick(&about, Qt::Key(key));
    QVERIFY(app::mainWindow()->openScreens().isEmpty());
    QVERIFY2(fx.host->clean(), qPrintable(fx.host->report()));
}

QTEST_MAIN(TestAboutBox)
#include "tst_about_box.moc"
