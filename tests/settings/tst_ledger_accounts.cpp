/*
 * Tests two ledger-account reads. ReadLedgerAccounts pulls the chart from the database in code
 * order. LoadAccountTree turns a list of accounts into a keyed tree in which each account hangs
 * under the account whose code equals its parent code. The tree cases cover unusual input:
 * orphans, accounts that are their own parent, rings, duplicated codes and empty codes, all of
 * which are dropped or shown once rather than failing. The helper outline flattens the tree into
 * indented lines, so each case compares plain text; acc builds one account row.
 */
#include "settings/ledger_accounts.h"
#include "support/builders.h"
#include "support/test_db.h"
#include "ui/keyed_tree.h"

#include <QtTest>

#include <memory>

using settings::LedgerAccount;

// QTest data columns can carry only registered types, so the vector of accounts must be declared
// before tree_data can use it.
Q_DECLARE_METATYPE(std::vector<LedgerAccount>)

namespace {

// The tree as the operator sees it, top to bottom: one line per node, indented by two blanks a level,
// with the node's picture after a "|".
QStringList outline(const ui::KeyedTree& tree) {
    QStringList lines;
    // A plain lambda cannot call itself, so walk is held in a std::function. It lists a node, then
    // its whole subtree one level deeper, then moves on to the next sibling, which gives a
    // top-to-bottom preorder.
    std::function<void(const ui::Node*, int)> walk = [&](const ui::Node* n, int depth) {
        for (; n; n = n->Next()) {
            lines << QString(depth * 2, QLatin1Char(' ')) + n->Text() + QLatin1Char('|') + n->Image();
            walk(n->Child(), depth + 1);
        }
    };
    // The walk starts at nodeAt(1) and reaches the other top-level nodes only through Next.
    walk(tree.nodeAt(1), 0);
    return lines;
}

// The parent defaults to an empty text, which makes the account top-level in the tree cases.
LedgerAccount acc(const char* code, const char* name, const char* parent = "") {
    return {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(parent)};
}

} // namespace

class TestLedgerAccounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsInCodeOrder();
    void tree_data();
    void tree();
    void nodesKeyedByCode();
};

