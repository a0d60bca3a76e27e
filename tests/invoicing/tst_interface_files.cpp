// The files exchanged with the tax-disk software: the export file byte for byte, the number formats, the
// result line, the directory checks and what may be deleted; and the simulator's check of what we write.

#include "core/gbk.h"
#include "invoicing/interface_files.h"
#include "tax_disk_sim/tax_disk_sim.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace invoicing;

namespace {

// Every expected line in exportBytes is joined by this pair and a final one is appended, so the
// expected text has CR LF after each line, the closing </Kp> included, and no bare LF anywhere.
const QString kCrLf = QStringLiteral("\r\n");

// One item with every cell filled as plain, unformatted text. The export must pad "200" to
// "200.000000" in Dj and to "200.00" in Je, and pass "1" and "0.06" through unchanged. The eighth
// value, 11.32, appears in no expected block.
ExportItem penalty() {
    return {QStringLiteral("违约金"), {}, QStringLiteral("项"), QStringLiteral("1"), QStringLiteral("200"),
            QStringLiteral("200"), QStringLiteral("0.06"), QStringLiteral("11.32"),
            QStringLiteral("3040802990000000000")};
}

// Fills exactly the header fields that head() expects. The single user name comes out twice, as
// Fhr and Skr. The fifth buyer value comes out as Bz.
ExportInvoice invoiceWith(std::vector<ExportItem> items) {
    ExportInvoice i;
    i.documentNo = QStringLiteral("10100000001");
    i.buyer = {QStringLiteral("星辰科技有限公司"), QStringLiteral("91310115MA1K3XYZ1A"),
               QStringLiteral("上海市浦东新区 021-5555"), QStringLiteral("招商银行 1219"),
               QStringLiteral("押金违约金 00000007")};
    i.userName = QStringLiteral("王晓明");
    i.goodsCodeVersion = QStringLiteral("10.0");
    i.items = std::move(items);
    return i;
}

// Expected opening lines down to <Spxx>. The caller passes the buyer name already escaped. Zsl
// stays 1 and Hsbz and Sgbz stay 0 whatever the items are.
QStringList head(const QString& buyerName = QStringLiteral("星辰科技有限公司")) {
    return {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\" ?>"),
        QStringLiteral("<Kp>"),
        QStringLiteral("<Version>2.0</Version>"),
        QStringLiteral("<Fpxx>"),
        QStringLiteral("<Zsl>1</Zsl>"),
        QStringLiteral("<Fpsj>"),
        QStringLiteral("<Fp>"),
        QStringLiteral("<Djh>10100000001</Djh>"),
        QStringLiteral("<Gfmc>%1</Gfmc>").arg(buyerName),
        QStringLiteral("<Gfsh>91310115MA1K3XYZ1A</Gfsh>"),
        // Bank before address: the order the software reads, not the grid's.
        QStringLiteral("<Gfyhzh>招商银行 1219</Gfyhzh>"),
        QStringLiteral("<Gfdzdh>上海市浦东新区 021-5555</Gfdzdh>"),
        QStringLiteral("<Bz>押金违约金 00000007</Bz>"),
        QStringLiteral("<Fhr>王晓明</Fhr>"),
        QStringLiteral("<Skr>王晓明</Skr>"),
        QStringLiteral("<Spbmbbh>10.0</Spbmbbh>"),
        QStringLiteral("<Hsbz>0</Hsbz>"),
        QStringLiteral("<Sgbz>0</Sgbz>"),
        QStringLiteral("<Spxx>"),
    };
}

