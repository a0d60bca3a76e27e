// The interface-file invoicing screen driven as an opener and an operator would: the default receipt
// type and the goods-code version, locating a number, earlier free numbers, spoiled marking, finishing
// with the rows written, the manual export, and the automatic export with the tax-disk software simulator
// running beside the screen on a thread of its own.

#include "core/clock.h"
#include "core/gbk.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/interface_file_screen.h"
#include "invoicing/invoicing_screen.h"
#include "platform/program_dir.h"
#include "settings/office_config_file.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "tax_disk_sim/tax_disk_sim.h"
#include "ui/flex_grid.h"
#include "ui/tag.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::queryInt;
using namespace std::chrono_literals;

namespace {

const QString kOffice = QStringLiteral("01 翠湖花园");
const QString kType = QStringLiteral("02 增值税普通发票");
// The question the screen asks when a VAT type is picked in Combo1. It is compared verbatim,
// including its \r\n breaks.
const QString kSaveType = QStringLiteral("您选择了【02 增值税普通发票】这个票据类型，\r\n为增票的票据类型，是否要保存这个选择？\r\n"
                                         "(保存这个选择后，以后每次进入这个窗体时就不必选择了)\r\n\r\n[是] 保存     [否] 不保存");
const QString kCheckBook = QStringLiteral("请核对票据入库单编号");
const QString kLocateFailed = QStringLiteral("票据定位失败，请核对票据的编号是否正确");
const QString kNoAnswer = QStringLiteral("税控盘软件无反应，请确定开票软件是否正常\r\n\r\n是否要继续打印？");
const QString kToManual = QStringLiteral("是否要转成手动导出模式？");
// The export document number that seed() leads to: the office prefix 101 followed by start number
// 7 padded to eight digits gives 101 + 00000007. Tests expect start number 8 only after finishing.
const QString kDocumentNo = QStringLiteral("10100000007");

// Files written by the screen are GBK bytes, so they are decoded before comparing. A file that
// cannot be opened reads as empty, the same as an empty file.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? core::gbk::decode(f.readAll()) : QString();
}

// QVERIFY here returns from this helper only. The failure is still recorded, but the calling test
// goes on.
void writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing row and a NULL reason both give an empty string. Callers read empty as "not marked
// spoiled".
QString voidReason(qint64 id) {
    const auto r = data::selectFirst("SELECT 作废原因 FROM 票据 WHERE ID = ?", {qlonglong(id)});
    return r ? r->value(0).toString() : QString();
}

} // namespace

// Needed so that the injection can be a QTest data column in the automatic-export tests.
Q_DECLARE_METATYPE(taxdisk::Injection)

class InterfaceFileScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;
    // Answers the screen's message boxes. Each expected message is queued with expect() before the
    // call that shows it, and cleanup() fails the test if the queue and the shown messages differ.
    std::unique_ptr<testsupport::ScriptedHost> host;
    std::unique_ptr<QTemporaryDir> exchange;
    std::unique_ptr<frm增值税发票打印> screen;
    // The screen writes its finishing result into this object's tag as "book,number,id"; result()
    // reads it back.
    QObject resultControl;
    // For each book, ids[k] is the row of number firstNo + k. For example, pp1.ids[4] is 00000005,
    // and pp2.ids[0] is also 00000005.
    testsupport::ReceiptBook pp1, pp2, pp3;

    QString dir(const QString& name) const { return exchange->filePath(name); }

    // Office 01 翠湖花园 with export numbering 101/7, its directory file naming four directories of a
    // temporary folder; VAT type 02 (and plain type 01); department 0101 holds books PP01 (numbers 1-10)
    // and PP02 (numbers 5-6) and shares book PP03 (numbers 1-3, all issued) of department 0201.
    void seed() {
        using namespace testsupport;
        // Prefix 101 and start number 7 give the document number 10100000007 for every export in
        // these tests.
        office({.code = "01", .name = "翠湖花园", .noPrefix = 101, .startNo = 7});
        receiptType({.code = "01", .name = "收据"});
        receiptType({.code = "02", .name = "增值税普通发票", .category = "发票"});
        pp1 = receiptBook({.stockInNo = "PP01", .typeCode = "02", .firstNo = 1, .count = 10});
        pp2 = receiptBook({.stockInNo = "PP02", .typeCode = "02", .firstNo = 5, .count = 2});
        pp3 = receiptBook({.stockInNo = "PP03", .typeCode = "02", .dept = "0201", .firstNo = 1, .count = 3});
        // Every PP03 number counts as issued, yet PP03 must still be listed among the books.
        data::execute("UPDATE 票据 SET 开票日期 = '2025-01-01' WHERE 入库单编号 = 'PP03'");
        // Lets department 0101, the login department set in init(), use PP03 of department 0201.
        data::execute("INSERT INTO 票据共用设置 (领用部门编号, 共用部门编号) VALUES ('0201', '0101')");
        // A type-01 book. It must never appear in Combo2, which lists type-02 books only.
        receiptBook({.stockInNo = "SJ01", .typeCode = "01"});
        for (const char* d : {"export", "writeback", "backup", "manual"})
            QVERIFY(QDir(exchange->path()).mkpath(QString::fromLatin1(d)));
        // An empty return means the directory file was written. The order is export, write-back,
        // backup, manual, and the tests that rewrite it keep that order.
        QCOMPARE(settings::WriteInterfaceDirectories(
                     kOffice, {dir("export"), dir("writeback"), dir("backup"), dir("manual")}),
                 QString());
    }

    // Opens the screen as an opener does: purpose word, buyer, one penalty line, result control.
    void open(bool chooseType = true) {
        screen = std::make_unique<frm增值税发票打印>();
        // The purpose word is what makes finishing write a result into resultControl; finishes()
        // swaps it for another tag.
        ui::setTag(*screen, invoicing::kPenaltyInvoicePurpose);
        // The office name selects both the directory file and the numbering row (起始编号 of 01) that
        // the exports use.
        screen->MSFlexGrid2Tag = kOffice;
        screen->ResultControl = &resultControl;
        ui::setTag(resultControl, QString());
        // Buyer fields go into rows 1 to 5 of column 1 of MSFlexGrid2. The gbk case later puts a
        // character outside GBK into row 1.
        const QStringList buyer = {"星辰科技有限公司", "91310115MA1K3XYZ1A", "星河商务中心A座101", "招商银行 1219", "押金违约金 00000007"};
        for (int r = 1; r <= 5; ++r)
            screen->MSFlexGrid2->setTextMatrix(r, 1, buyer[r - 1]);
        // One header row plus one item row. Tests that call setRows(3) add a blank row after it.
        screen->MSFlexGrid1->setRows(2);
        // Nine columns. Column 8 is the goods code that the "code" case clears.
        const QStringList line = {"违约金", "", "项", "1", "200", "200", "0.06", "11.32", "3040802990000000000"};
        for (int c = 0; c < 9; ++c)
            screen->MSFlexGrid1->setTextMatrix(1, c, line[c]);
        // A long wait, so the simulator thread's answer arrives within it. The timeout tests
        // shorten it to 400 ms.
        screen->setResultWait(5000ms, 20ms);
        screen->show();
        // Passing false lets a test see the screen before any type is chosen, or choose the type
        // with a different answer.
        if (chooseType)
            chooseVatType(ui::Answer::No);
    }

    void chooseVatType(ui::Answer save) {
        // The question is shown inside Combo1_Click, so the answer must be queued before the
        // click.
        host->expect(kSaveType, save);
        screen->Combo1->setCurrentIndex(screen->Combo1->findText(kType));
        screen->Combo1_Click();
    }

    QStringList items(QComboBox* c) const {
        QStringList t;
        for (int i = 0; i < c->count(); ++i)
            t << c->itemText(i);
        return t;
    }
    QStringList items(QListWidget* l) const {
        QStringList t;
        for (int i = 0; i < l->count(); ++i)
            t << l->item(i)->text();
        return t;
    }

    // Pressing Enter runs the locate, and the message comes during it, so it is expected first.
    void locate(const QString& number, const QString& message) {
        screen->Text1->setText(number);
        host->expect(message);
        screen->Text1_KeyPress(Qt::Key_Return);
    }

    // The numbering row of office 01. It reads 7 until a finishing advances it to 8.
    int startNo() const { return queryInt("SELECT 起始编号 FROM 设置管理处 WHERE GYD_DH = '01'"); }
    QString result() const { return ui::tagOf(resultControl); }
    bool closed() const { return !screen->isVisible(); }

