#pragma once

#include "data/records.h"
#include "ui/print_page.h"

#include <QDateTime>
#include <QVariant>

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The statements of the stored receipt layouts: read only, values always bound.
namespace layout_print {

// A layout's header row (table 票据自定义格式).
struct LayoutHeader {
    qint64 id = 0;
    QString deptCode;  // 部门编号
    QString name;      // 格式名称
    qreal height = 0;  // 高, mm
    qreal width = 0;   // 宽, mm
    QString typeCode;  // 编号字
    bool bookManaged = false;  // 票据管理
};

struct LayoutLineRow {
    qreal x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // mm
    int width = 1;                         // pen width, device pixels
};

struct LayoutTextRow {
    QString caption;
    qreal left = 0, top = 0;  // mm
    ui::PageFont font;
};

struct LayoutFieldRow {
    QString keyword;  // 内容
    qreal left = 0, top = 0, width = 0;  // mm
    QString line;     // 行
    ui::PageFont font;
};

// The first withdrawn-free layout of that name, by ID. With `deptCode` set, only the department's own.
std::optional<LayoutHeader> findLayout(const QString& name, const std::optional<QString>& deptCode);
std::vector<LayoutLineRow> layoutLines(qint64 layoutId);
std::vector<LayoutTextRow> layoutTexts(qint64 layoutId);
std::vector<LayoutFieldRow> layoutFields(qint64 layoutId);

} // namespace layout_print

namespace layout_print {

// --- receipts recorded on a layout -------------------------------------------------------------------

// The highest 流水号 among the receipts of a stock-in number, 0 when none; on SQL Server the rows read
// stay locked to the end of the transaction, so a second numbering waits instead of reading the same.
qint64 highestSerial(const QString& stockInNo);
bool receiptExists(const QString& stockInNo, const QString& receiptNo);
// A new receipt row from the given columns (names from code, values bound); its ID.
qint64 insertReceipt(const std::vector<std::pair<QString, QVariant>>& columns);
// Writes the columns into the receipt row of that ID; the rows touched.
int updateReceipt(qint64 id, const std::vector<std::pair<QString, QVariant>>& columns);
void deleteReceiptLines(qint64 receiptId);
void insertReceiptLine(qint64 receiptId, const QString& receiptNo, const QString& stockInNo,
                       const data::ReceiptLine& line);

} // namespace layout_print

namespace layout_print {

// Voids the receipt row only while its number is still free (no 开票日期, no 作废日期); the rows touched.
int voidFreeReceipt(qint64 id, const QDateTime& when, const QString& reason, const QString& userCode);

} // namespace layout_print
