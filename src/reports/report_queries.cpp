#include "reports/report_queries.h"

#include "data/dialect.h"
#include "data/payer_tree.h"
#include "data/records.h"
#include "data/sql.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <tuple>

namespace reports {

namespace {

using data::dialect::ymd;

// SQL Server refuses a statement with more than about 2,100 bound values; the payers go in by chunks
// so that a statement never comes near that, whatever the operator ticked.
constexpr int kMaxBoundValues = 2000;
constexpr int kMinChunk = 100;

QString ymdText(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

QVariantList values(const QStringList& texts) {
    QVariantList out;
    out.reserve(texts.size());
    for (const QString& t : texts)
        out << t;
    return out;
}

// Each payer once, in the order first listed. A contract ticked under two buildings is listed twice, and
// the statements take the list as membership: were both copies to fall into different chunks, each chunk
// would return the contract's records again.
QVariantList payerValues(const PayerSelection& payers) {
    QVariantList out;
    if (payers.contracts) {
        QSet<QString> seen;
        out.reserve(payers.contractNos.size());
        for (const QString& no : payers.contractNos)
            if (!seen.contains(no)) {
                seen.insert(no);
                out << no;
            }
        return out;
    }
    QSet<qint64> seen;
    out.reserve(qsizetype(payers.households.size()));
    for (qint64 id : payers.households)
        if (!seen.contains(id)) {
            seen.insert(id);
            out << qlonglong(id);
        }
    return out;
}

// The deposit-item codes as an "IN" list; with no code a null keeps the list valid and matches nothing.
QString codeList(const QStringList& codes) { return data::placeholders(int(codes.size())); }
QVariantList codeValues(const QStringList& codes) {
    return codes.isEmpty() ? QVariantList{data::nullText()} : values(codes);
}

// Readers of one column of a row, taken by the column's position in the select list. Each reads the
// value as its text would read (a null as empty or 0), without a variant where the row can do without.
QString text(const data::Row& r, int i) { return r.text(i); }
qint64 whole(const data::Row& r, int i) { return r.integer(i); }
// `buffer` is reused from row to row.
core::Money money(const data::Row& r, int i, QString& buffer) {
    buffer.resize(0);
    r.appendText(i, buffer);
    return core::Money::parse(buffer);
}

int digits(const QString& s, int from, int count, bool* ok) {
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        n = n * 10 + (c - u'0');
    }
    return n;
}

// A date or date-time column as the drivers give it: a date type, or (SQLite) an ISO text. Taken as a
// plain calendar moment: the reports only show its day and order by it, and a time-zone-aware parse of
// every row would cost more than reading the row.
QDateTime moment(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        return QDateTime(t.date(), t.time(), Qt::UTC);
    }
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    const QString s = v.toString();
    bool ok = s.size() >= 10 && s[4] == u'-' && s[7] == u'-';
    const QDate d = ok ? QDate(digits(s, 0, 4, &ok), digits(s, 5, 2, &ok), digits(s, 8, 2, &ok)) : QDate();
    if (ok && d.isValid()) {
        QTime t(0, 0);
        if (s.size() >= 19 && (s[10] == u'T' || s[10] == u' ')) {
            bool timeOk = true;
            const QTime parsed(digits(s, 11, 2, &timeOk), digits(s, 14, 2, &timeOk), digits(s, 17, 2, &timeOk));
            if (timeOk && parsed.isValid())
                t = parsed;
        }
        return QDateTime(d, t, Qt::UTC);
    }
    const QDate other = data::dateFromDb(v);
    return other.isValid() ? QDateTime(other, QTime(0, 0), Qt::UTC) : QDateTime();
}

QDate day(const QVariant& v) { return moment(v).date(); }

QString trimmedRight(QString s) {
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

// Reads the given columns of a row into a record's packed texts; `buffer` is reused from row to row.
template <int N>
void readTexts(const data::Row& r, const std::array<int, N>& columns, QString& buffer, PackedTexts<N>& into) {
    buffer.resize(0);
    std::array<quint32, N> ends{};
    for (size_t i = 0; i < size_t(N); ++i) {
        r.appendText(columns[i], buffer);
        ends[i] = quint32(buffer.size());
    }
    into.take(buffer, ends);
}

// Puts v in the order `order` gives: v[k] becomes what v[order[k]] was. Follows each cycle of the order,
// so that no second copy of the records is made.
template <class T>
void applyOrder(std::vector<T>& v, std::vector<quint32>& order) {
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i)
            continue;
        T held = std::move(v[i]);
        size_t j = i;
        for (;;) {
            const size_t k = order[j];
            order[j] = quint32(j);
            if (k == i) {
                v[j] = std::move(held);
                break;
            }
            v[j] = std::move(v[k]);
            j = k;
        }
    }
}

