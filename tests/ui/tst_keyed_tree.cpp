#include "ui/keyed_tree.h"
#include "support/tab_stops.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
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
    void viewHearsOfNodesAddedLater();
    void bufferedAddsKeepTheirOwnStrings();
    void stringsOfEveryLength_data();
    void stringsOfEveryLength();
    void keysSurviveRepeatedRemovalsAndRenames();
    void reservedRoom_data();
    void reservedRoom();
    void moveToFirstChild();
    void boxTickedThroughTheView();
    void focusShown_data();
    void focusShown();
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

    // A node's key, text and tag are kept together: changing one keeps the other two and the lookup.
    contract->setTag("新座落");
    QCOMPARE(t.node("HC-01L2")->Tag(), QString("新座落"));
    QCOMPARE(contract->Text(), QString("C-01 甲公司"));
    contract->setText("C-01 乙公司");
    QCOMPARE(t.node("HC-01L2"), contract);
    QCOMPARE(contract->Key(), QString("HC-01L2"));
    QCOMPARE(contract->Text(), QString("C-01 乙公司"));
    QCOMPARE(contract->Tag(), QString("新座落"));
    contract->setTag({});
    QVERIFY(contract->Tag().isNull());
    QCOMPARE(contract->Text(), QString("C-01 乙公司"));
    QCOMPARE(t.node("HC-01L2"), contract);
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

void TestKeyedTree::viewHearsOfNodesAddedLater() {
    KeyedTree t;
    buildPayers(t);
    QAbstractItemModel* m = t.model();
    QCoreApplication::processEvents();
    QCOMPARE(m->rowCount(), 2);
    const QModelIndex b1 = m->index(0, 0);
    QCOMPARE(m->data(b1).toString(), QString("一号楼"));
    QCOMPARE(m->rowCount(b1), 2);
    QCOMPARE(m->data(m->index(1, 0, b1)).toString(), QString("102 "));
    QCOMPARE(m->parent(m->index(1, 0, b1)), b1);
    t.node("L1")->setExpanded(true);
    t.setSelectedItem(t.node("L1S10Z5"));

    // Nodes added to a tree the view already shows reach it without disturbing what it shows.
    t.add("L1", "L1S12Z7", "103 李四", "2");
    t.add({}, "L3", "三号楼", "1");
    t.add("L3", "L3S30Z", "301 ", "2");
    QCoreApplication::processEvents();
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->rowCount(b1), 3);
    QCOMPARE(m->rowCount(m->index(2, 0)), 1);
    QVERIFY(t.node("L1")->Expanded());
    QCOMPARE(t.SelectedItem(), t.node("L1S10Z5"));
    // Asking the view about a node tells it of the node first, without waiting for the event loop.
    t.add("L3", "L3S31Z", "302 ", "2");
    QCOMPARE(t.nodeOf(t.indexOf(t.node("L3S31Z"))), t.node("L3S31Z"));
    QCOMPARE(m->rowCount(m->index(2, 0)), 2);
}

void TestKeyedTree::bufferedAddsKeepTheirOwnStrings() {
    KeyedTree t;
    Node* top = t.addUnder(nullptr, u"L1", u"一号楼", u"1");
    QString key, text;
    for (int i = 0; i < 3; ++i) {
        key = QStringLiteral("L1S%1Z").arg(i);
        text = QStringLiteral("%1 室").arg(i);
        QVERIFY(t.addUnder(top, key, text, u"2", u"tag"));
    }
    key = QStringLiteral("L1S0Z");
    QCOMPARE(t.addUnder(top, key, u"again"), nullptr);  // duplicate, as add() refuses it
    key.fill(u'x');
    text.fill(u'y');
    QCOMPARE(t.node("L1S1Z")->Text(), QString("1 室"));
    QCOMPARE(t.node("L1S2Z")->Tag(), QString("tag"));
    QCOMPARE(t.node("L1S2Z")->Image(), QString("2"));
    QCOMPARE(top->Children(), 3);
    QCOMPARE(t.count(), 4);
    QCOMPARE(t.node("L1S0Z")->Index(), 2);
}

void TestKeyedTree::stringsOfEveryLength_data() {
    QTest::addColumn<int>("length");
    for (const int n : {1, 2, 3, 4, 5, 7, 8, 9, 33})
        QTest::newRow(qPrintable(QStringLiteral("%1 characters").arg(n))) << n;
}

