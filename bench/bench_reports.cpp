// Fills the deposit statistics, the deposit ledger and the receipt-based ledger of a generated office (2,000 buildings, 54,000
// households, 300,000 deposit receipts over five years; the second argument multiplies the receipts) with
// every household ticked, and the contract versions with every contract ticked, for one year and for all
// five, through the screens' own fill procedures. Each fill is set against the limit: the very statements
// it sent, stepped with the sqlite3 C API on the same connection, every cell of every row read as the
// program's reader reads it. Fill and limit run in turns (the first argument sets how often, 5 unless
// given), so that a busy moment of the machine falls on both alike, and are timed in processor time; each
// fill runs on a screen of its own, made afresh.
// One line per fill: the ratio of the medians (and of the least times), the most resident memory the
// fill added at its peak (the grid it leaves included), the rows it filled, and the times.
//
// BENCH_CACHE_KIB sets the engine's page cache (in KiB) in place of the program's own, to compare sizes;
// BENCH_PLAN prints how SQLite runs each statement of a fill (the first of each text).

#include "bench_data.h"

#include "data/connection.h"
#include "data/sql.h"
#include "reports/report_screen.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"

#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using bench::Statement;

void printPlans(QTextStream& out, const std::vector<Statement>& statements) {
    QStringList seen;
    for (const Statement& s : statements) {
        const QString shape = s.sql.left(120);
        if (seen.contains(shape))
            continue;
        seen << shape;
        bench::CStatement plan(bench::sqliteHandle(), {QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params});
        out << "  plan of " << shape << "\n";
        while (plan.next())
            out << "    " << plan.text(3) << "\n";
    }
}

// The page cache the connection reads with, in KiB.
qint64 cacheKiB() {
    qint64 pages = 0, pageSize = 0;
    data::forEachRow(QStringLiteral("PRAGMA cache_size"), {}, [&](const data::Row& r) { pages = r.integer(0); });
    data::forEachRow(QStringLiteral("PRAGMA page_size"), {}, [&](const data::Row& r) { pageSize = r.integer(0); });
    return pages < 0 ? -pages : pages * pageSize / 1024;
}

} // namespace

int main(int argc, char** argv) {
    bench::Stage stage(argc, argv);
    QTextStream& out = stage.out;
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const int times = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 1;
    bench::DataSize size;
    size.depositReceipts *= times;
    const qint64 generated = bench::elapsedMs([&] {
        bench::generate(size);
        bench::generateDeposits(size);
    });
    if (const QByteArray kib = qgetenv("BENCH_CACHE_KIB"); !kib.isEmpty())
        data::execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kib.toLongLong()));
    out << "generated " << size.residentialBuildings << " buildings, "
        << size.residentialBuildings * size.roomsPerBuilding << " rooms, " << size.depositReceipts
        << " deposit receipts in " << generated << " ms; page cache "
        << QString::number(double(cacheKiB()) / 1024.0, 'f', 1) << " MB; " << runs
        << " runs of fill and statements in turns, processor time" << Qt::endl;
    bench::logInCashier();

    out << Qt::fixed;
    for (const char* office : {"R1", "C1"}) {
        for (const bench::NamedPeriod& p : bench::reportPeriods()) {
            // 0 the statistics, 1 the ledger, 2 the receipt-based ledger (households only).
            for (const int kind : {0, 1, 2}) {
                if (kind == 2 && QByteArray(office) != "R1")
                    continue;
                const bool isLedger = kind != 0;
                // Each fill has a screen of its own, made afresh with the office chosen and every payer
                // ticked: what a fill adds is measured from a screen that holds no grid yet.
                const auto screen = [&] {
                    std::unique_ptr<reports::ReportScreen> s;
                    if (isLedger)
                        s = std::make_unique<frm押金台账>();
                    else
                        s = std::make_unique<frm押金统计>();
                    s->resize(1600, 900);
                    bench::chooseOffice(*s, QString::fromLatin1(office));
                    s->DTPicker1->setValue(p.from);
                    s->DTPicker2->setValue(p.to);
                    return s;
                };
                const auto fill = [kind](reports::ReportScreen& s, const reports::PayerSelection& payers) {
                    if (kind == 2) {
                        s.FillInvoiceLedger(payers.households);
                    } else if (s.isLedger()) {
                        if (payers.contracts)
                            s.FillContractLedger(payers.contractNos);
                        else
                            s.FillHouseholdLedger(payers.households);
                    } else if (payers.contracts) {
                        s.FillContractStatistics(payers.contractNos);
                    } else {
                        s.FillHouseholdStatistics(payers.households);
                    }
                };
                // A first fill warms the caches and gives the statements.
                std::vector<Statement> statements;
                reports::PayerSelection payers;
                {
                    const auto s = screen();
                    payers = s->TickedPayers();
                    statements = bench::statementsSentBy([&] { fill(*s, payers); });
                }
                if (qEnvironmentVariableIsSet("BENCH_PLAN"))
                    printPlans(out, statements);
                std::vector<double> fills, limits;
                double peak = 0;
                bool peakKnown = true;
                int rows = 0;
                for (int i = 0; i < runs; ++i) {
                    {
                        const auto s = screen();
                        double ms = 0;
                        const double added = bench::peakAddedMb([&] { ms = bench::cpuMs([&] { fill(*s, payers); }); });
                        peakKnown = peakKnown && added >= 0;
                        peak = std::max(peak, added);
                        fills.push_back(ms);
                        rows = s->MSFlexGrid1->Rows() - s->MSFlexGrid1->FixedRows();
                    }
                    limits.push_back(bench::cpuMs([&statements] { bench::replay(statements); }));
                }
                const bench::Figures f = bench::figures(fills), l = bench::figures(limits);
                out.setRealNumberPrecision(2);
                out << (kind == 2 ? "invoice ledger" : isLedger ? "ledger" : "statistics") << ' '
                    << (payers.contracts ? "contracts" : "households") << ' ' << p.name << " ratio " << f.median / std::max(l.median, 0.001) << " (min "
                    << f.min / std::max(l.min, 0.001) << ")";
                out.setRealNumberPrecision(0);
                const QString peakText =
                    peakKnown ? QString::number(peak, 'f', 0) + QStringLiteral(" MB") : QStringLiteral("n/a");
                out << " peak " << peakText << " rows " << rows << "; fill " << f.median << " ms (min " << f.min
                    << "), its " << statements.size() << " statements " << l.median << " ms (min " << l.min << "), " << payers.size() << " payers ticked"
                    << Qt::endl;
            }
        }
    }
    return 0;
}
