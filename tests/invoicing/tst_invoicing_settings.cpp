// The invoicing settings: server table, department key row, drawer and taxpayer INI files, and the
// machine-bound key lookups.

#include "core/gbk.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_settings.h"
#include "invoicing/machine_key.h"
#include "platform/program_dir.h"
#include "support/scripted_host.h"
#include "support/test_db.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace invoicing;

namespace {

// Dereferences the result of core::gbk::encode without checking it, so the text must be encodable.
// A QVERIFY failure here returns only from this helper, and the calling test goes on to its own
// checks.
void writeGbk(const QString &path, const QString &text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(*core::gbk::encode(text));
}

// Makes the parent directories first, because paths such as sys/block/sda/device do not exist yet
// under a fresh temporary root.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A null QVariant typed as QString, used where a column must hold a text NULL rather than an empty
// string, as in the null address and null serial rows.
QVariant nullText() {
    return QVariant(QMetaType::fromType<QString>());
}

// The password column is built as "pw-" plus the key id, so key K1 is stored with pw-K1, which the
// tests later expect in ctx.KeyPassword. Rows with no delete date or disk id pass the empty
// QVariant defaults.
void insertKey(const QString &dept, const QVariant &keyId, const QVariant &serialNo, const QVariant &address,
               const QVariant &bank, const QVariant &parent, const QVariant &deleted = {},
               const QVariant &diskId = {}) {
    data::execute(
        QStringLiteral(
            "INSERT INTO 开票部门对应税控钥匙设置 (部门代号, 税控钥匙标识, 税控钥匙密码, 税控钥匙SN, "
            "营业地址及电话, 开户银行及账号, 上级部门名称, 删除日期, 开票机器硬盘ID) VALUES (?,?,?,?,?,?,?,?,?)"),
        {dept, keyId, QStringLiteral("pw-") + keyId.toString(), serialNo, address, bank, parent, deleted, diskId});
}

} // namespace

// init gives each test its own TestDb and ScriptedHost, so inserted rows never carry over between
// tests. host_ holds the messages a test expects, and host_->clean() with report() checks them
// after the calls.
class InvoicingSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> db_;
    std::unique_ptr<testsupport::ScriptedHost> host_;

    // Resolves names through platform::programFile, so INI files are written where the code under
    // test reads them.
    QString file(const QString &name) const { return platform::programFile(name); }

