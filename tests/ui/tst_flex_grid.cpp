/*
 * Exercises FlexGrid, a table widget driven through grid-style calls: format strings that set
 * captions, alignments and widths; TextMatrix reads and writes; rows added by AddItem, AddRows and
 * a RowSink; colours given as BGR numbers; selection, clicks and keys; and how the view scrolls,
 * paints its fixed header and shows focus. Each test builds its own grid, and those that measure
 * pixels show it and wait for it to be exposed first. Widths and heights are set in twips and
 * shown in pixels: here 1200 twips show as 80 pixels and 450 as 30, fifteen to a pixel.
 */
#include "ui/flex_grid.h"
#include "ui/busy.h"
#include "ui/in_cell_editor.h"
#include "support/tab_stops.h"

#include <QApplication>
#include <QImage>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

using ui::FlexGrid;

namespace {

// Thirteen columns: nine bars separate the ten captioned fields, and the three bars after 对应科目
// each open one more, empty, column. A leading sign picks the alignment; the blanks inside a field
// stay in its caption and widen the column.
const QString kRefundLines = QStringLiteral("<项  目                     |<摘  要                      |^单位  |>数量     |>单价 "
                                            "       |>押金        |>退押金        |>违约金      |>押金余额    |<对应科"
                                            "目               |||");
// Four captioned fields and one trailing bar give five columns, the first centred by its ^ sign.
const QString kReceipts = QStringLiteral("^序 |<入库单编号         |<票据编号                   |<开票日期       |");

// The statistics header: two fixed rows, equal texts to be joined.
void setupStatistics(FlexGrid& g) {
    // Columns 0–4, 12 and 13 repeat their text down both rows, columns 5–7 and 8–11 repeat it
    // across row 0, and column 14 is empty in both rows.
    const QStringList top = {"序",     "入库单编号", "票据编号", "地址",   "付款人", "收押金", "收押金", "收押金",
                             "退押金", "退押金",     "退押金",   "退押金", "备注",   "结存额", ""};
    const QStringList bottom = {"序",   "入库单编号", "票据编号", "地址",   "付款人", "日期", "金额", "收款人",
                                "日期", "金额",       "收款人",   "说明",   "备注",   "结存额", ""};
    // The shape is set before any text, because writes outside the grid are dropped (see
    // outOfRangeIsHarmless).
    g.setCols(15);
    g.setRows(2);
    g.setFixedRows(2);
    g.setFixedCols(1);
    for (int c = 0; c < 15; ++c) {
        g.setTextMatrix(0, c, top[c]);
        g.setTextMatrix(1, c, bottom[c]);
    }
    // Width 0 hides the empty last column; the join below must still leave it unjoined.
    g.setColWidth(14, 0);
    // Both header rows are 500 twips tall, room for the wrapped captions; mergedHeaderRows checks
    // that this height survives.
    g.setRowHeight(0, 500);
    g.setRowHeight(1, 500);
    g.setWordWrap(true);
    // Joining runs last, over texts already in place; mergedHeaderRows calls it again after data
    // rows are added.
    g.mergeHeaderRows();
}

} // namespace

// QtTest runs these slots in declaration order, each _data slot supplying the rows of the slot
// that follows it.
class TestFlexGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatStringShape_data();
    void formatStringShape();
    void formatStringAlignment_data();
    void formatStringAlignment();
    void formatStringWidths();
    void hiddenColumns();
    void headerRowAndTextMatrix();
    void outOfRangeIsHarmless();
    void emptyCellsReadAsEmptyTexts_data();
    void emptyCellsReadAsEmptyTexts();
    void rowsCutBackToHeader();
    void addAndRemoveItems();
    void rowsWrittenIntoStorage();
    void clearEmptiesTextsKeepsShape();
    void mergedHeaderRows();
    void vbColors_data();
    void vbColors();
    void cellColours();
    void selection();
    void clickSetsCellBeforeSignal();
    void clickOnHeaderKeepsCurrentCell();
    void keysStayOutOfFixedCells();
    void cellGeometry();
    void headerStaysInViewWhenScrolled();
    void codeMovesKeepTheView_data();
    void codeMovesKeepTheView();
    void clickOnScrolledGridKeepsTheView();
    void editorBringsItsCellIntoView();
    void redrawSuspends();
    void focusShown_data();
    void focusShown();
    void focusMarkRedrawnWhereItWas();
};

void TestFlexGrid::formatStringShape_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("probe");
    QTest::addColumn<QString>("caption");

    // Probe 12 is the last of the three empty columns: it has no caption, yet a positive width.
    QTest::newRow("trailing bars open empty columns") << kRefundLines << 13 << 12 << "";
    QTest::newRow("caption keeps its blanks") << kRefundLines << 13 << 0 << "项  目                     ";
    QTest::newRow("one trailing bar") << kReceipts << 5 << 4 << "";
    QTest::newRow("centred first column") << kReceipts << 5 << 0 << "序 ";
    QTest::newRow("no sign") << QStringLiteral("序  |<收费项目 |>税率（%）|") << 4 << 0 << "序  ";
    // Two bars around nothing leave an empty middle column, three columns in all.
    QTest::newRow("empty field in the middle") << QStringLiteral("<a||>b") << 3 << 1 << "";
    // Without a trailing bar the last field is the last column, its blanks kept in the caption.
    QTest::newRow("no trailing bar") << QStringLiteral("<序  |<备注      ") << 2 << 1 << "备注      ";
}

void TestFlexGrid::formatStringShape() {
    QFETCH(QString, format);
    QFETCH(int, cols);
    QFETCH(int, probe);
    QFETCH(QString, caption);
    FlexGrid g;
    g.setFormatString(format);
    QCOMPARE(g.Cols(), cols);
    QCOMPARE(g.TextMatrix(0, probe), caption);
    // Every probed column, captioned or empty, gets a positive width.
    QVERIFY(g.ColWidth(probe) > 0);
}

