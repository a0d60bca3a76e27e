// Management offices: which offices the office lists show, the export-file number made of prefix and
// serial, and the numbering's reads and writes with the rules the write keeps.

#include "data/shared_loaders.h"
#include "data/sql.h"
#include "settings/management_offices.h"
#include "support/builders.h"
#include "support/test_db.h"

#include <QSqlRecord>
#include <QTest>

#include <memory>

using testsupport::queryInt;

// Covers the office list, the export-file number, and reading and storing an office's prefix and
// start number, including the rules that refuse a store.
class tst_management_offices : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so every test starts from a fresh database, and the builders
    // below write into it.
    void init() { db_ = std::make_unique<testsupport::TestDb>(); }
    void cleanup() { db_.reset(); }

    void officeList();
    void exportFileNumber_data();
    void exportFileNumber();
    void numberingReadAndWritten();
    void numberingRules_data();
    void numberingRules();
    void prefixOfOtherOffices();

private:
    // Owns the database for one test; cleanup releases it before the next test's init makes a new
    // one.
    std::unique_ptr<testsupport::TestDb> db_;
};

void tst_management_offices::officeList() {
    testsupport::office({.code = "10", .name = "十区", .kind = 1});
    testsupport::office({.code = "2", .name = "二区", .kind = 2});
    // Kind 3 keeps this office out of both lists.
    testsupport::office({.code = "03", .name = "三区", .kind = 3});
    // Setting an end date marks the office closed, which removes it from both lists.
    testsupport::office({.code = "04", .name = "四区", .endDate = QDate(2024, 1, 1)});
    // Only this office has a department; it is listed when the call passes true with no
    // department, and left out when it passes false with "0101".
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
    // The serial is padded to eight digits after the prefix: 7 and 123 give "7" followed by
    // "00000123".
    QTest::newRow("7/123") << qint64(7) << qint64(123) << "700000123";
    QTest::newRow("888/1") << qint64(888) << qint64(1) << "88800000001";
    // A nine-digit serial is wider than the padding and is written out in full, not cut.
    QTest::newRow("nine digits kept whole") << qint64(12) << qint64(123456789) << "12123456789";
    // The expected number shows the largest serial is 2147483647, which still appears whole after
    // the prefix 999.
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
    // An office with neither value set still yields a result, with both fields reading as zero.
    QVERIFY(none && !none->NoPrefix && !none->StartNo);
    const auto set = settings::officeNumbering("02");
    QVERIFY(set && set->NoPrefix == 7 && set->StartNo == 123);
    // An unknown office code yields no result at all, unlike an office with no numbering.
    QVERIFY(!settings::officeNumbering("99"));

    QCOMPARE(settings::storeNumbering("01", 888, 1).outcome, settings::NumberingStore::Stored);
    // One query checks both columns at once: 888 × 100 + 1 = 88801.
    QCOMPARE(queryInt("SELECT 编号字 * 100 + 起始编号 FROM 设置管理处 WHERE GYD_DH = '01'"), 88801);
    // An office removed meanwhile is no silent success.
    QCOMPARE(settings::storeNumbering("99", 1, 1).outcome, settings::NumberingStore::OfficeMissing);
}

void tst_management_offices::numberingRules_data() {
    QTest::addColumn<QString>("office");
    QTest::addColumn<qint64>("prefix");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<qint64>("least");
    using S = settings::NumberingStore;
    // Prefix 7 already belongs to office 02, so the store is refused; for this refusal the
    // expected least value is 1.
    QTest::newRow("prefix of another office") << "01" << qint64(7) << qint64(500) << int(S::PrefixTaken) << qint64(1);
    // Office 01 already stores serial 125 under prefix 888, so 124 is refused and least reports
    // 125 as the lowest allowed value.
    QTest::newRow("serial lowered") << "01" << qint64(888) << qint64(124) << int(S::StartTooLow) << qint64(125);
    QTest::newRow("serial kept") << "01" << qint64(888) << qint64(125) << int(S::Stored) << qint64(1);
    QTest::newRow("serial raised") << "01" << qint64(888) << qint64(126) << int(S::Stored) << qint64(1);
    // Under a new prefix the old serial no longer binds, so serial 1 is accepted.
    QTest::newRow("new prefix, lower serial") << "01" << qint64(889) << qint64(1) << int(S::Stored) << qint64(1);
    // Office 03 has prefix 5 but a null serial; a null serial counts as 1, so storing 1 is
    // accepted.
    QTest::newRow("null serial counts as 1") << "03" << qint64(5) << qint64(1) << int(S::Stored) << qint64(1);
    QTest::newRow("no prefix yet") << "04" << qint64(6) << qint64(1) << int(S::Stored) << qint64(1);
}

// The rules hold in the store itself; a refused store leaves every office as it was.
void tst_management_offices::numberingRules() {
    QFETCH(QString, office);
    QFETCH(qint64, prefix);
    QFETCH(qint64, serial);
    QFETCH(int, outcome);
    QFETCH(qint64, least);
    // Every row starts from the same four offices: 01 with prefix 888 and serial 125, 02 with
    // prefix 7, 03 with a prefix but no serial, and 04 with nothing.
    testsupport::office({.code = "01", .noPrefix = 888, .startNo = 125});
    testsupport::office({.code = "02", .noPrefix = 7, .startNo = 3});
    testsupport::office({.code = "03", .noPrefix = 5});
    testsupport::office({.code = "04"});
    const auto all = [] {
        QStringList rows;
        for (const QSqlRecord& r : data::select("SELECT GYD_DH, 编号字, 起始编号 FROM 设置管理处 ORDER BY GYD_DH"))
            rows << r.value(0).toString() + u'|' + r.value(1).toString() + u'|' + r.value(2).toString();
        return rows;
    };
    // Taken before the store so that a refusal can be checked against it, which proves that a
    // refused store changed no office.
    const QStringList before = all();
    const settings::NumberingStore store = settings::storeNumbering(office, prefix, serial);
    QCOMPARE(int(store.outcome), outcome);
    if (outcome == settings::NumberingStore::Stored) {
        const auto n = settings::officeNumbering(office);
        QVERIFY(n && n->NoPrefix == prefix && n->StartNo == serial);
    } else {
        // least is checked only on refusal, where it tells the operator the lowest serial that
        // would be accepted.
        QCOMPARE(store.least, least);
        QCOMPARE(all(), before);
    }
}

void tst_management_offices::prefixOfOtherOffices() {
    testsupport::office({.code = "01", .noPrefix = 7});
    testsupport::office({.code = "02"});
    testsupport::office({.code = "03"});
    // Prefix 7 is held by office 01, so it counts as taken when office 02 asks.
    QVERIFY(settings::prefixUsedByOtherOffice("02", 7));
    // An office's own prefix does not count against it.
    QVERIFY(!settings::prefixUsedByOtherOffice("01", 7));
    // Several offices keep a null prefix at once.
    QVERIFY(!settings::prefixUsedByOtherOffice("02", 0));
}

QTEST_MAIN(tst_management_offices)
#include "tst_management_offices.moc"
