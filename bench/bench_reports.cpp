// Fills the deposit statistics, the deposit ledger and the receipt-based ledger of a generated office
// (2,000 buildings, 54,000 households, 300,000 deposit receipts over five years; the second argument
// multiplies the receipts) with every household ticked, and the contract versions with every contract
// ticked, for one year and for all five, through the screens' own fill procedures. Each fill is set
// against two limits, run in turns with it (the first argument sets how often, 5 unless given) and timed
// in processor time, each fill on a screen of its own, made afresh. A first fill, not timed, warms the
// caches and fills the session's payer table, which the fills after it for the same payers find filled:
// - its own statements: the very statements that fill sent, stepped with the sqlite3 C API on the same
//   connection, every cell of every row read as the program's reader reads it ("ratio");
// - the reference: the rows the report shows, read in one pass each over the schema's indexes, the
//   period as a range of its date column and the payers as a table joined (filled beforehand, not timed),
//   stepped the same way ("reference"). Where there is more than one way to read them (the statistics:
//   from the lines, from the period's receipts, or from the payers' receipts through the payer's index),
//   each is timed and the fill is set against the fastest; the others' medians are printed beside it.
// One line per fill: both ratios of the medians (and of the least times), the most resident memory the
// fill added at its peak (the grid it leaves included) in a process of its own, on data of the same size,
// where it is the first fill, the rows it filled, the times, the statements a timed fill sends, and those
// the first fill sent where it filled the payer table.
//
// BENCH_CACHE_KIB sets the engine's page cache (in KiB) in place of the program's own, to compare sizes;
// BENCH_PLAN prints how SQLite runs each statement of a fill and of its reference (the first of each
// text); BENCH_NO_PEAK leaves the peak out (no process per fill); BENCH_ONLY runs only the fills whose
// name (as printed, "statistics households 5y") contains it.

#include "bench_data.h"

#include "data/connection.h"
#include "data/sql.h"
#include "reports/report_screen.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <limits>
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

enum class Kind { Statistics, Ledger, InvoiceLedger };

struct Fill {
    QString office;
    bench::NamedPeriod period;
    Kind kind;
    bool contracts() const { return office == QLatin1String("C1"); }
};

std::vector<Fill> fills() {
    std::vector<Fill> out;
    for (const char* office : {"R1", "C1"})
        for (const bench::NamedPeriod& p : bench::reportPeriods())
            for (const Kind k : {Kind::Statistics, Kind::Ledger, Kind::InvoiceLedger})
                if (k != Kind::InvoiceLedger || QByteArray(office) == "R1")
                    out.push_back({QString::fromLatin1(office), p, k});
    return out;
}

// A screen of its own for a fill, made afresh with the office chosen and every payer ticked: what a fill
// adds is measured from a screen that holds no grid yet.
std::unique_ptr<reports::ReportScreen> screenFor(const Fill& f) {
    std::unique_ptr<reports::ReportScreen> s;
    if (f.kind == Kind::Statistics)
        s = std::make_unique<frm押金统计>();
    else
        s = std::make_unique<frm押金台账>();
    s->resize(1600, 900);
    bench::chooseOffice(*s, f.office);
    s->DTPicker1->setValue(f.period.from);
    s->DTPicker2->setValue(f.period.to);
    return s;
}

void run(const Fill& f, reports::ReportScreen& s, const reports::PayerSelection& payers) {
    switch (f.kind) {
    case Kind::InvoiceLedger:
        s.FillInvoiceLedger(payers.households);
        break;
    case Kind::Ledger:
        if (payers.contracts)
            s.FillContractLedger(payers.contractNos);
        else
            s.FillHouseholdLedger(payers.households);
        break;
    case Kind::Statistics:
        if (payers.contracts)
            s.FillContractStatistics(payers.contractNos);
        else
            s.FillHouseholdStatistics(payers.households);
        break;
    }
}

// The reference's payers: a table of their own, keyed by the payer, filled once before the runs.
void fillReferencePayers(const reports::PayerSelection& payers) {
    data::execute(QStringLiteral("DROP TABLE IF EXISTS temp.基准付款人"));
    data::execute(payers.contracts ? QStringLiteral("CREATE TEMP TABLE 基准付款人 (v TEXT PRIMARY KEY)")
                                   : QStringLiteral("CREATE TEMP TABLE 基准付款人 (v INTEGER PRIMARY KEY)"));
    data::Transaction tx;
    QSet<QString> contractsSeen;
    QSet<qint64> householdsSeen;
    if (payers.contracts) {
        for (const QString& no : payers.contractNos)
            if (!contractsSeen.contains(no)) {
                contractsSeen.insert(no);
                data::execute(QStringLiteral("INSERT INTO temp.基准付款人 (v) VALUES (?)"), {no});
            }
    } else {
        for (const qint64 id : payers.households)
            if (!householdsSeen.contains(id)) {
                householdsSeen.insert(id);
                data::execute(QStringLiteral("INSERT INTO temp.基准付款人 (v) VALUES (?)"), {id});
            }
    }
    tx.commit();
}

