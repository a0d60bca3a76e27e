#pragma once

#include "core/money.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace settings {

// One row of 税控盘收费项目设置 as the invoicing-item settings screen reads it: how one office invoices
// one charge item on the tax disk, with the tax account's own row joined.
struct ChargeItemTaxSetting {
    qint64 Id = 0;             // ID
    QString OfficeCode;        // 管理处
    QString ChargeItemCode;    // DH
    QString TaxItemCode;       // SKDH; empty when null
    QString TaxItemName;       // SKXM; empty when null
    QString TaxRate;           // 税率 in percent, as the database gives it; empty when null
    QString TaxAccountCode;    // 应税科目; empty when null
    bool accountFound = false; // 应税科目 names a row of 财务科目
    QString AccountCode;       // that row's 科目代号
    QString AccountName;       // and its 科目名称
};
// The office's rows, in no particular order. Throws data::DbError.
std::vector<ChargeItemTaxSetting> officeTaxSettings(const QString& officeCode);

// An active charge item (no 终止日期) as the settings screen lists it, with its own tax account.
struct InvoicingChargeItem {
    QString Code;          // DH
    QString Name;          // XM; empty when null
    QString DisplayName;   // 显示名称; empty when null
    QString AccountCode;   // 财务科目.科目代号 of the item's 应税科目; empty when it names no account
    QString AccountName;   // 财务科目.科目名称
};
// In the order the database returns them. Throws data::DbError.
std::vector<InvoicingChargeItem> activeInvoicingChargeItems();

// One invoicing item of an office as the refund offers it: an active charge item with its account and,
// when the office has set them, its tax-disk code and name, tax rate and tax account.
struct TaxItem {
    QString ChargeItemCode;  // SETUPSFXM.DH
    QString ItemName;        // SETUPSFXM.XM
    QString AccountCode;     // SETUPSFXM.对应科目
    QString AccountName;     // 财务科目.科目名称
    QString Category;        // SETUPSFXM.收费类别
    core::Money TaxRate;     // 税控盘收费项目设置.税率, percent; 0 without a setting
    QString TaxAccountCode;  // 税控盘收费项目设置.应税科目
    QString TaxItemCode;     // 税控盘收费项目设置.SKDH
    QString TaxItemName;     // 税控盘收费项目设置.SKXM
};
// Every active charge item (any category), with the office's tax settings, ordered by category, then
// code. Texts are empty and the rate 0 where the database holds null. Throws data::DbError.
std::vector<TaxItem> officeInvoicingItems(const QString& officeCode);

// One tax setting to be written for an office, as a grid row of the settings screen holds it.
struct TaxSettingEntry {
    qint64 Id = 0;             // the stored row to update; 0: a new row
    QString ChargeItemCode;    // DH
    QString TaxAccountCode;    // 应税科目; empty is stored as null
    QString TaxItemCode;       // SKDH; empty is stored as null
    QString TaxItemName;       // SKXM; empty is stored as null
    QString TaxRate;           // 税率 in percent; empty is stored as null
};

// The value a rate text is stored as: null when empty, the number when it is decimal digits with at most
// one point; nullopt when it is no such number (a pasted text, a lone point).
std::optional<QVariant> taxRateValue(const QString& text);

// What the save of the settings screen did. A refused save wrote nothing; `itemCodes` names the charge
// items that made it refuse.
struct TaxSettingsSave {
    enum Outcome {
        Saved,
        AlreadySet,  // a new row for an item the office has a setting for already (added meanwhile)
        Changed,     // a row to update differs from what the screen loaded, or is gone
    };
    Outcome outcome = Saved;
    QStringList itemCodes;
};

// The save of the settings screen: updates the entries with an ID, inserts the others for the office, all
// in one transaction; a stored row is never deleted. `loaded` is what the screen read when it loaded the
// office (officeTaxSettings): inside the transaction every row to update is compared with it and every
// new row with what the office holds, and the save is refused, with nothing written, when another
// station changed or removed a row meanwhile or gave the office a row for the item already. One office
// holds one setting per item. Throws data::DbError, with nothing written, when a statement fails or a
// rate is no number.
TaxSettingsSave saveOfficeTaxSettings(const QString& officeCode, const std::vector<TaxSettingEntry>& entries,
                                      const std::vector<ChargeItemTaxSetting>& loaded);

// Apply to another office: in one transaction, deletes every row of the target office and inserts the
// entries for it (their IDs are ignored). Throws data::DbError, with the target's rows as they were.
void replaceOfficeTaxSettings(const QString& targetOfficeCode, const std::vector<TaxSettingEntry>& entries);

} // namespace settings
