/*
 * Tests the payer tree's node keys and the loaders that fill a ui::KeyedTree, each test function
 * against a new test database. Tests seed buildings, rooms, households and contracts through the
 * support builders, load a tree with LoadResidentialTree, LoadCommercialContractTree or
 * LoadTerminatedYearContracts, and compare a flat dump of every node. cleanup clears the statement
 * hook before dropping the database, so a counter installed by one test never sees another's
 * statements. The last test counts sent statements to show their number does not depend on how
 * many buildings there are.
 */
#include "data/payer_tree.h"
#include "data/sql.h"
#include "support/builders.h"
#include "support/test_db.h"
#include "ui/keyed_tree.h"

#include <QtTest>

#include <limits>
#include <tuple>
#include <vector>
#include <memory>

using data::PayerNodeKey::Kind;
using testsupport::contract;
using testsupport::ContractState;

class PayerTreeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;

    // Lists nodes in the order nodes() yields them, each as parent key, '>', own key, '|', text; a
    // root has no parent, so building 1 named 10号楼 dumps as '>L1|10号楼'.
    static QStringList dump(const ui::KeyedTree& t) {
        QStringList out;
        for (ui::Node* n : t.nodes())
            out << (n->Parent() ? n->Parent()->Key() : QString()) + u'>' + n->Key() + u'|' + n->Text();
        return out;
    }

