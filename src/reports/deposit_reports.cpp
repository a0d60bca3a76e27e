#include "reports/deposit_reports.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <tuple>
#include <utility>

namespace reports {

using core::Money;

namespace {

// "yyyy-MM-dd" as QDate::toString gives it, written into `chars` for the years of four digits (every
// date a report meets); others, and a null date (empty), through `spill`.
QStringView dayText(const QDate& d, std::array<char16_t, 10>& chars, QString& spill) {
    if (!d.isValid())
        return {};
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 1000 || y > 9999) {
        spill = d.toString(QStringLiteral("yyyy-MM-dd"));
        return spill;
    }
    auto put = [&chars](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            chars[size_t(at + i)] = char16_t(u'0' + value % 10);
    };
    put(0, y, 4);
    chars[4] = u'-';
    put(5, m, 2);
    chars[7] = u'-';
    put(8, day, 2);
    return QStringView(chars.data(), 10);
}

template <class Texts>
void appendDistinct(const Texts& texts, QChar separator, QString& out) {
    for (const auto& t : texts) {
        if (t.isEmpty() || out.contains(t))
            continue;
        if (!out.isEmpty())
            out += separator;
        out += t;
    }
}

template <class Texts>
QString joinDistinctOf(const Texts& texts, QChar separator) {
    QString out;
    appendDistinct(texts, separator, out);
    return out;
}

} // namespace

// A row's number as QString::number writes it (n >= 0), into `chars`: a report numbers every row.
QStringView rowNumberText(qint64 n, std::array<char16_t, 20>& chars) {
    size_t at = chars.size();
    do {
        chars[--at] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n > 0 && at > 0);
    return QStringView(chars.data() + at, qsizetype(chars.size() - at));
}

Day::Day(const QDate& d) : text_(dayText(d, chars_, spill_)) {}

PenaltyBook::PenaltyBook(std::vector<PenaltyReceipt> receipts, std::vector<PenaltyDeposit> deposits) {
    // A penalty counts against one deposit at most, and a deposit takes one penalty at most. A penalty is
    // withheld at a refund, so the refunded deposits choose first; then the unrefunded ones, so that a
    // penalty no refunded deposit takes still shows on the deposit that carries its number. Among
    // themselves the deposits go by their keys (book, number, ID). Each takes, of the penalties naming its
    // number and not yet taken, the lowest ID of its own payer (the refund writes the deposit's payer on
    // the penalty receipt), failing that the lowest ID of one that names no payer; one of another payer
    // bills another deposit that happens to carry the same number.
    //
    // Deposit records whose book and number no receipt row carries choose after every deposit receipt, in
    // the same order among themselves, and take only a penalty of their own payer: with no receipt row,
    // nothing but the payer ties a penalty to them.
    std::sort(receipts.begin(), receipts.end(), [](const PenaltyReceipt& a, const PenaltyReceipt& b) { return a.id < b.id; });
    std::sort(deposits.begin(), deposits.end(), [](const PenaltyDeposit& a, const PenaltyDeposit& b) {
        if (a.withoutReceipt != b.withoutReceipt)
            return b.withoutReceipt;
        if (a.refunded != b.refunded)
            return a.refunded;
        return std::tie(a.stockInNo, a.receiptNo, a.id, a.householdId, a.contractNo) <
               std::tie(b.stockInNo, b.receiptNo, b.id, b.householdId, b.contractNo);
    });
    QHash<QString, QVarLengthArray<size_t, 1>> byNumber;  // the penalties naming a number, by ID
    byNumber.reserve(qsizetype(receipts.size()));
    byDeposit_.reserve(qsizetype(std::min(receipts.size(), deposits.size())));
    for (size_t i = 0; i < receipts.size(); ++i)
        byNumber[receipts[i].depositReceiptNo].push_back(i);
    std::vector<bool> taken(receipts.size(), false);
    QSet<QString> receiptKeys;  // the deposit receipts' keys: a record under one of them is the receipt's
    for (const PenaltyDeposit& d : deposits) {
        const QString key = receiptKey(d.stockInNo, d.receiptNo);
        if (!d.withoutReceipt)
            receiptKeys.insert(key);
        else if (receiptKeys.contains(key))
            continue;
        const auto it = byNumber.constFind(d.receiptNo);
        if (it == byNumber.cend() || byDeposit_.contains(key))
            continue;
        std::optional<size_t> own, withoutPayer;
        for (size_t i : *it) {
            if (taken[i])
                continue;
            const PenaltyReceipt& r = receipts[i];
            const bool samePayer = d.contractNo.isEmpty() ? d.householdId != 0 && r.householdId == d.householdId
                                                          : r.contractNo == d.contractNo;
            if (samePayer) {
                own = i;
                break;
            }
            if (!withoutPayer && !d.withoutReceipt && r.householdId == 0 && r.contractNo.isEmpty())
                withoutPayer = i;
        }
        const std::optional<size_t> chosen = own ? own : withoutPayer;
        if (!chosen)
            continue;
        taken[*chosen] = true;
        byDeposit_.insert(key, Penalty{receipts[*chosen].amount, receipts[*chosen].receiptNo});
        numbers_.add(d.receiptNo);
    }
}

