// Builds the payer trees of a generated residential office (2,000 buildings, 60,000 rooms) and a
// commercial office (2,000 contracts) and sets the residential build (read + tree) against the limit:
// the same statements, with the same values, stepped with the sqlite3 C API on the same connection into
// the same row structs (made and freed, as the build makes and frees them). Prints the times in processor
// time (min and median of several runs, taken in turns; the first argument sets their number), the same
// read through the program's own reader, the ratio, the number of statements, the heap the finished tree
// holds and the peak memory of the process; and the first build in the process beside the later ones,
// with the page faults of each, and the first build sampled in fresh processes of their own. A first
// build touches memory the process has not used before, and what each first touch of a page costs is the
// host's, not the program's (on some hosts more than a whole later build): it is measured apart, by
// touching as many new pages alone in turns with the runs, and the first builds are printed with that
// price and with their own work, the build less its first touches. 31 runs unless the first argument
// says otherwise.

#include "bench_data.h"

#include "data/connection.h"
#include "data/payer_tree.h"
#include "data/sql.h"
#include "ui/keyed_tree.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using bench::Statement;

// The residential statements read as the tree's readers read them, into the same structs.
void readWithCApi(const std::vector<Statement>& statements, std::vector<data::BuildingRow>& buildings,
                  data::RoomRows& rooms) {
    sqlite3* db = bench::sqliteHandle();
    {
        bench::CStatement s(db, statements.at(0));
        while (s.next())
            buildings.push_back(data::buildingOf(s));
    }
    bench::CStatement s(db, statements.at(1));
    while (s.next())
        rooms.push_back(data::roomOf(s));
}

} // namespace