// The rows of several chunks, each in the statement's order, merged into that order as one statement
// over all payers would have returned them; rows that compare equal keep the order of their chunks. A
// chunk out of that order (a server collation that orders otherwise) has everything sorted afresh, as
// a stable sort would.
template <class T, class Before>
void mergeChunks(std::vector<T>& rows, const std::vector<size_t>& starts, const Before& before) {
    for (size_t c = 0; c < starts.size(); ++c) {
        const auto first = rows.begin() + qsizetype(starts[c]);
        const auto last = c + 1 < starts.size() ? rows.begin() + qsizetype(starts[c + 1]) : rows.end();
        if (!std::is_sorted(first, last, before)) {
            std::stable_sort(rows.begin(), rows.end(), before);
            return;
        }
    }
    // Merged as positions, pairs of neighbouring runs at a time: the records themselves move once.
    std::vector<quint32> order(rows.size()), merged(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    std::vector<size_t> runs = starts;
    runs.push_back(rows.size());
    auto byRow = [&rows, &before](quint32 a, quint32 b) { return before(rows[a], rows[b]); };
    while (runs.size() > 2) {
        std::vector<size_t> next;
        size_t r = 0;
        for (; r + 2 < runs.size(); r += 2) {
            std::merge(order.begin() + qsizetype(runs[r]), order.begin() + qsizetype(runs[r + 1]),
                       order.begin() + qsizetype(runs[r + 1]), order.begin() + qsizetype(runs[r + 2]),
                       merged.begin() + qsizetype(runs[r]), byRow);
            next.push_back(runs[r]);
        }
        if (r + 1 < runs.size()) {
            std::copy(order.begin() + qsizetype(runs[r]), order.begin() + qsizetype(runs[r + 1]),
                      merged.begin() + qsizetype(runs[r]));
            next.push_back(runs[r]);
        }
        next.push_back(rows.size());
        runs = std::move(next);
        order.swap(merged);
    }
    merged = {};
    applyOrder(rows, order);
}

// Runs one statement per chunk of payers. `sqlFor(n)` gives the statement for n payers, `paramsFor`
// the bound values around a chunk. With more than one chunk the rows are merged back into the order
// the statement gives (`before`), as one statement over all payers would have returned them.
template <class T, class Read, class Before>
std::vector<T> selectByValues(const QVariantList& all, int otherValues, const std::function<QString(int)>& sqlFor,
                              const std::function<QVariantList(const QVariantList&)>& paramsFor, const Read& read,
                              const Before& before) {
    const int chunk = std::max(kMinChunk, kMaxBoundValues - otherValues);
    std::vector<T> out;
    std::vector<size_t> starts;
    for (qsizetype at = 0; at < all.size(); at += chunk) {
        starts.push_back(out.size());
        data::forEachRow(sqlFor(int(std::min<qsizetype>(chunk, all.size() - at))), paramsFor(all.mid(at, chunk)),
                         [&](const data::Row& r) { out.push_back(read(r)); });
    }
    if (starts.size() > 1)
        mergeChunks(out, starts, before);
    return out;
}

template <class T, class Read, class Before>
std::vector<T> selectByPayers(const PayerSelection& payers, int otherValues, const std::function<QString(int)>& sqlFor,
                              const std::function<QVariantList(const QVariantList&)>& paramsFor, const Read& read,
                              const Before& before) {
    return selectByValues<T>(payerValues(payers), otherValues, sqlFor, paramsFor, read, before);
}

// The values the ledger's statements bind before the payers: the period's first and last day, then the
// deposit-item codes.
QVariantList periodThenCodes(const Period& period, const QStringList& depositItemCodes) {
    return QVariantList{ymdText(period.from), ymdText(period.to)} + codeValues(depositItemCodes);
}

// Rows in the order of their date, then book and number: the order the ledger's statements give.
template <class T>
bool byDateBookNumber(const QDateTime& dateA, const T& a, const QDateTime& dateB, const T& b) {
    if (dateA < dateB)
        return true;
    if (dateB < dateA)
        return false;
    if (const int c = a.stockInNo().compare(b.stockInNo()); c != 0)
        return c < 0;
    return a.receiptNo().compare(b.receiptNo()) < 0;
}

QString payerColumn(const PayerSelection& payers, const QString& alias) {
    return alias + (payers.contracts ? QStringLiteral(".合同编号") : QStringLiteral(".ZH_ID"));
}

} // namespace

