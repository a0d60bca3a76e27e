#include "data/payer_tree.h"
#include "data/sql.h"
#include "refund/refund_fixture.h"
#include "support/test_db.h"
#include "ui/keyed_tree.h"

#include <QtTest>

#include <memory>

using namespace refundfixture;
using data::PayerNodeKey::Kind;

class PayerTreeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;

    static QStringList dump(const ui::KeyedTree& t) {
        QStringList out;
        for (ui::Node* n : t.nodes())
            out << (n->Parent() ? n->Parent()->Key() : QString()) + u'>' + n->Key() + u'|' + n->Text();
        return out;
    }

private slots:
    void init() { db = std::make_unique<testsupport::TestDb>(); }
    void cleanup() {
        data::setStatementHook({});
        db.reset();
    }

    void keys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qlonglong>("household");  // -1: none
        QTest::addColumn<QString>("contractNo");
        QTest::newRow("building") << data::PayerNodeKey::building(12) << int(Kind::Building) << -1LL << "";
        QTest::newRow("room") << data::PayerNodeKey::room(12, 5, 99) << int(Kind::Room) << 99LL << "";
        QTest::newRow("empty room") << data::PayerNodeKey::room(12, 5, std::nullopt) << int(Kind::Room) << -1LL << "";
        QTest::newRow("running group") << data::PayerNodeKey::runningGroup(12) << int(Kind::RunningGroup) << -1LL << "";
        QTest::newRow("contract with L") << data::PayerNodeKey::contract("HL-7L", 12) << int(Kind::Contract) << -1LL << "HL-7L";
        QTest::newRow("ended group") << data::PayerNodeKey::terminatedGroup(12) << int(Kind::TerminatedGroup) << -1LL << "";
        QTest::newRow("year") << data::PayerNodeKey::year("2021", 12) << int(Kind::Year) << -1LL << "";
    }
    void keys() {
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(qlonglong, household);
        QFETCH(QString, contractNo);
        QCOMPARE(int(data::PayerNodeKey::kindOf(key)), kind);
        const auto zh = data::PayerNodeKey::householdOf(key);
        QCOMPARE(zh ? *zh : -1LL, household);
        QCOMPARE(data::PayerNodeKey::contractNoOfKey(key), contractNo);
    }
    void keyForms() {
        QCOMPARE(data::PayerNodeKey::room(3, 4, std::nullopt), QStringLiteral("L3S4Z"));
        QCOMPARE(data::PayerNodeKey::room(3, 4, 5), QStringLiteral("L3S4Z5"));
        QCOMPARE(data::PayerNodeKey::terminatedGroup(3), QStringLiteral("Z3 ZZ"));
        QCOMPARE(data::PayerNodeKey::buildingOfTerminatedGroup(QStringLiteral("Z3 ZZ")), 3);
        QCOMPARE(data::PayerNodeKey::contractNoOfText(QStringLiteral("HT 1 甲公司")), QStringLiteral("HT"));
    }

    void residentialTree() {
        building(1, "2", "10号", "楼");
        building(2, "2", "9号", {});
        building(3, "3", "other", {});
        room(11, 1, "102");
        room(12, 1, "1001", "A");
        room(13, 1, "101");
        room(21, 2, "1");
        household(100, 11, "甲");
        household(101, 11, "乙");
        household(102, 13, "丙", "迁出");
        household(103, 21, "丁");
        ui::KeyedTree t;
        QVERIFY(data::LoadResidentialTree(t, 0, "2"));
        QCOMPARE(dump(t), QStringList({">L2|9号", "L2>L2S21Z103|1 丁", ">L1|10号楼", "L1>L1S13Z|101 ",
                                       "L1>L1S11Z100|102 甲", "L1>L1S11Z101|102 乙", "L1>L1S12Z|1001A "}));
        QVERIFY(t.nodeAt(1)->Expanded());
        QCOMPARE(t.Tag(), QStringLiteral("0"));
        QVERIFY(!t.isHidden());
        // The same office again keeps the tree; another list index rebuilds it.
        t.nodeAt(2)->setText("changed");
        QVERIFY(!data::LoadResidentialTree(t, 0, "2"));
        QCOMPARE(t.nodeAt(2)->Text(), QStringLiteral("changed"));
        QVERIFY(data::LoadResidentialTree(t, 1, "3"));
        QCOMPARE(dump(t), QStringList({">L3|other"}));
    }

    void collectionOptions() {
        building(1, "2", "A", {});
        room(11, 1, "1");
        data::execute("UPDATE 室表 SET 房屋性质 = 'ZZ'");
        household(100, 11, "甲", "迁出");
        ui::KeyedTree t;
        data::PayerTreeOptions o;
        o.householdStatus = "迁出";
        o.roomTextSuffix = "(迁出)";
        o.roomTagPropertyNature = true;
        o.checkBoxes = true;
        data::LoadResidentialTree(t, 0, "2", o);
        QCOMPARE(t.node("L1S11Z100")->Text(), QStringLiteral("1 甲(迁出)"));
        QCOMPARE(t.node("L1S11Z100")->Tag(), QStringLiteral("ZZ"));
        QVERIFY(t.CheckBoxes());
    }

    void commercialTree() {
        leaseType();
        building(1, "5", "甲楼", {}, "2");
        building(2, "5", "乙楼", {}, "10");
        building(3, "5", "丙楼", {}, "3");
        room(11, 1, "101");
        room(12, 1, "102");
        room(21, 2, "201");
        const QDate today = QDate::currentDate();
        contract(1, "C2", "今天到期", today, QVariant(), {11, 12});  // two rooms of one building: one node
        contract(2, "C1", "明天到期", today.addDays(1), QVariant(), {11, 21});  // two buildings: a node under each
        contract(3, "C3", "无期限", QVariant(), QVariant(), {12});
        contract(4, "C4", "物业", QVariant(), QVariant(), {12}, "02");
        contract(5, "C5", "未审批", QVariant(), QVariant(), {12}, "01", 0);
        contract(6, "C6", "中止一", today, QDate(2019, 5, 1), {11});
        contract(7, "C7", "中止二", today, QDate(2021, 5, 1), {11});
        contract(8, "C8", "中止三", today, QDate(2021, 8, 1), {11});
        ui::KeyedTree t;
        QVERIFY(data::LoadCommercialContractTree(t, 2, "5", "nobody"));
        QCOMPARE(dump(t), QStringList({">L1|甲楼", "L1>L1 LX|履行中合同", "L1 LX>HC1L1|C1 明天到期",
                                       "L1 LX>HC2L1|C2 今天到期 [已超期]", "L1 LX>HC3L1|C3 无期限", "L1>Z1 ZZ|已中止合同",
                                       "Z1 ZZ>@2021L1|2021年", "Z1 ZZ>@2019L1|2019年", ">L3|丙楼", "L3>L3 LX|履行中合同",
                                       "L3>Z3 ZZ|已中止合同", ">L2|乙楼", "L2>L2 LX|履行中合同", "L2 LX>HC1L2|C1 明天到期",
                                       "L2>Z2 ZZ|已中止合同"}));
        QCOMPARE(t.node("HC1L1")->Tag(), QStringLiteral("座落C1"));

        // The year fill adds the year's contracts after every node built with the tree.
        ui::Node* year = t.node("@2021L1");
        data::LoadTerminatedYearContracts(t, year);
        QCOMPARE(dump(t).mid(15), QStringList({"@2021L1>HC7L1|C7 中止二", "@2021L1>HC8L1|C8 中止三"}));
    }

    void buildingScopeAndYearsAtBuild() {
        leaseType();
        building(1, "5", "甲楼", {}, "1");
        building(2, "5", "乙楼", {}, "2");
        room(11, 1, "101");
        contract(6, "C6", "中止一", QVariant(), QDate(2019, 5, 1), {11});
        data::execute("INSERT INTO 楼域范围设置 (工号, L_ID) VALUES ('u1', 1), ('u2', 99)");
        ui::KeyedTree t;
        data::PayerTreeOptions o;
        o.fillYearsAtBuild = true;
        data::LoadCommercialContractTree(t, 0, "5", "u1", o);
        QCOMPARE(dump(t), QStringList({">L1|甲楼", "L1>L1 LX|履行中合同", "L1>Z1 ZZ|已中止合同", "Z1 ZZ>@2019L1|2019年",
                                       "@2019L1>HC6L1|C6 中止一"}));
        data::LoadCommercialContractTree(t, 1, "5", "u2");
        QCOMPARE(t.count(), 0);
        data::LoadCommercialContractTree(t, 2, "5", "nobody");
        QCOMPARE(t.count(), 7);  // two buildings with two groups each, and a year
    }

    void statementsDoNotGrowWithBuildings() {
        leaseType();
        auto statements = [](int buildings, bool commercial) {
            testsupport::TestDb local;
            leaseType();
            for (int b = 1; b <= buildings; ++b) {
                building(b, "2", QStringLiteral("楼%1").arg(b), {}, QString::number(b));
                room(b * 10, b, "1");
                household(b * 10, b * 10, "户");
                contract(b, QStringLiteral("C%1").arg(b), "方", QVariant(), b % 2 ? QVariant() : QVariant(QDate(2020, 1, 1)), {b * 10});
            }
            int n = 0;
            data::setStatementHook([&n](const QString&, const QVariantList&) { ++n; });
            ui::KeyedTree t;
            if (commercial)
                data::LoadCommercialContractTree(t, 0, "2", "x");
            else
                data::LoadResidentialTree(t, 0, "2");
            data::setStatementHook({});
            return n;
        };
        db.reset();
        QCOMPARE(statements(2, false), statements(20, false));
        QCOMPARE(statements(2, true), statements(20, true));
        db = std::make_unique<testsupport::TestDb>();
    }
};

QTEST_MAIN(PayerTreeTest)
#include "tst_payer_tree.moc"
