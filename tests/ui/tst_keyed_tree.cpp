#include "ui/keyed_tree.h"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

using ui::KeyedTree;
using ui::Node;

namespace {

// A small payer tree: two buildings, rooms under the first, groups under the second.
void buildPayers(KeyedTree& t) {
    t.add({}, "L1", "一号楼", "1");
    t.add({}, "L2", "二号楼", "1");
    t.add("L1", "L1S10Z5", "101 张三", "2");
    t.add("L1", "L1S11Z", "102 ", "2");
    t.add("L2", "L2 LX", "履行中合同", "1");
    t.add("L2 LX", "HC-01L2", "C-01 甲公司", "2", "座落一");
    t.add("L2", "Z2 ZZ", "已中止合同", "1");
}

QStringList keysInOrder(const KeyedTree& t) {
    QStringList keys;
    for (Node* n : t.nodes())
        keys << n->Key();
    return keys;
}

} // namespace

class TestKeyedTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedKeys_data();
    void refusedKeys();
    void emptyKeysAreNotLookedUp();
    void lookupAndRelations();
    void insertionOrderAcrossParents();
    void removeChildrenAndClear();
    void moveNode();
    void selection();
    void checkBoxes();
    void operatorClickIsNodeClick();
    void clickOnBoxIsTickOnly();
    void coloursAndImages();
};

void TestKeyedTree::refusedKeys_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("key");
    QTest::newRow("duplicate root key") << "" << "L1";
    QTest::newRow("duplicate key under another parent") << "L2" << "L1S10Z5";
    QTest::newRow("missing relative key") << "L9" << "L9S1Z";
    QTest::newRow("relative key differs in case") << "l1" << "new";
}

void TestKeyedTree::refusedKeys() {
    QFETCH(QString, relative);
    QFETCH(QString, key);
    KeyedTree t;
    buildPayers(t);
    const int before = t.count();
    const QStringList order = keysInOrder(t);
    QCOMPARE(t.add(relative, key, "x", "2"), nullptr);
    QCOMPARE(t.count(), before);
    QCOMPARE(keysInOrder(t), order);
    QCOMPARE(t.topLevelItemCount(), 2);
    // The node that holds the key is untouched.
    if (Node* n = t.node(key))
        QVERIFY(n->Text() != "x");
}

void TestKeyedTree::emptyKeysAreNotLookedUp() {
    KeyedTree t;
    QVERIFY(t.add({}, {}, "a"));
    QVERIFY(t.add({}, {}, "b"));
    QCOMPARE(t.count(), 2);
    QCOMPARE(t.node({}), nullptr);
}

void TestKeyedTree::lookupAndRelations() {
    KeyedTree t;
    buildPayers(t);
    Node* contract = t.node("HC-01L2");
    QVERIFY(contract);
    QCOMPARE(contract->Key(), QString("HC-01L2"));
    QCOMPARE(contract->Text(), QString("C-01 甲公司"));
    QCOMPARE(contract->Tag(), QString("座落一"));
    QCOMPARE(contract->Image(), QString("2"));
    QCOMPARE(contract->Parent(), t.node("L2 LX"));
    QCOMPARE(contract->Parent()->Parent(), t.node("L2"));
    QCOMPARE(t.node("L2")->Parent(), nullptr);

    Node* b1 = t.node("L1");
    QCOMPARE(b1->Children(), 2);
    QCOMPARE(b1->Child(), t.node("L1S10Z5"));
    QCOMPARE(b1->Child()->Next(), t.node("L1S11Z"));
    QCOMPARE(b1->Child()->Next()->Next(), nullptr);
    QCOMPARE(b1->Next(), t.node("L2"));
    QCOMPARE(t.node("L2")->Next(), nullptr);
    QCOMPARE(t.node("L2")->childNodes(), (QVector<Node*>{t.node("L2 LX"), t.node("Z2 ZZ")}));
    QCOMPARE(t.node("nope"), nullptr);

    contract->setTag("新座落");
    QCOMPARE(t.node("HC-01L2")->Tag(), QString("新座落"));
    t.setTag("3");
    QCOMPARE(t.Tag(), QString("3"));
}