std::vector<StatisticsLine> statisticsLines(const PayerSelection& payers, const Period& period,
                                            const QStringList& depositItemCodes) {
    const bool contracts = payers.contracts;
    auto sqlFor = [&](int n) {
        return QStringLiteral(
                   "SELECT p.ID, p.入库单编号, p.票据编号, p.开票日期, p.退款日期, p.开票人, %1, %2, p.ZH_ID, p.合同编号,"
                   " l.ID, l.收费项目代号, l.项目, l.金额"
                   " FROM 票据 p INNER JOIN 票据开票数据 l ON p.ID = l.票据ID%3"
                   " WHERE p.作废日期 IS NULL AND p.被换票票据编号 IS NULL"
                   " AND (%4 BETWEEN ? AND ? OR %5 BETWEEN ? AND ?)"
                   " AND %6 IN (%7)"
                   " AND EXISTS (SELECT 1 FROM 票据开票数据 d WHERE d.票据ID = p.ID AND d.收费项目代号 IN (%8))"
                   " ORDER BY p.开票日期, p.入库单编号, p.票据编号, l.ID")
            .arg(contracts ? QStringLiteral("c.座落") : QStringLiteral("p.地址"),
                 contracts ? QStringLiteral("c.对方单位") : QStringLiteral("p.付款人"),
                 contracts ? QStringLiteral(" INNER JOIN 合同信息 c ON p.合同编号 = c.合同编号") : QString(),
                 ymd(QStringLiteral("p.开票日期")), ymd(QStringLiteral("p.退款日期")), payerColumn(payers, QStringLiteral("p")),
                 data::placeholders(n), codeList(depositItemCodes));
    };
    const QString from = ymdText(period.from), to = ymdText(period.to);
    const QVariantList codes = codeValues(depositItemCodes);
    auto paramsFor = [&](const QVariantList& chunk) { return QVariantList{from, to, from, to} + chunk + codes; };
    QString buffer;
    auto read = [&buffer](const data::Row& r) {
        StatisticsLine s;
        s.receiptId = whole(r, 0);
        s.issued = moment(r.value(3));
        s.refundDate = day(r.value(4));
        s.householdId = whole(r, 8);
        s.lineId = whole(r, 10);
        s.amount = money(r, 13, buffer);
        // 入库单编号, 票据编号, 开票人, address, payer, 合同编号, 收费项目代号, 项目
        readTexts<StatisticsLine::Texts>(r, {1, 2, 5, 6, 7, 9, 11, 12}, buffer, s.texts);
        return s;
    };
    auto before = [](const StatisticsLine& a, const StatisticsLine& b) {
        if (byDateBookNumber(a.issued, a, b.issued, b))
            return true;
        if (byDateBookNumber(b.issued, b, a.issued, a))
            return false;
        return a.lineId < b.lineId;
    };
    return selectByPayers<StatisticsLine>(payers, 4 + int(codes.size()), sqlFor, paramsFor, read, before);
}

