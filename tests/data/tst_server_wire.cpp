// What the program sends to SQL Server as it goes over the wire: Qt's ODBC driver and FreeTDS, the program's
// own driver stack, talking to a stand-in server on loopback (tds_listener.py beside this file), which logs
// every request and answers with canned replies: the session settings, errors worded for a Chinese-language
// login, a database in code page 936.

#include "data/connection.h"
#include "data/sql.h"
#include "support/scripted_host.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::ScriptedHost;

namespace {

// The stand-in server, for as long as the object lives.
class Listener {
public:
    explicit Listener(const QStringList& options = {}) {
        log_ = dir_.filePath(QStringLiteral("wire.log"));
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments(QStringList{QStringLiteral(DEP_SOURCE_DIR "/tests/data/tds_listener.py"), log_} + options);
        process_.start();
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(10000))
            port_ = QString::fromLatin1(process_.readLine()).trimmed();
    }
    ~Listener() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool listening() const { return !port_.isEmpty(); }
    QString server() const { return QStringLiteral("127.0.0.1,") + port_; }
    // The requests so far, one a line.
    QStringList requests() const {
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Opens the program's connection on it, as the login does with the suite's settings.
    bool open(const QString& edition = QStringLiteral("2000")) const {
        return data::OpenConnection(QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("wy"), server(), edition);
    }

private:
    QTemporaryDir dir_;
    QString log_;
    QString port_;
    QProcess process_;
};

bool anyHolds(const QStringList& lines, const QString& text) {
    for (const QString& l : lines)
        if (l.contains(text))
            return true;
    return false;
}

int indexOf(const QStringList& lines, const QString& text) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(text))
            return i;
    return -1;
}

} // namespace

class tst_server_wire : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QFAIL("python3 is needed for the stand-in server (scripts/setup installs it)");
    }
    void cleanup() {
        data::setStatementHook({});
        data::setStatementBounds({});
    }

    void sessionSettingsGoAsPlainBatches();
    void sessionSettingsThatDidNotTake_data();
    void sessionSettingsThatDidNotTake();
    void errorsReadByNumber_data();
    void errorsReadByNumber();
    void textsTheDatabaseCannotHoldAreNotSent_data();
    void textsTheDatabaseCannotHoldAreNotSent();
    void textsReadAreWrittenBackUnchanged_data();
    void textsReadAreWrittenBackUnchanged();
    void codePageNotRead_data();
    void codePageNotRead();
    void longTextsComparedAreCast_data();
    void longTextsComparedAreCast();
    void commitWithoutAnswer_data();
    void commitWithoutAnswer();
    void statementWithoutAnswer_data();
    void statementWithoutAnswer();
    void serverGone();
};

void tst_server_wire::sessionSettingsGoAsPlainBatches() {
    ScriptedHost host;
    Listener server;
    QVERIFY(server.listening());
    QVERIFY2(server.open(), qPrintable(host.report()));
    QVERIFY2(host.clean(), qPrintable(host.report()));
    // And what a recording sends: a read, a write, a transaction.
    {
        data::Transaction t;
        data::select(QStringLiteral("SELECT 备注 FROM 票据 WHERE ID = ?"), {1});
        data::execute(QStringLiteral("UPDATE 票据 SET 备注 = ? WHERE ID = ?"), {QStringLiteral("押金"), 1});
        data::execute(QStringLiteral("DELETE FROM 票据明细 WHERE 票据ID = 0"));
        t.commit();
    }
    const QStringList sent = server.requests();
    // A SET inside sp_cursoropen (or any procedure) is undone when the procedure returns, and nothing the
    // program sends needs a server cursor. (Qt's ODBC driver sends a SET QUOTED_IDENTIFIER ON of its own in one
    // when it connects; the program relies on no quoted identifier.)
    for (const QString& line : sent)
        QVERIFY2(!line.contains(QStringLiteral("sp_cursor")) || line.endsWith(QStringLiteral("SET QUOTED_IDENTIFIER ON")),
                 qPrintable(sent.join(u'\n')));
    QVERIFY2(!anyHolds(sent, QStringLiteral("ATTENTION")), qPrintable(sent.join(u'\n')));
    const int nocount = indexOf(sent, QStringLiteral("BATCH SET NOCOUNT OFF"));
    const int lockTimeout = indexOf(sent, QStringLiteral("BATCH SET LOCK_TIMEOUT 30000"));
    const int check = indexOf(sent, QStringLiteral("@@LOCK_TIMEOUT"));
    QVERIFY2(nocount >= 0 && lockTimeout > nocount && check > lockTimeout, qPrintable(sent.join(u'\n')));
    QVERIFY2(sent[check].startsWith(QStringLiteral("BATCH ")), qPrintable(sent[check]));
    QVERIFY(data::DbConnection().isOpen());
}

