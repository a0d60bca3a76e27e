// The grids of the two report screens: their set-up and the fills behind 开始统计 and 台账列表.

#include "reports/report_screen.h"

#include "reports/deposit_reports.h"
#include "reports/report_export.h"
#include "reports/report_queries.h"
#include "ui/flex_grid.h"
#include "ui/text_widths.h"

#include <QCheckBox>
#include <QComboBox>

#include <algorithm>

namespace reports {

namespace {

using A = ui::FlexGrid::Alignment;

// Read by column index 0 to 14; the last entry, empty and zero wide, fills the fifteenth column.
struct StatisticsColumn {
    const char* top;
    const char* bottom;
    int width;
    A align;
};

// Header texts of both rows, starting widths (twips) and the alignment of the data cells.
const StatisticsColumn kStatistics[] = {
    {"序", "序", 500, A::flexAlignCenterCenter},
    {"入库单编号", "入库单编号", 1400, A::flexAlignLeftCenter},
    {"票据编号", "票据编号", 1400, A::flexAlignLeftCenter},
    {"地址", "地址", 4000, A::flexAlignLeftCenter},
    {"付款人", "付款人", 1200, A::flexAlignLeftCenter},
    {"收押金", "日期", 1200, A::flexAlignRightCenter},
    {"收押金", "金额", 1200, A::flexAlignRightCenter},
    {"收押金", "收款人", 1200, A::flexAlignLeftCenter},
    {"退押金", "日期", 1200, A::flexAlignRightCenter},
    {"退押金", "金额", 1200, A::flexAlignRightCenter},
    {"退押金", "收款人", 1200, A::flexAlignLeftCenter},
    {"退押金", "说明", 1200, A::flexAlignLeftCenter},
    {"备注", "备注", 1200, A::flexAlignLeftCenter},
    {"结存额", "结存额", 1200, A::flexAlignRightCenter},
    {"", "", 0, A::flexAlignGeneral},
};

// Column 4 is 单元地址, the column kLedgerAddress names; the trailing "|" opens a last, empty column,
// which setupOneHeaderGrid gives zero width.
const QString kLedgerFormat = QStringLiteral(
    "^序   |<入库单编号  |<票据编号  |<付款人      |<单元地址      |<收费项目      |>收入金额      |<收入日期    "
    "|>支出金额      |<支出日期    |<支出说明      |>押金结余      |");

constexpr int kLedgerAddress = 4;
constexpr int kWidthPadding = 90;  // twips beside a cell's text

} // namespace

// Redraw stays off while the captions, widths and alignments are set, and is turned back on at the
// end.
void ReportScreen::SetupStatisticsGrid() {
    ui::FlexGrid* g = MSFlexGrid1;
    g->setRedraw(false);
    g->setCols(15);
    g->setRows(2);
    g->setFixedRows(2);
    g->setFixedCols(1);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 15; ++c) {
            g->setCellAlignment(r, c, A::flexAlignCenterCenter);
            g->setTextMatrix(r, c, QString::fromUtf8(r == 0 ? kStatistics[c].top : kStatistics[c].bottom));
            g->setColWidth(c, kStatistics[c].width);
        }
    }
    // Each cell of the header rows was centred above; this sets the alignment the data cells take.
    for (int c = 0; c < 15; ++c)
        g->setColAlignment(c, kStatistics[c].align);
    // Equal captions join: down columns 0 to 4, 12 and 13, across row 0 over 收押金 and 退押金.
    g->mergeHeaderRows();
    g->setRowHeight(0, 500);
    g->setRowHeight(1, 500);
    g->setWordWrap(true);
    g->setRedraw(true);
}

// setupOneHeaderGrid leaves redraw off, so each caller must turn it back on.
void ReportScreen::SetupLedgerGrid() {
    setupOneHeaderGrid(kLedgerFormat);
    MSFlexGrid1->setRedraw(true);
}

void ReportScreen::setupOneHeaderGrid(const QString& format) {
    ui::FlexGrid* g = MSFlexGrid1;
    g->setRedraw(false);
    g->setFixedRows(1);
    g->setFixedCols(1);
    g->setFormatString(format);
    g->setRows(1);
    for (int c = 0; c < g->Cols(); ++c)
        g->setCellAlignment(0, c, A::flexAlignCenterCenter);
    // After the statistics' two header rows, nothing is left to join.
    g->mergeHeaderRows();
    // Hides the empty last column that the format string's trailing "|" makes.
    g->setColWidth(g->Cols() - 1, 0);
}

// Rows are counted from the first data row, and the range is half open: first is included, last is
// not, and an empty range changes nothing. A column only ever widens. Each width is the text's
// advance times 15 plus the padding; for example, an 80-unit text gives 80*15+90 = 1290, which
// widens a 1200-twip column to 1290.
void ReportScreen::widenColumns(int first, int last, const QList<int>& cols) {
    ui::FlexGrid* g = MSFlexGrid1;
    ui::TextWidths widths(font());
    const int top = g->FixedRows();
    for (int c : cols) {
        int widest = g->ColWidth(c);
        for (int r = top + first; r < top + last; ++r)
            widest = std::max(widest, widths.advance(g->textView(r, c)) * 15 + kWidthPadding);
        if (widest > g->ColWidth(c))
            g->setColWidth(c, widest);
    }
}

