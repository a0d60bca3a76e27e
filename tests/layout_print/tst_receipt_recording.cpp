// Recording receipts printed on a stored layout: a layout of type code "ZD" with 付款人 and 备注 fields
// (no 地址 field), a book receipt Y1/0001 (ID 50) still free, and own numbers under ZD as each case
// sets them up.

#include "data/dialect.h"
#include "data/login_context.h"
#include "data/records.h"
#include "data/sql.h"
#include "layout_print/receipt_recording.h"
#include "support/scripted_host.h"
#include "support/test_db.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using namespace layout_print;
using core::Money;
using testsupport::queryInt;
using testsupport::ScriptedHost;

namespace {

// The layout has two 付款人 fields, and only the first one (empty) is recorded: the own-number case
// stores null for it, the book-number case an empty text. It has no 地址 field, so an update leaves
// the stored address as it was.
LoadedLayout layout() {
    LoadedLayout l;
    l.LayoutTypeCode = QStringLiteral("ZD");
    l.array(BoxArray::Text1).push_back({QStringLiteral("付款人"), QString()});
    l.array(BoxArray::Text1).push_back({QStringLiteral("备注"), QStringLiteral("首付")});
    l.array(BoxArray::Text1).push_back({QStringLiteral("付款人"), QStringLiteral("第二个")});
    return l;
}

// Dates come in the screen's "yyyy/m/d" form and are stored as "yyyy-mm-dd". Any non-zero
// preIssued marks the receipt as pre-issued.
PrintingState state(int preIssued = 0) {
    PrintingState s;
    s.receipt.Amount = Money::parse(u"1512.5");
    s.receipt.PaymentMethodName = QStringLiteral("现金");
    s.receipt.IssueDate = QStringLiteral("2024/3/5");
    s.receipt.CollectionDate = QStringLiteral("2024/3/6");
    s.receipt.PreIssued = preIssued;
    s.receipt.TaxAmount = Money::parse(u"84.91");
    s.receipt.HouseholdId = QStringLiteral("7");
    s.receipt.PayerAddress = QString();
    return s;
}

// qFatal stops the whole run when the row is missing, so no check ever reads fields from an empty
// record.
QSqlRecord receipt(const QString& where, const QVariantList& params = {}) {
    const auto row = data::selectFirst(QStringLiteral("SELECT * FROM 票据 WHERE ") + where, params);
    if (!row)
        qFatal("no receipt");
    return *row;
}

// Stands in for the operator and, while each message is open, tries to take the database's write lock
// from a connection of its own, without waiting.
class LockProbeHost : public ScriptedHost {
public:
    explicit LockProbeHost(const QString& file) : file_(file) {}
    QList<bool> lockFreeDuringMessages;

    ui::Answer message(const ui::Message& m) override {
        {
            // A separately named connection is used so the probe competes with the code's own
            // connection for the file's lock, as another screen would.
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            probe.setDatabaseName(file_);
            // With a zero busy timeout, BEGIN IMMEDIATE fails at once while another connection
            // holds a write lock, instead of waiting for it to clear.
            probe.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            bool free = false;
            if (probe.open()) {
                QSqlQuery q(probe);
                free = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                // The probe's lock is released right away so it cannot get in the way of the
                // numbering it is watching.
                if (free)
                    q.exec(QStringLiteral("ROLLBACK"));
            }
            lockFreeDuringMessages << free;
            // The connection handle goes out of scope before removeDatabase, as Qt requires for
            // the removal to go through without a warning about a connection still in use.
            probe.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        // After probing, the message is handed on so the scripted expectations are still checked.
        return ScriptedHost::message(m);
    }

private:
    QString file_;
};

} // namespace

class tst_receipt_recording : public QObject {
    Q_OBJECT

private slots:
    // Each test function gets a new database. The login's department and user are what get
    // recorded as 开票部门编号, 开票人 and 收款人. Book receipt 50 starts with 地址 旧址 and 流水号 9 so the tests
    // can see that an update leaves them alone.
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        data::login().CurrentDeptCode = QStringLiteral("D1");
        data::login().CurrentUserName = QStringLiteral("李会计");
        testsupport::runStatements({"INSERT INTO 票据 (ID, 入库单编号, 票据编号, 地址, 流水号) VALUES (50, 'Y1', '0001', '旧址', 9)"});
    }
    // The statement hook is cleared before the database is dropped so a throwing hook set by one
    // test cannot reach the next.
    void cleanup() {
        data::setStatementHook({});
        db_.reset();
    }