// Codes come by length first, then as text; null names and parents read as empty texts.
void TestLedgerAccounts::readsInCodeOrder() {
    testsupport::TestDb db;
    testsupport::ledgerAccount(QStringLiteral("100"), QStringLiteral("丙"));
    testsupport::ledgerAccount(QStringLiteral("10"), QStringLiteral("乙"), QStringLiteral("2"));
    testsupport::ledgerAccount(QStringLiteral("2"), QStringLiteral("甲"));
    testsupport::ledgerAccount(QStringLiteral("A1"), QStringLiteral("丁"));
    // A raw insert with a NULL name checks that the reader turns null into an empty text rather
    // than failing.
    testsupport::runStatements({QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES ('11', NULL, '')")});

    QStringList got;
    for (const LedgerAccount& a : settings::ReadLedgerAccounts())
        got << a.AccountCode + QLatin1Char('/') + a.AccountName + QLatin1Char('/') + a.ParentAccountCode;
    // Traced by length, "2" (one character) comes first, then "10", "11" and "A1" (two characters,
    // in text order), then "100" (three characters).
    QCOMPARE(got, QStringList({"2/甲/", "10/乙/2", "11//", "A1/丁/", "100/丙/"}));
}

void TestLedgerAccounts::tree_data() {
    QTest::addColumn<std::vector<LedgerAccount>>("accounts");
    QTest::addColumn<QStringList>("expected");

    // Each expected line is the code and name joined by a blank, then "|" and the picture: 1 for a
    // top-level account, 2 for one below it.
    QTest::newRow("flat chart in the order given")
        << std::vector<LedgerAccount>{acc("2", "甲"), acc("10", "乙"), acc("100", "丙")}
        << QStringList{"2 甲|1", "10 乙|1", "100 丙|1"};
    // "22410101" hangs under "224101", which hangs under "2241", so it sits between "224101" and
    // its sibling "224102".
    QTest::newRow("each account followed by its whole subtree")
        << std::vector<LedgerAccount>{acc("1001", "现金"), acc("2241", "其他应付款"), acc("100101", "零钱", "1001"),
                                      acc("224101", "押金", "2241"), acc("224102", "保证金", "2241"),
                                      acc("22410101", "门禁卡", "224101")}
        << QStringList{"1001 现金|1", "  100101 零钱|2", "2241 其他应付款|1", "  224101 押金|2",
                       "    22410101 门禁卡|2", "  224102 保证金|2"};
    QTest::newRow("a child listed before its parent still hangs below it")
        << std::vector<LedgerAccount>{acc("11", "子", "2"), acc("2", "父")} << QStringList{"2 父|1", "  11 子|2"};
    QTest::newRow("orphan left out with what hangs below it")
        << std::vector<LedgerAccount>{acc("1", "甲"), acc("20", "孤", "9"), acc("2001", "孤之子", "20")}
        << QStringList{"1 甲|1"};
    // "1 " with a trailing blank does not match "1", and "A" does not match "a", so both children
    // are dropped as orphans.
    QTest::newRow("parent matched exactly, no trimming")
        << std::vector<LedgerAccount>{acc("1", "甲"), acc("101", "乙", "1 "), acc("a", "丙"), acc("a1", "丁", "A")}
        << QStringList{"1 甲|1", "a 丙|1"};
    QTest::newRow("empty name keeps the blank") << std::vector<LedgerAccount>{acc("1", "")} << QStringList{"1 |1"};
    // Only the first "1" is shown, and "101" hangs under it once, not once per twin.
    QTest::newRow("duplicated top-level code shown once")
        << std::vector<LedgerAccount>{acc("1", "甲"), acc("1", "甲二"), acc("101", "乙", "1")}
        << QStringList{"1 甲|1", "  101 乙|2"};
    // The first "9", under "1", is kept along with its child "91"; the second "9", under "2", is
    // dropped.
    QTest::newRow("duplicated child code shown once")
        << std::vector<LedgerAccount>{acc("1", "甲"), acc("2", "乙"), acc("9", "子", "1"), acc("9", "子二", "2"),
                                      acc("91", "孙", "9")}
        << QStringList{"1 甲|1", "  9 子|2", "    91 孙|2", "2 乙|1"};
    // An account naming itself as parent can never be reached from the top, so it is left out
    // while the rest of the tree still builds.
    QTest::newRow("own parent: left out, the build ends")
        << std::vector<LedgerAccount>{acc("1", "甲"), acc("5", "自", "5")} << QStringList{"1 甲|1"};
    QTest::newRow("own parent beside a top-level twin: shown once")
        << std::vector<LedgerAccount>{acc("5", "甲"), acc("5", "自", "5"), acc("51", "乙", "5")}
        << QStringList{"5 甲|1", "  51 乙|2"};
    // The second "1" would hang under "2", but code "1" is already shown above it, so the ring
    // stops there.
    QTest::newRow("a ring below a shown account ends")
        << std::vector<LedgerAccount>{acc("1", "甲"), acc("2", "乙", "1"), acc("1", "甲二", "2")}
        << QStringList{"1 甲|1", "  2 乙|2"};
    QTest::newRow("account without a code skipped")
        << std::vector<LedgerAccount>{acc("", "无"), acc("1", "甲")} << QStringList{"1 甲|1"};
}

void TestLedgerAccounts::tree() {
    QFETCH(std::vector<LedgerAccount>, accounts);
    QFETCH(QStringList, expected);
    ui::KeyedTree tree;
    // The tree is passed in empty and filled in place.
    settings::LoadAccountTree(tree, accounts);
    QCOMPARE(outline(tree), expected);
}

// Nodes are added depth first, so the node order (by which an account's text is looked up) follows the
// tree from top to bottom; keys are "$" and the code.
void TestLedgerAccounts::nodesKeyedByCode() {
    ui::KeyedTree tree;
    settings::LoadAccountTree(tree, {acc("1", "甲"), acc("2", "乙"), acc("101", "丙", "1")});
    QStringList keys;
    for (const ui::Node* n : tree.nodes())
        keys << n->Key();
    // Depth-first order puts "101" right after its parent "1" and before the next top-level
    // account "2"; each key is "$" followed by the code.
    QCOMPARE(keys, QStringList({"$1", "$101", "$2"}));
    // AccountNodeKey builds the same "$" key, so a lookup by code finds the node, whose text is
    // the code and name joined by a blank.
    QCOMPARE(tree.node(settings::AccountNodeKey(QStringLiteral("101")))->Text(), QStringLiteral("101 丙"));
}

QTEST_MAIN(TestLedgerAccounts)
#include "tst_ledger_accounts.moc"
