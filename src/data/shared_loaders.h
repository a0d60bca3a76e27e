#pragma once

#include "data/payer_tree.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;

namespace ui {
class KeyedTree;
class StatusPanels;
} // namespace ui

namespace data {

// --- queries -----------------------------------------------------------------------------------------

struct OfficeRow {
    QString code;  // GYD_DH
    QString name;  // GYD_Name
    int kind = 0;  // 商用物业: 1 commercial, 0 or 2 residential
};
// Offices in use (商用物业 0, 1 or 2, no end date), only the department's without the all-offices right;
// ordered by the code's length, then the code.
std::vector<OfficeRow> managementOffices(bool allOffices, const QString& deptCode);
// Names of the department's staff, one per post, in post-code order.
QStringList departmentStaffNames(const QString& deptCode);
struct PaymentMethodRow {
    qint64 id = 0;
    QString name;
};
std::vector<PaymentMethodRow> paymentMethods();
struct DepositItemRow {
    QString code;  // DH
    QString name;  // XM
};
// Every deposit item (收费类别 "押金"), in DH order.
std::vector<DepositItemRow> depositItems();
// DH of every deposit item, in DH order.
QStringList depositItemCodes();

// --- screen routines -------------------------------------------------------------------------------

// Status-bar panels: "操作员", user, "部门", department, "岗位", post, then empty panels up to the date
// panel, the date and the time (the refund screen's nine panels: the date in 8; the collection's eight: 7).
void ShowLoginStatus(ui::StatusPanels& bar, int datePanel = 8);

// Fills an office list: text "code name", item data 商用物业; no item chosen. A database failure shows
// ShowErrorBox and leaves the list as it stands. Reads ProjectAuditRight each time.
void LoadManagementOffices(QComboBox& combo);
// The office code of an office item's text: the part before the first blank.
QString officeCodeOf(const QString& itemText);

struct OfficeChoice {
    QString code;
    bool commercial = false;
    int index = -1;
};

// The office choice as each screen that has one wires it.
struct OfficeChoiceTargets {
    QComboBox* combo = nullptr;
    ui::KeyedTree* tree = nullptr;
    QLabel* kindLabel = nullptr;    // "住宅物业" / "商用物业"; shown afterwards
    QLabel* promptLabel = nullptr;  // heading over the tree
    QString residentialPrompt = QStringLiteral("选择业户");
    QString commercialPrompt = QStringLiteral("选择合同");
    bool letEventsRun = true;       // the refund and collection screens let pending events run first
    PayerTreeOptions treeOptions;
    std::function<void(const OfficeChoice&)> beforeTree;  // the screen's own resets
    std::function<void(const OfficeChoice&)> afterTree;   // the screen's own clearing
};
// Does nothing and returns nullopt when the list's text is empty; otherwise switches the labels, builds
// the office's tree (kept when it already shows this office) and returns the choice.
std::optional<OfficeChoice> SelectManagementOffice(const OfficeChoiceTargets& targets);

// Fills the issuer and payee lists with the department's staff and chooses the current user in both.
// The collection fills them without emptying them first.
void LoadIssuerPayeeLists(QComboBox& issuer, QComboBox& payee, bool emptyFirst = true);
// Fills the payment-method list (item data ID) and chooses "现金". False when the database failed (the
// error box has been shown).
bool LoadPaymentMethods(QComboBox& combo);
// The deposit item codes; empty when there is none. No error box of its own.
QStringList LoadDepositItemCodes();

// The activation check of the screens that work with deposit items: when no charge item is a deposit
// item, says "系统未设置押金收费项目，请先去设置押金收费项目！" and returns false (the screen then closes).
// A database failure shows ShowErrorBox and returns false as well.
bool RequireDepositItems();

} // namespace data