// One item block; `v`: Xh, Spmc, Ggxh, Jldw, Spbm, Dj, Sl, Je, Slv as they must appear.
QStringList block(const QStringList& v) {
    // Qyspbm, Syyhzcbz, Lslbz, Yhzcsm and Kce are fixed in every block, so only the nine entries
    // of v vary. v must hold at least nine entries, or the indexing runs past its end.
    return {QStringLiteral("<Sph>"),
            QStringLiteral("<Xh>%1</Xh>").arg(v[0]),
            QStringLiteral("<Spmc>%1</Spmc>").arg(v[1]),
            QStringLiteral("<Ggxh>%1</Ggxh>").arg(v[2]),
            QStringLiteral("<Jldw>%1</Jldw>").arg(v[3]),
            QStringLiteral("<Spbm>%1</Spbm>").arg(v[4]),
            QStringLiteral("<Qyspbm>01</Qyspbm>"),
            QStringLiteral("<Syyhzcbz>0</Syyhzcbz>"),
            QStringLiteral("<Lslbz></Lslbz>"),
            QStringLiteral("<Yhzcsm></Yhzcsm>"),
            QStringLiteral("<Dj>%1</Dj>").arg(v[5]),
            QStringLiteral("<Sl>%1</Sl>").arg(v[6]),
            QStringLiteral("<Je>%1</Je>").arg(v[7]),
            QStringLiteral("<Slv>%1</Slv>").arg(v[8]),
            QStringLiteral("<Kce></Kce>"),
            QStringLiteral("</Sph>")};
}

// Closes the tags that head() opened, in reverse order.
QStringList tail() {
    return {QStringLiteral("</Spxx>"), QStringLiteral("</Fp>"), QStringLiteral("</Fpsj>"), QStringLiteral("</Fpxx>"),
            QStringLiteral("</Kp>")};
}

// What penalty() must turn into at position xh. Ggxh is empty because the model cell is empty.
// Only the second and third numbers are reformatted, to six and two decimals.
QStringList penaltyBlock(int xh) {
    return block({QString::number(xh), QStringLiteral("违约金"), "", QStringLiteral("项"), "3040802990000000000",
                  "200.000000", "1", "200.00", "0.06"});
}

// QVERIFY inside a helper returns from the helper only. A failed open records the failure, but the
// calling test keeps running.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a std::vector<ExportItem> as a data column.
Q_DECLARE_METATYPE(std::vector<invoicing::ExportItem>)

class TestInterfaceFiles : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test function, and a slot named X_data supplies the rows
    // that X fetches.
    void exportBytes_data();
    void exportBytes();
    void exportIsGbkWithCrLf();
    void refusesTextOutsideGbk_data();
    void refusesTextOutsideGbk();
    void numericCells_data();
    void numericCells();
    void documentNumber_data();
    void documentNumber();
    void resultLine_data();
    void resultLine();
    void readsFirstLineAsGbk();
    void directoryChecks();
    void deletesOnlyExchangeFiles();
    void simulatorAcceptsOurExport();
    void simulatorRefuses_data();
    void simulatorRefuses();
};

