#include "reports/report_queries.h"

#include "data/dialect.h"
#include "data/payer_tree.h"
#include "data/records.h"
#include "data/schema_indexes.h"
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

// SQL Server refuses a statement with more than about 2,100 bound values; lists of values (the numbers
// the penalties name) go in by chunks so that a statement never comes near that, whatever their number.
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

QString trimmedRight(QString s);

// Each payer once, in the order first listed: a contract ticked under two buildings is listed twice, and
// the payer table, keyed by the payer, takes each once. With `blanksIgnored` (SQL Server, whose "=" and
// keys ignore trailing blanks), numbers that differ in trailing blanks alone are one payer.
QVariantList payerValues(const PayerSelection& payers, bool blanksIgnored) {
    QVariantList out;
    if (payers.contracts) {
        QSet<QString> seen;
        out.reserve(payers.contractNos.size());
        for (const QString& no : payers.contractNos) {
            const QString key = blanksIgnored ? trimmedRight(no) : no;
            if (!seen.contains(key)) {
                seen.insert(key);
                out << no;
            }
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

char16_t unitOf(QChar c) { return c.unicode(); }
char16_t unitOf(char c) { return char16_t(uchar(c)); }

template <class View>
int digits(View s, int from, int count, bool* ok) {
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = unitOf(s[i]);
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        n = n * 10 + (c - u'0');
    }
    return n;
}

// "yyyy-MM-dd" at the start of a text (what SQLite holds for a date or a date-time); an invalid date for
// another text.
template <class View>
QDate dayOfText(View s) {
    bool ok = s.size() >= 10 && unitOf(s[4]) == u'-' && unitOf(s[7]) == u'-';
    const QDate d = ok ? QDate(digits(s, 0, 4, &ok), digits(s, 5, 2, &ok), digits(s, 8, 2, &ok)) : QDate();
    return ok ? d : QDate();
}

// The day of a date or date-time column as the drivers give it: a date type, or (SQLite) an ISO text. The
// reports show only the day (the statements order the rows), so no time of day and no time zone is
// worked out for every row.
QDate day(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (const QDate d = dayOfText(QStringView(v.toString())); d.isValid())
        return d;
    return data::dateFromDb(v);
}

// The same for a column of a row: a text is read where the engine holds it, or in `buffer`, reused from
// row to row, without a variant and a string of its own for every row.
QDate day(const data::Row& r, int i, QString& buffer) {
    if (r.isNull(i))
        return {};
    if (const std::optional<QByteArrayView> held = r.engineText(i)) {
        if (const QDate d = dayOfText(*held); d.isValid())
            return d;
    } else if (r.holdsText(i)) {
        buffer.resize(0);
        r.appendText(i, buffer);
        if (const QDate d = dayOfText(QStringView(buffer)); d.isValid())
            return d;
    }
    return day(r.value(i));
}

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

// Runs one statement per chunk of values (at most some two thousand bound values to a statement, as
// SQL Server takes them). `sqlFor(n)` gives the statement for n values, `paramsFor` the bound values
// around a chunk. The rows come chunk after chunk.
template <class T, class Read>
std::vector<T> selectByValues(const QVariantList& all, int otherValues, const std::function<QString(int)>& sqlFor,
                              const std::function<QVariantList(const QVariantList&)>& paramsFor, const Read& read) {
    const int chunk = std::max(kMinChunk, kMaxBoundValues - otherValues);
    std::vector<T> out;
    for (qsizetype at = 0; at < all.size(); at += chunk)
        data::forEachRow(sqlFor(int(std::min<qsizetype>(chunk, all.size() - at))), paramsFor(all.mid(at, chunk)),
                         [&](const data::Row& r) { out.push_back(read(r)); });
    return out;
}

// The payers of a report go into a table of the session's own (SQLite's temp schema, SQL Server's
// #table) that the statements take as a set: one statement reads all of them, whatever their number,
// in one pass in its own order, where lists of bound values would need chunks of at most some two
// thousand, each a pass of its own, merged afterwards.
QString payerTable(bool contracts) {
    return contracts ? data::dialect::perEngine(QStringLiteral("temp.报表合同"), QStringLiteral("#报表合同"))
                     : data::dialect::perEngine(QStringLiteral("temp.报表住户"), QStringLiteral("#报表住户"));
}

// A column compared as it is, where SQLite is not to look it up in an index. Without statistics of the
// data, SQLite's planner would drive a report's statement from the payers (one index search and one row
// fetch for each of tens of thousands) or from an "IS NULL" over an index, where the period's range on
// its date index reads the rows in the order listed. SQL Server plans with its own statistics.
QString notIndexed(const QString& column) { return data::dialect::perEngine(u'+' + column, column); }

// "column is one of the payers": a set the statement joins, not a list of values. The households of a
// residential office hold nearly all its receipts, read best in the period's order; the contracts of a
// commercial office hold few, found best through the contract's index.
QString inPayers(const PayerSelection& payers, const QString& column) {
    return QStringLiteral("%1 IN (SELECT %2 FROM %3)")
        .arg(payers.contracts ? column : notIndexed(column), payers.contracts ? QStringLiteral("合同编号") : QStringLiteral("ZH_ID"), payerTable(payers.contracts));
}

// SQL Server 2000 and SQLite alike take a compound SELECT of bound values; SQLite at most 500 terms.
constexpr int kPayersPerInsert = 500;

// What the session's payer tables were last filled with: the ledger's statements, run one after the
// other for the same payers, fill them once.
struct FilledPayers {
    QVariantList values;
    qint64 rows = -1;
};
FilledPayers& filledPayers(bool contracts) {
    static FilledPayers households, contractNos;
    return contracts ? contractNos : households;
}

void fillPayerTable(const PayerSelection& payers) {
    using data::dialect::perEngine;
    const QString table = payerTable(payers.contracts);
    const QVariantList all = payerValues(payers, data::dialect::engine() == data::dialect::Engine::SqlServer);
    FilledPayers& filled = filledPayers(payers.contracts);
    if (filled.values == all) {
        // The same payers: the table still holds them unless the connection (and its session) is new.
        qint64 rows = -1;
        try {
            data::forEachRow(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table), {},
                             [&rows](const data::Row& r) { rows = r.integer(0); });
        } catch (const data::DbError&) {
            rows = -1;  // no such table in this session
        }
        if (rows == filled.rows)
            return;
    }
    filled = {};
    // Made by a statement sent as it is, not prepared: SQL Server keeps a #table made inside a prepared
    // statement only until that statement ends, one made by a plain batch until the session ends.
    data::executeSessionSetting(data::dialect::render(
        payers.contracts
                      ? perEngine(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS 报表合同 (合同编号 TEXT PRIMARY KEY)"),
                                  QStringLiteral("IF OBJECT_ID('tempdb..#报表合同') IS NULL CREATE TABLE #报表合同"
                                                 " (合同编号 nvarchar(100) COLLATE DATABASE_DEFAULT NOT NULL PRIMARY KEY)"))
                      : perEngine(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS 报表住户 (ZH_ID INTEGER PRIMARY KEY)"),
                                  QStringLiteral("IF OBJECT_ID('tempdb..#报表住户') IS NULL CREATE TABLE #报表住户"
                                                 " (ZH_ID int NOT NULL PRIMARY KEY)")),
        data::dialect::engine()));
    data::execute(QStringLiteral("DELETE FROM %1").arg(table));
    const QString column = payers.contracts ? QStringLiteral("合同编号") : QStringLiteral("ZH_ID");
    for (qsizetype at = 0; at < all.size(); at += kPayersPerInsert) {
        const QVariantList part = all.mid(at, kPayersPerInsert);
        QStringList selects(part.size(), QStringLiteral("SELECT ?"));
        data::execute(QStringLiteral("INSERT INTO %1 (%2) %3").arg(table, column, selects.join(QStringLiteral(" UNION ALL "))),
                      part);
    }
    filled = {all, qint64(all.size())};
}

// Runs a statement over the payers (it names them with inPayers) after putting them in their table.
template <class T, class Read, class Out = std::vector<T>>
Out selectByPayers(const PayerSelection& payers, const QString& sql, const QVariantList& params, const Read& read) {
    fillPayerTable(payers);
    Out out;
    data::forEachRow(sql, params, [&](const data::Row& r) { out.push_back(read(r)); });
    return out;
}

// The last day a date column can hold: SQL Server's dates end with the year 9999, and so does the
// "yyyy-MM-dd" text SQLite holds. The date pickers offer it as their latest date.
constexpr int kLastYear = 9999;

// "A date column lies in the period": on or after its first day and before the day after its last, the
// column compared as it is, so that an index on it serves. A period that ends on the last day there is
// has no day after it, and no upper bound.
struct DateRange {
    QString sql;
    QVariantList values;
};
DateRange within(const QString& column, const Period& period) {
    const QDate after = period.to.addDays(1);
    if (after.year() > kLastYear)
        return {QStringLiteral("%1 >= ?").arg(column), {period.from}};
    return {QStringLiteral("%1 >= ? AND %1 < ?").arg(column), {period.from, after}};
}

// The values the ledger's statements bind first: the period's values of `range`, then the deposit-item
// codes.
QVariantList periodThenCodes(const DateRange& range, const QStringList& depositItemCodes) {
    return range.values + codeValues(depositItemCodes);
}

QString payerColumn(const PayerSelection& payers, const QString& alias) {
    return alias + (payers.contracts ? QStringLiteral(".合同编号") : QStringLiteral(".ZH_ID"));
}

// A statistics line from a row of either statistics statement: both give the receipt's ID, its book,
// number, days, issuer, address and payer and the line's item code, name and amount in columns 0 to 10,
// and the line's own ID where `lineIdColumn` says.
StatisticsLine statisticsLineOf(const data::Row& r, int lineIdColumn, bool ofReceiptId, bool ofReceiptKeys,
                                QString& buffer) {
    StatisticsLine s;
    s.receiptId = whole(r, 0);
    s.lineId = whole(r, lineIdColumn);
    s.issued = day(r, 3, buffer);
    s.refundDate = day(r, 4, buffer);
    s.amountMissing = r.isNull(10);
    s.amount = money(r, 10, buffer);
    s.ofReceiptId = ofReceiptId;
    s.ofReceiptKeys = ofReceiptKeys;
    // 入库单编号, 票据编号, 开票人, address, payer, 收费项目代号, 项目
    readTexts<StatisticsLine::Texts>(r, {1, 2, 5, 6, 7, 8, 9}, buffer, s.texts);
    return s;
}

// A contract's receipts are few and are best found through the contract's index: one pass reads each
// receipt's lines by its ID and by its book and number, each line once, marked with what it is to the
// receipt. Driven from the lines instead, as the households are, the statement reads far more than the
// ticked contracts hold.
StatisticsLines contractStatisticsLines(const PayerSelection& payers, const DateRange& issued,
                                                    const DateRange& refunded, const QStringList& depositItemCodes) {
    const QString sql =
        QStringLiteral(
            "SELECT p.ID, p.入库单编号, p.票据编号, p.开票日期, p.退款日期, p.开票人, c.座落, c.对方单位, l.收费项目代号,"
            " l.项目, l.金额, CASE WHEN l.票据ID = p.ID THEN 1 ELSE 0 END,"
            " CASE WHEN l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号 THEN 1 ELSE 0 END, l.ID"
            " FROM 票据 p INNER JOIN 票据开票数据 l"
            " ON (l.票据ID = p.ID OR l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号)"
            " INNER JOIN 合同信息 c ON p.合同编号 = c.合同编号"
            " WHERE p.作废日期 IS NULL AND p.被换票票据编号 IS NULL"
            " AND (%3 OR %4)"
            " AND %1"
            " AND EXISTS (SELECT 1 FROM 票据开票数据 d WHERE d.票据ID = p.ID AND d.收费项目代号 IN (%2))"
            " ORDER BY p.开票日期, p.入库单编号, p.票据编号, p.ID, l.ID")
            .arg(inPayers(payers, payerColumn(payers, QStringLiteral("p"))), codeList(depositItemCodes), issued.sql,
                 refunded.sql);
    QString buffer;
    auto read = [&buffer](const data::Row& r) {
        return statisticsLineOf(r, 13, whole(r, 11) != 0, whole(r, 12) != 0, buffer);
    };
    return selectByPayers<StatisticsLine, decltype(read), StatisticsLines>(
        payers, sql, issued.values + refunded.values + codeValues(depositItemCodes), read);
}

} // namespace

