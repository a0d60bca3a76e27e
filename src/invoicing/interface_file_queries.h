#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// The statements of the interface-file screen. Values always go in bound; every function throws
// data::DbError.
namespace invoicing {

// Moves the office's 起始编号 past the number an export used (`usedStartNo` under `noPrefix`), never back:
// when the numbering was raised or given another prefix meanwhile (the settings panel, another screen
// finishing first), it stays as it is. The check is the update's own condition.
enum class StartNoAdvance { Advanced, AlreadyPast, OfficeMissing };
StartNoAdvance AdvanceExportStartNo(const QString& officeCode, qint32 noPrefix, qint32 usedStartNo);

// "代号 类型" of every receipt type whose name contains "增值税", in code order.
QStringList VatReceiptTypeTexts();

// The books among `books` holding the number free and not written off (no 开票日期, 作废日期, 核销日期),
// in book order; a book may appear once per matching row.
QStringList BooksHoldingFreeNumber(const QString& receiptNo, const QStringList& books);

// Whether the row with this ID is the given number of the given book and still free (no 开票日期, no
// 作废日期, no 核销日期).
bool IsFreeReceiptRow(qint64 id, const QString& stockInNo, const QString& receiptNo);
// The ID of the free, not written-off row of the number in the book; 0 when there is none.
qint64 FreeReceiptRowId(const QString& stockInNo, const QString& receiptNo);

// Marks the numbers spoiled (作废日期, 作废原因 "打印错误", 作废人) in one transaction, each only while it is
// still free. Returns the numbers that were taken meanwhile and left as they were.
struct SpoiledNumber {
    qint64 id = 0;
    QString receiptNo;
};
QStringList MarkNumbersSpoiled(const std::vector<SpoiledNumber>& numbers, const QString& userCode,
                               const QDateTime& at);

} // namespace invoicing