namespace {

// The ledger's payer and address columns, and the contract join that gives them for contracts: the
// receipt's own 付款人 and 地址 for households.
struct LedgerPayer {
    QString payer, address, join;
};
LedgerPayer ledgerPayer(bool contracts, const QString& payerContract) {
    if (!contracts)
        return {QStringLiteral("p.付款人"), QStringLiteral("p.地址"), QString()};
    return {QStringLiteral("c.对方单位"), QStringLiteral("c.座落"),
            QStringLiteral(" INNER JOIN 合同信息 c ON c.合同编号 = %1").arg(payerContract)};
}

// Both ledger statements give these columns in this order: book, number, payer, address, item name,
// amount, date received, collector, refund date, household, contract.
LedgerEntry readLedgerEntry(const data::Row& r, QString& buffer) {
    LedgerEntry e;
    e.amountMissing = r.isNull(5);
    e.amount = money(r, 5, buffer);
    e.received = moment(r.value(6));
    e.refundDate = day(r.value(8));
    e.householdId = whole(r, 9);
    // book, number, payer, address, item name, collector, contract
    readTexts<LedgerEntry::Texts>(r, {0, 1, 2, 3, 4, 7, 10}, buffer, e.texts);
    return e;
}

bool ledgerOrder(const LedgerEntry& a, const LedgerEntry& b) { return byDateBookNumber(a.received, a, b.received, b); }

// The receipt numbers of the payers' deposit records collected in the period.
QSet<QString> recordedReceiptNumbers(const PayerSelection& payers, const Period& period, const QStringList& depositItemCodes) {
    auto sqlFor = [&](int n) {
        return QStringLiteral("SELECT DISTINCT 发票号码 FROM WYZJ w WHERE %1 BETWEEN ? AND ? AND ZJ_LX IN (%2)"
                              " AND %3 IN (%4) AND 发票号码 IS NOT NULL")
            .arg(ymd(QStringLiteral("w.ZJ_SKRQ")), codeList(depositItemCodes), payerColumn(payers, QStringLiteral("w")),
                 data::placeholders(n));
    };
    const QVariantList head = periodThenCodes(period, depositItemCodes);
    auto paramsFor = [&](const QVariantList& chunk) { return head + chunk; };
    auto read = [](const auto& r) { return trimmedRight(text(r, 0)); };
    std::function<bool(const QString&, const QString&)> any = [](const QString&, const QString&) { return false; };
    QSet<QString> out;
    for (const QString& n : selectByPayers<QString>(payers, int(head.size()), sqlFor, paramsFor, read, any))
        out.insert(n);
    return out;
}

} // namespace

std::vector<LedgerEntry> ledgerRecords(const PayerSelection& payers, const Period& period,
                                       const QStringList& depositItemCodes, bool unrefundedOnly) {
    const LedgerPayer who = ledgerPayer(payers.contracts, QStringLiteral("w.合同编号"));
    auto sqlFor = [&](int n) {
        return QStringLiteral(
                   "SELECT w.票据入库单编号, w.发票号码, %1, %2, s.XM, w.ZJ_JE, w.ZJ_SKRQ, w.收款人, w.ZJ_TKRQ, w.ZH_ID,"
                   " w.合同编号"
                   " FROM WYZJ w LEFT JOIN 票据 p ON w.票据入库单编号 = p.入库单编号 AND w.发票号码 = p.票据编号%3"
                   " INNER JOIN SETUPSFXM s ON s.DH = w.ZJ_LX"
                   " WHERE %4 BETWEEN ? AND ? AND w.ZJ_LX IN (%5) AND %6 IN (%7) AND w.发票号码 IS NOT NULL"
                   // Exchanged in a later month than the end date's: on or after the next month's first day.
                   " AND (p.内换日期 IS NULL OR %8 >= ?) AND p.作废日期 IS NULL%9"
                   " ORDER BY w.ZJ_SKRQ, w.票据入库单编号, w.发票号码, w.ZJ_LX")
            .arg(who.payer, who.address, who.join, ymd(QStringLiteral("w.ZJ_SKRQ")), codeList(depositItemCodes), payerColumn(payers, QStringLiteral("w")),
                 data::placeholders(n), ymd(QStringLiteral("p.内换日期")),
                 unrefundedOnly ? QStringLiteral(" AND (w.ZJ_TKRQ IS NULL OR %1 > ?)").arg(ymd(QStringLiteral("w.ZJ_TKRQ")))
                                : QString());
    };
    const QVariantList head = periodThenCodes(period, depositItemCodes);
    const QDate monthAfter = QDate(period.to.year(), period.to.month(), 1).addMonths(1);
    auto paramsFor = [&](const QVariantList& chunk) {
        QVariantList p = head + chunk;
        p << ymdText(monthAfter);
        if (unrefundedOnly)
            p << ymdText(period.to);
        return p;
    };
    QString buffer;
    return selectByPayers<LedgerEntry>(
        payers, int(head.size()) + 2, sqlFor, paramsFor,
        [&buffer](const data::Row& r) { return readLedgerEntry(r, buffer); }, ledgerOrder);
}

