#include "reports/report_export.h"

#include "core/clock.h"
#include "reports/report_screen.h"
#include "ui/busy.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/screen_routines.h"
#include "ui/vb_color.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QStringEncoder>

#include <xlsxwriter.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace reports {

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kFont = QStringLiteral("微软雅黑");

// The header block and the 合计 row are filled light blue: &HFFC0C0 in the platform's &HBBGGRR order.
constexpr quint32 kHeaderFill = 0xFFC0C0u;

// What tells the two sheets apart; grid columns counted from 0.
struct SheetLayout {
    int headerRows;
    std::set<int> amountColumns;
    // Header merges of the statistics sheet: first row, first column, last row, last column (sheet rows
    // counted from 0).
    std::vector<std::array<int, 4>> headerMerges;
    QString successMessage;
};

const SheetLayout& layoutOf(const ReportScreen& s) {
    static const SheetLayout statistics{2,
                                        {6, 9, 13},
                                        {{3, 0, 4, 0},
                                         {3, 1, 4, 1},
                                         {3, 2, 4, 2},
                                         {3, 3, 4, 3},
                                         {3, 4, 4, 4},
                                         {3, 5, 3, 7},
                                         {3, 8, 3, 11},
                                         {3, 12, 4, 12},
                                         {3, 13, 4, 13}},
                                        QStringLiteral("业主押金统计表导出成功!")};
    static const SheetLayout ledger{1, {6, 8, 11}, {}, QStringLiteral("押金台账表导出成功!")};
    // The household summary lays out a grid of its own on either screen.
    static const SheetLayout statisticsSummary{1, {3, 4, 5, 6}, {}, statistics.successMessage};
    static const SheetLayout ledgerSummary{1, {3, 4, 5, 6}, {}, ledger.successMessage};
    if (s.holdsSummary())
        return s.isLedger() ? ledgerSummary : statisticsSummary;
    return s.isLedger() ? ledger : statistics;
}

struct ExportError {
    int number;
    QString description;
};

// A temporary file is created readable by its owner alone. The workbook that takes its place is an
// ordinary document the office passes on, so it gets what any new file gets under the process's mask.
// Only a courtesy: where modes cannot be set (some network shares), the written workbook still stands.
void giveNewFilePermissions(const QString& path) {
#ifdef Q_OS_UNIX
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    bool read = false;
    if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Read rather than set and restore the mask: setting it would touch every thread's files meanwhile.
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                mask = mode_t(line.mid(6).trimmed().toUInt(&read, 8));
                break;
            }
        }
    }
    if (!read) {
        mask = ::umask(0);
        ::umask(mask);
    }
    (void)::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
#else
    Q_UNUSED(path);
#endif
}

void check(lxw_error e) {
    if (e != LXW_NO_ERROR)
        throw ExportError{int(e), QString::fromUtf8(lxw_strerror(e))};
}

// The cell formats of the sheet, made once per combination.
class Formats {
public:
    enum : int { Title = 1, Centre = 2, Right = 4, Fill = 8, Border = 16, Number = 32 };
    explicit Formats(lxw_workbook* wb) : wb_(wb) {}
    lxw_format* operator()(int f) {
        if (lxw_format* made = made_[size_t(f)])
            return made;
        lxw_format* x = workbook_add_format(wb_);
        if (!x)
            check(LXW_ERROR_MEMORY_MALLOC_FAILED);
        format_set_font_name(x, kFont.toUtf8().constData());
        if (f & Title)
            format_set_bold(x);  // the title keeps the default size
        else
            format_set_font_size(x, 9);
        if (f & Centre)
            format_set_align(x, LXW_ALIGN_CENTER);
        if (f & Right)
            format_set_align(x, LXW_ALIGN_RIGHT);
        if (f & Fill) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            format_set_bg_color(x, lxw_color_t(ui::vbColor(kHeaderFill).rgb() & 0xFFFFFFu));
        }
        if (f & Border)
            format_set_border(x, LXW_BORDER_THIN);
        if (f & Number)
            format_set_num_format(x, "#0.00");
        made_[size_t(f)] = x;
        return x;
    }

private:
    lxw_workbook* wb_;
    std::array<lxw_format*, 64> made_{};  // by combination of the flags above
};

