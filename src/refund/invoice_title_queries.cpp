/*
 * SQL access to the 发票抬头库 table. All reads share one column list and the read helper, which maps
 * each row into an InvoiceTitle in kColumns order. Writes bind their values as parameters and
 * store blank optional columns as null. Errors from the data:: calls are not caught here.
 */
#include "refund/invoice_title_queries.h"

#include "data/sql.h"

#include <QSqlRecord>

namespace refund {
namespace {

const QString kColumns = QStringLiteral("ID, 纳税人名称, 纳税人识别号, 地址电话, 银行账号, 拼音");

// A null column becomes an empty QString rather than whatever the null variant converts to.
QString text(const QSqlRecord& r, int i) { return r.value(i).isNull() ? QString() : r.value(i).toString(); }

std::vector<InvoiceTitle> read(const QString& sql, const QVariantList& params) {
    std::vector<InvoiceTitle> out;
    for (const QSqlRecord& r : data::select(sql, params))
        out.push_back({r.value(0).toLongLong(), text(r, 1), text(r, 2), text(r, 3), text(r, 4), text(r, 5)});
    return out;
}

QVariant optional(const QString& s) { return data::nullIfEmpty(s.trimmed()); }

// The keyword is matched as typed: LIKE's own wildcard characters in it are escaped.
QString containsPattern(const QString& keyword) {
    QString k = keyword;
    k.replace(u'\\', QStringLiteral("\\\\"));
    k.replace(u'%', QStringLiteral("\\%"));
    k.replace(u'_', QStringLiteral("\\_"));
    k.replace(u'[', QStringLiteral("\\["));
    // The backslash is escaped first so the escapes added after it are not doubled; for example
    // "50%_off" becomes "%50\%\_off%". '[' is escaped so a bracket stays literal where LIKE treats
    // brackets as a set.
    return u'%' + k + u'%';
}

} // namespace

std::vector<InvoiceTitle> allInvoiceTitles() {
    return read(QStringLiteral("SELECT %1 FROM 发票抬头库 ORDER BY 纳税人名称").arg(kColumns), {});
}

std::vector<InvoiceTitle> searchInvoiceTitles(const QString& keyword) {
    const QString p = containsPattern(keyword);
    // The same pattern is bound five times, once for each column's LIKE.
    return read(QStringLiteral("SELECT %1 FROM 发票抬头库 WHERE 纳税人识别号 LIKE ? ESCAPE '\\' "
                               "OR 纳税人名称 LIKE ? ESCAPE '\\' OR 拼音 LIKE ? ESCAPE '\\' "
                               "OR 地址电话 LIKE ? ESCAPE '\\' OR 银行账号 LIKE ? ESCAPE '\\' ORDER BY 纳税人名称")
                    .arg(kColumns),
                {p, p, p, p, p});
}

std::optional<InvoiceTitle> invoiceTitleById(qint64 id) {
    const auto rows = read(QStringLiteral("SELECT %1 FROM 发票抬头库 WHERE ID = ?").arg(kColumns), {qlonglong(id)});
    if (rows.empty())
        return std::nullopt;
    // Only the first matching row is returned.
    return rows.front();
}

qint64 addInvoiceTitle(const InvoiceTitle& t) {
    return data::insertReturningId(
               QStringLiteral("INSERT INTO 发票抬头库 (纳税人名称, 纳税人识别号, 地址电话, 银行账号, 拼音) VALUES (?, ?, ?, ?, ?)"),
               {t.TaxpayerName, t.TaxpayerId, optional(t.AddressPhone), optional(t.BankAccount), optional(t.Pinyin)})
        .toLongLong();
}

bool updateInvoiceTitle(const InvoiceTitle& t) {
    return data::execute(QStringLiteral("UPDATE 发票抬头库 SET 纳税人名称 = ?, 纳税人识别号 = ?, 地址电话 = ?, 银行账号 = ?, "
                                        "拼音 = ? WHERE ID = ?"),
                         {t.TaxpayerName, t.TaxpayerId, optional(t.AddressPhone), optional(t.BankAccount),
                          optional(t.Pinyin), qlonglong(t.Id)}) == 1;
}

void deleteInvoiceTitle(qint64 id) {
    data::execute(QStringLiteral("DELETE FROM 发票抬头库 WHERE ID = ?"), {qlonglong(id)});
}

} // namespace refund
