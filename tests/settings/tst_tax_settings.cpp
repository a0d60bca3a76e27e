// The tax settings of an office: what the settings screen and the refund read, the save (updates by ID,
// inserts for new rows, one transaction, refused when another station changed the office meanwhile) and
// the apply to another office (delete and insert, one transaction per office), each with a failure
// injected midway.

#include "data/sql.h"
#include "settings/tax_settings.h"
#include "settings/tax_setting_rows.h"
#include "support/builders.h"
#include "support/test_db.h"

#include <QSqlRecord>
#include <QTest>

#include <memory>

using settings::TaxSettingEntry;
using taxsettingrows::officeRows;
using testsupport::queryInt;

namespace {

// Office 01 sets items 11 and 12 (12 with a null rate and an account missing from the chart); office 02
// sets item 11 and an item that has ended (13). Item 14 has no setting anywhere.
void fixture() {
    testsupport::office({.code = "01", .name = "东区"});
    testsupport::office({.code = "02", .name = "西区"});
    // 222101 is the only account in the chart, so item 11's tax account joins to a name, and
    // office 01's row for item 12, whose account is 999, joins to nothing.
    testsupport::ledgerAccount("222101", "应交税费");
    testsupport::chargeItem({.code = "11", .name = "违约金", .category = "其他", .taxAccount = "222101"});
    // No taxAccount is given, so text() stores a null 应税科目 for item 12; the items test expects an
    // empty account code for it.
    testsupport::chargeItem({.code = "12", .name = "赔偿金", .category = "其他"});
    // An end date in 2020 makes item 13 ended, so neither the items in use nor the refund list
    // offers it, although office 02 still has a row for it.
    testsupport::chargeItem({.code = "13", .name = "旧项目", .endDate = QDate(2020, 1, 1)});
    // Item 14 has the only 车位 category, so it sorts after the 其他 items; it has no setting in
    // either office, which makes it the item the save tests insert.
    testsupport::chargeItem({.code = "14", .name = "停车费", .category = "车位"});
    testsupport::taxSetting({.office = "01", .item = "11", .taxItemCode = "301", .taxItemName = "违约金", .ratePercent = 6});
    // An empty QVariant goes into 税率 as a null, and 999 is a tax account that the chart lacks.
    testsupport::taxSetting(
        {.office = "01", .item = "12", .taxItemCode = "302", .taxItemName = "赔偿", .ratePercent = QVariant(), .taxAccount = "999"});
    testsupport::taxSetting({.office = "02", .item = "11", .taxItemCode = "401", .taxItemName = "西违约", .ratePercent = 9});
    testsupport::taxSetting({.office = "02", .item = "13", .taxItemCode = "402", .taxItemName = "旧", .ratePercent = 3});
}

} // namespace

class tst_tax_settings : public QObject {
    Q_OBJECT

private slots:
    // Every test function gets a fresh database and the same fixture, so rows that one test saves,
    // deletes or replaces never reach the next one.
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        fixture();
    }
    // The hook is cleared here as well because a failed QVERIFY returns before a test's own reset,
    // and a hook left on would fail statements in the next test.
    void cleanup() {
        data::setStatementHook({});
        db_.reset();
    }

    void settingsOfOneOffice();
    void chargeItemsInUse();
    void refundItems();
    void rateValue_data();
    void rateValue();
    void saveUpdatesAndInserts();
    void saveFailureMidwayLeavesRows_data();
    void saveFailureMidwayLeavesRows();
    void saveRefusesWhatChangedMeanwhile_data();
    void saveRefusesWhatChangedMeanwhile();
    void saveRefusesRateThatIsNoNumber();
    void applyReplacesTargetRows();
    void applyFailureMidwayLeavesTarget();

private:
    // Owns the test database for the span of one test function; reset() in cleanup drops it.
    std::unique_ptr<testsupport::TestDb> db_;
};