void TestFlexGrid::formatStringAlignment_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("alignment");
    // Rows name the columns of the format string used in formatStringAlignment; column 4 is the
    // empty one the trailing bar opens.
    QTest::newRow("<") << 0 << int(FlexGrid::flexAlignLeftCenter);
    QTest::newRow("^") << 1 << int(FlexGrid::flexAlignCenterCenter);
    QTest::newRow(">") << 2 << int(FlexGrid::flexAlignRightCenter);
    QTest::newRow("none") << 3 << int(FlexGrid::flexAlignGeneral);
    QTest::newRow("empty") << 4 << int(FlexGrid::flexAlignGeneral);
}

void TestFlexGrid::formatStringAlignment() {
    QFETCH(int, col);
    QFETCH(int, alignment);
    FlexGrid g;
    // One fixed column, so the check below also covers alignment reaching the fixed column 0.
    g.setFixedCols(1);
    g.setFormatString(QStringLiteral("<左|^中|>右|无|"));
    QCOMPARE(int(g.ColAlignment(col)), alignment);
    // The sign is no part of the caption.
    QVERIFY(!g.TextMatrix(0, col).startsWith(QLatin1Char('<')));

    // The column's alignment reaches its data cells, the fixed first column included.
    g.setRows(2);
    g.setTextMatrix(1, col, QStringLiteral("x"));
    // Read through the model's TextAlignmentRole, the path the view paints with.
    const auto a = Qt::Alignment(g.model()->index(1, col).data(Qt::TextAlignmentRole).toInt());
    // flexAlignGeneral shows a text such as x on the left, like the < sign.
    const Qt::Alignment expected = alignment == FlexGrid::flexAlignCenterCenter ? Qt::AlignHCenter
                                   : alignment == FlexGrid::flexAlignRightCenter ? Qt::AlignRight
                                                                                 : Qt::AlignLeft;
    QCOMPARE(a & Qt::AlignHorizontal_Mask, expected);
}

void TestFlexGrid::formatStringWidths() {
    FlexGrid g;
    // Columns 0 and 2 share a caption and so a width; column 1 adds six blanks; column 3 is opened
    // by the trailing bar.
    g.setFormatString(QStringLiteral("<单位|<单位      |<单位|"));
    QVERIFY2(g.ColWidth(1) > g.ColWidth(0), "trailing blanks widen the column");
    QCOMPARE(g.ColWidth(2), g.ColWidth(0));
    // The empty trailing column is narrower than a captioned one, yet shown.
    QVERIFY(g.ColWidth(3) > 0);
    QVERIFY(g.ColWidth(3) < g.ColWidth(0));
    QVERIFY(!g.isColumnHidden(3));
    // The width in pixels follows the twips.
    QCOMPARE(g.columnWidth(1), ui::twips(g.ColWidth(1)));
}

void TestFlexGrid::hiddenColumns() {
    FlexGrid g;
    g.setFormatString(kRefundLines);
    g.setRows(1);
    // Width 0 hides a column rather than giving it a zero-pixel slot.
    for (int c : {10, 11, 12})
        g.setColWidth(c, 0);
    for (int c : {10, 11, 12}) {
        QCOMPARE(g.ColWidth(c), 0);
        QVERIFY(g.isColumnHidden(c));
        // A hidden column has no cell rectangle: cellRect answers the invalid QRect(-1,-1,-1,-1).
        QCOMPARE(g.cellRect(0, c), QRect(-1, -1, -1, -1));
    }
    // A hidden column still holds its text (keys and codes live there).
    g.AddItem(QStringLiteral("a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\t42"));
    QCOMPARE(g.TextMatrix(1, 12), QStringLiteral("42"));

    // A nonzero width shows the column again: 1200 twips read back as set and show as 80 pixels.
    g.setColWidth(11, 1200);
    QVERIFY(!g.isColumnHidden(11));
    QCOMPARE(g.ColWidth(11), 1200);
    QCOMPARE(g.columnWidth(11), 80);
}

void TestFlexGrid::headerRowAndTextMatrix() {
    FlexGrid g;
    // No fixed column, set before the format, so column 0 is an ordinary data column here.
    g.setFixedCols(0);
    g.setFormatString(kReceipts);
    g.setRows(3);
    g.setTextMatrix(1, 1, QStringLiteral("A001"));
    g.setTextMatrix(2, 3, QStringLiteral("2024-01-31"));

    QCOMPARE(g.Rows(), 3);
    // The header text is the caption without its sign but with its trailing blanks.
    QCOMPARE(g.TextMatrix(0, 1), QStringLiteral("入库单编号         "));
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("A001"));
    QCOMPARE(g.model()->index(1, 1).data().toString(), QStringLiteral("A001"));
    QCOMPARE(g.model()->index(2, 3).data().toString(), QStringLiteral("2024-01-31"));
    // QString equality does not tell null from empty, so this passes for either;
    // emptyCellsReadAsEmptyTexts checks the null case.
    QCOMPARE(g.TextMatrix(2, 0), QString());

    // Row 0 is a header: not selectable; data rows are.
    QVERIFY(!(g.model()->flags(g.model()->index(0, 1)) & Qt::ItemIsSelectable));
    QVERIFY(g.model()->flags(g.model()->index(1, 1)) & Qt::ItemIsSelectable);
    // Data cells are selectable but not editable through the model.
    QVERIFY(!(g.model()->flags(g.model()->index(1, 1)) & Qt::ItemIsEditable));

    // Text is the current cell's.
    g.setRow(2);
    g.setCol(3);
    // Text and setText act on the cell that Row and Col choose, here (2,3).
    QCOMPARE(g.Text(), QStringLiteral("2024-01-31"));
    g.setText(QStringLiteral("x"));
    QCOMPARE(g.TextMatrix(2, 3), QStringLiteral("x"));
}