// Each row gives the items, the raw buyer name and the expected item blocks; exportBytes adds the
// head and tail around them.
void TestInterfaceFiles::exportBytes_data() {
    QTest::addColumn<std::vector<ExportItem>>("items");
    QTest::addColumn<QString>("buyerName");
    QTest::addColumn<QStringList>("blocks");

    QTest::newRow("one line") << std::vector<ExportItem>{penalty()} << QStringLiteral("星辰科技有限公司")
                              << penaltyBlock(1);

    // Eight identical items: Xh is numbered 1 to 8 from the position in the vector, not from
    // anything in the item.
    std::vector<ExportItem> eight(8, penalty());
    QStringList eightBlocks;
    for (int i = 1; i <= 8; ++i)
        eightBlocks << penaltyBlock(i);
    QTest::newRow("eight lines") << eight << QStringLiteral("星辰科技有限公司") << eightBlocks;

    // Every row of the grid below the header is a line, an empty one too: its cells go out unchanged.
    QTest::newRow("blank rows") << std::vector<ExportItem>{penalty(), ExportItem{}, ExportItem{}}
                                << QStringLiteral("星辰科技有限公司")
                                << (penaltyBlock(1) + block({"2", "", "", "", "", "", "", "", ""}) +
                                    block({"3", "", "", "", "", "", "", "", ""}));

    // &, < and > in the name, the model and the buyer name must come out as entities. The Jldw,
    // Spbm and number cells of this block stay as in penaltyBlock.
    ExportItem marked = penalty();
    marked.name = QStringLiteral("A&B<违约>");
    marked.model = QStringLiteral("<型号>");
    QTest::newRow("escaping") << std::vector<ExportItem>{marked} << QStringLiteral("甲&乙<公司>")
                              << block({"1", "A&amp;B&lt;违约&gt;", "&lt;型号&gt;", QStringLiteral("项"),
                                        "3040802990000000000", "200.000000", "1", "200.00", "0.06"});

    // Only price and amount are reformatted: "12.5" becomes "12.500000" and "188.675" rounds half
    // up to "188.68". Quantity "2.50" and rate "0.060" go out exactly as typed.
    ExportItem formats = penalty();
    formats.price = QStringLiteral("12.5");
    formats.amount = QStringLiteral("188.675");
    formats.quantity = QStringLiteral("2.50");
    formats.rate = QStringLiteral("0.060");
    // A price with seven decimals rounds at the sixth, 188.6792455 → 188.679246. An amount of
    // -0.004 rounds to zero and loses its minus sign: "0.00".
    ExportItem rounding = penalty();
    rounding.price = QStringLiteral("188.6792455");
    rounding.amount = QStringLiteral("-0.004");
    // Text in a numeric cell goes out unchanged, and an empty amount stays an empty Je.
    ExportItem text = penalty();
    text.price = QStringLiteral("面议");
    text.amount = QString();
    QTest::newRow("number formats")
        << std::vector<ExportItem>{formats, rounding, text} << QStringLiteral("星辰科技有限公司")
        << (block({"1", QStringLiteral("违约金"), "", QStringLiteral("项"), "3040802990000000000", "12.500000", "2.50",
                   "188.68", "0.060"}) +
            block({"2", QStringLiteral("违约金"), "", QStringLiteral("项"), "3040802990000000000", "188.679246", "1",
                   "0.00", "0.06"}) +
            block({"3", QStringLiteral("违约金"), "", QStringLiteral("项"), "3040802990000000000", QStringLiteral("面议"),
                   "1", "", "0.06"}));
}

// Builds the whole expected text once and checks it twice: as text from ExportText, and as bytes
// from EncodeExport compared with the GBK encoding of that same text.
void TestInterfaceFiles::exportBytes() {
    QFETCH(std::vector<ExportItem>, items);
    QFETCH(QString, buyerName);
    QFETCH(QStringList, blocks);
    ExportInvoice invoice = invoiceWith(items);
    invoice.buyer.name = buyerName;
    QString escapedBuyer = buyerName;
    // & is replaced first. If it came later, the & inside the &lt; and &gt; just written would be
    // escaped a second time.
    escapedBuyer.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    const QString expected = (head(escapedBuyer) + blocks + tail()).join(kCrLf) + kCrLf;
    QCOMPARE(ExportText(invoice), expected);
    const EncodedExport encoded = EncodeExport(invoice);
    // An empty refusal is how EncodeExport reports that the text could be encoded.
    QVERIFY(encoded.refusal.isEmpty());
    // The expected text here holds only GBK characters, so the encoder yields a value.
    QCOMPARE(encoded.bytes, core::gbk::encode(expected).value());
}

// Checks the raw bytes directly: the declaration and first lines, the last two lines, and the
// Chinese item name as code page bytes.
void TestInterfaceFiles::exportIsGbkWithCrLf() {
    const QByteArray bytes = EncodeExport(invoiceWith({penalty()})).bytes;
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GBK\" ?>\r\n<Kp>\r\n<Version>2.0</Version>\r\n"));
    QVERIFY(bytes.endsWith("</Fpxx>\r\n</Kp>\r\n"));
    // Every LF in the file must belong to a CR LF pair. Equal counts mean there is no bare LF.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    // 违约金 in code page 936.
    QVERIFY(bytes.contains("<Spmc>\xce\xa5\xd4\xbc\xbd\xf0</Spmc>\r\n"));
}

