// Choosing an invoicing item for a penalty line: the drop-down button in the item cell, the item tree
// under it with its remembered click, and what a choice writes into the line and the totals. Also the
// collection's use of the same chooser with its own heading node.

#include "refund/penalty_grid.h"
#include "ui/cell_item_chooser.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>

using core::Money;
using refund::TaxItem;
namespace col = refund::penaltycol;

namespace {

// The penalty panel around the grid: grid, button, tree and the three totals.
struct Panel {
    // The window is the Qt parent of every widget created below, so all of them are destroyed with
    // the Panel.
    QWidget window;
    ui::FlexGrid* grid = new ui::FlexGrid(&window);
    QToolButton* button = new QToolButton(&window);
    ui::KeyedTree* tree = new ui::KeyedTree(&window);
    QLineEdit* amount = new QLineEdit(&window);
    QLineEdit* income = new QLineEdit(&window);
    QLineEdit* tax = new QLineEdit(&window);
    // Holds two penalty items with rates and tax codes, and one deposit item with none;
    // writeChosenTaxItem reads from it and keeps the rate chosen last in currentTaxRate.
    refund::TaxItemCatalog catalog;
    std::unique_ptr<ui::CellItemChooser> chooser;

    Panel() {
        window.resize(1400, 700);
        grid->setGeometry(20, 100, 1300, 400);
        grid->setFixedCols(0);
        grid->setCols(16);
        grid->setRows(1);
        button->resize(17, 21);
        tree->resize(223, 213);
        button->hide();
        tree->hide();
        // The sixth field is a rate in percent: 6 becomes the rate cell 0.06, and 13.25 becomes
        // the exact rate 0.1325, which is shown as 0.13.
        catalog.setItems({TaxItem{"501", "违约金收入", "6001", "收入", "其他", Money::fromUnits(6), "222101", "3040", "违约金"},
                          TaxItem{"502", "赔偿金", "6002", "收入二", "其他", Money::parse(u"13.25"), "222102", "3041", "赔偿"},
                          TaxItem{"101", "装修押金", "2241", "押金", "押金", Money(), "", "", ""}});
        refund::fillTaxItemTree(*tree, catalog.items());
        // Per the tests, nodes keyed with the prefix "L" are headings and not items; column 0
        // holds the item name and column 11 its code, and the callback fills the rest of the line
        // and the three totals.
        chooser = std::make_unique<ui::CellItemChooser>(
            *grid, *button, *tree,
            ui::CellItemChooser::Options{QStringLiteral("L"), 0, 11, [this](int row, const QString& code, const QString& name) {
                                             refund::writeChosenTaxItem(*grid, row, catalog, code, name, {amount, income, tax});
                                         }});
        window.show();
    }
    void addLine(const QString& amountText) {
        // Appends a deposit line after the header row, so the first line added is row 1: quantity
        // 1 in column 3, the amount in columns 4 and 5, account 2241 in column 9 and code 101 in
        // column 11.
        grid->AddItem(QStringLiteral("押金\t\t\t1\t%1\t%1\t\t\t\t2241\t\t101").arg(amountText));
    }
    // Copies the line's cells into strings, 16 of them, matching the lists compared below.
    QStringList line(int row) const {
        const refund::PenaltyLineCells c = refund::penaltyLineOf(*grid, row);
        return QStringList(c.begin(), c.end());
    }
    // Replays the whole user path in order: clicking the item cell shows the button, the button
    // opens the tree, the node click remembers the item, and the double-click writes it.
    void choose(int row, const QString& key) {
        grid->setRow(row);
        grid->setCol(0);
        chooser->gridClick();
        chooser->buttonClick();
        chooser->nodeClick(tree->node(key));
        chooser->treeDblClick();
    }
};

} // namespace

class tst_penalty_chooser : public QObject {
    Q_OBJECT

private slots:
    void buttonOnlyInTheItemColumn();
    void treeOpensUnderTheButtonAndForgets();
    void choiceFillsTheLineAndTotals();
    void secondLineLeavesTheFirst();
    void exactRateGoesToTheRecording();
    void collectionHeadingIsNoItem();
};

