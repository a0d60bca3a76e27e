// The collection screen's deposit-item grid: the item list, the cell editor and the total.
#include "collection/collection_queries.h"
#include "collection/collection_screen.h"

#include "core/money.h"
#include "data/records.h"
#include "data/shared_loaders.h"
#include "data/sql.h"
#include "ui/cell_item_chooser.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/in_cell_editor.h"
#include "ui/keyed_tree.h"
#include "ui/screen_routines.h"

#include <QLineEdit>
#include <QToolButton>

#include <array>

using core::Money;
namespace col = collection::itemcol;

namespace {

constexpr int kItemRows = 4;

const QString kNumberOutOfRange = QStringLiteral("输入的数字超出允许的范围！");
const QString kAmountOutOfRange = QStringLiteral("数量乘以单价超出允许的金额范围，请检查输入的数量和单价！");
const QString kUnitPriceOutOfRange = QStringLiteral("押金除以数量得出的单价超出允许的范围，请检查输入的押金和数量！");

// A number the receipt can record: one of more digits than the database keeps exactly throws
// MoneyOverflow, as one past the range does; it would be stored as another number.
Money storable(Money m) {
    if (!data::isStorableAmount(m))
        throw core::MoneyOverflow();
    return m;
}

// A cell's number by the leading-number rule. A number too large for an amount (or to be stored exactly)
// throws MoneyOverflow instead of reading as 0, which would compute, show and record a wrong amount
// without a word.
Money numberOf(const QString& text) {
    const core::LeadingNumber n = core::readLeadingNumber(text);
    if (n.overflow)
        throw core::MoneyOverflow();
    return storable(n.found ? Money::fromRaw(n.raw) : Money());
}

// An entry the grid does not take; `message` tells the operator which number is past the range.
struct Refusal {
    const QString& message;
};

template <class Compute>
Money within(const QString& message, Compute&& compute) {
    try {
        return compute();
    } catch (const core::MoneyOverflow&) {
        throw Refusal{message};
    }
}

} // namespace

const QString frm押金收款处理::kTotalOutOfRange = QStringLiteral("押金合计超出允许的金额范围，请检查输入的押金！");

void frm押金收款处理::setUpGrid() {
    MSFlexGrid2->setRedraw(false);
    MSFlexGrid2->setFixedCols(0);
    // Each caption's trailing blanks give its column its width.
    const auto padded = [](const char* text, int blanks) { return QString::fromUtf8(text) + QString(blanks, u' '); };
    const QStringList format{u'<' + padded("押金项目", 17),
                             u'<' + padded("摘要", 38),
                             u'^' + padded("单位", 3),
                             u'>' + padded("数量", 4),
                             u'>' + padded("单价", 6),
                             u'>' + padded("押金", 7),
                             u'>' + padded("税率", 1),
                             u'>' + padded("税额", 6),
                             QString(),
                             u'<' + padded("对应科目", 9),
                             QString(),
                             QString()};
    MSFlexGrid2->setFormatString(format.join(u'|'));
    MSFlexGrid2->setFixedRows(1);
    MSFlexGrid2->setRows(1 + kItemRows);
    for (int c = 0; c < MSFlexGrid2->Cols(); ++c)
        MSFlexGrid2->setCellAlignment(0, c, ui::FlexGrid::flexAlignCenterCenter);
    MSFlexGrid2->setColWidth(col::AccountCode, 0);
    MSFlexGrid2->setColWidth(col::ItemCode, 0);
    MSFlexGrid2->setRedraw(true);
    Text1[1]->setText(QStringLiteral("0.00"));
}

void frm押金收款处理::LoadDepositItemTree() {
    TreeView2->clear();
    ui::Node* root = TreeView2->add({}, QStringLiteral("R押金"), QStringLiteral("押金项目"), QStringLiteral("1"));
    try {
        for (const data::DepositItemRow& item : data::depositItems())
            TreeView2->add(QStringLiteral("R押金"), u'D' + item.code, item.code + u' ' + item.name,
                           QStringLiteral("2"));
    } catch (const data::DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
    }
    root->setExpanded(true);
}

QString frm押金收款处理::GetItemAccount(const QString& itemCode) {
    try {
        return collection::itemAccountText(itemCode);
    } catch (const data::DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
        return {};
    }
}

void frm押金收款处理::showItemButton() {
    itemChooser_->showButton();
}

void frm押金收款处理::MSFlexGrid2_Click() {
    itemChooser_->hide();
    editor_->hide();
    const int c = MSFlexGrid2->Col();
    if (c == col::TaxRate || c == col::Tax || MSFlexGrid2->Row() < 1)
        return;
    if (c == col::Item) {
        // Items fill the rows from the top: the first row without an item up to the one clicked.
        for (int r = 1; r <= MSFlexGrid2->Row(); ++r) {
            if (MSFlexGrid2->TextMatrix(r, col::Item).isEmpty()) {
                MSFlexGrid2->setRow(r);
                break;
            }
        }
        MSFlexGrid2->setCol(col::Item);
        showItemButton();
        return;
    }
    editor_->placeOverCurrentCell();
}

void frm押金收款处理::Command2_Click() {
    itemChooser_->buttonClick();
}

void frm押金收款处理::TreeView2_NodeClick(ui::Node* node) {
    itemChooser_->nodeClick(node);
}

