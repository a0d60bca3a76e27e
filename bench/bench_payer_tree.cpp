// Builds the payer trees of a generated residential office (2,000 buildings, 60,000 rooms) and a
// commercial office (2,000 contracts) and prints the build time beside the time of the raw queries that
// read the same rows, and the number of statements each sends.

#include "bench_data.h"

#include "data/payer_tree.h"
#include "data/sql.h"
#include "support/test_db.h"
#include "ui/keyed_tree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <functional>

namespace {

struct Run {
    qint64 ms = 0;
    int statements = 0;
};

Run measure(const std::function<void()>& f) {
    int n = 0;
    data::setStatementHook([&n](const QString&, const QVariantList&) { ++n; });
    QElapsedTimer t;
    t.start();
    f();
    Run r{t.elapsed(), n};
    data::setStatementHook({});
    return r;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTextStream out(stdout);
    testsupport::TestDb db;
    bench::DataSize size;
    QElapsedTimer gen;
    gen.start();
    bench::generate(size);
    out << "generated " << size.residentialBuildings << " buildings, " << size.residentialBuildings * size.roomsPerBuilding
        << " rooms, " << size.contracts << " contracts in " << gen.elapsed() << " ms\n";

    ui::KeyedTree tree;
    // Warm the database cache so that both sides read from memory.
    data::residentialBuildings(QStringLiteral("R1"));
    data::officeRooms(QStringLiteral("R1"), QStringLiteral("新进户"));

    const Run rawRes = measure([] {
        data::residentialBuildings(QStringLiteral("R1"));
        data::officeRooms(QStringLiteral("R1"), QStringLiteral("新进户"));
    });
    const Run treeRes = measure([&] { data::LoadResidentialTree(tree, 0, QStringLiteral("R1")); });
    out << "residential: tree " << treeRes.ms << " ms (" << treeRes.statements << " statements, " << tree.count()
        << " nodes); raw queries " << rawRes.ms << " ms (" << rawRes.statements << " statements)\n";

    const Run rawCom = measure([] {
        data::buildingScope(QStringLiteral("bench"));
        data::commercialBuildings(QStringLiteral("C1"), {});
        data::officeContracts(QStringLiteral("C1"), false);
        data::officeTerminationYears(QStringLiteral("C1"));
    });
    // Removing the residential tree's nodes is timed on its own: it is what switching offices adds.
    const Run clear = measure([&] { tree.clear(); });
    out << "removing the residential tree's nodes: " << clear.ms << " ms\n";
    ui::KeyedTree fresh;
    const Run treeCom = measure([&] { data::LoadCommercialContractTree(fresh, 1, QStringLiteral("C1"), QStringLiteral("bench")); });
    out << "commercial: tree " << treeCom.ms << " ms (" << treeCom.statements << " statements, " << fresh.count()
        << " nodes); raw queries " << rawCom.ms << " ms (" << rawCom.statements << " statements)\n";
    return 0;
}