QString receiptKey(QStringView stockInNo, QStringView receiptNo) {
    QString key;
    key.reserve(stockInNo.size() + 1 + receiptNo.size());
    key += stockInNo;
    key += QChar(0);
    key += receiptNo;
    return key;
}

namespace {

// The stray lines' check holds only where 票据 holds each book and number once (a SQLite file with the
// table's unique key) and "=" on both tables' book and number compares byte for byte as that key does
// (data::receiptKeysUnique). It reads the row of every line, where counting probes an index for each
// listed row alone: it pays once the period lists a good share of the lines, a quarter or more of the
// days the receipts were issued over (read from the date's index: two probes).
ItemLinesCheck itemLinesCheckFor(const Period& period) {
    if (data::dialect::engine() != data::dialect::Engine::Sqlite)
        return ItemLinesCheck::Counted;
    if (!data::receiptKeysUnique())
        return ItemLinesCheck::Counted;
    QDate first, last;
    QString buffer;
    data::forEachRow(QStringLiteral("SELECT (SELECT MIN(开票日期) FROM 票据), (SELECT MAX(开票日期) FROM 票据)"), {},
                     [&](const data::Row& r) {
                         first = day(r, 0, buffer);
                         last = day(r, 1, buffer);
                     });
    if (!first.isValid() || !last.isValid())
        return ItemLinesCheck::Counted;
    const QDate from = std::max(period.from, first), to = std::min(period.to, last);
    const qint64 covered = from <= to ? from.daysTo(to) + 1 : 0;
    return covered * 4 >= first.daysTo(last) + 1 ? ItemLinesCheck::FromStrayLines : ItemLinesCheck::Counted;
}

} // namespace