private slots:
    void init() { db = std::make_unique<testsupport::TestDb>(); }
    void cleanup() {
        // Cleared first so no hook outlives the test that set it.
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
        // A room with no household still yields a room key, and householdOf gives nothing for it.
        QTest::newRow("empty room") << data::PayerNodeKey::room(12, 5, std::nullopt) << int(Kind::Room) << -1LL << "";
        QTest::newRow("running group") << data::PayerNodeKey::runningGroup(12) << int(Kind::RunningGroup) << -1LL << "";
        // An L inside the number, the letter building keys start with, must not stop the key
        // parsing as a contract or cut the number short.
        QTest::newRow("contract with L") << data::PayerNodeKey::contract("HL-7L", 12) << int(Kind::Contract) << -1LL << "HL-7L";
        // The blanks, trailing one included, come back unchanged from contractNoOfKey.
        QTest::newRow("contract with blanks")
            << data::PayerNodeKey::contract("HT 002 ", 12) << int(Kind::Contract) << -1LL << "HT 002 ";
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
        // An empty optional becomes -1 so it compares against the column's marker.
        QCOMPARE(zh ? *zh : -1LL, household);
        QCOMPARE(data::PayerNodeKey::contractNoOfKey(key), contractNo);
    }
    void keyForms() {
        // Room keys are L building, S room, Z household; the Z stays even with no household, and
        // household 0 is written as 0, not left out.
        QCOMPARE(data::PayerNodeKey::room(3, 4, std::nullopt), QStringLiteral("L3S4Z"));
        QCOMPARE(data::PayerNodeKey::room(3, 4, 5), QStringLiteral("L3S4Z5"));
        QCOMPARE(data::PayerNodeKey::room(10, 1000, 0), QStringLiteral("L10S1000Z0"));
        // The widest numbers still fit the key made in place.
        const qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
        // Minus signs and nineteen-digit values at both ends must all fit.
        QCOMPARE(data::PayerNodeKey::room(lo, hi, lo),
                 QStringLiteral("L-9223372036854775808S9223372036854775807Z-9223372036854775808"));
        // The length a builder reserves for a key is the length of the key it makes.
        using data::PayerNodeKey::RoomKey;
        // sizeOf is checked against the real key for negatives, zeros, a missing household and
        // both extremes.
        for (const auto& [b, r, h] : std::vector<std::tuple<qint64, qint64, std::optional<qint64>>>{
                 {3, 4, std::nullopt}, {10, 1000, 0}, {9, 10, 99}, {-1, 0, -10}, {lo, hi, lo}, {hi, lo, std::nullopt}})
            QCOMPARE(RoomKey::sizeOf(b, r, h), RoomKey(b, r, h).view().size());
        // The terminated group key is Z, building, a blank and ZZ, and buildingOfTerminatedGroup
        // reads the building back out of it.
        QCOMPARE(data::PayerNodeKey::terminatedGroup(3), QStringLiteral("Z3 ZZ"));
        QCOMPARE(data::PayerNodeKey::buildingOfTerminatedGroup(QStringLiteral("Z3 ZZ")), 3);
    }

    // Buildings 1 and 2 belong to office 2 and building 3 to office 3; room 13's only household
    // has moved out and room 12 has none.
    void residentialTree() {
        testsupport::building(
            {.id = 1, .office = "2", .address1 = "10号", .suffix1 = "楼", .address2 = {}, .suffix2 = {}});
        testsupport::building({.id = 2, .office = "2", .address1 = "9号", .address2 = {}, .suffix2 = {}});
        testsupport::building({.id = 3, .office = "3", .address1 = "other", .address2 = {}, .suffix2 = {}});
        testsupport::room({.id = 11, .building = 1, .roomNo = "102", .suffix = {}});
        testsupport::room({.id = 12, .building = 1, .roomNo = "1001", .suffix = "A"});
        testsupport::room({.id = 13, .building = 1, .roomNo = "101", .suffix = {}});
        testsupport::room({.id = 21, .building = 2, .roomNo = "1", .suffix = {}});
        testsupport::household({.id = 100, .room = 11, .name = "甲"});
        testsupport::household({.id = 101, .room = 11, .name = "乙"});
        testsupport::household({.id = 102, .room = 13, .name = "丙", .movedOut = true});
        testsupport::household({.id = 103, .room = 21, .name = "丁"});
        ui::KeyedTree t;
        QVERIFY(data::LoadResidentialTree(t, 0, "2"));
        // Room 11 gives one node per household, while rooms 13 and 12 appear once with an empty Z
        // and a text ending in a blank; moved-out 丙 is left out.
        QCOMPARE(dump(t), QStringList({">L2|9号", "L2>L2S21Z103|1 丁", ">L1|10号楼", "L1>L1S13Z|101 ",
                                       "L1>L1S11Z100|102 甲", "L1>L1S11Z101|102 乙", "L1>L1S12Z|1001A "}));
        QVERIFY(t.nodeAt(1)->Expanded());
        // The tree's tag holds the list index passed as the second argument.
        QCOMPARE(t.Tag(), QStringLiteral("0"));
        QVERIFY(!t.isHidden());
        // The same office again keeps the tree; another list index rebuilds it.
        t.nodeAt(2)->setText("changed");
        // Same index and office: returns false and leaves the edited text in place.
        QVERIFY(!data::LoadResidentialTree(t, 0, "2"));
        QCOMPARE(t.nodeAt(2)->Text(), QStringLiteral("changed"));
        // A new index and office rebuild the tree, so only building 3 remains.
        QVERIFY(data::LoadResidentialTree(t, 1, "3"));
        QCOMPARE(dump(t), QStringList({">L3|other"}));
    }

    void collectionOptions() {
        testsupport::building({.id = 1, .office = "2", .address1 = "A", .address2 = {}, .suffix2 = {}});
        testsupport::room({.id = 11, .building = 1, .roomNo = "1", .suffix = {}, .propertyNature = "ZZ"});
        testsupport::household({.id = 100, .room = 11, .name = "甲", .movedOut = true});
        ui::KeyedTree t;
        data::PayerTreeOptions o;
        // With this status the moved-out household of room 11 is listed, unlike the default in
        // residentialTree.
        o.householdStatus = "迁出";
        o.roomTextSuffix = "(迁出)";
        o.roomTagPropertyNature = true;
        o.checkBoxes = true;
        data::LoadResidentialTree(t, 0, "2", o);
        // The room text suffix follows the name, and the node tag carries the room's property
        // nature.
        QCOMPARE(t.node("L1S11Z100")->Text(), QStringLiteral("1 甲(迁出)"));
        QCOMPARE(t.node("L1S11Z100")->Tag(), QStringLiteral("ZZ"));
        QVERIFY(t.CheckBoxes());
    }

    // Building numbers 2, 10 and 3 are expected in the order L1, L3, L2, that is by number value,
    // not text.
    void commercialTree() {
        testsupport::building(
            {.id = 1, .office = "5", .address1 = "甲楼", .address2 = {}, .suffix2 = {}, .buildingNo = "2"});
        testsupport::building(
            {.id = 2, .office = "5", .address1 = "乙楼", .address2 = {}, .suffix2 = {}, .buildingNo = "10"});
        testsupport::building(
            {.id = 3, .office = "5", .address1 = "丙楼", .address2 = {}, .suffix2 = {}, .buildingNo = "3"});
        testsupport::room({.id = 11, .building = 1, .roomNo = "101", .suffix = {}});
        testsupport::room({.id = 12, .building = 1, .roomNo = "102", .suffix = {}});
        testsupport::room({.id = 21, .building = 2, .roomNo = "201", .suffix = {}});
        const QDate today = QDate::currentDate();
        // two rooms of one building: one node
        contract({.id = 1, .contractNo = "C2", .counterparty = "今天到期", .rooms = {11, 12}, .endDate = today});
        // two buildings: a node under each
        contract({.id = 2,
                  .contractNo = "C1",
                  .counterparty = "明天到期",
                  .rooms = {11, 21},
                  .endDate = today.addDays(1),
                  .location = "座落C1"});
        // C3 has no end date and shows no overdue mark, while C2, ending today, does; C4, of
        // another contract type, and unapproved C5 get no node.
        contract({.id = 3, .contractNo = "C3", .counterparty = "无期限", .rooms = {12}, .noEndDate = true});
        contract({.id = 4,
                  .contractNo = "C4",
                  .counterparty = "物业",
                  .rooms = {12},
                  .noEndDate = true,
                  .typeName = "物业合同"});
        contract({.id = 5,
                  .contractNo = "C5",
                  .counterparty = "未审批",
                  .rooms = {12},
                  .noEndDate = true,
                  .approved = false});
        const auto ended = [&](int id, const QString& no, const QString& party, QDate terminated) {
            contract({.id = id,
                      .contractNo = no,
                      .counterparty = party,
                      .state = ContractState::Terminated,
                      .rooms = {11},
                      .endDate = today,
                      .terminationDate = terminated});
        };
        // Two terminations in 2021 and one in 2019 give two year nodes under building 1, 2021
        // first.
        ended(6, "C6", "中止一", QDate(2019, 5, 1));
        ended(7, "C7", "中止二", QDate(2021, 5, 1));
        ended(8, "C8", "中止三", QDate(2021, 8, 1));
        ui::KeyedTree t;
        // A user with no scope rows sees every building of the office.
        QVERIFY(data::LoadCommercialContractTree(t, 2, "5", "nobody"));
        // C1 covers rooms in buildings 1 and 2, so it appears under both as HC1L1 and HC1L2; every
        // building gets both groups, even with nothing to put in them.
        QCOMPARE(dump(t), QStringList({">L1|甲楼", "L1>L1 LX|履行中合同", "L1 LX>HC1L1|C1 明天到期",
                                       "L1 LX>HC2L1|C2 今天到期 [已超期]", "L1 LX>HC3L1|C3 无期限", "L1>Z1 ZZ|已中止合同",
                                       "Z1 ZZ>@2021L1|2021年", "Z1 ZZ>@2019L1|2019年", ">L3|丙楼", "L3>L3 LX|履行中合同",
                                       "L3>Z3 ZZ|已中止合同", ">L2|乙楼", "L2>L2 LX|履行中合同", "L2 LX>HC1L2|C1 明天到期",
                                       "L2>Z2 ZZ|已中止合同"}));
        // A contract node's tag is the contract's location.
        QCOMPARE(t.node("HC1L1")->Tag(), QStringLiteral("座落C1"));

        // The year fill adds the year's contracts after every node built with the tree.
        ui::Node* year = t.node("@2021L1");
        data::LoadTerminatedYearContracts(t, year);
        // mid(15) skips the fifteen nodes from the build; 2019's C6 is not added to the 2021 node.
        QCOMPARE(dump(t).mid(15), QStringList({"@2021L1>HC7L1|C7 中止二", "@2021L1>HC8L1|C8 中止三"}));
    }

    void buildingScopeAndYearsAtBuild() {
        testsupport::building(
            {.id = 1, .office = "5", .address1 = "甲楼", .address2 = {}, .suffix2 = {}, .buildingNo = "1"});
        testsupport::building(
            {.id = 2, .office = "5", .address1 = "乙楼", .address2 = {}, .suffix2 = {}, .buildingNo = "2"});
        testsupport::room({.id = 11, .building = 1, .roomNo = "101", .suffix = {}});
        contract({.id = 6,
                  .contractNo = "C6",
                  .counterparty = "中止一",
                  .state = ContractState::Terminated,
                  .rooms = {11},
                  .noEndDate = true,
                  .terminationDate = QDate(2019, 5, 1)});
        // u1 is limited to building 1 and u2 to building 99, which has no row in the seeded data.
        data::execute("INSERT INTO 楼域范围设置 (工号, L_ID) VALUES ('u1', 1), ('u2', 99)");
        ui::KeyedTree t;
        data::PayerTreeOptions o;
        // With this option the year nodes get their contracts during the build, so C6 appears
        // without a LoadTerminatedYearContracts call.
        o.fillYearsAtBuild = true;
        data::LoadCommercialContractTree(t, 0, "5", "u1", o);
        QCOMPARE(dump(t), QStringList({">L1|甲楼", "L1>L1 LX|履行中合同", "L1>Z1 ZZ|已中止合同", "Z1 ZZ>@2019L1|2019年",
                                       "@2019L1>HC6L1|C6 中止一"}));
        // Every building is out of u2's scope, so the tree ends up empty.
        data::LoadCommercialContractTree(t, 1, "5", "u2");
        QCOMPARE(t.count(), 0);
        data::LoadCommercialContractTree(t, 2, "5", "nobody");
        // Without fillYearsAtBuild, 2019 stays an empty year node: 2 buildings + 4 groups + 1
        // year.
        QCOMPARE(t.count(), 7);  // two buildings with two groups each, and a year
    }

    void statementsDoNotGrowWithBuildings() {
        auto statements = [](int buildings, bool commercial) {
            testsupport::TestDb local;
            // Odd numbers make running contracts and even ones terminated, so both groups and a
            // year node are loaded.
            for (int b = 1; b <= buildings; ++b) {
                testsupport::building({.id = b,
                                       .office = "2",
                                       .address1 = QStringLiteral("楼%1").arg(b),
                                       .address2 = {},
                                       .suffix2 = {},
                                       .buildingNo = QString::number(b)});
                testsupport::room({.id = b * 10, .building = b, .roomNo = "1", .suffix = {}});
                testsupport::household({.id = b * 10, .room = b * 10, .name = "户"});
                contract({.id = b,
                          .contractNo = QStringLiteral("C%1").arg(b),
                          .counterparty = "方",
                          .state = b % 2 ? ContractState::Running : ContractState::Terminated,
                          .rooms = {b * 10},
                          .noEndDate = true,
                          .terminationDate = QDate(2020, 1, 1)});
            }
            int n = 0;
            // Counts every statement sent while the tree loads; the hook is removed before the
            // local database goes away.
            data::setStatementHook([&n](const QString&, const QVariantList&) { ++n; });
            ui::KeyedTree t;
            if (commercial)
                data::LoadCommercialContractTree(t, 0, "2", "x");
            else
                data::LoadResidentialTree(t, 0, "2");
            data::setStatementHook({});
            return n;
        };
        // The test's own database is dropped while each call builds its own, then remade so
        // cleanup has one to reset.
        db.reset();
        // Equal counts for 2 and 20 buildings mean the loaders send no statement per building.
        QCOMPARE(statements(2, false), statements(20, false));
        QCOMPARE(statements(2, true), statements(20, true));
        db = std::make_unique<testsupport::TestDb>();
    }
};

QTEST_MAIN(PayerTreeTest)
#include "tst_payer_tree.moc"
