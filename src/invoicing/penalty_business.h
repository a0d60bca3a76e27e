#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace data {
class DbError;
}

// The refund a VAT penalty invoice bills, kept in the module's own table 押金违约金发票业务: the request
// serial made for it last, the issue request sent under that serial, and the terminal working on it.
// A request whose reply was lost is resumed only by the refund it was made for; the department's other
// invoices, and request rows that name no refund (older rows, or rows of other programs), are never
// looked at.
namespace invoicing {

// The refund of one deposit receipt, named by the receipt's book and number.
struct InvoiceBusiness {
    QString depositStockInNo;
    QString depositReceiptNo;
    bool isSet() const { return !depositReceiptNo.isEmpty(); }
    // "押金票据【B1 0001】"
    QString shown() const;
};

// This program as a terminal: host, process and the moment the process started, so that the claim of a
// program that has ended is told from one still at work.
QString ThisTerminal();
// This machine as a terminal names it: "<host name>/<machine id>".
QString ThisHost();
// Whether the program that wrote `terminal` still runs: known on its own host, nullopt on another.
std::optional<bool> TerminalRuns(const QString &terminal);
// Where the process table is read ("/proc"); tests point it elsewhere to hide processes.
void SetProcessTableForTests(const QString &root);
// How the operator reads a terminal: "<host>（进程 <pid>）".
QString TerminalName(const QString &terminal);

// ---- statements (each throws data::DbError) ----

struct BusinessHolder {
    QString terminal;
    QDateTime since;
};
// Takes the business for this terminal unless another program that still runs, or one whose state this
// terminal cannot see, holds it; then returns who holds it. `takeOverFrom` names the holder the operator
// said has stopped: that one (and only that one, should the claim have passed to another meanwhile) is
// taken over although its state cannot be seen.
std::optional<BusinessHolder> ClaimBusiness(const InvoiceBusiness &b, const QString &deptCode,
                                            const QString &takeOverFrom = {});
// Lets the business go, if this terminal holds it.
void ReleaseBusiness(const InvoiceBusiness &b);

// The business's last request and what became of it.
struct BusinessRequest {
    QString serial;
    QString requestText;   // the issue request sent under the serial
    bool rowExists = false; // the 发票请求流水号 row is there (a refused issue deletes it)
    QString invoiceCode, invoiceNo;
    QString stockInNo; // the book the issue found the invoice's number in; empty when it found none
    bool voided = false;
    // A void of this serial's invoice was sent and not known to have been refused: the server may have
    // voided it, so it is never taken up again.
    bool voidSent = false;
    // Sent (or about to be) without its outcome learnt: resumed under its own serial.
    bool pending() const { return rowExists && invoiceNo.trimmed().isEmpty() && !voided; }
    // Issued and not voided: the business's own invoice.
    bool issued() const { return rowExists && !invoiceNo.trimmed().isEmpty() && !voided; }
};
std::optional<BusinessRequest> ReadBusinessRequest(const InvoiceBusiness &b);
// Ties a new request serial to the business, with the issue request that goes out under it.
void LinkBusinessRequest(const InvoiceBusiness &b, const QString &deptCode, const QString &serial,
                         const QString &requestText);
// Notes, before a void of the serial's invoice is sent, that it may be voided (`sent`), or clears the note
// once the server has refused the void.
void NoteVoidSent(const InvoiceBusiness &b, const QString &serial, bool sent);
// Whether the paper of an invoice is recorded as voided for this deposit receipt's penalty: the server
// voided it, whatever its request row says.
bool InvoicePaperVoidedFor(const QString &invoiceCode, const QString &invoiceNo, const QString &depositReceiptNo);
// Whether the invoice issued under `serial` is recorded as the penalty receipt of this refund: a printed
// receipt of that number, in the book its request row names, with the refund's remark, and the deposit
// receipt itself refunded (the two are recorded together).
bool InvoiceRecordedFor(const InvoiceBusiness &b, const QString &serial, const QString &invoiceNo);

// The invoice an issue request asked for, read back from the request text: what the server issued under
// its serial, whatever the screens show now.
struct SentInvoice {
    struct Line {
        // 规格型号 is the model; unit price and amount are without tax.
        QString name, model, unit, quantity, unitPrice, amount, rate, tax, taxCode;
    };
    std::array<QString, 4> buyer; // name, taxpayer number, address and telephone, bank and account
    std::vector<Line> lines;
    QString totalAmount, totalTax, totalWithTax;
};
// Nothing when the text is not a readable issue request.
std::optional<SentInvoice> ReadSentInvoice(const QString &requestText);

// Whether a statement failed because the module's own table is not in the database (its creation script
// was never run): the failure names that table as missing (data::tableMissing), not another one.
bool ModuleTableMissing(const data::DbError &e);
// What the operator reads for a failure of a statement on the module's table: the missing table named
// with what creates it on the database in use, or the database's number and text.
QString BusinessErrorText(const data::DbError &e);

// What a claim is taken for: a 票据打印, or a refund recorded without an invoice (a plain receipt, or no
// penalty), which must not run while another terminal invoices the same refund.
enum class ClaimFor { Invoice, RecordingWithoutInvoice };

// Holds a business for one 票据打印, 确定收款 or 确定退款 of the refund screen and lets it go at the end,
// however it ends.
class BusinessClaim {
public:
    explicit BusinessClaim(InvoiceBusiness b, ClaimFor purpose = ClaimFor::Invoice)
        : business_(std::move(b)), purpose_(purpose) {}
    ~BusinessClaim();
    BusinessClaim(const BusinessClaim &) = delete;
    BusinessClaim &operator=(const BusinessClaim &) = delete;
    // True when this terminal now holds the business; otherwise the operator has been told why not. A
    // recording without an invoice goes on unheld (held() false) where the module's table is missing: no
    // invoice can have been issued there.
    bool take();
    bool held() const { return held_; }

private:
    // "押金票据【B1 0009】的退款正由终端【host（进程 n）】处理（自…起）。"
    QString heldBy(const BusinessHolder &holder) const;
    InvoiceBusiness business_;
    ClaimFor purpose_;
    bool held_ = false;
};

} // namespace invoicing