// A way to read the rows a report shows, in one pass each: the columns its cells come from, in its order.
struct Reference {
    const char* name;
    std::vector<Statement> statements;
};

// The ways to read what a fill shows; a fill is set against the fastest of them.
std::vector<Reference> referencesOf(const Fill& f) {
    const QVariant from = f.period.from, end = f.period.to.addDays(1);
    const QVariant monthAfter = QDate(f.period.to.year(), f.period.to.month(), 1).addMonths(1);
    const QString codes = QStringLiteral("('01', '02')");
    const bool contracts = f.contracts();
    const QString payer = contracts ? QStringLiteral("合同编号") : QStringLiteral("ZH_ID");
    switch (f.kind) {
    case Kind::Statistics: {
        // Each line of a receipt's ID (a row when of a deposit item, with its amount) and of its book and
        // number (its item names), each line once, marked with what it is to the receipt; the receipts
        // issued or refunded in the period. Read from the lines, each finding its receipt by the ID or by
        // book and number; from the period's receipts; or from the payers' receipts through the payer's
        // index, each receipt finding its lines by both. CROSS JOIN keeps SQLite to the order written.
        const QString columns =
            QStringLiteral("SELECT p.入库单编号, p.票据编号, %1, p.开票日期, l.金额, p.开票人, p.退款日期, l.项目, l.收费项目代号,"
                           " CASE WHEN l.票据ID = p.ID THEN 1 ELSE 0 END,"
                           " CASE WHEN l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号 THEN 1 ELSE 0 END")
                .arg(contracts ? QStringLiteral("c.座落, c.对方单位") : QStringLiteral("p.地址, p.付款人"));
        const QString contract = contracts ? QStringLiteral(" INNER JOIN 合同信息 c ON c.合同编号 = p.合同编号") : QString();
        const QString lineOf = QStringLiteral("(l.票据ID = p.ID OR l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号)");
        const QString receipt = QStringLiteral("p.作废日期 IS NULL AND p.被换票票据编号 IS NULL"
                                               " AND (p.开票日期 >= ? AND p.开票日期 < ? OR p.退款日期 >= ? AND p.退款日期 < ?)");
        const QString order = QStringLiteral(" ORDER BY p.开票日期, p.入库单编号, p.票据编号, p.ID, l.ID");
        auto read = [&](const char* name, const QString& tables, const QString& where) {
            return Reference{name, {{columns + tables + QStringLiteral(" WHERE ") + where + order, {from, end, from, end}}}};
        };
        return {read("lines first",
                     QStringLiteral(" FROM 票据开票数据 l CROSS JOIN 票据 p INNER JOIN temp.基准付款人 t ON t.v = p.%1%2")
                         .arg(payer, contract),
                     lineOf + QStringLiteral(" AND ") + receipt),
                read("receipts first",
                     QStringLiteral(" FROM 票据 p INNER JOIN temp.基准付款人 t ON t.v = p.%1%2 INNER JOIN 票据开票数据 l ON %3")
                         .arg(payer, contract, lineOf),
                     receipt),
                read("payers first",
                     QStringLiteral(" FROM temp.基准付款人 t CROSS JOIN 票据 p%1 INNER JOIN 票据开票数据 l ON %2").arg(contract, lineOf),
                     QStringLiteral("p.%1 = t.v AND ").arg(payer) + receipt)};
    }
    case Kind::Ledger: {
        const QString who = contracts ? QStringLiteral("c.对方单位, c.座落") : QStringLiteral("p.付款人, p.地址");
        auto join = [contracts](const char* alias) {
            return contracts ? QStringLiteral(" INNER JOIN 合同信息 c ON c.合同编号 = %1.合同编号").arg(QLatin1String(alias)) : QString();
        };
        return {{"one pass each",
                 {{QStringLiteral("SELECT w.票据入库单编号, w.发票号码, %1, s.XM, w.ZJ_JE, w.ZJ_SKRQ, w.收款人, w.ZJ_TKRQ"
                                  " FROM WYZJ w INNER JOIN temp.基准付款人 t ON t.v = w.%2"
                                  " LEFT JOIN 票据 p ON p.入库单编号 = w.票据入库单编号 AND p.票据编号 = w.发票号码%3"
                                  " INNER JOIN SETUPSFXM s ON s.DH = w.ZJ_LX"
                                  " WHERE w.ZJ_SKRQ >= ? AND w.ZJ_SKRQ < ? AND w.ZJ_LX IN %4 AND w.发票号码 IS NOT NULL"
                                  " AND (p.内换日期 IS NULL OR p.内换日期 >= ?) AND p.作废日期 IS NULL"
                                  " ORDER BY w.ZJ_SKRQ, w.票据入库单编号, w.发票号码, w.ZJ_LX")
                       .arg(who, payer, join("w"), codes),
                   {from, end, monthAfter}},
                  {QStringLiteral("SELECT p.入库单编号, p.票据编号, %1, s.XM, l.金额, p.开票日期, p.收款人"
                                  " FROM 票据 p INNER JOIN temp.基准付款人 t ON t.v = p.%2"
                                  " INNER JOIN 票据开票数据 l ON l.票据ID = p.ID%3"
                                  " INNER JOIN SETUPSFXM s ON s.DH = l.收费项目代号"
                                  " WHERE p.开票日期 >= ? AND p.开票日期 < ? AND l.收费项目代号 IN %4"
                                  " AND p.退款日期 IS NULL AND p.内换日期 IS NULL AND p.作废日期 IS NULL"
                                  " AND p.票据编号 NOT IN (SELECT w.发票号码 FROM WYZJ w INNER JOIN temp.基准付款人 u ON u.v = w.%2"
                                  " WHERE w.ZJ_SKRQ >= ? AND w.ZJ_SKRQ < ? AND w.ZJ_LX IN %4 AND w.发票号码 IS NOT NULL)"
                                  " ORDER BY p.开票日期, p.入库单编号, p.票据编号, l.ID")
                       .arg(who, payer, join("p"), codes),
                   {from, end, from, end}}}}};
    }
    case Kind::InvoiceLedger:
        return {{"one pass",
                 {{QStringLiteral("SELECT p.入库单编号, p.票据编号, p.付款人, p.地址, p.金额, p.开票日期, p.开票人, p.退款日期, l.项目"
                                  " FROM 票据 p INNER JOIN temp.基准付款人 t ON t.v = p.ZH_ID"
                                  " INNER JOIN 票据开票数据 l ON l.入库单编号 = p.入库单编号 AND l.票据编号 = p.票据编号"
                                  " WHERE p.开票日期 >= ? AND p.开票日期 < ? AND p.作废日期 IS NULL"
                                  " AND EXISTS (SELECT 1 FROM 票据开票数据 d WHERE d.票据ID = p.ID AND d.收费项目代号 IN %1)"
                                  " ORDER BY p.开票日期, p.入库单编号, p.票据编号, l.ID")
                       .arg(codes),
                   {from, end}}}}};
    }
    return {};
}

