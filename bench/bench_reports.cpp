// Fills the deposit statistics and the deposit ledger of a generated office (2,000 buildings, 60,000
// rooms, 300,000 deposit receipts over five years) with every household ticked, and the contract
// versions with every contract ticked, for one year and for all five. Prints each fill's time beside
// the time of the same statements run on their own, reading every column of every row, and the number
// of statements.

#include "bench_data.h"

#include "data/connection.h"
#include "data/sql.h"
#include "reports/deposit_reports.h"
#include "reports/report_queries.h"
#include "reports/report_screen.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

using bench::Statement;

void replay(const std::vector<Statement>& statements) {
    for (const Statement& s : statements) {
        QSqlQuery q(data::DbConnection());
        q.setForwardOnly(true);
        q.prepare(s.sql);
        for (int i = 0; i < s.params.size(); ++i)
            q.bindValue(i, s.params[i]);
        q.exec();
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                q.value(c);
    }
}

// With BENCH_PLAN set, how SQLite runs each statement of a fill (the first of each text).
void printPlans(QTextStream& out, const std::vector<Statement>& statements) {
    QStringList seen;
    for (const Statement& s : statements) {
        const QString shape = s.sql.left(120);
        if (seen.contains(shape))
            continue;
        seen << shape;
        QSqlQuery q(data::DbConnection());
        q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql);
        for (int i = 0; i < s.params.size(); ++i)
            q.bindValue(i, s.params[i]);
        q.exec();
        out << "  plan of " << shape << "\n";
        while (q.next())
            out << "    " << q.value(3).toString() << "\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    bench::Stage stage(argc, argv);
    QTextStream& out = stage.out;
    bench::DataSize size;
    const qint64 generated = bench::elapsedMs([&] {
        bench::generate(size);
        bench::generateDeposits(size);
    });
    out << "generated " << size.residentialBuildings << " buildings, " << size.residentialBuildings * size.roomsPerBuilding
        << " rooms, " << size.depositReceipts << " deposit receipts in " << generated << " ms" << Qt::endl;
    bench::logInCashier();

    frm押金统计 statistics;
    frm押金台账 ledger;
    statistics.resize(1600, 900);
    ledger.resize(1600, 900);
    for (const char* office : {"R1", "C1"}) {
        bench::chooseOffice(statistics, QString::fromLatin1(office));
        bench::chooseOffice(ledger, QString::fromLatin1(office));
        const reports::PayerSelection payers = statistics.TickedPayers();
        for (const bench::NamedPeriod& p : bench::reportPeriods()) {
            for (reports::ReportScreen* s : {static_cast<reports::ReportScreen*>(&statistics), static_cast<reports::ReportScreen*>(&ledger)}) {
                s->DTPicker1->setValue(p.from);
                s->DTPicker2->setValue(p.to);
                auto fill = [s, &payers] {
                    if (s->isLedger()) {
                        if (payers.contracts)
                            s->FillContractLedger(payers.contractNos);
                        else
                            s->FillHouseholdLedger(payers.households);
                    } else if (payers.contracts) {
                        s->FillContractStatistics(payers.contractNos);
                    } else {
                        s->FillHouseholdStatistics(payers.households);
                    }
                };
                const std::vector<Statement> statements = bench::statementsSentBy(fill);
                if (qEnvironmentVariableIsSet("BENCH_PLAN"))
                    printPlans(out, statements);
                const qint64 filled = bench::best(fill);
                const qint64 raw = bench::best([&statements] { replay(statements); });
                // Where the fill's time goes: reading into records, and making the rows' texts.
                const reports::Period period{p.from, p.to};
                qint64 reading = 0, rows = 0;
                if (s->isLedger()) {
                    std::vector<reports::LedgerEntry> records, lines;
                    std::vector<reports::PenaltyReceipt> penalties;
                    reading = bench::best([&] {
                        records = reports::ledgerRecords(payers, period, s->depositItemCodes, false);
                        lines = reports::ledgerReceiptLines(payers, period, s->depositItemCodes);
                        penalties = reports::penaltyReceipts();
                    });
                    rows = bench::best([&] { reports::ledgerRows(records, lines, p.to, reports::PenaltyBook(penalties)); });
                } else {
                    std::vector<reports::StatisticsLine> lines;
                    std::vector<reports::PenaltyReceipt> penalties;
                    reading = bench::best([&] {
                        lines = reports::statisticsLines(payers, period, s->depositItemCodes);
                        penalties = reports::penaltyReceipts();
                    });
                    rows = bench::best([&] { reports::statisticsRows(lines, s->depositItemCodes, reports::PenaltyBook(penalties)); });
                }
                out << (s->isLedger() ? "ledger" : "statistics") << ", " << (payers.contracts ? "contracts" : "households") << " ("
                    << payers.size() << " ticked), " << p.name << ": fill " << filled << " ms, "
                    << s->MSFlexGrid1->Rows() - s->MSFlexGrid1->FixedRows() << " rows, " << statements.size()
                    << " statements; the same statements alone " << raw << " ms; ratio "
                    << QString::number(double(filled) / double(std::max<qint64>(raw, 1)), 'f', 2) << " (reading into records "
                    << reading << " ms, the rows' texts " << rows << " ms)" << Qt::endl;
            }
        }
    }
    return 0;
}
