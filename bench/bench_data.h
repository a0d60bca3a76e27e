#pragma once

#include <QString>

#include <functional>

namespace reports {
class ReportScreen;
}

namespace bench {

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

// The better of two timed runs in milliseconds, after one to warm the caches.
qint64 best(const std::function<void()>& f);

// Chooses the office on a report screen and ticks every payer of its tree.
void chooseOffice(reports::ReportScreen& screen, const QString& code);

} // namespace bench
