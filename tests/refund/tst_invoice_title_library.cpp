// The invoice-title library panel: the whole list and the empty library, search by name or initials,
// add, edit and delete with their checks and messages, and copying a title into the buyer fields.

#include "data/sql.h"
#include "refund/invoice_title_library.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/test_db.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using testsupport::ScriptedHost;

namespace {

// The item texts in display order, so a whole list can be compared with one QCOMPARE.
QStringList listed(const QListWidget& l) {
    QStringList t;
    for (int i = 0; i < l.count(); ++i)
        t << l.item(i)->text();
    return t;
}

// The screen around the panel: its main area and the four buyer fields.
struct Screen {
    QWidget window;
    // The panel must leave this widget disabled while it is open and enable it again when it
    // closes, as the tests check.
    QWidget* mainArea = new QWidget(&window);
    // The buyer fields in order: name, tax id, address and phone, bank account, as
    // copyOverwritesAllFourBuyerFields shows.
    std::array<QLineEdit*, 4> buyer{new QLineEdit(&window), new QLineEdit(&window), new QLineEdit(&window),
                                    new QLineEdit(&window)};
    refund::InvoiceTitleLibrary* panel = nullptr;
    Screen() {
        window.resize(1200, 900);
        // The panel is built in the constructor because it takes the buyer fields and main area,
        // which must exist first; every widget is a child of window and goes with it.
        panel = new refund::InvoiceTitleLibrary(&window, buyer, mainArea);
    }
};

} // namespace

class tst_invoice_title_library : public QObject {
    Q_OBJECT

private slots:
    // A fresh database for each test, dropped in cleanup, so titles never carry over between
    // tests.
    void init() { db_ = std::make_unique<testsupport::TestDb>(); }
    void cleanup() { db_.reset(); }

    void emptyLibraryStillAllowsAdding();
    void wholeListAndSelection();
    void search_data();
    void search();
    void requiredFields_data();
    void requiredFields();
    void addKeepsNameAsTypedAndNullsBlankOptionals();
    void editAndDelete();
    void copyOverwritesAllFourBuyerFields();
    void closingLeavesTheBuyerFields();

private:
    std::unique_ptr<testsupport::TestDb> db_;
};