// UTF-8 texts for the writer, encoded into one buffer that is reused: a sheet of many thousand cells
// does not allocate for each of them (the writer copies what it keeps).
class Utf8 {
public:
    const char* operator()(QStringView text) {
        const size_t need = size_t(encoder_.requiredSpace(text.size())) + 1;
        if (buffer_.size() < need)
            buffer_.resize(need);
        char* end = encoder_.appendToBuffer(buffer_.data(), text);
        *end = 0;
        return buffer_.data();
    }

private:
    QStringEncoder encoder_{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    std::vector<char> buffer_;
};

class Sheet {
public:
    Sheet(lxw_worksheet* ws, Formats& formats) : ws_(ws), formats_(formats) {}
    void text(int row, int col, QStringView t, int format) {
        if (t.isEmpty())
            check(worksheet_write_blank(ws_, lxw_row_t(row), lxw_col_t(col), formats_(format)));
        else
            check(worksheet_write_string(ws_, lxw_row_t(row), lxw_col_t(col), utf8_(t), formats_(format)));
    }
    void number(int row, int col, double v, int format) {
        check(worksheet_write_number(ws_, lxw_row_t(row), lxw_col_t(col), v, formats_(format)));
    }
    void merge(int r1, int c1, int r2, int c2, const QString& t, int format) {
        check(worksheet_merge_range(ws_, lxw_row_t(r1), lxw_col_t(c1), lxw_row_t(r2), lxw_col_t(c2), utf8_(t),
                                    formats_(format)));
    }
    void blanks(int row, int firstCol, int lastCol, int format) {
        for (int c = firstCol; c <= lastCol; ++c)
            text(row, c, QString(), format);
    }
    void width(int col, double w) { check(worksheet_set_column(ws_, lxw_col_t(col), lxw_col_t(col), w, nullptr)); }

private:
    lxw_worksheet* ws_;
    Formats& formats_;
    Utf8 utf8_;
};

// Puts the grid and the progress bar back however the export ends.
class GridRestore {
public:
    GridRestore(ui::FlexGrid* g, QProgressBar* p) : g_(g), p_(p), hidden_(g->isHidden()), redraw_(g->Redraw()) {}
    ~GridRestore() {
        g_->setHidden(hidden_);
        g_->setRedraw(redraw_);
        p_->hide();
    }

private:
    ui::FlexGrid* g_;
    QProgressBar* p_;
    bool hidden_;
    bool redraw_;
};

// Writes the workbook to `file`; throws ExportError.
void writeWorkbook(ReportScreen& s, const QString& file) {
    const SheetLayout& layout = layoutOf(s);
    ui::FlexGrid* g = s.MSFlexGrid1;
    const int R = g->Rows();
    const int n = g->Cols() - 1;  // the last column is hidden and not exported
    const QString office = s.filledOffice;
    const QString caption = s.isLedger() ? office + QStringLiteral("押金台账") : office;
    const QString title = s.isLedger() ? caption : caption + QStringLiteral("押金统计");

    lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
    if (!wb)
        check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    bool closed = false;
    try {
        lxw_worksheet* ws = workbook_add_worksheet(wb, validSheetName(caption).toUtf8().constData());
        if (!ws)
            check(LXW_ERROR_MEMORY_MALLOC_FAILED);
        Formats formats(wb);
        Sheet sheet(ws, formats);
        using F = Formats;
        const int plain = 0;

        sheet.merge(0, 0, 0, n - 1, title, F::Title | F::Centre);
        sheet.blanks(1, 0, n - 1, plain);
        // The office and the range are those of the fill that produced the grid, whatever the office box
        // and the date pickers show now.
        sheet.merge(2, 0, 2, 2, QStringLiteral(" 管理处：") + office, plain);
        sheet.blanks(2, 3, n - 4, plain);
        const QString range = QStringLiteral("开票日期范围：") + s.filledPeriod.from.toString(QStringLiteral("yyyy-MM-dd")) +
                              QStringLiteral(" 至 ") + s.filledPeriod.to.toString(QStringLiteral("yyyy-MM-dd")) + u' ';
        sheet.merge(2, n - 3, 2, n - 1, range, F::Right);

        GridRestore restore(g, s.ProgressBar1);
        g->hide();
        const int header = F::Centre | F::Fill | F::Border;
        for (int c = 0; c < n; ++c)
            sheet.width(c, g->ColWidth(c) / 110.0);
        for (int h = 0; h < layout.headerRows; ++h)
            for (int c = 0; c < n; ++c)
                sheet.text(3 + h, c, g->TextMatrix(h, c), header);
        g->show();
        // A merged block keeps the text of its first cell.
        for (const auto& [r1, c1, r2, c2] : layout.headerMerges)
            sheet.merge(r1, c1, r2, c2, g->TextMatrix(r1 - 3, c1), header);

        s.ProgressBar1->setMinimum(0);
        s.ProgressBar1->setMaximum(R);
        s.ProgressBar1->setValue(0);
        s.ProgressBar1->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

        g->setRedraw(false);
        // Each move of the bar repaints it at once, which costs a millisecond or two: it moves when a
        // percent of the rows is done and a tenth of a second has passed since it last moved, often
        // enough to be seen moving and seldom enough not to slow the export.
        const qint64 steps = 100;
        qint64 shownStep = 0;
        QElapsedTimer sinceShown;
        sinceShown.start();
        for (int r = layout.headerRows; r < R; ++r) {
            if (const qint64 step = qint64(r) * steps / R; step != shownStep && sinceShown.hasExpired(100)) {
                shownStep = step;
                s.ProgressBar1->setValue(r);
                sinceShown.restart();
            }
            const int row = r + 3;
            const int base = F::Border | (r == R - 1 ? F::Fill : 0);
            for (int c = 0; c < n; ++c) {
                // Read in place: a long report is not copied cell by cell on its way to the sheet.
                const QStringView t = g->textView(r, c);
                if (layout.amountColumns.count(c)) {
                    const int f = base | F::Number | F::Right;
                    if (const std::optional<double> v = cellNumber(t))
                        sheet.number(row, c, *v, f);
                    else
                        sheet.text(row, c, t, f);
                } else if (c == 0) {
                    if (const std::optional<qlonglong> v = cellWholeNumber(t))
                        sheet.number(row, c, double(*v), base);
                    else
                        sheet.text(row, c, t, base);
                } else {
                    // Stock-in numbers keep their leading zeros, dates stay as shown.
                    sheet.text(row, c, t, base);
                }
            }
        }
        sheet.blanks(R + 3, 0, n - 1, plain);
        closed = true;
        check(workbook_close(wb));
    } catch (...) {
        if (!closed)
            lxw_workbook_free(wb);
        throw;
    }
}

// Whether the grid fits on one sheet; when it does not, the operator is told before anything is asked or
// written (a writer would otherwise fail at the first row past the sheet's end, after most of the work).
bool fitsOnSheet(const ReportScreen& s, qint64 sheetRows) {
    const qint64 needed = sheetRowsFor(s.MSFlexGrid1->Rows());
    if (needed <= sheetRows)
        return true;
    ui::msgBox(QStringLiteral("报表连同标题、表头和合计共%1行，超过了一张工作表最多能容纳的%2行，无法导出。\r\n"
                              "请缩短开票日期范围或少选一些付款人后再导出。")
                   .arg(needed)
                   .arg(sheetRows),
               ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
    return false;
}

// The save dialog asked about the chosen name only, and the workbook takes that name without its
// extension: a file already standing under the name the workbook takes is replaced only when the operator
// says so. (A folder there is left to the rename, which fails on it.)
bool mayReplace(const QString& chosen, const QString& target) {
    const QFileInfo existing(target);
    if (!existing.exists() || existing.isDir() || QFileInfo(chosen) == existing)
        return true;
    return ui::msgBox(QStringLiteral("文件“%1”已存在，导出的工作簿将以这个名字保存。\r\n要替换原有的文件吗？")
                          .arg(existing.fileName()),
                      ui::Buttons::YesNo, ui::Icon::Question, kTitle) == ui::Answer::Yes;
}

// The file the workbook is built in, in the target's folder so that the rename stays on one file system.
// Its name is short whatever the target's: a target named near the file system's limit must not fail
// for want of room in the temporary's name. Removed unless it was moved into place.
class TemporaryBeside {
public:
    explicit TemporaryBeside(const QString& target) {
        const QDir folder = QFileInfo(target).absoluteDir();
        for (int attempt = 0; attempt < 100 && path_.isEmpty(); ++attempt) {
            const QString name = folder.filePath(
                QStringLiteral(".xlsx-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
            QFile f(name);
            if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                f.close();
                // Made and closed: the writer opens it by name, and nothing holds it open when it is renamed.
                if (!QFileInfo::exists(name))
                    break;
                path_ = name;
            } else if (!QFileInfo::exists(name)) {
                throw ExportError{int(LXW_ERROR_CREATING_TMPFILE), f.errorString()};
            }
        }
        if (path_.isEmpty())
            throw ExportError{int(LXW_ERROR_CREATING_TMPFILE),
                              QString::fromUtf8(lxw_strerror(LXW_ERROR_CREATING_TMPFILE))};
    }
    ~TemporaryBeside() {
        if (!path_.isEmpty())
            QFile::remove(path_);
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    const QString& path() const { return path_; }

    // Puts the finished file in the target's place, replacing a file standing there.
    void moveInto(const QString& target) {
#ifdef _WIN32
        // std::rename does not replace an existing file on this platform.
        if (!MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path_).utf16()),
                         reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(target).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD e = GetLastError();
            throw ExportError{int(e), qt_error_string(int(e))};
        }
#else
        if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0)
            throw ExportError{errno, QString::fromLocal8Bit(std::strerror(errno))};
#endif
        path_.clear();
    }

private:
    QString path_;
};

} // namespace