void tst_tax_settings::settingsOfOneOffice() {
    auto rows = settings::officeTaxSettings("01");
    // The test sorts by item code because it does not rely on the order that officeTaxSettings
    // returns.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.ChargeItemCode < b.ChargeItemCode; });
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].ChargeItemCode, QStringLiteral("11"));
    QCOMPARE(rows[0].TaxItemCode, QStringLiteral("301"));
    QCOMPARE(rows[0].TaxRate, QStringLiteral("6"));
    QVERIFY(rows[0].accountFound);
    QCOMPARE(rows[0].AccountName, QStringLiteral("应交税费"));
    // The loaded ID is the key that saveOfficeTaxSettings uses to update this row.
    QVERIFY(rows[0].Id > 0);
    // A null rate reads as an empty text; an account missing from the chart is no joined account.
    QCOMPARE(rows[1].TaxRate, QString());
    QCOMPARE(rows[1].TaxAccountCode, QStringLiteral("999"));
    QVERIFY(!rows[1].accountFound);
    QCOMPARE(rows[1].AccountCode, QString());
}

void tst_tax_settings::chargeItemsInUse() {
    // The result must leave out ended item 13 and must keep items 12 and 14, which have no tax
    // account or no setting.
    auto items = settings::activeInvoicingChargeItems();
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.Code < b.Code; });
    QStringList codes;
    for (const auto& i : items)
        codes << i.Code;
    QCOMPARE(codes, (QStringList{"11", "12", "14"}));
    QCOMPARE(items[0].AccountCode, QStringLiteral("222101"));
    QCOMPARE(items[0].AccountName, QStringLiteral("应交税费"));
    // Item 12 was built without a tax account, so it has no account code.
    QCOMPARE(items[1].AccountCode, QString());
}

void tst_tax_settings::refundItems() {
    // Office 02 is used because it has a row for ended item 13, which must still not be offered.
    const auto items = settings::officeInvoicingItems("02");
    QStringList seen;
    for (const auto& i : items)
        seen << QStringLiteral("%1:%2:%3:%4").arg(i.Category, i.ChargeItemCode, i.TaxItemCode, i.TaxRate.toPlainText());
    // Ordered by category, then code; an item without a row of the office is offered with rate 0; an
    // ended item is offered nowhere.
    QCOMPARE(seen, (QStringList{"其他:11:401:9", "其他:12::0", "车位:14::0"}));
}

// valid says whether taxRateValue accepts the text; stored is the value it should give. Empty text
// gives a null, a trailing point is kept as typed, and a lone point, a second point, a sign or a
// percent mark are refused.
void tst_tax_settings::rateValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("empty: null") << QString() << true << data::nullText();
    QTest::newRow("whole") << "6" << true << QVariant("6");
    QTest::newRow("one decimal") << "6.5" << true << QVariant("6.5");
    QTest::newRow("point last") << "6." << true << QVariant("6.");
    QTest::newRow("lone point") << "." << false << QVariant();
    QTest::newRow("two points") << "6.5.1" << false << QVariant();
    QTest::newRow("letters pasted") << "6%" << false << QVariant();
    QTest::newRow("negative") << "-6" << false << QVariant();
}

void tst_tax_settings::rateValue() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QVariant, stored);
    const auto v = settings::taxRateValue(text);
    QCOMPARE(v.has_value(), valid);
    if (valid) {
        // Nullness is checked first because a null QVariant converts to an empty string, so
        // comparing texts alone would let a null pass for an empty value.
        QCOMPARE(v->isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(v->toString(), stored.toString());
    }
}

void tst_tax_settings::saveUpdatesAndInserts() {
    // ID of office 01's row for item 11, which the first entry carries so that the save updates
    // that row instead of inserting.
    const qint64 id11 = queryInt("SELECT ID FROM 税控盘收费项目设置 WHERE 管理处 = '01' AND DH = '11'");
    // The entries hold ID, item, tax account, tax item code, tax item name and rate. Passing a
    // fresh load as the third argument means nothing changed meanwhile, so the save must go
    // through.
    const auto saved = settings::saveOfficeTaxSettings("01",
                                                       {TaxSettingEntry{id11, "11", "", "311", "改名", "13"},
                                                        TaxSettingEntry{0, "14", "222101", "314", "停车", "9.5"}},
                                                       settings::officeTaxSettings("01"));
    QCOMPARE(saved.outcome, settings::TaxSettingsSave::Saved);
    // The rows read as item|code|name|rate|account. Item 11 is updated and its empty account
    // becomes null, item 14 is inserted, and item 12, which is not in the entries, stays as it
    // was.
    QCOMPARE(officeRows("01"),
             (QStringList{"11|311|改名|13|null", "12|302|赔偿|null|999", "14|314|停车|9.5|222101"}));
    QCOMPARE(officeRows("02").size(), 2);
}

