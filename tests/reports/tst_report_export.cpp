#include "core/clock.h"
#include "report_fixture.h"
#include "reports/report_export.h"
#include "reports/report_screen.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <memory>
#include <random>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using reports::ReportScreen;

namespace {

// A workbook read back: its first sheet's cells, merged ranges and column widths, and its styles.
struct Workbook {
    struct Cell {
        QString type;  // "s" shared string, "n" number, "" blank
        QString value;
        int style = 0;
    };
    QHash<QString, Cell> cells;
    QStringList merges;
    QHash<int, double> widths;  // column (from 1) -> width
    QString styles;

    static QByteArray part(const QString& file, const char* name) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QString::fromLatin1(name)});
        p.waitForFinished();
        return p.readAllStandardOutput();
    }

    explicit Workbook(const QString& file) {
        QStringList strings;
        QXmlStreamReader ss(part(file, "xl/sharedStrings.xml"));
        while (!ss.atEnd())
            if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == u"t")
                strings << ss.readElementText();
        styles = QString::fromUtf8(part(file, "xl/styles.xml"));
        QXmlStreamReader x(part(file, "xl/worksheets/sheet1.xml"));
        QString ref;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = x.attributes();
            if (x.name() == u"c") {
                ref = a.value(QStringLiteral("r")).toString();
                cells[ref] = {a.value(QStringLiteral("t")).toString(), {}, a.value(QStringLiteral("s")).toInt()};
                if (!a.hasAttribute(QStringLiteral("t")))
                    cells[ref].type = QString();
            } else if (x.name() == u"v") {
                Cell& c = cells[ref];
                const QString v = x.readElementText();
                c.value = c.type == u"s" ? strings.value(v.toInt()) : v;
                if (c.type.isEmpty())
                    c.type = QStringLiteral("n");
            } else if (x.name() == u"mergeCell") {
                merges << a.value(QStringLiteral("ref")).toString();
            } else if (x.name() == u"col") {
                widths[a.value(QStringLiteral("min")).toInt()] = a.value(QStringLiteral("width")).toDouble();
            }
        }
    }
    QString text(const QString& ref) const { return cells.value(ref).value; }
    QString type(const QString& ref) const { return cells.value(ref).type; }
};

QString ref(int row, int col) { return QChar(u'A' + col - 1) + QString::number(row); }

} // namespace

class ReportExportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;
    std::unique_ptr<testsupport::ScriptedHost> host;
    std::unique_ptr<core::FixedClock> clock;
    std::unique_ptr<QTemporaryDir> dir;

    std::unique_ptr<ReportScreen> filled(bool ledger) {
        std::unique_ptr<ReportScreen> s;
        if (ledger)
            s = std::make_unique<frm押金台账>();
        else
            s = std::make_unique<frm押金统计>();
        for (int i = 0; i < s->Combo1->count(); ++i)
            if (s->Combo1->itemText(i).section(u' ', 0, 0) == u"R1")
                s->Combo1->setCurrentIndex(i);
        s->Combo1_Click();
        ui::Node* n = s->TreeView1->node(QStringLiteral("L1"));
        n->setChecked(true);
        s->TreeView1_NodeCheck(n);
        s->DTPicker1->setValue(QDate(2025, 3, 1));
        s->DTPicker2->setValue(QDate(2025, 3, 31));
        s->Command5_Click();
        return s;
    }

private slots:
    void init() {
        db = std::make_unique<testsupport::TestDb>();
        host = std::make_unique<testsupport::ScriptedHost>();
        clock = std::make_unique<core::FixedClock>(QDateTime(QDate(2025, 4, 2), QTime(9, 0)));
        dir = std::make_unique<QTemporaryDir>();
        reportfixture::seed();
        reportfixture::login();
    }
    void cleanup() {
        QVERIFY2(host->clean(), qPrintable(host->report()));
        dir.reset();
        clock.reset();
        host.reset();
        db.reset();
    }

    void sheet_data();
    void sheet();
    void extensionCut_data();
    void extensionCut();
    void sheetName_data();
    void sheetName();
    void cellNumbers_data();
    void cellNumbers();
    void cellAmountsRoundAsQt();
    void summarySheet();
    void workbookIsAnOrdinaryFile();
    void cancelMakesNothing();
    void headerOnlyGridAsksNothing();
    void failureLeavesNoFile_data();
    void failureLeavesNoFile();
    void largerThanSheet_data();
    void largerThanSheet();
    void otherNameAsked_data();
    void otherNameAsked();
    void nameNearFileSystemLimit();
};

