// Exports the deposit ledger of the generated office (every household ticked, one year and all five) to
// a workbook through the screen's 导出Excel, with a scripted host giving the save path, and writes the
// same cells (same values, types and formats) with libxlsxwriter alone, from cells prepared beforehand:
// once as the export writes them (shared strings) and once in constant-memory mode (inline strings, rows
// streamed). The three are run in turns, several times (the first argument sets how often, 5 unless
// given), so that a busy moment of the machine falls on all of them alike, and timed in processor time
// as the other benchmarks are; prints the median and least times and the export's ratio to each. With BENCH_QUICK set, the one year only.

#include "bench_data.h"

#include "reports/report_export.h"
#include "reports/report_screen.h"
#include "support/scripted_host.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/host.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <xlsxwriter.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The ledger grid's cells as the export writes them, prepared before the clock starts.
struct Cell {
    // kind selects the write call: Text uses text, Number uses number, and Blank writes an empty
    // formatted cell.
    enum Kind { Blank, Text, Number } kind = Blank;
    std::string text;
    double number = 0;
};
struct Sheet {
    std::vector<std::string> header;
    std::vector<double> widths;
    std::vector<std::vector<Cell>> rows;
    std::string title, office, range;
};

// Copies the grid into plain values before any timing, so writeAlone only writes.
Sheet snapshot(const reports::ReportScreen& s) {
    const ui::FlexGrid& g = *s.MSFlexGrid1;
    // The grid's last column is left out of the sheet.
    const int n = g.Cols() - 1;
    // Only these amount columns and column 0 become numbers, and only when they parse. So
    // "1200.00" in column 6 is a number, but the same text in column 3 stays text.
    const QList<int> amounts{6, 8, 11};
    Sheet sheet;
    for (int c = 0; c < n; ++c) {
        sheet.header.push_back(g.TextMatrix(0, c).toStdString());
        // Grid column widths are scaled by 1/110 before they are given to worksheet_set_column.
        sheet.widths.push_back(g.ColWidth(c) / 110.0);
    }
    for (int r = 1; r < g.Rows(); ++r) {
        std::vector<Cell> row(n);
        for (int c = 0; c < n; ++c) {
            const QString t = g.TextMatrix(r, c);
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (t.isEmpty())
                row[c].kind = Cell::Blank;
            else if ((amounts.contains(c) || c == 0) && ok)
                row[c] = {Cell::Number, {}, v};
            else
                row[c] = {Cell::Text, t.toStdString(), 0};
        }
        sheet.rows.push_back(std::move(row));
    }
    // The title and header strings come from what the screen last filled (filledOffice,
    // filledPeriod), not from the pickers' current values.
    sheet.title = (s.filledOffice + QStringLiteral("押金台账")).toStdString();
    sheet.office = (QStringLiteral(" 管理处：") + s.filledOffice).toStdString();
    sheet.range = QStringLiteral("开票日期范围：%1 至 %2 ")
                      .arg(s.filledPeriod.from.toString(QStringLiteral("yyyy-MM-dd")),
                           s.filledPeriod.to.toString(QStringLiteral("yyyy-MM-dd")))
                      .toStdString();
    return sheet;
}

// libxlsxwriter alone: the same cells with the same formats, nothing else.
void writeAlone(const Sheet& sheet, const QString& file, bool constantMemory) {
    // In constant-memory mode libxlsxwriter streams rows and writes strings inline, which requires
    // rows in ascending order. Everything below is written top to bottom for that reason.
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.title.c_str());
    // Title formats are bold and the others are size 9. An align of 0 leaves alignment unset, and
    // fill means a solid 0xC0C0FF background.
    auto format = [wb](bool title, int align, bool fill, bool border, bool number) {
        lxw_format* f = workbook_add_format(wb);
        format_set_font_name(f, "微软雅黑");
        if (title)
            format_set_bold(f);
        else
            format_set_font_size(f, 9);
        if (align)
            format_set_align(f, uint8_t(align));
        if (fill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, 0xC0C0FF);
        }
        if (border)
            format_set_border(f, LXW_BORDER_THIN);
        if (number)
            format_set_num_format(f, "#0.00");
        return f;
    };
    lxw_format* titleF = format(true, LXW_ALIGN_CENTER, false, false, false);
    lxw_format* plain = format(false, 0, false, false, false);
    lxw_format* right = format(false, LXW_ALIGN_RIGHT, false, false, false);
    lxw_format* header = format(false, LXW_ALIGN_CENTER, true, true, false);
    lxw_format* data = format(false, 0, false, true, false);
    lxw_format* amount = format(false, LXW_ALIGN_RIGHT, false, true, true);
    lxw_format* total = format(false, 0, true, true, false);
    lxw_format* totalAmount = format(false, LXW_ALIGN_RIGHT, true, true, true);
    const int n = int(sheet.header.size());
    for (int c = 0; c < n; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.widths[c], nullptr);
    // The layout is: row 0 is the title merged across all columns, row 1 is blank, row 2 holds the
    // office and the date range, row 3 is the header, and the data start at row 4.
    worksheet_merge_range(ws, 0, 0, 0, lxw_col_t(n - 1), sheet.title.c_str(), titleF);
    for (int c = 0; c < n; ++c)
        worksheet_write_blank(ws, 1, lxw_col_t(c), plain);
    // The office merge covers columns 0–2 and the range merge covers the last three, so the sheet
    // needs at least six columns for them not to overlap.
    worksheet_merge_range(ws, 2, 0, 2, 2, sheet.office.c_str(), plain);
    for (int c = 3; c < n - 3; ++c)
        worksheet_write_blank(ws, 2, lxw_col_t(c), plain);
    worksheet_merge_range(ws, 2, lxw_col_t(n - 3), 2, lxw_col_t(n - 1), sheet.range.c_str(), right);
    for (int c = 0; c < n; ++c)
        worksheet_write_string(ws, 3, lxw_col_t(c), sheet.header[c].c_str(), header);
    // The snapshot's last row is written in the filled total formats. With no rows, last is -1,
    // nothing is written here and the trailing blank row lands on row 4.
    const int last = int(sheet.rows.size()) - 1;
    for (int r = 0; r <= last; ++r) {
        const lxw_row_t row = lxw_row_t(r + 4);
        for (int c = 0; c < n; ++c) {
            const Cell& cell = sheet.rows[r][c];
            const bool isAmount = c == 6 || c == 8 || c == 11;
            // These amount columns are the same ones snapshot turns into numbers.
            lxw_format* f = r == last ? (isAmount ? totalAmount : total) : (isAmount ? amount : data);
            if (cell.kind == Cell::Number)
                worksheet_write_number(ws, row, lxw_col_t(c), cell.number, f);
            else if (cell.kind == Cell::Text)
                worksheet_write_string(ws, row, lxw_col_t(c), cell.text.c_str(), f);
            else
                worksheet_write_blank(ws, row, lxw_col_t(c), f);
        }
    }
    // A blank formatted row follows straight after the last data row, at last + 5.
    for (int c = 0; c < n; ++c)
        worksheet_write_blank(ws, lxw_row_t(last + 5), lxw_col_t(c), plain);
    // workbook_close writes the file and frees the workbook along with every format made above.
    workbook_close(wb);
}

} // namespace