void tst_server_wire::sessionSettingsThatDidNotTake_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("says");
    QTest::newRow("lock time-out") << QStringList{"--lock-timeout", "-1"} << "SET LOCK_TIMEOUT 30000";
    QTest::newRow("row counts") << QStringList{"--nocount", "512"} << "SET NOCOUNT OFF";
}

void tst_server_wire::sessionSettingsThatDidNotTake() {
    QFETCH(QStringList, options);
    QFETCH(QString, says);
    ScriptedHost host;
    host.expectAny();
    Listener server(options);
    QVERIFY(server.listening());
    QVERIFY(!server.open());
    QVERIFY2(host.clean(), qPrintable(host.report()));
    QVERIFY2(host.last().text.contains(says), qPrintable(host.last().text));
    QVERIFY2(host.last().text.contains(QStringLiteral("未生效")), qPrintable(host.last().text));
    QVERIFY(!data::DbConnection().isOpen());
}

void tst_server_wire::errorsReadByNumber_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("duplicate");
    const QString lockWait = data::lockWaitText();
    QTest::newRow("lock time-out, then statement terminated")
        << "UPDATE LOCKWAIT SET 备注 = ? WHERE ID = ?" << QVariantList{"x", 1} << 1222 << lockWait << false;
    QTest::newRow("lock time-out of a statement without values")
        << "DELETE FROM LOCKWAIT" << QVariantList{} << 1222 << lockWait << false;
    QTest::newRow("duplicate key") << "INSERT INTO DUPKEY (票据编号) VALUES (?)" << QVariantList{"00000001"} << 2627
                                   << QString() << true;
    QTest::newRow("deadlock victim") << "UPDATE DEADLOCK SET 备注 = ? WHERE ID = ?" << QVariantList{"x", 1} << 1205
                                     << data::deadlockText() << false;
}

void tst_server_wire::errorsReadByNumber() {
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(bool, duplicate);
    ScriptedHost host;
    Listener server;
    QVERIFY(server.listening());
    QVERIFY2(server.open(), qPrintable(host.report()));
    try {
        data::execute(sql, params);
        QFAIL("the statement did not fail");
    } catch (const data::DbError& e) {
        QCOMPARE(e.number(), number);
        QVERIFY(e.hasNumber(number));
        if (!text.isEmpty())
            QCOMPARE(e.text(), text);
        QCOMPARE(data::isDuplicateKey(e), duplicate);
    }
}

void tst_server_wire::textsTheDatabaseCannotHoldAreNotSent_data() {
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("refused");  // the character named, empty when the text is sent
    QTest::addColumn<QByteArray>("bytes");  // what the database is sent then, in hex
    QTest::newRow("Chinese") << "押金退还 张三" << "" << QByteArray("d1babdf0cdcbbbb920d5c5c8fd");
    QTest::newRow("emoji") << "押金😀退还" << "😀" << QByteArray();
    QTest::newRow("character outside the code page") << "𠀀先生" << "𠀀" << QByteArray();
    QTest::newRow("euro, which the code page holds at 80") << "€100" << "€" << QByteArray();
    QTest::newRow("user-defined character") << QString(QChar(0xE000)) + "先生" << "" << QByteArray("aaa1cfc8c9fa");
    QTest::newRow("m with acute") << "ḿ" << "" << QByteArray("a8bc");
}