private slots:
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        host_ = std::make_unique<testsupport::ScriptedHost>();
        // Department 0101 is the code the key lookups match: tests insert 0101 rows to be found,
        // and a 0202 row that must be ignored.
        data::login().CurrentDeptCode = QStringLiteral("0101");
        data::login().CurrentDeptName = QStringLiteral("财务部");
    }
    // Clears the device root so no later test reads disk data from a temporary directory that has
    // already been removed.
    void cleanup() {
        setDeviceRoot({});
        host_.reset();
        db_.reset();
    }

    // The rows cover blanks around both key and value, surrounding double quotes removed while the
    // inner space is kept, and an empty result for a missing key, section or file. The missing-key
    // row asks for a key that shares the section's name.
    void iniValues_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString ini =
            QStringLiteral("[开票人]\r\n收款人=王五\r\n复核人 = 赵六 \r\n[纳税人]\r\n纳税单位名称=\"某某 公司\"\r\n");
        QTest::newRow("value") << ini << "开票人"
                               << "收款人"
                               << "王五";
        QTest::newRow("blanks around") << ini << "开票人"
                                       << "复核人"
                                       << "赵六";
        QTest::newRow("quotes removed") << ini << "纳税人"
                                        << "纳税单位名称"
                                        << "某某 公司";
        QTest::newRow("missing key") << ini << "开票人"
                                     << "开票人"
                                     << "";
        QTest::newRow("missing section") << ini << "其他"
                                         << "收款人"
                                         << "";
        QTest::newRow("missing file") << QString() << "开票人"
                                      << "收款人"
                                      << "";
    }
    void iniValues() {
        QFETCH(QString, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString path = file(QStringLiteral("开票人配置.ini"));
        // The missing-file row passes empty content, so the file is not written in that row.
        if (!content.isEmpty())
            writeGbk(path, content);
        QCOMPARE(ReadIniValue(path, section, key), value);
    }

    // LoadDrawerNames overwrites Text1[4..6] only where the INI has a non-empty value. In the
    // payee-only row the reviewer is blank and the drawer key is absent, so slots 5 and 6 keep
    // their preset text.
    void drawerNames_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("payee only") << QStringLiteral("[开票人]\r\n收款人=王五\r\n复核人=\r\n")
                                    << QStringList{"王五", "原复核", "原开票"};
        QTest::newRow("all three") << QStringLiteral("[开票人]\r\n收款人=王五\r\n复核人=赵六\r\n开票人=钱七\r\n")
                                   << QStringList{"王五", "赵六", "钱七"};
        QTest::newRow("no file") << QString() << QStringList{"原收款", "原复核", "原开票"};
    }
    void drawerNames() {
        QFETCH(QString, content);
        QFETCH(QStringList, names);
        if (!content.isEmpty())
            writeGbk(file(QStringLiteral("开票人配置.ini")), content);
        InvoiceForm form;
        // Preset texts mark which slots LoadDrawerNames leaves alone.
        form.Text1[4] = QStringLiteral("原收款");
        form.Text1[5] = QStringLiteral("原复核");
        form.Text1[6] = QStringLiteral("原开票");
        LoadDrawerNames(form);
        QCOMPARE((QStringList{form.Text1[4], form.Text1[5], form.Text1[6]}), names);
    }

    // Order matters here. LoadServerSettings fills host, port and the four grid cells with
    // head-office name, tax id, address and bank. LoadDepartmentKey then replaces grid cells 2 and
    // 3 with the department row's values and strips the dashes from A1-B2-C3 to give A1B2C3. Last,
    // LoadTaxpayerOverride finds the INI file whose name starts with the parent department name's
    // text before its space.
    void serverSettingsThenDepartmentThenTaxpayer() {
        data::execute(QStringLiteral(
            "INSERT INTO 开票服务器及纳税人设置 VALUES ('10.1.1.1', '8001', 'T-1', '总公司', '总部地址', '总部银行')"));
        insertKey(QStringLiteral("0101"), QStringLiteral("K1"), QStringLiteral("A1-B2-C3"), QStringLiteral("分部地址"),
                  QStringLiteral("分部银行"), QStringLiteral("Halvesk 物业"));
        writeGbk(file(QStringLiteral("Halvesk_纳税人信息.ini")), QStringLiteral("[纳税人]\r\n纳税单位识别号=T-9\r\n"));
        InvoicingContext ctx;
        InvoiceForm form;
        LoadServerSettings(ctx, form);
        QCOMPARE(ctx.ServerHost, QStringLiteral("10.1.1.1"));
        QCOMPARE(ctx.ServerPort, QStringLiteral("8001"));
        QCOMPARE(form.MSFlexGrid3, (std::array<QString, 4>{"总公司", "T-1", "总部地址", "总部银行"}));

        QVERIFY(LoadDepartmentKey(ctx, form));
        QCOMPARE(ctx.KeyId, QStringLiteral("K1"));
        QCOMPARE(ctx.KeyPassword, QStringLiteral("pw-K1"));
        QCOMPARE(ctx.KeySerialNo, QStringLiteral("A1B2C3"));
        QCOMPARE(ctx.ParentDeptName, QStringLiteral("Halvesk 物业"));
        QCOMPARE(form.MSFlexGrid3, (std::array<QString, 4>{"总公司", "T-1", "分部地址", "分部银行"}));

        // A missing name key empties the seller name all the same.
        LoadTaxpayerOverride(ctx, form);
        QCOMPARE(ctx.SellerTaxId, QStringLiteral("T-9"));
        QCOMPARE(ctx.SellerName, QString());
        QCOMPARE(form.MSFlexGrid3, (std::array<QString, 4>{"", "T-9", "分部地址", "分部银行"}));
        // No host message may appear anywhere along this path.
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    // With no taxpayer file, grid cells 0 and 1 are still rewritten from ctx.SellerName and
    // ctx.SellerTaxId; the default form starts with them empty.
    void taxpayerFileAbsentRewritesGrid() {
        InvoicingContext ctx;
        ctx.SellerName = QStringLiteral("总公司");
        ctx.SellerTaxId = QStringLiteral("T-1");
        InvoiceForm form;
        LoadTaxpayerOverride(ctx, form);
        QCOMPARE(form.MSFlexGrid3[0], QStringLiteral("总公司"));
        QCOMPARE(form.MSFlexGrid3[1], QStringLiteral("T-1"));
    }

    // A row with a delete date is still selected. A null address becomes an empty string. A null
    // serial number makes LoadDepartmentKey report error 94 through the host and return false. An
    // empty serial is accepted.
    void departmentKey_data() {
        QTest::addColumn<QVariant>("serialNo");
        QTest::addColumn<QVariant>("address");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("message");
        QTest::newRow("deleted row still used")
            << QVariant(QStringLiteral("S-1")) << QVariant(QStringLiteral("地址")) << true << true << QString();
        QTest::newRow("null address becomes empty")
            << QVariant(QStringLiteral("S-1")) << nullText() << false << true << QString();
        QTest::newRow("null serial number") << nullText() << QVariant(QStringLiteral("地址")) << false << false
                                            << QStringLiteral("错误代码：94 错误描述：无效使用 Null");
        QTest::newRow("empty serial number")
            << QVariant(QString("")) << QVariant(QStringLiteral("地址")) << false << true << QString();
    }
    void departmentKey() {
        QFETCH(QVariant, serialNo);
        QFETCH(QVariant, address);
        QFETCH(bool, deleted);
        QFETCH(bool, found);
        QFETCH(QString, message);
        insertKey(QStringLiteral("0101"), QStringLiteral("K1"), serialNo, address, QStringLiteral("银行"), nullText(),
                  deleted ? QVariant(QDate(2024, 3, 1)) : QVariant());
        InvoicingContext ctx;
        // Values preset before the call show which fields LoadDepartmentKey overwrites. On failure
        // grid cell 2 keeps "grid", so the address is copied only after the serial succeeds.
        ctx.SellerAddressPhone = QStringLiteral("server address");
        InvoiceForm form;
        form.MSFlexGrid3[2] = QStringLiteral("grid");
        if (!message.isEmpty())
            host_->expect(message);
        QCOMPARE(LoadDepartmentKey(ctx, form), found);
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
        if (found) {
            QCOMPARE(ctx.KeyId, QStringLiteral("K1"));
            // For the null-address row, address.toString() is an empty QString, matching the
            // cleared field.
            QCOMPARE(ctx.SellerAddressPhone, address.toString());
            QCOMPARE(form.MSFlexGrid3[2], address.toString());
        } else {
            QCOMPARE(ctx.KeyId, QStringLiteral("K1")); // set before the failure
            QCOMPARE(form.MSFlexGrid3[2], QStringLiteral("grid"));
        }
    }

    // With no row for department 0101, the call returns false and clears both the seller address
    // and grid cell 2 instead of keeping the server values.
    void noDepartmentKey() {
        insertKey(QStringLiteral("0202"), QStringLiteral("K2"), QStringLiteral("S"), QStringLiteral("地址"),
                  QStringLiteral("银行"), nullText());
        InvoicingContext ctx;
        ctx.SellerAddressPhone = QStringLiteral("server address");
        InvoiceForm form;
        QVERIFY(!LoadDepartmentKey(ctx, form));
        QCOMPARE(ctx.SellerAddressPhone, QString());
        QCOMPARE(form.MSFlexGrid3[2], QString());
    }

    // Builds a fake sysfs and udev tree under a temporary root. loop0 is skipped, so disk index 0
    // is sda. Mode 1 gives the model, mode 2 the serial, and mode 3 "model,serial", with
    // surrounding blanks and newlines trimmed. sdb has no serial file, so its serial comes from
    // the udev data file named by its dev number 8:16.
    void diskIdentity() {
        QTemporaryDir root;
        setDeviceRoot(root.path());
        writeFile(root.filePath("sys/block/loop0/device/serial"), "LOOP");
        writeFile(root.filePath("sys/block/sda/device/serial"), "   WD-WX41A\n");
        writeFile(root.filePath("sys/block/sda/device/model"), "WDC WD10EZEX\n");
        writeFile(root.filePath("sys/block/sdb/device/model"), "Other\n");
        writeFile(root.filePath("sys/block/sdb/dev"), "8:16\n");
        writeFile(root.filePath("run/udev/data/b8:16"), "S:disk/by-id/x\nE:ID_SERIAL_SHORT=UDEV-77\n");

        QCOMPARE(GetHardDiskInfo(0, 2), QStringLiteral("WD-WX41A"));
        QCOMPARE(GetHardDiskInfo(0, 1), QStringLiteral("WDC WD10EZEX"));
        QCOMPARE(GetHardDiskInfo(0, 3), QStringLiteral("WDC WD10EZEX,WD-WX41A"));
        // The identify block keeps the untrimmed serial: bytes 20 to 39 hold three leading blanks,
        // the 8-character serial and 9 padding spaces, 20 bytes in all.
        QCOMPARE(DiskIdentifyData().size(), kDiskIdentifyBytes);
        QCOMPARE(DiskIdentifyData().mid(20, 20), QByteArray("   WD-WX41A         "));
        QCOMPARE(GetHardDiskInfo(1, 2), QStringLiteral("UDEV-77"));
        // Only the first disk's serial is listed, after its label.
        QCOMPARE(GetHDlist(), QStringLiteral("硬盘物理系列号:WD-WX41A"));
        // Index 2 has no disk, so the serial is empty and GetDiskInfo reports 0 for index 4.
        QCOMPARE(GetHardDiskInfo(2, 2), QString());
        QCOMPARE(GetDiskInfo(4), 0);
        QCOMPARE(GetHardDiskInfo(4, 2), QString());

        // A root with no device tree makes GetHDlist return its read-error text.
        setDeviceRoot(root.filePath("none"));
        QCOMPARE(GetHDlist(), QStringLiteral("读取错误"));
    }

    // FormatVolumeSerial writes upper-case hex zero-padded to eight digits and split four-four, so
    // 0xABCDEF becomes 00ABCDEF and then 00AB-CDEF; zero gives an empty string. Drive C may be
    // absent on the test host, so either empty or the pattern is accepted.
    void volumeSerial() {
        QCOMPARE(FormatVolumeSerial(0xABCDEF), QStringLiteral("00AB-CDEF"));
        QCOMPARE(FormatVolumeSerial(0x1234ABCD), QStringLiteral("1234-ABCD"));
        QCOMPARE(FormatVolumeSerial(0), QString());
        QCOMPARE(GetDiskVolume(QStringLiteral("Q")), QString());
        const QString c = GetDiskVolume(QStringLiteral("C"));
        QVERIFY(c.isEmpty() || QRegularExpression(QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}$")).match(c).hasMatch());
    }

    // ctx.MachineDiskId is taken from the first disk's serial, DISK-1. The OLD row matches that
    // disk but has a delete date, and OTHER belongs to another disk, so neither is used. Unlike
    // LoadDepartmentKey, this lookup skips deleted rows.
    void keyByMachine() {
        QTemporaryDir root;
        setDeviceRoot(root.path());
        writeFile(root.filePath("sys/block/sda/device/serial"), "DISK-1");
        insertKey(QStringLiteral("0101"), QStringLiteral("OLD"), QStringLiteral("S"), QStringLiteral("a"),
                  QStringLiteral("b"), nullText(), QVariant(QDate(2024, 1, 1)), QStringLiteral("DISK-1"));
        insertKey(QStringLiteral("0101"), QStringLiteral("OTHER"), QStringLiteral("S"), QStringLiteral("a"),
                  QStringLiteral("b"), nullText(), QVariant(), QStringLiteral("DISK-2"));
        InvoicingContext ctx;
        // The disk id is stored even when no key is found.
        QVERIFY(!LoadKeyByMachine(ctx));
        QCOMPARE(ctx.MachineDiskId, QStringLiteral("DISK-1"));
        insertKey(QStringLiteral("0101"), QStringLiteral("MINE"), QStringLiteral("S"), QStringLiteral("a"),
                  QStringLiteral("b"), nullText(), QVariant(), QStringLiteral("DISK-1"));
        QVERIFY(LoadKeyByMachine(ctx));
        QCOMPARE(ctx.KeyId, QStringLiteral("MINE"));
        QCOMPARE(ctx.KeyPassword, QStringLiteral("pw-MINE"));
    }

    // The row with a delete date is skipped in favour of K-01. An unknown office code clears both
    // KeyId and KeyPassword rather than keeping the previous key.
    void officeKey() {
        data::execute(QStringLiteral("INSERT INTO 开票管理处对应税控钥匙设置 VALUES ('01', 'GONE', 'x', '2024-01-01'), "
                                     "('01', 'K-01', 'p-01', NULL)"));
        InvoicingContext ctx;
        LoadOfficeKey(ctx, QStringLiteral("01"));
        QCOMPARE(ctx.KeyId, QStringLiteral("K-01"));
        QCOMPARE(ctx.KeyPassword, QStringLiteral("p-01"));
        LoadOfficeKey(ctx, QStringLiteral("02"));
        QCOMPARE(ctx.KeyId, QString());
        QCOMPARE(ctx.KeyPassword, QString());
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(InvoicingSettingsTest)
#include "tst_invoicing_settings.moc"
