// Two operators' programs on one database file at the same time, each opening a settings screen and
// saving, round after round, so that one loads while the other saves as often as they can:
//   - two invoicing-item settings screens on office 01 (tests/helpers/tax_settings_racer.cpp): both add
//     the round's item, one raises item 11's rate and the other its tax-disk code. The office ends with
//     one setting per item, and item 11 holds every raise that was reported saved, none undone;
//   - two export-numbering panels (tests/helpers/numbering_racer.cpp): both raise office 01's start
//     number, and each claims one of the same three prefixes for an office of its own. Triggers on the file note
//     every moment the start number went down under its prefix or two offices held one prefix.
// No program meets a lock it does not wait for. The settings tests run through Qt's SQLite driver and
// through the ODBC driver the program speaks to SQL Server with; the helpers take the same way.

#include "data/sql.h"
#include "support/builders.h"
#include "support/racers.h"
#include "support/test_db.h"

#include <QSqlRecord>
#include <QtTest>

#include <algorithm>
#include <memory>

using testsupport::queryInt;

namespace {

constexpr int kSettingsRounds = 40;
constexpr int kNumberingRounds = 100;
const QStringList kRacers{QStringLiteral("甲"), QStringLiteral("乙")};

// The lines of one racer of the whole output, in the order it wrote them: the helpers' outputs are
// collected one after the other.
QStringList linesOf(const QStringList& lines, const QString& word) {
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(word + u' '))
            out << l;
    return out;
}

} // namespace

class tst_settings_race : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;

private slots:
    void init() { db = std::make_unique<testsupport::TestDb>(); }
    void cleanup() { db.reset(); }

    void twoSettingsScreensSaveOneOffice() {
        using namespace testsupport;
        office({.code = "01", .name = "东区"});
        chargeItem({.code = "11", .name = "违约金"});
        for (int r = 0; r < kSettingsRounds; ++r)
            chargeItem({.code = QString::number(100 + r), .name = QStringLiteral("项目%1").arg(r)});
        taxSetting({.office = "01", .item = "11", .taxItemCode = "1000", .taxItemName = "违约", .ratePercent = 6});

        QString failure;
        const QStringList lines = runRacers(QStringLiteral("tax_settings_racer"), db->path(), kRacers,
                                            {QString::number(kSettingsRounds)}, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(lines.size(), 2 * kSettingsRounds);
        QStringList wrong = linesOf(lines, QStringLiteral("FAILED"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));

        // The first racer's lines come first; each racer's saves are counted from its own lines.
        const QStringList first = lines.mid(0, kSettingsRounds), second = lines.mid(kSettingsRounds);
        const auto saved = [](const QStringList& own) {
            return int(std::count_if(own.begin(), own.end(), [](const QString& l) { return l.startsWith("SAVED "); }));
        };
        for (const QSqlRecord& r : data::select("SELECT DH, COUNT(*) FROM 税控盘收费项目设置 WHERE 管理处 = '01' "
                                                "GROUP BY DH HAVING COUNT(*) > 1"))
            wrong << QStringLiteral("item %1 set %2 times").arg(r.value(0).toString(), r.value(1).toString());
        // Every round a save went through for left its item set.
        for (const QString& l : linesOf(lines, QStringLiteral("SAVED"))) {
            const QString item = QString::number(100 + l.section(u' ', 1, 1).toInt());
            if (queryInt("SELECT COUNT(*) FROM 税控盘收费项目设置 WHERE 管理处 = '01' AND DH = ?", {item}) != 1)
                wrong << QStringLiteral("saved without its item: ") + l;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        // No raise was undone by the other screen's save.
        QCOMPARE(queryInt("SELECT 税率 FROM 税控盘收费项目设置 WHERE 管理处 = '01' AND DH = '11'"), 6 + saved(first));
        QCOMPARE(queryInt("SELECT SKDH FROM 税控盘收费项目设置 WHERE 管理处 = '01' AND DH = '11'"), 1000 + saved(second));
        qInfo("%d saves went through, %d were refused", saved(first) + saved(second),
              int(linesOf(lines, QStringLiteral("REFUSED")).size()));
    }

    void twoNumberingPanelsSaveAtOnce() {
        using namespace testsupport;
        office({.code = "01", .name = "东区", .noPrefix = 888, .startNo = 1});
        office({.code = "02", .name = "西区"});
        office({.code = "03", .name = "北区"});
        runStatements({
            "CREATE TABLE 竞争记录 (内容 TEXT)",
            "CREATE TRIGGER 起始编号降低 AFTER UPDATE ON 设置管理处 "
            "WHEN NEW.编号字 = OLD.编号字 AND NEW.起始编号 < OLD.起始编号 BEGIN "
            "INSERT INTO 竞争记录 VALUES ('lowered ' || NEW.GYD_DH || ' ' || OLD.起始编号 || ' to ' || NEW.起始编号); END",
            "CREATE TRIGGER 编号字共用 AFTER UPDATE ON 设置管理处 "
            "WHEN (SELECT COUNT(*) FROM 设置管理处 WHERE 编号字 = NEW.编号字) > 1 BEGIN "
            "INSERT INTO 竞争记录 VALUES ('shared ' || NEW.编号字); END",
        });

        QString failure;
        const QStringList lines = runRacers(QStringLiteral("numbering_racer"), db->path(), kRacers,
                                            {QString::number(kNumberingRounds)}, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(lines.size(), 2 * 2 * kNumberingRounds);
        QStringList wrong = linesOf(lines, QStringLiteral("FAILED"));
        for (const QSqlRecord& r : data::select("SELECT 内容 FROM 竞争记录"))
            wrong << r.value(0).toString();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));

        // The stored start number is the highest one reported stored.
        int highest = 1;
        for (const QString& l : linesOf(lines, QStringLiteral("RAISED")))
            highest = std::max(highest, l.section(u' ', 1, 1).toInt());
        QCOMPARE(queryInt("SELECT 起始编号 FROM 设置管理处 WHERE GYD_DH = '01'"), highest);
        QCOMPARE(queryInt("SELECT 编号字 FROM 设置管理处 WHERE GYD_DH = '01'"), 888);
        qInfo("%d raises and %d claims went through, %d saves were refused",
              int(linesOf(lines, QStringLiteral("RAISED")).size()), int(linesOf(lines, QStringLiteral("CLAIMED")).size()),
              int(linesOf(lines, QStringLiteral("REFUSED")).size()));
    }
};

QTEST_GUILESS_MAIN(tst_settings_race)
#include "tst_settings_race.moc"
