/*
 * Tests the per-office file of interface directories. The file is named after the office name
 * taken from a "code name" entry and holds four directories: export, write-back, backup and manual
 * export. Each sits on its own line, encoded in GBK and ended with CR LF. Reading trims each line,
 * fills missing lines with empty texts and ignores any extra lines. Writing refuses text that GBK
 * cannot hold, control characters and unusable names, and in each of these cases it leaves the
 * disk untouched. Further cases check the helpers that normalise a directory, find two roles
 * sharing one directory and create missing directories. Each test works in its own TempProgramDir,
 * which is where the file lands.
 */
#include "core/gbk.h"
#include "settings/office_config_file.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    void refusesControlCharacters_data();
    void refusesControlCharacters();
    void nameProblems_data();
    void nameProblems();
    void normalised_data();
    void normalised();
    void sameDirectories_data();
    void sameDirectories();
    void missingDirectoriesCreated();
};

void TestOfficeConfigFile::fileName_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("file");
    // The file name is the word after the first blank, with ".Cfg" added.
    QTest::newRow("code and name") << QStringLiteral("01 东区管理处") << QStringLiteral("东区管理处.Cfg");
    // Only the first word of the name is used, so "西区 二期" gives "西区.Cfg".
    QTest::newRow("name with a blank: first word") << QStringLiteral("02 西区 二期") << QStringLiteral("西区.Cfg");
    // With no name there is no file name, and an empty text is returned.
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
    // The backup directory is left empty to check that it still takes its own line, and the comma
    // in the write-back directory is written as it stands.
    const InterfaceDirectories dirs{QStringLiteral("D:\\导出"), QStringLiteral("D:\\回写,1"), QString(),
                                    QStringLiteral("D:\\手动")};
    // An empty returned text means the write succeeded; any other text is the error to show.
    QCOMPARE(settings::WriteInterfaceDirectories(QStringLiteral("01 东区"), dirs), QString());
    QFile file(dir.file(QStringLiteral("东区.Cfg")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // All four lines end in CR LF, including the empty third one, so the layout stays fixed.
    const QByteArray expected = *core::gbk::encode(QStringLiteral("D:\\导出\r\nD:\\回写,1\r\n\r\nD:\\手动\r\n"));
    QCOMPARE(file.readAll(), expected);
}

void TestOfficeConfigFile::readBack_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const QByteArray a = *core::gbk::encode(QStringLiteral("C:\\导出"));
    // The first directory is written as GBK bytes to check that the reader decodes them back to
    // Chinese text.
    QTest::newRow("four lines") << QByteArray(a + "\r\nB\r\nC\r\nD\r\n")
                                << QStringList{QStringLiteral("C:\\导出"), "B", "C", "D"};
    QTest::newRow("blanks trimmed, fifth line ignored")
        << QByteArray("  A \r\nB\r\nC\r\nD\r\nE\r\n") << QStringList{"A", "B", "C", "D"};
    // Missing lines read as empty texts, and a last line without CR LF is still read.
    QTest::newRow("two lines, no final line end") << QByteArray("A\r\nB") << QStringList{"A", "B", "", ""};
    // An empty file still gives four empty directories, which is different from the missing file
    // tested below.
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
    // With no file the reader returns nothing, rather than four empty directories.
    QVERIFY(!settings::ReadInterfaceDirectories(QStringLiteral("01 东区")).has_value());
}

void TestOfficeConfigFile::refusesTextOutsideGbk() {
    testsupport::TempProgramDir dir;
    // The emoji cannot be encoded in GBK, so the write returns an error and creates no file at
    // all.
    const InterfaceDirectories dirs{QStringLiteral("C:\\😀"), {}, {}, {}};
    QVERIFY(!settings::WriteInterfaceDirectories(QStringLiteral("01 东区"), dirs).isEmpty());
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("东区.Cfg"))));
}

void TestOfficeConfigFile::refusesControlCharacters_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    // The box numbers follow the order of the fields array below: 0 export, 1 write-back, 2
    // backup, 3 manual export.
    QTest::newRow("CR LF inside the export directory") << 0 << QStringLiteral("D:\\导出\r\nD:\\回写");
    QTest::newRow("LF at the end of the write-back directory") << 1 << QStringLiteral("D:\\回写\n");
    QTest::newRow("tab in the manual directory") << 3 << QStringLiteral("D:\\手\t动");
    // DEL (0x7f) counts as a control character too.
    QTest::newRow("DEL in the backup directory") << 2 << QStringLiteral("D:\\备份\x7f");
    // The Unicode line separator U+2028 is refused as well, not only CR and LF.
    QTest::newRow("line separator") << 0 << QStringLiteral("D:\\导出\u2028D:\\回写");
}