StatisticsLines statisticsLines(const PayerSelection& payers, const Period& period,
                                const QStringList& depositItemCodes) {
    return statisticsLines(payers, period, depositItemCodes,
                           payers.contracts ? ItemLinesCheck::Counted : itemLinesCheckFor(period));
}

StatisticsLines statisticsLines(const PayerSelection& payers, const Period& period, const QStringList& depositItemCodes,
                                ItemLinesCheck check) {
    // Issued or refunded in the period. A household's receipt's lines are those of its ID (its rows) and
    // those of its book and number (its item names), nearly always the same lines. One pass reads the
    // lines of each receipt's ID and marks those that carry its book and number; only a receipt where the
    // two differ has the lines of its book and number read again (below). Joined by the ID alone, SQLite
    // drives the statement from the lines and finds each receipt by its key, where a join "by the ID or
    // by book and number" has it read the period's receipts through both date indexes and probe two
    // indexes of the lines for each: the lines' own 票据ID orders the rows of a receipt, since ordering by
    // the receipt's would steer it there too.
    //
    // Which receipts differ, `check` tells:
    // - Counted: each row counts the lines of its receipt's book and number, from that index alone.
    //   Sure whatever the table holds: SQL Server's 票据 may hold a book and number twice (its "=" also
    //   ignores case and trailing blanks), and there the period's receipts drive the statement.
    // - FromStrayLines: where 票据 holds each book and number once (SQLite's unique key, "=" comparing as
    //   it does), a line of a receipt's book and number that is not a line of its ID is a stray: a line
    //   whose own receipt carries another book and number, or is missing. The pass reads every line
    //   anyway: it also gives back the strays whatever their receipt (marked as not listed), and the lines
    //   without an ID, which no pass over the ID's index meets, are looked up apart. No row probes an
    //   index of its own.
    const DateRange issued = within(QStringLiteral("p.开票日期"), period),
                    refunded = within(QStringLiteral("p.退款日期"), period);
    if (payers.contracts)
        return contractStatisticsLines(payers, issued, refunded, depositItemCodes);
    const bool counted = check == ItemLinesCheck::Counted;
    const QVariantList codes = codeValues(depositItemCodes);
    const QVariantList listedValues = issued.values + refunded.values + codes;
    const QString listed =
        QStringLiteral("p.作废日期 IS NULL AND p.被换票票据编号 IS NULL AND (%3 OR %4) AND %1"
                       " AND EXISTS (SELECT 1 FROM 票据开票数据 d WHERE d.票据ID = p.ID AND d.收费项目代号 IN (%2))")
            .arg(inPayers(payers, payerColumn(payers, QStringLiteral("p"))), codeList(depositItemCodes), issued.sql,
                 refunded.sql);
    const QString keysMatch = QStringLiteral("l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号");
    // Columns 13 to 16: whether the row is the report's, the count of the receipt's lines by book and
    // number, and the line's own book and number (a stray's).
    const QString sql =
        QStringLiteral(
            "SELECT l.票据ID, p.入库单编号, p.票据编号, p.开票日期, p.退款日期, p.开票人, p.地址, p.付款人, l.收费项目代号, l.项目,"
            " l.金额, l.ID, CASE WHEN %1 THEN 1 ELSE 0 END, %2 FROM %3 WHERE %4"
            " ORDER BY p.开票日期, p.入库单编号, p.票据编号, l.票据ID, l.ID")
            .arg(keysMatch,
                 counted ? QStringLiteral("1, (SELECT COUNT(*) FROM 票据开票数据 k WHERE k.入库单编号 = p.入库单编号"
                                          " AND k.票据编号 = p.票据编号), NULL, NULL")
                         : QStringLiteral("CASE WHEN %1 THEN 1 WHEN %2 THEN 1 ELSE 0 END, 0, l.入库单编号, l.票据编号")
                               .arg(keysMatch, listed),
                 counted ? QStringLiteral("票据 p INNER JOIN 票据开票数据 l ON l.票据ID = p.ID")
                         : QStringLiteral("票据开票数据 l LEFT JOIN 票据 p ON p.ID = l.票据ID"),
                 // "票据ID IS NOT NULL" keeps SQLite on the ID's index, in the receipts' order.
                 counted ? listed
                         : QStringLiteral("l.票据ID IS NOT NULL AND ((%1) OR l.入库单编号 IS NOT NULL AND l.票据编号 IS NOT NULL"
                                          " AND CASE WHEN %2 THEN 0 ELSE 1 END = 1)")
                               .arg(listed, keysMatch));
    QString buffer;
    // The receipts whose lines of their book and number are not all lines of their ID. Counted: of the
    // receipt being read, how many lines its book and number has and how many of them came by its ID.
    QSet<qint64> differing;
    qint64 receiptId = 0, linesOfKeys = 0, came = 0;
    auto endReceipt = [&] {
        if (counted && receiptId != 0 && linesOfKeys != came)
            differing.insert(receiptId);
    };
    QSet<QString> strayKeys;  // the strays' books and numbers, as receiptKey puts them
    fillPayerTable(payers);
    StatisticsLines lines;
    data::forEachRow(sql, counted ? listedValues : listedValues + listedValues, [&](const data::Row& r) {
        const bool ofReceiptKeys = whole(r, 12) != 0;
        if (!counted && !ofReceiptKeys && !r.isNull(15) && !r.isNull(16))
            strayKeys.insert(receiptKey(text(r, 15), text(r, 16)));
        if (whole(r, 13) == 0)
            return;  // a stray of a receipt the report does not list
        StatisticsLine s = statisticsLineOf(r, 11, true, ofReceiptKeys, buffer);
        if (s.receiptId != receiptId) {
            endReceipt();
            receiptId = s.receiptId;
            linesOfKeys = whole(r, 14);
            came = 0;
        }
        if (s.ofReceiptKeys)
            ++came;
        lines.push_back(std::move(s));
    });
    endReceipt();
    if (!counted) {
        // Lines without an ID, each with the receipt of its book and number.
        data::forEachRow(QStringLiteral("SELECT p.ID FROM 票据开票数据 l INNER JOIN 票据 p"
                                        " ON p.入库单编号 = l.入库单编号 AND p.票据编号 = l.票据编号 WHERE l.票据ID IS NULL"),
                         {}, [&](const data::Row& r) { differing.insert(whole(r, 0)); });
        QSet<qint64> listedDiffering;
        for (size_t i = 0; i < lines.size(); ++i) {
            const StatisticsLine& l = lines[i];
            if (i > 0 && l.receiptId == lines[i - 1].receiptId)
                continue;
            if (differing.contains(l.receiptId) ||
                (!strayKeys.isEmpty() && strayKeys.contains(receiptKey(l.stockInNo(), l.receiptNo()))))
                listedDiffering.insert(l.receiptId);
        }
        differing = std::move(listedDiffering);
    }
    if (differing.isEmpty())
        return lines;
    QVariantList differingIds;
    for (qint64 id : differing)
        differingIds << qlonglong(id);
    std::sort(differingIds.begin(), differingIds.end(),
              [](const QVariant& a, const QVariant& b) { return a.toLongLong() < b.toLongLong(); });

    // The lines of these receipts' book and number that are not lines of their ID: each joins its
    // receipt's lines in line order.
    struct Extra {
        qint64 receiptId = 0;
        qint64 lineId = 0;
        QString itemName;
    };
    auto sqlFor = [](int n) {
        return QStringLiteral("SELECT p.ID, l.ID, l.项目"
                              " FROM 票据 p INNER JOIN 票据开票数据 l ON l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号"
                              " WHERE p.ID IN (%1) AND (l.票据ID IS NULL OR l.票据ID <> p.ID)")
            .arg(data::placeholders(n));
    };
    auto paramsFor = [](const QVariantList& chunk) { return chunk; };
    std::vector<Extra> extras = selectByValues<Extra>(differingIds, 0, sqlFor, paramsFor, [](const data::Row& r) {
        return Extra{whole(r, 0), whole(r, 1), text(r, 2)};
    });
    QHash<qint64, std::vector<Extra>> byReceipt;
    for (Extra& e : extras)
        byReceipt[e.receiptId].push_back(std::move(e));
    for (auto& v : byReceipt)
        std::sort(v.begin(), v.end(), [](const Extra& a, const Extra& b) { return a.lineId < b.lineId; });
    StatisticsLines merged;
    for (size_t first = 0; first < lines.size();) {
        size_t end = first + 1;
        while (end < lines.size() && lines[end].receiptId == lines[first].receiptId)
            ++end;
        const auto it = byReceipt.constFind(lines[first].receiptId);
        if (it == byReceipt.cend()) {
            for (size_t i = first; i < end; ++i)
                merged.push_back(std::move(lines[i]));
        } else {
            // A line of the book and number alone takes the receipt's texts, with its own item name; the
            // receipt's first line is copied before the lines are moved on.
            const StatisticsLine receipt = lines[first];
            size_t i = first;
            for (const Extra& e : *it) {
                for (; i < end && lines[i].lineId < e.lineId; ++i)
                    merged.push_back(std::move(lines[i]));
                StatisticsLine s;
                s.receiptId = receipt.receiptId;
                s.lineId = e.lineId;
                s.issued = receipt.issued;
                s.refundDate = receipt.refundDate;
                s.ofReceiptKeys = true;
                s.amountMissing = true;
                buffer.resize(0);
                std::array<quint32, StatisticsLine::Texts> ends{};
                for (int t = 0; t < StatisticsLine::Texts; ++t) {
                    buffer += t == StatisticsLine::ItemName      ? QStringView(e.itemName)
                              : t == StatisticsLine::ChargeItemCode ? QStringView()
                                                                    : receipt.texts[t];
                    ends[size_t(t)] = quint32(buffer.size());
                }
                s.texts.take(buffer, ends);
                merged.push_back(std::move(s));
            }
            for (; i < end; ++i)
                merged.push_back(std::move(lines[i]));
        }
        first = end;
    }
    return merged;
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
    e.received = day(r, 6, buffer);
    e.refundDate = day(r, 8, buffer);
    e.householdId = whole(r, 9);
    // book, number, payer, address, item name, collector, contract
    readTexts<LedgerEntry::Texts>(r, {0, 1, 2, 3, 4, 7, 10}, buffer, e.texts);
    return e;
}


} // namespace