int main(int argc, char** argv) {
    bench::Stage stage(argc, argv);
    QTextStream& out = stage.out;
    bench::DataSize size;
    bench::generate(size);
    bench::generateDeposits(size);
    bench::logInCashier();
    testsupport::ScriptedHost host;
    ui::setHost(&host);
    QTemporaryDir dir;
    // A non-numeric first argument parses as 0 and is raised to 1.
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;

    frm押金台账 ledger;
    ledger.resize(1600, 900);
    ledger.show();
    bench::chooseOffice(ledger, QStringLiteral("R1"));
    // The ticked payers are read once and reused for both periods.
    const reports::PayerSelection payers = ledger.TickedPayers();
    for (const bench::NamedPeriod& p : bench::reportPeriods()) {
        ledger.DTPicker1->setValue(p.from);
        ledger.DTPicker2->setValue(p.to);
        ledger.FillHouseholdLedger(payers.households);
        // In quick mode the loop stops at the five-year period, after its ledger has been filled
        // but before anything is exported or timed.
        if (qEnvironmentVariableIsSet("BENCH_QUICK") && p.from.year() == 2020)
            break;
        const QString exported = dir.filePath(QStringLiteral("台账.xlsx"));
        const QString alone = dir.filePath(QStringLiteral("alone.xlsx"));
        // Each export deletes the previous file, queues the save path for the scripted host's
        // dialog and expects the success message. Whether every expectation was met is checked
        // once, after all runs.
        const auto exportOnce = [&] {
            QFile::remove(exported);
            host.queueFileName(exported);
            host.expect(QStringLiteral("押金台账表导出成功!"));
            reports::ExportCommand(ledger);
        };
        exportOnce();  // warms the caches
        // The snapshot is taken after the untimed export, from the grid that both the export and
        // the lone writes use.
        const Sheet sheet = snapshot(ledger);
        std::vector<double> exportMs, aloneMs, streamedMs;
        // Each round runs the three writers one after another, so a slow moment on the machine
        // tends to hit all of them. The two lone writes overwrite the same file.
        for (int i = 0; i < runs; ++i) {
            exportMs.push_back(bench::cpuMs(exportOnce));
            aloneMs.push_back(bench::cpuMs([&] { writeAlone(sheet, alone, false); }));
            streamedMs.push_back(bench::cpuMs([&] { writeAlone(sheet, alone, true); }));
        }
        // An unmet expectation or an unexpected message prints the host's report and ends with
        // status 1 before any figures are printed.
        if (!host.clean()) {
            out << host.report() << Qt::endl;
            return 1;
        }
        const bench::Figures e = bench::figures(exportMs), a = bench::figures(aloneMs), c = bench::figures(streamedMs);
        // The divisor is floored at 1 ms, so 120 / 0.4 reports 120.00.
        const auto ratio = [](double x, double y) { return QString::number(x / std::max(y, 1.0), 'f', 2); };
        out << Qt::fixed;
        out.setRealNumberPrecision(0);
        // The header row is not counted.
        const qint64 grid = ledger.MSFlexGrid1->Rows() - 1;
        out << "ledger, households (" << payers.size() << " ticked), " << p.name << ": " << grid << " rows x "
            << ledger.MSFlexGrid1->Cols() - 1 << " columns, " << QFileInfo(exported).size() / 1024 << " KiB; "
            << runs << " runs in turns, processor time, median (min): export " << e.median << " (" << e.min
            << ") ms; libxlsxwriter alone " << a.median << " (" << a.min << ") ms, ratio " << ratio(e.median, a.median)
            << " (" << ratio(e.min, a.min) << "); constant-memory " << c.median << " (" << c.min << ") ms, ratio "
            << ratio(e.median, c.median) << " (" << ratio(e.min, c.min) << ")" << Qt::endl;
    }
    ui::setHost(nullptr);
    return 0;
}
