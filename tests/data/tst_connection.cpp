/*
 * Checks the shared database connection reached through data::DbConnection(): opening, reopening
 * and their failure messages. It also covers the ODBC connection text and its quoting, telling a
 * SQLite file from a server, transactions undone by a failing statement or statement hook,
 * row-count checks, bound values and the settings store. Most tests open a fresh TestDb.
 * ScriptedHost receives the messages the code shows: expectAny() permits them, host.last() returns
 * the latest, and clean() with report() checks what was shown.
 */
#include "data/connection.h"
#include "data/sql.h"
#include "platform/settings_store.h"
#include "support/scripted_host.h"
#include "support/test_db.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::ScriptedHost;
using testsupport::TestDb;

class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openAndReopen();
    void sqliteCacheHoldsAReport();
    void openFailureShowsDriverText();
    void openReplacesConnection();
    void reopenFailureShowsDescriptionAlone();
    void odbcQuoting_data();
    void odbcQuoting();
    void odbcTextKeepsValuesApart();
    void serverKind_data();
    void serverKind();
    void reopenFailureIsTriedAgain();
    void transactionRollsBackMidwayFailure();
    void hookFailureLeavesNoRow();
    void executeExpectChecksRowCount();
    void boundValuesStayValues();
    void settingsRoundTrip();
};

