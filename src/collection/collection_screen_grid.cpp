// The collection screen's deposit-item grid: the item list, the cell editor and the total.
#include "collection/collection_queries.h"
#include "collection/collection_screen.h"

#include "core/money.h"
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

using core::Money;
namespace col = collection::itemcol;

namespace {

constexpr int kItemRows = 4;

Money valueOf(const QString& text) {
    return Money::parse(text);
}

// price × quantity to two decimals, rounded once (half away from zero) from the exact product.
QString product2(Money price, Money quantity) {
    const __int128 exact = __int128(price.raw()) * quantity.raw(); // ten-thousandths squared
    constexpr __int128 perCent = __int128(Money::kScale) * Money::kScale / 100;
    const __int128 magnitude = exact < 0 ? -exact : exact;
    __int128 cents = (magnitude + perCent / 2) / perCent;
    if (exact < 0)
        cents = -cents;
    return Money::fromRaw(qint64(cents * 100)).toText2();
}

} // namespace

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
    MSFlexGrid2->setTextMatrix(r, c, Text3->text());
    const bool hasItem = !MSFlexGrid2->TextMatrix(r, col::Item).isEmpty();
    const auto cell = [&](int column) { return MSFlexGrid2->TextMatrix(r, column); };
    switch (c) {
    case col::Quantity: {
        if (!hasItem)
            return missingItem();
        const Money quantity = valueOf(cell(col::Quantity)), price = valueOf(cell(col::UnitPrice));
        if (!quantity.isZero() && !price.isZero()) {
            MSFlexGrid2->setTextMatrix(r, col::Amount, product2(price, quantity));
            RecomputeTotal();
        }
        MSFlexGrid2->setCol(col::UnitPrice);
        break;
    }
    case col::UnitPrice: {
        if (!hasItem)
            return missingItem();
        const Money price = valueOf(cell(col::UnitPrice));
        MSFlexGrid2->setTextMatrix(r, col::UnitPrice, price.toText2());
        MSFlexGrid2->setTextMatrix(r, col::Amount,
                                   product2(valueOf(cell(col::UnitPrice)), valueOf(cell(col::Quantity))));
        RecomputeTotal();
        MSFlexGrid2->setCol(col::Amount);
        break;
    }
    case col::Amount: {
        if (!hasItem)
            return missingItem();
        const Money amount = valueOf(valueOf(cell(col::Amount)).toText2());
        MSFlexGrid2->setTextMatrix(r, col::Amount, amount.toText2());
        if (valueOf(cell(col::Quantity)).isZero())
            MSFlexGrid2->setTextMatrix(r, col::Quantity, QStringLiteral("1"));
        const Money quantity = valueOf(cell(col::Quantity));
        MSFlexGrid2->setTextMatrix(r, col::UnitPrice, core::formatQuotient(amount.raw(), quantity.raw(), 2));
        RecomputeTotal();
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
    editor_->placeOverCurrentCell();
}

void frm押金收款处理::RecomputeTotal() {
    // Only rows with an item count: the total is what the receipt, the print and the records carry.
    Money total;
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        if (!MSFlexGrid2->TextMatrix(r, col::Item).isEmpty())
            total += valueOf(MSFlexGrid2->TextMatrix(r, col::Amount));
    Text1[1]->setText(total.toText2());
}