void ReportExportTest::sheet_data() {
    QTest::addColumn<bool>("ledger");
    QTest::newRow("statistics") << false;
    QTest::newRow("ledger") << true;
}

// The sheet carries the grid as the report lays it out, and the office and range of the fill that made
// the grid, not what the office box and the pickers show at export time.
void ReportExportTest::sheet() {
    QFETCH(bool, ledger);
    auto s = filled(ledger);
    const ui::FlexGrid& g = *s->MSFlexGrid1;
    const int R = g.Rows(), headerRows = ledger ? 1 : 2, n = ledger ? 12 : 14;
    QVERIFY(R > headerRows + 1);
    QCOMPARE(g.Cols() - 1, n);
    s->DTPicker1->setValue(QDate(2024, 1, 1));
    s->Combo1->setCurrentIndex((s->Combo1->currentIndex() + 1) % s->Combo1->count());

    host->queueFileName(dir->filePath(QStringLiteral("报表.2024/统计.2024.xls")));
    QDir(dir->path()).mkdir(QStringLiteral("报表.2024"));
    host->expect(ledger ? QStringLiteral("押金台账表导出成功!") : QStringLiteral("业主押金统计表导出成功!"));
    reports::ExportCommand(*s);
    QCOMPARE(QDir(dir->filePath(QStringLiteral("报表.2024"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("统计.xlsx")});
    QVERIFY(s->ProgressBar1->isHidden());
    QVERIFY(!g.isHidden());
    QVERIFY(g.Redraw());

    const Workbook wb(dir->filePath(QStringLiteral("报表.2024/统计.xlsx")));
    const QString last = QChar(u'A' + n - 1);
    QCOMPARE(wb.text("A1"), ledger ? QStringLiteral("一处押金台账") : QStringLiteral("一处押金统计"));
    QCOMPARE(wb.text("A3"), QStringLiteral(" 管理处：一处"));
    const QString rangeCell = ref(3, n - 2);
    QCOMPARE(wb.text(rangeCell), QStringLiteral("开票日期范围：2025-03-01 至 2025-03-31 "));
    QStringList merges{"A1:" + last + "1", "A3:C3", rangeCell + ":" + last + "3"};
    if (!ledger)
        merges << "A4:A5" << "B4:B5" << "C4:C5" << "D4:D5" << "E4:E5" << "F4:H4" << "I4:L4" << "M4:M5" << "N4:N5";
    QCOMPARE(QSet<QString>(wb.merges.begin(), wb.merges.end()), QSet<QString>(merges.begin(), merges.end()));

    // Header rows as the grid shows them (a merged block keeps its first cell's text).
    const QList<int> insideMerges{7, 8, 10, 11, 12};  // G, H, J, K, L of 收押金 and 退押金
    for (int c = 1; c <= n; ++c) {
        QCOMPARE(wb.text(ref(4, c)), !ledger && insideMerges.contains(c) ? QString() : g.TextMatrix(0, c - 1));
        if (!ledger)
            QCOMPARE(wb.text(ref(5, c)), c >= 6 && c <= 12 ? g.TextMatrix(1, c - 1) : QString());
        QVERIFY2(qAbs(wb.widths.value(c) - g.ColWidth(c - 1) / 110.0) < 1.0, qPrintable(ref(4, c)));
    }
    if (!ledger) {
        QCOMPARE(wb.text("F4"), QStringLiteral("收押金"));
        QCOMPARE(wb.text("F5"), QStringLiteral("日期"));
        QCOMPARE(wb.text("L5"), QStringLiteral("说明"));
    }
    QVERIFY(!wb.cells.contains(ref(1, n + 1)) && !wb.cells.contains(ref(R + 3, n + 1)));  // hidden column

    // Every data cell: amounts and 序 are numbers, everything else the text as shown.
    const QList<int> amounts = ledger ? QList<int>{6, 8, 11} : QList<int>{6, 9, 13};
    for (int r = headerRows; r < R; ++r) {
        for (int c = 0; c < n; ++c) {
            const QString at = ref(r + 4, c + 1), t = g.TextMatrix(r, c);
            if (t.isEmpty()) {
                QVERIFY2(wb.type(at).isEmpty() && wb.cells.contains(at), qPrintable(at));
            } else if (amounts.contains(c) || c == 0) {
                QCOMPARE(wb.type(at), QStringLiteral("n"));
                QCOMPARE(wb.text(at).toDouble(), t.toDouble());
            } else {
                QCOMPARE(wb.type(at), QStringLiteral("s"));
                QCOMPARE(wb.text(at), t);
            }
        }
    }
    // Receipt numbers keep their leading zeros; the 合计 row closes the table.
    QCOMPARE(wb.text(ref(headerRows + 4, 3)), g.TextMatrix(headerRows, 2));
    QVERIFY(wb.text(ref(headerRows + 4, 3)).startsWith(u'0'));
    QCOMPARE(wb.text(ref(R + 3, 2)), QStringLiteral("合计"));
    QVERIFY(!wb.cells.contains(ref(R + 5, 1)));

    // The 合计 row and the header share the light blue fill, which the data rows lack; amounts carry
    // their number format; the font is the report's.
    QVERIFY(wb.styles.contains(QStringLiteral("FFC0C0FF")));
    QVERIFY(wb.styles.contains(QStringLiteral("#0.00")));
    QVERIFY(wb.styles.contains(QStringLiteral("微软雅黑")));
    const int headerStyle = wb.cells.value("A4").style, totalStyle = wb.cells.value(ref(R + 3, 2)).style,
              dataStyle = wb.cells.value(ref(headerRows + 4, 2)).style;
    QVERIFY(headerStyle != dataStyle);
    QVERIFY(totalStyle != dataStyle);
    QVERIFY(wb.cells.value(ref(R + 3, 7)).style != totalStyle);  // the amount of 合计 is formatted apart
}

void ReportExportTest::extensionCut_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("cut");
    QTest::newRow("no extension") << "/d/一处_押金统计_2025-04-02" << "/d/一处_押金统计_2025-04-02";
    QTest::newRow("xls") << "/d/统计.xls" << "/d/统计";
    QTest::newRow("dotted folders") << "D:\\报表.2024\\统计.xls" << "D:\\报表.2024\\统计";
    QTest::newRow("dotted folders, slash") << "/d/报表.2024/统计" << "/d/报表.2024/统计";
    QTest::newRow("several dots") << "/d/统计.2024.xls" << "/d/统计";
    QTest::newRow("mixed separators") << "C:/a.b\\c.d/统计.xlsx" << "C:/a.b\\c.d/统计";
    QTest::newRow("bare name") << "统计.xls" << "统计";
}

void ReportExportTest::extensionCut() {
    QFETCH(QString, chosen);
    QFETCH(QString, cut);
    QCOMPARE(reports::withoutExtension(chosen), cut);
}

void ReportExportTest::sheetName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("valid");
    QTest::newRow("as is") << "一处押金台账" << "一处押金台账";
    QTest::newRow("empty") << "" << "Sheet1";
    QTest::newRow("forbidden characters") << "a[b]c:d*e?f/g\\h" << "abcdefgh";
    QTest::newRow("only forbidden") << "[]:*?/\\" << "Sheet1";
    QTest::newRow("too long") << QString(40, u'处') << QString(31, u'处');
    QTest::newRow("apostrophes") << "'一处'" << "一处";
}

