/*
 * Builds an office's payer trees: residential buildings with their rooms and households, or
 * commercial buildings with lease contracts split into running and terminated, the terminated ones
 * by year. Every node is filed under a text key made by PayerNodeKey whose first character tells
 * its kind, so kindOf and the other readers recover kind, household, contract number or building
 * from the key alone. The query functions read a whole office's buildings, rooms or contracts in
 * few statements, and the loaders group those rows by building before adding nodes. A tree whose
 * tag already holds the requested office index is left as it is.
 */
#include "data/payer_tree.h"

#include "core/chars.h"
#include "core/clock.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "ui/busy.h"
#include "ui/keyed_tree.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace data {

namespace PayerNodeKey {

namespace {

// Keys are built by appending, not with arg() chains: a tree of 60,000 rooms builds 60,000 of them.
// Writes the number's digits (at most 20 characters) at `out`; returns the end.
char16_t* writeNumber(char16_t* out, qint64 n) {
    // The magnitude is taken as quint64, so even the smallest qint64, whose negation would
    // overflow a signed value, gets its digits: -42 writes "-" and then v is 42.
    const bool negative = n < 0;
    quint64 v = negative ? 0 - quint64(n) : quint64(n);
    if (negative)
        *out++ = u'-';
    // Backwards into a scratch buffer, one division a digit, then copied in order.
    char16_t digits[20];
    char16_t* at = digits + 20;
    // A do loop writes at least one digit, so zero gives "0" rather than nothing.
    do {
        *--at = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    // Counts the digits written: 1234 leaves `at` at digits + 16, so count is 4.
    const qsizetype count = digits + 20 - at;
    std::memcpy(out, at, size_t(count) * sizeof(char16_t));
    return out + count;
}

qsizetype numberSize(qint64 n) {
    // Counts exactly what writeNumber writes, sign included: -305 starts at 2, then 305 and 30 are
    // each at least 10, giving 4, the length of "-305".
    qsizetype size = n < 0 ? 2 : 1;
    for (quint64 v = n < 0 ? 0 - quint64(n) : quint64(n); v >= 10; v /= 10)
        ++size;
    return size;
}

void appendNumber(QString& out, qint64 n) {
    // Twenty characters hold any qint64: at most nineteen digits and a sign.
    char16_t digits[20];
    out.append(QStringView(digits, writeNumber(digits, n)));
}

} // namespace

// A room key reads L, building, S, room, Z, then the household if there is one: building 7, room
// 42, household 9 gives "L7S42Z9"; with no household it is "L7S42Z".
RoomKey::RoomKey(qint64 buildingId, qint64 roomId, std::optional<qint64> householdId) {
    char16_t* p = chars_;
    *p++ = u'L';
    p = writeNumber(p, buildingId);
    *p++ = u'S';
    p = writeNumber(p, roomId);
    *p++ = u'Z';
    if (householdId)
        p = writeNumber(p, *householdId);
    size_ = p - chars_;
}

qsizetype RoomKey::sizeOf(qint64 buildingId, qint64 roomId, std::optional<qint64> householdId) {
    // The 3 counts the letters L, S and Z; the rest matches what the constructor writes, so the
    // loader can total a key's characters without building it.
    return 3 + numberSize(buildingId) + numberSize(roomId) + (householdId ? numberSize(*householdId) : 0);
}

QString building(qint64 buildingId) {
    QString k(u'L');
    appendNumber(k, buildingId);
    return k;
}

QString room(qint64 buildingId, qint64 roomId, std::optional<qint64> householdId) {
    return RoomKey(buildingId, roomId, householdId).view().toString();
}

// The building key with " LX" added, as "L7 LX"; kindOf tells it from a building key by that
// ending.
QString runningGroup(qint64 buildingId) { return building(buildingId) + QStringLiteral(" LX"); }

// Contract "A-1" in building 7 gives "HA-1L7"; contractNoOfKey cuts at the last 'L' to read the
// number back.
QString contract(const QString& contractNo, qint64 buildingId) { return u'H' + contractNo + building(buildingId); }

// Building 7 gives "Z7 ZZ"; buildingOfTerminatedGroup reads the number between the 'Z' and the
// first blank.
QString terminatedGroup(qint64 buildingId) {
    QString k(u'Z');
    appendNumber(k, buildingId);
    return k + QStringLiteral(" ZZ");
}

// Year "y" in building 7 gives "@yL7", the '@' marking a year node for kindOf.
QString year(const QString& y, qint64 buildingId) { return u'@' + y + building(buildingId); }

Kind kindOf(const QString& key) {
    if (key.isEmpty())
        return Kind::Unknown;
    switch (key.front().unicode()) {
    // An 'L' key ending in " LX" is a running group, one holding an 'S' anywhere is a room, any
    // other is a building.
    case u'L':
        if (key.endsWith(QStringLiteral(" LX")))
            return Kind::RunningGroup;
        return key.contains(u'S') ? Kind::Room : Kind::Building;
    case u'H':
        return Kind::Contract;
    case u'Z':
        return Kind::TerminatedGroup;
    case u'@':
        return Kind::Year;
    default:
        return Kind::Unknown;
    }
}

std::optional<qint64> householdOf(const QString& key) {
    // A room key ending in 'Z' carries no household. Otherwise the digits after its one 'Z' are
    // the household: "L7S42Z9" gives 9; text that is not a number gives none.
    if (kindOf(key) != Kind::Room || key.endsWith(u'Z'))
        return std::nullopt;
    const int z = key.indexOf(u'Z');
    bool ok = false;
    const qint64 id = key.mid(z + 1).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QString contractNoOfKey(const QString& key) {
    if (kindOf(key) != Kind::Contract)
        return {};
    // The last 'L' starts the building part, whose digits hold no 'L', so a contract number
    // holding an 'L' still comes back whole: "HAL-1L7" gives "AL-1". Without any 'L' the result is
    // empty.
    const int l = key.lastIndexOf(u'L');
    return l > 0 ? key.mid(1, l - 1) : QString();
}

// Takes the first blank-separated word and drops its leading letter: "Z7 ZZ" gives 7.
qint64 buildingOfTerminatedGroup(const QString& key) { return key.section(u' ', 0, 0).mid(1).toLongLong(); }

} // namespace PayerNodeKey

namespace {

const QString kAddressColumns = QStringLiteral("L_ID, 地址1, 字1, 地址2, 字2, 地址3, 字3, 地址4, 字4");

std::vector<BuildingRow> readBuildings(const QString& sql, const QVariantList& params) {
    return selectAs<BuildingRow>(sql, params, buildingOf<Row>);
}

// The joins and conditions that make a contract an approved lease contract of a room's building.
QString contractFrom() {
    // The one placeholder here is the contract type name; every caller binds kLease first, ahead
    // of its own values.
    return QStringLiteral(
        " FROM 合同信息 c"
        " INNER JOIN 合同单元信息 u ON u.合同ID = c.ID"
        " INNER JOIN 室表 r ON r.S_ID = u.单元ID"
        " INNER JOIN 合同类型 t ON t.合同类型编号 = c.合同类型"
        " WHERE t.合同类型 = ? AND c.流转结束日期 IS NOT NULL AND c.流转通过 = 1");
}

QString contractColumns() {
    // DISTINCT keeps one row per contract and building although the join gives one per joined
    // room. Both dates come as yyyymmdd texts, so they compare as text with today and with year
    // bounds.
    return QStringLiteral("SELECT DISTINCT r.L_ID, c.合同编号, c.对方单位, %1 AS 中止, %2 AS 终止, c.座落, c.客户编号")
        .arg(dialect::ymd(QStringLiteral("c.合同中止日期")), dialect::ymd(QStringLiteral("c.终止日期")));
}

// Columns as contractColumns() lists them.
ContractRow readContract(const Row& r) {
    ContractRow c;
    c.buildingId = r.integer(0);
    c.contractNo = r.text(1);
    c.counterparty = r.text(2);
    c.terminationYmd = r.text(3);
    c.endYmd = r.text(4);
    c.location = r.text(5);
    c.customerNo = r.text(6);
    return c;
}

const QString kLease = QStringLiteral("租赁合同");

// The cache test shared by both builders: the tree already shows the office at this list index.
bool alreadyShown(const ui::KeyedTree& tree, int officeIndex) {
    // The tag holds the office index of the last finished build; an empty tag means none, so an
    // unbuilt tree is not taken as showing index 0, which toInt would give for empty text.
    return !tree.Tag().isEmpty() && tree.Tag().toInt() == officeIndex;
}

void finishBuild(ui::KeyedTree& tree, int officeIndex) {
    if (tree.count() > 1)
        tree.nodeAt(1)->setExpanded(true);
    tree.setVisible(true);
    // Set last, so the tag names only an office whose build ran to its end.
    tree.setTag(QString::number(officeIndex));
}

ui::Node* addContractNode(ui::KeyedTree& tree, const QString& parentKey, const ContractRow& c, bool markOverdue,
                          const QString& todayYmd) {
    QString label = c.contractNo + u' ' + c.counterparty;
    // Only running contracts pass markOverdue, so only they can be marked overdue.
    if (markOverdue && isOverdue(c.endYmd, todayYmd))
        label += QStringLiteral(" [已超期]");
    // Two contract rows with one number in one building would share a key; the first one stays.
    return tree.add(parentKey, PayerNodeKey::contract(c.contractNo, c.buildingId), label, QStringLiteral("2"), c.location);
}

} // namespace

// Both sides are yyyymmdd texts, so text order is date order and an end equal to today already
// counts as overdue. An empty end date never does.
bool isOverdue(const QString& endYmd, const QString& todayYmd) { return !endYmd.isEmpty() && endYmd <= todayYmd; }

std::vector<BuildingRow> residentialBuildings(const QString& officeCode) {
    using dialect::len;
    // Each address part is ordered by its length before its text, so numbers kept as text sort by
    // value: "9" before "10".
    return readBuildings(
        QStringLiteral("SELECT %1 FROM 楼表 WHERE 管理处 = ? ORDER BY %2, 地址1, %3, 地址2, %4, 地址3, %5, 地址4")
            .arg(kAddressColumns, len(QStringLiteral("地址1")), len(QStringLiteral("地址2")), len(QStringLiteral("地址3")),
                 len(QStringLiteral("地址4"))),
        {officeCode});
}

RoomRows officeRooms(const QString& officeCode, const QString& householdStatus) {
    // All rooms of the office in one statement: the tree's cost must not grow with its buildings.
    const QString sql =
        QStringLiteral("SELECT r.L_ID, r.S_ID, r.室, r.字, r.房屋性质, h.ZH_ID, h.姓名"
                       " FROM 室表 r INNER JOIN 楼表 b ON b.L_ID = r.L_ID"
                       " LEFT JOIN 业主表 h ON h.S_ID = r.S_ID AND h.说明 = ?"
                       " WHERE b.管理处 = ? ORDER BY r.L_ID, %1, r.室, r.S_ID, h.ZH_ID")
            .arg(dialect::len(QStringLiteral("r.室")));
    RoomRows rooms;
    // Bound in placeholder order: the status in the join comes before the office in the WHERE.
    forEachRow(sql, {householdStatus, officeCode}, [&rooms](const Row& r) { rooms.push_back(roomOf(r)); });
    return rooms;
}

std::vector<qint64> buildingScope(const QString& userCode) {
    // Empty when the user has no rows, which commercialBuildings takes as no limit.
    return selectAs<qint64>(QStringLiteral("SELECT L_ID FROM 楼域范围设置 WHERE 工号 = ?"), {userCode},
                            [](const Row& r) { return r.integer(0); });
}

std::vector<BuildingRow> commercialBuildings(const QString& officeCode, const std::vector<qint64>& scope) {
    using dialect::len;
    QVariantList params{officeCode};
    QString scopeCondition;
    // An empty scope adds no condition and all the office's buildings come; otherwise one
    // placeholder per id follows the office code, so scope {3, 8} adds two.
    if (!scope.empty()) {
        scopeCondition = QStringLiteral(" AND L_ID IN (%1)").arg(placeholders(int(scope.size())));
        for (qint64 id : scope)
            params << qlonglong(id);
    }
    return readBuildings(
        QStringLiteral("SELECT %1 FROM 楼表 WHERE 管理处 = ?%2 ORDER BY %3, 楼编号, 路, %4, 弄, %5, 支弄, %6, 号")
            .arg(kAddressColumns, scopeCondition, len(QStringLiteral("楼编号")), len(QStringLiteral("弄")),
                 len(QStringLiteral("支弄")), len(QStringLiteral("号"))),
        params);
}

// `terminated` picks contracts with or without a termination date. A non-empty year further keeps
// terminations from y0101 to y1231, both ends included, compared as yyyymmdd texts.
std::vector<ContractRow> officeContracts(const QString& officeCode, bool terminated, const QString& year) {
    QString sql = contractColumns() + contractFrom() +
                  QStringLiteral(" AND r.L_ID IN (SELECT L_ID FROM 楼表 WHERE 管理处 = ?) AND c.合同中止日期 IS %1")
                      .arg(terminated ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
    QVariantList params{kLease, officeCode};
    if (!year.isEmpty()) {
        sql += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(dialect::ymd(QStringLiteral("c.合同中止日期")));
        params << year + QStringLiteral("0101") << year + QStringLiteral("1231");
    }
    // Ordered by building, so byBuilding keeps each building's contracts in contract number order.
    sql += QStringLiteral(" ORDER BY r.L_ID, c.合同编号");
    return selectAs<ContractRow>(sql, params, readContract);
}

std::vector<ContractRow> buildingTerminatedContracts(qint64 buildingId, const QString& year) {
    const QString sql = contractColumns() + contractFrom() +
                        QStringLiteral(" AND r.L_ID = ? AND c.合同中止日期 IS NOT NULL AND %1 BETWEEN ? AND ?"
                                       " ORDER BY c.合同编号")
                            .arg(dialect::ymd(QStringLiteral("c.合同中止日期")));
    // The year goes in as its first and last day in yyyymmdd form, in the order the placeholders
    // stand after kLease.
    return selectAs<ContractRow>(sql, {kLease, qlonglong(buildingId), year + QStringLiteral("0101"), year + QStringLiteral("1231")},
                                 readContract);
}

std::map<qint64, QStringList> officeTerminationYears(const QString& officeCode) {
    // Only contracts with a termination date are read, so buildings without one get no entry in
    // the map.
    const QString sql = QStringLiteral("SELECT DISTINCT r.L_ID, %1 AS 中止").arg(dialect::ymd(QStringLiteral("c.合同中止日期"))) +
                        contractFrom() +
                        QStringLiteral(" AND r.L_ID IN (SELECT L_ID FROM 楼表 WHERE 管理处 = ?) AND c.合同中止日期 IS NOT NULL");
    std::map<qint64, QStringList> years;
    forEachRow(sql, {kLease, officeCode}, [&years](const Row& r) {
        // The first four characters of the yyyymmdd text are the year; each year is listed once
        // per building.
        const QString y = r.text(1).left(4);
        QStringList& list = years[r.integer(0)];
        if (!y.isEmpty() && !list.contains(y))
            list << y;
    });
    for (auto& [id, list] : years)
        std::sort(list.begin(), list.end(), std::greater<QString>());
    return years;
}

namespace {

template <class Rows>
QHash<qint64, std::vector<Rows>> byBuilding(std::vector<Rows> rows) {
    QHash<qint64, std::vector<Rows>> out;
    for (Rows& r : rows)
        out[r.buildingId].push_back(std::move(r));
    return out;
}

} // namespace

bool LoadResidentialTree(ui::KeyedTree& tree, int officeIndex, const QString& officeCode, const PayerTreeOptions& options) {
    // Returns false and leaves the tree untouched when it already shows this office; true after a
    // full rebuild.
    if (alreadyShown(tree, officeIndex))
        return false;
    tree.clear();
    // Hidden while nodes go in; finishBuild shows it again.
    tree.setVisible(false);
    ui::BusyPointer busy;
    tree.setCheckBoxes(options.checkBoxes);
    const std::vector<BuildingRow> buildings = residentialBuildings(officeCode);
    const RoomRows rooms = officeRooms(officeCode, options.householdStatus);
    const auto roomText = [&options](const RoomRow& r) {
        // A room's label is these five parts run together. The same parts are counted for the
        // reserve below and copied for the label, so the two totals agree.
        return std::array<QStringView, 5>{r.roomNo, r.suffix, u" ", r.name, options.roomTextSuffix};
    };
    const auto roomTag = [&options](const RoomRow& r) {
        // Without roomTagPropertyNature a room's tag is empty and adds nothing to the count.
        return options.roomTagPropertyNature ? QStringView(r.propertyNature) : QStringView();
    };
    // The tree is made at its full size at once: a first build in a process otherwise spends most of its
    // time growing the tree's stores on memory the process has not touched before. The characters are
    // counted in the same walk that finds each building's rooms.
    qsizetype characters = 0;
    for (const BuildingRow& b : buildings)
        characters += PayerNodeKey::building(b.id).size() + b.address.size();
    // The rooms come ordered by building: each building's rooms are one run of the list.
    QHash<qint64, std::pair<size_t, size_t>> runs;
    runs.reserve(qsizetype(buildings.size()));
    // i marks a building's first room and j runs to the next building's first; rooms of buildings
    // 7, 7, 9 give runs 7 as [0, 2) and 9 as [2, 3). This needs the rooms ordered by building: a
    // building seen again would have its earlier run replaced.
    for (size_t i = 0, j = 0; i < rooms.size(); i = j) {
        for (; j < rooms.size() && rooms[j].buildingId == rooms[i].buildingId; ++j) {
            const RoomRow& r = rooms[j];
            characters += PayerNodeKey::RoomKey::sizeOf(r.buildingId, r.roomId, r.householdId) + roomTag(r).size();
            for (const QStringView part : roomText(r))
                characters += part.size();
        }
        runs.insert(rooms[i].buildingId, {i, j});
    }
    // One node per building and per room row, with every key, text and tag character counted
    // above.
    tree.reserve(int(buildings.size() + rooms.size()), characters);
    tree.reserveChildren(nullptr, int(buildings.size()));
    // Keys and texts are made in place, the texts in one buffer that every room reuses; the tree keeps
    // its own copies.
    std::vector<char16_t> label;
    for (const BuildingRow& b : buildings) {
        ui::Node* building = tree.addUnder(nullptr, PayerNodeKey::building(b.id), b.address, u"1");
        const auto run = runs.constFind(b.id);
        // A building whose node comes back null, or that has no run of rooms, gets no room nodes.
        if (!building || run == runs.constEnd())
            continue;
        tree.reserveChildren(building, int(run->second - run->first));
        // Each room's key is made one room ahead and announced to the tree, which fetches the slot the
        // key will be filed in while this room is added.
        PayerNodeKey::RoomKey key(b.id, rooms[run->first].roomId, rooms[run->first].householdId);
        for (size_t i = run->first; i < run->second; ++i) {
            const RoomRow& r = rooms[i];
            std::optional<PayerNodeKey::RoomKey> next;
            if (i + 1 < run->second) {
                next.emplace(b.id, rooms[i + 1].roomId, rooms[i + 1].householdId);
                tree.expectKey(next->view());
            }
            const auto parts = roomText(r);
            size_t size = 0;
            for (const QStringView part : parts)
                size += size_t(part.size());
            // The buffer only grows, up to the longest label so far; each room reads just its
            // first `size` characters.
            if (label.size() < size)
                label.resize(size);
            char16_t* at = label.data();
            for (const QStringView part : parts)
                at = core::copyChars(at, part);
            tree.addUnder(building, key.view(), QStringView(label.data(), qsizetype(size)), u"2", roomTag(r));
            if (next)
                key = *next;
        }
    }
    finishBuild(tree, officeIndex);
    return true;
}

bool LoadCommercialContractTree(ui::KeyedTree& tree, int officeIndex, const QString& officeCode, const QString& userCode,
                                const PayerTreeOptions& options) {
    if (alreadyShown(tree, officeIndex))
        return false;
    const std::vector<qint64> scope = buildingScope(userCode);
    tree.clear();
    tree.setVisible(false);
    ui::BusyPointer busy;
    tree.setCheckBoxes(options.checkBoxes);
    const std::vector<BuildingRow> buildings = commercialBuildings(officeCode, scope);
    // Running contracts grouped by building, ready for each building's running group.
    const auto running = byBuilding(officeContracts(officeCode, false));
    std::map<qint64, QStringList> years;
    QHash<qint64, std::vector<ContractRow>> terminated;
    // Years are read whenever terminated contracts are shown, but their contracts only with
    // fillYearsAtBuild; otherwise year nodes stay empty, for LoadTerminatedYearContracts to fill
    // one at a time.
    if (options.terminatedContracts) {
        years = officeTerminationYears(officeCode);
        if (options.fillYearsAtBuild)
            terminated = byBuilding(officeContracts(officeCode, true));
    }
    // Today in the same yyyymmdd form as the contract dates, for isOverdue.
    const QString today = core::today().toString(QStringLiteral("yyyyMMdd"));
    for (const BuildingRow& b : buildings) {
        tree.add({}, PayerNodeKey::building(b.id), b.address, QStringLiteral("1"));
        const QString groupKey = PayerNodeKey::runningGroup(b.id);
        tree.add(PayerNodeKey::building(b.id), groupKey, QStringLiteral("履行中合同"), QStringLiteral("1"));
        const auto it = running.constFind(b.id);
        if (it != running.constEnd())
            for (const ContractRow& c : *it)
                addContractNode(tree, groupKey, c, true, today);
        if (!options.terminatedContracts)
            continue;
        const QString endedKey = PayerNodeKey::terminatedGroup(b.id);
        tree.add(PayerNodeKey::building(b.id), endedKey, QStringLiteral("已中止合同"), QStringLiteral("1"));
        const auto y = years.find(b.id);
        if (y == years.end())
            continue;
        // Year nodes are labelled with the year and "年"; the fill below reads the first four
        // characters of the label back.
        for (const QString& year : y->second)
            tree.add(endedKey, PayerNodeKey::year(year, b.id), year + QStringLiteral("年"), QStringLiteral("2"));
    }
    if (options.fillYearsAtBuild) {
        // Contracts go under their years in the order the report screens' walk over the year nodes
        // would add them: year node by year node.
        for (ui::Node* node : QVector<ui::Node*>(tree.nodes())) {
            // Only year nodes without children are filled, so a year already holding contracts
            // gets none added twice.
            if (PayerNodeKey::kindOf(node->Key()) != PayerNodeKey::Kind::Year || node->Children() > 0)
                continue;
            const QString year = node->Text().left(4);
            // The year's parent is the terminated group, as "Z7 ZZ", which gives building 7.
            const qint64 lid = PayerNodeKey::buildingOfTerminatedGroup(node->Parent()->Key());
            const auto it = terminated.constFind(lid);
            if (it == terminated.constEnd())
                continue;
            for (const ContractRow& c : *it)
                if (c.terminationYmd.left(4) == year)
                    addContractNode(tree, node->Key(), c, false, today);
        }
    }
    finishBuild(tree, officeIndex);
    return true;
}

void LoadTerminatedYearContracts(ui::KeyedTree& tree, ui::Node* yearNode) {
    // Fills one year node with one query for its building and year; a null node, or one without a
    // parent, does nothing.
    if (!yearNode || !yearNode->Parent())
        return;
    const qint64 lid = PayerNodeKey::buildingOfTerminatedGroup(yearNode->Parent()->Key());
    // A label "y年" gives "y"; a label without that ending is used whole.
    const QString year = yearNode->Text().endsWith(QStringLiteral("年")) ? yearNode->Text().chopped(1) : yearNode->Text();
    for (const ContractRow& c : buildingTerminatedContracts(lid, year))
        addContractNode(tree, yearNode->Key(), c, false, {});
}

} // namespace data
