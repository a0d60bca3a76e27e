#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The statements of the tax-control settings, the department and office keys and the invoice request
// serials. Values always go in bound; every function throws data::DbError.
namespace invoicing {

struct ServerSettingRow {
    QString host, port, taxpayerId, taxpayerName, addressPhone, bankAccount;
};
// The first row of 开票服务器及纳税人设置 (the table gives no order).
std::optional<ServerSettingRow> ReadServerSetting();

// The key row of a department, deleted or not; the key columns stay QVariants because a null there is
// a configuration fault the caller reports.
struct DeptKeyRow {
    QVariant keyId, keyPassword, keySerialNo;
    QVariant addressPhone, bankAccount, parentDeptName;
};
std::optional<DeptKeyRow> ReadDeptKey(const QString &deptCode);

// The print margins of the department's key row in force (no 删除日期).
struct DeptMargins {
    QVariant top, left;
};
std::optional<DeptMargins> ReadActiveDeptMargins(const QString &deptCode);

// Key id and password of a row in force found by department and machine disk, or by management office.
struct KeyPair {
    QVariant keyId, keyPassword;
};
std::optional<KeyPair> ReadMachineKey(const QString &deptCode, const QString &machineDiskId);
std::optional<KeyPair> ReadOfficeKey(const QString &officeCode);

// The largest 流水号 of a department's request rows; a null QVariant when there is none.
QVariant MaxRequestSerialNo(const QString &deptCode);
bool RequestSerialExists(const QString &serial);
void InsertRequestSerial(const QString &serial, const QString &deptCode, const QString &typeCode, qint64 serialNo,
                         int year);

} // namespace invoicing