void tst_server_wire::textsTheDatabaseCannotHoldAreNotSent() {
    QFETCH(QString, remark);
    QFETCH(QString, refused);
    QFETCH(QByteArray, bytes);
    ScriptedHost host;
    Listener server;
    QVERIFY(server.listening());
    QVERIFY2(server.open(), qPrintable(host.report()));
    const QString sql = QStringLiteral("INSERT INTO 票据 (入库单编号, 备注) VALUES (?, ?)");
    if (refused.isEmpty()) {
        try {
            QCOMPARE(data::execute(sql, {QStringLiteral("ZD01"), remark}), 1);
        } catch (const data::DbError& e) {
            QFAIL(qPrintable(e.text()));
        }
        const QStringList sent = server.requests();
        QVERIFY(anyHolds(sent, QStringLiteral("INSERT INTO 票据")));
        QVERIFY2(sent.contains(QStringLiteral("VARCHAR ") + QString::fromLatin1(bytes)), qPrintable(sent.join(u'\n')));
        return;
    }
    // Within a recording: what it wrote before is rolled back, nothing is committed.
    try {
        data::Transaction t;
        data::execute(QStringLiteral("UPDATE 票据 SET 收款人 = ? WHERE ID = ?"), {QStringLiteral("李四"), 1});
        data::execute(sql, {QStringLiteral("ZD01"), remark});
        t.commit();
        QFAIL("the text was sent");
    } catch (const data::DbError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("“备注”")), qPrintable(e.text()));
        QVERIFY2(e.text().contains(refused), qPrintable(e.text()));
    }
    const QStringList sent = server.requests();
    QVERIFY2(anyHolds(sent, QStringLiteral("UPDATE 票据")), qPrintable(sent.join(u'\n')));
    QVERIFY2(!anyHolds(sent, QStringLiteral("INSERT INTO 票据")), qPrintable(sent.join(u'\n')));
    QVERIFY2(!anyHolds(sent, QStringLiteral("COMMIT")) && anyHolds(sent, QStringLiteral("ROLLBACK")),
             qPrintable(sent.join(u'\n')));
}

void tst_server_wire::textsReadAreWrittenBackUnchanged_data() {
    QTest::addColumn<QByteArray>("stored");  // the bytes the database holds, in hex
    QTest::addColumn<QString>("read");
    QTest::newRow("Chinese and a middle dot") << QByteArray("d6d0a1a4") << "中·";
    QTest::newRow("user-defined characters") << QByteArray("aaa1afa1f8a1a140") << "\uE000\uE1D6\uE234\uE4C6";
    QTest::newRow("m with acute") << QByteArray("a8bc") << "ḿ";
    QTest::newRow("an extension A character") << QByteArray("fe56") << "\u3447";
}

void tst_server_wire::textsReadAreWrittenBackUnchanged() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, read);
    ScriptedHost host;
    Listener server;
    QVERIFY(server.listening());
    QVERIFY2(server.open(), qPrintable(host.report()));
    // The stand-in answers a statement naming STORED_<hex> with a row holding those bytes.
    try {
        const std::optional<QSqlRecord> row = data::selectFirst(
            QStringLiteral("SELECT 付款人 FROM STORED_%1 WHERE ID = ?").arg(QString::fromLatin1(stored)), {1});
        QVERIFY(row.has_value());
        QCOMPARE(row->value(0).toString(), read);
        QCOMPARE(data::execute(QStringLiteral("UPDATE 票据 SET 付款人 = ? WHERE ID = ?"), {row->value(0), 1}), 1);
    } catch (const data::DbError& e) {
        QFAIL(qPrintable(e.text()));
    }
    const QStringList sent = server.requests();
    QVERIFY2(sent.contains(QStringLiteral("VARCHAR ") + QString::fromLatin1(stored)), qPrintable(sent.join(u'\n')));
}

void tst_server_wire::codePageNotRead_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("says");
    QTest::newRow("0") << "0" << "（服务器报告的代码页为 0）";
    QTest::newRow("NULL") << "NULL" << "（服务器报告的代码页为空值）";
}

void tst_server_wire::codePageNotRead() {
    QFETCH(QString, codePage);
    QFETCH(QString, says);
    ScriptedHost host;
    host.expectAny();
    Listener server({QStringLiteral("--codepage"), codePage});
    QVERIFY(server.listening());
    QVERIFY(!server.open());
    QVERIFY2(host.clean(), qPrintable(host.report()));
    QCOMPARE(host.last().text, QStringLiteral("错误信息：无法确定数据库的字符集") + says +
                                   QStringLiteral("。连接已关闭，以免文字存入后变成别的字。请数据库管理员检查数据库的排序规则。"));
    QVERIFY(!data::DbConnection().isOpen());
}

void tst_server_wire::longTextsComparedAreCast_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("cast");
    QTest::newRow("84 Chinese characters: 252 bytes") << "2000" << QString(84, u'密') << false;
    QTest::newRow("85 Chinese characters: 255 bytes") << "2000" << QString(85, u'密') << true;
    QTest::newRow("254 Latin letters") << "2000" << QString(254, u'p') << false;
    QTest::newRow("255 Latin letters") << "2000" << QString(255, u'p') << true;
    QTest::newRow("85 Chinese characters to 2008") << "2008" << QString(85, u'密') << true;
}