private slots:
    // Runs before each test function and each data row, so every case starts with a fresh
    // database, message queue and exchange folder.
    void init() {
        db = std::make_unique<testsupport::TestDb>();
        host = std::make_unique<testsupport::ScriptedHost>();
        exchange = std::make_unique<QTemporaryDir>();
        // Department 0101 is the one holding PP01 and PP02 and sharing PP03.
        data::login().assign({"tester", "王晓明", "0101", "财务部"});
        seed();
    }
    void cleanup() {
        // Fails the case when a queued message was never shown or an unexpected one appeared. The
        // screen is then destroyed before the host and database.
        QVERIFY2(host->clean(), qPrintable(host->report()));
        screen.reset();
        host.reset();
        db.reset();
    }

    void defaultTypeAndVersion();
    void staleDefaultType();
    void listsEveryBookInUse();
    void locates_data();
    void locates();
    void locateWithoutBooks();
    void secondLocateSearchesNarrowedBooks();
    void anotherBookWithoutTheNumberClearsTheId();
    void marksSpoiledNumbers();
    void spoiledMarkingSkipsNumbersTakenMeanwhile();
    void finishes_data();
    void finishes();
    void finishingNeverMovesTheNumberingBack_data();
    void finishingNeverMovesTheNumberingBack();
    void finishingChecksBookNumberAndId();
    void finishingRefusesWithoutBookOrNumber();
    void manualExport();
    void manualExportStops_data();
    void manualExportStops();
    void manualExportFailedAndRetried();
    void automaticExportLocatesThePrintedNumber();
    void automaticExportFails_data();
    void automaticExportFails();
    void automaticExportTimesOut_data();
    void automaticExportTimesOut();
    void automaticExportIgnoresEarlierStrayText();
    void automaticExportDirectoryChecks_data();
    void automaticExportDirectoryChecks();
    void resultFileOfAnotherExportIsRefused_data();
    void resultFileOfAnotherExportIsRefused();
    void typeListFailureIsReported();
};

void InterfaceFileScreenTest::defaultTypeAndVersion() {
    // No saved type yet, so nothing is selected. Type 01 is not offered, and the goods-code
    // version falls back to 10.0.
    open(false);
    QCOMPARE(screen->Combo1->currentIndex(), -1);
    QCOMPARE(items(screen->Combo1), QStringList{kType});
    QCOMPARE(screen->Text2->text(), QStringLiteral("10.0"));
    // Answering Yes saves the type to ZPDYPJLX.INI as one CRLF-terminated line.
    chooseVatType(ui::Answer::Yes);
    QCOMPARE(readAll(platform::programFile("ZPDYPJLX.INI")), kType + "\r\n");
    QCOMPARE(screen->Label1Tag0, kType);

    // A version of blanks only is refused with a message, and no version file is written.
    screen->Text2->setText("  ");
    host->expect("请输入商品编码版本号");
    screen->Command8_Click();
    QVERIFY(!QFile::exists(platform::programFile("商品编码版本号.BBH")));
    // The trailing space is saved and read back as typed; it is not trimmed.
    screen->Text2->setText("33.0 ");
    screen->Command8_Click();
    QCOMPARE(readAll(platform::programFile("商品编码版本号.BBH")), QStringLiteral("33.0 \r\n"));

    // Opened again: the saved type is chosen without a question, its books listed; the version read back.
    open(false);
    QCOMPARE(screen->Combo1->currentText(), kType);
    QCOMPARE(items(screen->Combo2), (QStringList{"PP01", "PP02", "PP03"}));
    QCOMPARE(screen->Text2->text(), QStringLiteral("33.0 "));
}

