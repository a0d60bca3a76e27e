// Invoice request serials: the running number per department, the existence loop and the retries.

#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_queries.h"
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

// Inserts a serial row whose type code is always '004'. The year is a separate argument, so a
// row's year need not match the text of its serial (for example "0101-typed" with 2023). A null
// QVariant for n leaves the number column null.
void insertRow(const QString &serial, const QString &dept, const QVariant &n, int year) {
    data::execute(
        QStringLiteral("INSERT INTO 发票请求流水号 (发票请求流水号, 部门代号, 百旺发票类型代码, 流水号, 发票请求年度) "
                       "VALUES (?, ?, '004', ?, ?)"),
        {serial, dept, n, year});
}

// Returns only the number column of the serial's row, or an invalid QVariant when no row exists.
// The tests compare the result through toLongLong, so a missing row reads as 0.
QVariant storedNo(const QString &serial) {
    const auto r =
        data::selectFirst(QStringLiteral("SELECT 流水号, 部门代号, 百旺发票类型代码, 发票请求年度 FROM 发票请求流水号 "
                                         "WHERE 发票请求流水号 = ?"),
                          {serial});
    return r ? r->value(0) : QVariant();
}

// An issue for 甲公司 of 100.00 and 6.00 tax.
InvoiceForm issueForm() {
    // Text1[9] holds the kind of issue, MSFlexGrid1 holds the buyer's name, tax number, address
    // and bank account, and grid row 9 holds the amount in column 5 and the tax in column 7.
    // issueRequestForARefund replaces MSFlexGrid1[0] to ask for another buyer.
    InvoiceForm form;
    form.Text1[9] = QStringLiteral("正数票开具");
    form.MSFlexGrid1 = {QStringLiteral("甲公司"), QStringLiteral("91110105X"), QString(), QStringLiteral("建设银行 1100")};
    form.MSFlexGrid2[9][5] = QStringLiteral("100.00");
    form.MSFlexGrid2[9][7] = QStringLiteral("6.00");
    return form;
}

// The refund of deposit receipt B1/0001.
const InvoiceBusiness kRefund{QStringLiteral("B1"), QStringLiteral("0001")};

int rowCount() {
    // Counts every row of the serial table, whatever its department or year. Tests use it to show
    // that a failed or raced call left no extra row behind.
    return static_cast<int>(data::select(QStringLiteral("SELECT * FROM 发票请求流水号")).size());
}

} // namespace

// Each test gets its own database and scripted host from init. Department 0101 from the login
// context is the prefix of every serial the tests expect.
class RequestSerialTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> db_;
    std::unique_ptr<testsupport::ScriptedHost> host_;

