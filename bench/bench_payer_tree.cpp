// Builds the payer trees of a generated residential office (2,000 buildings, 60,000 rooms) and a
// commercial office (2,000 contracts) and sets the residential build (read + tree) against the limit:
// the same statements, with the same values, stepped with the sqlite3 C API on the same connection into
// the same row structs (made and freed, as the build makes and frees them). Prints the times (min and
// median of several runs, taken in turns; the first argument sets their number), the same read through
// the program's own reader, the ratio, the number of statements, the heap the finished tree holds and
// the peak memory of the process.

#include "bench_data.h"

#include "data/connection.h"
#include "data/payer_tree.h"
#include "data/sql.h"
#include "ui/keyed_tree.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTextStream>

#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using bench::Statement;

// Runs f and returns its time in ms; the statements it sends are counted (and kept, when asked).
double timed(const std::function<void()>& f, int* statements = nullptr, std::vector<Statement>* sent = nullptr) {
    int n = 0;
    data::setStatementHook([&](const QString& sql, const QVariantList& params) {
        ++n;
        if (sent)
            sent->push_back({sql, params});
    });
    QElapsedTimer t;
    t.start();
    f();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    data::setStatementHook({});
    if (statements)
        *statements = n;
    return ms;
}

// --- the limit: the sqlite3 C API -------------------------------------------------------------------

sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("not a SQLite connection");
    return *static_cast<sqlite3* const*>(v.constData());
}

// Each cell is fetched with one column call and read with the value functions, the cheapest way the
// interface offers (and the way the program's own reader reads it), so that the limit stays the limit.
class Stepper {
public:
    Stepper(sqlite3* db, const Statement& s) {
        const QByteArray sql = s.sql.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (int i = 0; i < s.params.size(); ++i) {
            const QVariant& p = s.params[i];
            if (p.typeId() == QMetaType::QString) {
                const QString t = p.toString();
                sqlite3_bind_text16(stmt_, i + 1, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt_, i + 1, p.toLongLong());
            }
        }
    }
    ~Stepper() { sqlite3_finalize(stmt_); }
    bool next() { return sqlite3_step(stmt_) == SQLITE_ROW; }
    qint64 integer(int c) const { return sqlite3_value_int64(sqlite3_column_value(stmt_, c)); }
    bool isNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    QString text(int c) const {
        sqlite3_value* v = sqlite3_column_value(stmt_, c);
        const void* p = sqlite3_value_text16(v);
        return p ? QString(static_cast<const QChar*>(p), sqlite3_value_bytes16(v) / 2) : QString();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The residential statements read as the tree's readers read them, into the same structs.
void readWithCApi(sqlite3* db, const std::vector<Statement>& statements, std::vector<data::BuildingRow>& buildings,
                  std::vector<data::RoomRow>& rooms) {
    {
        Stepper s(db, statements.at(0));
        while (s.next())
            buildings.push_back(data::buildingOf(s));
    }
    Stepper s(db, statements.at(1));
    while (s.next())
        rooms.push_back(data::roomOf(s));
}

double heapMb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double peakRssMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::Stage stage(argc, argv);
    QTextStream& out = stage.out;
    bench::DataSize size;
    const qint64 generated = bench::elapsedMs([&] { bench::generate(size); });
    out << "generated " << size.residentialBuildings << " buildings, " << size.residentialBuildings * size.roomsPerBuilding
        << " rooms, " << size.contracts << " contracts in " << generated << " ms" << Qt::endl;
    const QString office = QStringLiteral("R1");
    sqlite3* handle = handleOf(data::DbConnection());

    // The statements the tree sends, as it sends them; a first build also warms the database cache.
    std::vector<Statement> statements;
    int treeStatements = 0;
    {
        QWidget screen;
        ui::KeyedTree warm(&screen);
        timed([&] { data::LoadResidentialTree(warm, 0, office); }, &treeStatements, &statements);
    }
    if (statements.size() != 2)
        throw std::runtime_error("the residential tree was expected to send two statements");

    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    std::vector<double> capi, tree, qtRead;
    std::size_t rows = 0;
    int nodes = 0;
    double treeHeap = 0;
    for (int i = 0; i < runs; ++i) {
        // Both sides make the rows and free them again: the tree build frees its rows before it returns.
        capi.push_back(timed([&] {
            std::vector<data::BuildingRow> buildings;
            std::vector<data::RoomRow> rooms;
            readWithCApi(handle, statements, buildings, rooms);
            rows = buildings.size() + rooms.size();
        }));
        qtRead.push_back(timed([&] {
            const auto buildings = data::residentialBuildings(office);
            const auto rooms = data::officeRooms(office, QStringLiteral("新进户"));
        }));
        // The tree sits in a screen that is not shown, as the refund screen's tree does while it loads.
        QWidget screen;
        const double before = heapMb();
        auto t = std::make_unique<ui::KeyedTree>(&screen);
        tree.push_back(timed([&] { data::LoadResidentialTree(*t, 0, office); }, &treeStatements));
        treeHeap = heapMb() - before;
        nodes = t->count();
        if (std::size_t(nodes) != rows)
            throw std::runtime_error("the tree and the C API read different rows");
    }
    const bench::Figures c = bench::figures(capi), b = bench::figures(tree);
    out << Qt::fixed;
    out.setRealNumberPrecision(1);
    out << "C API read of the same statements: min " << c.min << " ms, median " << c.median << " ms (" << statements.size()
        << " statements, " << rows << " rows)" << Qt::endl;
    const bench::Figures q = bench::figures(qtRead);
    out << "the same rows read by the program's reader (data::selectAs): min " << q.min << " ms, median " << q.median << " ms" << Qt::endl;
    out << "tree build (read + tree): min " << b.min << " ms, median " << b.median << " ms (" << treeStatements
        << " statements, " << nodes << " nodes)" << Qt::endl;
    out.setRealNumberPrecision(2);
    out << "residential: tree build / C API read, " << runs << " runs in turns: ratio " << b.median / c.median
        << " (median), " << b.min / c.min << " (min); heap held by the tree " << treeHeap << " MB; peak memory "
        << peakRssMb() << " MB" << Qt::endl;

    out.setRealNumberPrecision(1);
    const double rawCom = timed([] {
        data::buildingScope(QStringLiteral("bench"));
        data::commercialBuildings(QStringLiteral("C1"), {});
        data::officeContracts(QStringLiteral("C1"), false);
        data::officeTerminationYears(QStringLiteral("C1"));
    });
    QWidget screen;
    ui::KeyedTree fresh(&screen);
    int comStatements = 0;
    const double treeCom =
        timed([&] { data::LoadCommercialContractTree(fresh, 1, QStringLiteral("C1"), QStringLiteral("bench")); }, &comStatements);
    out << "commercial: tree " << treeCom << " ms (" << comStatements << " statements, " << fresh.count()
        << " nodes); its queries alone " << rawCom << " ms" << Qt::endl;
    const double clear = timed([&] { fresh.clear(); });
    out << "removing the commercial tree's nodes: " << clear << " ms" << Qt::endl;
    return 0;
}