void tst_server_wire::longTextsComparedAreCast() {
    QFETCH(QString, edition);
    QFETCH(QString, password);
    QFETCH(bool, cast);
    ScriptedHost host;
    Listener server({QStringLiteral("--tds"), edition == QLatin1String("2008") ? QStringLiteral("73") : QStringLiteral("71")});
    QVERIFY(server.listening());
    QVERIFY2(server.open(edition), qPrintable(host.report()));
    data::select(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE rtrim(帐号密码) = rtrim(?)"), {password});
    const QStringList sent = server.requests();
    const int at = indexOf(sent, QStringLiteral("FROM 员工档案"));
    QVERIFY2(at >= 0, qPrintable(sent.join(u'\n')));
    // What the driver declares the value as above 254 bytes: text (SQL Server 2000's long text), or
    // varchar(max) in the TDS of later editions.
    const bool sentAsText = sent[at].contains(QRegularExpression(QStringLiteral("@P1 (TEXT|VARCHAR\\(MAX\\))"),
                                                                 QRegularExpression::CaseInsensitiveOption));
    QCOMPARE(sentAsText, cast);
    QCOMPARE(sent[at].contains(QStringLiteral("rtrim(CAST(@P1 AS varchar(8000)))")), cast);
}

// The connection drops at COMMIT, or the COMMIT gets no answer: whether the server committed is unknown, and
// the recording is told so in the program's words, never as a refusal it would report as undone. It ends
// within its bound (the driver's cancel included), and the next action goes on a new connection.
void tst_server_wire::commitWithoutAnswer_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("timedOut");  // told apart from a connection that broke
    QTest::newRow("dropped, TDS 7.1") << QStringList{"--commit", "drop"} << "2000" << false;
    QTest::newRow("dropped, TDS 7.3") << QStringList{"--commit", "drop", "--tds", "73"} << "2008" << false;
    QTest::newRow("never answered, TDS 7.1") << QStringList{"--commit", "stall"} << "2000" << true;
    QTest::newRow("never answered, TDS 7.3") << QStringList{"--commit", "stall", "--tds", "73"} << "2008" << true;
    QTest::newRow("never answered, nor the cancel")
        << QStringList{"--commit", "stall", "--ignore-cancel"} << "2000" << true;
}