void TestKeyedTree::insertionOrderAcrossParents() {
    KeyedTree t;
    buildPayers(t);
    // A node added later under an early parent comes after every node added before it.
    t.add("Z2 ZZ", "@2021L2", "2021年", "2");
    t.add("L1", "L1S12Z7", "103 李四", "2");
    const QStringList expected = {"L1", "L2", "L1S10Z5", "L1S11Z", "L2 LX", "HC-01L2", "Z2 ZZ", "@2021L2", "L1S12Z7"};
    QCOMPARE(keysInOrder(t), expected);
    QCOMPARE(t.count(), 9);
    QCOMPARE(t.nodeAt(1), t.node("L1"));
    QCOMPARE(t.nodeAt(9), t.node("L1S12Z7"));
    QCOMPARE(t.nodeAt(0), nullptr);
    QCOMPARE(t.nodeAt(10), nullptr);
    QCOMPARE(t.node("L1S12Z7")->Index(), 9);
    QCOMPARE(t.node("L2")->Index(), 2);
    // In the tree itself the late room is the first building's last child.
    QCOMPARE(t.node("L1")->childNodes().last(), t.node("L1S12Z7"));
}

void TestKeyedTree::removeChildrenAndClear() {
    KeyedTree t;
    buildPayers(t);
    t.removeChildren(t.node("L2"));
    QCOMPARE(t.node("L2")->Children(), 0);
    QCOMPARE(t.node("L2 LX"), nullptr);
    QCOMPARE(t.node("HC-01L2"), nullptr);
    QCOMPARE(keysInOrder(t), (QStringList{"L1", "L2", "L1S10Z5", "L1S11Z"}));
    QCOMPARE(t.node("L1S11Z")->Index(), 4);
    // The removed keys are free again.
    QVERIFY(t.add("L2", "L2 LX", "履行中合同", "1"));
    QCOMPARE(t.count(), 5);

    t.clear();
    QCOMPARE(t.count(), 0);
    QCOMPARE(t.node("L1"), nullptr);
    QCOMPARE(t.topLevelItemCount(), 0);
    QVERIFY(t.add({}, "L1", "again"));
}

void TestKeyedTree::moveNode() {
    // Accounts are first added flat and then hung under their parent account.
    KeyedTree t;
    t.add({}, "$1001", "1001 现金", "1");
    t.add({}, "$100101", "100101 人民币", "1", "1001");
    t.add({}, "$10010101", "10010101 备用金", "1", "100101");
    QVERIFY(t.moveNode(t.node("$10010101"), t.node("$100101")));
    QVERIFY(t.moveNode(t.node("$100101"), t.node("$1001")));
    QCOMPARE(t.topLevelItemCount(), 1);
    QCOMPARE(t.node("$10010101")->Parent(), t.node("$100101"));
    QCOMPARE(t.node("$100101")->Parent(), t.node("$1001"));
    // Moving keeps the order of addition.
    QCOMPARE(keysInOrder(t), (QStringList{"$1001", "$100101", "$10010101"}));

    // A node can't go under itself or its own descendant.
    QVERIFY(!t.moveNode(t.node("$1001"), t.node("$10010101")));
    QVERIFY(!t.moveNode(t.node("$1001"), t.node("$1001")));
    QCOMPARE(t.node("$1001")->Parent(), nullptr);
    // Back to the top level.
    QVERIFY(t.moveNode(t.node("$10010101"), nullptr));
    QCOMPARE(t.topLevelItemCount(), 2);
}

void TestKeyedTree::selection() {
    KeyedTree t;
    buildPayers(t);
    t.resize(200, 80);
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    QSignalSpy clicks(&t, &KeyedTree::NodeClick);
    QCOMPARE(t.SelectedItem(), nullptr);

    Node* contract = t.node("HC-01L2");
    t.setSelectedItem(contract);
    QCOMPARE(t.SelectedItem(), contract);
    QVERIFY(contract->Selected());
    // Its collapsed parents are opened and it is scrolled into view.
    QVERIFY(t.node("L2 LX")->Expanded());
    QVERIFY(t.node("L2")->Expanded());
    QVERIFY(t.viewport()->rect().intersects(t.visualItemRect(contract)));
    // Selecting from code is no node click.
    QCOMPARE(clicks.count(), 0);

    contract->setSelected(false);
    QCOMPARE(t.SelectedItem(), nullptr);
}