void tst_penalty_chooser::buttonOnlyInTheItemColumn() {
    Panel p;
    p.chooser->gridClick();  // header row only
    QVERIFY(p.button->isHidden());

    p.addLine("40.00");
    p.addLine("50.00");
    // Row 2, column 5 is an amount cell, which does not show the button.
    p.grid->setRow(2);
    p.grid->setCol(5);
    p.chooser->gridClick();
    QVERIFY(p.button->isHidden());
    QVERIFY(p.tree->isHidden());

    p.grid->setCol(0);
    p.chooser->gridClick();
    QVERIFY(p.button->isVisible());
    // At the cell's right end, level with its top.
    const QRect cell = p.grid->cellRect(2, 0);
    QCOMPARE(p.button->x() + p.button->width(), p.grid->x() + cell.x() + cell.width());
    QCOMPARE(p.button->y(), p.grid->y() + cell.y());

    // Moving to another column hides the button again.
    p.grid->setCol(3);
    p.chooser->gridClick();
    QVERIFY(p.button->isHidden());
}

void tst_penalty_chooser::treeOpensUnderTheButtonAndForgets() {
    Panel p;
    p.addLine("40.00");
    p.grid->setRow(1);
    p.grid->setCol(0);
    p.chooser->gridClick();
    // A stale tag is set by hand to show that opening the tree clears what was clicked before.
    p.tree->setTag(QStringLiteral("stale"));
    p.chooser->buttonClick();
    QVERIFY(p.tree->isVisible());
    QCOMPARE(p.tree->Tag(), QString());
    // The tree opens directly below the button, and its left edge lines up with the cell's left
    // edge rather than with the button.
    QCOMPARE(p.tree->y(), p.button->y() + p.button->height());
    QCOMPARE(p.tree->x(), p.grid->x() + p.grid->cellRect(1, 0).x());

    // A category node is no item; a double-click before any item was clicked writes nothing.
    p.chooser->nodeClick(p.tree->node(QStringLiteral("L其他")));
    QCOMPARE(p.tree->Tag(), QString());
    p.chooser->treeDblClick();
    QCOMPARE(p.grid->TextMatrix(1, 0), QStringLiteral("押金"));
    QVERIFY(p.tree->isVisible());

    // Clicking an item node stores "code name" in the tree's tag, and the double-click later reads
    // that tag.
    p.chooser->nodeClick(p.tree->node(QStringLiteral("X501")));
    QCOMPARE(p.tree->Tag(), QStringLiteral("501 违约金收入"));
    // Closing and opening again forgets the clicked item.
    p.chooser->buttonClick();
    QVERIFY(p.tree->isHidden());
    p.chooser->buttonClick();
    QCOMPARE(p.tree->Tag(), QString());
}

void tst_penalty_chooser::choiceFillsTheLineAndTotals() {
    Panel p;
    p.addLine("40.00");
    p.choose(1, QStringLiteral("X501"));
    // Worked at a rate of 0.06: 40.00 / 1.06 = 37.735849, giving an ex-tax amount of 37.74 and tax
    // of 40.00 − 37.74 = 2.26. Account 6001, tax account 222101, code 501, tax item 3040 and 违约金
    // come from the catalog.
    QCOMPARE(p.line(1), QStringList({"违约金收入", "", "", "1", "40.00", "40.00", "0.06", "2.26", "", "6001", "222101", "501",
                                     "3040", "违约金", "37.735849", "37.74"}));
    QCOMPARE(p.amount->text(), QStringLiteral("40.00"));
    QCOMPARE(p.tax->text(), QStringLiteral("2.26"));
    QCOMPARE(p.income->text(), QStringLiteral("37.74"));
    QVERIFY(p.tree->isHidden());
    QVERIFY(p.button->isHidden());
    // The catalog remembers the rate of the item chosen last.
    QCOMPARE(p.catalog.currentTaxRate, Money::parse(u"0.06"));
}

