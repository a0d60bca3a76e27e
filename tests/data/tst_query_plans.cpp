// How SQLite runs the list queries of the refund path. Each list is read with the routine the screens
// call; the statements it sends are planned again with EXPLAIN QUERY PLAN and the same values. A list
// must find its rows through the schema's indexes: no index built on the fly for one statement, and no
// temporary B-tree for an order or a DISTINCT that an index could give (the few that none can give are
// named with the case). Also: the schema's indexes are made when an older database file lacks them.

#include "data/connection.h"
#include "data/payer_tree.h"
#include "data/receipt_books.h"
#include "data/shared_loaders.h"
#include "data/sql.h"
#include "refund/invoice_title_queries.h"
#include "refund/refund_queries.h"
#include "refund/tax_items.h"
#include "reports/report_queries.h"
#include "support/test_db.h"

#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

using testsupport::queryInt;

namespace {

struct Sent {
    QString sql;
    QVariantList params;
};

// The statements a routine sends.
std::vector<Sent> statementsOf(const std::function<void()>& routine) {
    std::vector<Sent> sent;
    data::setStatementHook([&sent](const QString& sql, const QVariantList& params) { sent.push_back({sql, params}); });
    routine();
    data::setStatementHook({});
    return sent;
}

QStringList planOf(const Sent& s) {
    QSqlQuery q(data::DbConnection());
    if (!q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql))
        return {QStringLiteral("cannot plan: ") + s.sql};
    for (int i = 0; i < s.params.size(); ++i)
        q.bindValue(i, s.params[i]);
    QStringList details;
    if (!q.exec())
        return {QStringLiteral("cannot plan: ") + s.sql};
    while (q.next())
        details << q.value(3).toString();
    return details;
}

using Routine = std::function<void()>;

} // namespace
Q_DECLARE_METATYPE(Routine)

class tst_query_plans : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db_;

private Q_SLOTS:
    void init() { db_ = std::make_unique<testsupport::TestDb>(true); }
    void cleanup() {
        data::setStatementHook({});
        db_.reset();
    }

    void listQueriesUseIndexes_data();
    void listQueriesUseIndexes();
    void missingIndexesAreMadeOnOpening();
};

