// What the program sends to SQL Server, where no server runs: the statements' SQL Server form as the dialect
// builds it, what a connection that takes the server branch hands to its driver (seen by the statement hook
// while the connection to an absent server stays closed), and what the SQL Server session is set to.
// Every other test checks the SQL Server form of each statement it makes the program send (see
// testsupport::openTestConnection); the cases here show that the check finds what it must.

#include "app/app_queries.h"
#include "data/connection.h"
#include "data/dialect.h"
#include "data/shared_loaders.h"
#include "data/sql.h"
#include "layout_print/layout_queries.h"
#include "refund/invoice_title_queries.h"
#include "support/scripted_host.h"
#include "support/test_db.h"

#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using data::dialect::Engine;
using testsupport::ScriptedHost;
using testsupport::TestDb;

namespace {

using Routine = std::function<void()>;

// The first statement a routine sends; it is stopped there.
QString firstStatementOf(const Routine& routine) {
    // Records the text of the first statement handed to the statement hook, then throws DbError so
    // the routine stops before that statement reaches a driver. The catch below swallows only that
    // DbError, so a routine that never sends anything returns an empty string.
    QString sent;
    data::setStatementHook([&sent](const QString& sql, const QVariantList&) {
        sent = sql;
        // Throwing here is what stops the routine: its later statements are never built, so only
        // the first one is kept.
        throw data::DbError(QStringLiteral("stopped"));
    });
    try {
        routine();
    } catch (const data::DbError&) {
    }
    // Clears the hook so that statements sent later in the same test are not caught and stopped.
    data::setStatementHook({});
    return sent;
}

// 255 bytes in UTF-8: one byte more than Qt's ODBC driver hands FreeTDS as varchar rather than as a long text.
const QString kLong = QString(85, u'密');

} // namespace
// Lets QTest::addColumn<Routine> and QFETCH hold a std::function in a QVariant. The
// serverBranchSends rows need this.
Q_DECLARE_METATYPE(Routine)

class tst_server_forms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function. It removes any statement hook left in place and the FreeTDS
    // environment variables that tdsVersion sets, so that no later case inherits them.
    void cleanup() {
        data::setStatementHook({});
        qunsetenv("TDSVER");
        qunsetenv("FREETDSCONF");
    }

    void statementForms_data();
    void statementForms();
    void serverFormFaults_data();
    void serverFormFaults();
    void checkRunsOnTheTestsStatements();
    void serverBranchSends_data();
    void serverBranchSends();
    void sessionSettings();
    void errorsByNumber_data();
    void errorsByNumber();
    void missingTableNamed_data();
    void missingTableNamed();
    void textsNotHeld_data();
    void textsNotHeld();
    void tdsVersion_data();
    void tdsVersion();
    void failedForeignKeysLeaveTheConnectionClosed();
    void identityOfTheStatementsOwnRow();
};

