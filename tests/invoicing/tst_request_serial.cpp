// Invoice request serials: the running number per department, the existence loop and the retries.

#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/request_serial.h"
#include "invoicing/tax_messages.h"
#include "support/scripted_host.h"
#include "support/test_db.h"

#include <QDate>
#include <QTest>

#include <memory>

using namespace invoicing;

namespace {

const QString kYear = QString::number(QDate::currentDate().year());

void insertRow(const QString &serial, const QString &dept, const QVariant &n, int year) {
    data::execute(
        QStringLiteral("INSERT INTO 发票请求流水号 (发票请求流水号, 部门代号, 百旺发票类型代码, 流水号, 发票请求年度) "
                       "VALUES (?, ?, '004', ?, ?)"),
        {serial, dept, n, year});
}

QVariant storedNo(const QString &serial) {
    const auto r =
        data::selectFirst(QStringLiteral("SELECT 流水号, 部门代号, 百旺发票类型代码, 发票请求年度 FROM 发票请求流水号 "
                                         "WHERE 发票请求流水号 = ?"),
                          {serial});
    return r ? r->value(0) : QVariant();
}

int rowCount() {
    return static_cast<int>(data::select(QStringLiteral("SELECT * FROM 发票请求流水号")).size());
}

} // namespace

class RequestSerialTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> db_;
    std::unique_ptr<testsupport::ScriptedHost> host_;