namespace {
QStringView withoutTrailingBlanks(QStringView v) {
    while (!v.isEmpty() && v.back() == u' ')
        v.chop(1);
    return v;
}
} // namespace

quint32 NumberFilter::bitOf(QStringView receiptNo) {
    quint32 h = 2166136261u;  // FNV-1a: a few characters, no need for more
    for (QChar c : withoutTrailingBlanks(receiptNo))
        h = (h ^ c.unicode()) * 16777619u;
    return (h ^ (h >> 16)) % kBits;
}

void NumberFilter::add(QStringView receiptNo) {
    if (bits_.empty())
        bits_.assign(kBits / 64, 0);
    const quint32 bit = bitOf(receiptNo);
    bits_[bit / 64] |= quint64(1) << (bit % 64);
}

bool NumberFilter::mayHold(QStringView receiptNo) const {
    if (bits_.empty())
        return false;
    const quint32 bit = bitOf(receiptNo);
    return bits_[bit / 64] >> (bit % 64) & 1;
}

PenaltyBook::Penalty PenaltyBook::GetPenaltyAmount(QStringView stockInNo, QStringView receiptNo) const {
    if (!numbers_.mayHold(receiptNo))
        return {};
    // Looked up for every row: the key is put together on the stack and only viewed as a string.
    stockInNo = withoutTrailingBlanks(stockInNo);
    receiptNo = withoutTrailingBlanks(receiptNo);
    QVarLengthArray<char16_t, 64> key;
    key.append(stockInNo.utf16(), stockInNo.size());
    key.append(u'\0');
    key.append(receiptNo.utf16(), receiptNo.size());
    return byDeposit_.value(QString::fromRawData(reinterpret_cast<const QChar*>(key.constData()), key.size()));
}

PenaltyBook readPenaltyBook(const QStringList& depositItemCodes,
                            const std::function<void(const NumberVisitor&)>& eachNumber, bool withRecordsWithoutReceipt) {
    std::vector<PenaltyReceipt> receipts = penaltyReceipts();
    // The numbers the penalties name, then those of them the report lists: a report lists far more
    // numbers than there are penalties, and each is only looked up, without a string of its own.
    QSet<QString> named, listed;
    NumberFilter maybeNamed;
    named.reserve(qsizetype(receipts.size()));
    for (const PenaltyReceipt& r : receipts) {
        named.insert(r.depositReceiptNo);
        maybeNamed.add(r.depositReceiptNo);
    }
    eachNumber([&](QStringView no) {
        if (!maybeNamed.mayHold(no))
            return;
        while (!no.isEmpty() && no.back() == u' ')
            no.chop(1);
        const QString raw = QString::fromRawData(reinterpret_cast<const QChar*>(no.utf16()), no.size());
        if (named.contains(raw) && !listed.contains(raw))
            listed.insert(no.toString());
    });
    std::erase_if(receipts, [&listed](const PenaltyReceipt& r) { return !listed.contains(r.depositReceiptNo); });
    std::vector<PenaltyDeposit> deposits = penaltyDeposits(receipts, depositItemCodes);
    if (withRecordsWithoutReceipt) {
        std::vector<PenaltyDeposit> records = penaltyRecordsWithoutReceipt(receipts, depositItemCodes);
        deposits.insert(deposits.end(), std::make_move_iterator(records.begin()),
                        std::make_move_iterator(records.end()));
    }
    return PenaltyBook(std::move(receipts), std::move(deposits));
}