void TestConnection::openAndReopen() {
    ScriptedHost host;
    TestDb db;
    QVERIFY(data::DbConnection().isOpen());
    QVERIFY(data::ConnectionString().contains(db.path()));
    data::execute(QStringLiteral("INSERT INTO 收款方式列表 (收款方式) VALUES (?)"), {QStringLiteral("现金")});
    // The row written before the reopen is read after it, so the reopen reaches the same file.
    data::ReopenConnection();
    QVERIFY(data::DbConnection().isOpen());
    const auto row = data::selectFirst(QStringLiteral("SELECT 收款方式 FROM 收款方式列表"));
    QVERIFY(row.has_value());
    QCOMPARE(row->value(0).toString(), QStringLiteral("现金"));
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

namespace {

// The engine's page cache of the shared connection, in KiB.
qint64 pageCacheKiB() {
    testsupport::SqliteFixtureStatements fixture;  // the test's own look at the engine, not the program's SQL
    const qint64 pages = data::selectFirst(QStringLiteral("PRAGMA cache_size"))->value(0).toLongLong();
    const qint64 pageSize = data::selectFirst(QStringLiteral("PRAGMA page_size"))->value(0).toLongLong();
    // A negative cache_size is already a size in KiB, while a positive one counts pages. For
    // example, 4096 pages of 4096 bytes is 16384 KiB.
    return pages < 0 ? -pages : pages * pageSize / 1024;
}

} // namespace

// A report over a few years reads tens of megabytes of the file; the engine's default cache (2 MB) would
// read most pages from the file again on the next fill. The cache is sized on every open and reopen.
void TestConnection::sqliteCacheHoldsAReport() {
    ScriptedHost host;
    TestDb db;
    // 16 × 1024 KiB is 16 MiB. The size is checked after the first open, after ReopenConnection
    // and after ReopenInPlace.
    QVERIFY2(pageCacheKiB() >= 16 * 1024, qPrintable(QString::number(pageCacheKiB())));
    data::ReopenConnection();
    QVERIFY(pageCacheKiB() >= 16 * 1024);
    QVERIFY(data::ReopenInPlace());
    QVERIFY(pageCacheKiB() >= 16 * 1024);
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

void TestConnection::openFailureShowsDriverText() {
    ScriptedHost host;
    host.expectAny();
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    // The arguments are user, password, database and server. A server path ending in .db is taken
    // as a SQLite file, which here does not exist.
    QVERIFY(!data::OpenConnection(QStringLiteral("sa"), QStringLiteral("secret"), QStringLiteral("db"), missing));
    QVERIFY2(host.clean(), qPrintable(host.report()));
    const ui::Message m = host.last();
    QVERIFY(m.text.startsWith(QStringLiteral("错误信息：")));
    // The prefix must be followed by the driver's own text, not stand alone.
    QVERIFY(m.text.size() > QStringLiteral("错误信息：").size());
    QCOMPARE(m.title, QStringLiteral("信息文本"));
    QCOMPARE(m.icon, ui::Icon::Information);
    QCOMPARE(m.buttons, ui::Buttons::Ok);
    QVERIFY(!m.text.contains(QStringLiteral("secret")));
    QVERIFY(!data::DbConnection().isOpen());
    QVERIFY(!QFile::exists(missing)); // a wrong path must not create an empty database
}

// A reopen that failed leaves no program without a connection: the next action opens it again, and says
// plainly that the program must be started again while that fails too.
void TestConnection::reopenFailureIsTriedAgain() {
    ScriptedHost host;
    TestDb db;
    // Moving the file aside makes the reopen fail. The next statement throws a DbError whose text
    // names the missing path, and after the file is moved back the next select opens the
    // connection again by itself.
    const QString aside = db.path() + QStringLiteral(".aside");
    QVERIFY(QFile::rename(db.path(), aside));
    host.expectAny();
    data::ReopenConnection();
    QVERIFY2(host.clean(), qPrintable(host.report()));
    try {
        data::select(QStringLiteral("SELECT 收款方式 FROM 收款方式列表"));
        QFAIL("no connection, yet the statement ran");
    } catch (const data::DbError& e) {
        // The reason the new connection gave stays in the text: the cause to be put right before starting again.
        QCOMPARE(e.text(), QStringLiteral("与数据库服务器的连接已中断，重新连接没有成功（找不到数据库文件：%1）。"
                                          "请退出本系统，待上述问题排除后重新登录。")
                               .arg(db.path()));
    }
    QVERIFY(QFile::rename(aside, db.path()));
    QCOMPARE(data::select(QStringLiteral("SELECT 收款方式 FROM 收款方式列表")).size(), size_t(0));
    QVERIFY(data::DbConnection().isOpen());
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

void TestConnection::openReplacesConnection() {
    ScriptedHost host;
    TestDb first;
    // The second open replaces the first, so the connection and its string name the second file.
    TestDb second;
    QVERIFY(data::ConnectionString().contains(second.path()));
    QVERIFY(data::DbConnection().isOpen());
    QVERIFY(data::DbConnection().databaseName().contains(second.path()));
}

void TestConnection::reopenFailureShowsDescriptionAlone() {
    ScriptedHost host;
    auto db = std::make_unique<TestDb>();
    // Once the file is removed the reopen fails. Unlike an open failure, its message has no
    // prefix, title or icon, and the connection stays closed, so any statement throws.
    QFile::remove(db->path());
    host.expectAny();
    data::ReopenConnection();
    QVERIFY2(host.clean(), qPrintable(host.report()));
    const ui::Message m = host.last();
    QVERIFY(!m.text.isEmpty());
    QVERIFY(!m.text.startsWith(QStringLiteral("错误信息：")));
    QCOMPARE(m.icon, ui::Icon::None);
    QCOMPARE(m.title, QString());
    QCOMPARE(m.buttons, ui::Buttons::Ok);
    QVERIFY(!data::DbConnection().isOpen());
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::select(QStringLiteral("SELECT 1")));
}

// A value with ; = ' { or } or a leading blank is wrapped in braces, and a '}' inside it is
// doubled. An opening '{' is kept as it is, so "{x" becomes "{{x}". Plain, empty and Chinese
// values pass unchanged.
void TestConnection::odbcQuoting_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "sa" << "sa";
    QTest::newRow("semicolon") << "pa;ss" << "{pa;ss}";
    QTest::newRow("apostrophe") << "o'neil" << "{o'neil}";
    QTest::newRow("closing brace doubled") << "a}b" << "{a}}b}";
    QTest::newRow("equals") << "a=b" << "{a=b}";
    QTest::newRow("opening brace") << "{x" << "{{x}";
    QTest::newRow("leading blank") << " x" << "{ x}";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("chinese") << "物业" << "物业";
}

void TestConnection::odbcQuoting() {
    QFETCH(QString, value);
    QFETCH(QString, quoted);
    QCOMPARE(data::odbcQuote(value), quoted);
}

void TestConnection::odbcTextKeepsValuesApart() {
    // A password that looks like further attributes stays one value.
    qputenv("FREETDSCONF", "/nonexistent/freetds.conf");
    qunsetenv("TDSVER");
    const QString text = data::odbcConnectionText(QStringLiteral("sa"), QStringLiteral("x;DATABASE=master"),
                                                  QStringLiteral("wy"), QStringLiteral("srv\\sql"));
    // The braces keep DATABASE=wy as the only database attribute, even though the password text
    // contains DATABASE=master.
    QCOMPARE(text, QStringLiteral("DRIVER={FreeTDS};SERVER=srv\\sql;DATABASE=wy;UID=sa;PWD={x;DATABASE=master};"
                                  "ClientCharset=UTF-8;TDS_Version=7.1"));
    qunsetenv("FREETDSCONF");
}

// Texts ending in .db or .sqlite (in any case), or starting with file:, mean a SQLite file.
// Addresses and named instances mean a server.
void TestConnection::serverKind_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("sqlite");
    QTest::newRow("db file") << "/tmp/demo.db" << true;
    QTest::newRow("sqlite file") << "demo.SQLITE" << true;
    QTest::newRow("file url") << "file:/tmp/x" << true;
    QTest::newRow("server name") << "192.168.0.2" << false;
    QTest::newRow("named instance") << "SRV\\SQL2008" << false;
}