void ReportExportTest::sheetName() {
    QFETCH(QString, name);
    QFETCH(QString, valid);
    QCOMPARE(reports::validSheetName(name), valid);
}

// The cells are read as numbers exactly as QString reads them: the same value (the sign of a zero
// included) or nothing, on the texts the grids hold and on the ones that take the slow way.
void ReportExportTest::cellNumbers_data() {
    QTest::addColumn<QString>("text");
    const char* texts[] = {"0",        "0.00",      "-0.00",    "-0",        "1234.50",   "007.50",
                           "-12.345",  "1",         "123456789012345678",    "1234567890123456789",
                           "99999999999999999999.99",   "0.1",      "12.",       ".5",        "-",
                           "-.5",      "1.2.3",     " 12.5",    "12.5 ",     "+12.5",     "1e3",
                           "1,234.50", "12a",       "",         "abc",       "--1",       "1-",
                           "１２",     "inf",       "nan",      "0x10",      "12345678901234567890123456789012345678901"};
    for (const char* t : texts)
        QTest::newRow(t[0] ? t : "(empty)") << QString::fromUtf8(t);
}

void ReportExportTest::cellNumbers() {
    QFETCH(QString, text);
    bool ok = false;
    const double d = text.toDouble(&ok);
    const std::optional<double> number = reports::cellNumber(text);
    QCOMPARE(number.has_value(), ok);
    if (ok) {
        QCOMPARE(*number, d);
        QCOMPARE(std::signbit(*number), std::signbit(d));
    }
    const qlonglong w = text.toLongLong(&ok);
    const std::optional<qlonglong> whole = reports::cellWholeNumber(text);
    QCOMPARE(whole.has_value(), ok);
    if (ok)
        QCOMPARE(*whole, w);
}

