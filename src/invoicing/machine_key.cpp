/*
 * Identifies the machine's disk from the kernel's device information and uses that identity to
 * find a tax key. GetDiskInfo lists physical disks under /sys/block and reads each disk's serial,
 * falling back to udev's data, and its model. It writes both, blank-padded, into one process-wide
 * 256-byte buffer laid out like ATA identify data. GetHardDiskInfo and GetHDlist read the fields
 * back out of that buffer, so every call overwrites what the previous one left. LoadKeyByMachine
 * and LoadOfficeKey look keys up in the database and store them in the context. setDeviceRoot
 * prefixes every device path, so tests can redirect all reads to a folder.
 */
#include "invoicing/machine_key.h"

#include "core/gbk.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_queries.h"
#include "invoicing/tax_messages.h"
#include "ui/host.h"

#include <QDir>
#include <QFile>

#include <sys/statvfs.h>

namespace invoicing {
namespace {

constexpr int kSerialOffset = 20;
constexpr int kSerialBytes = 20;
constexpr int kModelOffset = 54;
constexpr int kModelBytes = 40;
// Only the first four physical disks are ever looked at.
constexpr int kMaxDrives = 4;

// Empty by default, so device paths are the real absolute ones; setDeviceRoot sets a folder that
// is prepended to them.
QString &deviceRoot() {
    static QString root;
    return root;
}

QByteArray &identifyData() {
    // One buffer for the whole process, zeroed at the start of each GetDiskInfo call;
    // DiskIdentifyData returns a reference to it.
    static QByteArray data(kDiskIdentifyBytes, '\0');
    return data;
}

QString devicePath(const QString &path) {
    return deviceRoot() + path;
}

QByteArray readSmall(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray value = f.read(4096);
    // The line end goes; leading blanks stay, as in the disk's own identify data.
    while (!value.isEmpty() && (value.endsWith('\n') || value.endsWith('\r')))
        value.chop(1);
    return value;
}

// Block devices that are physical disks, in the kernel's order of names: no loop, RAM, mapper, RAID or
// optical devices, and nothing without a device behind it.
QStringList physicalDisks() {
    static const QStringList skip = {QStringLiteral("loop"), QStringLiteral("ram"), QStringLiteral("zram"),
                                     QStringLiteral("dm-"),  QStringLiteral("md"),  QStringLiteral("sr"),
                                     QStringLiteral("fd"),   QStringLiteral("nbd")};
    QStringList disks;
    const QDir block(devicePath(QStringLiteral("/sys/block")));
    // The list is sorted by name, so drive 0 is the first remaining name in that order.
    for (const QString &name : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (std::any_of(skip.begin(), skip.end(), [&](const QString &p) { return name.startsWith(p); }))
            continue;
        // Entries without a device link are dropped.
        if (!QFileInfo::exists(block.filePath(name + QStringLiteral("/device"))))
            continue;
        disks << name;
    }
    return disks;
}

QByteArray diskSerial(const QString &disk) {
    const QString sys = devicePath(QStringLiteral("/sys/block/") + disk);
    QByteArray serial = readSmall(sys + QStringLiteral("/device/serial"));
    // A non-empty sysfs serial wins; udev is consulted only when it is missing or empty.
    if (!serial.isEmpty())
        return serial;
    // udev keeps the serial it read with the disk's identify data, by major:minor number.
    const QByteArray dev = readSmall(sys + QStringLiteral("/dev"));
    // The udev file name is "b" followed by the disk's major:minor text from its dev attribute.
    QFile udev(devicePath(QStringLiteral("/run/udev/data/b")) + QString::fromLatin1(dev));
    if (!dev.isEmpty() && udev.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : udev.readAll().split('\n'))
            if (line.startsWith("E:ID_SERIAL_SHORT="))
                return line.mid(18).trimmed();
    }
    return {};
}

void putField(QByteArray &data, int offset, int size, const QByteArray &value) {
    // Longer values are cut to the field size and shorter ones padded with blanks, so the buffer
    // size never changes. Example: "ABC" in a 20-byte field becomes ABC followed by 17 blanks.
    QByteArray field = value.left(size);
    field.append(QByteArray(size - field.size(), ' '));
    data.replace(offset, size, field);
}

QString field(int offset, int size) {
    QString text = core::gbk::decode(identifyData().mid(offset, size));
    // Blanks only: zero bytes inside the field stay, as they would in the identify data.
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b);
}

