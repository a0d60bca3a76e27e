// The tax-disk software simulator as the program the demo starts: it writes the office's directory file
// when there is none, answers an export from the directories that file names, and ends with the process
// it watches.

#include "core/gbk.h"
#include "invoicing/interface_files.h"
#include "platform/program_dir.h"
#include "settings/office_config_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The office name is both passed to the simulator and used to look up the directories it writes.
const QString kOffice = QStringLiteral("01 翠湖花园");

// The simulator binary is found under the build directory that the DEP_BINARY_DIR definition
// names.
QString programPath() { return QStringLiteral(DEP_BINARY_DIR "/tools/velmorin-taxdisk-sim"); }

// documentNo gives the names of the export file and of the result file checked in
// answersExportsOfTheOffice. The single item is one penalty line with its unit, quantity, price,
// amount, rate, tax and goods code.
invoicing::ExportInvoice sampleInvoice() {
    invoicing::ExportInvoice i;
    i.documentNo = QStringLiteral("10100000001");
    i.buyer.name = QStringLiteral("周杰");
    i.userName = QStringLiteral("王晓明");
    i.goodsCodeVersion = QStringLiteral("10.0");
    i.items = {{QStringLiteral("违约金"), {}, QStringLiteral("项"), QStringLiteral("1"), QStringLiteral("200"),
                QStringLiteral("200"), QStringLiteral("0.06"), QStringLiteral("11.32"),
                QStringLiteral("3040802990000000000")}};
    return i;
}

} // namespace

class TaxDiskProgramTest : public QObject {
    Q_OBJECT
private slots:
    void answersExportsOfTheOffice();
    void endsWithTheWatchedProcess();
};

// The simulator writes the directory file of the office under the program directory it is given.
// The test points platform::setProgramDir at the same directory and polls for up to 5 s, because
// the file appears only once the simulator has run.
void TaxDiskProgramTest::answersExportsOfTheOffice() {
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(program));
    const auto at = [&](const char* name) { return root.filePath(QStringLiteral("taxdisk/") + QLatin1String(name)); };

    QProcess sim;
    sim.start(programPath(), {"--program-dir", program, "--office", kOffice, "--export", at("export"), "--write-back",
                              at("writeback"), "--backup", at("backup"), "--manual", at("manual"), "--first-number",
                              "10000011", "--code", "031001900104"});
    QVERIFY2(sim.waitForStarted(), qPrintable(sim.errorString()));

    platform::setProgramDir(program);
    QTRY_VERIFY_WITH_TIMEOUT(settings::ReadInterfaceDirectories(kOffice).has_value(), 5000);
    const settings::InterfaceDirectories dirs = *settings::ReadInterfaceDirectories(kOffice);
    QCOMPARE(dirs.ExportDir, at("export"));
    QCOMPARE(dirs.WriteBackDir, at("writeback"));
    QCOMPARE(dirs.BackupDir, at("backup"));
    QCOMPARE(dirs.ManualExportDir, at("manual"));
    QVERIFY(QDir(at("manual")).exists());

    // QSaveFile writes to a temporary file and renames it on commit, so the watched export
    // directory never shows a half-written XML.
    QSaveFile file(invoicing::PathIn(dirs.ExportDir, QStringLiteral("10100000001.XML")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(invoicing::EncodeExport(sampleInvoice()).bytes);
    QVERIFY(file.commit());

    const QString result = invoicing::PathIn(dirs.WriteBackDir, QStringLiteral("10100000001_开票结果.txt"));
    // The result is polled for, since the simulator answers on its own schedule. After answering
    // it has moved the export into the backup directory.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(result), 5000);
    QFile r(result);
    QVERIFY(r.open(QIODevice::ReadOnly));
    QCOMPARE(core::gbk::decode(r.readAll()), QStringLiteral("开票结果：10100000001：1，031001900104，10000011\r\n"));
    QVERIFY(QFile::exists(invoicing::PathIn(dirs.BackupDir, QStringLiteral("10100000001.XML"))));
    QVERIFY(!QFile::exists(invoicing::PathIn(dirs.ExportDir, QStringLiteral("10100000001.XML"))));

    // Termination is expected to end the simulator with exit code 0.
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
}

// Only the directories and --watch-pid are given here. The 300 ms wait shows the simulator stays
// up while the watched process lives, and it must exit with code 0 within 5 s after that process
// is killed.
void TaxDiskProgramTest::endsWithTheWatchedProcess() {
    QTemporaryDir root;
    QProcess watched;
    watched.start(QStringLiteral("sleep"), {"60"});
    QVERIFY(watched.waitForStarted());
    QProcess sim;
    sim.start(programPath(), {"--export", root.path(), "--write-back", root.path(), "--backup", root.path(),
                              "--watch-pid", QString::number(watched.processId())});
    QVERIFY(sim.waitForStarted());
    QTest::qWait(300);
    QCOMPARE(sim.state(), QProcess::Running);
    watched.kill();
    QVERIFY(watched.waitForFinished(5000));
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TaxDiskProgramTest)
#include "tst_tax_disk_program.moc"