void InterfaceFileScreenTest::staleDefaultType() {
    // A saved type that the type list does not contain.
    writeText(platform::programFile("ZPDYPJLX.INI"), "09 \xd4\xf6\xd6\xb5\xcb\xb0\r\n");  // 09 增值税
    open(false);
    // The stale type selects nothing, so no books are listed.
    QCOMPARE(screen->Combo1->currentIndex(), -1);
    QCOMPARE(screen->Combo2->count(), 0);
    chooseVatType(ui::Answer::No);  // the question comes at the first choice
    // Answering No leaves the saved text as it was, and it still shows in Label1Tag0.
    QCOMPARE(screen->Label1Tag0, QStringLiteral("09 增值税"));
}

void InterfaceFileScreenTest::listsEveryBookInUse() {
    // A book whose numbers are all issued is still listed: the printed number is looked for among them.
    open();
    QCOMPARE(items(screen->Combo2), (QStringList{"PP01", "PP02", "PP03"}));
    // All books are listed, but none is chosen until a number is located.
    QCOMPARE(screen->Combo2->currentIndex(), -1);
}

void InterfaceFileScreenTest::locates_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("books");
    QTest::addColumn<QStringList>("earlier");
    // Number n of PP01 is pp1.ids[n-1]. For example, 00000004 is index 3.
    QTest::addColumn<int>("idIndex");  // into PP01's ids; -1: none
    QTest::newRow("first number") << "00000001" << QStringList{"PP01"} << QStringList{} << 0;
    QTest::newRow("earlier numbers listed") << "00000004" << QStringList{"PP01"}
                                            << QStringList{"00000001", "00000002", "00000003"} << 3;
    // 00000005 is free in PP01 (1-10) and in PP02 (5-6), so both are listed and PP01 comes first.
    // The earlier free numbers are PP01's 1 to 4, and the ID is pp1.ids[4]. PP03 is absent because
    // none of its numbers is free.
    QTest::newRow("free in two books") << "00000005" << QStringList{"PP01", "PP02"}
                                       << QStringList{"00000001", "00000002", "00000003", "00000004"} << 4;
}

void InterfaceFileScreenTest::locates() {
    QFETCH(QString, number);
    QFETCH(QStringList, books);
    QFETCH(QStringList, earlier);
    QFETCH(int, idIndex);
    open();
    locate(number, kCheckBook);
    QCOMPARE(items(screen->Combo2), books);
    // The first book found is chosen, and the earlier numbers and ID come from it.
    QCOMPARE(screen->Combo2->currentIndex(), 0);
    QCOMPARE(items(screen->List1), earlier);
    // The spoil button is available only when there are earlier free numbers to mark.
    QCOMPARE(screen->Command4->isEnabled(), !earlier.isEmpty());
    // Text1Tag carries the 票据 row ID that finishing reports.
    QCOMPARE(screen->Text1Tag, QString::number(pp1.ids[idIndex]));
    QVERIFY(screen->Command2->isEnabled());

    // A number that is not free anywhere lists every book again and takes finishing away.
    locate("00000099", kLocateFailed);
    QCOMPARE(items(screen->Combo2), (QStringList{"PP01", "PP02", "PP03"}));
    QVERIFY(!screen->Command2->isEnabled());
}

void InterfaceFileScreenTest::locateWithoutBooks() {
    // With a return date on every issue row, no book of the type is in use.
    data::execute("UPDATE 票据领用清单 SET 归还日期 = '2025-01-01'");
    open();
    locate("00000001", QStringLiteral("没有领用过 02 增值税普通发票 票据"));
    QVERIFY(!screen->Command2->isEnabled());
}

void InterfaceFileScreenTest::secondLocateSearchesNarrowedBooks() {
    open();
    // Each locate leaves only the books holding the number in Combo2, and the next locate searches
    // those. Here 5 keeps PP01 and PP02, 6 keeps both, and 3 keeps only PP01. A later 6 therefore
    // no longer finds PP02. A failed locate, as in locates(), lists every book again.
    locate("00000005", kCheckBook);
    locate("00000006", kCheckBook);
    QCOMPARE(items(screen->Combo2), (QStringList{"PP01", "PP02"}));
    locate("00000003", kCheckBook);
    QCOMPARE(items(screen->Combo2), QStringList{"PP01"});
    locate("00000006", kCheckBook);  // PP02 no longer searched
    QCOMPARE(items(screen->Combo2), QStringList{"PP01"});
}

void InterfaceFileScreenTest::anotherBookWithoutTheNumberClearsTheId() {
    open();
    locate("00000005", kCheckBook);
    QCOMPARE(screen->Text1Tag, QString::number(pp1.ids[4]));
    screen->Combo2->setCurrentIndex(1);  // PP02 holds 00000005 too
    // Choosing another book looks the typed number up again in that book.
    screen->Combo2_Click();
    QCOMPARE(screen->Text1Tag, QString::number(pp2.ids[0]));
    // 00000005 is PP02's first number, so no earlier numbers remain.
    QCOMPARE(items(screen->List1), QStringList{});

    // A number not free in the chosen book: its earlier numbers stay spoilable, no ID stands beside it.
    screen->Text1->setText("00000007");
    // 00000007 is outside PP02's 5-6. Every free PP02 number lies below it, so all of them are
    // listed, and no ID is found.
    screen->Combo2_Click();
    QCOMPARE(items(screen->List1), (QStringList{"00000005", "00000006"}));
    QCOMPARE(screen->Text1Tag, QString());
    QVERIFY(screen->Command4->isEnabled());
}