void tst_server_wire::commitWithoutAnswer() {
    QFETCH(QStringList, options);
    QFETCH(QString, edition);
    QFETCH(bool, timedOut);
    ScriptedHost host;
    Listener server(options);
    QVERIFY(server.listening());
    data::setStatementBounds({2, 3});
    QVERIFY2(server.open(edition), qPrintable(host.report()));
    QElapsedTimer clock;
    clock.start();
    try {
        data::Transaction t;
        data::execute(QStringLiteral("UPDATE 票据 SET 备注 = ? WHERE ID = ?"), {QStringLiteral("押金"), 1});
        t.commit();
        QFAIL("the commit was answered");
    } catch (const data::CommitUnknown& e) {
        QCOMPARE(e.text(), data::commitUnknownText());
        QVERIFY(e.connectionLost());
        QCOMPARE(e.timedOut(), timedOut);
    }
    // The bound twice at most: once for the COMMIT, once for the cancel that may go unanswered as well.
    QVERIFY2(clock.elapsed() < 2 * 2000 + 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(anyHolds(server.requests(), QStringLiteral("COMMIT")));
    // The next action opens the connection again and goes through.
    QCOMPARE(data::select(QStringLiteral("SELECT 备注 FROM 票据 WHERE ID = ?"), {1}).size(), size_t(0));
    QCOMPARE(server.requests().count(QStringLiteral("LOGIN")), 2);
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

// A statement that gets no answer is cancelled when its bound has run out: a recording's statements get
// the recording bound and end with nothing committed, a report's reads the longer report bound. A single
// write outside a transaction may have been carried out before the cancel came: its text says that this is
// not known. The next action goes on a new connection.
void tst_server_wire::statementWithoutAnswer_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    enum { Recording, Report, SingleWrite };
    const QString cancelled = QStringLiteral("数据库服务器 %1 秒内没有应答，本次操作已取消。");
    QTest::newRow("recording, cancel acknowledged") << QStringList{} << int(Recording) << cancelled.arg(2);
    QTest::newRow("recording, cancel unanswered") << QStringList{"--ignore-cancel"} << int(Recording) << cancelled.arg(2);
    QTest::newRow("report, cancel acknowledged") << QStringList{} << int(Report) << cancelled.arg(3);
    QTest::newRow("a single write, perhaps carried out")
        << QStringList{} << int(SingleWrite)
        << QStringLiteral("数据库服务器 2 秒内没有应答，已停止等候，不能确定服务器是否已执行本次操作。");
}

void tst_server_wire::statementWithoutAnswer() {
    QFETCH(QStringList, options);
    QFETCH(int, kind);
    QFETCH(QString, message);
    enum { Recording, Report, SingleWrite };
    ScriptedHost host;
    Listener server(options);
    QVERIFY(server.listening());
    data::setStatementBounds({2, 3});
    QVERIFY2(server.open(), qPrintable(host.report()));
    const int bound = kind == Report ? 3 : 2;
    QElapsedTimer clock;
    clock.start();
    try {
        if (kind == Report) {
            data::LongStatements reportReads;
            data::select(QStringLiteral("SELECT 备注 FROM STALL WHERE ID = ?"), {1});
        } else if (kind == SingleWrite) {
            data::execute(QStringLiteral("UPDATE STALL SET 备注 = ? WHERE ID = ?"), {QStringLiteral("押金"), 1});
        } else {
            data::Transaction t;
            data::execute(QStringLiteral("UPDATE 票据 SET 备注 = ? WHERE ID = ?"), {QStringLiteral("押金"), 1});
            data::execute(QStringLiteral("UPDATE STALL SET 备注 = ? WHERE ID = ?"), {QStringLiteral("押金"), 1});
            t.commit();
        }
        QFAIL("the statement was answered");
    } catch (const data::DbError& e) {
        QCOMPARE(e.text(), message);
        QVERIFY(e.connectionLost());
    }
    const qint64 waited = clock.elapsed();
    QVERIFY2(waited >= bound * 1000 - 100 && waited < 2 * bound * 1000 + 1500, qPrintable(QString::number(waited)));
    QStringList sent = server.requests();
    QVERIFY2(anyHolds(sent, QStringLiteral("ATTENTION")), qPrintable(sent.join(u'\n')));
    QVERIFY2(!anyHolds(sent, QStringLiteral("COMMIT")), qPrintable(sent.join(u'\n')));
    // A recording's session is ended at once, so that the server rolls it back and lets go of its locks
    // without waiting for this terminal's next action.
    if (kind == Recording) {
        QTRY_VERIFY2(anyHolds(sent = server.requests(), QStringLiteral("CLOSED")), qPrintable(sent.join(u'\n')));
    }
    QCOMPARE(data::select(QStringLiteral("SELECT 备注 FROM 票据 WHERE ID = ?"), {1}).size(), size_t(0));
    QCOMPARE(server.requests().count(QStringLiteral("LOGIN")), 2);
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

// A server gone for good: the statement that finds the connection broken says so, and every later action
// says that the program must be started again, with the reason the new connection gave.
void tst_server_wire::serverGone() {
    ScriptedHost host;
    auto server = std::make_unique<Listener>();
    QVERIFY(server->listening());
    QVERIFY2(server->open(), qPrintable(host.report()));
    server.reset();
    try {
        data::select(QStringLiteral("SELECT 备注 FROM 票据 WHERE ID = ?"), {1});
        QFAIL("the statement was answered");
    } catch (const data::DbError& e) {
        QCOMPARE(e.text(), data::lostConnectionText());
        QVERIFY(e.connectionLost());
    }
    for (int action = 0; action < 2; ++action) {
        try {
            data::Transaction t;
            data::execute(QStringLiteral("UPDATE 票据 SET 备注 = ? WHERE ID = ?"), {QStringLiteral("押金"), 1});
            t.commit();
            QFAIL("the recording went through");
        } catch (const data::CommitUnknown&) {
            QFAIL("nothing was sent, yet the commit is taken for unknown");
        } catch (const data::DbError& e) {
            const QString opening = QStringLiteral("与数据库服务器的连接已中断，重新连接没有成功（");
            const QString closing = QStringLiteral("）。请退出本系统，待上述问题排除后重新登录。");
            QVERIFY2(e.text().startsWith(opening) && e.text().endsWith(closing) &&
                         e.text().size() > opening.size() + closing.size(),
                     qPrintable(e.text()));
        }
    }
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

QTEST_MAIN(tst_server_wire)
#include "tst_server_wire.moc"