const char* nameOf(Kind k) {
    switch (k) {
    case Kind::Statistics:
        return "statistics";
    case Kind::Ledger:
        return "ledger";
    case Kind::InvoiceLedger:
        return "invoice ledger";
    }
    return "";
}

QString fillName(const Fill& f) {
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(nameOf(f.kind)),
                                          f.contracts() ? QStringLiteral("contracts") : QStringLiteral("households"),
                                          QLatin1String(f.period.name));
}

void generateOffice(const bench::DataSize& size) {
    bench::generate(size);
    bench::generateDeposits(size);
    if (const QByteArray kib = qgetenv("BENCH_CACHE_KIB"); !kib.isEmpty())
        data::execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kib.toLongLong()));
    bench::logInCashier();
}

} // namespace

int main(int argc, char** argv) {
    bench::Stage stage(argc, argv);
    QTextStream& out = stage.out;
    const std::vector<Fill> all = fills();
    // "--peak N" (the process that measures fill N's peak) may stand anywhere; the rest are the runs and
    // the multiplier of the receipts.
    QStringList args = QCoreApplication::arguments().mid(1);
    int peakFill = -1;
    if (const qsizetype at = args.indexOf(QStringLiteral("--peak")); at >= 0) {
        peakFill = args.value(at + 1).toInt();
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
    }
    const int runs = std::max(1, args.value(0, QStringLiteral("5")).toInt());
    const int multiplier = std::max(1, args.value(1, QStringLiteral("1")).toInt());
    bench::DataSize size;
    size.depositReceipts *= multiplier;
    if (peakFill >= 0) {
        const Fill& f = all.at(size_t(peakFill));
        generateOffice(size);
        const auto s = screenFor(f);
        const reports::PayerSelection payers = s->TickedPayers();
        out << bench::peakAddedMb([&] { run(f, *s, payers); }) << Qt::endl;
        return 0;
    }
    const qint64 generated = bench::elapsedMs([&] { generateOffice(size); });
    out << "generated " << size.residentialBuildings << " buildings, "
        << size.residentialBuildings * size.roomsPerBuilding << " rooms, " << size.depositReceipts
        << " deposit receipts in " << generated << " ms; page cache "
        << QString::number(double(cacheKiB()) / 1024.0, 'f', 1) << " MB; " << runs
        << " runs of fill, its statements and the reference in turns, processor time" << Qt::endl;

    out << Qt::fixed;
    const bool plans = qEnvironmentVariableIsSet("BENCH_PLAN");
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    for (size_t i = 0; i < all.size(); ++i) {
        const Fill& f = all[i];
        if (!fillName(f).contains(only))
            continue;
        // The peak is measured on data of this run's size: the process of its own is given the multiplier.
        const double peak = qEnvironmentVariableIsSet("BENCH_NO_PEAK")
                                ? -1
                                : bench::figureFromOwnProcess({QStringLiteral("--peak"), QString::number(i),
                                                               QString::number(runs), QString::number(multiplier)});
        // A first fill warms the caches and fills the payer table; the timed fills find it filled.
        std::size_t firstStatements = 0;
        reports::PayerSelection payers;
        {
            const auto s = screenFor(f);
            payers = s->TickedPayers();
            firstStatements = bench::statementsSentBy([&] { run(f, *s, payers); }).size();
        }
        fillReferencePayers(payers);
        const std::vector<Reference> references = referencesOf(f);
        std::vector<double> times, own;
        std::vector<std::vector<double>> ref(references.size());
        std::vector<std::size_t> referenceRows(references.size());
        // Each timed fill's own statements are the ones that fill sent, replayed right after it.
        std::vector<Statement> statements;
        std::size_t fewest = std::numeric_limits<std::size_t>::max(), most = 0;
        int rows = 0;
        for (int r = 0; r < runs; ++r) {
            {
                const auto s = screenFor(f);
                statements = bench::statementsSentBy([&] { times.push_back(bench::cpuMs([&] { run(f, *s, payers); })); });
                rows = s->MSFlexGrid1->Rows() - s->MSFlexGrid1->FixedRows();
            }
            fewest = std::min(fewest, statements.size());
            most = std::max(most, statements.size());
            own.push_back(bench::cpuMs([&statements] { bench::replay(statements); }));
            for (size_t k = 0; k < references.size(); ++k)
                ref[k].push_back(bench::cpuMs([&] { referenceRows[k] = bench::replay(references[k].statements); }));
        }
        if (plans) {
            printPlans(out, statements);
            for (const Reference& reference : references)
                printPlans(out, reference.statements);
        }
        // The fastest way to read what the fill shows, by its median.
        size_t fastest = 0;
        for (size_t k = 1; k < references.size(); ++k)
            if (bench::figures(ref[k]).median < bench::figures(ref[fastest]).median)
                fastest = k;
        const QString sent = fewest == most ? QString::number(most) : QStringLiteral("%1 to %2").arg(fewest).arg(most);
        const bench::Figures t = bench::figures(times), o = bench::figures(own), x = bench::figures(ref[fastest]);
        auto ratio = [](double a, double b) { return a / std::max(b, 0.001); };
        out.setRealNumberPrecision(2);
        out << fillName(f) << " ratio " << ratio(t.median, o.median) << " (min " << ratio(t.min, o.min) << ") reference "
            << ratio(t.median, x.median) << " (min " << ratio(t.min, x.min) << ")";
        out.setRealNumberPrecision(0);
        out << " peak " << (peak >= 0 ? QString::number(peak, 'f', 0) + QStringLiteral(" MB") : QStringLiteral("n/a"))
            << " rows " << rows << "; fill " << t.median << " ms (min " << t.min << "), its " << sent
            << " statements " << o.median << " ms (min " << o.min << "), reference " << x.median << " ms (min " << x.min
            << ", " << referenceRows[fastest] << " rows, " << references[fastest].name;
        for (size_t k = 0; k < references.size(); ++k)
            if (k != fastest)
                out << "; " << references[k].name << " " << bench::figures(ref[k]).median << " ms";
        out << "), " << payers.size() << " payers ticked";
        if (firstStatements != most)
            out << "; the first fill, not timed, sent " << firstStatements << " (it filled the payer table)";
        out << Qt::endl;
    }
    return 0;
}