void TestKeyedTree::checkBoxes() {
    KeyedTree t;
    buildPayers(t);
    QSignalSpy checks(&t, &KeyedTree::NodeCheck);
    QVERIFY(!t.node("L1")->data(0, Qt::CheckStateRole).isValid());

    t.setCheckBoxes(true);
    for (Node* n : t.nodes()) {
        QVERIFY(!n->Checked());
        QCOMPARE(n->checkState(0), Qt::Unchecked);
    }
    t.add("L1", "L1S12Z7", "103", "2");
    QCOMPARE(t.node("L1S12Z7")->checkState(0), Qt::Unchecked);

    // Ticks set from code raise nothing and reach only the node itself.
    t.node("L2")->setChecked(true);
    QVERIFY(t.node("L2")->Checked());
    QCOMPARE(t.node("L2")->checkState(0), Qt::Checked);
    QVERIFY(!t.node("L2 LX")->Checked());
    QCOMPARE(checks.count(), 0);

    // The operator's tick (the box changing by itself) is reported once, with its node.
    t.node("L1S10Z5")->setCheckState(0, Qt::Checked);
    QCOMPARE(checks.count(), 1);
    QCOMPARE(checks.at(0).at(0).value<Node*>(), t.node("L1S10Z5"));
    QVERIFY(t.node("L1S10Z5")->Checked());
    // A change of text is no tick.
    t.node("L1S10Z5")->setText("101 张三丰");
    QCOMPARE(checks.count(), 1);
    t.node("L1S10Z5")->setCheckState(0, Qt::Unchecked);
    QCOMPARE(checks.count(), 2);
    QVERIFY(!t.node("L1S10Z5")->Checked());
}

void TestKeyedTree::operatorClickIsNodeClick() {
    KeyedTree t;
    buildPayers(t);
    t.resize(300, 300);
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    t.expandAll();
    QSignalSpy clicks(&t, &KeyedTree::NodeClick);
    QSignalSpy dbl(&t, &KeyedTree::DblClick);

    Node* room = t.node("L1S11Z");
    const QPoint at = t.visualItemRect(room).center();
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).value<Node*>(), room);
    QCOMPARE(t.SelectedItem(), room);

    // Moving with the keys is a node click on the node reached.
    t.setFocus();
    QTest::keyClick(&t, Qt::Key_Down);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.at(1).at(0).value<Node*>(), t.node("L2"));

    QTest::mouseDClick(t.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(dbl.count(), 1);
}

void TestKeyedTree::clickOnBoxIsTickOnly() {
    KeyedTree t;
    t.setCheckBoxes(true);
    buildPayers(t);
    t.resize(300, 300);
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    QSignalSpy clicks(&t, &KeyedTree::NodeClick);
    QSignalSpy checks(&t, &KeyedTree::NodeCheck);

    Node* b2 = t.node("L2");
    const QRect r = t.visualItemRect(b2);
    QStyleOptionViewItem opt;
    opt.initFrom(&t);
    opt.rect = r;
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect box = t.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &t);
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(checks.count(), 1);
    QVERIFY(b2->Checked());
    QCOMPARE(clicks.count(), 0);

    // The next click on the node's text is a node click again.
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, QPoint(r.right() - 2, r.center().y()));
    QTRY_COMPARE(clicks.count(), 1);
    QCOMPARE(checks.count(), 1);
}

void TestKeyedTree::coloursAndImages() {
    KeyedTree t;
    buildPayers(t);
    Node* n = t.node("L1S10Z5");
    n->setBackColor(0xC0C000);
    QCOMPARE(n->BackColor(), QColor(0, 192, 192));
    n->setBackColor(0xFFFFFF);
    QCOMPARE(n->BackColor(), QColor(255, 255, 255));
    n->setForeColor(0xFF);
    QCOMPARE(n->ForeColor(), QColor(255, 0, 0));

    QVERIFY(!t.node("L1")->icon(0).isNull());
    QVERIFY(!n->icon(0).isNull());
    QVERIFY(t.node("L1")->icon(0).cacheKey() != n->icon(0).cacheKey());
    QVERIFY(t.add({}, "x", "no picture", "nope")->icon(0).isNull());
}

QTEST_MAIN(TestKeyedTree)
#include "tst_keyed_tree.moc"