void TestFlexGrid::outOfRangeIsHarmless() {
    FlexGrid g;
    g.setRows(2);
    g.setCols(2);
    // Row 5 of two and column -1 lie outside the grid: these writes, like the colour at (9,9), are
    // dropped and the grid does not grow.
    g.setTextMatrix(5, 0, QStringLiteral("x"));
    g.setTextMatrix(0, -1, QStringLiteral("x"));
    g.setCellBackColor(9, 9, 0xFF);
    QCOMPARE(g.Rows(), 2);
    QCOMPARE(g.Cols(), 2);
    QCOMPARE(g.TextMatrix(5, 0), QString());
    // A missing column's width reads -1, unlike 0 for a hidden one.
    QCOMPARE(g.ColWidth(7), -1);
    // A row past the end leaves the current row on 1, the only data row.
    g.setRow(5);
    QCOMPARE(g.Row(), 1);
}

// An empty cell is bound as it reads: a null text would be stored as NULL, an empty one as the empty text.
void TestFlexGrid::emptyCellsReadAsEmptyTexts_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("cleared");
    // Rows refer to the grid built in emptyCellsReadAsEmptyTexts: rows 0–4 from setRows(5), row 5
    // from AddItem, row 6 from AddRows and row 7 from appendRows.
    QTest::newRow("new row, never written") << 4 << 1 << false;
    QTest::newRow("trailing cell after a written one") << 1 << 2 << false;
    QTest::newRow("cell between written ones") << 2 << 1 << false;
    QTest::newRow("written, then emptied") << 3 << 1 << false;
    QTest::newRow("row added with a trailing empty field") << 5 << 2 << false;
    QTest::newRow("row added with fewer texts than columns") << 6 << 2 << false;
    QTest::newRow("row written into storage") << 7 << 1 << false;
    // After Clear, cell (2,0), which held b, must read empty but not null.
    QTest::newRow("after Clear") << 2 << 0 << true;
    // Far outside the grid, TextMatrix and textView still give an empty, non-null text.
    QTest::newRow("out of range") << 40 << 9 << false;
}

void TestFlexGrid::emptyCellsReadAsEmptyTexts() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(bool, cleared);
    FlexGrid g;
    g.setFixedCols(0);
    g.setCols(3);
    g.setRows(5);
    g.setTextMatrix(1, 0, QStringLiteral("a"));
    g.setTextMatrix(2, 0, QStringLiteral("b"));
    g.setTextMatrix(2, 2, QStringLiteral("c"));
    g.setTextMatrix(3, 0, QStringLiteral("d"));
    g.setTextMatrix(3, 1, QStringLiteral("x"));
    // Writing a null QString over x must store the cell as empty, not null.
    g.setTextMatrix(3, 1, QString());
    // The trailing tab ends the field list with an empty third field.
    g.AddItem(QStringLiteral("e\tf\t"));
    g.AddRows({{QStringLiteral("g"), QStringLiteral("h")}});
    g.appendRows([](ui::RowSink& sink) { sink.add({u"i"}); });
    if (cleared)
        g.Clear();
    QVERIFY(g.TextMatrix(row, col).isEmpty());
    QVERIFY(!g.TextMatrix(row, col).isNull());
    QVERIFY(!g.textView(row, col).isNull());
    // Only a cell inside the grid can be made current, so Text is checked only there.
    if (row < g.Rows() && col < g.Cols()) {
        g.setRow(row);
        g.setCol(col);
        QVERIFY(!g.Text().isNull());
    }
}

void TestFlexGrid::rowsCutBackToHeader() {
    FlexGrid g;
    g.setFixedCols(0);
    g.setFormatString(kReceipts);
    for (int i = 1; i <= 5; ++i)
        g.AddItem(QString::number(i) + QStringLiteral("\tB\tN"));
    // A colour on a row that setRows(1) then cuts away; it must not come back when rows are added
    // again.
    g.setCellBackColor(3, 1, 0xE0E0E0);
    // Current row 4 lies in the part cut off, so after the cut Row() must fall back inside the
    // grid.
    g.setRow(4);
    g.setRows(1);
    QCOMPARE(g.Rows(), 1);
    QCOMPARE(g.TextMatrix(0, 0), QStringLiteral("序 "));
    QVERIFY(g.Row() < g.Rows());

    // Rows added again start empty, without the colours of the rows that were cut.
    g.setRows(4);
    QCOMPARE(g.TextMatrix(1, 0), QString());
    QCOMPARE(g.TextMatrix(3, 1), QString());
    // An unset colour reads as an invalid QColor.
    QVERIFY(!g.CellBackColor(3, 1).isValid());
}