// Each row gives a statement built with dialect fragments, its bound values, and the text expected
// for each engine. The values matter because the SQL Server form casts some long compared texts.
void tst_server_forms::statementForms_data() {
    using namespace data::dialect;
    QTest::addColumn<QString>("built");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("server");
    // SQL Server's len ignores trailing spaces, so on SQLite the len fragment becomes
    // length(rtrim(x)) to count the same way.
    QTest::newRow("len") << QStringLiteral("SELECT DH FROM SETUPSFXM ORDER BY %1, DH").arg(len(QStringLiteral("DH")))
                         << QVariantList{} << "SELECT DH FROM SETUPSFXM ORDER BY length(rtrim(DH)), DH"
                         << "SELECT DH FROM SETUPSFXM ORDER BY len(DH), DH";
    // Both forms give yyyymmdd text (style 112 on SQL Server), so the dates compare as strings
    // with bounds such as "20240301".
    QTest::newRow("ymd")
        << QStringLiteral("SELECT 1 FROM 票据 WHERE %1 BETWEEN ? AND ?").arg(ymd(QStringLiteral("开票日期")))
        << QVariantList{"20240301", "20240331"}
        << "SELECT 1 FROM 票据 WHERE strftime('%Y%m%d', 开票日期) BETWEEN ? AND ?"
        << "SELECT 1 FROM 票据 WHERE convert(char(8), 开票日期, 112) BETWEEN ? AND ?";
    // Fragments nest and render from the inside out. concat becomes || on SQLite and + on SQL
    // Server, inside the outer len form.
    QTest::newRow("nested")
        << QStringLiteral("SELECT %1").arg(len(concat(QStringLiteral("a"), ymd(QStringLiteral("d"))))) << QVariantList{}
        << "SELECT length(rtrim((a || strftime('%Y%m%d', d))))"
        << "SELECT len((a + convert(char(8), d, 112)))";
    // holdLock renders to nothing on SQLite. On SQL Server it places the lock hint right after the
    // table name, so the rows read for MAX stay locked until the transaction ends.
    QTest::newRow("hold lock") << QStringLiteral("SELECT MAX(流水号) FROM 票据%1 WHERE 入库单编号 = ?").arg(holdLock())
                               << QVariantList{"RK01"} << "SELECT MAX(流水号) FROM 票据 WHERE 入库单编号 = ?"
                               << "SELECT MAX(流水号) FROM 票据 WITH (UPDLOCK, HOLDLOCK) WHERE 入库单编号 = ?";
    // perEngine picks its first text for SQLite and its second for SQL Server. Here that is the
    // temp schema against a #-prefixed temporary table.
    QTest::newRow("per engine")
        << QStringLiteral("SELECT 1 FROM %1 t").arg(perEngine(QStringLiteral("temp.报表住户"), QStringLiteral("#报表住户")))
        << QVariantList{} << "SELECT 1 FROM temp.报表住户 t" << "SELECT 1 FROM #报表住户 t";
    // kLong is 85 characters of three UTF-8 bytes each, which is 255 bytes. Only the compared ?
    // that carries it is wrapped in CAST(? AS varchar(8000)). "007" is short and stays a bare ?.
    QTest::newRow("long text compared")
        << "SELECT 工号 FROM 员工档案 WHERE rtrim(帐号密码) = rtrim(?) AND 工号 = ?" << QVariantList{kLong, "007"}
        << "SELECT 工号 FROM 员工档案 WHERE rtrim(帐号密码) = rtrim(?) AND 工号 = ?"
        << "SELECT 工号 FROM 员工档案 WHERE rtrim(帐号密码) = rtrim(CAST(? AS varchar(8000))) "
           "AND 工号 = ?";
    // 255 one-byte Latin characters also reach 255 bytes, so the cast depends on the UTF-8 byte
    // length and not on the character count.
    QTest::newRow("long Latin text compared")
        << "SELECT 工号 FROM 员工档案 WHERE 帐号密码 = ?" << QVariantList{QString(255, u'p')}
        << "SELECT 工号 FROM 员工档案 WHERE 帐号密码 = ?"
        << "SELECT 工号 FROM 员工档案 WHERE 帐号密码 = CAST(? AS varchar(8000))";
    // At 254 bytes, one under the limit, the ? is left as it is.
    QTest::newRow("short Latin text as it is")
        << "SELECT 工号 FROM 员工档案 WHERE 帐号密码 = ?" << QVariantList{QString(254, u'p')}
        << "SELECT 工号 FROM 员工档案 WHERE 帐号密码 = ?"
        << "SELECT 工号 FROM 员工档案 WHERE 帐号密码 = ?";
    // 84 × 3 = 252 bytes, which is under 255, so nothing is cast.
    QTest::newRow("short text as it is") << "SELECT 工号 FROM 员工档案 WHERE rtrim(帐号密码) = rtrim(?)"
                                         << QVariantList{QString(84, u'密')}
                                         << "SELECT 工号 FROM 员工档案 WHERE rtrim(帐号密码) = rtrim(?)"
                                         << "SELECT 工号 FROM 员工档案 WHERE rtrim(帐号密码) = rtrim(?)";
    // The same long value is cast only where it is compared in WHERE. As the SET target it is
    // stored as sent.
    QTest::newRow("long text stored as it is")
        << "UPDATE 票据 SET 备注 = ? WHERE 付款人 = ? AND ID = ?" << QVariantList{kLong, kLong, 1}
        << "UPDATE 票据 SET 备注 = ? WHERE 付款人 = ? AND ID = ?"
        << "UPDATE 票据 SET 备注 = ? WHERE 付款人 = CAST(? AS varchar(8000)) AND ID = ?";
    // Values in an INSERT list are never compared, so neither long value is cast.
    QTest::newRow("long text inserted as it is")
        << "INSERT INTO 票据 (备注, 付款人) VALUES (?, ?)" << QVariantList{kLong, kLong}
        << "INSERT INTO 票据 (备注, 付款人) VALUES (?, ?)"
        << "INSERT INTO 票据 (备注, 付款人) VALUES (?, ?)";
    // The ? inside the quoted literal is not a parameter. kLong therefore binds to the LIKE's ?,
    // which is the one cast.
    QTest::newRow("a literal's ? is no value")
        << "SELECT 1 FROM 票据 WHERE 备注 <> 'x?' AND 付款人 LIKE ?" << QVariantList{kLong}
        << "SELECT 1 FROM 票据 WHERE 备注 <> 'x?' AND 付款人 LIKE ?"
        << "SELECT 1 FROM 票据 WHERE 备注 <> 'x?' AND 付款人 LIKE CAST(? AS varchar(8000))";
}

