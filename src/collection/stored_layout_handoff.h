#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace collection {

// The purpose word with which the collection screen opens the stored-layout printing screen; that
// screen hands its result back only when its tag holds this word.
inline const QString kDepositPurposeWord = QStringLiteral("押金收款");

// What the collection screen hands to the stored-layout printing screen.
struct DepositReceiptPrintRequest {
    QString purposeWord = kDepositPurposeWord;
    QString receiptType; // the type list's text: code, a blank, name
    QString receiptNo;   // the number list's text
    bool printingAllowed = true;
};

// Opens the stored-layout printing screen modally for the request and returns when it has closed. The
// printing screen reads the collection screen's controls by their names (`opener`) and, before it
// closes, writes its result into the "Tag" property of the opener's Command4: the printed receipt's
// number, or an empty text when nothing was printed. The collection screen empties that tag first and
// records the collection only when the tag is not empty afterwards.
using StoredLayoutPrinting = std::function<void(QWidget& opener, const DepositReceiptPrintRequest& request)>;

// The printing screen the collection screens open: the stored-layout printing screen. Tests put their
// own in its place.
StoredLayoutPrinting& storedLayoutPrinting();

} // namespace collection