void TestFlexGrid::addAndRemoveItems() {
    FlexGrid g;
    g.setFixedCols(0);
    g.setCols(3);
    g.setRows(1);
    g.AddItem(QStringLiteral("a\t\tc"));
    g.AddItem(QStringLiteral("d\te\tf\textra"));  // fields beyond the last column are dropped
    g.AddItem(QStringLiteral("only"));
    // AddItem with an index inserts before that row, so the three earlier items shift down to rows
    // 2–4 and Rows becomes 5.
    g.AddItem(QStringLiteral("first"), 1);
    QCOMPARE(g.Rows(), 5);
    QCOMPARE(g.TextMatrix(1, 0), QStringLiteral("first"));
    QCOMPARE(g.TextMatrix(2, 0), QStringLiteral("a"));
    // The empty middle field of a\t\tc leaves (2,1) empty.
    QCOMPARE(g.TextMatrix(2, 1), QString());
    QCOMPARE(g.TextMatrix(2, 2), QStringLiteral("c"));
    QCOMPARE(g.TextMatrix(3, 2), QStringLiteral("f"));
    QCOMPARE(g.TextMatrix(4, 1), QString());

    // Removing row 2, the a..c row, moves the d..f row up into it.
    QVERIFY(g.RemoveItem(2));
    QCOMPARE(g.Rows(), 4);
    QCOMPARE(g.TextMatrix(2, 0), QStringLiteral("d"));
    QVERIFY(!g.RemoveItem(0));  // the header row stays
    // After the removal the rows are 0–3, so row 4 does not exist.
    QVERIFY(!g.RemoveItem(4));
    QCOMPARE(g.Rows(), 4);

    // Inserting at the header's index is refused; the count stays 4.
    g.AddItem(QStringLiteral("into the header"), 0);
    QCOMPARE(g.Rows(), 4);

    // Many rows at once land after the last one, as the same AddItem calls would.
    g.AddRows({{"x", "y", "z", "extra"}, {"only"}, {}});
    // Three rows added to four: the extra field is dropped, the short row fills only column 0, and
    // the empty list still adds a blank row 6.
    QCOMPARE(g.Rows(), 7);
    QCOMPARE(g.TextMatrix(4, 2), QStringLiteral("z"));
    QCOMPARE(g.TextMatrix(5, 0), QStringLiteral("only"));
    QCOMPARE(g.TextMatrix(5, 1), QString());
    QCOMPARE(g.TextMatrix(6, 0), QString());
    // An empty list of rows adds nothing.
    g.AddRows({});
    QCOMPARE(g.Rows(), 7);
}

// Rows handed to a sink land in the grid as AddRows would put them; the cells stay writable one by one.
void TestFlexGrid::rowsWrittenIntoStorage() {
    FlexGrid g;
    g.setFixedCols(0);
    g.setCols(3);
    g.setRows(1);
    // A header text written before appendRows must stay as it was.
    g.setTextMatrix(0, 1, QStringLiteral("头"));
    const QString kept = QStringLiteral("b");
    g.appendRows([&kept](ui::RowSink& rows) {
        rows.add({u"a", kept, u"c", u"past the last column"});
        rows.add({QStringView(), u"中文 2025-03-05"});  // trailing cells left out are empty
        rows.add({});
    });
    // One header row plus three added rows; the field past column 2 was dropped, and the empty add
    // still made row 3.
    QCOMPARE(g.Rows(), 4);
    QCOMPARE(g.TextMatrix(0, 1), QStringLiteral("头"));
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("b"));
    QCOMPARE(g.textView(1, 2), QStringView(u"c"));
    QCOMPARE(g.TextMatrix(1, 3), QString());
    QCOMPARE(g.TextMatrix(2, 0), QString());
    QCOMPARE(g.TextMatrix(2, 1), QStringLiteral("中文 2025-03-05"));
    QCOMPARE(g.TextMatrix(3, 2), QString());
    // Out of range, textView gives an empty view.
    QCOMPARE(g.textView(9, 0), QStringView());

    // One cell changes, the others of its row stay; a colour survives its text changing.
    g.setCellForeColor(2, 2, 0xFF0000u);
    g.setTextMatrix(2, 2, QStringLiteral("右"));
    g.setTextMatrix(2, 1, QString());
    g.setTextMatrix(3, 1, QStringLiteral("x"));
    QCOMPARE(g.TextMatrix(2, 1), QString());
    QCOMPARE(g.TextMatrix(2, 2), QStringLiteral("右"));
    QCOMPARE(g.CellForeColor(2, 2), QColor(0, 0, 255));
    QCOMPARE(g.TextMatrix(3, 1), QStringLiteral("x"));
    QCOMPARE(g.model()->data(g.model()->index(2, 2)).toString(), QStringLiteral("右"));

    // Fewer columns drop the texts beyond them for good.
    g.setCols(2);
    g.setCols(3);
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("b"));
    QCOMPARE(g.TextMatrix(1, 2), QString());
    QCOMPARE(g.TextMatrix(2, 2), QString());
    QVERIFY(!g.CellForeColor(2, 2).isValid());

    // A writer that fails midway adds nothing.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, g.appendRows([](ui::RowSink& rows) {
        rows.add({u"half"});
        throw std::runtime_error("failed");
    }));
    QCOMPARE(g.Rows(), 4);
}

void TestFlexGrid::clearEmptiesTextsKeepsShape() {
    FlexGrid g;
    // Five columns from kReceipts; setRows(1) and one item make two rows.
    g.setFormatString(kReceipts);
    g.setRows(1);
    g.AddItem(QStringLiteral("1\tA"));
    g.setCellBackColor(1, 1, 0xFF);
    g.setColWidth(4, 0);
    // Clear empties every text, header captions included, and every colour, but keeps the row and
    // column counts and the widths.
    g.Clear();
    QCOMPARE(g.Rows(), 2);
    QCOMPARE(g.Cols(), 5);
    QCOMPARE(g.TextMatrix(0, 1), QString());
    QCOMPARE(g.TextMatrix(1, 1), QString());
    QVERIFY(!g.CellBackColor(1, 1).isValid());
    QCOMPARE(g.ColWidth(4), 0);
}