// Renders each row for both engines. The server form must also pass the fault check, so every
// expected form here is one the check accepts.
void tst_server_forms::statementForms() {
    QFETCH(QString, built);
    QFETCH(QVariantList, params);
    QFETCH(QString, sqlite);
    QFETCH(QString, server);
    QCOMPARE(data::dialect::render(built, Engine::Sqlite, params), sqlite);
    QCOMPARE(data::dialect::render(built, Engine::SqlServer, params), server);
    QVERIFY(data::dialect::serverFormFaults(server).isEmpty());
}

// Each row pairs a statement with the exact list of faults the server-form check reports, in the
// check's own spelling. IFNULL is reported as "ifnull", and "BEGIN  IMMEDIATE" with two spaces is
// still found as "BEGIN IMMEDIATE".
void tst_server_forms::serverFormFaults_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("faults");
    QTest::newRow("length") << "SELECT length(DH) FROM SETUPSFXM" << QStringList{"length("};
    QTest::newRow("concatenation") << "SELECT a || b FROM t" << QStringList{"||"};
    QTest::newRow("ifnull") << "SELECT IFNULL(金额, 0) FROM 票据" << QStringList{"ifnull"};
    QTest::newRow("pragma") << "PRAGMA foreign_keys = ON" << QStringList{"PRAGMA"};
    QTest::newRow("limit") << "SELECT ID FROM 票据 ORDER BY ID LIMIT 1" << QStringList{"LIMIT"};
    QTest::newRow("temp schema") << "CREATE TEMP TABLE IF NOT EXISTS 报表住户 (ZH_ID INTEGER)" << QStringList{"TEMP TABLE"};
    QTest::newRow("last_insert_rowid") << "SELECT last_insert_rowid()" << QStringList{"last_insert_rowid"};
    QTest::newRow("begin immediate") << "BEGIN  IMMEDIATE" << QStringList{"BEGIN IMMEDIATE"};
    QTest::newRow("strftime") << "SELECT strftime('%Y', 开票日期) FROM 票据" << QStringList{"strftime"};
    // @@IDENTITY is reported, while the batch that reads SCOPE_IDENTITY() passes (see the
    // "identity of the batch" row).
    QTest::newRow("session identity") << "INSERT INTO 票据 (入库单编号) VALUES (?); SELECT @@IDENTITY"
                                      << QStringList{"@@IDENTITY"};
    // Column names are checked against the schema's spelling, letter case included. The fault
    // names both spellings.
    QTest::newRow("column spelled otherwise")
        << "SELECT GYD_DH, Gyd_name FROM 设置管理处" << QStringList{"Gyd_name (the schema spells GYD_Name)"};
    // The same name, id, is spelled differently per table: 岗位权限设置 has id, while 发票抬头库 has ID.
    QTest::newRow("id of another table") << "SELECT 岗位权限设置.ID FROM 岗位权限设置"
                                         << QStringList{"岗位权限设置.ID (the schema spells id)"};
    QTest::newRow("id of the one table") << "DELETE FROM 发票抬头库 WHERE id = ?"
                                         << QStringList{"发票抬头库.id (the schema spells ID)"};
    // A dialect fragment placed in the text without render is itself reported, so a statement that
    // skipped rendering is caught.
    QTest::newRow("unrendered fragment") << QStringLiteral("SELECT %1").arg(data::dialect::len(QStringLiteral("DH")))
                                         << QStringList{"unrendered fragment"};
    // Words inside a quoted literal are not checked, so this row reports nothing.
    QTest::newRow("words inside a literal") << "SELECT 1 FROM 票据 WHERE 备注 = 'LIMIT || length(x)'" << QStringList{};
    QTest::newRow("identity of the batch")
        << "INSERT INTO 票据 (入库单编号) VALUES (?);\nSELECT CAST(SCOPE_IDENTITY() AS bigint)" << QStringList{};
    QTest::newRow("schema spellings") << "SELECT 岗位权限设置.id, GroupPrivilege.FormName FROM 岗位权限设置, WYZJ w "
                                         "WHERE w.ZJ_SKRQ IS NULL AND updatedate IS NULL"
                                      << QStringList{};
}

