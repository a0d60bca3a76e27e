#pragma once

#include <QString>

#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ui {
class KeyedTree;
class Node;
} // namespace ui

namespace data {

// Keys of the payer-tree nodes, which the refund, report and collection screens build and read back.
namespace PayerNodeKey {

enum class Kind { Building, Room, RunningGroup, Contract, TerminatedGroup, Year, Unknown };

QString building(qint64 buildingId);                                                  // "L{L_ID}"
QString room(qint64 buildingId, qint64 roomId, std::optional<qint64> householdId);    // "L{L_ID}S{S_ID}Z{ZH_ID}"
// The same key made in place, for a builder that makes one for each of tens of thousands of rooms.
class RoomKey {
public:
    RoomKey(qint64 buildingId, qint64 roomId, std::optional<qint64> householdId);
    QStringView view() const { return {chars_, size_}; }
    // The length of that key, without making it.
    static qsizetype sizeOf(qint64 buildingId, qint64 roomId, std::optional<qint64> householdId);

private:
    char16_t chars_[3 * 21];  // three letters and three numbers of at most 20 characters
    qsizetype size_ = 0;
};
QString runningGroup(qint64 buildingId);                                              // "L{L_ID} LX"
QString contract(const QString& contractNo, qint64 buildingId);                       // "H{合同编号}L{L_ID}"
QString terminatedGroup(qint64 buildingId);                                           // "Z{L_ID} ZZ"
QString year(const QString& year, qint64 buildingId);                                 // "@{year}L{L_ID}"

Kind kindOf(const QString& key);
// The household of a room key; nullopt for other keys and for a room without a current household.
std::optional<qint64> householdOf(const QString& key);
// The contract number of a contract key: between the leading "H" and the last "L". Screens take a
// clicked contract's number from here and never from the node's text: a number may hold blanks.
QString contractNoOfKey(const QString& key);
// The building of a terminated-contract group key: the part before the blank, without the "Z".
qint64 buildingOfTerminatedGroup(const QString& key);

} // namespace PayerNodeKey

// What the screens that show a payer tree do differently. The defaults are the refund screen's.
struct PayerTreeOptions {
    bool checkBoxes = false;                 // the report screens tick nodes
    QString householdStatus = QStringLiteral("新进户");  // the collection can list moved-out ("迁出") ones
    QString roomTextSuffix;                  // appended to every room's text ("(迁出)")
    bool roomTagPropertyNature = false;      // room nodes carry 房屋性质 as their tag
    bool terminatedContracts = true;         // the collection shows running contracts only
    bool fillYearsAtBuild = false;           // the report screens fill every year before showing the tree
};

// Builds the residential tree (buildings, rooms, current households) of an office. Returns false and
// leaves the tree as it is when the tree's tag already names `officeIndex` (the office list's index).
bool LoadResidentialTree(ui::KeyedTree& tree, int officeIndex, const QString& officeCode,
                         const PayerTreeOptions& options = {});
// Builds the commercial tree (buildings in the user's scope, running contracts, termination years).
bool LoadCommercialContractTree(ui::KeyedTree& tree, int officeIndex, const QString& officeCode,
                                const QString& userCode, const PayerTreeOptions& options = {});
// Adds the terminated contracts of one year node (key "@{year}L{L_ID}").
void LoadTerminatedYearContracts(ui::KeyedTree& tree, ui::Node* yearNode);

// --- the rows the trees are built from (one statement each, whatever the number of buildings) ------

struct BuildingRow {
    qint64 id = 0;
    QString address;
};
struct RoomRow {
    qint64 buildingId = 0;
    qint64 roomId = 0;
    std::optional<qint64> householdId;
    QString roomNo;
    QString suffix;
    QString name;
    QString propertyNature;
};
struct ContractRow {
    qint64 buildingId = 0;
    QString contractNo;
    QString counterparty;
    QString endYmd;          // 终止日期 as "yyyymmdd", empty when null
    QString terminationYmd;  // 合同中止日期 as "yyyymmdd", empty when null
    QString location;        // 座落
    QString customerNo;
};

// How the rows are read from their statements' columns (buildings: L_ID and the eight address parts;
// rooms: L_ID, S_ID, 室, 字, 房屋性质, ZH_ID, 姓名). Any row with text(), integer() and isNull() by
// column reads them alike, so the benchmark's C API reader fills the structs exactly as the tree does.
template <class R>
BuildingRow buildingOf(const R& r) {
    BuildingRow b{r.integer(0), {}};
    for (int c = 1; c <= 8; ++c)
        b.address += r.text(c);  // 地址1 字1 地址2 字2 ... joined; nulls count as empty
    return b;
}
template <class R>
RoomRow roomOf(const R& r) {
    RoomRow row;
    row.buildingId = r.integer(0);
    row.roomId = r.integer(1);
    row.roomNo = r.text(2);
    row.suffix = r.text(3);
    row.propertyNature = r.text(4);
    if (!r.isNull(5))
        row.householdId = r.integer(5);
    row.name = r.text(6);
    return row;
}

std::vector<BuildingRow> residentialBuildings(const QString& officeCode);
// Rooms are kept in chunks rather than one array: an office's tens of thousands of rows grown by doubling
// would be copied again and again, on twice the memory they end up holding.
using RoomRows = std::deque<RoomRow>;
RoomRows officeRooms(const QString& officeCode, const QString& householdStatus);
std::vector<qint64> buildingScope(const QString& userCode);
std::vector<BuildingRow> commercialBuildings(const QString& officeCode, const std::vector<qint64>& scope);
// Lease contracts of the office's buildings, one row per contract and building, ordered by building
// and contract number. Running ones, or terminated ones (optionally of one year only).
std::vector<ContractRow> officeContracts(const QString& officeCode, bool terminated, const QString& year = {});
std::vector<ContractRow> buildingTerminatedContracts(qint64 buildingId, const QString& year);
// The termination years of each building's terminated lease contracts, newest first.
std::map<qint64, QStringList> officeTerminationYears(const QString& officeCode);

// A running contract is overdue once its end date, as "yyyymmdd", is not after today's.
bool isOverdue(const QString& endYmd, const QString& todayYmd);

} // namespace data
