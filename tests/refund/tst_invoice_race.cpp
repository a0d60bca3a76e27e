// Two terminals of department D1, two programs on one database file and one tax-control key, invoicing
// the penalties of household 7's refunds as VAT invoices at the same time (tests/helpers/invoice_racer.cpp):
// 甲 the odd deposit receipts, 乙 the even ones, both the last one. Every refund asks for the same buyer and
// the same totals, which is what once let one refund take another's request. The server's replies are
// delayed or lost, or a program is killed before its request leaves, after the server issued, after the
// print reply or inside the recording; killed programs are started again until every refund is done.
// At the end every refund has one invoice, issued once and recorded once, nothing was voided, and no
// operator was refused because of another refund's request.

#include "invoicing/invoicing_screen_fixture.h"
#include "invoicing/taxsim_fixture.h"
#include "refund/refund_screen_drive.h"
#include "support/builders.h"
#include "support/racers.h"
#include "support/test_db.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlRecord>
#include <QtTest>

using testsupport::queryInt;

namespace {

constexpr int kRefunds = 9;

} // namespace

class tst_invoice_race : public QObject {
    Q_OBJECT

private slots:
    void twoTerminals_data() {
        QTest::addColumn<QJsonArray>("faults");
        QTest::addColumn<bool>("dieInRecording");
        const auto f = [](const char* kind, const char* request, QJsonObject more = {}) {
            more["fault"] = kind;
            more["request"] = request;
            return more;
        };
        QTest::newRow("replies delayed")
            << QJsonArray{f("delay", "10008", {{"ms", 400}, {"times", -1}}), f("delay", "20004", {{"ms", 150}, {"times", -1}})}
            << false;
        QTest::newRow("replies lost")
            << QJsonArray{f("delay", "10008", {{"ms", 100}, {"times", -1}}), f("issuedReplyLost", "10008", {{"times", 2}}),
                          f("noReply", "10008", {{"after", 3}})}
            << false;
        QTest::newRow("killed before the request leaves") << QJsonArray{f("crash", "10008", {{"when", "before"}, {"after", 2}})}
                                                         << false;
        QTest::newRow("killed after the server issued") << QJsonArray{f("crash", "10008", {{"when", "after"}, {"after", 1}})}
                                                       << false;
        QTest::newRow("killed after the print reply") << QJsonArray{f("crash", "20004", {{"when", "after"}, {"after", 2}})}
                                                     << false;
        QTest::newRow("killed inside the recording") << QJsonArray{} << true;
    }
    void twoTerminals() {
        QFETCH(QJsonArray, faults);
        QFETCH(bool, dieInRecording);
        const bool crashing = dieInRecording || QJsonDocument(faults).toJson().contains("\"crash\"");
        testsupport::TestDb db;
        testsupport::TaxSim sim;
        refunddrive::seedPenaltyParties();
        testsupport::receiptBook({.stockInNo = "PP1", .typeCode = "T2", .dept = "D1", .issueNo = "I2", .firstNo = 501, .count = 40});
        for (int n = 1; n <= kRefunds; ++n) {
            testsupport::DepositReceiptSpec r = depositsamples::receipt(
                QString::number(n).rightJustified(4, u'0'), {depositsamples::line("Y1", "100"), depositsamples::line("Y1", "50")});
            r.household = 7;
            r.payer = QStringLiteral("某商贸有限公司");
            testsupport::depositReceipt(r);
        }
        invoicingscreen::seedTaxControl({.dept = "D1"});
        sim.edit("faults", faults);

        QStringList lines;
        int crashed = 0;
        for (int round = 0; round < 4; ++round) {
            QString failure;
            QStringList further{QString::number(kRefunds)};
            if (dieInRecording && round == 0)
                further.prepend(QStringLiteral("die-in-recording"));
            lines += testsupport::runRacers(QStringLiteral("invoice_racer"), db.path(),
                                            {QStringLiteral("甲"), QStringLiteral("乙")}, further, &failure,
                                            QProcessEnvironment::systemEnvironment(), &crashed);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            if (round == 0) {
                // Every fault struck as set (only those set for every request stay), and a crash point
                // ended a terminal: the case ran what its name says.
                for (const QJsonValue& f : sim.state().value("faults").toArray())
                    QVERIFY2(f.toObject().value("times").toInt() == -1,
                             qPrintable(QJsonDocument(f.toObject()).toJson(QJsonDocument::Compact)));
                QCOMPARE(crashed > 0, crashing);
            }
            sim.edit("faults", QJsonArray{});
            if (queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'B1' AND 退款日期 IS NULL") == 0)
                break;
        }
        const QString all = lines.join(u'\n');

        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'B1' AND 退款日期 IS NULL"), 0);
        // One invoice per refund, none voided, each recorded once on the penalty receipt of its refund.
        const QJsonArray invoices = sim.invoices();
        QSet<QString> numbers;
        for (const QJsonValue& v : invoices) {
            QVERIFY2(v.toObject().value("status").toString() == QStringLiteral("issued"), qPrintable(all));
            // Printed once: no terminal printed another refund's invoice.
            QVERIFY2(v.toObject().value("prints").toInt() == 1, qPrintable(all));
            numbers << v.toObject().value("fphm").toString();
        }
        QVERIFY2(invoices.size() == kRefunds, qPrintable(QStringLiteral("%1 invoices\n").arg(invoices.size()) + all));
        QSet<QString> remarks;
        for (const QString& n : numbers) {
            const auto rows = data::select(QStringLiteral("SELECT 备注 FROM 票据 WHERE 入库单编号 = 'PP1' AND 票据编号 = ? AND "
                                                          "开票日期 IS NOT NULL AND 作废日期 IS NULL"),
                                           {n});
            QVERIFY2(rows.size() == 1, qPrintable(n + u'\n' + all));
            remarks << rows[0].value(0).toString();
            QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 入库单编号 = 'PP1' AND 票据编号 = ?", {n}), 1);
        }
        QCOMPARE(remarks.size(), kRefunds);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'PP1' AND 开票日期 IS NOT NULL"), kRefunds);
        // Nobody was refused because of another refund's request, nor told to void.
        QVERIFY2(!all.contains(QStringLiteral("请使用【发票作废】")), qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("已被他人使用")), qPrintable(all));
        for (const QString& line : lines)
            if (line.contains(QStringLiteral("的退款正由终端")))
                QVERIFY2(line.startsWith(QStringLiteral("MSG %1 ").arg(kRefunds, 4, 10, QChar(u'0'))), qPrintable(line));
    }
};

QTEST_MAIN(tst_invoice_race)
#include "tst_invoice_race.moc"