void InterfaceFileScreenTest::marksSpoiledNumbers() {
    // Fixes the time the screen stamps as the spoil date.
    core::FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 30)));
    open();
    locate("00000004", kCheckBook);
    // Clicking with nothing selected only shows a message.
    host->expect("您没有选择任何要标志为作废的票据");
    screen->Command4_Click();
    // Selects 00000001 and 00000003, leaving 00000002 unselected between them.
    screen->List1->item(0)->setSelected(true);
    screen->List1->item(2)->setSelected(true);
    host->expect("作废处理完成");
    screen->Command4_Click();
    // Marked numbers leave the list. The unmarked one stays and keeps its reason empty.
    QCOMPARE(items(screen->List1), QStringList{"00000002"});
    const auto row = data::selectFirst("SELECT 作废日期, 作废原因, 作废人 FROM 票据 WHERE ID = ?", {qlonglong(pp1.ids[0])});
    QCOMPARE(row->value(0).toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(9, 30)));
    QCOMPARE(row->value(1).toString(), QStringLiteral("打印错误"));
    QCOMPARE(row->value(2).toString(), QStringLiteral("tester"));
    QCOMPARE(voidReason(pp1.ids[2]), QStringLiteral("打印错误"));
    QCOMPARE(voidReason(pp1.ids[1]), QString());
    // The located number's ID is untouched by marking earlier numbers.
    QCOMPARE(screen->Text1Tag, QString::number(pp1.ids[3]));
}

void InterfaceFileScreenTest::spoiledMarkingSkipsNumbersTakenMeanwhile() {
    open();
    locate("00000004", kCheckBook);
    for (int i = 0; i < 3; ++i)
        screen->List1->item(i)->setSelected(true);
    // Another operator issued 00000002 after the list was shown.
    data::execute("UPDATE 票据 SET 开票日期 = '2026-03-01', 付款人 = '别人' WHERE ID = ?", {qlonglong(pp1.ids[1])});
    // The skipped numbers are named in the same completion message, after a line break.
    host->expect(QStringLiteral("作废处理完成\r\n以下票据已被使用，未作废：00000002"));
    screen->Command4_Click();
    QCOMPARE(voidReason(pp1.ids[0]), QStringLiteral("打印错误"));
    QCOMPARE(voidReason(pp1.ids[1]), QString());
    // The other operator's issue is kept: no spoil date is set on it.
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = ? AND 付款人 = '别人' AND 作废日期 IS NULL", {qlonglong(pp1.ids[1])}), 1);
    QCOMPARE(voidReason(pp1.ids[2]), QStringLiteral("打印错误"));
    // The taken number leaves the list too, since it is no longer free.
    QCOMPARE(items(screen->List1), QStringList{});
}

void InterfaceFileScreenTest::finishes_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("withResult");
    QTest::newRow("purpose word") << invoicing::kPenaltyInvoicePurpose << true;
    QTest::newRow("other tag") << QStringLiteral("押金收款") << false;
}

void InterfaceFileScreenTest::finishes() {
    QFETCH(QString, tag);
    QFETCH(bool, withResult);
    open();
    // After the manual export, Command6 asks for the number because Text1 is still empty.
    host->expect("请输入票据编号");
    screen->Command5_Click();
    screen->Command6_Click();
    locate("00000003", kCheckBook);
    // The tag is read when finishing, not when opening. A tag other than the purpose word finishes
    // without writing a result.
    ui::setTag(*screen, tag);
    screen->Command2_Click();
    QCOMPARE(result(), withResult ? QStringLiteral("PP01,00000003,%1").arg(pp1.ids[2]) : QString());
    // The export used 101/7, so finishing moves the start number to 8 and closes the screen.
    QCOMPARE(startNo(), 8);
    QVERIFY(closed());
}

void InterfaceFileScreenTest::finishingNeverMovesTheNumberingBack_data() {
    QTest::addColumn<QString>("meanwhile");  // done to office 01 between the export (101/7) and finishing
    QTest::addColumn<QString>("numbering");  // 编号字/起始编号 after finishing
    // Start 7 was used by the export, so finishing moves it to 8.
    QTest::newRow("nothing") << "" << "101/8";
    // The raised number 50 is already past 7, so it stays.
    QTest::newRow("start number raised") << "UPDATE 设置管理处 SET 起始编号 = 50" << "101/50";
    // Already at 8, the number is not moved on to 9.
    QTest::newRow("another screen finished first") << "UPDATE 设置管理处 SET 起始编号 = 8" << "101/8";
    // With another prefix, the row is left as set.
    QTest::newRow("prefix changed") << "UPDATE 设置管理处 SET 编号字 = 102, 起始编号 = 1" << "102/1";
    // Removing the row leaves nothing to update. A message is shown, and the select finds no row.
    QTest::newRow("office removed") << "DELETE FROM 设置管理处" << "";
}

