/*
 * Checks the GBK codec in core::gbk and the INI reader core::readIniValue. Texts are encoded and
 * decoded back, texts GBK cannot hold are refused and their first such character is named, and
 * holdsAs says whether one character maps to one exact byte sequence. The INI tests write GBK
 * bytes to files in dir_ through writeIni, then read one value by section and key.
 */
#include "core/gbk.h"
#include "core/ini.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestGbkIni : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void refusal_data();
    void refusal();
    void knownBytes();
    void holdsAs_data();
    void holdsAs();
    void ini_data();
    void ini();
    void iniMissingFile();
    void iniValueLimit();

private:
    // Each call writes to a new file in dir_. The static counter names them f1.ini, f2.ini and so
    // on, so no data row reads a file that an earlier row wrote.
    QString writeIni(const QByteArray& bytes);
    QTemporaryDir dir_;
};

void TestGbkIni::roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("brackets and punctuation") << QStringLiteral("【】，：“”￥");
    QTest::newRow("chinese words") << QStringLiteral("押金退款处理完毕(无违约金)！");
    QTest::newRow("ascii") << QStringLiteral("<?xml version=\"1.0\"?>");
    // The empty text still has to encode to a present value. An empty byte array is a result,
    // which is not the same as a refusal.
    QTest::newRow("empty") << QString();
}

void TestGbkIni::roundTrip() {
    QFETCH(QString, text);
    const auto bytes = core::gbk::encode(text);
    QVERIFY(bytes.has_value());
    QCOMPARE(core::gbk::decode(*bytes), text);
    QVERIFY(core::gbk::canEncode(text));
}

void TestGbkIni::refusal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("offending");
    QTest::newRow("emoji") << QStringLiteral("买方😀公司") << QStringLiteral("😀");
    // The half-width yen sign is refused. The full-width one in the first round-trip row encodes.
    QTest::newRow("half-width yen") << QStringLiteral("¥100") << QStringLiteral("¥");
    QTest::newRow("korean") << QStringLiteral("공사") << QStringLiteral("공");
}

void TestGbkIni::refusal() {
    QFETCH(QString, text);
    QFETCH(QString, offending);
    // A refusal gives no bytes at all, never a partial encoding. firstUnencodable returns the
    // whole character, so the emoji comes back as a two-unit string and not as half a surrogate
    // pair.
    QVERIFY(!core::gbk::encode(text).has_value());
    QCOMPARE(core::gbk::firstUnencodable(text), offending);
}

void TestGbkIni::knownBytes() {
    QCOMPARE(core::gbk::encode(QStringLiteral("注销")).value(), QByteArray("\xD7\xA2\xCF\xFA"));
}

QString TestGbkIni::writeIni(const QByteArray& bytes) {
    static int n = 0;
    const QString path = dir_.filePath(QStringLiteral("f%1.ini").arg(++n));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

void TestGbkIni::holdsAs_data() {
    QTest::addColumn<uint>("character");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("held");
    // holdsAs is true only when the bytes are that character's own code. A character with two
    // candidate codes is held at just one of them, and every four-byte row here is refused.
    QTest::newRow("a Chinese character") << 0x4E2Du << QByteArray("\xD6\xD0") << true;
    QTest::newRow("another's code") << 0x4E2Du << QByteArray("\xD6\xD1") << false;
    QTest::newRow("euro at 80") << 0x20ACu << QByteArray("\x80") << true;
    QTest::newRow("euro at A2E3, a code of its own") << 0x20ACu << QByteArray("\xA2\xE3") << false;
    QTest::newRow("user-defined character") << 0xE000u << QByteArray("\xAA\xA1") << true;
    QTest::newRow("m with acute at A8BC") << 0x1E3Fu << QByteArray("\xA8\xBC") << true;
    QTest::newRow("m with acute in four bytes") << 0x1E3Fu << QByteArray("\x81\x35\xF4\x37") << false;
    QTest::newRow("a character outside at a Chinese character's code") << 0x1E3Fu << QByteArray("\xD6\xD0") << false;
    QTest::newRow("emoji in four bytes") << 0x1F600u << QByteArray("\x94\x39\xFC\x36") << false;
}

void TestGbkIni::holdsAs() {
    QFETCH(uint, character);
    QFETCH(QByteArray, code);
    QFETCH(bool, held);
    QCOMPARE(core::gbk::holdsAs(char32_t(character), code), held);
}

void TestGbkIni::ini_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // One file serves every INI row. It has CRLF line ends, blanks around a key and its value, a
    // line starting with ';', and a quoted value in a second section that is read without its
    // quotes.
    const QByteArray file = core::gbk::encode(QStringLiteral("[开票人]\r\n开票人=张三\r\n复核人 = 李四 \r\n"
                                                             "; 注释=不读\r\n[Other]\r\nkey=\"quoted\"\r\n"))
                                .value();
    QTest::newRow("gbk value") << file << "开票人" << "开票人" << "张三";
    QTest::newRow("blanks around key and value") << file << "开票人" << "复核人" << "李四";
    QTest::newRow("case-insensitive names") << file << "other" << "KEY" << "quoted";
    // A missing key, a missing section or a comment line all read as an empty string.
    // iniMissingFile gives the same result for a file that does not exist.
    QTest::newRow("missing key") << file << "开票人" << "收款人" << "";
    QTest::newRow("missing section") << file << "税号" << "开票人" << "";
    QTest::newRow("comment line") << file << "开票人" << "; 注释" << "";
    QTest::newRow("key of another section") << file << "Other" << "开票人" << "";
}

void TestGbkIni::ini() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(core::readIniValue(writeIni(content), section, key), expected);
}

void TestGbkIni::iniMissingFile() {
    QCOMPARE(core::readIniValue(dir_.filePath(QStringLiteral("none.ini")), QStringLiteral("a"), QStringLiteral("b")),
             QString());
}

void TestGbkIni::iniValueLimit() {
    // 300 double-byte characters: the value is cut to 255 bytes without splitting a character.
    const QString longValue(300, QChar(0x6C49));
    const QString path = writeIni(core::gbk::encode(QStringLiteral("[s]\nk=") + longValue + u'\n').value());
    const QString got = core::readIniValue(path, QStringLiteral("s"), QStringLiteral("k"));
    // Each U+6C49 takes two bytes, so 255 bytes hold 127 whole characters, which is 254 bytes. The
    // odd last byte is dropped rather than kept as half a character.
    QCOMPARE(got, QString(127, QChar(0x6C49)));
}

// No widgets or fonts are needed, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestGbkIni)
#include "tst_gbk_ini.moc"