std::vector<LedgerEntry> ledgerReceiptLines(const PayerSelection& payers, const Period& period,
                                            const QStringList& depositItemCodes) {
    const LedgerPayer who = ledgerPayer(payers.contracts, QStringLiteral("p.合同编号"));
    auto sqlFor = [&](int n) {
        // 退款日期 is read as the records' refund date: always null here, so these rows are never refunded.
        return QStringLiteral(
                   "SELECT p.入库单编号, p.票据编号, %1, %2, s.XM, l.金额, p.开票日期, p.收款人, p.退款日期, p.ZH_ID,"
                   " p.合同编号"
                   " FROM 票据 p INNER JOIN 票据开票数据 l ON p.ID = l.票据ID%3"
                   " INNER JOIN SETUPSFXM s ON s.DH = l.收费项目代号"
                   " WHERE %4 BETWEEN ? AND ? AND l.收费项目代号 IN (%5) AND %6 IN (%7)"
                   " AND p.退款日期 IS NULL AND p.内换日期 IS NULL AND p.作废日期 IS NULL"
                   " ORDER BY p.开票日期, p.入库单编号, p.票据编号, l.ID")
            .arg(who.payer, who.address, who.join, ymd(QStringLiteral("p.开票日期")), codeList(depositItemCodes), payerColumn(payers, QStringLiteral("p")),
                 data::placeholders(n));
    };
    const QVariantList head = periodThenCodes(period, depositItemCodes);
    auto paramsFor = [&](const QVariantList& chunk) { return head + chunk; };
    QString buffer;
    std::vector<LedgerEntry> lines =
        selectByPayers<LedgerEntry>(payers, int(head.size()), sqlFor, paramsFor,
                                    [&buffer](const data::Row& r) { return readLedgerEntry(r, buffer); }, ledgerOrder);
    // A receipt with a deposit record of the period is listed by its records; only the number counts,
    // whatever book the record names.
    const QSet<QString> recorded = recordedReceiptNumbers(payers, period, depositItemCodes);
    std::erase_if(lines, [&recorded](const LedgerEntry& e) {
        return recorded.contains(trimmedRight(e.receiptNo().toString()));
    });
    return lines;
}

std::vector<PenaltyReceipt> penaltyReceipts() {
    const QString prefix = data::penaltyReceiptRemark(QString());
    // Every fill reads them all: read with one string made per text kept.
    std::vector<PenaltyReceipt> out;
    QString buffer;
    data::forEachRow(
        QStringLiteral("SELECT ID, 票据编号, 备注, 金额, ZH_ID, 合同编号 FROM 票据 WHERE 备注 LIKE ? AND 作废日期 IS NULL"),
        {prefix + u'%'}, [&](const data::Row& r) {
            PenaltyReceipt p;
            p.householdId = whole(r, 4);
            p.contractNo = text(r, 5);
            p.id = whole(r, 0);
            p.receiptNo = text(r, 1);
            buffer.resize(0);
            r.appendText(2, buffer);
            QStringView remark(buffer);
            while (!remark.isEmpty() && remark.back() == u' ')
                remark.chop(1);
            p.depositReceiptNo = remark.mid(prefix.size()).toString();
            p.amount = money(r, 3, buffer);
            out.push_back(std::move(p));
        });
    return out;
}