// Amounts of every size and many digits round to the very double QString gives.
void ReportExportTest::cellAmountsRoundAsQt() {
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + int(random() % 17);
        QString text = QString::number(random() % 1000000000000000000ull).left(digits);
        if (random() % 2)
            text += u'.' + QString::number(random() % 100000000).left(1 + int(random() % 8));
        if (random() % 3 == 0)
            text.prepend(u'-');
        const std::optional<double> number = reports::cellNumber(text);
        QVERIFY2(number && *number == text.toDouble(), qPrintable(text));
    }
}

// The household summary's grid has one header row on either screen and its amounts in D to G.
void ReportExportTest::summarySheet() {
    auto s = filled(false);
    s->FillHouseholdSummary({7, 8});
    const ui::FlexGrid& g = *s->MSFlexGrid1;
    const int R = g.Rows();
    host->queueFileName(dir->filePath(QStringLiteral("汇总")));
    host->expect(QStringLiteral("业主押金统计表导出成功!"));
    reports::ExportCommand(*s);
    const Workbook wb(dir->filePath(QStringLiteral("汇总.xlsx")));
    QCOMPARE(QSet<QString>(wb.merges.begin(), wb.merges.end()), (QSet<QString>{"A1:H1", "A3:C3", "F3:H3"}));
    QCOMPARE(wb.text("A4"), QStringLiteral("序"));
    QCOMPARE(wb.text("D4"), QStringLiteral("收押金"));
    QCOMPARE(wb.text("B5"), QStringLiteral("王五"));
    QCOMPARE(wb.type("D5"), QStringLiteral("n"));
    QCOMPARE(wb.type("E5"), QStringLiteral("n"));
    QCOMPARE(wb.text("E5").toDouble(), g.TextMatrix(1, 4).toDouble());
    QCOMPARE(wb.text("H5"), QStringLiteral("明细"));
    QCOMPARE(wb.text(ref(R + 3, 2)), QStringLiteral("合计"));
    QCOMPARE(wb.type(ref(R + 3, 6)), QStringLiteral("n"));  // the empty column's total, 0.00
    QVERIFY(!wb.cells.contains(ref(5, 9)));                   // ZH_ID stays in the grid
}

// The workbook is written under a temporary name first; what lands under the chosen name must still be
// readable by whoever the operator passes it to, as any file the operator saves.
void ReportExportTest::workbookIsAnOrdinaryFile() {
#ifdef Q_OS_UNIX
    const mode_t before = ::umask(022);
    auto s = filled(true);
    host->queueFileName(dir->filePath(QStringLiteral("台账")));
    host->expect(QStringLiteral("押金台账表导出成功!"));
    reports::ExportCommand(*s);
    ::umask(before);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(dir->filePath(QStringLiteral("台账.xlsx"))).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0644);