QString joinDistinct(const QStringList& texts, QChar separator) { return joinDistinctOf(texts, separator); }

void totalRow(ui::RowSink& out, int columns, const std::initializer_list<std::pair<int, Money>>& sums) {
    QStringList row(columns);
    row[1] = QStringLiteral("合计");
    for (const auto& [column, sum] : sums)
        row[column] = sum.toText2();
    std::vector<QStringView> cells(row.begin(), row.end());
    out.add(cells.data(), int(cells.size()));
}

RowCounts statisticsRows(StatisticsLines&& taken, const QStringList& depositItemCodes,
                         PenaltyBook penalties, ui::RowSink& out) {
    // Each receipt's texts are let go once its rows are written: the rows take their place.
    StatisticsLines lines = std::move(taken);
    RowCounts counts;
    Money received, refunded, balanceSum;
    qint64 n = 0;
    std::vector<QStringView> names;
    std::array<char16_t, 20> numberChars{};
    core::MoneyChars amountChars, refundChars, balanceChars;
    QString items, itemsAndBlank, balanceAndBlank;  // reused from receipt to receipt
    for (size_t first = 0; first < lines.size();) {
        // The lines of one receipt come together.
        size_t end = first + 1;
        while (end < lines.size() && lines[end].receiptId == lines[first].receiptId)
            ++end;
        names.clear();
        for (size_t i = first; i < end; ++i)
            if (lines[i].ofReceiptKeys)
                names.push_back(lines[i].itemName());
        items.resize(0);
        appendDistinct(names, u',', items);
        itemsAndBlank.resize(0);  // made when a row of the receipt needs it
        const StatisticsLine& receipt = lines[first];
        // A penalty shows whatever the refund state: an unrefunded deposit's balance is its amount less it.
        const PenaltyBook::Penalty penalty = penalties.GetPenaltyAmount(receipt.stockInNo(), receipt.receiptNo());
        const Day issued(receipt.issued), refundDay(receipt.refundDate);
        bool penaltyTaken = false;
        for (size_t i = first; i < end; ++i) {
            const StatisticsLine& l = lines[i];
            if (!l.ofReceiptId || !std::any_of(depositItemCodes.begin(), depositItemCodes.end(),
                                               [code = l.chargeItemCode()](const QString& c) { return c == code; }))
                continue;
            ++n;
            const Money rowPenalty = penaltyTaken ? Money() : penalty.amount;
            penaltyTaken = true;
            const QStringView amount = l.amountMissing ? QStringView() : l.amount.text2Into(amountChars);
            const bool refundedRow = l.refundDate.isValid();
            const Money amountShown = l.amountMissing ? Money() : shown(l.amount);
            const Money refundShown = refundedRow ? shown(amountShown - rowPenalty) : Money();
            const QStringView refund = refundedRow ? refundShown.text2Into(refundChars) : QStringView();
            const bool blank = n % 2 == 1;
            const Money balance = amountShown - rowPenalty - refundShown;
            QStringView balanceText = balance.text2Into(balanceChars);
            if (blank) {
                balanceAndBlank.resize(0);
                balanceAndBlank += balanceText;
                balanceAndBlank += u' ';
                balanceText = balanceAndBlank;
                if (itemsAndBlank.isEmpty()) {
                    itemsAndBlank += items;
                    itemsAndBlank += u' ';
                }
            }
            const QString remark = rowPenalty.isZero()
                                       ? QString()
                                       : penalty.penaltyInvoiceNo + QStringLiteral("，违约金:") + rowPenalty.toText2();
            const QStringView number = rowNumberText(n, numberChars);
            out.add({number, l.stockInNo(), l.receiptNo(), l.address(), l.payer(),
                     l.issued == receipt.issued ? issued.text() : Day(l.issued).text(), amount, l.issuer(),
                     l.refundDate == receipt.refundDate ? refundDay.text() : Day(l.refundDate).text(), refund,
                     refundedRow ? l.issuer() : QStringView(), remark,
                     blank ? QStringView(itemsAndBlank) : QStringView(items), balanceText, QStringView()});
            received += amountShown;
            refunded += refundShown;
            balanceSum += shown(balance);
        }
        for (size_t i = first; i < end; ++i)
            lines[i].texts = {};
        first = end;
    }
    counts.dataRows = int(n);
    if (n == 0)
        return counts;
    totalRow(out, 15, {{6, received}, {9, refunded}, {13, balanceSum}});
    return counts;
}