// Finishing moves the numbering past the number the export used, and never back below what someone set
// or used meanwhile.
void InterfaceFileScreenTest::finishingNeverMovesTheNumberingBack() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, numbering);
    open();
    host->expect("请输入票据编号");
    screen->Command5_Click();
    screen->Command6_Click();
    locate("00000003", kCheckBook);
    // The change is made after the export has taken 101/7 and before finishing reads the row.
    if (!meanwhile.isEmpty())
        data::execute(meanwhile);
    // Only the removed-office row shows a message.
    if (numbering.isEmpty())
        host->expect(QStringLiteral("未找到管理处“01”，导出文件编号未能更新"));
    screen->Command2_Click();
    QVERIFY(closed());
    // The result is written even when the numbering could not be updated.
    QCOMPARE(result(), QStringLiteral("PP01,00000003,%1").arg(pp1.ids[2]));
    const auto row = data::selectFirst("SELECT 编号字, 起始编号 FROM 设置管理处 WHERE GYD_DH = '01'");
    QCOMPARE(row ? row->value(0).toString() + u'/' + row->value(1).toString() : QString(), numbering);
}

void InterfaceFileScreenTest::finishingChecksBookNumberAndId() {
    open();
    host->expect("请输入票据编号");
    screen->Command5_Click();
    screen->Command6_Click();
    locate("00000005", kCheckBook);
    // The number typed again after the locate, without Enter: the ID is looked up for it.
    screen->Text1->setText("00000006");
    QVERIFY(screen->isVisible());
    // 00000006 is issued elsewhere between typing it and finishing. The check at finishing must
    // therefore look at the row again.
    data::execute("UPDATE 票据 SET 开票日期 = '2026-03-01' WHERE ID = ?", {qlonglong(pp1.ids[5])});
    host->expect(QStringLiteral("票据入库单【PP01】中没有可用的票据编号【00000006】，请重新定位票据"));
    screen->Command2_Click();
    // A refused finish writes no result, leaves the numbering at 7 and keeps the screen open.
    QCOMPARE(result(), QString());
    QCOMPARE(startNo(), 7);
    QVERIFY(!closed());

    // Typed without Enter, 00000008 is still looked up at finishing, giving pp1.ids[7].
    screen->Text1->setText("00000008");
    screen->Command2_Click();
    QCOMPARE(result(), QStringLiteral("PP01,00000008,%1").arg(pp1.ids[7]));
    QCOMPARE(startNo(), 8);
}

void InterfaceFileScreenTest::finishingRefusesWithoutBookOrNumber() {
    open();
    host->expect("请输入票据编号");
    screen->Command5_Click();
    screen->Command6_Click();
    host->expect("请选择票据入库单!");
    screen->Command2_Click();
    // The refusal is an information box with the system-notice title.
    QCOMPARE(host->last().title, QStringLiteral("系统提示"));
    QCOMPARE(host->last().icon, ui::Icon::Information);
    screen->Combo2->setCurrentIndex(0);
    // A number of blanks only counts as no number.
    screen->Text1->setText(" ");
    host->expect("请输入票据编号!");
    screen->Command2_Click();
    QCOMPARE(startNo(), 7);
    QVERIFY(!closed());
}

void InterfaceFileScreenTest::manualExport() {
    open();
    // An earlier export file and two other entries: a text file and a directory whose name ends in
    // .XML.
    writeText(dir("manual/10100000006.XML"), "old");
    writeText(dir("manual/readme.txt"), "keep");
    QVERIFY(QDir(dir("manual")).mkdir("sub.XML"));
    screen->Command5_Click();
    // Its own exports only are cleared from the manual directory.
    QCOMPARE(QDir(dir("manual")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{kDocumentNo + ".XML", "readme.txt", "sub.XML"}));
    const QString text = readAll(dir("manual/" + kDocumentNo + ".XML"));
    // The XML uses CRLF between elements, and the buyer's name comes from row 1 of MSFlexGrid2.
    QVERIFY(text.contains("<Djh>10100000007</Djh>\r\n<Gfmc>星辰科技有限公司</Gfmc>\r\n"));
    // Spbmbbh carries the goods-code version shown in Text2, here the default 10.0.
    QVERIFY(text.contains("<Fhr>王晓明</Fhr>\r\n<Skr>王晓明</Skr>\r\n<Spbmbbh>10.0</Spbmbbh>"));
    QCOMPARE(screen->exportContext.DocumentNo, kDocumentNo);
    // The label shows the exported file with native separators.
    QCOMPARE(screen->Label1[3]->text(), "手动导入，导入文件：" + QDir::toNativeSeparators(dir("manual/" + kDocumentNo + ".XML")));
    QCOMPARE(screen->Label1[5]->text(), QStringLiteral("请定位票据"));
    QVERIFY(screen->Picture1->isVisible());
    QVERIFY(screen->Command6->isVisible() && screen->Command7->isVisible());
    QVERIFY(!screen->Label1[7]->isVisible());
    // While the panel waits for the printed number, the other exports and leaving the screen are
    // disabled.
    QVERIFY(!screen->Command2->isEnabled() && !screen->Command3->isEnabled() && !screen->Command5->isEnabled());
    host->expect("请输入票据编号");
    screen->Command6_Click();
    QVERIFY(screen->Command2->isEnabled());
    QCOMPARE(startNo(), 7);  // only finishing advances the numbering
}

void InterfaceFileScreenTest::manualExportStops_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("no type") << "type" << QStringLiteral("请选择票据类型！");
    QTest::newRow("no directory file") << "cfg"
                                       << QStringLiteral("未找到【%1】这个接口配置文件，暂时无法打印！\r\n按取消打印后，点击【开票项目设置】按钮，\r\n"
                                                         "然后在点击“开票项目设置”画面上的【接口文件目录设置】按钮进行设置！");
    QTest::newRow("no manual directory") << "manual-empty" << QStringLiteral("您未设置手动导入目录，暂时无法进行手动导入票据信息");
    QTest::newRow("relative manual directory")
        << "manual-relative" << QStringLiteral("您设置的手动导入目录“manual”不是完整的路径，暂时无法进行手动导入票据信息");
    QTest::newRow("no numbering") << "numbering" << QStringLiteral("未设置导出文件编号规则，请先设置规则。暂时无法导出文件");
    QTest::newRow("start number without prefix") << "start-null"
                                                  << QStringLiteral("未设置导出文件编号规则，请先设置规则。暂时无法导出文件");
    QTest::newRow("goods code") << "code"
                                << QStringLiteral("未设置【违约金】项目的商品编号，暂时无法打印\r\n按取消打印后，按[开票项目设置]按钮在开票项目设置中进行设置");
    QTest::newRow("text outside GBK") << "gbk" << QStringLiteral("名称中含有不能导出的字符“😀”，暂时无法导出文件");
}