void tst_query_plans::listQueriesUseIndexes_data() {
    QTest::addColumn<Routine>("routine");
    // A temporary B-tree that no index can spare, as the plan names it ("USE TEMP B-TREE FOR ..."); empty:
    // none is acceptable.
    QTest::addColumn<QString>("tempBTree");

    const QString office = QStringLiteral("01");
    // Offices are a handful, ordered by the length of their codes.
    QTest::newRow("offices") << Routine([=] { data::managementOffices(true, QStringLiteral("0101")); })
                             << QStringLiteral("ORDER BY");
    QTest::newRow("department staff") << Routine([] { data::departmentStaffNames(QStringLiteral("0101")); })
                                      << QStringLiteral("ORDER BY");
    QTest::newRow("deposit items") << Routine([] { data::depositItemCodes(); }) << QString();
    // Buildings are ordered by the lengths of their address parts; an index on those makes SQLite drive
    // the rooms' join from the buildings, which costs more than the sort of a few thousand rows.
    QTest::newRow("residential buildings") << Routine([=] { data::residentialBuildings(office); })
                                           << QStringLiteral("ORDER BY");
    QTest::newRow("rooms and households") << Routine([=] { data::officeRooms(office, QStringLiteral("新进户")); })
                                          << QString();
    QTest::newRow("building scope") << Routine([] { data::buildingScope(QStringLiteral("demo")); }) << QString();
    QTest::newRow("commercial buildings")
        << Routine([=] { data::commercialBuildings(office, {1, 2}); }) << QStringLiteral("ORDER BY");
    // One row per contract and building: the DISTINCT over the joined rooms, and its order, are sorts
    // of the office's contracts.
    QTest::newRow("running contracts") << Routine([=] { data::officeContracts(office, false); })
                                       << QStringLiteral("DISTINCT|ORDER BY");
    QTest::newRow("terminated contracts of a year")
        << Routine([=] { data::officeContracts(office, true, QStringLiteral("2021")); })
        << QStringLiteral("DISTINCT|ORDER BY");
    QTest::newRow("termination years") << Routine([=] { data::officeTerminationYears(office); })
                                       << QStringLiteral("DISTINCT");
    QTest::newRow("a building's terminated contracts")
        << Routine([] { data::buildingTerminatedContracts(1, QStringLiteral("2021")); })
        << QStringLiteral("DISTINCT|ORDER BY");
    QTest::newRow("open receipts of a household")
        << Routine([=] { refund::openDepositReceipts({QStringLiteral("01"), QStringLiteral("02")}, 1, office, {}); })
        << QStringLiteral("ORDER BY");
    QTest::newRow("open receipts of a contract")
        << Routine([] { refund::openDepositReceipts({QStringLiteral("01")}, 0, {}, QStringLiteral("HT1")); })
        << QStringLiteral("ORDER BY");
    QTest::newRow("receipt lines") << Routine([] { refund::loadDepositReceipt(QStringLiteral("SJ1"), QStringLiteral("00000001")); })
                                   << QString();
    QTest::newRow("invoicing items") << Routine([=] { refund::queryTaxItems(office); }) << QStringLiteral("ORDER BY");
    QTest::newRow("receipt books") << Routine([] { data::usableReceiptBooks(QStringLiteral("01"), QStringLiteral("0101")); })
                                   << QStringLiteral("DISTINCT|ORDER BY");
    QTest::newRow("layout printing's receipt books") << Routine([] {
        data::ReceiptBookListOptions o;
        o.withFreeNumberOnly = false;
        o.ownBookPerIssueLine = true;
        o.sharedForLayoutsOnly = true;
        data::usableReceiptBooks(QStringLiteral("01"), QStringLiteral("0101"), o);
    }) << QStringLiteral("DISTINCT|ORDER BY");
    QTest::newRow("free numbers") << Routine([] { data::freeReceiptNumbers(QStringLiteral("SJ1")); }) << QString();
    QTest::newRow("invoice titles") << Routine([] { refund::allInvoiceTitles(); }) << QStringLiteral("ORDER BY");
    // The reports read a period's rows through the date's index, in the order listed where one index can
    // give it; the payers are a table of the session's own, and the contracts are found by number.
    const reports::Period year{QDate(2024, 1, 1), QDate(2024, 12, 31)};
    const QStringList codes{QStringLiteral("01"), QStringLiteral("02")};
    const reports::PayerSelection households = reports::PayerSelection::ofHouseholds({1, 2, 3});
    const reports::PayerSelection contracts = reports::PayerSelection::ofContracts({QStringLiteral("HT1")});
    QTest::newRow("deposit statistics") << Routine([=] {
        reports::statisticsLines(households, year, codes);
        for (const reports::ItemLinesCheck check : {reports::ItemLinesCheck::Counted, reports::ItemLinesCheck::FromStrayLines})
            reports::statisticsLines(households, year, codes, check);
        reports::statisticsLines(contracts, year, codes);
    }) << QStringLiteral("ORDER BY");
    QTest::newRow("deposit ledger") << Routine([=] {
        for (const reports::PayerSelection& p : {households, contracts}) {
            reports::ledgerRecords(p, year, codes, true);
            reports::ledgerReceiptLines(p, year, codes);
        }
    }) << QStringLiteral("ORDER BY|DISTINCT");
    QTest::newRow("receipt-based ledger") << Routine([=] { reports::ledgerReceipts({1, 2, 3}, year, codes); })
                                          << QStringLiteral("ORDER BY");
    QTest::newRow("penalties") << Routine([=] {
        const std::vector<reports::PenaltyReceipt> penalties = reports::penaltyReceipts();
        reports::penaltyDeposits(penalties, codes);
        reports::penaltyRecordsWithoutReceipt(penalties, codes);
    }) << QString();
}

void tst_query_plans::listQueriesUseIndexes() {
    QFETCH(Routine, routine);
    QFETCH(QString, tempBTree);
    const std::vector<Sent> sent = statementsOf(routine);
    QVERIFY(!sent.empty());
    const QStringList allowed = tempBTree.split(u'|', Qt::SkipEmptyParts);
    for (const Sent& s : sent) {
        const QStringList plan = planOf(s);
        const QString shown = s.sql + QStringLiteral("\n  ") + plan.join(QStringLiteral("\n  "));
        for (const QString& step : plan) {
            QVERIFY2(!step.contains(QStringLiteral("AUTOMATIC")), qPrintable(shown));
            QVERIFY2(!step.startsWith(QStringLiteral("cannot plan")), qPrintable(shown));
            if (step.startsWith(QStringLiteral("USE TEMP B-TREE FOR "))) {
                const QString what = step.mid(20);
                bool ok = false;
                for (const QString& a : allowed)
                    ok = ok || what.endsWith(a);
                QVERIFY2(ok, qPrintable(shown));
            }
        }
    }
}

void tst_query_plans::missingIndexesAreMadeOnOpening() {
    const QString indexes = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
    const int all = queryInt(indexes);
    QVERIFY(all >= 2);
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = '室表'")), 1);
    // A database made before the indexes: they are dropped, and come back when the program opens it.
    for (const QString& name : [] {
             QStringList names;
             QSqlQuery q(data::DbConnection());
             q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
             while (q.next())
                 names << q.value(0).toString();
             return names;
         }())
        data::execute(QStringLiteral("DROP INDEX \"%1\"").arg(name));
    QCOMPARE(queryInt(indexes), 0);
    QVERIFY(data::ReopenInPlace());
    QCOMPARE(queryInt(indexes), all);
    // Opening it again finds nothing to do.
    QVERIFY(data::ReopenInPlace());
    QCOMPARE(queryInt(indexes), all);
}

QTEST_GUILESS_MAIN(tst_query_plans)
#include "tst_query_plans.moc"