void TestFlexGrid::mergedHeaderRows() {
    FlexGrid g;
    setupStatistics(g);
    // Equal texts down a column.
    for (int c : {0, 1, 2, 3, 4, 12, 13}) {
        // A column whose two header rows hold equal texts is joined into one cell two rows tall.
        QCOMPARE(g.rowSpan(0, c), 2);
        QCOMPARE(g.columnSpan(0, c), 1);
    }
    // Equal texts across row 0; row 1 keeps its own cells.
    QCOMPARE(g.columnSpan(0, 5), 3);
    QCOMPARE(g.columnSpan(0, 8), 4);
    QCOMPARE(g.rowSpan(0, 5), 1);
    for (int c = 5; c <= 11; ++c)
        QCOMPARE(g.columnSpan(1, c), 1);
    // Empty header cells are not joined.
    QCOMPARE(g.rowSpan(0, 14), 1);

    // Data rows are never joined, equal texts or not.
    g.AddItem(QStringLiteral("1\tA\tA"));
    g.AddItem(QStringLiteral("1\tA\tA"));
    g.mergeHeaderRows();
    QCOMPARE(g.rowSpan(2, 0), 1);
    QCOMPARE(g.columnSpan(2, 1), 1);
    QCOMPARE(g.rowSpan(0, 0), 2);

    // Cutting back to the header keeps the joined header.
    g.setRows(2);
    QCOMPARE(g.columnSpan(0, 8), 4);
    QCOMPARE(g.TextMatrix(1, 11), QStringLiteral("说明"));

    // The header's word wrap reaches the cells drawn over the scrolling rows as well.
    for (QTableView* v : g.findChildren<QTableView*>())
        QVERIFY(v->wordWrap());
    // The row height reads back in twips, 500 as set in setupStatistics.
    QCOMPARE(g.RowHeight(0), 500);

    // The joined cell is drawn as one: the block's geometry covers its columns.
    g.resize(1600, 400);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    const QRect block = g.cellRect(0, 5);
    // The block at (0,5) runs from column 5's left edge to column 7's right edge, measured on row
    // 1 below it.
    QCOMPARE(block.left(), g.cellRect(1, 5).left());
    QCOMPARE(block.right(), g.cellRect(1, 7).right());
}

void TestFlexGrid::vbColors_data() {
    // Each colour is a BGR number: the low byte is red, the middle green, the high blue; 0x8080FF
    // thus gives red 255, green 128, blue 128.
    QTest::addColumn<quint32>("bgr");
    QTest::addColumn<QColor>("rgb");
    QTest::newRow("&H8080FF") << quint32(0x8080FF) << QColor(255, 128, 128);
    QTest::newRow("&HC0C000") << quint32(0xC0C000) << QColor(0, 192, 192);
    QTest::newRow("&HE0E0E0") << quint32(0xE0E0E0) << QColor(224, 224, 224);
    QTest::newRow("&HFFFFFF") << quint32(0xFFFFFF) << QColor(255, 255, 255);
    // Leading zeros change nothing: 0x000000FF is pure red.
    QTest::newRow("&H000000FF") << quint32(0x000000FF) << QColor(255, 0, 0);
    QTest::newRow("&H00800000") << quint32(0x00800000) << QColor(0, 0, 128);
    QTest::newRow("&HFFC0C0") << quint32(0xFFC0C0) << QColor(192, 192, 255);
    QTest::newRow("&H00C0C0FF") << quint32(0x00C0C0FF) << QColor(255, 192, 192);
    QTest::newRow("black") << quint32(0) << QColor(0, 0, 0);
}

void TestFlexGrid::vbColors() {
    QFETCH(quint32, bgr);
    QFETCH(QColor, rgb);
    // ui::vbColor turns the BGR number into the matching QColor.
    QCOMPARE(ui::vbColor(bgr), rgb);
}

void TestFlexGrid::cellColours() {
    FlexGrid g;
    g.setFixedCols(0);
    // The trailing bar makes four columns, 0–3; with setRows(1), the item becomes row 1.
    g.setFormatString(QStringLiteral("<a|<b|<c|"));
    g.setRows(1);
    g.AddItem(QStringLiteral("x\ty\tz"));
    // Colour on header cell (0,2): BGR 0x8080FF reads back as QColor(255,128,128), from
    // CellBackColor and from the model's BackgroundRole alike.
    g.setCellBackColor(0, 2, 0x8080FF);
    QCOMPARE(g.CellBackColor(0, 2), QColor(255, 128, 128));
    QCOMPARE(g.model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 128, 128));

    // A row painted from column 1 to the end, then given back the window colour.
    g.setRowBackColor(1, 0xE0E0E0, 1);
    // Column 0 lies before start column 1, so it takes no colour.
    QVERIFY(!g.CellBackColor(1, 0).isValid());
    QCOMPARE(g.CellBackColor(1, 1), QColor(224, 224, 224));
    // Column 3, the empty one the trailing bar opened, is the end of the row and takes the colour
    // too.
    QCOMPARE(g.CellBackColor(1, 3), QColor(224, 224, 224));
    // ui::vbWindowBackground resolves to the palette's Base colour.
    g.setRowBackColor(1, ui::vbWindowBackground, 1);
    QCOMPARE(g.CellBackColor(1, 3), QApplication::palette().color(QPalette::Base));

    // BGR 0xFF is red.
    g.setCellForeColor(1, 0, 0xFF);
    QCOMPARE(g.CellForeColor(1, 0), QColor(255, 0, 0));
    // Colours leave the text alone.
    QCOMPARE(g.TextMatrix(1, 0), QStringLiteral("x"));
}