// Compares the whole list, so both the number of faults and their order must match.
void tst_server_forms::serverFormFaults() {
    QFETCH(QString, sql);
    QFETCH(QStringList, faults);
    QCOMPARE(data::dialect::serverFormFaults(sql), faults);
}

// Inside a TestDb, a program statement that the server check rejects (LIMIT here) raises DbError
// before it runs. Within the fixture's block the same SQLite text runs, and 票据 is empty, so the
// result is empty.
void tst_server_forms::checkRunsOnTheTestsStatements() {
    ScriptedHost host;
    TestDb db;
    // The program's statements are checked in every test; the test's own SQLite fixtures are not.
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::select(QStringLiteral("SELECT ID FROM 票据 LIMIT 1")));
    {
        testsupport::SqliteFixtureStatements fixture;
        QVERIFY(data::select(QStringLiteral("SELECT ID FROM 票据 LIMIT 1")).empty());
    }
}

// Each row is a program routine, the substrings its first statement must contain, and the ones it
// must not.
void tst_server_forms::serverBranchSends_data() {
    QTest::addColumn<Routine>("routine");
    QTest::addColumn<QStringList>("holds");
    QTest::addColumn<QStringList>("lacks");
    // The insert and the SCOPE_IDENTITY read go as one batch. SQL Server's @@IDENTITY would return
    // the last identity of the session, which a trigger's insert can change.
    QTest::newRow("identity of the inserted title") << Routine([] {
        refund::addInvoiceTitle({0, QStringLiteral("某商行"), QStringLiteral("9144"), {}, {}, {}});
    }) << QStringList{"INSERT INTO 发票抬头库", ";\nSELECT CAST(SCOPE_IDENTITY() AS bigint)"}
                                                    << QStringList{"@@IDENTITY"};
    QTest::newRow("identity of the inserted receipt") << Routine([] {
        layout_print::insertReceipt({{QStringLiteral("入库单编号"), QStringLiteral("ZD01")}});
    }) << QStringList{"INSERT INTO 票据 (入库单编号) VALUES (?);\nSELECT CAST(SCOPE_IDENTITY() AS bigint)"}
                                                      << QStringList{"@@IDENTITY"};
    // Serial numbering reads the highest serial under the lock hint, so two sessions cannot both
    // take the same next number.
    QTest::newRow("numbering holds its rows")
        << Routine([] { layout_print::highestSerial(QStringLiteral("ZD01")); })
        << QStringList{"FROM 票据 WITH (UPDLOCK, HOLDLOCK) WHERE"} << QStringList{};
    // The office list must use the schema's GYD_Name and the server's len, not the other spelling
    // or SQLite's length.
    QTest::newRow("offices in one spelling")
        << Routine([] { data::managementOffices(true, {}); }) << QStringList{"GYD_Name", "ORDER BY len(GYD_DH)"}
        << QStringList{"Gyd_name", "length("};
    // The 255-byte password is cast where it is compared; the short staff number is compared as a
    // bare ?.
    QTest::newRow("long password") << Routine([] {
        app::queries::passwordMatches(QStringLiteral("007"), kLong);
    }) << QStringList{"rtrim(帐号密码) = rtrim(CAST(? AS varchar(8000)))", "rtrim(工号) = rtrim(?)"}
                                   << QStringList{};
}

// Shows what the program would send to a real server: the open fails, yet the engine stays SQL
// Server, so the routine builds the server form and the hook catches it.
void tst_server_forms::serverBranchSends() {
    QFETCH(Routine, routine);
    QFETCH(QStringList, holds);
    QFETCH(QStringList, lacks);
    ScriptedHost host;
    // The host is set to expect anything before the open is tried.
    host.expectAny();
    // No server listens here: the connection takes the server branch and stays closed.
    QVERIFY(!data::OpenConnection(QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("wy"),
                                  QStringLiteral("127.0.0.1")));
    QVERIFY(data::dialect::engine() == Engine::SqlServer);
    const QString sent = firstStatementOf(routine);
    // An empty text would mean the routine sent nothing, which would make the checks below pass
    // vacuously.
    QVERIFY(!sent.isEmpty());
    for (const QString& h : holds)
        QVERIFY2(sent.contains(h), qPrintable(sent));
    for (const QString& l : lacks)
        QVERIFY2(!sent.contains(l), qPrintable(sent));
    QVERIFY2(data::dialect::serverFormFaults(sent).isEmpty(), qPrintable(sent));
}