    void ownNumbers_data() {
        QTest::addColumn<QStringList>("existing");  // 票据编号, 流水号 pairs under ZD
        QTest::addColumn<QString>("number");
        QTest::newRow("first") << QStringList{} << "00000001";
        // 30000 is still handed out; numbersUsedUp shows that once it is taken, no further number
        // is given.
        QTest::newRow("below the limit") << QStringList{"00029999", "29999"} << "00030000";
        // 流水号 says 4 is the highest, but 00000005 and 00000006 exist with a null 流水号, so the next
        // number is 00000007.
        QTest::newRow("skips numbers taken") << QStringList{"00000004", "4", "00000005", "", "00000006", ""} << "00000007";
    }
    void ownNumbers() {
        QFETCH(QStringList, existing);
        QFETCH(QString, number);
        // Each pair becomes one row under ZD; an empty 流水号 is stored as NULL.
        for (int i = 0; i + 1 < existing.size(); i += 2)
            testsupport::runStatements({QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号, 流水号) VALUES ('ZD', '%1', %2)")
                                            .arg(existing[i], existing[i + 1].isEmpty() ? "NULL" : existing[i + 1])});
        ScriptedHost host;
        PrintingState s = state();
        // 获取编号 inserts the receipt row, returns its ID as text and sets the chosen number on the
        // state.
        const QString id = 获取编号(layout(), s);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(s.SelectedReceiptNo, number);
        const QSqlRecord r = receipt(QStringLiteral("ID = ?"), {id.toLongLong()});
        QCOMPARE(r.value("票据编号").toString(), number);
        QCOMPARE(r.value("入库单编号").toString(), QStringLiteral("ZD"));
        // 流水号 holds the numeric value of the eight-digit number, e.g. 30000 for "00030000".
        QCOMPARE(r.value("流水号").toLongLong(), number.toLongLong());
        QCOMPARE(r.value("开票部门编号").toString(), QStringLiteral("D1"));
        // The screen's "2024/3/5" is recorded as a date: "yyyy-mm-dd", inside the month's range.
        QCOMPARE(r.value("开票日期").toString(), QStringLiteral("2024-03-05"));
        // On an own number, the collection date stored is the issue date (2024-03-05), not the
        // state's 2024/3/6.
        QCOMPARE(r.value("收款日期").toString(), QStringLiteral("2024-03-05"));
        // The dialect's ymd expression must read the stored value as a real date that falls inside
        // March 2024.
        QCOMPARE(queryInt(QStringLiteral("SELECT COUNT(*) FROM 票据 WHERE ID = ? AND %1 BETWEEN ? AND ?")
                              .arg(data::dialect::ymd(QStringLiteral("开票日期"))),
                          {id.toLongLong(), QStringLiteral("20240301"), QStringLiteral("20240331")}),
                 1);
        QVERIFY(r.value("预开").isNull());
        QVERIFY(r.value("付款人").isNull());  // the first 付款人 field is empty
        QCOMPARE(r.value("备注").toString(), QStringLiteral("首付"));
        QVERIFY(r.value("地址").isNull());
        QCOMPARE(r.value("ZH_ID").toString(), QStringLiteral("7"));
        QCOMPARE(Money::parse(r.value("金额").toString()), Money::parse(u"1512.5"));
        QCOMPARE(Money::parse(r.value("税额").toString()), Money::parse(u"84.91"));
        QCOMPARE(r.value("开票人").toString(), QStringLiteral("李会计"));
        QCOMPARE(r.value("收款人").toString(), QStringLiteral("李会计"));
        QCOMPARE(r.value("收款方式").toString(), QStringLiteral("现金"));
    }

    // With 30000 already taken, the call returns an empty ID, shows an untitled information
    // message, keeps the state's earlier number and inserts nothing.
    void numbersUsedUp() {
        testsupport::runStatements({"INSERT INTO 票据 (入库单编号, 票据编号, 流水号) VALUES ('ZD', '00030000', 30000)"});
        ScriptedHost host;
        host.expect(QStringLiteral("自定义格式票据编号已超过最大值30000,请设置新的格式！"));
        PrintingState s = state();
        s.SelectedReceiptNo = QStringLiteral("旧号");
        QCOMPARE(获取编号(layout(), s), QString());
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(host.last().icon, ui::Icon::Information);
        QVERIFY(host.last().title.isEmpty());
        QCOMPARE(s.SelectedReceiptNo, QStringLiteral("旧号"));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'ZD'"), 1);
    }

    // The operator may leave the message open for long: by then the numbering holds no lock that another
    // screen's numbering would have to wait for.
    void usedUpMessageHoldsNoLock() {
        testsupport::runStatements({"INSERT INTO 票据 (入库单编号, 票据编号, 流水号) VALUES ('ZD', '00030000', 30000)"});
        LockProbeHost host(db_->path());
        host.expect(QStringLiteral("自定义格式票据编号已超过最大值30000,请设置新的格式！"));
        PrintingState s = state();
        QCOMPARE(获取编号(layout(), s), QString());
        QVERIFY2(host.clean(), qPrintable(host.report()));
        // One message was shown, and the probe could take the write lock while it was open.
        QCOMPARE(host.lockFreeDuringMessages, QList<bool>{true});
    }

    // A pre-issued own number stores no collection date and sets 预开 to 1.
    void preIssuedOwnNumber() {
        ScriptedHost host;
        PrintingState s = state(1);
        const QString id = 获取编号(layout(), s);
        const QSqlRecord r = receipt(QStringLiteral("ID = ?"), {id.toLongLong()});
        QVERIFY(r.value("收款日期").isNull());
        QCOMPARE(r.value("预开").toInt(), 1);
    }

    // Another screen inserts the same number between our read and our insert: the number is read again
    // and the next one taken, never a second row with the same number.
    void numberTakenByAnotherScreen() {
        int inserts = 0;
        // The first receipt insert fails with SQLite's extended code 2067, a unique-constraint
        // failure, and no row is written. The retry therefore reads 00000001 again and inserts
        // exactly once more.
        data::setStatementHook([&](const QString& sql, const QVariantList&) {
            if (sql.startsWith(u"INSERT INTO 票据 (") && ++inserts == 1)
                throw data::DbError(QStringLiteral("UNIQUE constraint failed: 票据.入库单编号, 票据.票据编号"),
                                    QStringLiteral("2067"));
        });
        ScriptedHost host;
        PrintingState s = state();
        QVERIFY(!获取编号(layout(), s).isEmpty());
        QCOMPARE(inserts, 2);
        QCOMPARE(s.SelectedReceiptNo, QStringLiteral("00000001"));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'ZD'"), 1);
        // Two screens in turn get two numbers.
        PrintingState other = state();
        QVERIFY(!获取编号(layout(), other).isEmpty());
        QCOMPARE(other.SelectedReceiptNo, QStringLiteral("00000002"));
    }

    void otherFailureIsNotRetried() {
        // This error carries no 2067 code, so it is passed on to the caller without a retry, and
        // the state's number stays empty.
        data::setStatementHook([](const QString& sql, const QVariantList&) {
            if (sql.startsWith(u"INSERT INTO 票据 ("))
                throw data::DbError(QStringLiteral("磁盘已满"));
        });
        ScriptedHost host;
        PrintingState s = state();
        QVERIFY_THROWS_EXCEPTION(data::DbError, 获取编号(layout(), s));
        QVERIFY(s.SelectedReceiptNo.isEmpty());
        data::setStatementHook({});
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'ZD'"), 0);
    }

    // A date the screen gives in no readable form is refused: stored as null it would leave the number
    // looking unused.
    void unreadableDateRefused() {
        ScriptedHost host;
        PrintingState s = state();
        // Month 13 cannot be read as a date. The refusal comes as a DbError naming the field and
        // the text, before any row is inserted.
        s.receipt.IssueDate = QStringLiteral("2024/13/5");
        try {
            获取编号(layout(), s);
            QFAIL("an unreadable date was recorded");
        } catch (const data::DbError& e) {
            QCOMPARE(e.text(), QStringLiteral("开票日期“2024/13/5”不是有效的日期，票据未保存"));
        }
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'ZD'"), 0);
        PrintingState b = state();
        // There is no 30 February. The update is refused, and receipt 50 keeps its null 开票日期.
        b.receipt.CollectionDate = QStringLiteral("2024/2/30");
        QVERIFY_THROWS_EXCEPTION(data::DbError, 更新票据信息(50, b.receipt, layout()));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = 50 AND 开票日期 IS NULL"), 1);
    }

    void bookNumberRecorded_data() {
        QTest::addColumn<int>("preIssued");
        QTest::addColumn<QString>("collected");
        QTest::addColumn<QVariant>("preIssuedColumn");
        QTest::newRow("not pre-issued") << 0 << "2024-03-06" << QVariant();
        // A pre-issued value of 2 is stored in 预开 as 1, and the collection date is left null.
        QTest::newRow("pre-issued 2") << 2 << "" << QVariant(1);
    }
    void bookNumberRecorded() {
        QFETCH(int, preIssued);
        QFETCH(QString, collected);
        QFETCH(QVariant, preIssuedColumn);
        QVERIFY(更新票据信息(50, state(preIssued).receipt, layout()));
        const QSqlRecord r = receipt(QStringLiteral("ID = 50"));
        QCOMPARE(r.value("收款日期").toString(), collected);
        QCOMPARE(r.value("收款日期").isNull(), collected.isEmpty());
        QCOMPARE(r.value("预开").isNull(), !preIssuedColumn.isValid());
        QCOMPARE(r.value("付款人").toString(), QString());
        // On a book number, the empty first 付款人 field is written as an empty text, while an own
        // number stores null for the same field.
        QVERIFY(!r.value("付款人").isNull());  // an empty field is an empty text here
        QCOMPARE(r.value("备注").toString(), QStringLiteral("首付"));
        QCOMPARE(r.value("地址").toString(), QStringLiteral("旧址"));  // no 地址 field: left alone
        QCOMPARE(r.value("流水号").toInt(), 9);                        // left as it is
        QCOMPARE(r.value("开票日期").toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(r.value("开票部门编号").toString(), QStringLiteral("D1"));
        QCOMPARE(r.value("收款人").toString(), QStringLiteral("李会计"));
        QCOMPARE(r.value("收款方式").toString(), QStringLiteral("现金"));
        // An ID with no receipt row makes the update return false.
        QVERIFY(!更新票据信息(999, state().receipt, layout()));
    }

    // No payment method handed over and a login without a name or department (the super user's): the
    // receipt keeps empty texts where the names go, on a book number as on an own number.
    void unsetNamesAreStoredEmpty_data() {
        QTest::addColumn<bool>("ownNumber");
        QTest::newRow("book number") << false;
        QTest::newRow("own number") << true;
    }
    void unsetNamesAreStoredEmpty() {
        QFETCH(bool, ownNumber);
        data::login().CurrentDeptCode = QString();
        data::login().CurrentUserName = QString();
        PrintingState s = state();
        s.receipt.PaymentMethodName = QString();
        qlonglong id = 50;
        if (ownNumber)
            id = 获取编号(layout(), s).toLongLong();
        else
            QVERIFY(更新票据信息(50, s.receipt, layout()));
        // nullColumns lists whichever named columns are null; an empty list means each holds an
        // empty text instead.
        QCOMPARE(testsupport::nullColumns("票据", {"开票部门编号", "开票人", "收款人", "收款方式"}, "ID = ?", {id}),
                 QStringList());
    }

    // An amount the database would keep as another number stops the recording before the receipt is
    // written, on a book number as on an own number, and for a line's amount.
    void amountsNotKeptExactlyAreRefused_data() {
        QTest::addColumn<int>("where");  // 0: book number, 1: own number, 2: a line
        QTest::newRow("book number") << 0;
        QTest::newRow("own number") << 1;
        QTest::newRow("a line") << 2;
    }
    void amountsNotKeptExactlyAreRefused() {
        QFETCH(int, where);
        // A double cannot hold this cent value exactly, so storing it would change the amount.
        const Money odd = Money::parse(u"90071992547409.93");
        PrintingState s = state();
        if (where == 0) {
            s.receipt.Amount = odd;
            QVERIFY_THROWS_EXCEPTION(data::AmountNotStorable, 更新票据信息(50, s.receipt, layout()));
        } else if (where == 1) {
            s.receipt.TaxAmount = odd;
            QVERIFY_THROWS_EXCEPTION(data::AmountNotStorable, 获取编号(layout(), s));
        } else {
            // Element 0 of a line list is not saved; lines count from index 1, as linesReplaced
            // shows.
            std::vector<data::ReceiptLine> lines(2);
            lines[1].ItemName = QStringLiteral("装修押金");
            lines[1].Amount = odd;
            // The old line exists only to show that a refused save leaves the lines already stored
            // in place.
            data::execute("INSERT INTO 票据开票数据 (票据ID, 项目) VALUES (50, '旧行')");
            QVERIFY_THROWS_EXCEPTION(data::AmountNotStorable, 保存票据数据(50, "0001", "Y1", lines));
        }
        // Receipt 50 keeps its null date and amount and no other receipt appears, so the refusal
        // comes before anything is written.
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = 50 AND 开票日期 IS NULL AND 金额 IS NULL"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 项目 = '旧行'"), where == 2 ? 1 : 0);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), where == 2 ? 1 : 0);
    }

    void linesReplaced() {
        std::vector<data::ReceiptLine> lines(3);
        lines[1].ItemName = QStringLiteral("装修押金");
        lines[1].Quantity = QStringLiteral("2");
        lines[1].UnitPrice = Money::fromUnits(750);
        lines[1].Amount = Money::fromUnits(1500);
        lines[1].TaxRate = QStringLiteral("0.06");
        lines[1].AccountCode = QStringLiteral("2241");
        lines[2].ItemName = QStringLiteral("钥匙押金");
        // Saving again replaces the receipt's lines instead of adding to them: after the list
        // shrinks to two, one stored line remains.
        保存票据数据(50, QStringLiteral("0001"), QStringLiteral("Y1"), lines);
        lines.resize(2);
        保存票据数据(50, QStringLiteral("0001"), QStringLiteral("Y1"), lines);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 票据ID = 50"), 1);
        const auto row = data::selectFirst(QStringLiteral("SELECT 项目, 数量, 单价, 金额, 税率, 入库单编号, 票据编号, 非日常, 科目代号 "
                                                          "FROM 票据开票数据 WHERE 票据ID = 50"));
        QCOMPARE(row->value(0).toString(), QStringLiteral("装修押金"));
        // Quantity, amount and tax rate arrive as text or Money and are stored as numbers; 非日常
        // defaults to 0.
        QCOMPARE(row->value(1).toDouble(), 2.0);
        QCOMPARE(row->value(3).toDouble(), 1500.0);
        QCOMPARE(row->value(4).toDouble(), 0.06);
        QCOMPARE(row->value(5).toString(), QStringLiteral("Y1"));
        QCOMPARE(row->value(6).toString(), QStringLiteral("0001"));
        QCOMPARE(row->value(7).toInt(), 0);
        QCOMPARE(row->value(8).toString(), QStringLiteral("2241"));
        // Texts the line leaves unset (应税科目 always is) are stored as empty texts.
        QCOMPARE(testsupport::nullColumns("票据开票数据", {"项目", "摘要", "单位", "科目代号", "应税科目", "收费项目代号"},
                                          "票据ID = 50"),
                 QStringList());
    }

    // A failing line leaves the receipt's earlier lines in place.
    void failingLineKeepsOldLines() {
        // The failed insert must leave the earlier line 旧 in place, so removing the old lines is
        // undone when a new one cannot be written.
        std::vector<data::ReceiptLine> lines(2);
        lines[1].ItemName = QStringLiteral("旧");
        保存票据数据(50, QStringLiteral("0001"), QStringLiteral("Y1"), lines);
        data::setStatementHook([](const QString& sql, const QVariantList&) {
            if (sql.startsWith(u"INSERT INTO 票据开票数据"))
                throw data::DbError(QStringLiteral("磁盘已满"));
        });
        lines[1].ItemName = QStringLiteral("新");
        QVERIFY_THROWS_EXCEPTION(data::DbError, 保存票据数据(50, QStringLiteral("0001"), QStringLiteral("Y1"), lines));
        data::setStatementHook({});
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 票据ID = 50 AND 项目 = '旧'"), 1);
    }

private:
    // The database is created in init and dropped in cleanup, so each test function starts from
    // the same rows.
    std::unique_ptr<testsupport::TestDb> db_;
};

QTEST_MAIN(tst_receipt_recording)
#include "tst_receipt_recording.moc"