void TestFlexGrid::selection() {
    FlexGrid g;
    g.setFixedCols(1);
    // Four columns, column 0 fixed.
    g.setFormatString(QStringLiteral("^序|<a|<b|<c"));
    for (int i = 0; i < 4; ++i)
        g.AddItem(QStringLiteral("%1\ta\tb\tc").arg(i + 1));
    // EnterCell is counted from here on.
    QSignalSpy enter(&g, &FlexGrid::EnterCell);

    g.setRow(2);
    g.setCol(1);
    QCOMPARE(g.Row(), 2);
    QCOMPARE(g.Col(), 1);
    QCOMPARE(g.RowSel(), 2);
    QCOMPARE(g.ColSel(), 1);
    // Moving the cell emits EnterCell; the count is only bounded below.
    QVERIFY(enter.count() >= 1);
    QCOMPARE(g.currentIndex(), g.model()->index(2, 1));

    // The whole row from the first column: the fixed column is not highlighted.
    g.setCol(0);
    g.setColSel(g.Cols() - 1);
    QItemSelectionModel* sel = g.selectionModel();
    QVERIFY(!sel->isSelected(g.model()->index(2, 0)));
    for (int c = 1; c < 4; ++c)
        QVERIFY(sel->isSelected(g.model()->index(2, c)));
    QVERIFY(!sel->isSelected(g.model()->index(1, 2)));

    // A block, then setting Row collapses it onto the current cell.
    g.setCol(1);
    g.setRowSel(4);
    g.setColSel(2);
    QVERIFY(sel->isSelected(g.model()->index(4, 2)));
    QVERIFY(sel->isSelected(g.model()->index(3, 1)));
    // setRow sets RowSel and ColSel to the new current cell (3,1), dropping the block.
    g.setRow(3);
    QCOMPARE(g.RowSel(), 3);
    QCOMPARE(g.ColSel(), 1);
    QVERIFY(!sel->isSelected(g.model()->index(4, 2)));
    QVERIFY(sel->isSelected(g.model()->index(3, 1)));
}

void TestFlexGrid::clickSetsCellBeforeSignal() {
    FlexGrid g;
    g.setFixedCols(0);
    // Three columns and five items, shown so that the clicks hit real cells.
    g.setFormatString(QStringLiteral("<a    |<b    |<c    "));
    for (int i = 0; i < 5; ++i)
        g.AddItem(QStringLiteral("a%1\tb%1\tc%1").arg(i + 1));
    g.resize(400, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));

    int rowAtClick = -1, colAtClick = -1;
    // Row and Col are read inside the Click handler: they must already be the clicked cell.
    connect(&g, &FlexGrid::Click, this, [&] {
        rowAtClick = g.Row();
        colAtClick = g.Col();
    });
    QSignalSpy dbl(&g, &FlexGrid::DblClick);
    // The cell in viewport coordinates, the space that mouseClick on the viewport uses.
    const QRect cell = g.visualRect(g.model()->index(3, 2));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(rowAtClick, 3);
    QCOMPARE(colAtClick, 2);
    QCOMPARE(g.RowSel(), 3);

    // A double click on the same cell emits DblClick exactly once.
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(dbl.count(), 1);
}

void TestFlexGrid::clickOnHeaderKeepsCurrentCell() {
    FlexGrid g;
    g.setFixedCols(0);
    g.setFormatString(QStringLiteral("<a    |<b    |<c    "));
    g.AddItem(QStringLiteral("1\t2\t3"));
    g.AddItem(QStringLiteral("4\t5\t6"));
    g.resize(400, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setRow(2);
    g.setCol(1);

    QSignalSpy click(&g, &FlexGrid::Click);
    // The click goes to whichever child widget sits at the header cell's centre, mapped into that
    // widget's coordinates.
    QWidget* under = g.childAt(g.cellRect(0, 2).center());
    QVERIFY(under);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&g, g.cellRect(0, 2).center()));
    // Clicking the header still emits Click once but leaves the current cell on (2,1).
    QCOMPARE(click.count(), 1);
    QCOMPARE(g.Row(), 2);
    QCOMPARE(g.Col(), 1);
}

void TestFlexGrid::keysStayOutOfFixedCells() {
    FlexGrid g;
    g.setFixedCols(1);
    g.setFormatString(QStringLiteral("^序|<a|<b"));
    g.AddItem(QStringLiteral("1\ta\tb"));
    g.AddItem(QStringLiteral("2\ta\tb"));
    g.resize(300, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setFocus();
    g.setRow(1);
    g.setCol(1);
    // KeyPress is counted for every key, whether the cell moves or not.
    QSignalSpy keys(&g, &FlexGrid::KeyPress);
    // From (1,1), Up would enter header row 0 and Left fixed column 0; both are refused.
    QTest::keyClick(&g, Qt::Key_Up);
    QTest::keyClick(&g, Qt::Key_Left);
    QCOMPARE(g.Row(), 1);
    QCOMPARE(g.Col(), 1);
    QTest::keyClick(&g, Qt::Key_Down);
    QCOMPARE(g.Row(), 2);
    // Three keys give three KeyPress signals, though the first two moved nothing; the third
    // carries Key_Down.
    QCOMPARE(keys.count(), 3);
    QCOMPARE(keys.at(2).at(0).toInt(), int(Qt::Key_Down));
}

void TestFlexGrid::cellGeometry() {
    FlexGrid g;
    g.setFixedCols(0);
    g.setFormatString(QStringLiteral("<a|<b|<c|<d"));
    // 1500 and 900 twips are 100 and 60 pixels; with column 1 hidden, column 2 starts 100 pixels
    // after column 0.
    g.setColWidth(0, 1500);
    g.setColWidth(1, 0);
    g.setColWidth(2, 900);
    g.AddItem(QStringLiteral("1\t2\t3\t4"));
    g.setRowHeight(1, 450);
    g.resize(500, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));

    g.setRow(1);
    g.setCol(2);
    // The editor laid over the current cell covers exactly that cell.
    const QRect expected(g.viewport()->mapTo(&g, g.visualRect(g.model()->index(1, 2)).topLeft()),
                         g.visualRect(g.model()->index(1, 2)).size());
    QCOMPARE(QRect(g.CellLeft(), g.CellTop(), g.CellWidth(), g.CellHeight()), expected);
    // The hidden column takes no room: column 2 follows column 0 directly.
    QCOMPARE(g.cellRect(1, 2).left(), g.cellRect(1, 0).left() + 100);
    // Row 1 starts where the header row ends (a cell's rectangle leaves out the grid line).
    QCOMPARE(g.cellRect(1, 0).top(), g.cellRect(0, 0).bottom() + 2);
    // 450 twips read back as set and show as 30 pixels.
    QCOMPARE(g.RowHeight(1), 450);
    QCOMPARE(g.rowHeight(1), 30);
}