// LOCK_TIMEOUT is in milliseconds: 30000 is the 30 seconds named in the lock time-out message in
// errorsByNumber_data.
void tst_server_forms::sessionSettings() {
    // Sent, in this order, when a SQL Server session opens.
    QCOMPARE(data::serverSessionSettings(), (QStringList{"SET NOCOUNT OFF", "SET LOCK_TIMEOUT 30000"}));
}

// Each row gives a driver failure and the number, user text and duplicate-key answer expected from
// it. An empty text column means the error keeps the driver's own text.
void tst_server_forms::errorsByNumber_data() {
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("code");          // QSqlError's own code
    QTest::addColumn<QList<int>>("records");    // every diagnostic record's number, as the driver holds them
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");          // empty: the driver's own
    QTest::addColumn<bool>("duplicate");
    const QString lockWait = QStringLiteral("另一操作员的记录仍在进行（已等候 30 秒），本次未保存任何内容，请稍后重试。");
    const QString deadlock = QStringLiteral("与另一操作员的记录相互等候，服务器已取消本次操作，未保存任何内容，请重试。");
    const QString cnLock = QStringLiteral("[FreeTDS][SQL Server]已超过了锁请求超时时段。 [FreeTDS][SQL Server]语句已终止。");
    const QString cnDup = QStringLiteral("[FreeTDS][SQL Server]违反了 PRIMARY KEY 约束 'PK_票据'。不能在对象 'dbo.票据' "
                                         "中插入重复键。 [FreeTDS][SQL Server]语句已终止。");
    // QSqlError's code is 3621 (statement terminated), but the diagnostic records list 1222 first.
    // The number comes from the records, so the lock message applies.
    QTest::newRow("lock time-out, Chinese login") << cnLock << "3621" << QList<int>{1222, 3621} << 1222 << lockWait
                                                  << false;
    // With no records, the code "1222;3621" that the driver joined still yields 1222.
    QTest::newRow("lock time-out, codes joined by the driver")
        << cnLock << "1222;3621" << QList<int>{} << 1222 << lockWait << false;
    QTest::newRow("lock time-out of a read") << "[FreeTDS][SQL Server]已超过了锁请求超时时段。" << "1222"
                                             << QList<int>{} << 1222 << lockWait << false;
    // 1205 gets its own message, which tells the operator to retry.
    QTest::newRow("deadlock victim") << "[FreeTDS][SQL Server]事务(进程 ID 55)……已被选作死锁牺牲品。" << "1205"
                                     << QList<int>{1205} << 1205 << deadlock << false;
    // 2627 (primary key) and 2601 (unique index) both count as duplicates and keep the driver's
    // text.
    QTest::newRow("duplicate key, Chinese login") << cnDup << "3621" << QList<int>{2627, 3621} << 2627 << QString()
                                                  << true;
    QTest::newRow("duplicate index key") << "[FreeTDS][SQL Server]不能在具有唯一索引的对象中插入重复键的行。" << "3621"
                                         << QList<int>{2601, 3621} << 2601 << QString() << true;
    // The English words for a lock time-out and a duplicate are present, but only 3621 is
    // recorded. Neither is recognised, because the numbers decide.
    QTest::newRow("English text alone decides nothing")
        << "[FreeTDS][SQL Server]Lock request time out period exceeded. Cannot insert duplicate key row" << "3621"
        << QList<int>{3621} << 3621 << QString() << false;
    // SQLite's code 2067 for a unique-constraint failure also counts as a duplicate key.
    QTest::newRow("SQLite unique constraint") << "UNIQUE constraint failed: 票据.票据编号 Unable to fetch row"
                                              << "2067" << QList<int>{} << 2067 << QString() << true;
    QTest::newRow("other") << "Invalid column name 'x'." << "207" << QList<int>{207} << 207 << QString() << false;
}

