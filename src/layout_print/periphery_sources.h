#pragma once

#include "layout_print/receipt_sources.h"

#include <QString>

// The data sources for receipts of the suite's other modules: receipt exchange, internal exchange,
// renovation, online charges and charges with a pre-issue box. Their screens live elsewhere; each source
// reads the values below, and a caller offers them through these interfaces.
namespace layout_print {

// The receipt-exchange screen: one grid row per receipt, its layout name in column 0 and, from column 9
// on, a group of eight columns per line (item, description, unit, quantity, unit price, amount, two more).
class ExchangeReceiptSource {
public:
    virtual ~ExchangeReceiptSource() = default;
    virtual int gridColumnCount() const = 0;
    virtual int gridRowCount() const = 0;
    virtual QString gridCell(int row, int column) const = 0;
    virtual QString payer() const = 0;
};

// The internal receipt-exchange screen: its layout name, and a grid whose rows after the heading are the
// lines (item, description, unit, quantity, unit price, amount in columns 1 to 6).
class InternalExchangeReceiptSource {
public:
    virtual ~InternalExchangeReceiptSource() = default;
    virtual QString layoutName() const = 0;
    virtual int gridRowCount() const = 0;
    virtual QString gridCell(int row, int column) const = 0;
    virtual QString payer() const = 0;
};

// The online-charge screen and the charge screen read alike: a receipt type, header values and a line
// grid (row 0 the heading; columns 0-7 and 9-11, and each row's row-data number).
class ChargeLinesSource {
public:
    virtual ~ChargeLinesSource() = default;
    virtual QString receiptType() const = 0;  // "code name"
    virtual QString paymentMethod() const = 0;
    virtual QString issueDate() const = 0;       // as the platform writes a date
    virtual QString collectionDate() const = 0;  // as typed or written
    virtual QString payer() const = 0;
    virtual QString payerAddress() const = 0;
    virtual QString remark() const = 0;
    virtual QString taxTotal() const = 0;
    virtual QString householdId() const = 0;  // online charges only
    virtual int preIssued() const = 0;        // the pre-issue box: 0, 1 ticked, 2 greyed; charges only
    virtual int gridRowCount() const = 0;
    virtual QString gridCell(int row, int column) const = 0;
    virtual int rowData(int row) const = 0;
};

// `获取装修票据数据`: loads the layout named by the caller (the button bar's tag) and fills nothing.
void 获取装修票据数据(const QString& layoutName, PrintingState& state, const LayoutLoad& load);
// `获取调换票处理数据`: the receipt of grid row `row` of the exchange screen. A row outside the grid
// gives no lines.
void 获取调换票处理数据(const ExchangeReceiptSource& source, int row, const QString& issuer, PrintingState& state,
                        LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled);
// `获取内换票处理数据`: the receipt of the internal-exchange screen.
void 获取内换票处理数据(const InternalExchangeReceiptSource& source, const QString& issuer, PrintingState& state,
                        LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled);
// `获取线上收费数据`: the receipt of the online-charge screen.
void 获取线上收费数据(const ChargeLinesSource& source, const QString& issuer, PrintingState& state,
                      LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled);
// `LoadChargeReceiptData`: the receipt of the charge screen with its pre-issue box.
void LoadChargeReceiptData(const ChargeLinesSource& source, const QString& issuer, PrintingState& state,
                           LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled);

} // namespace layout_print