void TestConnection::serverKind() {
    QFETCH(QString, server);
    QFETCH(bool, sqlite);
    QCOMPARE(data::isSqliteServer(server), sqlite);
}

// The exception leaves the scope before commit(), and the first insert is gone afterwards, so a
// Transaction left uncommitted undoes what it ran.
void TestConnection::transactionRollsBackMidwayFailure() {
    ScriptedHost host;
    TestDb db;
    try {
        data::Transaction tx;
        data::execute(QStringLiteral("INSERT INTO 收款方式列表 (收款方式) VALUES (?)"), {QStringLiteral("现金")});
        data::execute(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
        tx.commit();
        QFAIL("the second statement should have failed");
    } catch (const data::DbError& e) {
        QVERIFY(!e.text().isEmpty());
    }
    QVERIFY(data::select(QStringLiteral("SELECT * FROM 收款方式列表")).empty());
}

void TestConnection::hookFailureLeavesNoRow() {
    ScriptedHost host;
    TestDb db;
    int statements = 0;
    // The hook gets each statement's text and values. It throws on the second statement, which
    // makes that execute fail like a failing statement.
    data::setStatementHook([&](const QString&, const QVariantList&) {
        if (++statements == 2)
            throw data::DbError(QStringLiteral("injected"));
    });
    bool failed = false;
    try {
        data::Transaction tx;
        data::execute(QStringLiteral("INSERT INTO 收款方式列表 (收款方式) VALUES ('现金')"));
        data::execute(QStringLiteral("INSERT INTO 收款方式列表 (收款方式) VALUES ('支票')"));
        tx.commit();
    } catch (const data::DbError&) {
        failed = true;
    }
    // The hook is cleared before the check so the select and later tests run unhooked.
    data::setStatementHook({});
    QVERIFY(failed);
    QVERIFY(data::select(QStringLiteral("SELECT * FROM 收款方式列表")).empty());
}

void TestConnection::executeExpectChecksRowCount() {
    ScriptedHost host;
    TestDb db;
    data::execute(QStringLiteral("INSERT INTO 收款方式列表 (收款方式) VALUES ('现金')"));
    // The arguments are statement, bound values, expected row count and action name. Every failure
    // text begins with the action name and a colon.
    data::executeExpect(QStringLiteral("UPDATE 收款方式列表 SET 收款方式 = ? WHERE 收款方式 = ?"),
                        {QStringLiteral("现金2"), QStringLiteral("现金")}, 1, QStringLiteral("改名"));
    // A row changed by someone else meanwhile is told in words for people, not as a row count.
    try {
        data::executeExpect(QStringLiteral("UPDATE 收款方式列表 SET 收款方式 = ? WHERE 收款方式 = ?"),
                            {QStringLiteral("x"), QStringLiteral("现金")}, 1, QStringLiteral("改名"));
        QFAIL("no row was touched");
    } catch (const data::DbError& e) {
        QCOMPARE(e.text(), QStringLiteral("改名：未能保存，相关记录已被其他操作员修改或删除，请刷新后重试。"));
    }
    // A second '现金2' row makes the next update match two rows, one more than expected.
    data::execute(QStringLiteral("INSERT INTO 收款方式列表 (收款方式) VALUES ('现金2')"));
    try {
        data::executeExpect(QStringLiteral("UPDATE 收款方式列表 SET 收款方式 = ? WHERE 收款方式 = ?"),
                            {QStringLiteral("y"), QStringLiteral("现金2")}, 1, QStringLiteral("改名"));
        QFAIL("two rows were touched");
    } catch (const data::DbError& e) {
        QCOMPARE(e.text(), QStringLiteral("改名：未能保存，相关记录比预期的多，为免改错已停止。"));
    }
}

void TestConnection::boundValuesStayValues() {
    ScriptedHost host;
    TestDb db;
    const QString hostile = QStringLiteral("x'); DELETE FROM 收款方式列表; --");
    data::execute(QStringLiteral("INSERT INTO 收款方式列表 (收款方式) VALUES ('现金')"));
    // A text shaped like SQL goes in as a bound value. Both rows are then found through
    // placeholders(2), so the DELETE inside it never ran.
    data::execute(QStringLiteral("INSERT INTO 收款方式列表 (收款方式) VALUES (?)"), {hostile});
    const auto rows = data::select(QStringLiteral("SELECT 收款方式 FROM 收款方式列表 WHERE 收款方式 IN (%1)")
                                       .arg(data::placeholders(2)),
                                   {QStringLiteral("现金"), hostile});
    QCOMPARE(int(rows.size()), 2);
    // nullIfEmpty turns only the empty string into null; a single blank is kept.
    QVERIFY(data::nullIfEmpty(QString()).isNull());
    QCOMPARE(data::nullIfEmpty(QStringLiteral(" ")).toString(), QStringLiteral(" "));
}

void TestConnection::settingsRoundTrip() {
    QTemporaryDir dir;
    // The settings are redirected to the temporary directory, and the root is reset at the end so
    // later tests use the default store.
    platform::setSettingsRoot(dir.path());
    // A missing setting returns the given default, and a missing machine value is invalid until
    // setMachineValue stores it.
    QCOMPARE(platform::getSetting(QStringLiteral("DBConfig"), QStringLiteral("Edition"), QStringLiteral("2000")),
             QStringLiteral("2000"));
    platform::saveSetting(QStringLiteral("DBConfig"), QStringLiteral("Svr"), QStringLiteral("数据库服务器"));
    QCOMPARE(platform::getSetting(QStringLiteral("DBConfig"), QStringLiteral("Svr")), QStringLiteral("数据库服务器"));
    QVERIFY(!platform::machineValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"))
                 .isValid());
    platform::setMachineValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"),
                              QStringLiteral("/usr/bin/true"));
    QCOMPARE(platform::machineValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"))
                 .toString(),
             QStringLiteral("/usr/bin/true"));
    platform::setSettingsRoot({});
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
