#pragma once

#include "support/test_db.h"

#include <QApplication>
#include <QDate>
#include <QString>
#include <QTextStream>
#include <QVariantList>

#include <array>
#include <functional>
#include <vector>

namespace reports {
class ReportScreen;
}

namespace bench {

// What a benchmark runs on, made first in main() and kept to its end: the application (offscreen unless
// QT_QPA_PLATFORM names a platform), standard output, and a fresh test database.
class Stage {
public:
    Stage(int& argc, char** argv);
    QTextStream out{stdout};

private:
    static int& offscreenUnlessNamed(int& argc);
    QApplication app_;
    testsupport::TestDb db_;
};

// Fills the open database with one residential office ("R1": buildings, rooms, current households)
// and one commercial office ("C1": buildings, rooms and lease contracts, some terminated).
struct DataSize {
    int residentialBuildings = 2000;
    int roomsPerBuilding = 30;
    int commercialBuildings = 200;
    int contracts = 2000;
    int depositReceipts = 300000;  // over the five years 2020 to 2024
};
void generate(const DataSize& size);
// Adds deposit receipts to what generate() made: most for the residential office's households, one in
// thirty for a lease contract; one or two deposit lines each (and now and then a line of another item),
// their deposit records (missing for one receipt in twenty), refunds for one in three, penalty
// receipts for a third of those, and a voided receipt now and then. SQLite only.
void generateDeposits(const DataSize& size);

// The time f takes in milliseconds.
qint64 elapsedMs(const std::function<void()>& f);

// The better of two timed runs in milliseconds, after one to warm the caches.
qint64 best(const std::function<void()>& f);

// The least and the median of a set of timings.
struct Figures {
    double min = 0;
    double median = 0;
};
Figures figures(std::vector<double> v);

// A statement as the program sent it.
struct Statement {
    QString sql;
    QVariantList params;
};
// The statements f sends, in the order it sends them.
std::vector<Statement> statementsSentBy(const std::function<void()>& f);

// The periods the report benchmarks fill: one year, and all five years of the generated receipts.
struct NamedPeriod {
    const char* name;
    QDate from, to;
};
const std::array<NamedPeriod, 2>& reportPeriods();

// Logs in the benchmark's cashier, with the all-offices right.
void logInCashier();

// Chooses the office on a report screen and ticks every payer of its tree.
void chooseOffice(reports::ReportScreen& screen, const QString& code);

} // namespace bench