std::vector<LedgerEntry> ledgerRecords(const PayerSelection& payers, const Period& period,
                                       const QStringList& depositItemCodes, bool unrefundedOnly) {
    const LedgerPayer who = ledgerPayer(payers.contracts, QStringLiteral("w.合同编号"));
    const DateRange collected = within(QStringLiteral("w.ZJ_SKRQ"), period);
    // Exchanged in a later month than the end date's: on or after the next month's first day. There is no
    // month after December of the last year.
    const QDate monthAfter = QDate(period.to.year(), period.to.month(), 1).addMonths(1);
    const bool laterMonth = monthAfter.year() <= kLastYear;
    const QString sql = QStringLiteral(
                   "SELECT w.票据入库单编号, w.发票号码, %1, %2, s.XM, w.ZJ_JE, w.ZJ_SKRQ, w.收款人, w.ZJ_TKRQ, w.ZH_ID,"
                   " w.合同编号"
                   " FROM WYZJ w LEFT JOIN 票据 p ON w.票据入库单编号 = p.入库单编号 AND w.发票号码 = p.票据编号%3"
                   " INNER JOIN SETUPSFXM s ON s.DH = w.ZJ_LX"
                   " WHERE %8 AND w.ZJ_LX IN (%4) AND %5 AND w.发票号码 IS NOT NULL"
                   " AND (p.内换日期 IS NULL%6) AND p.作废日期 IS NULL%7"
                   " ORDER BY w.ZJ_SKRQ, w.票据入库单编号, w.发票号码, w.ZJ_LX")
            .arg(who.payer, who.address, who.join, codeList(depositItemCodes),
                 inPayers(payers, payerColumn(payers, QStringLiteral("w"))),
                 laterMonth ? QStringLiteral(" OR %1 >= ?").arg(ymd(QStringLiteral("p.内换日期"))) : QString(),
                 unrefundedOnly ? QStringLiteral(" AND (w.ZJ_TKRQ IS NULL OR %1 > ?)").arg(ymd(QStringLiteral("w.ZJ_TKRQ")))
                                : QString(),
                 collected.sql);
    QVariantList params = periodThenCodes(collected, depositItemCodes);
    if (laterMonth)
        params << ymdText(monthAfter);
    if (unrefundedOnly)
        params << ymdText(period.to);
    QString buffer;
    return selectByPayers<LedgerEntry>(payers, sql, params,
                                       [&buffer](const data::Row& r) { return readLedgerEntry(r, buffer); });
}