// A node's strings are copied into the tree's store several characters at a time: every length keeps
// its characters, and no node's strings run into the next node's.
void TestKeyedTree::stringsOfEveryLength() {
    QFETCH(int, length);
    const auto run = [](char16_t first, int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(char16_t(first + i));
        return s;
    };
    KeyedTree t;
    Node* top = t.addUnder(nullptr, u"L", u"楼");
    for (int i = 0; i < 4; ++i)
        QVERIFY(t.addUnder(top, run(u'a' + i, length), run(u'房' + i, length + i), u"2", run(u'0' + i, length - 1 + i)));
    for (int i = 0; i < 4; ++i) {
        Node* n = t.node(run(u'a' + i, length));
        QVERIFY(n);
        QCOMPARE(n->Key(), run(u'a' + i, length));
        QCOMPARE(n->Text(), run(u'房' + i, length + i));
        QCOMPARE(n->Tag(), run(u'0' + i, length - 1 + i));
        QCOMPARE(n->Index(), i + 2);
    }
    QCOMPARE(t.node("L")->Text(), QString("楼"));
}

void TestKeyedTree::keysSurviveRepeatedRemovalsAndRenames() {
    // Removed and renamed nodes leave their old strings behind until the tree packs them afresh; every
    // key must still find its node afterwards.
    KeyedTree t;
    t.add({}, "keep", "kept");
    for (int round = 0; round < 40; ++round) {
        t.add({}, QStringLiteral("P%1").arg(round), "parent");
        for (int i = 0; i < 200; ++i)
            t.add(QStringLiteral("P%1").arg(round), QStringLiteral("P%1C%2").arg(round).arg(i),
                  QStringLiteral("a rather long child text number %1").arg(i));
        t.node("keep")->setText(QStringLiteral("kept %1").arg(round));
        t.removeChildren(t.node(QStringLiteral("P%1").arg(round)));
    }
    QCOMPARE(t.count(), 41);
    QCOMPARE(t.node("keep")->Text(), QString("kept 39"));
    for (int round = 0; round < 40; ++round) {
        Node* p = t.node(QStringLiteral("P%1").arg(round));
        QVERIFY(p);
        QCOMPARE(p->Key(), QStringLiteral("P%1").arg(round));
        QCOMPARE(p->Index(), round + 2);
        QCOMPARE(t.node(QStringLiteral("P%1C0").arg(round)), nullptr);
    }
    QVERIFY(t.add("P3", "P3C0", "back"));
    QCOMPARE(t.node("P3C0")->Parent(), t.node("P3"));
}

void TestKeyedTree::reservedRoom_data() {
    QTest::addColumn<int>("characters");  // reserved for the strings; the nodes below need 33,717
    QTest::newRow("nothing reserved") << 0;
    QTest::newRow("exactly enough") << 33717;
    QTest::newRow("too little") << 1000;
    QTest::newRow("far too much") << 1000000;
}

// Room reserved for a build, right or wrong in its guess, changes nothing of what the tree holds: long
// strings and short ones keep their texts, every key finds its node, and children stay in order.
void TestKeyedTree::reservedRoom() {
    QFETCH(int, characters);
    KeyedTree t;
    const int buildings = 20, rooms = 100;
    t.reserve(buildings * (rooms + 1), characters);
    t.reserveChildren(nullptr, buildings);
    const QString longText(5000, u'长');  // longer than a block's share for one string
    int used = 0;
    for (int b = 0; b < buildings; ++b) {
        const QString key = QStringLiteral("L%1").arg(b);
        const QString text = b == 7 ? longText : QStringLiteral("%1号楼").arg(b);
        Node* building = t.addUnder(nullptr, key, text, u"1");
        QVERIFY(building);
        used += int(key.size() + text.size());
        t.reserveChildren(building, b % 2 ? rooms : rooms / 2);  // a wrong guess for every second one
        for (int r = 0; r < rooms; ++r) {
            const QString roomKey = QStringLiteral("L%1S%2Z").arg(b).arg(r), roomText = QStringLiteral("%1 户主").arg(r);
            QVERIFY(t.addUnder(building, roomKey, roomText, u"2", u"tag"));
            used += int(roomKey.size() + roomText.size() + 3);
        }
    }
    QCOMPARE(used, 33717);
    QCOMPARE(t.count(), buildings * (rooms + 1));
    QCOMPARE(t.topLevelItemCount(), buildings);
    for (int b = 0; b < buildings; ++b) {
        Node* building = t.node(QStringLiteral("L%1").arg(b));
        QVERIFY(building);
        QCOMPARE(building->Text(), b == 7 ? longText : QStringLiteral("%1号楼").arg(b));
        QCOMPARE(building->Children(), rooms);
        for (int r = 0; r < rooms; r += 33) {
            Node* room = building->child(r);
            QCOMPARE(room->Key(), QStringLiteral("L%1S%2Z").arg(b).arg(r));
            QCOMPARE(room->Text(), QStringLiteral("%1 户主").arg(r));
            QCOMPARE(room->Tag(), QStringLiteral("tag"));
            QCOMPARE(t.node(room->Key()), room);
        }
    }
}