void frm押金收款处理::TreeView2_DblClick() {
    itemChooser_->treeDblClick();
}

void frm押金收款处理::missingItem() {
    info(QStringLiteral("请先选择押金收费项目！"));
    MSFlexGrid2->setCol(col::Item);
    editor_->hide();
    showItemButton();
}

void frm押金收款处理::Text3_Enter() {
    const int r = MSFlexGrid2->Row(), c = MSFlexGrid2->Col();
    if (r < 1 || r >= MSFlexGrid2->Rows())
        return;
    // The row's numbers as they were: a refused entry puts them back.
    std::array<QString, 3> before;
    for (int i = 0; i < 3; ++i)
        before[i] = MSFlexGrid2->TextMatrix(r, col::Quantity + i);
    MSFlexGrid2->setTextMatrix(r, c, Text3->text());
    const bool numberColumn = c == col::Quantity || c == col::UnitPrice || c == col::Amount;
    if (numberColumn && MSFlexGrid2->TextMatrix(r, col::Item).isEmpty())
        return missingItem();
    const auto number = [&](int column) {
        return within(kNumberOutOfRange, [&] { return numberOf(MSFlexGrid2->TextMatrix(r, column)); });
    };
    // Nothing past the range is shown: every product, quotient and total is worked out before a cell
    // changes, and a total that does not fit refuses the entry that led to it.
    try {
        switch (c) {
        case col::Quantity: {
            const Money quantity = number(col::Quantity), price = number(col::UnitPrice);
            if (!quantity.isZero() && !price.isZero()) {
                const Money amount = within(kAmountOutOfRange, [&] { return storable(price.times(quantity, 2)); });
                MSFlexGrid2->setTextMatrix(r, col::Amount, amount.toText2());
                if (!RecomputeTotal())
                    throw Refusal{kTotalOutOfRange};
            }
            MSFlexGrid2->setCol(col::UnitPrice);
            break;
        }
        case col::UnitPrice: {
            // The amount is worked out from the price as the cell shows it, to cents.
            const Money price = within(kNumberOutOfRange, [&] { return number(col::UnitPrice).rounded(2); });
            const Money quantity = number(col::Quantity);
            const Money amount = within(kAmountOutOfRange, [&] { return storable(price.times(quantity, 2)); });
            MSFlexGrid2->setTextMatrix(r, col::UnitPrice, price.toText2());
            MSFlexGrid2->setTextMatrix(r, col::Amount, amount.toText2());
            if (!RecomputeTotal())
                throw Refusal{kTotalOutOfRange};
            MSFlexGrid2->setCol(col::Amount);
            break;
        }
        case col::Amount: {
            const Money amount = within(kNumberOutOfRange, [&] { return number(col::Amount).rounded(2); });
            Money quantity = number(col::Quantity);
            const bool noQuantity = quantity.isZero();
            if (noQuantity)
                quantity = Money::fromUnits(1);
            const Money price = within(kUnitPriceOutOfRange, [&] { return storable(amount.dividedBy(quantity, 2)); });
            MSFlexGrid2->setTextMatrix(r, col::Amount, amount.toText2());
            if (noQuantity)
                MSFlexGrid2->setTextMatrix(r, col::Quantity, QStringLiteral("1"));
            MSFlexGrid2->setTextMatrix(r, col::UnitPrice, price.toText2());
            if (!RecomputeTotal())
                throw Refusal{kTotalOutOfRange};
            if (r >= kItemRows) {
                editor_->hide();
                return;
            }
            MSFlexGrid2->setRow(r + 1);
            MSFlexGrid2->setCol(col::Summary);
            break;
        }
        case col::Summary:
        case col::Unit:
            MSFlexGrid2->setCol(c + 1);
            break;
        default:
            break; // the account name and the unused column keep the editor where it is
        }
    } catch (const Refusal& refusal) {
        for (int i = 0; i < 3; ++i)
            MSFlexGrid2->setTextMatrix(r, col::Quantity + i, before[i]);
        info(refusal.message);
        // The entry stays open on its cell with what was typed, for the operator to correct.
        Text3->setFocus();
        Text3->selectAll();
        return;
    }
    editor_->placeOverCurrentCell();
}

bool frm押金收款处理::RecomputeTotal() {
    // Only rows with an item count: the total is what the receipt, the print and the records carry.
    Money total;
    try {
        for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
            if (!MSFlexGrid2->TextMatrix(r, col::Item).isEmpty())
                total += numberOf(MSFlexGrid2->TextMatrix(r, col::Amount));
        storable(total);
    } catch (const core::MoneyOverflow&) {
        return false;
    }
    Text1[1]->setText(total.toText2());
    return true;
}

int frm押金收款处理::firstRowOutOfRange() const {
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r) {
        if (MSFlexGrid2->TextMatrix(r, col::Item).isEmpty())
            continue;
        for (int c : {int(col::Quantity), int(col::UnitPrice), int(col::Amount), int(col::TaxRate), int(col::Tax)}) {
            const core::LeadingNumber n = core::readLeadingNumber(MSFlexGrid2->TextMatrix(r, c));
            if (n.overflow || !data::isStorableAmount(Money::fromRaw(n.raw)))
                return r;
        }
    }
    return 0;
}