std::vector<LedgerEntry> ledgerReceiptLines(const PayerSelection& payers, const Period& period,
                                            const QStringList& depositItemCodes) {
    const LedgerPayer who = ledgerPayer(payers.contracts, QStringLiteral("p.合同编号"));
    const DateRange issued = within(QStringLiteral("p.开票日期"), period),
                    collected = within(QStringLiteral("w.ZJ_SKRQ"), period);
    // 退款日期 is read as the records' refund date: always null here, so these rows are never refunded.
    const QString sql = QStringLiteral(
                   "SELECT p.入库单编号, p.票据编号, %1, %2, s.XM, l.金额, p.开票日期, p.收款人, p.退款日期, p.ZH_ID,"
                   " p.合同编号"
                   " FROM 票据 p INNER JOIN 票据开票数据 l ON p.ID = l.票据ID%3"
                   " INNER JOIN SETUPSFXM s ON s.DH = l.收费项目代号"
                   " WHERE %8 AND l.收费项目代号 IN (%4) AND %5"
                   " AND %6 IS NULL AND p.内换日期 IS NULL AND p.作废日期 IS NULL"
                   // A receipt with a deposit record of the period is listed by its records; only the number
                   // counts (trailing blanks aside), whatever book the record names. The numbers are read once.
                   " AND rtrim(p.票据编号) NOT IN (SELECT rtrim(w.发票号码) FROM WYZJ w"
                   " WHERE %9 AND w.ZJ_LX IN (%4) AND %7 AND w.发票号码 IS NOT NULL)"
                   " ORDER BY p.开票日期, p.入库单编号, p.票据编号, l.ID")
            .arg(who.payer, who.address, who.join, codeList(depositItemCodes),
                 inPayers(payers, payerColumn(payers, QStringLiteral("p"))), notIndexed(QStringLiteral("p.退款日期")),
                 inPayers(payers, payerColumn(payers, QStringLiteral("w"))), issued.sql, collected.sql);
    QString buffer;
    return selectByPayers<LedgerEntry>(payers, sql,
                                       periodThenCodes(issued, depositItemCodes) +
                                           periodThenCodes(collected, depositItemCodes),
                                       [&buffer](const data::Row& r) { return readLedgerEntry(r, buffer); });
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

namespace {
// The numbers the penalties name, each once.
QVariantList namedNumbers(const std::vector<PenaltyReceipt>& penalties) {
    QVariantList numbers;
    QSet<QString> seen;
    for (const PenaltyReceipt& p : penalties)
        if (!p.depositReceiptNo.isEmpty() && !seen.contains(p.depositReceiptNo)) {
            seen.insert(p.depositReceiptNo);
            numbers << p.depositReceiptNo;
        }
    return numbers;
}
} // namespace

std::vector<PenaltyDeposit> penaltyDeposits(const std::vector<PenaltyReceipt>& penalties,
                                            const QStringList& depositItemCodes) {
    const QVariantList numbers = namedNumbers(penalties);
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
                              whole(r, 5) != 0, false};
    };
    // The rows in any order: the book orders them itself.
    return selectByValues<PenaltyDeposit>(numbers, int(tail.size()), sqlFor, paramsFor, read);
}