// A line break would split the directory's line and move the ones after it into other roles: the file
// stays as it was.
void TestOfficeConfigFile::refusesControlCharacters() {
    QFETCH(int, box);
    QFETCH(QString, text);
    testsupport::TempProgramDir dir;
    InterfaceDirectories dirs{QStringLiteral("D:\\导出"), QStringLiteral("D:\\回写"), QString(), QStringLiteral("D:\\手动")};
    // A valid first write produces the bytes that the refused write must leave unchanged.
    QCOMPARE(settings::WriteInterfaceDirectories(QStringLiteral("01 东区"), dirs), QString());
    QFile file(dir.file(QStringLiteral("东区.Cfg")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QString* fields[] = {&dirs.ExportDir, &dirs.WriteBackDir, &dirs.BackupDir, &dirs.ManualExportDir};
    *fields[box] = text;
    // FirstDirectoryWithControlCharacter reports which box holds the bad text, so the screen can
    // point the operator to it.
    QCOMPARE(settings::FirstDirectoryWithControlCharacter(dirs), std::optional<int>(box));
    QCOMPARE(settings::WriteInterfaceDirectories(QStringLiteral("01 东区"), dirs), QStringLiteral("目录中含有换行等控制字符"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // Blanks and commas are ordinary characters and are not refused.
    QVERIFY(!settings::HoldsControlCharacter(QStringLiteral("D:\\导出 1,2")));
}

void TestOfficeConfigFile::nameProblems_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("problem");
    QTest::newRow("usable") << QStringLiteral("01 东区") << QString();
    QTest::newRow("no name") << QStringLiteral("01") << QStringLiteral("管理处名称为空，无法保存接口文件目录设置");
    const QString chars = QStringLiteral("管理处名称“%1”含有文件名不能使用的字符，无法保存接口文件目录设置");
    // Backslash, slash, colon and a name of only dots are all refused, because each could lead the
    // path out of the program folder or make it unusable.
    QTest::newRow("separator") << QStringLiteral("01 ..\\东区") << chars.arg(QStringLiteral("..\\东区"));
    QTest::newRow("slash") << QStringLiteral("01 东/区") << chars.arg(QStringLiteral("东/区"));
    QTest::newRow("colon") << QStringLiteral("01 C:东区") << chars.arg(QStringLiteral("C:东区"));
    QTest::newRow("dots") << QStringLiteral("01 ..") << chars.arg(QStringLiteral(".."));
    // "Con" is a device name, so it gets its own message even though its characters are all
    // allowed.
    QTest::newRow("device") << QStringLiteral("01 Con")
                            << QStringLiteral("管理处名称“Con”不能用作文件名，无法保存接口文件目录设置");
}

void TestOfficeConfigFile::nameProblems() {
    QFETCH(QString, entry);
    QFETCH(QString, problem);
    testsupport::TempProgramDir dir;
    QCOMPARE(settings::OfficeConfigFileNameProblem(entry), problem);
    // Neither reader nor writer goes near a file of an unusable name.
    QCOMPARE(settings::OfficeConfigFilePath(entry).isEmpty(), !problem.isEmpty());
    if (!problem.isEmpty()) {
        QCOMPARE(settings::WriteInterfaceDirectories(entry, {}), problem);
        QVERIFY(!settings::ReadInterfaceDirectories(entry).has_value());
        // The program folder must still be empty after the refused write and read.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

void TestOfficeConfigFile::normalised_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");  // relative to the program folder when not absolute
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral("  ") << QString();
    QTest::newRow("trailing separator") << QStringLiteral("/data/导出/") << QStringLiteral("/data/导出");
    QTest::newRow("dot parts") << QStringLiteral("/data/./a/../导出") << QStringLiteral("/data/导出");
    QTest::newRow("root kept") << QStringLiteral("/") << QStringLiteral("/");
    // "@" stands for the program folder and is replaced below, because a relative directory is
    // resolved against that folder.
    QTest::newRow("relative") << QStringLiteral("回写") << QStringLiteral("@/回写");
}

void TestOfficeConfigFile::normalised() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    testsupport::TempProgramDir dir;
    expected.replace(QStringLiteral("@"), dir.path());
    // The result uses the platform's native separators, so the expected text is converted the same
    // way.
    QCOMPARE(settings::NormaliseDirectory(path), QDir::toNativeSeparators(expected));
}

void TestOfficeConfigFile::sameDirectories_data() {
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<int>("first");  // -1: all distinct
    QTest::addColumn<int>("second");
    // Empty directories are never counted as the same directory.
    QTest::newRow("distinct, two empty") << QStringList{"/a", "", "/b", ""} << -1 << -1;
    // The first matching pair is reported by its two box numbers, here export and write-back.
    QTest::newRow("trailing separator") << QStringList{"/a", "/a/", "/b", "/c"} << 0 << 1;
    // "/b/." normalises to "/b", so the manual export directory clashes with the write-back
    // directory.
    QTest::newRow("manual export included") << QStringList{"/a", "/b", "/c", "/b/."} << 1 << 3;
#ifdef Q_OS_WIN
    // On Windows, directories that differ only in letter case count as the same.
    QTest::newRow("case ignored") << QStringList{"C:/A", "c:/a", "", ""} << 0 << 1;
#else
    QTest::newRow("case counts here") << QStringList{"/A", "/a", "", ""} << -1 << -1;
#endif
}

void TestOfficeConfigFile::sameDirectories() {
    QFETCH(QStringList, dirs);
    QFETCH(int, first);
    QFETCH(int, second);
    // The four boxes are checked together in export, write-back, backup and manual export order.
    const auto same = settings::FirstSameDirectories({dirs[0], dirs[1], dirs[2], dirs[3]});
    QCOMPARE(same.has_value(), first >= 0);
    if (same) {
        QCOMPARE(same->first, first);
        QCOMPARE(same->second, second);
    }
}

void TestOfficeConfigFile::missingDirectoriesCreated() {
    testsupport::TempProgramDir dir;
    QFile file(dir.file(QStringLiteral("文件")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString nested = dir.file(QStringLiteral("接口/导出"));
    const QStringList failed = settings::CreateMissingDirectories(
        {nested, QString(), dir.file(QStringLiteral("文件")), dir.file(QStringLiteral("文件/下级"))});
    QVERIFY(QFileInfo(nested).isDir());
    // An existing file is left as it is; a folder under a file cannot be made, and says so.
    QVERIFY(QFileInfo(dir.file(QStringLiteral("文件"))).isFile());
    QCOMPARE(failed, QStringList{dir.file(QStringLiteral("文件/下级"))});
}

QTEST_GUILESS_MAIN(TestOfficeConfigFile)
#include "tst_office_config_file.moc"