void InterfaceFileScreenTest::manualExportStops() {
    QFETCH(QString, setup);
    QFETCH(QString, message);
    // Only the "type" case opens without choosing a type.
    open(setup != "type");
    if (setup == "cfg") {
        // The directory file is removed, and the message names its native path.
        QVERIFY(QFile::remove(settings::OfficeConfigFilePath(kOffice)));
        message = message.arg(QDir::toNativeSeparators(settings::OfficeConfigFilePath(kOffice)));
    } else if (setup == "manual-empty" || setup == "manual-relative") {
        // Rewrites the directory file with the manual directory empty or relative; the other three
        // stay absolute.
        settings::WriteInterfaceDirectories(kOffice, {dir("export"), dir("writeback"), dir("backup"),
                                                      setup == "manual-empty" ? QString() : QStringLiteral("manual")});
    } else if (setup == "numbering") {
        // Clearing only the prefix, or (next case) only the start number, is refused with the same
        // message.
        data::execute("UPDATE 设置管理处 SET 编号字 = NULL");
    } else if (setup == "start-null") {
        data::execute("UPDATE 设置管理处 SET 起始编号 = NULL");
    } else if (setup == "code") {
        screen->MSFlexGrid1->setRows(3);  // a row without item name passes, and is exported
        screen->MSFlexGrid1->setTextMatrix(1, 8, QString());
    } else if (setup == "gbk") {
        // A buyer name outside GBK. The message names the offending character.
        screen->MSFlexGrid2->setTextMatrix(1, 1, QStringLiteral("甲😀"));
    }
    host->expect(message);
    screen->Command5_Click();
    // After any refusal, nothing is written to the manual directory and the export and leave
    // buttons are back.
    QVERIFY(!screen->Picture1->isVisible());
    QVERIFY(screen->Command5->isEnabled() && screen->Command3->isEnabled());
    QCOMPARE(QDir(dir("manual")).entryList(QDir::Files), QStringList{});
}

void InterfaceFileScreenTest::manualExportFailedAndRetried() {
    open();
    screen->MSFlexGrid1->setRows(3);  // a blank row: not examined by hand, exported all the same
    screen->Command5_Click();
    // Two <Sph> elements, one for each item row including the blank one.
    QCOMPARE(readAll(dir("manual/" + kDocumentNo + ".XML")).count("<Sph>"), 2);
    // Command7 reports a failed print. Answering Yes retries: the panel goes and the three export
    // and leave buttons are enabled again.
    host->expect("是否继续尝试打印？", ui::Answer::Yes);
    screen->Command7_Click();
    QVERIFY(!screen->Picture1->isVisible());
    QVERIFY(screen->Command5->isEnabled() && screen->Command3->isEnabled() && screen->Command1->isEnabled());
    // A second export writes the same name again: the numbering has not moved.
    screen->Command5_Click();
    QCOMPARE(QDir(dir("manual")).entryList(QDir::Files), QStringList{kDocumentNo + ".XML"});
    // Answering No closes the screen without a result and leaves the numbering at 7.
    host->expect("是否继续尝试打印？", ui::Answer::No);
    screen->Command7_Click();
    QVERIFY(closed());
    QCOMPARE(result(), QString());
    QCOMPARE(startNo(), 7);
}

void InterfaceFileScreenTest::automaticExportLocatesThePrintedNumber() {
    // The simulator runs on its own thread, watches the export directory and reports number 6 for
    // the document it takes.
    taxdisk::Simulator sim({.dirs = {dir("export"), dir("writeback"), dir("backup")}, .nextNumber = 6, .poll = 20ms});
    sim.start();
    open();
    // A leftover result file of another document; only this document's result remains afterwards.
    writeText(dir("writeback/10100000001_开票结果.txt"), "old");
    host->expect(kCheckBook);
    // The automatic export waits for the result, then locates 00000006. 6 is free in PP01 and
    // PP02, so both are listed, and the ID is PP01's ids[5].
    screen->Command1_Click();
    QCOMPARE(screen->Text1->text(), QStringLiteral("00000006"));
    QCOMPARE(items(screen->Combo2), (QStringList{"PP01", "PP02"}));
    QCOMPARE(screen->Text1Tag, QString::number(pp1.ids[5]));
    QVERIFY(screen->Picture1->isVisible() && screen->Label1[7]->isVisible());
    QCOMPARE(screen->Label1[3]->text(), "自动导入，导入文件：" + QDir::toNativeSeparators(dir("export/" + kDocumentNo + ".XML")));
    QVERIFY(screen->Command2->isEnabled());
    QVERIFY(screen->Command3->isEnabled());  // the screen can always be left after the wait
    // The software took the export into its backup directory and answered for this document.
    QVERIFY(QFile::exists(dir("backup/" + kDocumentNo + ".XML")));
    QCOMPARE(QDir(dir("writeback")).entryList(QDir::Files), QStringList{kDocumentNo + "_开票结果.txt"});
    // Exactly one export was taken, and the simulator found no problem in it.
    QCOMPARE(sim.handled().size(), size_t(1));
    QCOMPARE(sim.handled().front().problem, QString());

    screen->Command2_Click();
    QCOMPARE(result(), QStringLiteral("PP01,00000006,%1").arg(pp1.ids[5]));
    QCOMPARE(startNo(), 8);
}