void tst_penalty_chooser::secondLineLeavesTheFirst() {
    Panel p;
    p.addLine("100.00");
    p.addLine("50.00");
    p.choose(1, QStringLiteral("X501"));
    const QStringList first = p.line(1);
    p.choose(2, QStringLiteral("X501"));
    QCOMPARE(p.line(1), first);
    QCOMPARE(p.grid->TextMatrix(2, col::Tax), QStringLiteral("2.83"));
    QCOMPARE(p.amount->text(), QStringLiteral("150.00"));
    QCOMPARE(p.tax->text(), QStringLiteral("8.49"));
    QCOMPARE(p.income->text(), QStringLiteral("141.51"));
}

void tst_penalty_chooser::exactRateGoesToTheRecording() {
    Panel p;
    p.addLine("100.00");
    p.addLine("40.00");
    p.choose(1, QStringLiteral("X502"));
    // Tax is worked from the exact rate, not the shown one: 100 / 1.1325 = 88.300221, so tax is
    // 11.70. At 0.13 it would be 11.50.
    QCOMPARE(p.grid->TextMatrix(1, col::TaxRate), QStringLiteral("0.13"));
    QCOMPARE(p.grid->TextMatrix(1, col::Tax), QStringLiteral("11.70"));
    // Reads the grid back into lines, taking each line's exact rate from the catalog through its
    // chosen item.
    const std::vector<refund::PenaltyLine> lines = refund::penaltyLinesOf(*p.grid, p.catalog);
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0].exactRate, std::optional<Money>(Money::parse(u"0.1325")));
    // A line without a chosen item has no rate to carry (the checks refuse it before recording).
    QVERIFY(!lines[1].exactRate);
    // Only the rate cells are returned, so a line without an item gives an empty text.
    QCOMPARE(refund::penaltyRateTexts(*p.grid), QStringList({"0.13", ""}));
}

void tst_penalty_chooser::collectionHeadingIsNoItem() {
    // Built without a Panel or a catalog: only the chooser itself and its callback are exercised.
    QWidget window;
    auto* grid = new ui::FlexGrid(&window);
    auto* button = new QToolButton(&window);
    auto* tree = new ui::KeyedTree(&window);
    grid->setFixedCols(0);
    grid->setCols(12);
    grid->setRows(5);
    tree->add({}, QStringLiteral("R押金"), QStringLiteral("押金项目"), QStringLiteral("1"));
    tree->add(QStringLiteral("R押金"), QStringLiteral("D101"), QStringLiteral("101 装修押金"), QStringLiteral("2"));
    QString chosen;
    ui::CellItemChooser chooser(*grid, *button, *tree,
                                {QStringLiteral("R"), 0, 11, [&](int row, const QString& code, const QString& name) {
                                     chosen = QStringLiteral("%1:%2:%3").arg(row).arg(code, name);
                                 }});
    grid->setRow(2);
    grid->setCol(0);
    // showButton is called directly in place of gridClick to show the button on row 2.
    chooser.showButton();
    chooser.buttonClick();
    chooser.nodeClick(tree->node(QStringLiteral("R押金")));
    chooser.treeDblClick();
    // A double-click on the heading node never calls the callback.
    QCOMPARE(chosen, QString());
    chooser.nodeClick(tree->node(QStringLiteral("D101")));
    chooser.treeDblClick();
    QCOMPARE(chosen, QStringLiteral("2:101:装修押金"));
    // The chooser writes the name into column 0 and the code into column 11 itself, in addition to
    // calling the callback.
    QCOMPARE(grid->TextMatrix(2, 0), QStringLiteral("装修押金"));
    QCOMPARE(grid->TextMatrix(2, 11), QStringLiteral("101"));
}

QTEST_MAIN(tst_penalty_chooser)
#include "tst_penalty_chooser.moc"