// Opening an empty library shows its message and leaves only Command31 (add) usable; once one
// title is saved, the search box, the list and Command32 become usable.
void tst_invoice_title_library::emptyLibraryStillAllowsAdding() {
    Screen s;
    ScriptedHost host;
    host.expect(QStringLiteral("发票抬头库为空，请建立抬头库数据！"));
    s.panel->open();
    QVERIFY(!s.panel->isHidden());
    QVERIFY(!s.mainArea->isEnabled());
    QVERIFY(!s.panel->Text11->isEnabled());
    QVERIFY(!s.panel->List2->isEnabled());
    QVERIFY(!s.panel->Command32->isEnabled());
    QVERIFY(s.panel->Command31->isEnabled());

    s.panel->Command31_Click();
    QCOMPARE(s.panel->Frame5->title(), QStringLiteral("新增抬头"));
    // Command35 (delete) stays disabled while a new title is being added.
    QVERIFY(!s.panel->Command35->isEnabled());
    s.panel->Text14[0]->setText(QStringLiteral("甲公司"));
    s.panel->Text14[1]->setText(QStringLiteral("9131"));
    host.expect(QStringLiteral("发票抬头信息保存成功！"));
    s.panel->Command34_Click();
    QVERIFY(s.panel->Picture10->isHidden());
    QVERIFY(s.panel->Text11->isEnabled());
    QVERIFY(s.panel->List2->isEnabled());
    QVERIFY(s.panel->Command32->isEnabled());
    QCOMPARE(listed(*s.panel->List2), QStringList({"甲公司"}));
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

// The titles are inserted b then a but listed a then b, sorted by name, and Text11 starts with the
// first one; clicking a row copies its name into Text11.
void tst_invoice_title_library::wholeListAndSelection() {
    testsupport::invoiceTitle({.name = "b 公司", .taxId = "2"});
    testsupport::invoiceTitle({.name = "a 公司", .taxId = "1"});
    Screen s;
    ScriptedHost host;
    s.panel->open();
    QCOMPARE(listed(*s.panel->List2), QStringList({"a 公司", "b 公司"}));
    QCOMPARE(s.panel->Text11->text(), QStringLiteral("a 公司"));
    s.panel->List2->setCurrentRow(1);
    s.panel->List2_Click();
    QCOMPARE(s.panel->Text11->text(), QStringLiteral("b 公司"));
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

void tst_invoice_title_library::search_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("listedAfter");
    QTest::addColumn<QString>("text11After");
    // The titles come from search(): "by initials" matches the pinyin shyi and "by account"
    // matches the bank account 招行 6222001.
    const QStringList all = {"上海乙贸易", "深圳丙_物流", "深圳甲科技"};
    QTest::newRow("by name") << "深圳" << QStringList({"深圳丙_物流", "深圳甲科技"}) << "深圳丙_物流";
    QTest::newRow("by initials") << "shyi" << QStringList({"上海乙贸易"}) << "上海乙贸易";
    QTest::newRow("by account") << "6222" << QStringList({"深圳甲科技"}) << "深圳甲科技";
    QTest::newRow("blanks around the keyword") << "  shyi  " << QStringList({"上海乙贸易"}) << "上海乙贸易";
    // "_" is matched as typed, not as any character.
    QTest::newRow("underscore as typed") << "丙_" << QStringList({"深圳丙_物流"}) << "深圳丙_物流";
    // When nothing matches, the whole list stays and the keyword is left in the box.
    QTest::newRow("no match: list and keyword stay") << "北京" << all << "北京";
    QTest::newRow("underscore is no wildcard") << "圳_" << all << "圳_";
    // A keyword of only blanks is trimmed to nothing, so the search does not run and the blanks
    // stay.
    QTest::newRow("blank keyword does nothing") << "   " << all << "   ";
}

void tst_invoice_title_library::search() {
    QFETCH(QString, keyword);
    QFETCH(QStringList, listedAfter);
    QFETCH(QString, text11After);
    testsupport::invoiceTitle({.name = "深圳甲科技", .taxId = "9144A", .bankAccount = "招行 6222001", .pinyin = "szjkj"});
    testsupport::invoiceTitle({.name = "上海乙贸易", .taxId = "9131B", .addressPhone = "上海 021", .pinyin = "shyi"});
    testsupport::invoiceTitle({.name = "深圳丙_物流", .taxId = "9144C"});
    Screen s;
    ScriptedHost host;
    s.panel->open();
    s.panel->Text11->setText(keyword);
    // The search is started by Return in Text11.
    QTest::keyClick(s.panel->Text11, Qt::Key_Return);
    QCOMPARE(listed(*s.panel->List2), listedAfter);
    QCOMPARE(s.panel->Text11->text(), text11After);
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

void tst_invoice_title_library::requiredFields_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focusBox");
    QTest::newRow("name of blanks") << "   " << "9131" << "必须填写纳税人名称！" << 0;
    QTest::newRow("no number") << "甲" << " " << "必须填写纳税人识别号！" << 1;
}

// A name or tax id of only blanks is refused: the data row's message shows, the editor stays open,
// focus goes to the box to fix, and nothing is stored.
void tst_invoice_title_library::requiredFields() {
    QFETCH(QString, name);
    QFETCH(QString, taxId);
    QFETCH(QString, message);
    QFETCH(int, focusBox);
    Screen s;
    s.window.show();
    // The window must be active for QApplication::focusWidget to report the box.
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    ScriptedHost host;
    host.expectAny();
    s.panel->open();
    s.panel->Command31_Click();
    s.panel->Text14[0]->setText(name);
    s.panel->Text14[1]->setText(taxId);
    host.expect(message);
    s.panel->Command34_Click();
    QVERIFY(s.panel->Picture10->isVisible());
    QCOMPARE(QApplication::focusWidget(), s.panel->Text14[focusBox]);
    QCOMPARE(data::selectFirst("SELECT COUNT(*) FROM 发票抬头库")->value(0).toInt(), 0);
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

// The name is stored with its blanks, a tax id already in use is accepted, a blank address becomes
// NULL, the bank account is trimmed, and pinyin stays NULL.
void tst_invoice_title_library::addKeepsNameAsTypedAndNullsBlankOptionals() {
    testsupport::invoiceTitle({.name = "已有", .taxId = "9131"});
    Screen s;
    ScriptedHost host;
    s.panel->open();
    s.panel->Command31_Click();
    s.panel->Text14[0]->setText(QStringLiteral(" 甲公司 "));
    s.panel->Text14[1]->setText(QStringLiteral("9131"));  // duplicates are stored
    s.panel->Text14[2]->setText(QStringLiteral("   "));
    s.panel->Text14[3]->setText(QStringLiteral("  工行 123  "));
    host.expect(QStringLiteral("发票抬头信息保存成功！"));
    s.panel->Command34_Click();
    const QSqlRecord r = *data::selectFirst("SELECT 纳税人名称, 纳税人识别号, 地址电话, 银行账号, 拼音 FROM 发票抬头库 "
                                            "WHERE 纳税人名称 <> '已有'");
    QCOMPARE(r.value(0).toString(), QStringLiteral(" 甲公司 "));
    QCOMPARE(r.value(1).toString(), QStringLiteral("9131"));
    QVERIFY(r.value(2).isNull());
    QCOMPARE(r.value(3).toString(), QStringLiteral("工行 123"));
    QVERIFY(r.value(4).isNull());
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

void tst_invoice_title_library::editAndDelete() {
    const int id = testsupport::invoiceTitle({.name = "A 甲公司", .taxId = "1", .addressPhone = "地址", .pinyin = "jgs"});
    testsupport::invoiceTitle({.name = "B 乙公司", .taxId = "2"});
    Screen s;
    ScriptedHost host;
    s.panel->open();
    s.panel->Command32_Click();
    QCOMPARE(s.panel->Frame5->title(), QStringLiteral("编辑抬头"));
    QVERIFY(s.panel->Command35->isEnabled());
    QStringList boxes;
    for (QLineEdit* t : s.panel->Text14)
        boxes << t->text();
    // The editor has five boxes, pinyin last; a missing bank account shows as an empty box.
    QCOMPARE(boxes, QStringList({"A 甲公司", "1", "地址", "", "jgs"}));

    s.panel->Text14[0]->setText(QStringLiteral("C 丙公司"));
    s.panel->Text14[2]->setText(QString());
    host.expect(QStringLiteral("发票抬头信息保存成功！"));
    s.panel->Command34_Click();
    const QSqlRecord r = *data::selectFirst("SELECT 纳税人名称, 地址电话, 拼音 FROM 发票抬头库 WHERE ID = ?", {id});
    QCOMPARE(r.value(0).toString(), QStringLiteral("C 丙公司"));
    QVERIFY(r.value(1).isNull());
    QCOMPARE(r.value(2).toString(), QStringLiteral("jgs"));
    // The rename to C 丙公司 moves the title after B 乙公司 in the sorted list, and the pinyin is kept.
    QCOMPARE(listed(*s.panel->List2), QStringList({"B 乙公司", "C 丙公司"}));

    // Delete the edited title: No keeps it, Yes removes it.
    s.panel->List2->setCurrentRow(1);
    // Row 1 is now the renamed C 丙公司, which the editor loads for deletion.
    s.panel->Command32_Click();
    host.expect(QStringLiteral("您确定要删除抬头信息吗？"), ui::Answer::No);
    s.panel->Command35_Click();
    QCOMPARE(data::selectFirst("SELECT COUNT(*) FROM 发票抬头库")->value(0).toInt(), 2);
    host.expect(QStringLiteral("您确定要删除抬头信息吗？"), ui::Answer::Yes);
    host.expect(QStringLiteral("发票抬头信息删除成功！"));
    s.panel->Command35_Click();
    QCOMPARE(data::selectFirst("SELECT COUNT(*) FROM 发票抬头库 WHERE ID = ?", {id})->value(0).toInt(), 0);
    QVERIFY(s.panel->Picture10->isHidden());
    QCOMPARE(listed(*s.panel->List2), QStringList({"B 乙公司"}));

    // The editor's 关闭 stores nothing.
    s.panel->Command32_Click();
    s.panel->Text14[0]->setText(QStringLiteral("改了"));
    // Command33 closes the editor and drops the edit.
    s.panel->Command33_Click();
    QVERIFY(s.panel->Picture10->isHidden());
    QCOMPARE(data::selectFirst("SELECT COUNT(*) FROM 发票抬头库 WHERE 纳税人名称 = '改了'")->value(0).toInt(), 0);
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

// Command28 copies the selected title into all four buyer fields, an empty address included, then
// hides the panel and enables the main area again.
void tst_invoice_title_library::copyOverwritesAllFourBuyerFields() {
    testsupport::invoiceTitle({.name = "甲公司", .taxId = "9144", .addressPhone = "", .bankAccount = "工行 1"});
    Screen s;
    const QStringList before = {"旧买方", "旧税号", "旧地址", "旧账号"};
    for (int i = 0; i < 4; ++i)
        s.buyer[i]->setText(before[i]);
    ScriptedHost host;
    s.panel->open();
    s.panel->Command28_Click();
    // The title has no address: the old buyer's address must not stay beside the new buyer's name.
    QStringList after;
    for (QLineEdit* b : s.buyer)
        after << b->text();
    QCOMPARE(after, QStringList({"甲公司", "9144", "", "工行 1"}));
    QVERIFY(s.panel->isHidden());
    QVERIFY(s.mainArea->isEnabled());
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

// Both Command29 and Image6 close the panel without touching the buyer fields.
void tst_invoice_title_library::closingLeavesTheBuyerFields() {
    testsupport::invoiceTitle({.name = "甲公司", .taxId = "9144"});
    Screen s;
    s.buyer[0]->setText(QStringLiteral("原买方"));
    ScriptedHost host;
    s.panel->open();
    s.panel->Command29_Click();
    QVERIFY(s.panel->isHidden());
    QVERIFY(s.mainArea->isEnabled());
    s.panel->open();
    s.panel->Image6_Click();
    QVERIFY(s.panel->isHidden());
    QCOMPARE(s.buyer[0]->text(), QStringLiteral("原买方"));
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

QTEST_MAIN(tst_invoice_title_library)
#include "tst_invoice_title_library.moc"
