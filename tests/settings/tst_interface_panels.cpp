// The export-numbering and interface-directory panels of the invoicing-item settings screen: the
// numbering's proposals, preview, key filter and checks; the directories' file bytes, folder creation,
// distinctness and file-name checks; the folder picker's new folder and rename.

#include "core/gbk.h"
#include "data/sql.h"
#include "settings/export_numbering.h"
#include "settings/interface_dirs_panel.h"
#include "settings/invoicing_item_screen.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "ui/folder_lists.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using testsupport::queryInt;

namespace {

// The text the host must show when two directory boxes name the same folder; the overlap test and
// the picker test both expect this one string.
const QString kDistinct = QStringLiteral("不能与其他两个目录中任何目录相同，请重新选择");

// Returns the file's raw bytes, or the marker "<missing>" when it cannot be opened, so a byte
// comparison against an expected encoding fails with a readable value instead of quietly comparing
// empty arrays.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Each slot gets a fresh database, scripted host and temporary directory from init(); cleanup()
// fails the slot when the host reports it is not clean. Label2_Click(2) opens the numbering panel
// (Picture4) and Label2_Click(1) opens the directories panel (Picture2).
class tst_interface_panels : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;
    // Messages the panels raise go to this host; a test queues the text it requires with expect()
    // before the call that should show it, optionally with the answer to give.
    std::unique_ptr<testsupport::ScriptedHost> host;
    std::unique_ptr<QTemporaryDir> work;  // where the directories go

    // The office entry is set before show(), so whatever the screen does when shown already sees
    // it. The default is office 01, which init() gives prefix 888 and start number 125.
    std::unique_ptr<frm开票项目设置> opened(const QString& entry = QStringLiteral("01 东区")) {
        auto s = std::make_unique<frm开票项目设置>();
        s->combo1Tag = entry;
        s->show();
        return s;
    }
    // Native separators make the result compare equal to what the panel's boxes and the picker
    // display.
    QString path(const QString& name) const { return QDir::toNativeSeparators(work->filePath(name)); }

private slots:
    // The three offices carry the cases the tests rely on: 01 stores 888/125, 02 stores prefix 7
    // (so 7 is taken for 01), and 03 stores no numbering, so its panel shows the proposals.
    void init() {
        db = std::make_unique<testsupport::TestDb>();
        host = std::make_unique<testsupport::ScriptedHost>();
        work = std::make_unique<QTemporaryDir>();
        testsupport::office({.code = "01", .name = "东区", .noPrefix = 888, .startNo = 125});
        testsupport::office({.code = "02", .name = "西区", .noPrefix = 7, .startNo = 3});
        testsupport::office({.code = "03", .name = "北区"});
    }
    // The host's verdict and report are read before it is reset. All three objects are released
    // before QVERIFY2, so they are freed even when the check fails and returns early.
    void cleanup() {
        const bool clean = host->clean();
        const QString report = host->report();
        host.reset();
        work.reset();
        db.reset();
        QVERIFY2(clean, qPrintable(report));
    }

    // --- numbering ---------------------------------------------------------------------------------