std::optional<double> cellNumber(QStringView t) {
    // The grids' amounts are "-?digits(.digits)?"; those are read straight from the characters, correctly
    // rounded as toDouble rounds. Anything else goes through toDouble itself.
    char text[40];
    const qsizetype n = t.size();
    bool plain = n > 0 && n <= qsizetype(sizeof text);
    const qsizetype first = plain && t[0] == u'-' ? 1 : 0;  // the first digit
    plain = plain && first < n;
    if (first)
        text[0] = '-';
    bool point = false;
    for (qsizetype k = first; plain && k < n; ++k) {
        const char16_t ch = t[k].unicode();
        if (ch >= u'0' && ch <= u'9') {
            text[k] = char(ch);
        } else if (ch == u'.' && !point && k > first && k + 1 < n) {
            text[k] = '.';
            point = true;
        } else {
            plain = false;
        }
    }
    if (plain) {
        double v = 0;
        const auto [end, ec] = std::from_chars(text, text + n, v);
        if (ec == std::errc() && end == text + n)
            return v;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<qlonglong> cellWholeNumber(QStringView t) {
    // Up to 18 digits cannot overflow.
    const qsizetype n = t.size();
    qlonglong v = 0;
    bool plain = n > 0 && n <= 18;
    for (qsizetype k = 0; plain && k < n; ++k) {
        const char16_t ch = t[k].unicode();
        plain = ch >= u'0' && ch <= u'9';
        v = v * 10 + (plain ? ch - u'0' : 0);
    }
    if (plain)
        return v;
    bool ok = false;
    v = t.toLongLong(&ok);
    return ok ? std::optional<qlonglong>(v) : std::nullopt;
}

QString officeNameOf(const QString& officeText) {
    const qsizetype blank = officeText.indexOf(u' ');
    return blank < 0 ? officeText : officeText.mid(blank + 1);
}

QString withoutExtension(const QString& path) {
    const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.indexOf(u'.', sep + 1);
    return dot < 0 ? path : path.left(dot);
}

QString validSheetName(const QString& name) {
    QString out;
    for (const QChar ch : name)
        if (!QStringLiteral("[]:*?/\\").contains(ch))
            out += ch;
    // Count characters, not UTF-16 units: a character outside the basic plane is not split.
    const QList<uint> chars = out.toUcs4();
    if (chars.size() > 31)
        out = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 31);
    while (out.startsWith(u'\''))
        out.remove(0, 1);
    while (out.endsWith(u'\''))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("Sheet1") : out;
}

QString proposedFileName(const ReportScreen& s) {
    const QString office = officeNameOf(s.Combo1->currentText());
    const QString today = core::today().toString(QStringLiteral("yyyy-MM-dd"));
    if (s.isLedger())
        return QStringLiteral("押金台账_") + office + u'_' + today;
    return office + QStringLiteral("_押金统计_") + today;
}

qint64 sheetRowsFor(qint64 gridRows) { return gridRows + 4; }

void ExportCommand(ReportScreen& s, qint64 sheetRows) {
    if (s.MSFlexGrid1->Rows() <= layoutOf(s).headerRows)
        return;
    if (!fitsOnSheet(s, sheetRows))
        return;
    const QString chosen = ui::host().saveFileName(QString(), proposedFileName(s), QStringLiteral("电子表 (*.xls *.xlsx)"));
    if (chosen.isEmpty()) {
        ui::msgBox(QStringLiteral("您取消了导出操作！"), ui::Buttons::Ok, ui::Icon::Information, kTitle);
        return;
    }
    ExportGridToExcel(s, chosen, sheetRows);
}

void ExportGridToExcel(ReportScreen& s, const QString& chosenPath, qint64 sheetRows) {
    if (!fitsOnSheet(s, sheetRows))
        return;
    const QString target = withoutExtension(chosenPath) + QStringLiteral(".xlsx");
    if (!mayReplace(chosenPath, target)) {
        ui::msgBox(QStringLiteral("您取消了导出操作！"), ui::Buttons::Ok, ui::Icon::Information, kTitle);
        return;
    }
    try {
        std::optional<ui::BusyPointer> busy(std::in_place);
        TemporaryBeside temp(target);
        writeWorkbook(s, temp.path());
        giveNewFilePermissions(temp.path());
        temp.moveInto(target);
        busy.reset();
        // The progress bar stays in view until the operator has read the message.
        s.ProgressBar1->setValue(s.ProgressBar1->maximum());
        s.ProgressBar1->show();
        ui::msgBox(layoutOf(s).successMessage, ui::Buttons::Ok, ui::Icon::Information, kTitle);
        s.ProgressBar1->hide();
    } catch (const ExportError& e) {
        ui::ShowErrorBox(e.number, e.description);
    }
}

} // namespace reports
