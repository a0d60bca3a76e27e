#pragma once

#include "support/test_db.h"

#include <QApplication>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVariantList>

#include <array>
#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

// --- timing -------------------------------------------------------------------------------------------

// The time f takes in milliseconds.
qint64 elapsedMs(const std::function<void()>& f);
// The processor time the process spends in f, in milliseconds: what a busy machine disturbs least.
double cpuMs(const std::function<void()>& f);

// Runs this benchmark again as a process of its own with `arguments` and reads the numbers on the last
// line it prints (figures taken where nothing ran before them); none when it failed.
std::vector<double> figuresFromOwnProcess(const QStringList& arguments);
// The one number on that line; negative when it failed.
double figureFromOwnProcess(const QStringList& arguments);

// The least and the median of a set of timings (or of any figures).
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

// --- the engine's own interface: the limit a read through the program can approach ------------------

// The SQLite handle of the shared connection; throws unless it is a SQLite connection of Qt's driver.
sqlite3* sqliteHandle();

// One statement stepped with the sqlite3 C API on a handle, its values bound as the program binds them.
// Each cell is fetched with one column call and read with the value functions, the way the program's
// reader reads it, so that the limit stays the limit.
class CStatement {
public:
    CStatement(sqlite3* db, const Statement& s);
    ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    bool next();
    int columns() const;
    qint64 integer(int c) const;
    bool isNull(int c) const;
    QString text(int c) const;
    // Every cell of the current row, each read as its type asks (texts made into strings).
    void readRow() const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Steps every statement on the shared connection and reads every cell of every row; returns the rows.
std::size_t replay(const std::vector<Statement>& statements);

// --- memory ---------------------------------------------------------------------------------------------

double heapMb();     // heap in use
long pageFaults();   // the process's page faults so far (each a first touch of a page, or one given back)
long pageBytes();    // the size of a page
// The processor time, in milliseconds, of touching `pages` pages the process has not used before, one write
// each in a mapping of its own that is given back afterwards: the host's price for the page faults a step
// takes, apart from any work of the program's.
double firstTouchMs(long pages);
double peakRssMb();  // the process's peak resident memory so far
// What f adds to the process's resident memory at its peak, in MB: the free heap is handed back first and
// the peak is reset to what is resident then. Negative when the system does not let the peak be reset.
double peakAddedMb(const std::function<void()>& f);

// The periods the report benchmarks fill: one year ("1y", 2023), and all five years of the generated
// receipts ("5y", 2020 to 2024).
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
