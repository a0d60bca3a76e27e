#include "bench_data.h"

#include "data/connection.h"
#include "data/sql.h"

#include <QDate>

namespace bench {

void generate(const DataSize& size) {
    data::Transaction tx;
    data::execute(QStringLiteral("INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES ('01', '租赁合同')"));
    qint64 roomId = 0, householdId = 0;
    for (int b = 1; b <= size.residentialBuildings; ++b) {
        data::execute(QStringLiteral("INSERT INTO 楼表 (L_ID, 管理处, 地址1, 字1, 地址2) VALUES (?, 'R1', ?, '弄', ?)"),
                      {b, QStringLiteral("路%1").arg(b % 50), QStringLiteral("%1号").arg(b)});
        for (int r = 1; r <= size.roomsPerBuilding; ++r) {
            ++roomId;
            data::execute(QStringLiteral("INSERT INTO 室表 (S_ID, L_ID, 室) VALUES (?, ?, ?)"), {roomId, b, QString::number(100 * (r / 10 + 1) + r % 10)});
            if (r % 10 != 0)  // every tenth room stands empty
                data::execute(QStringLiteral("INSERT INTO 业主表 (ZH_ID, S_ID, 姓名, 说明) VALUES (?, ?, ?, '新进户')"),
                              {++householdId, roomId, QStringLiteral("户主%1").arg(householdId)});
        }
    }
    const int first = size.residentialBuildings + 1;
    for (int b = 0; b < size.commercialBuildings; ++b) {
        const int lid = first + b;
        data::execute(QStringLiteral("INSERT INTO 楼表 (L_ID, 管理处, 地址1, 楼编号, 路, 弄, 支弄, 号) VALUES (?, 'C1', ?, ?, '', '', '', '')"),
                      {lid, QStringLiteral("商楼%1").arg(b), QString::number(b)});
        for (int r = 1; r <= 10; ++r)
            data::execute(QStringLiteral("INSERT INTO 室表 (S_ID, L_ID, 室) VALUES (?, ?, ?)"), {++roomId, lid, QString::number(r)});
    }
    const qint64 firstCommercialRoom = qint64(size.residentialBuildings) * size.roomsPerBuilding + 1;
    const int commercialRooms = size.commercialBuildings * 10;
    for (int c = 1; c <= size.contracts; ++c) {
        const QVariant terminated = c % 4 == 0 ? QVariant(QDate(2015 + c % 8, 1 + c % 12, 1)) : QVariant(QMetaType::fromType<QDate>());
        data::execute(QStringLiteral("INSERT INTO 合同信息 (ID, 合同编号, 对方单位, 合同类型, 流转通过, 流转结束日期, 合同中止日期, 终止日期, 座落)"
                                     " VALUES (?, ?, ?, '01', 1, '2015-01-01', ?, ?, ?)"),
                      {c, QStringLiteral("HT%1").arg(c, 5, 10, QChar(u'0')), QStringLiteral("公司%1").arg(c), terminated,
                       QDate(2020 + c % 10, 6, 30), QStringLiteral("座落%1").arg(c)});
        data::execute(QStringLiteral("INSERT INTO 合同单元信息 (合同ID, 单元ID) VALUES (?, ?)"),
                      {c, firstCommercialRoom + (c * 7) % commercialRooms});
    }
    tx.commit();
}

} // namespace bench