// Builds the QSqlError as the ODBC driver would, with the FreeTDS text as its driver text, then
// converts it along with the records. When no replacement text is expected, the error text must
// equal QSqlError's combined text, trimmed.
void tst_server_forms::errorsByNumber() {
    QFETCH(QString, driverText);
    QFETCH(QString, code);
    QFETCH(QList<int>, records);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(bool, duplicate);
    const QSqlError error(driverText, QStringLiteral("QODBC: Unable to execute statement"), QSqlError::StatementError,
                          code);
    const data::DbError e = data::dbErrorFrom(error, std::vector<int>(records.begin(), records.end()));
    QCOMPARE(e.number(), number);
    QCOMPARE(e.text(), text.isEmpty() ? error.text().trimmed() : text);
    QCOMPARE(data::isDuplicateKey(e), duplicate);
}

// A failure is a missing table only when its own words name that table: a statement that reads several
// tables may fail for another one.
void tst_server_forms::missingTableNamed_data() {
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("missing");  // 押金违约金发票业务 is the one missing
    QTest::addColumn<bool>("onServer");
    // SQL Server's error 208 names the object in quotes. The table counts as missing under either
    // login language.
    QTest::newRow("SQL Server, Chinese login") << "[FreeTDS][SQL Server]对象名 '押金违约金发票业务' 无效。" << "208"
                                               << true << true;
    QTest::newRow("SQL Server, English login") << "[FreeTDS][SQL Server]Invalid object name '押金违约金发票业务'."
                                               << "208" << true << true;
    // The failure is still on the server, but it names another table, so this table is not
    // reported missing.
    QTest::newRow("SQL Server, another table of the statement")
        << "[FreeTDS][SQL Server]对象名 '发票请求流水号' 无效。" << "208" << false << true;
    // SQLite reports "no such table:" with code 1, and missingOnServer stays false.
    QTest::newRow("SQLite") << "no such table: 押金违约金发票业务 Unable to execute statement" << "1" << true << false;
    QTest::newRow("SQLite, another table of the statement")
        << "no such table: 发票请求流水号 Unable to execute statement" << "1" << false << false;
    // The name must match whole: a longer name that begins with it does not count.
    QTest::newRow("SQLite, a longer name") << "no such table: 押金违约金发票业务2" << "1" << false << false;
    // A failure that mentions the table for another reason is not a missing table.
    QTest::newRow("another failure on the table") << "UNIQUE constraint failed: 押金违约金发票业务.押金票据编号"
                                                  << "2067" << false << false;
}

void tst_server_forms::missingTableNamed() {
    QFETCH(QString, driverText);
    QFETCH(QString, code);
    QFETCH(bool, missing);
    QFETCH(bool, onServer);
    const QSqlError error(driverText, QStringLiteral("QODBC: Unable to execute statement"), QSqlError::StatementError,
                          code);
    // Converted without diagnostic records, so only the driver text and code are available.
    const data::DbError e = data::dbErrorFrom(error);
    QCOMPARE(data::tableMissing(e, QStringLiteral("押金违约金发票业务")), missing);
    QCOMPARE(data::missingOnServer(e), onServer);
}