// field picks what gets the bad text: 0 the buyer name, 1 the second item's model, 2 the remark.
// The message numbers item rows from 1, so items[1] is 第2行.
void TestInterfaceFiles::refusesTextOutsideGbk_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    QTest::newRow("buyer name") << 0 << QStringLiteral("名称中含有不能导出的字符“😀”，暂时无法导出文件");
    QTest::newRow("item model") << 1 << QStringLiteral("第2行规格型号中含有不能导出的字符“😀”，暂时无法导出文件");
    QTest::newRow("remark") << 2 << QStringLiteral("备注中含有不能导出的字符“😀”，暂时无法导出文件");
}

// Two items, so the refusal can name the second row. The message quotes only the offending emoji,
// not the whole cell value "甲😀".
void TestInterfaceFiles::refusesTextOutsideGbk() {
    QFETCH(int, field);
    QFETCH(QString, message);
    ExportInvoice invoice = invoiceWith({penalty(), penalty()});
    const QString bad = QStringLiteral("甲😀");
    if (field == 0)
        invoice.buyer.name = bad;
    else if (field == 1)
        invoice.items[1].model = bad;
    else
        invoice.buyer.remark = bad;
    const EncodedExport encoded = EncodeExport(invoice);
    QCOMPARE(encoded.refusal, message);
    // On refusal no bytes are produced at all, so nothing partial can be written to the export
    // file.
    QVERIFY(encoded.bytes.isEmpty());
}

// Rounding is half away from zero, also for negatives: -0.125 → -0.13. A carry ripples into the
// integer part: 99.995 → 100.00. Blanks around a number are dropped and a leading point is
// accepted. A cell that is not wholly a number, including empty, comes back unchanged.
void TestInterfaceFiles::numericCells_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << "200" << 6 << "200.000000";
    QTest::newRow("half up") << "0.125" << 2 << "0.13";
    QTest::newRow("half away from zero") << "-0.125" << 2 << "-0.13";
    QTest::newRow("below half") << "0.124999" << 2 << "0.12";
    QTest::newRow("carry") << "99.995" << 2 << "100.00";
    QTest::newRow("seven decimals") << "188.6792455" << 6 << "188.679246";
    QTest::newRow("negative zero") << "-0.001" << 2 << "0.00";
    QTest::newRow("leading point") << ".5" << 2 << "0.50";
    QTest::newRow("blanks") << " 12 " << 2 << "12.00";
    QTest::newRow("empty") << "" << 2 << "";
    QTest::newRow("text") << "约200" << 2 << "约200";
    QTest::newRow("number then text") << "200元" << 2 << "200元";
}

void TestInterfaceFiles::numericCells() {
    QFETCH(QString, cell);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(FormatNumericCell(cell, decimals), text);
}

// The prefix is followed by start padded with zeros to eight digits: 888 and 1 give "888" +
// "00000001". A start longer than eight digits is appended whole: 7 and 123456789 give the ten
// characters "7123456789".
void TestInterfaceFiles::documentNumber_data() {
    QTest::addColumn<int>("prefix");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("number");
    QTest::newRow("filled") << 888 << 1 << "88800000001";
    QTest::newRow("eight digits") << 101 << 12345678 << "10112345678";
    QTest::newRow("nine digits never cut") << 7 << 123456789 << "7123456789";
}

void TestInterfaceFiles::documentNumber() {
    QFETCH(int, prefix);
    QFETCH(int, start);
    QFETCH(QString, number);
    QCOMPARE(DocumentNumber(prefix, start), number);
}