// failing is the statement kind the injected failure hits: the update of item 11 itself, or the
// insert of item 14 after the update has already run.
void tst_tax_settings::saveFailureMidwayLeavesRows_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("the update") << "UPDATE";
    QTest::newRow("the insert after the update") << "INSERT";
}

void tst_tax_settings::saveFailureMidwayLeavesRows() {
    QFETCH(QString, failing);
    const QStringList before = officeRows("01");
    const qint64 id11 = queryInt("SELECT ID FROM 税控盘收费项目设置 WHERE 管理处 = '01' AND DH = '11'");
    // The load happens before the hook is installed, so only the save's own statements can fail.
    const auto loaded = settings::officeTaxSettings("01");
    testsupport::failStatementsWith(failing);
    QVERIFY_THROWS_EXCEPTION(data::DbError,
                             settings::saveOfficeTaxSettings("01", {TaxSettingEntry{id11, "11", "", "311", "改名", "13"},
                                                                    TaxSettingEntry{0, "14", "", "314", "停车", "9"}},
                                                             loaded));
    // The hook is removed before the rows are read back. The unchanged rows show that the update
    // of item 11 was rolled back with the failed insert.
    data::setStatementHook({});
    QCOMPARE(officeRows("01"), before);
}

void tst_tax_settings::saveRefusesWhatChangedMeanwhile_data() {
    // Statements are joined by "; " and run in that order. outcome is a TaxSettingsSave value, and
    // items are the item codes that the refusal names.
    QTest::addColumn<QString>("meanwhile");  // what another station did after the load
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("rate of the row changed") << "UPDATE 税控盘收费项目设置 SET 税率 = 13 WHERE DH = '11' AND 管理处 = '01'"
                                             << int(settings::TaxSettingsSave::Changed) << QStringList{"11"};
    QTest::newRow("account of the row changed")
        << "UPDATE 税控盘收费项目设置 SET 应税科目 = NULL WHERE DH = '11' AND 管理处 = '01'"
        << int(settings::TaxSettingsSave::Changed) << QStringList{"11"};
    QTest::newRow("row deleted") << "DELETE FROM 税控盘收费项目设置 WHERE DH = '11' AND 管理处 = '01'"
                                 << int(settings::TaxSettingsSave::Changed) << QStringList{"11"};
    QTest::newRow("row moved to another office") << "UPDATE 税控盘收费项目设置 SET 管理处 = '02' WHERE DH = '11' AND 管理处 = '01'"
                                                 << int(settings::TaxSettingsSave::Changed) << QStringList{"11"};
    // Another station set item 14, which the save would insert, so the save is refused as
    // AlreadySet and not as Changed.
    QTest::newRow("new item set meanwhile")
        << "INSERT INTO 税控盘收费项目设置 (管理处, DH, SKDH, SKXM, 税率) VALUES ('01', '14', '399', '停', 9)"
        << int(settings::TaxSettingsSave::AlreadySet) << QStringList{"14"};
    // Both conflicts are present and only Changed with item 11 is reported, so a changed row takes
    // precedence over a duplicate.
    QTest::newRow("a changed row is named before a duplicate")
        << "INSERT INTO 税控盘收费项目设置 (管理处, DH, SKDH, SKXM, 税率) VALUES ('01', '14', '399', '停', 9); "
           "UPDATE 税控盘收费项目设置 SET SKXM = '另' WHERE DH = '11' AND 管理处 = '01'"
        << int(settings::TaxSettingsSave::Changed) << QStringList{"11"};
    // The last three rows must not block the save: only office 01's loaded rows that the entries
    // touch, and office 01's new items, are compared.
    QTest::newRow("another office changed") << "UPDATE 税控盘收费项目设置 SET 税率 = 1 WHERE 管理处 = '02'"
                                            << int(settings::TaxSettingsSave::Saved) << QStringList{};
    QTest::newRow("another office set the new item")
        << "INSERT INTO 税控盘收费项目设置 (管理处, DH, SKDH, SKXM, 税率) VALUES ('02', '14', '499', '停', 9)"
        << int(settings::TaxSettingsSave::Saved) << QStringList{};
    QTest::newRow("a row the save leaves alone changed") << "UPDATE 税控盘收费项目设置 SET 税率 = 1 WHERE DH = '12' AND 管理处 = '01'"
                                                         << int(settings::TaxSettingsSave::Saved) << QStringList{};
}