RowCounts ledgerRows(std::vector<LedgerEntry>&& takenRecords, std::vector<LedgerEntry>&& takenLines,
                     const QDate& periodEnd, PenaltyBook penalties, ui::RowSink& out) {
    // Each entry's texts are let go once its row is written: the rows take their place.
    std::vector<LedgerEntry> records = std::move(takenRecords), receiptLines = std::move(takenLines);
    RowCounts counts;
    if (records.empty())
        return counts;
    QSet<QString> charged;  // deposit receipts whose penalty has been taken off
    Money received, paid, balanceSum;
    qint64 n = 0;
    QString receivedText;
    std::array<char16_t, 20> numberChars{};
    core::MoneyChars amountChars, paymentChars, balanceChars;
    auto add = [&](const LedgerEntry& e) {
        ++n;
        // The penalty shows whatever the refund state (a refund after the period still withheld it, and
        // the balance shows it), once per deposit receipt: on its first row.
        Money penalty = penalties.GetPenaltyAmount(e.stockInNo(), e.receiptNo()).amount;
        if (!penalty.isZero()) {
            const QString key = receiptKey(e.stockInNo(), e.receiptNo());
            if (charged.contains(key))
                penalty = Money();
            else
                charged.insert(key);
        }
        const QStringView amount = e.amountMissing ? QStringView() : e.amount.text2Into(amountChars);
        const Money amountShown = e.amountMissing ? Money() : shown(e.amount);
        const bool refunded = e.refundDate.isValid() && e.refundDate <= periodEnd;
        const Money paymentShown = refunded ? shown(amountShown - penalty) : Money();
        const QStringView payment = refunded ? paymentShown.text2Into(paymentChars) : QStringView();
        const Day receivedDay(e.received);
        receivedText.resize(0);
        receivedText += receivedDay.text();
        receivedText += u' ';
        receivedText += e.collector();
        const Money balanceShown = shown(amountShown - penalty - paymentShown);
        const QStringView balance = balanceShown.text2Into(balanceChars);
        const QStringView number = rowNumberText(n, numberChars);
        out.add({number, e.stockInNo(), e.receiptNo(), e.payer(), e.address(), e.itemName(), amount, receivedText,
                 payment, refunded ? Day(e.refundDate).text() : QStringView(),
                 penalty.isZero() ? QString() : QStringLiteral("违约金:") + penalty.toText2(), balance});
        received += amountShown;
        paid += paymentShown;
        balanceSum += balanceShown;
    };
    for (LedgerEntry& e : records) {
        add(e);
        e.texts = {};
    }
    counts.recordRows = int(n);
    for (LedgerEntry& e : receiptLines) {
        add(e);
        e.texts = {};
    }
    counts.dataRows = int(n);
    totalRow(out, 12, {{6, received}, {8, paid}, {11, balanceSum}});
    return counts;
}

} // namespace reports