int main(int argc, char** argv) {
    bench::Stage stage(argc, argv);
    QTextStream& out = stage.out;
    bench::DataSize size;
    if (QCoreApplication::arguments().contains(QStringLiteral("--first"))) {
        bench::generate(size);
        QWidget screen;
        ui::KeyedTree t(&screen);
        const long faults = bench::pageFaults();
        const double ms = bench::cpuMs([&] { data::LoadResidentialTree(t, 0, QStringLiteral("R1")); });
        out << bench::pageFaults() - faults << ' ' << ms << Qt::endl;
        return 0;
    }
    const qint64 generated = bench::elapsedMs([&] { bench::generate(size); });
    out << "generated " << size.residentialBuildings << " buildings, "
        << size.residentialBuildings * size.roomsPerBuilding << " rooms, " << size.contracts << " contracts in " << generated << " ms" << Qt::endl;
    const QString office = QStringLiteral("R1");

    // The first build in the process, as the first screen with a tree makes it: on a heap that has held no
    // tree yet, with a view that has shown none. Its statements, as it sends them, are the limit's.
    double first = 0;
    int firstNodes = 0;
    long firstFaults = 0;
    std::vector<Statement> statements;
    {
        QWidget screen;
        ui::KeyedTree t(&screen);
        const long faults = bench::pageFaults();
        statements =
            bench::statementsSentBy([&] { first = bench::cpuMs([&] { data::LoadResidentialTree(t, 0, office); }); });
        firstFaults = bench::pageFaults() - faults;
        firstNodes = t.count();
    }
    if (statements.size() != 2)
        throw std::runtime_error("the residential tree was expected to send two statements");

    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 31;
    // The first build of a process, sampled in processes of their own (the second argument sets how
    // many, 5 unless given), started in turns with the runs below.
    const int firstRuns = argc > 2 ? std::max(0, QByteArray(argv[2]).toInt()) : 5;
    std::vector<double> firsts, firstsFaults;
    // The host's price for the first build's page faults: as many new pages touched alone.
    std::vector<double> touches;
    std::vector<double> capi, tree, qtRead, treeFaults;
    std::size_t rows = 0;
    int nodes = 0, treeStatements = 0;
    double treeHeap = 0;
    for (int i = 0; i < runs; ++i) {
        if (i < firstRuns)
            if (const std::vector<double> f = bench::figuresFromOwnProcess({QStringLiteral("--first")}); f.size() == 2) {
                firstsFaults.push_back(f[0]);
                firsts.push_back(f[1]);
            }
        touches.push_back(bench::firstTouchMs(firstFaults));
        // Both sides make the rows and free them again: the tree build frees its rows before it returns.
        capi.push_back(bench::cpuMs([&] {
            std::vector<data::BuildingRow> buildings;
            data::RoomRows rooms;
            readWithCApi(statements, buildings, rooms);
            rows = buildings.size() + rooms.size();
        }));
        qtRead.push_back(bench::cpuMs([&] {
            const auto buildings = data::residentialBuildings(office);
            const auto rooms = data::officeRooms(office, QStringLiteral("新进户"));
        }));
        // The tree sits in a screen that is not shown, as the refund screen's tree does while it loads.
        QWidget screen;
        const double before = bench::heapMb();
        auto t = std::make_unique<ui::KeyedTree>(&screen);
        const long faults = bench::pageFaults();
        treeStatements = int(bench::statementsSentBy([&] {
                                 tree.push_back(bench::cpuMs([&] { data::LoadResidentialTree(*t, 0, office); }));
                             }).size());
        treeFaults.push_back(double(bench::pageFaults() - faults));
        treeHeap = bench::heapMb() - before;
        nodes = t->count();
        if (std::size_t(nodes) != rows || nodes != firstNodes)
            throw std::runtime_error("the tree and the C API read different rows");
    }
    const bench::Figures c = bench::figures(capi), b = bench::figures(tree);
    out << Qt::fixed;
    out.setRealNumberPrecision(1);
    out << "C API read of the same statements: min " << c.min << " ms, median " << c.median << " ms ("
        << statements.size() << " statements, " << rows << " rows)" << Qt::endl;
    const bench::Figures q = bench::figures(qtRead);
    out << "the same rows read by the program's reader (data::officeRooms and its kin): min " << q.min
        << " ms, median " << q.median << " ms" << Qt::endl;
    // The host's price of one first touch, from the median of the touches (each of firstFaults pages).
    const bench::Figures touch = bench::figures(touches);
    const double pagePrice = touch.median / double(std::max(firstFaults, 1L));
    auto ownWork = [pagePrice](double ms, double faults) { return ms - faults * pagePrice; };
    const double laterFaults = bench::figures(treeFaults).median;
    out << "first touch of new memory, the host's price: " << firstFaults << " pages ("
        << double(firstFaults) * double(bench::pageBytes()) / (1024.0 * 1024.0) << " MB) touched alone, min "
        << touch.min << " ms, median " << touch.median << " ms (" << pagePrice * 1000.0 << " us a page)" << Qt::endl;
    out << "tree build (read + tree): later builds min " << b.min << " ms, median " << b.median << " ms ("
        << laterFaults << " page faults; " << treeStatements << " statements, " << nodes << " nodes)" << Qt::endl;
    const double firstOwn = ownWork(first, double(firstFaults));
    out << "first build in the process: " << first << " ms = its own work " << firstOwn << " ms + " << firstFaults
        << " first touches of new pages at the host's price " << first - firstOwn << " ms" << Qt::endl;
    std::vector<double> firstsOwn;
    for (std::size_t k = 0; k < firsts.size(); ++k)
        firstsOwn.push_back(ownWork(firsts[k], firstsFaults[k]));
    if (!firsts.empty()) {
        const bench::Figures f = bench::figures(firsts), fo = bench::figures(firstsOwn);
        out << "first build in a fresh process (" << firsts.size() << " processes): min " << f.min << " ms, median "
            << f.median << " ms (" << bench::figures(firstsFaults).median << " page faults); its own work min "
            << fo.min << " ms, median " << fo.median << " ms" << Qt::endl;
        out.setRealNumberPrecision(2);
        out << "residential: first build in a fresh process / later build, own work, median "
            << fo.median / ownWork(b.median, laterFaults) << " (min " << fo.min / ownWork(b.min, laterFaults)
            << "); with the first touches " << f.median / b.median << " (min " << f.min / b.min << ")" << Qt::endl;
    }
    out.setRealNumberPrecision(2);
    out << "residential: tree build / C API read, " << runs << " runs in turns: ratio " << b.median / c.median
        << " (median), " << b.min / c.min << " (min); first build here / later median, own work "
        << firstOwn / ownWork(b.median, laterFaults) << ", with the first touches " << first / b.median
        << "; heap held by the tree " << treeHeap << " MB; peak memory " << bench::peakRssMb() << " MB" << Qt::endl;

    out.setRealNumberPrecision(1);
    const double rawCom = bench::cpuMs([] {
        data::buildingScope(QStringLiteral("bench"));
        data::commercialBuildings(QStringLiteral("C1"), {});
        data::officeContracts(QStringLiteral("C1"), false);
        data::officeTerminationYears(QStringLiteral("C1"));
    });
    QWidget screen;
    ui::KeyedTree fresh(&screen);
    double treeCom = 0;
    const std::size_t comStatements = bench::statementsSentBy([&] {
        treeCom = bench::cpuMs(
            [&] { data::LoadCommercialContractTree(fresh, 1, QStringLiteral("C1"), QStringLiteral("bench")); });
    }).size();
    out << "commercial: tree " << treeCom << " ms (" << comStatements << " statements, " << fresh.count()
        << " nodes); its queries alone " << rawCom << " ms" << Qt::endl;
    const double clear = bench::cpuMs([&] { fresh.clear(); });
    out << "removing the commercial tree's nodes: " << clear << " ms" << Qt::endl;
    return 0;
}