std::vector<PenaltyDeposit> penaltyDeposits(const std::vector<PenaltyReceipt>& penalties,
                                            const QStringList& depositItemCodes) {
    QVariantList numbers;
    QSet<QString> seen;
    for (const PenaltyReceipt& p : penalties)
        if (!p.depositReceiptNo.isEmpty() && !seen.contains(p.depositReceiptNo)) {
            seen.insert(p.depositReceiptNo);
            numbers << p.depositReceiptNo;
        }
    if (numbers.isEmpty())
        return {};
    auto sqlFor = [&](int n) {
        return QStringLiteral("SELECT d.ID, d.入库单编号, d.票据编号, d.ZH_ID, d.合同编号,"
                              " CASE WHEN d.退款日期 IS NULL THEN 0 ELSE 1 END"
                              " FROM 票据 d WHERE d.票据编号 IN (%1) AND d.作废日期 IS NULL"
                              " AND (d.备注 IS NULL OR d.备注 NOT LIKE ?)"
                              " AND EXISTS (SELECT 1 FROM 票据开票数据 l WHERE l.票据ID = d.ID AND l.收费项目代号 IN (%2))")
            .arg(data::placeholders(n), codeList(depositItemCodes));
    };
    const QVariantList codes = codeValues(depositItemCodes);
    const QVariantList tail = QVariantList{data::words::PenaltyRemark + u'%'} + codes;
    auto paramsFor = [&](const QVariantList& chunk) { return chunk + tail; };
    auto read = [](const data::Row& r) {
        return PenaltyDeposit{whole(r, 0), trimmedRight(text(r, 1)), trimmedRight(text(r, 2)), whole(r, 3), text(r, 4),
                              whole(r, 5) != 0};
    };
    // Each chunk's rows in any order: the book orders them itself.
    auto any = [](const PenaltyDeposit&, const PenaltyDeposit&) { return false; };
    return selectByValues<PenaltyDeposit>(numbers, int(tail.size()), sqlFor, paramsFor, read, any);
}

// --- routines of the report screens without a command ----------------------------------------------

namespace {

// The eight 楼表 columns of a building's address text, in the order they are joined.
const QString kAddressParts = QStringLiteral("b.地址1, b.字1, b.地址2, b.字2, b.地址3, b.字3, b.地址4, b.字4");

// A row that starts with the building's L_ID followed by the eight address parts, read as the payer
// trees read their buildings.
template <class Row>
QString buildingAddressOf(const Row& r) {
    return data::buildingOf(r).address;
}

std::optional<core::Money> amountOrMissing(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    return core::Money::parse(v.toString());
}

// Length first, then text: the order the address parts and rooms sort in, for merging chunks.
int byLengthThenText(const QString& a, const QString& b) {
    const qsizetype la = trimmedRight(a).size(), lb = trimmedRight(b).size();
    if (la != lb)
        return la < lb ? -1 : 1;
    return QString::compare(a, b);
}

} // namespace

std::vector<HouseholdPlace> householdPlaces(const std::vector<qint64>& householdIds) {
    struct Placed {
        HouseholdPlace place;
        QStringList keys;  // 地址1 … 地址4, 室
    };
    auto sqlFor = [](int n) {
        using data::dialect::len;
        return QStringLiteral("SELECT r.L_ID, %1, h.ZH_ID, h.姓名, r.室"
                              " FROM 业主表 h INNER JOIN 室表 r ON r.S_ID = h.S_ID INNER JOIN 楼表 b ON b.L_ID = r.L_ID"
                              " WHERE h.ZH_ID IN (%2)"
                              " ORDER BY %3, b.地址1, %4, b.地址2, %5, b.地址3, %6, b.地址4, %7, r.室, h.ZH_ID")
            .arg(kAddressParts, data::placeholders(n), len(QStringLiteral("b.地址1")), len(QStringLiteral("b.地址2")),
                 len(QStringLiteral("b.地址3")), len(QStringLiteral("b.地址4")), len(QStringLiteral("r.室")));
    };
    auto read = [](const auto& r) {
        Placed p;
        p.place.buildingAddress = buildingAddressOf(r);
        p.place.householdId = whole(r, 9);
        p.place.name = text(r, 10);
        p.place.roomNo = text(r, 11);
        p.keys = QStringList{text(r, 1), text(r, 3), text(r, 5), text(r, 7), p.place.roomNo};
        return p;
    };
    std::function<bool(const Placed&, const Placed&)> before = [](const Placed& a, const Placed& b) {
        for (qsizetype i = 0; i < a.keys.size(); ++i)
            if (const int c = byLengthThenText(a.keys[i], b.keys[i]); c != 0)
                return c < 0;
        return a.place.householdId < b.place.householdId;
    };
    std::vector<HouseholdPlace> out;
    for (Placed& p : selectByPayers<Placed>(PayerSelection::ofHouseholds(householdIds), 0, sqlFor,
                                            [](const QVariantList& chunk) { return chunk; }, read, before))
        out.push_back(std::move(p.place));
    return out;
}