// The save compares, inside its transaction, what the screen loaded with what is stored: a refused save
// writes nothing at all.
void tst_tax_settings::saveRefusesWhatChangedMeanwhile() {
    QFETCH(QString, meanwhile);
    QFETCH(int, outcome);
    QFETCH(QStringList, items);
    const auto loaded = settings::officeTaxSettings("01");
    // The ID is read before the meanwhile statements, because the delete row removes it.
    const qint64 id11 = queryInt("SELECT ID FROM 税控盘收费项目设置 WHERE 管理处 = '01' AND DH = '11'");
    testsupport::runStatements(meanwhile.split(QStringLiteral("; ")));
    // The rows are captured after the other station's change, so the comparison below checks that
    // the refused save itself wrote nothing.
    const QStringList before = officeRows("01");
    const auto saved = settings::saveOfficeTaxSettings(
        "01", {TaxSettingEntry{id11, "11", "", "311", "改名", "6"}, TaxSettingEntry{0, "14", "", "314", "停车", "9"}}, loaded);
    QCOMPARE(int(saved.outcome), outcome);
    QCOMPARE(saved.itemCodes, items);
    if (outcome == settings::TaxSettingsSave::Saved) {
        QVERIFY(officeRows("01").contains("11|311|改名|6|null"));
        QVERIFY(officeRows("01").contains("14|314|停车|9|null"));
    } else {
        QCOMPARE(officeRows("01"), before);
    }
}

void tst_tax_settings::saveRefusesRateThatIsNoNumber() {
    const QStringList before = officeRows("01");
    // The rate "." is not a number, so the save throws. Item 14's insert, placed first, must not
    // be left behind. The loaded list is empty because both entries are inserts.
    QVERIFY_THROWS_EXCEPTION(data::DbError, settings::saveOfficeTaxSettings(
                                                "01", {TaxSettingEntry{0, "14", "", "314", "停车", "9"},
                                                       TaxSettingEntry{0, "13", "", "312", "x", "."}}, {}));
    QCOMPARE(officeRows("01"), before);
}

void tst_tax_settings::applyReplacesTargetRows() {
    // The IDs 5 and 6 come from another office's rows, and the result is checked only by content,
    // so no ID is asserted here.
    settings::replaceOfficeTaxSettings("02", {TaxSettingEntry{5, "11", "222101", "301", "违约金", "6"},
                                              TaxSettingEntry{6, "12", "", "", "", ""}});
    // The target's row for the ended item 13 goes with the rest; empty cells go in as nulls.
    QCOMPARE(officeRows("02"), (QStringList{"11|301|违约金|6|222101", "12|null|null|null|null"}));
    // Applying to office 02 leaves the source office 01 with its two rows.
    QCOMPARE(officeRows("01").size(), 2);
}

void tst_tax_settings::applyFailureMidwayLeavesTarget() {
    const QStringList before = officeRows("02");
    // 312 is carried only by the second entry, so the failure is meant to come after the delete of
    // office 02's rows and the first insert.
    testsupport::failStatementsWith("312");
    QVERIFY_THROWS_EXCEPTION(data::DbError,
                             settings::replaceOfficeTaxSettings("02", {TaxSettingEntry{0, "11", "", "311", "a", "6"},
                                                                       TaxSettingEntry{0, "12", "", "312", "b", "6"}}));
    data::setStatementHook({});
    // Office 02 keeps its old rows, including ended item 13, which shows that the delete and both
    // inserts ran in one transaction.
    QCOMPARE(officeRows("02"), before);
}

QTEST_MAIN(tst_tax_settings)
#include "tst_tax_settings.moc"