void TestFlexGrid::headerStaysInViewWhenScrolled() {
    FlexGrid g;
    g.setFixedCols(1);
    g.setFormatString(QStringLiteral("^序  |<编号      |<名称      "));
    // 200 data rows, far more than the 300-pixel-high window shows, so the view can scroll.
    for (int i = 1; i <= 200; ++i)
        g.AddItem(QStringLiteral("%1\tA%1\tB%1").arg(i));
    g.resize(400, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));

    const QRect headerBefore = g.cellRect(0, 1);
    // TopRow starts at 1, the first row under the fixed header.
    QCOMPARE(g.TopRow(), 1);
    g.setTopRow(50);
    QCOMPARE(g.TopRow(), 50);
    QVERIFY(g.verticalScrollBar()->value() > 0);
    // The header row has not moved and row 50 sits right below it.
    QCOMPARE(g.cellRect(0, 1), headerBefore);
    QCOMPARE(g.cellRect(50, 1).top(), headerBefore.bottom() + 2);
    // ... and is painted there, over the rows scrolled beneath it.
    const QImage shot = g.grab().toImage();
    // A point three pixels inside the header cell's right edge, off its caption, must show the
    // Button colour of the header, not a row scrolled beneath it.
    const QPoint inHeader(headerBefore.right() - 3, headerBefore.center().y());
    QCOMPARE(QColor(shot.pixel(inHeader)), QApplication::palette().color(QPalette::Button));

    // Moving the current cell above the top row scrolls it out from under the header.
    g.setRow(40);
    // Row 40 is above TopRow 50; scrolling to it must place it below the header rather than under
    // it.
    g.scrollTo(g.model()->index(40, 1));
    QVERIFY(g.cellRect(40, 1).top() > headerBefore.bottom());
}

namespace {

// Twelve columns and sixty rows in a window that shows a few of each: one fixed row and column.
void fillWide(FlexGrid& g) {
    // Sixty-one rows are the header and sixty data rows; twelve columns of 1500 twips, 100 pixels
    // each, make 1200 pixels against a 400-pixel window.
    g.setFixedCols(1);
    g.setCols(12);
    g.setRows(61);
    // Each cell holds its own row,column text, which editorBringsItsCellIntoView reads back.
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c)
            g.setTextMatrix(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
    for (int c = 0; c < g.Cols(); ++c)
        g.setColWidth(c, 1500);
    g.resize(400, 300);
}

} // namespace

void TestFlexGrid::codeMovesKeepTheView_data() {
    QTest::addColumn<bool>("setWhileHidden");
    // Run once with the grid shown first, and once with Row and Col set before it was ever shown.
    QTest::newRow("shown") << false;
    QTest::newRow("set while hidden, then shown") << true;
}

// Setting Row and Col from code leaves the view where it is, whether the cell lies left of the view, above
// it, or beyond its right and bottom; showCell and the operator's keys do scroll.
void TestFlexGrid::codeMovesKeepTheView() {
    QFETCH(bool, setWhileHidden);
    FlexGrid g;
    fillWide(g);
    QScrollBar* across = g.horizontalScrollBar();
    QScrollBar* down = g.verticalScrollBar();
    // A far cell set before the first show must not scroll once shown: both bars stay at 0.
    if (setWhileHidden) {
        g.setRow(50);
        g.setCol(10);
    }
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    if (setWhileHidden) {
        QCOMPARE(across->value(), 0);
        QCOMPARE(down->value(), 0);
    }
    // Halfway along both bars, so the corner cells lie on every side of the view.
    across->setValue(across->maximum() / 2);
    down->setValue(down->maximum() / 2);
    const int x = across->value(), y = down->value();
    QVERIFY(x > 0 && y > 0);
    QSignalSpy scrolled(&g, &FlexGrid::Scroll);
    // QPoint holds column then row, so as row,column the cells are (1,1), (60,11), (60,1) and
    // (1,11), the corners of the data area.
    for (const QPoint& cell : {QPoint(1, 1), QPoint(11, 60), QPoint(1, 60), QPoint(11, 1)}) {
        g.setRow(cell.y());
        g.setCol(cell.x());
        // Widening the selection to the last column must not scroll either.
        g.setColSel(g.Cols() - 1);
        QCOMPARE(across->value(), x);
        QCOMPARE(down->value(), y);
    }
    // No Scroll signal fired, and the last corner leaves Row 1 and Col 11.
    QCOMPARE(scrolled.count(), 0);
    QCOMPARE(g.Row(), 1);
    QCOMPARE(g.Col(), 11);

    // showCell does scroll, bringing the bottom-right cell fully into the viewport.
    g.showCell(60, 11);
    const QRect last = g.cellRect(60, 11);
    QVERIFY(g.viewport()->geometry().contains(last));

    g.setRow(30);
    g.setCol(1);
    g.setFocus();
    // The Down key moves to row 31 and scrolls it into view.
    QTest::keyClick(&g, Qt::Key_Down);
    QCOMPARE(g.Row(), 31);
    QVERIFY(g.viewport()->geometry().contains(g.cellRect(31, 1)));
}

