#pragma once

#include <QString>

#include <vector>

namespace ui {
class KeyedTree;
} // namespace ui

namespace settings {

// One account of the chart of accounts (table 财务科目). The chart is a tree: every account names its
// parent's code, and an empty parent code marks a top-level account.
struct LedgerAccount {
    QString AccountCode;        // 科目代号
    QString AccountName;        // 科目名称; empty when null
    QString ParentAccountCode;  // 上级科目代号; empty when null

    // The text an account box and a tree node show: the code, one blank, the name.
    QString Text() const { return AccountCode + QLatin1Char(' ') + AccountName; }
};

// Every account, ordered by the length of 科目代号 and then by 科目代号 (2 before 10 before 100).
// Throws data::DbError.
std::vector<LedgerAccount> ReadLedgerAccounts();

// The node key of an account: "$" followed by its code.
QString AccountNodeKey(const QString& accountCode);

// Fills the tree with the accounts as a tree by parent code: the top-level accounts in the order given,
// each followed at once by its whole subtree, the children of an account in the order given too. Nodes
// are keyed AccountNodeKey(code) and show LedgerAccount::Text(); top-level accounts get picture "1", the
// others "2". An account whose parent names no shown account is left out with everything below it.
//
// Each code is shown once: a second account with a code already in the tree is skipped together with
// what would hang below it, so neither a duplicated code nor an account that is its own parent (or its
// own ancestor) can make the build go round. Accounts without a code are skipped. The tree is not
// emptied first.
void LoadAccountTree(ui::KeyedTree& tree, const std::vector<LedgerAccount>& accounts);

} // namespace settings
