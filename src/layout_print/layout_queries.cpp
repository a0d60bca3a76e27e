/*
 * Reads a stored receipt layout (its header, then its lines, texts and fields by the header's ID)
 * and writes the receipt rows recorded on it. Every value goes in as a bound parameter. Only table
 * and column names built in code are spliced into the SQL text. The receipt writers work through
 * highestSerial and receiptExists to pick a number, insertReceipt or updateReceipt for the receipt
 * row, deleteReceiptLines and insertReceiptLine for its lines, and voidFreeReceipt to void a
 * number not yet issued.
 */
#include "layout_print/layout_queries.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/records.h"
#include "data/sql.h"

#include <QStringList>

namespace layout_print {

namespace {

// A stored font: a missing name or size keeps the page's default rather than drawing in no font at all.
ui::PageFont fontOf(const data::Row& r, int family, int size, int bold) {
    ui::PageFont f;
    if (!r.text(family).trimmed().isEmpty())
        f.family = r.text(family);
    // A zero, negative or non-numeric size reads as 0 here and so keeps the default size.
    if (r.value(size).toDouble() > 0)
        f.pointSize = r.value(size).toDouble();
    // Any nonzero stored value counts as bold, so both 1 and -1 do.
    f.bold = r.value(bold).toInt() != 0;
    return f;
}

} // namespace

std::optional<LayoutHeader> findLayout(const QString& name, const std::optional<QString>& deptCode) {
    // Rows with a 停用日期 are withdrawn and never match.
    QString sql = QStringLiteral("SELECT ID, 部门编号, 格式名称, 高, 宽, 编号字, 票据管理 FROM 票据自定义格式 "
                                 "WHERE 格式名称 = ? AND 停用日期 IS NULL");
    QVariantList params{name};
    // Without a department code, a layout of that name from any department qualifies.
    if (deptCode) {
        sql += QStringLiteral(" AND 部门编号 = ?");
        params << *deptCode;
    }
    // With ORDER BY ID and rows.front() below, the lowest ID wins when several rows match, e.g.
    // the same name in two departments.
    sql += QStringLiteral(" ORDER BY ID");
    const auto rows = data::selectAs<LayoutHeader>(sql, params, [](const data::Row& r) {
        LayoutHeader h;
        h.id = r.integer(0);
        h.deptCode = r.text(1);
        h.name = r.text(2);
        h.height = r.value(3).toDouble();
        h.width = r.value(4).toDouble();
        h.typeCode = r.text(5);
        // Any nonzero 票据管理 marks the layout as book-managed.
        h.bookManaged = r.value(6).toInt() != 0;
        return h;
    });
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::vector<LayoutLineRow> layoutLines(qint64 layoutId) {
    return data::selectAs<LayoutLineRow>(
        QStringLiteral("SELECT X1, Y1, X2, Y2, W FROM 票据自定义格式线 WHERE 格式ID = ?"), {layoutId},
        [](const data::Row& r) {
            // The pen width is read as an integer, so a fractional stored W is cut off.
            return LayoutLineRow{r.value(0).toDouble(), r.value(1).toDouble(), r.value(2).toDouble(),
                                 r.value(3).toDouble(), int(r.integer(4))};
        });
}

std::vector<LayoutTextRow> layoutTexts(qint64 layoutId) {
    return data::selectAs<LayoutTextRow>(
        QStringLiteral("SELECT 内容, L, T, 字体, 字号, 粗体 FROM 票据自定义格式文字 WHERE 格式ID = ?"), {layoutId},
        [](const data::Row& r) {
            return LayoutTextRow{r.text(0), r.value(1).toDouble(), r.value(2).toDouble(), fontOf(r, 3, 4, 5)};
        });
}

std::vector<LayoutFieldRow> layoutFields(qint64 layoutId) {
    return data::selectAs<LayoutFieldRow>(
        QStringLiteral("SELECT 内容, L, T, W, 行, 字体, 字号, 粗体 FROM 票据自定义格式内容 WHERE 格式ID = ?"),
        {layoutId}, [](const data::Row& r) {
            return LayoutFieldRow{r.text(0),          r.value(1).toDouble(), r.value(2).toDouble(),
                                  r.value(3).toDouble(), r.text(4),       fontOf(r, 5, 6, 7)};
        });
}

} // namespace layout_print

namespace layout_print {

qint64 highestSerial(const QString& stockInNo) {
    const auto row = data::selectFirst(
        QStringLiteral("SELECT MAX(流水号) FROM 票据%1 WHERE 入库单编号 = ?").arg(data::dialect::holdLock()), {stockInNo});
    // With no row at all the result is also 0, so numbering then starts from 0.
    return row ? row->value(0).toLongLong() : 0;
}

bool receiptExists(const QString& stockInNo, const QString& receiptNo) {
    return data::selectFirst(QStringLiteral("SELECT ID FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ?"),
                             {stockInNo, receiptNo})
        .has_value();
}

qint64 insertReceipt(const std::vector<std::pair<QString, QVariant>>& columns) {
    QStringList names;
    QVariantList values;
    for (const auto& [name, value] : columns) {
        names << name;
        values << value;
    }
    // The column names join into the column list and placeholders() makes one ? per value, so
    // names and values stay paired in the order given.
    return data::insertReturningId(QStringLiteral("INSERT INTO 票据 (%1) VALUES (%2)")
                                       .arg(names.join(QLatin1Char(',')), data::placeholders(int(values.size()))),
                                   values)
        .toLongLong();
}

int updateReceipt(qint64 id, const std::vector<std::pair<QString, QVariant>>& columns) {
    QStringList sets;
    QVariantList values;
    for (const auto& [name, value] : columns) {
        // Each column becomes "name = ?", with its value bound in the same position.
        sets << name + QStringLiteral(" = ?");
        values << value;
    }
    // The ID is bound last because its ? in the WHERE clause follows all the SET placeholders.
    values << id;
    return data::execute(QStringLiteral("UPDATE 票据 SET %1 WHERE ID = ?").arg(sets.join(QLatin1Char(','))), values);
}

void deleteReceiptLines(qint64 receiptId) {
    // Removes every line of the receipt at once, whatever its number.
    data::execute(QStringLiteral("DELETE FROM 票据开票数据 WHERE 票据ID = ?"), {receiptId});
}

void insertReceiptLine(qint64 receiptId, const QString& receiptNo, const QString& stockInNo,
                       const data::ReceiptLine& l) {
    // Quantity and TaxRate arrive as text and are parsed into Money before being stored. The other
    // amounts are already Money.
    const auto money = data::amountValue;
    // A text the line leaves unset is stored empty, as the suite's own lines store it.
    const auto text = data::emptyIfNull;
    // The fifteen bound values follow the fifteen columns in order. NonRoutine is stored as 1 or
    // 0.
    data::executeExpect(
        QStringLiteral("INSERT INTO 票据开票数据 (票据ID, 票据编号, 入库单编号, 项目, 摘要, 单位, 数量, 单价, 金额, 税率, "
                       "税额, 科目代号, 应税科目, 收费项目代号, 非日常) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {receiptId, receiptNo, stockInNo, text(l.ItemName), text(l.Summary), text(l.Unit),
         money(core::Money::parse(l.Quantity)), money(l.UnitPrice), money(l.Amount), money(core::Money::parse(l.TaxRate)),
         money(l.TaxAmount), text(l.AccountCode), text(l.TaxAccountCode), text(l.ChargeItemCode), l.NonRoutine ? 1 : 0},
        1, QStringLiteral("票据开票数据"));
}

} // namespace layout_print

namespace layout_print {

int voidFreeReceipt(qint64 id, const QDateTime& when, const QString& reason, const QString& userCode) {
    // Both IS NULL conditions make this a no-op on an issued or already voided receipt; the caller
    // then sees 0 rows touched.
    return data::execute(QStringLiteral("UPDATE 票据 SET 作废日期 = ?, 作废原因 = ?, 作废人 = ? "
                                        "WHERE ID = ? AND 开票日期 IS NULL AND 作废日期 IS NULL"),
                         {when, reason, userCode, id});
}

} // namespace layout_print