// The line reads 开票结果：document number：count，code，invoice number, with full-width colons and
// commas. A count of 2 still counts as printed. Zero, 0.0 or a non-number means not printed. Fewer
// than three comma fields or an empty last field also means not printed. The document number is
// read whenever the full-width colon split finds it, trimmed of blanks, even when the rest fails.
// Half-width separators find nothing.
void TestInterfaceFiles::resultLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("documentNo");  // "-": the line names none
    QTest::newRow("good") << "开票结果：10100000001：1，3100193130，10000011" << true << "10000011" << "10100000001";
    QTest::newRow("count other than one") << "开票结果：10100000001：2，3100193130，10000011" << true << "10000011"
                                          << "10100000001";
    QTest::newRow("count 0") << "开票结果：10100000001：0，3100193130，10000011" << false << "" << "10100000001";
    QTest::newRow("count 0.0") << "开票结果：10100000001：0.0，，" << false << "" << "10100000001";
    QTest::newRow("count not a number") << "开票结果：10100000001：失败，3100193130，10000011" << false << ""
                                        << "10100000001";
    QTest::newRow("no colons") << "开票结果10100000001，成功" << false << "" << "-";
    QTest::newRow("document number only") << "开票结果： 10100000002 " << false << "" << "10100000002";
    QTest::newRow("too few commas") << "开票结果：10100000001：1，3100193130" << false << "" << "10100000001";
    QTest::newRow("empty number") << "开票结果：10100000001：1，3100193130，" << false << "" << "10100000001";
    QTest::newRow("empty line") << "" << false << "" << "-";
    QTest::newRow("half-width colons") << "开票结果:10100000001:1,3100193130,10000011" << false << "" << "-";
}

// value_or maps an absent document number to "-", matching the data column's marker.
void TestInterfaceFiles::resultLine() {
    QFETCH(QString, line);
    QFETCH(bool, printed);
    QFETCH(QString, number);
    QFETCH(QString, documentNo);
    const InvoiceResult r = ParseResultLine(line);
    QCOMPARE(r.printed, printed);
    QCOMPARE(r.invoiceNo, number);
    QCOMPARE(r.documentNo.value_or(QStringLiteral("-")), documentNo);
}

// Only the text before the first CR LF is returned, decoded from GBK. A file that does not exist
// gives an empty optional.
void TestInterfaceFiles::readsFirstLineAsGbk() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    writeFile(path, QByteArray("\xbf\xaa\xc6\xb1\xbd\xe1\xb9\xfb\r\nsecond\r\n"));  // 开票结果
    QCOMPARE(ReadFirstLine(path).value_or(QString()), QStringLiteral("开票结果"));
    QVERIFY(!ReadFirstLine(dir.filePath(QStringLiteral("missing.txt"))));
}

// Blanks only counts as not set, a relative path as not absolute, and both a missing path and a
// plain file as Missing. The message for NotSet uses the label and the action and takes no path;
// the message for Missing quotes the path.
void TestInterfaceFiles::directoryChecks() {
    QTemporaryDir dir;
    QCOMPARE(CheckDirectory(dir.path()), DirectoryState::Usable);
    QCOMPARE(CheckDirectory(QStringLiteral("  ")), DirectoryState::NotSet);
    QCOMPARE(CheckDirectory(QStringLiteral("export")), DirectoryState::NotAbsolute);
    QCOMPARE(CheckDirectory(dir.filePath(QStringLiteral("gone"))), DirectoryState::Missing);
    writeFile(dir.filePath(QStringLiteral("plain")), "x");
    QCOMPARE(CheckDirectory(dir.filePath(QStringLiteral("plain"))), DirectoryState::Missing);
    QCOMPARE(DirectoryMessage(DirectoryState::NotSet, QStringLiteral("回写文件目录"), {}, QStringLiteral("自动导入票据信息")),
             QStringLiteral("您未设置回写文件目录，暂时无法进行自动导入票据信息"));
    QCOMPARE(DirectoryMessage(DirectoryState::Missing, QStringLiteral("导出文件目录"), QStringLiteral("/x/y"),
                              QStringLiteral("自动导入票据信息")),
             QStringLiteral("您设置的导出文件目录“/x/y”不存在，暂时无法进行自动导入票据信息"));
}