#else
    QSKIP("file modes are a Unix matter");
#endif
}

void ReportExportTest::cancelMakesNothing() {
    auto s = filled(true);
    host->queueFileName(QString());
    host->expect(QStringLiteral("您取消了导出操作！"));
    reports::ExportCommand(*s);
    QCOMPARE(host->last().title, QStringLiteral("系统提示"));
    QVERIFY(QDir(dir->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(reports::proposedFileName(*s), QStringLiteral("押金台账_一处_2025-04-02"));
    auto statistics = filled(false);
    QCOMPARE(reports::proposedFileName(*statistics), QStringLiteral("一处_押金统计_2025-04-02"));
    QCOMPARE(reports::officeNameOf(QStringLiteral("一处")), QStringLiteral("一处"));
    QCOMPARE(reports::officeNameOf(QStringLiteral("R1 一 处")), QStringLiteral("一 处"));
}

void ReportExportTest::headerOnlyGridAsksNothing() {
    for (bool ledger : {false, true}) {
        auto s = filled(ledger);
        s->ClearGrid();
        reports::ExportCommand(*s);  // the host fails the test on any dialog or message
        QVERIFY(host->messages().isEmpty());
    }
}

void ReportExportTest::failureLeavesNoFile_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("folder");
    // A folder that cannot be written to (here: one that does not exist).
    QTest::newRow("missing folder") << "missing/统计.xls" << "";
    // The target's place is taken by a folder: the finished workbook cannot be renamed into place.
    QTest::newRow("target taken") << "统计.xls" << "统计.xlsx";
}

void ReportExportTest::failureLeavesNoFile() {
    QFETCH(QString, chosen);
    QFETCH(QString, folder);
    if (!folder.isEmpty())
        QVERIFY(QDir(dir->path()).mkdir(folder));
    auto s = filled(false);
    host->queueFileName(dir->filePath(chosen));
    host->expectAny();
    reports::ExportCommand(*s);
    QVERIFY2(host->last().text.startsWith(QStringLiteral("错误码: ")), qPrintable(host->last().text));
    const QStringList left = QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, folder.isEmpty() ? QStringList() : QStringList{folder});
    if (!folder.isEmpty())
        QVERIFY(QDir(dir->filePath(folder)).isEmpty());
    QVERIFY(s->ProgressBar1->isHidden());
    QVERIFY(!s->MSFlexGrid1->isHidden());
    QVERIFY(s->MSFlexGrid1->Redraw());
}

void ReportExportTest::largerThanSheet_data() {
    QTest::addColumn<bool>("ledger");
    QTest::addColumn<int>("spare");  // sheet rows beyond what the grid needs; negative: too few
    QTest::newRow("statistics, one row too many") << false << -1;
    QTest::newRow("statistics, exactly full") << false << 0;
    QTest::newRow("ledger, one row too many") << true << -1;
    QTest::newRow("ledger, exactly full") << true << 0;
}