private slots:
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        host_ = std::make_unique<testsupport::ScriptedHost>();
        data::login().CurrentDeptCode = QStringLiteral("0101");
    }
    void cleanup() {
        data::setStatementHook({});
        host_.reset();
        db_.reset();
    }

    void text_data() {
        QTest::addColumn<QString>("dept");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("serial");
        QTest::newRow("padded") << "0101" << qint64(37) << "0101202400000037";
        QTest::newRow("nine digits") << "0101" << qint64(100000000) << "01012024100000000";
        QTest::newRow("short department") << "A" << qint64(1) << "A202400000001";
    }
    void text() {
        QFETCH(QString, dept);
        QFETCH(qint64, n);
        QFETCH(QString, serial);
        QCOMPARE(RequestSerialText(dept, 2024, n), serial);
    }

    void sequence_data() {
        QTest::addColumn<QStringList>("existing"); // serial|dept|n|year
        QTest::addColumn<QString>("serial");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("first of the department")
            << QStringList{"X202400000009|X|9|2024"} << QStringLiteral("0101") + kYear + "00000001" << qint64(1);
        QTest::newRow("count goes on across years") << QStringList{"0101202300000123|0101|123|2023"}
                                                    << QStringLiteral("0101") + kYear + "00000124" << qint64(124);
        QTest::newRow("null number counts as none")
            << QStringList{"0101-typed|0101||2023"} << QStringLiteral("0101") + kYear + "00000001" << qint64(1);
        // A serial typed in by hand for another department: the number is raised until the serial is free.
        QTest::newRow("taken serial is skipped") << QStringList{QStringLiteral("0101") + kYear + "00000001|HAND|0|2024",
                                                                QStringLiteral("0101") + kYear + "00000002|HAND|0|2024"}
                                                 << QStringLiteral("0101") + kYear + "00000003" << qint64(3);
        QTest::newRow("nine-digit number") << QStringList{"0101202300000000|0101|99999999|2023"}
                                           << QStringLiteral("0101") + kYear + "100000000" << qint64(100000000);
    }
    void sequence() {
        QFETCH(QStringList, existing);
        QFETCH(QString, serial);
        QFETCH(qint64, stored);
        for (const QString &e : existing) {
            const QStringList f = e.split(u'|');
            insertRow(f[0], f[1], f[2].isEmpty() ? QVariant(QMetaType::fromType<int>()) : QVariant(f[2].toLongLong()),
                      f[3].toInt());
        }
        QCOMPARE(NextInvoiceRequestSerial(QStringLiteral("007")), serial);
        QCOMPARE(storedNo(serial).toLongLong(), stored);
        const auto r = data::selectFirst(
            QStringLiteral("SELECT 部门代号, 百旺发票类型代码, 发票请求年度, 发票代码 FROM 发票请求流水号 "
                           "WHERE 发票请求流水号 = ?"),
            {serial});
        QCOMPARE(r->value(0).toString(), QStringLiteral("0101"));
        QCOMPARE(r->value(1).toString(), QStringLiteral("007"));
        QCOMPARE(r->value(2).toInt(), QDate::currentDate().year());
        QVERIFY(r->value(3).isNull());
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    void retryAfterRefusedIssueGivesSameSerial() {
        const QString first = NextInvoiceRequestSerial(QStringLiteral("004"));
        data::execute(QStringLiteral("DELETE FROM 发票请求流水号 WHERE 发票请求流水号 = ?"), {first});
        QCOMPARE(NextInvoiceRequestSerial(QStringLiteral("004")), first);
    }

    void duplicateKeyRetriesWithNextNumber() {
        // Another screen inserts the same serial between the existence test and the insert.
        bool raced = false;
        data::setStatementHook([&](const QString &sql, const QVariantList &params) {
            if (raced || !sql.startsWith(QStringLiteral("INSERT INTO 发票请求流水号")))
                return;
            raced = true;
            insertRow(params[0].toString(), QStringLiteral("0101"), params[3], params[4].toInt());
        });
        const QString serial = NextInvoiceRequestSerial(QStringLiteral("004"));
        QCOMPARE(serial, QStringLiteral("0101") + kYear + "00000002");
        QCOMPARE(storedNo(serial).toLongLong(), 2);
        QCOMPARE(rowCount(), 2);
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    void failures_data() {
        QTest::addColumn<bool>("overflow");
        QTest::addColumn<QString>("message");
        QTest::newRow("beyond 32 bits") << true
                                        << QStringLiteral("发票请求流水号函数出错！\r\n错误代码: 6 错误描述: 溢出");
        QTest::newRow("database error") << false
                                        << QStringLiteral(
                                               "发票请求流水号函数出错！\r\n错误代码: 0 错误描述: disk I/O error");
    }
    void failures() {
        QFETCH(bool, overflow);
        QFETCH(QString, message);
        if (overflow)
            insertRow(QStringLiteral("old"), QStringLiteral("0101"), qint64(2147483647), 2023);
        else
            data::setStatementHook([](const QString &sql, const QVariantList &) {
                if (sql.startsWith(QStringLiteral("INSERT")))
                    throw data::DbError(QStringLiteral("disk I/O error"));
            });
        const int before = rowCount();
        host_->expect(message);
        QCOMPARE(NextInvoiceRequestSerial(QStringLiteral("004")), QString());
        data::setStatementHook({});
        QCOMPARE(rowCount(), before);
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
        QCOMPARE(host_->last().icon, ui::Icon::Information);
        QCOMPARE(host_->last().title, QStringLiteral("系统提示"));
    }

    void issueRequestWithoutSerial() {
        insertRow(QStringLiteral("old"), QStringLiteral("0101"), qint64(2147483647), 2023);
        InvoicingContext ctx;
        ctx.RequestSerial = QStringLiteral("stale");
        InvoiceForm form;
        host_->expect(QStringLiteral("发票请求流水号函数出错！\r\n错误代码: 6 错误描述: 溢出"))
            .expect(QStringLiteral("发票请求流水号生成失败，请重新打印！"));
        QCOMPARE(BuildIssueRequest(ctx, form, QStringLiteral("004")), QString());
        QCOMPARE(ctx.RequestSerial, QString());
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    void issueRequestCarriesNewSerial() {
        InvoicingContext ctx;
        InvoiceForm form;
        const QString text = BuildIssueRequest(ctx, form, QStringLiteral("004"));
        QCOMPARE(ctx.RequestSerial, QStringLiteral("0101") + kYear + "00000001");
        QVERIFY(
            text.contains(QStringLiteral("\r\n  <fpqqlsh>") + ctx.RequestSerial + QStringLiteral("</fpqqlsh>\r\n")));
        QCOMPARE(rowCount(), 1);
    }
};

QTEST_GUILESS_MAIN(RequestSerialTest)
#include "tst_request_serial.moc"