std::vector<PenaltyDeposit> penaltyRecordsWithoutReceipt(const std::vector<PenaltyReceipt>& penalties,
                                                         const QStringList& depositItemCodes) {
    const QVariantList numbers = namedNumbers(penalties);
    if (numbers.isEmpty())
        return {};
    auto sqlFor = [&](int n) {
        return QStringLiteral("SELECT w.票据入库单编号, w.发票号码, w.ZH_ID, w.合同编号,"
                              " CASE WHEN w.ZJ_TKRQ IS NULL THEN 0 ELSE 1 END"
                              " FROM WYZJ w WHERE w.发票号码 IN (%1) AND w.ZJ_LX IN (%2)"
                              " AND NOT EXISTS (SELECT 1 FROM 票据 p"
                              " WHERE w.票据入库单编号 = p.入库单编号 AND w.发票号码 = p.票据编号)")
            .arg(data::placeholders(n), codeList(depositItemCodes));
    };
    const QVariantList codes = codeValues(depositItemCodes);
    auto paramsFor = [&](const QVariantList& chunk) { return chunk + codes; };
    auto read = [](const data::Row& r) {
        return PenaltyDeposit{0, trimmedRight(text(r, 0)), trimmedRight(text(r, 1)), whole(r, 2), text(r, 3),
                              whole(r, 4) != 0, true};
    };
    return selectByValues<PenaltyDeposit>(numbers, int(codes.size()), sqlFor, paramsFor, read);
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

} // namespace