// The screens highlight a clicked row by making its first column current: the cell clicked stays under
// the pointer.
void TestFlexGrid::clickOnScrolledGridKeepsTheView() {
    FlexGrid g;
    fillWide(g);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // On Click the current cell moves to column FixedCols, with the selection running to the last
    // column, as the screens do.
    connect(&g, &FlexGrid::Click, this, [&g] {
        g.setCol(g.FixedCols());
        g.setColSel(g.Cols() - 1);
    });
    QScrollBar* across = g.horizontalScrollBar();
    // Scrolled fully right before clicking cell (3,10).
    across->setValue(across->maximum());
    const int x = across->value();
    const QRect cell = g.visualRect(g.model()->index(3, 10));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(g.Row(), 3);
    QCOMPARE(across->value(), x);
    // The clicked cell keeps its viewport rectangle, so it stayed under the pointer.
    QCOMPARE(g.visualRect(g.model()->index(3, 10)), cell);
}

void TestFlexGrid::editorBringsItsCellIntoView() {
    QWidget screen;
    screen.resize(500, 400);
    // The grid is a child placed at (20,30) in a larger widget, so the editor's place in the
    // parent differs from the cell's place in the grid.
    auto* g = new FlexGrid(&screen);
    fillWide(*g);
    g->move(20, 30);
    auto* box = new QLineEdit(&screen);
    ui::InCellEditor editor(*box, *g);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    g->setRow(40);
    g->setCol(9);
    // placeOverCurrentCell must bring the cell into the viewport, then cover it with the line
    // edit.
    editor.placeOverCurrentCell();
    const QRect cell = g->cellRect(40, 9);
    QVERIFY(g->viewport()->geometry().contains(cell));
    // cellRect is in grid coordinates; shifting it by the grid's position gives the box's place in
    // the parent, and the box takes the cell's text.
    QCOMPARE(box->geometry(), cell.translated(g->pos()));
    QCOMPARE(box->text(), QStringLiteral("40,9"));
}

void TestFlexGrid::redrawSuspends() {
    FlexGrid g;
    // A new grid redraws; setRedraw(false) turns Qt's updatesEnabled off.
    QVERIFY(g.Redraw());
    g.setRedraw(false);
    QVERIFY(!g.Redraw());
    QVERIFY(!g.updatesEnabled());
    // Rows still change while drawing is off; the item lands on row 2, after the two rows a new
    // grid starts with.
    g.AddItem(QStringLiteral("a"));
    g.setRedraw(true);
    QVERIFY(g.updatesEnabled());
    QCOMPARE(g.TextMatrix(2, 0), QStringLiteral("a"));
}

void TestFlexGrid::focusShown_data() {
    QTest::addColumn<int>("dataRows");
    // Three data rows with row 2 current, or none with header row 0 current.
    QTest::newRow("on the current cell") << 3;
    QTest::newRow("below the header of a grid without rows") << 0;
}

// A grid that has the focus shows where: the pixels that the focus changes lie on its current cell, or,
// without a data row, in the room below its header.
void TestFlexGrid::focusShown() {
    QFETCH(int, dataRows);
    QWidget top;
    top.resize(500, 300);
    auto* elsewhere = new QLineEdit(&top);
    // A second focusable widget in the same window, handed to focusMarkFault beside the grid.
    elsewhere->setGeometry(0, 250, 100, 30);
    auto* g = new FlexGrid(&top);
    g->setGeometry(0, 0, 480, 200);
    g->setFixedCols(1);
    g->setFormatString(kReceipts);
    g->setRows(1);
    for (int i = 1; i <= dataRows; ++i)
        g->AddItem(QStringLiteral("%1\tR%1\tP%1\t2026-01-0%1").arg(i));
    // std::min keeps the row in range: row 2 with data rows, header row 0 without.
    g->setRow(std::min(2, dataRows));
    g->setCol(2);
    top.show();
    top.activateWindow();
    // The window must be active before focus can be drawn.
    QVERIFY(QTest::qWaitForWindowActive(&top));

    const QRect where = dataRows > 0 ? g->cellRect(g->Row(), g->Col())
                                     : QRect(QPoint(0, g->cellRect(0, 1).bottom() + 1), g->rect().bottomRight());
    const QString fault = testsupport::focusMarkFault(*g, *elsewhere, where);
    // A non-empty text from focusMarkFault describes the mismatch and fails the test.
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

namespace {

// Gathers where a widget was painted.
class PaintedRegion : public QObject {
public:
    // Union of every region the watched widget was asked to paint while the filter is installed.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        // Returning false lets the paint event go on to the viewport.
        return false;
    }
};

} // namespace

// The mark of a focused grid without a current data cell frames the room below the header; once the
// operator is on a cell, that frame is painted over and does not stay on the screen.
void TestFlexGrid::focusMarkRedrawnWhereItWas() {
    QWidget top;
    top.resize(500, 300);
    auto* g = new FlexGrid(&top);
    g->setGeometry(0, 0, 480, 200);
    g->setFormatString(kReceipts);
    // Header plus one data row; current row 0 leaves no current data cell.
    g->setRows(1);
    g->AddItem(QStringLiteral("1\tR1\tP1\t2026-01-01"));
    g->setRow(0);
    top.show();
    top.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&top));
    // Focus by Tab, then pending events processed so that focusMark reflects it.
    g->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QRect frame = g->focusMark();
    // The frame over the room below the header is taller than one data row.
    QVERIFY(frame.height() > g->rowHeight(1));

    PaintedRegion spy;
    // Repaints are collected only from the Down key on.
    g->viewport()->installEventFilter(&spy);
    QTest::keyClick(g, Qt::Key_Down);
    QApplication::processEvents();
    QCOMPARE(g->Row(), 1);
    // The mark is now exactly the current cell's rectangle.
    QCOMPARE(g->focusMark(), g->visualRect(g->model()->index(1, g->Col())));
    // Every pixel of the old frame must lie in a repainted region, or part of it would stay on
    // screen.
    QVERIFY((QRegion(frame) - spy.painted).isEmpty());
}

// QTEST_MAIN creates the QApplication that the widgets and the palette used here need.
QTEST_MAIN(TestFlexGrid)
#include "tst_flex_grid.moc"