void info(const QString &text) {
    ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, QStringLiteral("系统提示"));
}

} // namespace

void setDeviceRoot(const QString &root) {
    deviceRoot() = root;
}

const QByteArray &DiskIdentifyData() {
    return identifyData();
}

int GetDiskInfo(quint8 drive) {
    // Cleared first, so a failed read leaves an all-zero buffer rather than the previous disk's
    // data.
    identifyData().fill('\0');
    // Drives 4 and above are refused even when present.
    if (drive >= kMaxDrives)
        return 0;
    const QStringList disks = physicalDisks();
    if (drive >= disks.size())
        return 0;
    const QString disk = disks[drive];
    const QByteArray serial = diskSerial(disk);
    const QByteArray model =
        readSmall(devicePath(QStringLiteral("/sys/block/") + disk + QStringLiteral("/device/model")));
    // A disk with neither a serial nor a model counts as unreadable. One with only one of them is
    // written with the other field all blanks.
    if (serial.isEmpty() && model.isEmpty())
        return 0;
    putField(identifyData(), kSerialOffset, kSerialBytes, serial);
    putField(identifyData(), kModelOffset, kModelBytes, model);
    return 1;
}

QString GetHardDiskInfo(quint8 drive, int mode) {
    if (GetDiskInfo(drive) != 1)
        return {};
    const QString serial = field(kSerialOffset, kSerialBytes);
    const QString model = field(kModelOffset, kModelBytes);
    // Any mode other than 1 or 2 gives "model,serial", each part already trimmed of blanks by
    // field().
    if (mode == 1)
        return model;
    if (mode == 2)
        return serial;
    return model + u',' + serial;
}

QString GetHDlist() {
    // Always reads drive 0, so it also overwrites the shared buffer.
    if (GetDiskInfo(0) != 1)
        return QStringLiteral("读取错误");
    return QStringLiteral("硬盘物理系列号:") + field(kSerialOffset, kSerialBytes);
}

QString FormatVolumeSerial(quint32 serial) {
    // Zero maps to "", so a file system without an id reads as no volume.
    if (serial == 0)
        return {};
    // Example: 0x1A2B3C gives "001A2B3C", which is returned as "001A-2B3C".
    const QString hex = QString::number(serial, 16).toUpper().rightJustified(8, u'0');
    return hex.left(4) + u'-' + hex.mid(4);
}

QString GetDiskVolume(const QString &driveLetter) {
    QString path = driveLetter.trimmed();
    // "C" or "C:" in any case means the root file system. Any other text must be an absolute path,
    // or the result is "".
    if (path.compare(QStringLiteral("C"), Qt::CaseInsensitive) == 0 ||
        path.compare(QStringLiteral("C:"), Qt::CaseInsensitive) == 0)
        path = QStringLiteral("/");
    if (!path.startsWith(u'/'))
        return {};
    struct statvfs st {};
    if (statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Only the low 32 bits of the file-system id are formatted.
    return FormatVolumeSerial(static_cast<quint32>(st.f_fsid & 0xFFFFFFFFu));
}

bool LoadKeyByMachine(InvoicingContext &ctx) {
    try {
        // Mode 2 gives the first disk's serial, or "" when the disk cannot be read; the lookup
        // runs with that value either way.
        ctx.MachineDiskId = GetHardDiskInfo(0, 2);
        const std::optional<KeyPair> key = ReadMachineKey(data::login().CurrentDeptCode, ctx.MachineDiskId);
        if (!key)
            return false;
        ctx.KeyId = key->keyId.toString();
        ctx.KeyPassword = key->keyPassword.toString();
        return true;
    } catch (const data::DbError &e) {
        info(RunTimeErrorText(e.number(), e.text()));
    }
    return false;
}

void LoadOfficeKey(InvoicingContext &ctx, const QString &officeCode) {
    try {
        const std::optional<KeyPair> key = ReadOfficeKey(officeCode);
        // With no row, both key fields are emptied. A database error is shown and leaves them as
        // they were.
        ctx.KeyId = key ? key->keyId.toString() : QString();
        ctx.KeyPassword = key ? key->keyPassword.toString() : QString();
    } catch (const data::DbError &e) {
        info(RunTimeErrorText(e.number(), e.text()));
    }
}

} // namespace invoicing