std::vector<HouseholdPlace> householdPlaces(const std::vector<qint64>& householdIds) {
    const PayerSelection payers = PayerSelection::ofHouseholds(householdIds);
    const QString sql = [&] {
        using data::dialect::len;
        return QStringLiteral("SELECT r.L_ID, %1, h.ZH_ID, h.姓名, r.室"
                              " FROM 业主表 h INNER JOIN 室表 r ON r.S_ID = h.S_ID INNER JOIN 楼表 b ON b.L_ID = r.L_ID"
                              " WHERE %2"
                              " ORDER BY %3, b.地址1, %4, b.地址2, %5, b.地址3, %6, b.地址4, %7, r.室, h.ZH_ID")
            .arg(kAddressParts, inPayers(payers, QStringLiteral("h.ZH_ID")), len(QStringLiteral("b.地址1")),
                 len(QStringLiteral("b.地址2")), len(QStringLiteral("b.地址3")), len(QStringLiteral("b.地址4")),
                 len(QStringLiteral("r.室")));
    }();
    auto read = [](const auto& r) {
        HouseholdPlace p;
        p.buildingAddress = buildingAddressOf(r);
        p.householdId = whole(r, 9);
        p.name = text(r, 10);
        p.roomNo = text(r, 11);
        return p;
    };
    return selectByPayers<HouseholdPlace>(payers, sql, {}, read);
}