void TestKeyedTree::moveToFirstChild() {
    KeyedTree t;
    buildPayers(t);
    QVERIFY(t.moveNode(t.node("L1S11Z"), t.node("L1"), KeyedTree::FirstChild));
    QCOMPARE(t.node("L1")->childNodes(), (QVector<Node*>{t.node("L1S11Z"), t.node("L1S10Z5")}));
    QVERIFY(t.moveNode(t.node("L2"), nullptr, KeyedTree::FirstChild));
    QCOMPARE(t.topLevelItem(0), t.node("L2"));
    QCOMPARE(t.node("L2")->Next(), t.node("L1"));
    QCOMPARE(t.model()->data(t.model()->index(0, 0)).toString(), QString("二号楼"));
}

void TestKeyedTree::boxTickedThroughTheView() {
    // The view ticks a box by setting the model's check state, as the operator's click and space bar do.
    KeyedTree t;
    buildPayers(t);
    QSignalSpy checks(&t, &KeyedTree::NodeCheck);
    const QModelIndex i = t.indexOf(t.node("L2"));
    QVERIFY(!(t.model()->flags(i) & Qt::ItemIsUserCheckable));
    QVERIFY(!t.model()->setData(i, Qt::Checked, Qt::CheckStateRole));
    t.setCheckBoxes(true);
    QVERIFY(t.model()->flags(i) & Qt::ItemIsUserCheckable);
    QVERIFY(t.model()->setData(i, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(checks.count(), 1);
    QVERIFY(t.node("L2")->Checked());
    QCOMPARE(t.model()->data(i, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    t.model()->setData(i, Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(checks.count(), 1);  // no change, no tick
}

void TestKeyedTree::focusShown_data() {
    QTest::addColumn<QString>("current");  // the current node's key; empty: a tree without nodes
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("a tree without nodes") << QString() << false;
    QTest::newRow("on a node") << "L1S10Z5" << false;
    QTest::newRow("on the highlighted node") << "L1S10Z5" << true;
}

// A tree that has the focus shows where as plainly as a grid does: the pixels that the focus changes lie on
// its current node, or anywhere in a tree that has no node yet (no office chosen).
void TestKeyedTree::focusShown() {
    QFETCH(QString, current);
    QFETCH(bool, highlighted);
    QWidget top;
    top.resize(400, 300);
    auto* elsewhere = new QLineEdit(&top);
    elsewhere->setGeometry(0, 250, 100, 30);
    auto* t = new KeyedTree(&top);
    t->setGeometry(0, 0, 300, 200);
    QRect where = t->rect();
    top.show();
    top.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&top));
    if (!current.isEmpty()) {
        buildPayers(*t);
        t->expandAll();
        Node* n = t->node(current);
        if (highlighted)
            t->setSelectedItem(n);
        else
            t->selectionModel()->setCurrentIndex(t->indexOf(n), QItemSelectionModel::NoUpdate);
        QCOMPARE(n->Selected(), highlighted);
        where = QRect(t->viewport()->mapTo(t, t->visualItemRect(n).topLeft()), t->visualItemRect(n).size());
    }

    const QString fault = testsupport::focusMarkFault(*t, *elsewhere, where);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_MAIN(TestKeyedTree)
#include "tst_keyed_tree.moc"