    void preview_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("text");
        // The serial is zero-padded to eight digits after the prefix: "888" + "00000001". A
        // nine-digit serial keeps all its digits, an empty serial leaves the prefix alone, and an
        // empty prefix leaves the padded serial "00000123".
        QTest::newRow("proposals") << "888" << "1" << "【说明】导出文件的编号将从88800000001开始";
        QTest::newRow("nine digits") << "12" << "123456789" << "【说明】导出文件的编号将从12123456789开始";
        QTest::newRow("empty serial") << "7" << "" << "【说明】导出文件的编号将从7开始";
        QTest::newRow("empty prefix") << "" << "123" << "【说明】导出文件的编号将从00000123开始";
    }
    // Office 03 has nothing stored, so the boxes start with the proposals 888 and 1. The preview
    // label is read right after setText(), so it follows text changes without any button.
    void preview() {
        QFETCH(QString, prefix);
        QFETCH(QString, serial);
        QFETCH(QString, text);
        auto s = opened(QStringLiteral("03 北区"));
        s->Label2_Click(2);
        settings::ExportNumberingPanel& p = *s->Picture4;
        QCOMPARE(p.Text5[0]->text(), QStringLiteral("888"));  // nothing stored yet: the proposals
        QCOMPARE(p.Text5[1]->text(), QStringLiteral("1"));
        p.Text5[0]->setText(prefix);
        p.Text5[1]->setText(serial);
        QCOMPARE(p.Label1[11]->text(), text);
    }

    // Typed keys are filtered: in "0a1.0-23" the leading 0, the letters and the punctuation are
    // dropped, 1, 0 and 2 are kept, and 3 would be a fourth digit, giving "102". For the serial,
    // "00x7" leaves "7", and a 0 typed before the 7 is refused because it would lead.
    void keyFilter() {
        auto s = opened();
        s->Label2_Click(2);
        settings::ExportNumberingPanel& p = *s->Picture4;
        QCOMPARE(p.Text5[1]->text(), QStringLiteral("125"));
        p.Text5[0]->clear();
        QTest::keyClicks(p.Text5[0], "0a1.0-23");
        QCOMPARE(p.Text5[0]->text(), QStringLiteral("102"));  // no leading 0, no fourth digit
        p.Text5[1]->clear();
        QTest::keyClicks(p.Text5[1], "00x7");
        QCOMPARE(p.Text5[1]->text(), QStringLiteral("7"));
        QTest::keyClick(p.Text5[1], Qt::Key_Home);
        QTest::keyClicks(p.Text5[1], "0");
        QCOMPARE(p.Text5[1]->text(), QStringLiteral("7"));
    }

    // setText() bypasses the key filter, which lets these rows reach the save with texts typing
    // could not produce. 2147483647 is the largest 32-bit signed int, and "2147483648" is one past
    // it. The "new prefix, any serial" row shows that the lower bound of 125 holds only while the
    // stored prefix 888 is kept.
    void saveChecks_data() {
        QTest::addColumn<QString>("office");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("message");  // empty: stored
        QTest::newRow("empty") << "01 东区" << "" << "5" << "编号字和起始编号不能为空";
        QTest::newRow("prefix 0 after a deletion") << "01 东区" << "0" << "5" << "编号字必须是1到3位数字，且第一位不能为0";
        QTest::newRow("prefix pasted") << "01 东区" << "8a" << "5" << "编号字必须是1到3位数字，且第一位不能为0";
        QTest::newRow("serial 0") << "01 东区" << "888" << "0" << "起始编号必须是不以0开头的数字，且不能大于2147483647";
        QTest::newRow("serial leading 0") << "01 东区" << "889" << "0125" << "起始编号必须是不以0开头的数字，且不能大于2147483647";
        QTest::newRow("serial too large") << "01 东区" << "889" << "2147483648" << "起始编号必须是不以0开头的数字，且不能大于2147483647";
        QTest::newRow("prefix of another office") << "01 东区" << "7" << "1" << "[7]已经被其他项目使用，请设置另外的编号字";
        QTest::newRow("serial below the stored") << "01 东区" << "888" << "120" << "起始编号必须大于等于125";
        QTest::newRow("stored serial") << "01 东区" << "888" << "125" << "";
        QTest::newRow("new prefix, any serial") << "01 东区" << "889" << "1" << "";
        QTest::newRow("largest serial") << "01 东区" << "888" << "2147483647" << "";
        QTest::newRow("no stored prefix") << "03 北区" << "889" << "1" << "";
    }
    void saveChecks() {
        QFETCH(QString, office);
        QFETCH(QString, prefix);
        QFETCH(QString, serial);
        QFETCH(QString, message);
        auto s = opened(office);
        s->Label2_Click(2);
        settings::ExportNumberingPanel& p = *s->Picture4;
        // The office code is the entry's first space-separated word, for example "01" from "01
        // 东区".
        const QString code = office.section(u' ', 0, 0);
        // Both columns read apart: a driver may type a computed column by its first operand.
        const auto storedValue = [&code] {
            const auto row = data::selectFirst("SELECT 编号字, 起始编号 FROM 设置管理处 WHERE GYD_DH = ?", {code});
            const auto part = [&](int c) { return row->value(c).isNull() ? -1LL : row->value(c).toLongLong(); };
            return part(0) * 10000000000LL + part(1);
        };
        const qint64 before = storedValue();
        p.Text5[0]->setText(prefix);
        p.Text5[1]->setText(serial);
        // Only refused rows queue a message; a stored row is expected to show none.
        if (!message.isEmpty())
            host->expect(message);
        p.Command10_Click();
        const qint64 after = storedValue();
        // A stored save leaves exactly the typed numbers and closes the panel. A refusal leaves
        // the database as it was, keeps the panel open, and leaves the serial as typed.
        if (message.isEmpty()) {
            QCOMPARE(after, prefix.toLongLong() * 10000000000LL + serial.toLongLong());
            QVERIFY(p.isHidden());
        } else {
            QCOMPARE(after, before);
            QVERIFY(p.isVisible());
            QCOMPARE(p.Text5[1]->text(), serial);
        }
    }

    // --- directories -------------------------------------------------------------------------------

    void openReadsTheFile() {
        // The directories file is named after the office, lives in the database folder, and holds
        // GBK-encoded lines ending in CR LF, read in box order. A line absent from the file leaves
        // its box empty.
        QFile f(db->folder() + "/东区.Cfg");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(*core::gbk::encode(QStringLiteral("D:\\导出\r\nD:\\回写\r\n")));
        f.close();
        auto s = opened();
        s->Label2_Click(1);
        settings::InterfaceDirsPanel& p = *s->Picture2;
        QVERIFY(p.isVisible());
        QCOMPARE(p.Text2[0]->text(), QStringLiteral("D:\\导出"));
        QCOMPARE(p.Text2[1]->text(), QStringLiteral("D:\\回写"));
        QCOMPARE(p.Text2[2]->text(), QString());
    }

    void saveWritesFileAndFolders() {
        auto s = opened();
        s->Label2_Click(1);
        settings::InterfaceDirsPanel& p = *s->Picture2;
        // The write-back folder exists beforehand, while the export and manual export folders do
        // not; the save must create the missing ones.
        QDir(work->path()).mkdir("回写");
        // The trailing separator is stripped before storing, as the box check after the save
        // shows.
        p.Text2[0]->setText(path("导出") + QDir::separator());
        p.Text2[1]->setText(path("回写"));
        p.Text2[3]->setText(path("手动,1"));
        p.Command5_Click();
        // Four lines are written, each ending in CR LF; the empty third line is the backup box.
        const QString expected = path("导出") + "\r\n" + path("回写") + "\r\n\r\n" + path("手动,1") + "\r\n";
        QCOMPARE(fileBytes(db->folder() + "/东区.Cfg"), *core::gbk::encode(expected));
        QVERIFY(QFileInfo(path("导出")).isDir());
        QVERIFY(QFileInfo(path("手动,1")).isDir());
        QCOMPARE(p.Text2[0]->text(), path("导出"));  // the box shows what was stored
        QVERIFY(p.isHidden());
        // Opened again, the panel reads the lines back.
        s->Label2_Click(1);
        QCOMPARE(p.Text2[3]->text(), path("手动,1"));
    }

    void saveRefusesControlCharacters_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("caption");
        QTest::newRow("export directory") << 0 << "导出文件目录";
        QTest::newRow("manual export directory") << 3 << "手动导出目录";
    }
    // A pasted path holding CR LF is refused before anything is written or made: the file keeps its four
    // lines and no folder with a line break in its name appears.
    void saveRefusesControlCharacters() {
        QFETCH(int, box);
        QFETCH(QString, caption);
        auto s = opened();
        s->Label2_Click(1);
        settings::InterfaceDirsPanel& p = *s->Picture2;
        p.Text2[0]->setText(path("导出"));
        p.Text2[1]->setText(path("回写"));
        // A first good save makes the baseline file and folders that the refused save must leave
        // untouched.
        p.Command5_Click();
        const QByteArray before = fileBytes(db->folder() + "/东区.Cfg");
        const QStringList folders = QDir(work->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        s->Label2_Click(1);
        p.Text2[box]->setText(path("新") + "\r\n" + path("另"));
        // The message begins with the caption of the box holding the line break.
        host->expect(caption + QStringLiteral("中含有换行等控制字符，请重新输入或选择目录"));
        p.Command5_Click();
        QCOMPARE(fileBytes(db->folder() + "/东区.Cfg"), before);
        QCOMPARE(QDir(work->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), folders);
        QVERIFY(p.isVisible());
    }

    void saveRefusesOverlap_data() {
        QTest::addColumn<int>("box");
        QTest::newRow("write-back") << 1;
        QTest::newRow("manual export") << 3;
    }
    // Box 1 or 3 names the export folder plus a trailing separator. It still counts as the same
    // folder, and the refusal comes before any file or folder is made.
    void saveRefusesOverlap() {
        QFETCH(int, box);
        auto s = opened();
        s->Label2_Click(1);
        settings::InterfaceDirsPanel& p = *s->Picture2;
        p.Text2[0]->setText(path("导出"));
        p.Text2[box]->setText(path("导出") + QDir::separator());
        host->expect(kDistinct);
        p.Command5_Click();
        QVERIFY(!QFile::exists(db->folder() + "/东区.Cfg"));
        QVERIFY(!QFileInfo::exists(path("导出")));
        QVERIFY(p.isVisible());
    }

    // This office's name also yields "东区.Cfg", the file office 01 uses, so the save asks first. No
    // writes nothing and Yes writes.
    void saveChecksTheFileName() {
        testsupport::office({.code = "04", .name = "东区 二期"});
        auto s = opened(QStringLiteral("04 东区 二期"));
        s->Label2_Click(1);
        settings::InterfaceDirsPanel& p = *s->Picture2;
        p.Text2[0]->setText(path("导出"));
        const QString warning =
            QStringLiteral("管理处“01 东区”的接口配置文件也是“东区.Cfg”，保存后两个管理处将使用同一组目录。\r\n是否继续保存？");
        host->expect(warning, ui::Answer::No);
        p.Command5_Click();
        QVERIFY(!QFile::exists(db->folder() + "/东区.Cfg"));
        host->expect(warning, ui::Answer::Yes);
        p.Command5_Click();
        QVERIFY(QFile::exists(db->folder() + "/东区.Cfg"));

        // An entry with no name part cannot give a file name and is refused.
        auto nameless = opened(QStringLiteral("05"));
        nameless->Label2_Click(1);
        host->expect(QStringLiteral("管理处名称为空，无法保存接口文件目录设置"));
        nameless->Picture2->Command5_Click();
        auto slashed = opened(QStringLiteral("06 ../上级"));
        slashed->Label2_Click(1);
        host->expect(QStringLiteral("管理处名称“../上级”含有文件名不能使用的字符，无法保存接口文件目录设置"));
        slashed->Picture2->Command5_Click();
        // Only the one file exists, so neither refused save wrote anything.
        QCOMPARE(QDir(db->folder()).entryList({"*.Cfg"}), QStringList{"东区.Cfg"});
    }

    void pickerAcceptsDistinctFolders() {
        auto s = opened();
        s->Label2_Click(1);
        settings::InterfaceDirsPanel& p = *s->Picture2;
        settings::FolderPicker& picker = *p.picker();
        // The argument is the box index; 2 opens the picker for the backup box, and its caption
        // label names that box.
        p.Command6_Click(2);
        QVERIFY(picker.isVisible());
        QCOMPARE(picker.Label1_7->text(), QStringLiteral("备份文件目录"));
        // Two empty texts are equal.
        host->expect(kDistinct);
        picker.Command7_Click();
        QVERIFY(picker.isVisible());
        // Setting the list's path fills the picker's text with its native form.
        picker.Dir1->setPath(work->path());
        QCOMPARE(picker.Text3->text(), QDir::toNativeSeparators(work->path()));
        // Accepting copies the picker's text into the box it was opened for and hides the picker.
        picker.Command7_Click();
        QCOMPARE(p.Text2[2]->text(), QDir::toNativeSeparators(work->path()));
        QVERIFY(picker.isHidden());
        // The manual export box is not compared here; the save compares it.
        p.Command6_Click(3);
        picker.Command7_Click();
        QCOMPARE(p.Text2[3]->text(), QDir::toNativeSeparators(work->path()));
        // "…" of a box with a directory opens the lists on it; a second "…" closes the picker.
        p.Command6_Click(2);
        QCOMPARE(picker.Dir1->Path(), QDir::toNativeSeparators(work->path()));
        p.Command6_Click(2);
        QVERIFY(picker.isHidden());
    }

    void pickerNewFolderAndRename() {
        // With both names taken, the new folder gets the first free suffix, 2.
        QDir(work->path()).mkdir("新建文件夹");
        QDir(work->path()).mkdir("新建文件夹1");
        auto s = opened();
        s->Label2_Click(1);
        settings::FolderPicker& picker = *s->Picture2->picker();
        s->Picture2->Command6_Click(0);
        picker.Dir1->setPath(work->path());
        // Creating the folder also opens the rename box on it with the whole name selected, and
        // moves the list's current item to it.
        picker.Command9_Click();
        QVERIFY(QFileInfo(path("新建文件夹2")).isDir());
        QVERIFY(picker.Text4->isVisible());
        QCOMPARE(picker.Text4->text(), QStringLiteral("新建文件夹2"));
        QCOMPARE(picker.Text4->selectedText(), QStringLiteral("新建文件夹2"));
        QCOMPARE(ui::DirList::pathOf(picker.Dir1->currentItem()), path("新建文件夹2"));
        // A name already taken is refused and the box stays for another.
        picker.Text4->setText("新建文件夹1");
        host->expect(QStringLiteral("无法将文件夹重命名为“新建文件夹1”，请换一个名称"));
        QTest::keyClick(picker.Text4, Qt::Key_Return);
        QVERIFY(picker.Text4->isVisible());
        // Return renames the folder on disk, hides the box, and moves the current item to the new
        // name.
        picker.Text4->setText("接口");
        QTest::keyClick(picker.Text4, Qt::Key_Return);
        QVERIFY(picker.Text4->isHidden());
        QVERIFY(QFileInfo(path("接口")).isDir());
        QVERIFY(!QFileInfo::exists(path("新建文件夹2")));
        QCOMPARE(ui::DirList::pathOf(picker.Dir1->currentItem()), path("接口"));
    }
};

// The class is declared in this source file, so its moc output is included here for the Q_OBJECT
// machinery.
QTEST_MAIN(tst_interface_panels)
#include "tst_interface_panels.moc"
