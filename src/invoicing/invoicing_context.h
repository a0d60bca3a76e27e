#pragma once

#include <QString>

#include <array>
#include <vector>

namespace invoicing {

// The working values of one open invoicing screen: empty when the screen loads, dropped when it closes.
struct InvoicingContext {
    QString ServerHost;
    QString ServerPort;
    QString KeyId;       // sent as kpzdbs
    QString KeyPassword; // sent as keypwd; never shown, logged or written
    QString KeySerialNo; // as configured, every "-" removed
    QString QueriedKeyNo;
    QString RequestSerial;
    QString InvoiceCode;
    QString InvoiceNo;
    QString StockInNo;
    qint64 ReceiptId = 0;
    QString SellerTaxId;
    QString SellerName;
    QString SellerAddressPhone;
    QString SellerBankAccount;
    QString ParentDeptName;
    QString MachineDiskId;
};

// The invoicing screen's fields, grids and buttons as the routines read and set them. The screen copies
// its controls in before a routine and back out after it, so the routines never touch a widget.
struct InvoiceForm {
    static constexpr int kItemColumns = 9;
    using ItemRow = std::array<QString, kItemColumns>;

    // Text1(0) type text, (1) invoice code, (2) invoice number, (3) date, (4) payee, (5) reviewer,
    // (6) drawer, (7) remark, (8) total with tax, (9) issue kind.
    std::array<QString, 10> Text1;
    QString Text1Tag2; // stock-in number of the invoice number's receipt row
    QString Text1Tag9; // negative invoice: "<reversed code>|<reversed number>"
    // Column 2 of the buyer grid MSFlexGrid1 and of the seller grid MSFlexGrid3: name, taxpayer number,
    // address and telephone, bank and account.
    std::array<QString, 4> MSFlexGrid1;
    std::array<QString, 4> MSFlexGrid3;
    // The items grid MSFlexGrid2 by grid row (row 0 is the header): item rows from row 1, the totals row
    // ("合计" in column 0, amount in column 5, tax in column 7) in row 9.
    std::vector<ItemRow> MSFlexGrid2 = std::vector<ItemRow>(10);
    bool Command2Enabled = false; // 发票打印
    bool Command3Enabled = false; // 发票重打
    bool Command8Enabled = false; // 发票作废

    // A cell of the items grid; "" outside the grid.
    QString itemCell(int row, int col) const;
    void setAllCommands(bool enabled) { Command2Enabled = Command3Enabled = Command8Enabled = enabled; }
};

} // namespace invoicing