// Each row gives a statement, its values, the database's code page, and the refusal message
// expected. An empty message means the text can be sent.
void tst_server_forms::textsNotHeld_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("message");  // empty: sent
    const QString tail = QStringLiteral(
        "无法原样存入数据库的字符集（代码页 936），存入后会变成别的字：本次未保存任何内容，请改写后重试。");
    QTest::newRow("Chinese in code page 936") << "INSERT INTO 票据 (付款人, 备注) VALUES (?, ?)"
                                             << QVariantList{"张三", "押金退还，￥100"} << 936 << "";
    // The message names the field from the INSERT column list at the value's position, and quotes
    // the first character that cannot be held.
    QTest::newRow("emoji in an insert") << "INSERT INTO 票据 (付款人, 备注) VALUES (?, ?)"
                                        << QVariantList{"张三", "押金😀"} << 936 << "“备注”中的“😀”" + tail;
    // For an UPDATE, the field comes from the SET target of the ?.
    QTest::newRow("a rare name character in an update")
        << "UPDATE 票据 SET 付款人 = ?, 地址 = ? WHERE ID = ?" << QVariantList{"𠀀先生", "", 1} << 936
        << "“付款人”中的“𠀀”" + tail;
    // When the value is compared in a condition, the message names the field but does not quote
    // the character.
    QTest::newRow("compared in a condition")
        << "SELECT 工号 FROM 员工档案 WHERE rtrim(工号) = rtrim(?) AND rtrim(帐号密码) = rtrim(?)"
        << QVariantList{"007", "密😀"} << 936
        << QStringLiteral(
               "“帐号密码”中有无法原样存入数据库的字符集（代码页 936）的字，存入后会变成别的字：本次未保存任何内容，"
               "请改写后重试。");
    QTest::newRow("compared with a column in a condition") << "SELECT 1 FROM 票据 WHERE 付款人 = ? AND ID = ?"
                                                        << QVariantList{"😀", 1} << 936 << "“付款人”中的“😀”" + tail;
    // Both ? in the IN list map to 付款人, and the t. prefix is left out of the name.
    QTest::newRow("one of a list") << "SELECT 1 FROM 票据 WHERE t.付款人 IN (?, ?)" << QVariantList{"甲", "乙😀"}
                                   << 936 << "“付款人”中的“😀”" + tail;
    // A ? inside CAST(...) still counts as a value, so the next ? is matched to 备注.
    QTest::newRow("after a value in a function") << "INSERT INTO 票据 (金额, 备注) VALUES (CAST(? AS money), ?)"
                                                 << QVariantList{"1.00", "😀"} << 936 << "“备注”中的“😀”" + tail;
    // With no column to name, the value is named by its position, counted from 1.
    QTest::newRow("no field named") << "SELECT ?" << QVariantList{"😀"} << 936 << "第 1 项内容中的“😀”" + tail;
    // In code page 1252 the first Chinese character is already refused, and only that one is
    // quoted.
    QTest::newRow("Chinese in a Latin code page")
        << "INSERT INTO 票据 (备注) VALUES (?)" << QVariantList{"押金"} << 1252
        << QStringLiteral(
               "“备注”中的“押”无法原样存入数据库的字符集（代码页 1252），存入后会变成别的字：本次未保存任何内容，"
               "请改写后重试。");
    // Code page 936 as the driver sends it: FreeTDS converts to GB18030, whose bytes are the code page's own
    // for every character but a few. What arrives is what the database then holds.
    const QString insert = QStringLiteral("INSERT INTO 票据 (备注) VALUES (?)");
    // The row shows that the check follows the bytes GB18030 sends, not the code page's own table,
    // for this character.
    QTest::newRow("euro: the code page's 80, but sent as A2E3")
        << insert << QVariantList{"押金€100"} << 936 << "“备注”中的“€”" + tail;
    QTest::newRow("a user-defined character, AAA1")
        << insert << QVariantList{QString(QChar(0xE000)) + "先生"} << 936 << "";
    QTest::newRow("the code page's last user-defined character, A7A0")
        << insert << QVariantList{QString(QChar(0xE765))} << 936 << "";
    QTest::newRow("m with acute, A8BC") << insert << QVariantList{"ḿ"} << 936 << "";
    // A character that GB18030 sends as four bytes is refused, even though its two-byte twin in
    // the previous row passes.
    QTest::newRow("the private-use twin of m with acute: four bytes on the wire")
        << insert << QVariantList{QString(QChar(0xE7C7))} << 936 << "“备注”中的“\uE7C7”" + tail;
    QTest::newRow("an extension A character at FE56") << insert << QVariantList{"\u3447"} << 936 << "";
    QTest::newRow("an extension A character outside GBK")
        << insert << QVariantList{"\u3400"} << 936 << "“备注”中的“\u3400”" + tail;
    QTest::newRow("middle dot and dash, A1A4 and A1AA") << insert << QVariantList{"·—"} << 936 << "";
    // A plain question mark in a value passes like any other character the code page holds.
    QTest::newRow("a question mark") << insert << QVariantList{"?"} << 936 << "";
}

void tst_server_forms::textsNotHeld() {
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(int, codePage);
    QFETCH(QString, message);
    QCOMPARE(data::dialect::textNotHeld(sql, params, codePage), message);
}

