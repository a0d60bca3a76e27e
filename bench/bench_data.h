#pragma once

#include <QString>

namespace bench {

// Fills the open database with one residential office ("R1": buildings, rooms, current households)
// and one commercial office ("C1": buildings, rooms and lease contracts, some terminated).
struct DataSize {
    int residentialBuildings = 2000;
    int roomsPerBuilding = 30;
    int commercialBuildings = 200;
    int contracts = 2000;
};
void generate(const DataSize& size);

} // namespace bench
