#include "core/gbk.h"
#include "settings/office_config_file.h"
#include "support/test_db.h"

#include <QFile>
#include <QtTest>

using settings::InterfaceDirectories;

class TestOfficeConfigFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileName_data();
    void fileName();
    void writeBytes();
    void readBack_data();
    void readBack();
    void missingFile();
    void refusesTextOutsideGbk();
};

void TestOfficeConfigFile::fileName_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("file");
    QTest::newRow("code and name") << QStringLiteral("01 东区管理处") << QStringLiteral("东区管理处.Cfg");
    QTest::newRow("name with a blank: first word") << QStringLiteral("02 西区 二期") << QStringLiteral("西区.Cfg");
    QTest::newRow("code only") << QStringLiteral("03") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestOfficeConfigFile::fileName() {
    QFETCH(QString, entry);
    QFETCH(QString, file);
    QCOMPARE(settings::OfficeConfigFileName(entry), file);
}

void TestOfficeConfigFile::writeBytes() {
    testsupport::TempProgramDir dir;
    const InterfaceDirectories dirs{QStringLiteral("D:\\导出"), QStringLiteral("D:\\回写,1"), QString(),
                                    QStringLiteral("D:\\手动")};
    QCOMPARE(settings::WriteInterfaceDirectories(QStringLiteral("01 东区"), dirs), QString());
    QFile file(dir.file(QStringLiteral("东区.Cfg")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected = *core::gbk::encode(QStringLiteral("D:\\导出\r\nD:\\回写,1\r\n\r\nD:\\手动\r\n"));
    QCOMPARE(file.readAll(), expected);
}

void TestOfficeConfigFile::readBack_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const QByteArray a = *core::gbk::encode(QStringLiteral("C:\\导出"));
    QTest::newRow("four lines") << QByteArray(a + "\r\nB\r\nC\r\nD\r\n")
                                << QStringList{QStringLiteral("C:\\导出"), "B", "C", "D"};
    QTest::newRow("blanks trimmed, fifth line ignored")
        << QByteArray("  A \r\nB\r\nC\r\nD\r\nE\r\n") << QStringList{"A", "B", "C", "D"};
    QTest::newRow("two lines, no final line end") << QByteArray("A\r\nB") << QStringList{"A", "B", "", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList{"", "", "", ""};
}

void TestOfficeConfigFile::readBack() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    testsupport::TempProgramDir dir;
    QFile file(dir.file(QStringLiteral("东区.Cfg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const auto dirs = settings::ReadInterfaceDirectories(QStringLiteral("01 东区"));
    QVERIFY(dirs.has_value());
    QCOMPARE((QStringList{dirs->ExportDir, dirs->WriteBackDir, dirs->BackupDir, dirs->ManualExportDir}), expected);
}

void TestOfficeConfigFile::missingFile() {
    testsupport::TempProgramDir dir;
    QVERIFY(!settings::ReadInterfaceDirectories(QStringLiteral("01 东区")).has_value());
}

void TestOfficeConfigFile::refusesTextOutsideGbk() {
    testsupport::TempProgramDir dir;
    const InterfaceDirectories dirs{QStringLiteral("C:\\😀"), {}, {}, {}};
    QVERIFY(!settings::WriteInterfaceDirectories(QStringLiteral("01 东区"), dirs).isEmpty());
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("东区.Cfg"))));
}

QTEST_GUILESS_MAIN(TestOfficeConfigFile)
#include "tst_office_config_file.moc"