// Maps the SQL Server edition to the TDS version written into the connection text: 2000 and
// unknown editions give 7.1, 2005 gives 7.2, and 2008 with or without R2 gives 7.3. A version
// given by TDSVER or by the server's own freetds.conf section leaves the text without one.
void tst_server_forms::tdsVersion_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QByteArray>("tdsver");
    QTest::addColumn<QString>("conf");    // freetds.conf
    QTest::addColumn<QString>("version"); // empty: the connection text names none
    const QString none;
    QTest::newRow("2000") << "2000" << QByteArray() << none << "7.1";
    QTest::newRow("2008") << "2008" << QByteArray() << none << "7.3";
    QTest::newRow("2008 R2") << "2008R2" << QByteArray() << none << "7.3";
    QTest::newRow("2005") << "2005" << QByteArray() << none << "7.2";
    QTest::newRow("unknown edition") << "" << QByteArray() << none << "7.1";
    QTest::newRow("TDSVER given") << "2008" << QByteArray("7.2") << none << "";
    // The section [srv] applies to the server "srv\SQL2008" given to odbcConnectionText, the host
    // part before its instance name.
    QTest::newRow("server's own section") << "2000" << QByteArray() << "[srv]\n\ttds version = 7.0\n"
                                          << "";
    // A global default, or a section for another server, does not count as the server's own, so
    // 7.1 is still written.
    QTest::newRow("global default only") << "2000" << QByteArray()
                                         << "[global]\n\ttds version = 4.2\n[other]\ntds version = 5.0\n"
                                         << "7.1";
}

// Writes each row's freetds.conf into a temporary directory, even when it is empty, and points
// FREETDSCONF at it. cleanup removes that variable and TDSVER afterwards.
void tst_server_forms::tdsVersion() {
    QFETCH(QString, edition);
    QFETCH(QByteArray, tdsver);
    QFETCH(QString, conf);
    QFETCH(QString, version);
    QTemporaryDir dir;
    const QString confPath = dir.filePath(QStringLiteral("freetds.conf"));
    {
        QFile f(confPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conf.toUtf8());
    }
    qputenv("FREETDSCONF", confPath.toLocal8Bit());
    if (!tdsver.isEmpty())
        qputenv("TDSVER", tdsver);
    const QString text = data::odbcConnectionText(QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("wy"),
                                                  QStringLiteral("srv\\SQL2008"), edition);
    const QString base =
        QStringLiteral("DRIVER={FreeTDS};SERVER=srv\\SQL2008;DATABASE=wy;UID=sa;PWD=pw;ClientCharset=UTF-8");
    // The version, when one is chosen, is appended to the fixed base text as ";TDS_Version=".
    QCOMPARE(text, version.isEmpty() ? base : base + QStringLiteral(";TDS_Version=") + version);
}

void tst_server_forms::failedForeignKeysLeaveTheConnectionClosed() {
    ScriptedHost host;
    TestDb db;
    testsupport::failStatementsWith(QStringLiteral("PRAGMA foreign_keys"));
    host.expectAny();
    data::ReopenConnection();
    QVERIFY2(host.clean(), qPrintable(host.report()));
    QCOMPARE(host.last().text, QStringLiteral("磁盘已满"));
    QVERIFY(!data::DbConnection().isOpen());
    QVERIFY(!data::ReopenInPlace());
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::select(QStringLiteral("SELECT ID FROM 票据")));
    // The failing statements come through the statement hook, so clearing it lets the next reopen
    // succeed.
    data::setStatementHook({});
    QVERIFY(data::ReopenInPlace());
    QVERIFY(data::DbConnection().isOpen());
}

// Two 票据 rows come first, so the trigger's own insert takes 票据 identity 3. The id returned for the
// new title must be the title's own, 1, not the trigger's row.
void tst_server_forms::identityOfTheStatementsOwnRow() {
    ScriptedHost host;
    TestDb db;
    {
        // An audit trigger that files a row of its own in another table with identities.
        testsupport::SqliteFixtureStatements fixture;
        data::execute(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('A', '1')"));
        data::execute(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('A', '2')"));
        data::execute(QStringLiteral("CREATE TRIGGER audit AFTER INSERT ON 发票抬头库 BEGIN "
                                     "INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('AUDIT', NEW.纳税人名称); END"));
    }
    const qint64 id = refund::addInvoiceTitle({0, QStringLiteral("某商行"), QStringLiteral("9144"), {}, {}, {}});
    QCOMPARE(testsupport::queryInt(QStringLiteral("SELECT ID FROM 发票抬头库 WHERE 纳税人名称 = ?"),
                                   {QStringLiteral("某商行")}),
             int(id));
    // 1 is the first row of 发票抬头库. The trigger's row in 票据 would have given 3.
    QCOMPARE(id, qint64(1));
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(tst_server_forms)
#include "tst_server_forms.moc"
