#pragma once

#include "invoicing/invoicing_context.h"

#include <QByteArray>
#include <QString>

namespace invoicing {

// A key bound to one invoicing machine: the department's key row whose 开票机器硬盘ID is the serial
// number of the machine's first disk. Sets MachineDiskId, KeyId and KeyPassword; true when found.
bool LoadKeyByMachine(InvoicingContext &ctx);
// The key of a management office (a row in force of 开票管理处对应税控钥匙设置); without such a row the
// key fields are emptied rather than left holding another key.
void LoadOfficeKey(InvoicingContext &ctx, const QString &officeCode);

// Disk identity. The identify data of the disk read last is kept in the shape of the first half of the
// ATA IDENTIFY block (serial number at offset 20, 20 bytes; model at offset 54, 40 bytes), filled here
// from the kernel's device information, which needs no raw device access.
constexpr int kDiskIdentifyBytes = 256;
const QByteArray &DiskIdentifyData();

// 1 when the identify data of physical disk `drive` (0 = the first) was read, else 0.
int GetDiskInfo(quint8 drive);
// mode 1 the model, mode 2 the serial number, any other mode "model,serial"; "" when the disk cannot be read.
QString GetHardDiskInfo(quint8 drive, int mode);
// "硬盘物理系列号:" and the first disk's serial number, or "读取错误".
QString GetHDlist();
// The volume serial number as XXXX-XXXX: drive letter C is the root file system; any other text names a
// mount point. "" when there is none.
QString GetDiskVolume(const QString &driveLetter);
QString FormatVolumeSerial(quint32 serial);

// Tests point the device queries at a folder laid out like /sys and /run.
void setDeviceRoot(const QString &root);

} // namespace invoicing
