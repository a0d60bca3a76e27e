#pragma once

#include "core/money.h"

#include <QString>

#include <optional>
#include <vector>

namespace settings {

// One charge item (table SETUPSFXM). The table holds the items of the whole suite; this program writes
// only deposit items, which carry both deposit marks: 收费类别 "押金" and 押金 = 1.
struct ChargeItem {
    QString ChargeItemCode;   // DH; empty when null
    QString ItemName;         // XM; empty when null
    QString DisplayName;      // 显示名称; empty when null
    QString Category;         // 收费类别; empty when null
    QString AccountCode;      // 对应科目; empty when null
    QString BillKind;         // 票据类型 ("发票" or "收据"); empty when null
    std::optional<core::Money> TaxRate;  // 税率; nullopt when null
    QString TaxAccountCode;   // 应税科目; empty when null
    QString Remark;           // bz; empty when null
};

// The columns the deposit items can be listed by; each orders by its length and then its text.
enum class DepositItemOrder { Code = 0, Name, Account, Category, BillKind };

// The deposit items as the deposit-item screen lists them: every row with 押金 = 1, whatever its category
// or end date. Throws data::DbError.
std::vector<ChargeItem> DepositItems(DepositItemOrder order = DepositItemOrder::Code);

// The code proposed for a new item: one more than the greatest all-digit code of the whole table (every
// category), with at least two digits ("01" for an empty table). Codes are compared as numbers, so 99
// and 100 give "101"; codes that are not all digits are passed over. A proposal that exists already is
// passed over as well. Throws data::DbError.
QString NextItemCode();
// The same rule over a given list of codes, for callers that hold them already.
QString NextItemCode(const std::vector<QString>& existingCodes);

// What the deposit-item screen writes. BillKind empty: 票据类型 is left as it is (null on a new row).
// Remark and TaxAccountCode empty: stored as null.
struct DepositItemEntry {
    QString ChargeItemCode;
    QString ItemName;
    QString DisplayName;
    QString AccountCode;
    QString BillKind;
    core::Money TaxRate;
    QString TaxAccountCode;
    QString Remark;
};

enum class SaveOutcome {
    Saved,
    CodeTaken,  // insert: a charge item of any category has the code already
    Missing,    // update: no charge item has the code (deleted meanwhile)
};

// Adds a deposit item under its code unless a charge item of any category has that code; the check and
// the insert run in one transaction. Throws data::DbError.
SaveOutcome InsertDepositItem(const DepositItemEntry& entry);
// Sets every column but the code on the item with `code`, and both deposit marks. Throws data::DbError.
SaveOutcome UpdateDepositItem(const QString& code, const DepositItemEntry& entry);

// What still names a charge item, in the order the checks run.
enum class ItemUse { None, DepositRecords, ReceiptLines, TaxSettings };
// The first use found of the code: a deposit record (WYZJ.ZJ_LX), a receipt line (票据开票数据.收费项目代号)
// or an office's invoicing setting (税控盘收费项目设置.DH). Throws data::DbError.
ItemUse ChargeItemUse(const QString& code);

struct DeleteResult {
    bool deleted = false;      // false: no row had the code, or it is in use
    ItemUse use = ItemUse::None;
};
// Deletes the charge item with `code` unless something still names it; the check and the delete run in
// one transaction. Throws data::DbError.
DeleteResult DeleteDepositItem(const QString& code);

} // namespace settings