// Result files are removed whatever the letter case of their extension, and so are both .XML and
// .xml export files. Directories with matching names, other .txt files and other files stay. Each
// call is expected to return an empty list.
void TestInterfaceFiles::deletesOnlyExchangeFiles() {
    QTemporaryDir dir;
    const QStringList files = {QStringLiteral("1_开票结果.txt"), QStringLiteral("2_开票结果.TXT"), QStringLiteral("notes.txt"),
                               QStringLiteral("1.XML"),          QStringLiteral("2.xml"),          QStringLiteral("keep.doc")};
    for (const QString& f : files)
        writeFile(dir.filePath(f), "x");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub_开票结果.txt")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old.XML")));

    QVERIFY(DeleteExchangeFiles(dir.path(), kResultSuffix).isEmpty());
    // AllEntries lists directories as well, so the surviving directories show up in the sorted
    // comparison.
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(left, (QStringList{"1.XML", "2.xml", "keep.doc", "notes.txt", "old.XML", QStringLiteral("sub_开票结果.txt")}));

    QVERIFY(DeleteExchangeFiles(dir.path(), kExportSuffix).isEmpty());
    left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(left, (QStringList{"keep.doc", "notes.txt", "old.XML", QStringLiteral("sub_开票结果.txt")}));
    // The directory named like a .txt file is not listed, so only regular files count as text
    // files.
    QCOMPARE(TextFileNames(dir.path()), QStringList{"notes.txt"});
}

// CheckExport takes the bytes and the file name they would be written under. An empty problem
// means accepted, and the document number it read back from <Djh> must match.
void TestInterfaceFiles::simulatorAcceptsOurExport() {
    const EncodedExport e = EncodeExport(invoiceWith({penalty(), penalty()}));
    const taxdisk::ExportCheck check = taxdisk::CheckExport(e.bytes, QStringLiteral("10100000001"));
    QCOMPARE(check.problem, QString());
    QCOMPARE(check.documentNo, QStringLiteral("10100000001"));
}

// Each row starts from a good export and spoils one thing: the file name, a single LF ending, the
// declaration without a blank before ?>, an invoice count of 2, or an empty goods code on the
// second item.
void TestInterfaceFiles::simulatorRefuses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("problem");
    const QByteArray good = EncodeExport(invoiceWith({penalty()})).bytes;
    QTest::newRow("file name differs") << good << "10100000002" << QStringLiteral("单据号“10100000001”与文件名“10100000002”不符");
    QByteArray lf = good;
    lf.replace("<Kp>\r\n", "<Kp>\n");
    QTest::newRow("a line ended by LF alone") << lf << "10100000001" << QStringLiteral("换行符不正确");
    QByteArray declaration = good;
    declaration.replace("encoding=\"GBK\" ?>", "encoding=\"GBK\"?>");
    QTest::newRow("declaration") << declaration << "10100000001" << QStringLiteral("文件头不正确");
    QByteArray two = good;
    two.replace("<Zsl>1</Zsl>", "<Zsl>2</Zsl>");
    QTest::newRow("two invoices") << two << "10100000001" << QStringLiteral("发票张数“2”不正确");
    ExportItem noCode = penalty();
    noCode.goodsCode.clear();
    QTest::newRow("goods code") << EncodeExport(invoiceWith({penalty(), noCode})).bytes << "10100000001"
                                << QStringLiteral("第2行商品编码“”不正确");
}

void TestInterfaceFiles::simulatorRefuses() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(QString, problem);
    QCOMPARE(taxdisk::CheckExport(bytes, fileName).problem, problem);
}

// These tests create no widgets, so a core application without a GUI is enough. The .moc include
// is needed because the Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TestInterfaceFiles)
#include "tst_interface_files.moc"