void InterfaceFileScreenTest::automaticExportFails_data() {
    QTest::addColumn<taxdisk::Injection>("injection");
    QTest::addColumn<QString>("message");
    // Whether the panel stays for a manual locate. It stays when a result file is missing, and
    // goes back on a failed batch.
    QTest::addColumn<bool>("panel");
    const QString missing = QStringLiteral("未找到%1文件");
    QTest::newRow("count 0") << taxdisk::Injection::CountZero << QStringLiteral("批量导出失败") << false;
    QTest::newRow("malformed line") << taxdisk::Injection::MalformedLine << QStringLiteral("批量导出失败") << false;
    QTest::newRow("result for another document") << taxdisk::Injection::OtherDjh << missing << true;
    QTest::newRow("stray text file") << taxdisk::Injection::StrayTxt << missing << true;
}

void InterfaceFileScreenTest::automaticExportFails() {
    QFETCH(taxdisk::Injection, injection);
    QFETCH(QString, message);
    QFETCH(bool, panel);
    taxdisk::Simulator sim({.dirs = {dir("export"), dir("writeback"), dir("backup")}, .nextNumber = 6, .poll = 20ms});
    sim.inject(injection);
    sim.start();
    open();
    // For the missing-file rows, the message names the native path of the result file expected for
    // this document.
    host->expect(panel ? message.arg(QDir::toNativeSeparators(dir("writeback/" + kDocumentNo + "_开票结果.txt"))) : message);
    screen->Command1_Click();
    QCOMPARE(screen->Picture1->isVisible(), panel);
    QVERIFY(screen->Command3->isEnabled());
    if (panel) {
        // Missing result: the operator types the number and locates it.
        QCOMPARE(screen->Label1[5]->text(), QStringLiteral("请手动定位票据编号"));
        QCOMPARE(screen->Text1->text(), QString());
        QVERIFY(!screen->Command2->isEnabled());
        locate("00000002", kCheckBook);
        QVERIFY(screen->Command2->isEnabled());
    } else {
        // After a failed batch, both exports can be started again.
        QVERIFY(screen->Command1->isEnabled() && screen->Command5->isEnabled());
        // Another try answers properly.
        host->expect(kCheckBook);
        screen->Command1_Click();
        QCOMPARE(screen->Text1->text(), QStringLiteral("00000006"));
    }
}

void InterfaceFileScreenTest::automaticExportTimesOut_data() {
    QTest::addColumn<taxdisk::Injection>("injection");
    QTest::addColumn<int>("goOn");       // answer to continuing: 0 No, 1 Yes then manual, 2 Yes then not
    QTest::newRow("no result, leave") << taxdisk::Injection::NoResult << 0;
    QTest::newRow("no result, manual") << taxdisk::Injection::NoResult << 1;
    QTest::newRow("late result, buttons back") << taxdisk::Injection::LateResult << 2;
}

void InterfaceFileScreenTest::automaticExportTimesOut() {
    QFETCH(taxdisk::Injection, injection);
    QFETCH(int, goOn);
    // lateDelay (3000 ms) is far beyond the 400 ms wait set below, so the late result arrives only
    // after the screen gave up.
    taxdisk::Simulator sim({.dirs = {dir("export"), dir("writeback"), dir("backup")}, .poll = 20ms, .lateDelay = 3000ms});
    sim.inject(injection);
    sim.start();
    open();
    screen->setResultWait(400ms, 20ms);
    // Answers are queued in the order the questions come: first whether to continue, then, after
    // Yes, whether to switch to manual.
    host->expect(kNoAnswer, goOn == 0 ? ui::Answer::No : ui::Answer::Yes);
    if (goOn == 1)
        host->expect(kToManual, ui::Answer::Yes);
    else if (goOn == 2)
        host->expect(kToManual, ui::Answer::No);
    screen->Command1_Click();
    // Only answering No to continuing closes the screen.
    QCOMPARE(closed(), goOn == 0);
    if (goOn == 1) {
        // Switching to manual writes the manual export and shows the panel's number entry.
        QVERIFY(QFile::exists(dir("manual/" + kDocumentNo + ".XML")));
        QVERIFY(screen->Command6->isVisible());
    }
    if (goOn == 2) {
        QVERIFY(screen->Command1->isEnabled() && screen->Command3->isEnabled() && screen->Command5->isEnabled());
        // The late answer arrives after the wait; the next export clears it before waiting again.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir("writeback/" + kDocumentNo + "_开票结果.txt")), 10000);
        host->expect(kNoAnswer, ui::Answer::No);
        // The second wait must also run out, so the check below sees only the clearing of the late
        // file.
        sim.inject(taxdisk::Injection::NoResult);
        screen->Command1_Click();
        QVERIFY(!QFile::exists(dir("writeback/" + kDocumentNo + "_开票结果.txt")));
    }
    // In every row, no result is written and the numbering stays at 7.
    QCOMPARE(result(), QString());
    QCOMPARE(startNo(), 7);
}

void InterfaceFileScreenTest::automaticExportIgnoresEarlierStrayText() {
    // A text file that was in the write-back directory before the export is no one's answer and is not
    // ours to delete: the wait goes on until the software answers.
    writeText(dir("writeback/说明.txt"), "keep");
    taxdisk::Simulator sim({.dirs = {dir("export"), dir("writeback"), dir("backup")}, .nextNumber = 2, .poll = 20ms});
    sim.start();
    open();
    host->expect(kCheckBook);
    screen->Command1_Click();
    QCOMPARE(screen->Text1->text(), QStringLiteral("00000002"));
    // The file is left in place, and the number still comes from the simulator's answer.
    QVERIFY(QFile::exists(dir("writeback/说明.txt")));
}

