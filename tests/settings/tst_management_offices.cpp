// Management offices: which offices the office lists show, the export-file number made of prefix and
// serial, and the numbering's reads and writes.

#include "data/shared_loaders.h"
#include "data/sql.h"
#include "settings/management_offices.h"
#include "support/builders.h"
#include "support/test_db.h"

#include <QTest>

#include <memory>

using testsupport::queryInt;

class tst_management_offices : public QObject {
    Q_OBJECT

private slots:
    void init() { db_ = std::make_unique<testsupport::TestDb>(); }
    void cleanup() { db_.reset(); }

    void officeList();
    void exportFileNumber_data();
    void exportFileNumber();
    void numberingReadAndWritten();
    void prefixOfOtherOffices();

private:
    std::unique_ptr<testsupport::TestDb> db_;
};

void tst_management_offices::officeList() {
    testsupport::office({.code = "10", .name = "十区", .kind = 1});
    testsupport::office({.code = "2", .name = "二区", .kind = 2});
    testsupport::office({.code = "03", .name = "三区", .kind = 3});
    testsupport::office({.code = "04", .name = "四区", .endDate = QDate(2024, 1, 1)});
    testsupport::office({.code = "05", .name = "五区", .dept = "0202"});
    testsupport::office({.code = "01", .name = "一区"});
    auto codes = [](const std::vector<data::OfficeRow>& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r.code;
        return out;
    };
    // Kind 3 and closed offices are in no list; the code's length orders before its text.
    QCOMPARE(codes(data::managementOffices(true, {})), (QStringList{"2", "01", "05", "10"}));
    QCOMPARE(codes(data::managementOffices(false, "0101")), (QStringList{"2", "01", "10"}));
}

void tst_management_offices::exportFileNumber_data() {
    QTest::addColumn<qint64>("prefix");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QString>("number");
    QTest::newRow("7/123") << qint64(7) << qint64(123) << "700000123";
    QTest::newRow("888/1") << qint64(888) << qint64(1) << "88800000001";
    QTest::newRow("nine digits kept whole") << qint64(12) << qint64(123456789) << "12123456789";
    QTest::newRow("largest serial") << qint64(999) << settings::kLargestStartNo << "9992147483647";
}

void tst_management_offices::exportFileNumber() {
    QFETCH(qint64, prefix);
    QFETCH(qint64, serial);
    QFETCH(QString, number);
    QCOMPARE(settings::ExportFileNumber(prefix, serial), number);
}

void tst_management_offices::numberingReadAndWritten() {
    testsupport::office({.code = "01"});
    testsupport::office({.code = "02", .noPrefix = 7, .startNo = 123});
    const auto none = settings::officeNumbering("01");
    QVERIFY(none && !none->NoPrefix && !none->StartNo);
    const auto set = settings::officeNumbering("02");
    QVERIFY(set && set->NoPrefix == 7 && set->StartNo == 123);
    QVERIFY(!settings::officeNumbering("99"));

    settings::storeNumbering("01", 888, 1);
    QCOMPARE(queryInt("SELECT 编号字 * 100 + 起始编号 FROM 设置管理处 WHERE GYD_DH = '01'"), 88801);
    // An office removed meanwhile is no silent success.
    QVERIFY_THROWS_EXCEPTION(data::DbError, settings::storeNumbering("99", 1, 1));
}

void tst_management_offices::prefixOfOtherOffices() {
    testsupport::office({.code = "01", .noPrefix = 7});
    testsupport::office({.code = "02"});
    testsupport::office({.code = "03"});
    QVERIFY(settings::prefixUsedByOtherOffice("02", 7));
    QVERIFY(!settings::prefixUsedByOtherOffice("01", 7));
    // Several offices keep a null prefix at once.
    QVERIFY(!settings::prefixUsedByOtherOffice("02", 0));
}

QTEST_MAIN(tst_management_offices)
#include "tst_management_offices.moc"
