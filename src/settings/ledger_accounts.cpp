#include "settings/ledger_accounts.h"

#include "data/dialect.h"
#include "data/sql.h"
#include "ui/keyed_tree.h"

#include <QHash>
#include <QSqlRecord>

#include <utility>

namespace settings {

std::vector<LedgerAccount> ReadLedgerAccounts() {
    const QString sql = QStringLiteral("SELECT 科目代号, 科目名称, 上级科目代号 FROM 财务科目 ORDER BY %1, 科目代号")
                            .arg(data::dialect::len(QStringLiteral("科目代号")));
    return data::selectAs<LedgerAccount>(sql, {}, [](const QSqlRecord& r) {
        return LedgerAccount{r.value(0).toString(), r.value(1).toString(), r.value(2).toString()};
    });
}

QString AccountNodeKey(const QString& accountCode) { return QLatin1Char('$') + accountCode; }

void LoadAccountTree(ui::KeyedTree& tree, const std::vector<LedgerAccount>& accounts) {
    // The children of every parent code, in the order given: one pass over the list instead of one per
    // node added.
    QHash<QString, std::vector<int>> children;
    std::vector<int> topLevel;
    for (int i = 0; i < int(accounts.size()); ++i) {
        if (accounts[size_t(i)].AccountCode.isEmpty())
            continue;
        if (accounts[size_t(i)].ParentAccountCode.isEmpty())
            topLevel.push_back(i);
        else
            children[accounts[size_t(i)].ParentAccountCode].push_back(i);
    }

    // Depth first without recursion, so a long chain of accounts cannot exhaust the stack. The stack
    // holds the accounts still to add, with the key of the node they go under (empty: the top level),
    // the next one to add on top.
    std::vector<std::pair<int, QString>> pending;
    auto pushChildren = [&](const std::vector<int>& list, const QString& parentKey) {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            pending.emplace_back(*it, parentKey);
    };
    pushChildren(topLevel, QString());
    while (!pending.empty()) {
        const auto [index, parentKey] = pending.back();
        pending.pop_back();
        const LedgerAccount& a = accounts[size_t(index)];
        const QString key = AccountNodeKey(a.AccountCode);
        if (tree.node(key))
            continue;  // the code is shown already: shown once, and nothing is added below it twice
        const QString picture = parentKey.isEmpty() ? QStringLiteral("1") : QStringLiteral("2");
        if (!tree.add(parentKey, key, a.Text(), picture))
            continue;
        const auto found = children.constFind(a.AccountCode);
        if (found != children.constEnd())
            pushChildren(*found, key);
    }
}

} // namespace settings