void InterfaceFileScreenTest::automaticExportDirectoryChecks_data() {
    QTest::addColumn<QString>("exportDir");
    QTest::addColumn<QString>("writeBackDir");
    QTest::addColumn<QString>("message");
    QTest::newRow("no export directory") << "" << "writeback" << QStringLiteral("您未设置导出文件目录，暂时无法进行自动导入票据信息");
    QTest::newRow("export directory gone") << "gone" << "writeback"
                                           << QStringLiteral("您设置的导出文件目录“%1”不存在，暂时无法进行自动导入票据信息");
    QTest::newRow("relative write-back directory")
        << "export" << "relative" << QStringLiteral("您设置的回写文件目录“writeback”不是完整的路径，暂时无法进行自动导入票据信息");
}

void InterfaceFileScreenTest::automaticExportDirectoryChecks() {
    QFETCH(QString, exportDir);
    QFETCH(QString, writeBackDir);
    QFETCH(QString, message);
    // An empty entry means no export directory is set. "gone" names a directory that is never
    // created.
    const QString exportPath = exportDir.isEmpty() ? QString() : dir(exportDir);
    // "relative" puts the bare name writeback into the directory file instead of a full path.
    const QString writeBack = writeBackDir == "relative" ? QStringLiteral("writeback") : dir(writeBackDir);
    settings::WriteInterfaceDirectories(kOffice, {exportPath, writeBack, dir("backup"), dir("manual")});
    open();
    // Only the "gone" message takes the configured path.
    host->expect(message.contains("%1") ? message.arg(exportPath) : message);
    screen->Command1_Click();
    QVERIFY(screen->Command3->isEnabled() && screen->Command5->isEnabled());
    // A failed directory check exports nothing.
    QCOMPARE(QDir(dir("export")).entryList(QDir::Files), QStringList{});
}

void InterfaceFileScreenTest::resultFileOfAnotherExportIsRefused_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("taken");  // the line's invoice number is located for this export
    QTest::newRow("this export's result") << "开票结果：" + kDocumentNo + "：1，031001900104，00000006" << true;
    // Blanks around the document number are tolerated.
    QTest::newRow("blanks around the number") << "开票结果： " + kDocumentNo + " ：1，031001900104，00000006" << true;
    QTest::newRow("another export printed") << QStringLiteral("开票结果：10100000006：1，031001900104，00000006") << false;
    QTest::newRow("another export failed") << QStringLiteral("开票结果：10100000008：0，031001900104，") << false;
}

// The result file carries this export's name, but its line answers for another document: its invoice
// number is not put on this receipt, and the operator locates the printed number by hand.
void InterfaceFileScreenTest::resultFileOfAnotherExportIsRefused() {
    QFETCH(QString, line);
    QFETCH(bool, taken);
    open();
    // The export context is set directly, without an export, so only the parsing of the result
    // file is exercised.
    screen->exportContext.WriteBackDir = dir("writeback");
    screen->exportContext.DocumentNo = kDocumentNo;
    const QString path = dir("writeback/" + kDocumentNo + "_开票结果.txt");
    // Written as GBK, the way readAll() expects the screen's files to be.
    writeText(path, *core::gbk::encode(line + "\r\n"));
    if (taken) {
        host->expect(kCheckBook);
    } else {
        // Takes the text between the first and second full-width colons, which is the document
        // number the line names. For example, it is 10100000006 in the third row and 10100000008
        // in the last.
        const QString named = line.section(QStringLiteral("："), 1, 1);
        host->expect(QStringLiteral("回写文件“%1”中的单据号为%2，与本次导出的单据号%3不符，不能采用其中的开票结果。\r\n"
                                    "请核对已打印的发票后手动定位票据编号")
                         .arg(QDir::toNativeSeparators(path), named, kDocumentNo));
    }
    // Parses the result file at path for kDocumentNo.
    screen->解析回写文件();
    QVERIFY(screen->Picture1->isVisible());
    QCOMPARE(screen->Text1->text(), taken ? QStringLiteral("00000006") : QString());
    QCOMPARE(screen->Text1Tag, taken ? QString::number(pp1.ids[5]) : QString());
    // Finishing is enabled only when the line's number was taken and located.
    QCOMPARE(screen->Command2->isEnabled(), taken);
    if (!taken)
        QCOMPARE(screen->Label1[5]->text(), QStringLiteral("请手动定位票据编号"));
}

// The receipt types cannot be read while the screen loads: the operator is told as for any other
// failure of this screen, and the screen opens without types, so that nothing can be exported.
void InterfaceFileScreenTest::typeListFailureIsReported() {
    // Every statement containing FROM 票据类型 fails with this driver text, and the screen reports it.
    testsupport::failStatementsWith(QStringLiteral("FROM 票据类型"), QStringLiteral("Unable to fetch row"));
    host->expect(QStringLiteral("错误描述：Unable to fetch row"));
    open(false);
    // The hook is removed once the screen is open, so the later statements run normally.
    data::setStatementHook({});
    QCOMPARE(screen->Combo1->count(), 0);
    QCOMPARE(screen->Combo1->currentIndex(), -1);
    // With no type to choose, the manual export stops at its first check, writes nothing and
    // leaves the numbering at 7.
    host->expect(QStringLiteral("请选择票据类型！"));
    screen->Command5_Click();
    QCOMPARE(QDir(dir("manual")).entryList(QDir::Files), QStringList{});
    QCOMPARE(startNo(), 7);
}

QTEST_MAIN(InterfaceFileScreenTest)
#include "tst_interface_file_screen.moc"