std::vector<HouseholdDeposits> householdDeposits(const std::vector<qint64>& householdIds, const Period& period,
                                                 const QStringList& depositItemCodes) {
    struct Line {
        qint64 householdId = 0;
        QString payer, address;
        bool refunded = false;
        QVariant amount;
    };
    auto sqlFor = [&](int n) {
        // A penalty receipt bills the penalty on the deposit's own item codes: it is told apart by its remark.
        return QStringLiteral("SELECT p.ZH_ID, p.付款人, p.地址, CASE WHEN p.退款日期 IS NULL THEN 0 ELSE 1 END, l.金额"
                              " FROM 票据 p INNER JOIN 票据开票数据 l ON l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号"
                              " WHERE p.作废日期 IS NULL AND (p.备注 IS NULL OR p.备注 NOT LIKE ?)"
                              " AND %1 BETWEEN ? AND ? AND l.收费项目代号 IN (%2) AND p.ZH_ID IN (%3)"
                              " ORDER BY p.ZH_ID, p.付款人, p.地址, l.ID")
            .arg(ymd(QStringLiteral("p.开票日期")), codeList(depositItemCodes), data::placeholders(n));
    };
    const QVariantList codes = codeValues(depositItemCodes);
    const QVariantList head{data::words::PenaltyRemark + u'%', ymdText(period.from), ymdText(period.to)};
    auto paramsFor = [&](const QVariantList& chunk) { return head + codes + chunk; };
    auto read = [](const auto& r) {
        return Line{whole(r, 0), text(r, 1), text(r, 2), whole(r, 3) != 0, r.value(4)};
    };
    std::function<bool(const Line&, const Line&)> before = [](const Line& a, const Line& b) {
        return std::tie(a.householdId, a.payer, a.address) < std::tie(b.householdId, b.payer, b.address);
    };
    std::vector<Line> lines =
        selectByPayers<Line>(PayerSelection::ofHouseholds(householdIds), 3 + int(codes.size()), sqlFor, paramsFor, read, before);
    // A server collation that ignores case or trailing blanks may interleave texts the grouping below tells
    // apart; ordered here by the same comparison the grouping uses, each group's lines lie together.
    std::stable_sort(lines.begin(), lines.end(), before);
    // Summed here rather than by the engine: amounts add up exactly, as the grids' totals do.
    std::vector<HouseholdDeposits> out;
    for (const Line& l : lines) {
        if (out.empty() || out.back().householdId != l.householdId || out.back().payer != l.payer ||
            out.back().address != l.address)
            out.push_back({l.householdId, l.payer, l.address, std::nullopt, std::nullopt});
        HouseholdDeposits& d = out.back();
        const std::optional<core::Money> amount = amountOrMissing(l.amount);
        if (!amount)
            continue;
        d.received = d.received.value_or(core::Money()) + *amount;
        if (l.refunded)
            d.refunded = d.refunded.value_or(core::Money()) + *amount;
    }
    return out;
}