std::vector<HouseholdDeposits> householdDeposits(const std::vector<qint64>& householdIds, const Period& period,
                                                 const QStringList& depositItemCodes) {
    struct Line {
        qint64 householdId = 0;
        QString payer, address;
        bool refunded = false;
        QVariant amount;
    };
    const PayerSelection payers = PayerSelection::ofHouseholds(householdIds);
    const DateRange issued = within(QStringLiteral("p.开票日期"), period);
    // A penalty receipt bills the penalty on the deposit's own item codes: it is told apart by its remark.
    const QString sql =
        QStringLiteral("SELECT p.ZH_ID, p.付款人, p.地址, CASE WHEN p.退款日期 IS NULL THEN 0 ELSE 1 END, l.金额"
                       " FROM 票据 p INNER JOIN 票据开票数据 l ON l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号"
                       " WHERE p.作废日期 IS NULL AND (p.备注 IS NULL OR p.备注 NOT LIKE ?)"
                       " AND %3 AND l.收费项目代号 IN (%1) AND %2"
                       " ORDER BY p.ZH_ID, p.付款人, p.地址, l.ID")
            .arg(codeList(depositItemCodes), inPayers(payers, QStringLiteral("p.ZH_ID")), issued.sql);
    const QVariantList params =
        QVariantList{data::words::PenaltyRemark + u'%'} + periodThenCodes(issued, depositItemCodes);
    auto read = [](const auto& r) {
        return Line{whole(r, 0), text(r, 1), text(r, 2), whole(r, 3) != 0, r.value(4)};
    };
    std::function<bool(const Line&, const Line&)> before = [](const Line& a, const Line& b) {
        return std::tie(a.householdId, a.payer, a.address) < std::tie(b.householdId, b.payer, b.address);
    };
    std::vector<Line> lines = selectByPayers<Line>(payers, sql, params, read);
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
    const PayerSelection payers = PayerSelection::ofHouseholds(householdIds);
    const DateRange issued = within(QStringLiteral("p.开票日期"), period);
    // Each receipt with the item names of its lines (found by book and number, as the items lookup finds
    // them), in one pass: a receipt's rows come together, its lines in their order.
    const QString sql =
        QStringLiteral("SELECT p.入库单编号, p.票据编号, p.付款人, p.地址, p.金额, p.开票日期, p.开票人, p.退款日期,"
                       " p.ZH_ID, p.合同编号, p.ID, l.项目"
                       " FROM 票据 p LEFT JOIN 票据开票数据 l ON l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号"
                       " WHERE p.作废日期 IS NULL"
                       " AND EXISTS (SELECT 1 FROM 票据开票数据 d WHERE d.票据ID = p.ID AND d.收费项目代号 IN (%1))"
                       " AND %2 AND %3"
                       " ORDER BY p.开票日期, p.入库单编号, p.票据编号, p.ID, l.ID")
            .arg(codeList(depositItemCodes), inPayers(payers, QStringLiteral("p.ZH_ID")), issued.sql);
    const QVariantList params = codeValues(depositItemCodes) + issued.values;
    fillPayerTable(payers);
    std::vector<LedgerReceipt> receipts;
    qint64 lastId = 0;
    QString buffer;
    data::forEachRow(sql, params, [&](const data::Row& r) {
        const qint64 id = whole(r, 10);
        if (receipts.empty() || id != lastId) {
            lastId = id;
            LedgerReceipt e;
            e.stockInNo = text(r, 0);
            e.receiptNo = text(r, 1);
            e.payer = text(r, 2);
            e.address = text(r, 3);
            e.amount = amountOrMissing(r.value(4));
            e.issued = day(r, 5, buffer);
            e.issuer = text(r, 6);
            e.refundDate = day(r, 7, buffer);
            e.householdId = whole(r, 8);
            e.contractNo = text(r, 9);
            receipts.push_back(std::move(e));
        }
        if (!r.isNull(11))
            receipts.back().items << text(r, 11);
    });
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
