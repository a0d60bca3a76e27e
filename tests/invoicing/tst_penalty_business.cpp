// Which terminal works on a refund's VAT penalty invoice: a claim of a program that still runs keeps
// others off that refund alone; one of a program that has ended is taken over; one from another host is
// taken over only when the operator says that terminal has stopped.

#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/penalty_business.h"
#include "support/racers.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "support/test_stage.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace invoicing;
using testsupport::queryInt;
using testsupport::terminalOf;

namespace {

const InvoiceBusiness kRefund{QStringLiteral("B1"), QStringLiteral("0001")};

QString holder() {
    return data::selectFirst(QStringLiteral("SELECT 开票终端 FROM 押金违约金发票业务 WHERE 押金票据编号 = '0001'"))
        ->value(0)
        .toString();
}

} // namespace

class tst_penalty_business : public QObject, testsupport::TestStage {
    Q_OBJECT

private slots:
    void init() { openScreenStage(QStringLiteral("P1")); }  // department D1
    void cleanup() { closeStage(); }

    void claims_data() {
        QTest::addColumn<QString>("held");     // 开票终端 before: mine, alive, ended, elsewhere or "" (none)
        QTest::addColumn<int>("answer");       // the operator's answer to the take-over question, -1 none asked
        QTest::addColumn<bool>("taken");
        QTest::newRow("no row yet") << "norow" << -1 << true;
        QTest::newRow("let go") << "" << -1 << true;
        QTest::newRow("this program's") << "mine" << -1 << true;
        QTest::newRow("a program that still runs here") << "alive" << -1 << false;
        QTest::newRow("a program that has ended here") << "ended" << -1 << true;
        QTest::newRow("another host, still at work") << "elsewhere" << int(ui::Answer::No) << false;
        QTest::newRow("another host, stopped") << "elsewhere" << int(ui::Answer::Yes) << true;
        // A program of this host whose details the process table hides from this user: it may be at work.
        QTest::newRow("a program here hidden from this user") << "hidden" << int(ui::Answer::No) << false;
        // A machine of the same name (the name alone, without this machine's id): its processes cannot be
        // seen from here, whatever their numbers, so the operator is asked.
        QTest::newRow("a same-named machine, still at work") << "namesake" << int(ui::Answer::No) << false;
    }
    void claims() {
        QFETCH(QString, held);
        QFETCH(int, answer);
        QFETCH(bool, taken);
        QString before;
        if (held == QStringLiteral("mine"))
            before = ThisTerminal();
        else if (held == QStringLiteral("alive"))
            before = terminalOf(getppid(), true);
        else if (held == QStringLiteral("ended"))
            before = terminalOf(getppid(), false);
        else if (held == QStringLiteral("hidden"))
            before = terminalOf(getppid(), true);
        else if (held == QStringLiteral("elsewhere"))
            before = QStringLiteral("开票机-2|4242|777");
        else if (held == QStringLiteral("namesake"))
            before = QSysInfo::machineHostName() + u'|' + QString::number(getppid()) + QStringLiteral("|1");
        QTemporaryDir emptyTable;
        if (held == QStringLiteral("hidden"))
            SetProcessTableForTests(emptyTable.path());
        const auto restore = qScopeGuard([] { SetProcessTableForTests(QStringLiteral("/proc")); });
        if (held != QStringLiteral("norow"))
            data::execute(QStringLiteral("INSERT INTO 押金违约金发票业务 (押金入库单编号, 押金票据编号, 开票终端, 占用时间) "
                                         "VALUES ('B1', '0001', ?, ?)"),
                          {data::nullIfEmpty(before), QDateTime(QDate(2026, 5, 8), QTime(9, 30))});
        if (answer >= 0)
            host->expectAny(ui::Answer(answer));
        if (!taken && answer < 0)
            host->expectAny(); // told who holds it; after the question the operator knows already
        {
            BusinessClaim claim(kRefund);
            QCOMPARE(claim.take(), taken);
            QCOMPARE(holder(), taken ? ThisTerminal() : before);
            if (!taken)
                QVERIFY(host->last().text.startsWith(QStringLiteral("押金票据【B1 0001】的退款正由终端【")));
        }
        // Let go when the command ends; another's claim is left as it was.
        QCOMPARE(holder(), taken ? QString() : before);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 押金违约金发票业务"), 1);
    }

    // The operator said the terminal named in the question has stopped; meanwhile the claim passed to
    // another whose state cannot be seen either. That one is not taken over without asking.
    void takenOverOnlyFromTheTerminalAskedAbout() {
        const QString asked = QStringLiteral("开票机-2|4242|777"), meanwhile = QStringLiteral("开票机-3|5151|888");
        data::execute(QStringLiteral("INSERT INTO 押金违约金发票业务 (押金入库单编号, 押金票据编号, 开票终端, 占用时间) "
                                     "VALUES ('B1', '0001', ?, ?)"),
                      {meanwhile, QDateTime(QDate(2026, 5, 8), QTime(9, 30))});
        const std::optional<BusinessHolder> h = ClaimBusiness(kRefund, QStringLiteral("D1"), asked);
        QVERIFY(h);
        QCOMPARE(h->terminal, meanwhile);
        QCOMPARE(holder(), meanwhile);
        // Named in the question, it is taken over.
        QVERIFY(!ClaimBusiness(kRefund, QStringLiteral("D1"), meanwhile));
        QCOMPARE(holder(), ThisTerminal());
    }

    void terminalsNamed() {
        QCOMPARE(TerminalName(QStringLiteral("开票机-2|4242|777")), QStringLiteral("开票机-2（进程 4242）"));
        QCOMPARE(TerminalName(QStringLiteral("开票机-2/0a1b|4242|777")), QStringLiteral("开票机-2（进程 4242）"));
        QCOMPARE(TerminalRuns(ThisTerminal()), std::optional<bool>(true));
        QCOMPARE(TerminalRuns(QStringLiteral("开票机-2|4242|777")), std::optional<bool>());
    }
};

QTEST_GUILESS_MAIN(tst_penalty_business)
#include "tst_penalty_business.moc"