private slots:
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        host_ = std::make_unique<testsupport::ScriptedHost>();
        // Serials take their department from the login context, so every expected serial starts
        // with "0101".
        data::login().CurrentDeptCode = QStringLiteral("0101");
    }
    // The statement hook is cleared first because duplicateKeyRetriesWithNextNumber installs one
    // that captures a local variable by reference. Left in place, it could fire on later
    // statements after that variable is gone.
    void cleanup() {
        data::setStatementHook({});
        host_.reset();
        db_.reset();
    }

    // A serial is the department, then the four-digit year, then the number zero-padded to eight
    // digits. Example: "0101", 2024 and 37 give "0101" + "2024" + "00000037". A longer number is
    // not cut, so 100000000 gives nine digits.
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
        // Pure text formatting with a fixed year; no database row is read or written.
        QCOMPARE(RequestSerialText(dept, 2024, n), serial);
    }

    // Each existing row is one string of serial, department, number and year joined by '|'. An
    // empty number field stands for null.
    void sequence_data() {
        QTest::addColumn<QStringList>("existing"); // serial|dept|n|year
        QTest::addColumn<QString>("serial");
        QTest::addColumn<qint64>("stored");
        // The only row belongs to department X, so 0101 has no number yet and starts at 1. The
        // next row keeps counting over a change of year: 123 in 2023 is followed by 124 in the
        // current year.
        QTest::newRow("first of the department")
            << QStringList{"X202400000009|X|9|2024"} << QStringLiteral("0101") + kYear + "00000001" << qint64(1);
        QTest::newRow("count goes on across years") << QStringList{"0101202300000123|0101|123|2023"}
                                                    << QStringLiteral("0101") + kYear + "00000124" << qint64(124);
        // A row of 0101 with a null number adds nothing to the count, so the next number is still
        // 1.
        QTest::newRow("null number counts as none")
            << QStringList{"0101-typed|0101||2023"} << QStringLiteral("0101") + kYear + "00000001" << qint64(1);
        // A serial typed in by hand for another department: the number is raised until the serial is free.
        QTest::newRow("taken serial is skipped") << QStringList{QStringLiteral("0101") + kYear + "00000001|HAND|0|2024",
                                                                QStringLiteral("0101") + kYear + "00000002|HAND|0|2024"}
                                                 << QStringLiteral("0101") + kYear + "00000003" << qint64(3);
        // 99999999 is followed by 100000000, so this serial is one character longer than the
        // others.
        QTest::newRow("nine-digit number") << QStringList{"0101202300000000|0101|99999999|2023"}
                                           << QStringLiteral("0101") + kYear + "100000000" << qint64(100000000);
    }
    void sequence() {
        QFETCH(QStringList, existing);
        QFETCH(QString, serial);
        QFETCH(qint64, stored);
        for (const QString &e : existing) {
            const QStringList f = e.split(u'|');
            // An empty field becomes a null of int type, so the column is stored as NULL and not
            // as 0.
            insertRow(f[0], f[1], f[2].isEmpty() ? QVariant(QMetaType::fromType<int>()) : QVariant(f[2].toLongLong()),
                      f[3].toInt());
        }
        // The type code passed here, "007", is the one stored in the new row, unlike the '004'
        // that insertRow writes.
        QCOMPARE(NextInvoiceRequestSerial(QStringLiteral("007")), serial);
        QCOMPARE(storedNo(serial).toLongLong(), stored);
        const auto r = data::selectFirst(
            QStringLiteral("SELECT 部门代号, 百旺发票类型代码, 发票请求年度, 发票代码 FROM 发票请求流水号 "
                           "WHERE 发票请求流水号 = ?"),
            {serial});
        // The row is created with the login department, the given type code and the current year.
        // Its invoice code stays null until an issue is answered.
        QCOMPARE(r->value(0).toString(), QStringLiteral("0101"));
        QCOMPARE(r->value(1).toString(), QStringLiteral("007"));
        QCOMPARE(r->value(2).toInt(), QDate::currentDate().year());
        QVERIFY(r->value(3).isNull());
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    // Deleting the row frees its number, since the next number is worked out from the rows that
    // remain. With an empty table both calls give number 1.
    void retryAfterRefusedIssueGivesSameSerial() {
        const QString first = NextInvoiceRequestSerial(QStringLiteral("004"));
        data::execute(QStringLiteral("DELETE FROM 发票请求流水号 WHERE 发票请求流水号 = ?"), {first});
        QCOMPARE(NextInvoiceRequestSerial(QStringLiteral("004")), first);
    }

    // A void marked with no drawer chosen (an empty list) stores an empty name, as every other text of the
    // row is stored, not a null.
    void voidMarkedWithoutDrawer() {
        const QString serial = NextInvoiceRequestSerial(QStringLiteral("004"));
        // Passes an empty drawer name. The check below shows it is stored as an empty string, not
        // as NULL, together with the fixed reason text for a voided paper print.
        MarkInvoiceRequestVoid(serial, QDateTime(QDate(2026, 1, 2), QTime(9, 0)), QString());
        const auto r = data::selectFirst(QStringLiteral("SELECT 作废人, 作废原因 FROM 发票请求流水号 WHERE 发票请求流水号 = ?"),
                                         {serial});
        QVERIFY(r);
        QVERIFY(!r->value(0).isNull());
        QCOMPARE(r->value(0).toString(), QString());
        QCOMPARE(r->value(1).toString(), QStringLiteral("纸质发票打印作废"));
    }

    // The racer's row takes number 1, so the program's insert of number 1 fails on the duplicate
    // key and is retried with 2. The expected result is two rows, the racer's and the program's.
    void duplicateKeyRetriesWithNextNumber() {
        // Another screen inserts the same serial between the existence test and the insert.
        bool raced = false;
        // The hook receives each statement's text and parameters before that statement runs. Here
        // params[0] is the serial, params[3] the number and params[4] the year of the program's
        // insert.
        data::setStatementHook([&](const QString &sql, const QVariantList &params) {
            if (raced || !sql.startsWith(QStringLiteral("INSERT INTO 发票请求流水号")))
                return;
            // The flag is set before insertRow because insertRow's own INSERT goes through the
            // same hook. Without it the hook would run again on that INSERT.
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
        // A stored number of 2147483647 makes the next number overflow a 32-bit int, which is
        // reported as error code 6. A database error is reported as code 0 with the driver's text.
        QTest::newRow("beyond 32 bits") << true
                                        << QStringLiteral("发票请求流水号函数出错！\r\n错误代码: 6 错误描述: 溢出");
        QTest::newRow("database error") << false
                                        << QStringLiteral(
                                               "发票请求流水号函数出错！\r\n错误代码: 0 错误描述: disk I/O error");
    }
    void failures() {
        QFETCH(bool, overflow);
        QFETCH(QString, message);
        // The overflowing row is from 2023 and has another serial. It still drives the next number
        // because the count runs per department across years.
        if (overflow)
            insertRow(QStringLiteral("old"), QStringLiteral("0101"), qint64(2147483647), 2023);
        else
            data::setStatementHook([](const QString &sql, const QVariantList &) {
                if (sql.startsWith(QStringLiteral("INSERT")))
                    throw data::DbError(QStringLiteral("disk I/O error"));
            });
        // Either failure must leave the table as it was, return an empty serial, and show exactly
        // one Information message titled 系统提示.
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
        // With the serial failing, BuildIssueRequest shows the serial error and then the prompt to
        // print again, returns no text, and clears the serial in the context.
        insertRow(QStringLiteral("old"), QStringLiteral("0101"), qint64(2147483647), 2023);
        data::execute(QStringLiteral("UPDATE 发票请求流水号 SET 发票号码 = '00000009'"));
        InvoicingContext ctx;
        // The context is given a stale serial on purpose, so the test can show that a failed build
        // empties it.
        ctx.RequestSerial = QStringLiteral("stale");
        InvoiceForm form;
        host_->expect(QStringLiteral("发票请求流水号函数出错！\r\n错误代码: 6 错误描述: 溢出"))
            .expect(QStringLiteral("发票请求流水号生成失败，请重新打印！"));
        QCOMPARE(BuildIssueRequest(ctx, form, QStringLiteral("004")), QString());
        QCOMPARE(ctx.RequestSerial, QString());
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    // Without a refund the row holds its five creation columns and nothing else, until the issue is answered;
    // for a refund the serial is tied to it, with the request that goes out, in the same transaction.
    void issueRequestCarriesNewSerial_data() {
        QTest::addColumn<bool>("forRefund");
        QTest::newRow("no refund named") << false;
        QTest::newRow("for a refund") << true;
    }
    // kind starts as Resent, so the check that it becomes New proves the call set it.
    void issueRequestCarriesNewSerial() {
        QFETCH(bool, forRefund);
        InvoicingContext ctx;
        IssueRequestKind kind = IssueRequestKind::Resent;
        const InvoiceBusiness refund = forRefund ? kRefund : InvoiceBusiness{};
        const QString text = BuildIssueRequest(ctx, issueForm(), QStringLiteral("004"), refund, &kind);
        QCOMPARE(ctx.RequestSerial, QStringLiteral("0101") + kYear + "00000001");
        QVERIFY(
            text.contains(QStringLiteral("\r\n  <fpqqlsh>") + ctx.RequestSerial + QStringLiteral("</fpqqlsh>\r\n")));
        QVERIFY(kind == IssueRequestKind::New);
        QCOMPARE(rowCount(), 1);
        const auto r = data::selectFirst(QStringLiteral("SELECT 开票类型, 购方名称, 购方税号, 购方地址电话, 购方银行账号, "
                                                        "合计金额, 合计税额, 发票号码, 发票请求日期 FROM 发票请求流水号"));
        // None of the nine columns checked here is filled when the serial is created. They stay
        // null until the issue is answered.
        for (int c = 0; c < 9; ++c)
            QVERIFY2(r->value(c).isNull(), qPrintable(QString::number(c)));
        const auto link = data::select(QStringLiteral("SELECT 押金入库单编号, 押金票据编号, 部门代号, 发票请求流水号, 请求报文 "
                                                      "FROM 押金违约金发票业务"));
        // The link row exists only when a refund is named. It holds the receipt number, the login
        // department, the new serial and the exact request text that was returned.
        QCOMPARE(int(link.size()), forRefund ? 1 : 0);
        if (forRefund) {
            QCOMPARE(link[0].value(1).toString(), QStringLiteral("0001"));
            QCOMPARE(link[0].value(2).toString(), QStringLiteral("0101"));
            QCOMPARE(link[0].value(3).toString(), ctx.RequestSerial);
            QCOMPARE(link[0].value(4).toString(), text);
        }
    }

    // The serial and the refund's tie are one write: a failure of either leaves neither.
    void tieFailsWithTheSerial() {
        // The hook makes the statement that updates the refund's row throw. Afterwards no serial
        // row is left, which shows the serial insert and the refund's tie are rolled back
        // together.
        data::setStatementHook([](const QString &sql, const QVariantList &) {
            if (sql.startsWith(QStringLiteral("UPDATE 押金违约金发票业务")))
                throw data::DbError(QStringLiteral("injected"));
        });
        host_->expect(QStringLiteral("发票请求流水号函数出错！\r\n错误代码: 0 错误描述: injected"))
            .expect(QStringLiteral("发票请求流水号生成失败，请重新打印！"));
        InvoicingContext ctx;
        QCOMPARE(BuildIssueRequest(ctx, issueForm(), QStringLiteral("004"), kRefund), QString());
        data::setStatementHook({});
        QCOMPARE(rowCount(), 0);
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    // Only the refund's own request of unknown outcome is sent again; requests of other refunds, rows that
    // name no refund (older data) and the refund's settled requests neither stop nor steer a new serial.
    void issueRequestForARefund_data() {
        // The outcome is "resent" when the very same request goes out again as Resent, and
        // "earlier" when the earlier serial and text go out as ResentEarlier. It is "new" when a
        // fresh serial is made.
        QTest::addColumn<QString>("tiedTo");   // the deposit receipt the earlier request is tied to, "" none
        QTest::addColumn<QString>("buyer");    // what the earlier request asked for
        QTest::addColumn<QString>("change");   // run on the earlier row after it is written
        QTest::addColumn<QString>("outcome");  // resent, earlier or new
        QTest::newRow("its request of unknown outcome") << "0001" << "甲公司" << "" << "resent";
        QTest::newRow("its request, asked for another buyer") << "0001" << "乙公司" << "" << "earlier";
        QTest::newRow("another refund's, same buyer and totals") << "0002" << "甲公司" << "" << "new";
        QTest::newRow("a row naming no refund") << "" << "甲公司" << "" << "new";
        // Giving the row an invoice number, alone or with a void date, settles the request.
        // Deleting the row is what a refused issue leaves behind.
        QTest::newRow("its request issued") << "0001" << "甲公司" << "UPDATE 发票请求流水号 SET 发票号码 = '00000007'"
                                            << "new";
        QTest::newRow("its request voided")
            << "0001" << "甲公司" << "UPDATE 发票请求流水号 SET 发票号码 = '00000007', 发票作废日期 = '2026-01-02'" << "new";
        QTest::newRow("its request refused") << "0001" << "甲公司" << "DELETE FROM 发票请求流水号" << "new";
        QTest::newRow("another refund's serial, refused and made again")
            << "0002" << "甲公司" << "DELETE FROM 发票请求流水号" << "new";
    }
    void issueRequestForARefund() {
        QFETCH(QString, tiedTo);
        QFETCH(QString, buyer);
        QFETCH(QString, change);
        QFETCH(QString, outcome);
        // The earlier request, made the way the program makes one.
        InvoiceForm earlierForm = issueForm();
        earlierForm.MSFlexGrid1[0] = buyer;
        InvoicingContext earlier;
        // An empty tiedTo builds an InvoiceBusiness with receipt "B1" and an empty receipt number,
        // which stands for a row that names no refund.
        const QString earlierText =
            BuildIssueRequest(earlier, earlierForm, QStringLiteral("004"), InvoiceBusiness{"B1", tiedTo});
        QVERIFY(!earlierText.isEmpty());
        if (!change.isEmpty())
            data::execute(change);

        InvoicingContext ctx;
        IssueRequestKind kind = IssueRequestKind::New;
        const QString text = BuildIssueRequest(ctx, issueForm(), QStringLiteral("004"), kRefund, &kind);
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
        if (outcome == QStringLiteral("new")) {
            QVERIFY(kind == IssueRequestKind::New);
            // A refused request's row is gone, so its serial may be made again; it is then this refund's.
            const bool gone = change.startsWith(QStringLiteral("DELETE"));
            QCOMPARE(ctx.RequestSerial, QStringLiteral("0101") + kYear + (gone ? QStringLiteral("00000001") : QStringLiteral("00000002")));
            // Exactly one link row may name the new serial. In the last data row, serial 1 was
            // first made for 0002, so that earlier tie must no longer point at it.
            QCOMPARE(data::select(QStringLiteral("SELECT * FROM 押金违约金发票业务 WHERE 发票请求流水号 = ?"), {ctx.RequestSerial}).size(), size_t(1));
            QVERIFY(text.contains(QStringLiteral("<fpqqlsh>") + ctx.RequestSerial + QStringLiteral("</fpqqlsh>")));
            QVERIFY(text.contains(QStringLiteral("<ghdwmc>甲公司</ghdwmc>")));
            return;
        }
        // When a request is sent again, its serial and text are those of the earlier request byte
        // for byte, even when the form now names another buyer. No new serial row is written.
        QCOMPARE(ctx.RequestSerial, earlier.RequestSerial);
        QCOMPARE(text, earlierText); // exactly what went out the first time
        QVERIFY(kind == (outcome == QStringLiteral("resent") ? IssueRequestKind::Resent : IssueRequestKind::ResentEarlier));
        QCOMPARE(rowCount(), 1);
    }
};

QTEST_GUILESS_MAIN(RequestSerialTest)
#include "tst_request_serial.moc"