// With no office chosen (index -1), the office is recorded as empty.
void ReportScreen::recordFill() {
    filledOffice = Combo1->currentIndex() < 0 ? QString() : officeNameOf(Combo1->currentText());
    filledPeriod = period();
}

void ReportScreen::FillHouseholdStatistics(const std::vector<qint64>& householdIds) { fillStatistics(PayerSelection::ofHouseholds(householdIds)); }
void ReportScreen::FillContractStatistics(const QStringList& contractNos) { fillStatistics(PayerSelection::ofContracts(contractNos)); }
void ReportScreen::FillHouseholdLedger(const std::vector<qint64>& householdIds) { fillLedger(PayerSelection::ofHouseholds(householdIds)); }
void ReportScreen::FillContractLedger(const QStringList& contractNos) { fillLedger(PayerSelection::ofContracts(contractNos)); }

// The lines are read before recordFill and ClearGrid, so a query that throws leaves the grid and
// the recorded fill as they were.
void ReportScreen::fillStatistics(const PayerSelection& payers) {
    StatisticsLines lines = statisticsLines(payers, period(), depositItemCodes);
    recordFill();
    ClearGrid();
    if (lines.empty())
        return;
    PenaltyBook penalties = readPenaltyBook(depositItemCodes, [&lines](const NumberVisitor& visit) {
        // A receipt's lines come together and share its number.
        for (size_t i = 0; i < lines.size(); ++i)
            if (i == 0 || lines[i].receiptId != lines[i - 1].receiptId)
                visit(lines[i].receiptNo());
    });
    ui::FlexGrid* g = MSFlexGrid1;
    g->setRedraw(false);
    RowCounts counts;
    // lines and penalties are moved into the row builder and are not used after it.
    g->appendRows([&](ui::RowSink& rows) {
        counts = statisticsRows(std::move(lines), depositItemCodes, std::move(penalties), rows);
    });
    // With no data rows, column widths and the current row are left unchanged.
    if (counts.dataRows > 0) {
        widenColumns(0, counts.dataRows, {0, 1, 2});
        g->setRow(g->Rows() - 1);
    }
    g->setRedraw(true);
}

void ReportScreen::fillLedger(const PayerSelection& payers) {
    const Period p = period();
    // Check2 limits the records to the unrefunded ones.
    std::vector<LedgerEntry> records = ledgerRecords(payers, p, depositItemCodes, Check2->isChecked());
    recordFill();
    ClearGrid();
    if (records.empty())
        return;
    // Receipt lines are read only when the period has deposit records; with no record, the grid
    // stays empty even if such lines exist.
    std::vector<LedgerEntry> lines = ledgerReceiptLines(payers, p, depositItemCodes);
    PenaltyBook penalties = readPenaltyBook(
        depositItemCodes,
        [&](const NumberVisitor& visit) {
            for (const std::vector<LedgerEntry>* entries : {&records, &lines})
                for (const LedgerEntry& e : *entries)
                    visit(e.receiptNo());
        },
        true);
    ui::FlexGrid* g = MSFlexGrid1;
    g->setRedraw(false);
    RowCounts counts;
    g->appendRows([&](ui::RowSink& rows) {
        counts = ledgerRows(std::move(records), std::move(lines), p.to, std::move(penalties), rows);
    });
    const int dataRows = counts.dataRows;
    // Every ledger column except the address (4); the address is sized below.
    const QList<int> others{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
    widenColumns(0, dataRows, others);
    if (payers.contracts) {
        // The address (座落) takes whatever width the other columns leave in the grid.
        int used = 0;
        for (int c = 0; c < 12; ++c)
            if (c != kLedgerAddress)
                used += g->ColWidth(c);
        // The grid's width times 15, minus the other columns and a further 480. For example, a
        // width of 1200 with 14000 used leaves 18000 - 14000 - 480 = 3520 for the address.
        const int free = g->width() * 15 - used - 8 * 60;
        // Zeroing the width first matters in the else branch: widenColumns starts from the current
        // width, so the column fits its texts instead of keeping its width from the format string.
        g->setColWidth(kLedgerAddress, 0);
        if (free > 0) {
            g->setColWidth(kLedgerAddress, free);
        } else {
            // No room left: the column keeps to its texts rather than vanishing.
            widenColumns(0, dataRows, {kLedgerAddress});
        }
    } else {
        // For households, only the record rows are measured for the address.
        widenColumns(0, counts.recordRows, {kLedgerAddress});
    }
    // The grid still has rows here, since records was not empty.
    g->setRow(g->Rows() - 1);
    g->setRedraw(true);
}

} // namespace reports