// A grid larger than a sheet is refused before the dialog opens and before anything is written; one that
// fills the sheet to its last row is exported. The sheet's own size refuses the five-year ledger of a
// large office, 1.76 million rows.
void ReportExportTest::largerThanSheet() {
    QFETCH(bool, ledger);
    QFETCH(int, spare);
    QCOMPARE(reports::kSheetRows, 1048576);
    QVERIFY(reports::sheetRowsFor(1048572) <= reports::kSheetRows);
    QVERIFY(reports::sheetRowsFor(1048573) > reports::kSheetRows);
    auto s = filled(ledger);
    const qint64 R = s->MSFlexGrid1->Rows(), limit = R + 4 + spare;
    const QString success = ledger ? QStringLiteral("押金台账表导出成功!") : QStringLiteral("业主押金统计表导出成功!");
    const QString refusal = QStringLiteral("报表连同标题、表头和合计共%1行，超过了一张工作表最多能容纳的%2行，无法导出。\r\n"
                                           "请缩短开票日期范围或少选一些付款人后再导出。")
                                .arg(R + 4)
                                .arg(limit);
    const QString chosen = dir->filePath(QStringLiteral("统计.xls"));
    if (spare < 0) {
        host->expect(refusal);  // and no file dialog: the host fails the test on one
        reports::ExportCommand(*s, limit);
        QCOMPARE(host->last().icon, ui::Icon::Exclamation);
        QCOMPARE(host->last().title, QStringLiteral("系统提示"));
        host->expect(refusal);
        reports::ExportGridToExcel(*s, chosen, limit);
        QVERIFY(QDir(dir->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    } else {
        host->queueFileName(chosen);
        host->expect(success);
        reports::ExportCommand(*s, limit);
        QVERIFY(QFileInfo::exists(dir->filePath(QStringLiteral("统计.xlsx"))));
    }
}

void ReportExportTest::otherNameAsked_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("existing");  // a file there before the export; empty: none
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("written");  // the workbook's name; empty: none written
    QTest::newRow("cut name taken, kept") << "押金.2025.03.xls" << "押金.xlsx" << true << false << "";
    QTest::newRow("cut name taken, replaced") << "押金.2025.03.xls" << "押金.xlsx" << true << true << "押金.xlsx";
    QTest::newRow("no extension, taken") << "押金" << "押金.xlsx" << true << true << "押金.xlsx";
    QTest::newRow("chosen name itself") << "押金.xlsx" << "押金.xlsx" << false << false << "押金.xlsx";
    QTest::newRow("cut name free") << "押金.2025.03.xls" << "" << false << false << "押金.xlsx";
    QTest::newRow("chosen xls stays") << "押金.xls" << "押金.xls" << false << false << "押金.xlsx";
}

// The dialog asks about the chosen name; the workbook lands under that name cut at its first dot. A file
// standing under the cut name is another file: it is replaced only when the operator agrees.
void ReportExportTest::otherNameAsked() {
    QFETCH(QString, chosen);
    QFETCH(QString, existing);
    QFETCH(bool, asked);
    QFETCH(bool, yes);
    QFETCH(QString, written);
    const QByteArray before("an earlier file");
    if (!existing.isEmpty()) {
        QFile f(dir->filePath(existing));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    auto s = filled(true);
    host->queueFileName(dir->filePath(chosen));
    if (asked) {
        host->expect(QStringLiteral("文件“%1”已存在，导出的工作簿将以这个名字保存。\r\n要替换原有的文件吗？").arg(existing),
                     yes ? ui::Answer::Yes : ui::Answer::No);
    }
    host->expect(written.isEmpty() ? QStringLiteral("您取消了导出操作！") : QStringLiteral("押金台账表导出成功!"));
    reports::ExportCommand(*s);
    if (asked) {
        QCOMPARE(host->messages().front().buttons, ui::Buttons::YesNo);
        QCOMPARE(host->messages().front().icon, ui::Icon::Question);
    }
    QStringList files{written, existing};
    files.removeAll(QString());
    files.removeDuplicates();
    files.sort();
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), files);
    if (!existing.isEmpty()) {
        QFile f(dir->filePath(existing));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll() == before, existing != written);
    }
    if (!written.isEmpty())
        QCOMPARE(Workbook(dir->filePath(written)).text("A1"), QStringLiteral("一处押金台账"));
}

// A name within a few bytes of the file system's limit (255 bytes: 82 three-byte characters and ".xlsx")
// is written like any other: the temporary file beside it has a short name of its own.
void ReportExportTest::nameNearFileSystemLimit() {
    const QString name = QString(82, u'统');
    auto s = filled(false);
    host->queueFileName(dir->filePath(name + QStringLiteral(".xls")));
    host->expect(QStringLiteral("业主押金统计表导出成功!"));
    reports::ExportCommand(*s);
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{name + QStringLiteral(".xlsx")});
}

QTEST_MAIN(ReportExportTest)
#include "tst_report_export.moc"