std::vector<LedgerReceipt> ledgerReceipts(const std::vector<qint64>& householdIds, const Period& period,
                                          const QStringList& depositItemCodes) {
    auto sqlFor = [&](int n) {
        return QStringLiteral("SELECT p.入库单编号, p.票据编号, p.付款人, p.地址, p.金额, p.开票日期, p.开票人, p.退款日期,"
                              " p.ZH_ID, p.合同编号"
                              " FROM 票据 p"
                              " WHERE p.作废日期 IS NULL"
                              " AND p.ID IN (SELECT l.票据ID FROM 票据开票数据 l WHERE l.收费项目代号 IN (%1))"
                              " AND p.ZH_ID IN (%2) AND %3 BETWEEN ? AND ?"
                              " ORDER BY p.开票日期, p.入库单编号, p.票据编号")
            .arg(codeList(depositItemCodes), data::placeholders(n), ymd(QStringLiteral("p.开票日期")));
    };
    const QVariantList codes = codeValues(depositItemCodes);
    const QString from = ymdText(period.from), to = ymdText(period.to);
    auto paramsFor = [&](const QVariantList& chunk) { return codes + chunk + QVariantList{from, to}; };
    auto read = [](const auto& r) {
        LedgerReceipt e;
        e.stockInNo = text(r, 0);
        e.receiptNo = text(r, 1);
        e.payer = text(r, 2);
        e.address = text(r, 3);
        e.amount = amountOrMissing(r.value(4));
        e.issued = moment(r.value(5));
        e.issuer = text(r, 6);
        e.refundDate = day(r.value(7));
        e.householdId = whole(r, 8);
        e.contractNo = text(r, 9);
        return e;
    };
    auto before = [](const LedgerReceipt& a, const LedgerReceipt& b) {
        return std::tie(a.issued, a.stockInNo, a.receiptNo) < std::tie(b.issued, b.stockInNo, b.receiptNo);
    };
    const PayerSelection payers = PayerSelection::ofHouseholds(householdIds);
    std::vector<LedgerReceipt> receipts =
        selectByPayers<LedgerReceipt>(payers, 2 + int(codes.size()), sqlFor, paramsFor, read, before);
    if (receipts.empty())
        return receipts;

    // The item names of those receipts' lines, found by book and number, read in the same pass over the
    // payers rather than one statement per receipt.
    auto linesFor = [&](int n) {
        return QStringLiteral("SELECT l.入库单编号, l.票据编号, l.项目"
                              " FROM 票据 p INNER JOIN 票据开票数据 l ON l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号"
                              " WHERE p.作废日期 IS NULL"
                              " AND p.ID IN (SELECT d.票据ID FROM 票据开票数据 d WHERE d.收费项目代号 IN (%1))"
                              " AND p.ZH_ID IN (%2) AND %3 BETWEEN ? AND ?"
                              " ORDER BY l.ID")
            .arg(codeList(depositItemCodes), data::placeholders(n), ymd(QStringLiteral("p.开票日期")));
    };
    struct Item {
        QString key, name;
    };
    auto readItem = [](const data::Row& r) {
        return Item{trimmedRight(text(r, 0)) + QChar(0) + trimmedRight(text(r, 1)), text(r, 2)};
    };
    // A receipt's lines all come in one chunk (its payer's), in line order.
    auto any = [](const Item&, const Item&) { return false; };
    QHash<QString, QStringList> items;
    for (Item& i : selectByPayers<Item>(payers, 2 + int(codes.size()), linesFor, paramsFor, readItem, any))
        items[i.key] << std::move(i.name);
    for (LedgerReceipt& e : receipts)
        e.items = items.value(trimmedRight(e.stockInNo) + QChar(0) + trimmedRight(e.receiptNo));
    return receipts;
}

ReceiptLineTexts receiptLineTexts(const QString& stockInNo, const QString& receiptNo) {
    ReceiptLineTexts out;
    data::forEachRow(QStringLiteral("SELECT 项目, 摘要 FROM 票据开票数据 WHERE 入库单编号 = ? AND 票据编号 = ? ORDER BY ID"),
                     {stockInNo, receiptNo}, [&out](const data::Row& r) {
                         out.items << r.text(0);
                         out.summaries << r.text(1);
                     });
    return out;
}

std::optional<ContractPlace> contractPlace(const QString& contractNo) {
    std::optional<ContractPlace> first;
    data::forEachRow(QStringLiteral("SELECT r.L_ID, %1, r.室, c.对方单位"
                                    " FROM 合同信息 c INNER JOIN 合同单元信息 u ON u.合同ID = c.ID"
                                    " INNER JOIN 室表 r ON r.S_ID = u.单元ID INNER JOIN 楼表 b ON b.L_ID = r.L_ID"
                                    " WHERE c.合同编号 = ? ORDER BY u.单元ID")
                         .arg(kAddressParts),
                     {contractNo}, [&first](const data::Row& r) {
                         if (!first)
                             first = ContractPlace{buildingAddressOf(r), r.text(9), r.text(10)};
                     });
    return first;
}

QStringList exchangeDays(const QString& stockInNo, const QString& receiptNo) {
    QStringList out;
    data::forEachRow(QStringLiteral("SELECT %1 FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ? ORDER BY ID")
                         .arg(ymd(QStringLiteral("内换日期"))),
                     {stockInNo, receiptNo}, [&out](const data::Row& r) { out << r.text(0); });
    return out;
}

} // namespace reports
