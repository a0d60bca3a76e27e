// Loading a stored layout: a fixture layout "自定义格式" of department D1 (ID 1) with two lines, two fixed
// texts and fields covering both kinds of keyword; a withdrawn layout of the same name (ID 2) and one of
// department D2 named "押金" (ID 3). Box heights come from a measurer that answers 243 twips (5 mm).

#include "data/login_context.h"
#include "layout_print/loaded_layout.h"
#include "support/test_db.h"

#include <QTest>

#include <memory>

using namespace layout_print;

namespace {

// 300 × 200 viewport. The placement rows show that 5 is taken off each dimension before testing
// whether the page fits, giving 295 wide and 195 high.
const Viewport kViewport{QSizeF(300, 200), 5, 5};

// Every text measures 243 twips, which boxHeightMm turns into 5 mm (243 / 48.6).
qreal fixedHeight(const ui::PageFont&, const QString&) {
    return 243;
}

// Layout 2 carries a 停用日期 and layout 3 belongs to department D2. Layout 1 has six content rows,
// including 金额 with a trailing blank and one bold 金额 box. The last content row belongs to layout
// 3.
void fixture() {
    testsupport::runStatements({
        "INSERT INTO 票据自定义格式 (ID, 部门编号, 格式名称, 高, 宽, 编号字, 票据管理) "
        "VALUES (1, 'D1', '自定义格式', 93, 210, 'ZD', 1)",
        "INSERT INTO 票据自定义格式 (ID, 部门编号, 格式名称, 高, 宽, 编号字, 票据管理, 停用日期) "
        "VALUES (2, 'D1', '停用格式', 50, 50, 'TY', 0, '2024-01-01')",
        "INSERT INTO 票据自定义格式 (ID, 部门编号, 格式名称, 高, 宽, 编号字, 票据管理) "
        "VALUES (3, 'D2', '押金', 80, 150, 'YJ', 0)",
        "INSERT INTO 票据自定义格式线 VALUES (1, 10, 20, 200, 20, 2), (1, 10, 30, 200, 30, 1)",
        "INSERT INTO 票据自定义格式文字 VALUES (1, '押金收据', 80, 5, '黑体', 16, 1), "
        "(1, '付款人：', 10, 12, '宋体', 10, 0)",
        "INSERT INTO 票据自定义格式内容 VALUES "
        "(1, '付款人', 30, 12, 60, '', '宋体', 10, 0), "
        "(1, '项目', 10, 22, 40, '1', '宋体', 9, 0), "
        "(1, '项目', 10, 27, 40, '2', '宋体', 9, 0), "
        "(1, '金额 ', 150, 22, 30, '1', '宋体', 9, 0), "
        "(1, '金额', 150, 27, 30, '1', '宋体', 9, 1), "
        "(1, '付款人', 30, 80, 60, '', '宋体', 10, 0), "
        "(3, '户名', 1, 1, 1, '', '宋体', 9, 0)",
    });
}

} // namespace

class tst_layout_loader : public QObject {
    Q_OBJECT

private slots:
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        fixture();
        // With department D1 current, layout 3 belongs to another department.
        data::login().CurrentDeptCode = QStringLiteral("D1");
    }
    // Dropping the database after each test lets init() rebuild the fixture from scratch for the
    // next one.
    void cleanup() { db_.reset(); }

    void loadsElementsAndRoutesKeywords() {
        LoadedLayout l;
        QVERIFY(初始化(l, QStringLiteral("自定义格式"), QString(), kViewport, fixedHeight));
        // The size is (宽, 高), width first: 210 by 93.
        QCOMPARE(l.pageSize, QSizeF(210, 93));
        QCOMPARE(l.LayoutTypeCode, QStringLiteral("ZD"));
        QVERIFY(l.LayoutBookManaged);
        QCOMPARE(l.Line1.size(), size_t(2));
        // The last column of a line row is its width; for a text row it is the bold flag.
        QCOMPARE(l.Line1[0].width, 2);
        QCOMPARE(l.Line1[1].y1, 30.0);
        QCOMPARE(l.Label1.size(), size_t(2));
        QCOMPARE(l.Label1[0].caption, QStringLiteral("押金收据"));
        QCOMPARE(l.Label1[0].font, (ui::PageFont{QStringLiteral("黑体"), 16, true}));

        // Two 付款人 fields and the keyword with a trailing blank are text fields, tagged with the keyword.
        const auto& text1 = l.array(BoxArray::Text1);
        QCOMPARE(text1.size(), size_t(3));
        QCOMPARE(text1[0].tag, QStringLiteral("付款人"));
        QCOMPARE(text1[1].tag, QStringLiteral("金额 "));
        QCOMPARE(text1[2].tag, QStringLiteral("付款人"));
        QCOMPARE(text1[2].top, 80.0);
        // Column boxes carry their line, in the order read.
        const auto& xm = l.array(BoxArray::TextXM);
        QCOMPARE(xm.size(), size_t(2));
        QCOMPARE(xm[0].tag, QStringLiteral("1"));
        QCOMPARE(xm[1].tag, QStringLiteral("2"));
        QCOMPARE(xm[1].top, 27.0);
        // The width of 40 comes from the content row; the height of 5 comes from the 243-twip
        // measurement, not from the table.
        QCOMPARE(xm[0].width, 40.0);
        QCOMPARE(xm[0].height, 5.0);
        QCOMPARE(l.array(BoxArray::TextJE).size(), size_t(1));
        // Only the second 金额 row reaches TextJE, and its bold flag is set; the first, "金额 ", went
        // to Text1.
        QVERIFY(l.array(BoxArray::TextJE)[0].font.bold);
        QVERIFY(l.array(BoxArray::TextZY).empty());
        // Loading leaves each field's text empty and left-aligned; filling sets them later.
        QVERIFY(text1.front().text.isEmpty());
        QVERIFY(!text1.front().alignRight);
    }

    void keywordRouting_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("array");
        QTest::newRow("项目") << "项目" << "TextXM";
        QTest::newRow("摘要") << "摘要" << "TextZY";
        QTest::newRow("计量单位") << "计量单位" << "TextDW";
        QTest::newRow("数量") << "数量" << "TextSL";
        QTest::newRow("单价") << "单价" << "TextDJ";
        QTest::newRow("金额") << "金额" << "TextJE";
        QTest::newRow("税率") << "税率" << "TextSLV";
        QTest::newRow("税额") << "税额" << "TextSE";
        // Keywords match exactly. A stray blank, a partial name such as 单位 or an empty keyword
        // falls through to Text1, the header-field array.
        QTest::newRow("trailing blank") << "金额 " << "Text1";
        QTest::newRow("leading blank") << " 项目" << "Text1";
        QTest::newRow("单位 alone") << "单位" << "Text1";
        QTest::newRow("付款人") << "付款人" << "Text1";
        QTest::newRow("empty") << "" << "Text1";
    }
    void keywordRouting() {
        QFETCH(QString, keyword);
        QFETCH(QString, array);
        QCOMPARE(arrayName(routeKeyword(keyword)), array);
    }

    void headerLookup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("found");
        QTest::newRow("own department, no type") << "自定义格式" << "" << true;
        // Another department's layout is found only when a receipt type text is given. A layout
        // with 停用日期 is not found even then.
        QTest::newRow("other department, no type") << "押金" << "" << false;
        QTest::newRow("other department, a type given") << "押金" << "01 押金" << true;
        QTest::newRow("withdrawn") << "停用格式" << "01 收据" << false;
        QTest::newRow("no such name") << "收据" << "01 收据" << false;
    }
    void headerLookup() {
        QFETCH(QString, name);
        QFETCH(QString, panel);
        QFETCH(bool, found);
        LoadedLayout l;
        QCOMPARE(初始化(l, name, panel, kViewport, fixedHeight), found);
    }

    // A layout that is not found leaves the page as it was; loading again replaces the elements.
    void loadingTwiceReplaces() {
        LoadedLayout l;
        QVERIFY(初始化(l, QStringLiteral("自定义格式"), QString(), kViewport, fixedHeight));
        // A failed lookup leaves the earlier lines and type code in place.
        QVERIFY(!初始化(l, QStringLiteral("收据"), QStringLiteral("01 收据"), kViewport, fixedHeight));
        QCOMPARE(l.Line1.size(), size_t(2));
        QCOMPARE(l.LayoutTypeCode, QStringLiteral("ZD"));
        QVERIFY(初始化(l, QStringLiteral("自定义格式"), QString(), kViewport, fixedHeight));
        // Reloading gives 2 lines, not 4, because elements are cleared before being read again.
        QCOMPARE(l.Line1.size(), size_t(2));
        QCOMPARE(l.Label1.size(), size_t(2));
        QCOMPARE(l.array(BoxArray::Text1).size(), size_t(3));
        // A different type text, 02 押金, still finds layout 3. Its load clears the lines, labels
        // and column boxes that layout 3 lacks.
        QVERIFY(初始化(l, QStringLiteral("押金"), QStringLiteral("02 押金"), kViewport, fixedHeight));
        QVERIFY(l.Line1.empty());
        QVERIFY(l.Label1.empty());
        QCOMPARE(l.array(BoxArray::Text1).size(), size_t(1));
        QCOMPARE(l.array(BoxArray::Text1)[0].tag, QStringLiteral("户名"));
        QVERIFY(l.array(BoxArray::TextXM).empty());
        QCOMPARE(l.LayoutTypeCode, QStringLiteral("YJ"));
        QVERIFY(!l.LayoutBookManaged);
    }

    void emptyLayoutLoadsAsBlankPage() {
        // A layout header with no lines, texts or content rows.
        testsupport::runStatements({"INSERT INTO 票据自定义格式 (ID, 部门编号, 格式名称, 高, 宽, 编号字, 票据管理) "
                                    "VALUES (9, 'D1', '空白', 40, 60, '', 0)"});
        LoadedLayout l;
        QVERIFY(初始化(l, QStringLiteral("空白"), QString(), kViewport, fixedHeight));
        QCOMPARE(l.pageSize, QSizeF(60, 40));
        QVERIFY(l.isEmpty());
    }

    // The box height follows the keyword's font only (twips / 48.6 as mm).
    void boxHeightFromKeyword() {
        QCOMPARE(boxHeightMm(243), 5.0);
        QList<QString> measured;
        LoadedLayout l;
        QVERIFY(初始化(l, QStringLiteral("自定义格式"), QString(), kViewport,
                       [&](const ui::PageFont& f, const QString& text) {
                           measured << text;
                           return f.bold ? 486.0 : 243.0;
                       }));
        // The measurer is called once per content row of layout 1, six times, with the keyword as
        // the text, 付款人 first.
        QCOMPARE(measured.size(), 6);
        QCOMPARE(measured.first(), QStringLiteral("付款人"));
        // The bold font measures 486 twips, which gives 10 mm.
        QCOMPARE(l.array(BoxArray::TextJE)[0].height, 10.0);
        // The real screen measurer gives a positive height for the default font.
        QVERIFY(screenTextHeightTwips(ui::PageFont{}, QStringLiteral("项目")) > 0);
    }

    void placement_data() {
        QTest::addColumn<qreal>("pageWidth");
        QTest::addColumn<qreal>("left");
        QTest::addColumn<bool>("hEnabled");
        QTest::addColumn<int>("hMax");
        // Inner width 300 less a 5 mm bar leaves 295.
        QTest::newRow("narrow, centred") << 100.0 << 100.0 << false << 0;
        // A 295-wide page fits beside the bar, so there is no scrolling and it is centred: (300 −
        // 295) / 2 = 2.5.
        QTest::newRow("exactly fits beside the bar") << 295.0 << 2.5 << false << 0;
        // A 296-wide page exceeds 295 by 1, so the bar gets maximum 1 and the page starts at the
        // left edge.
        QTest::newRow("one mm wider") << 296.0 << 0.0 << true << 1;
        // Maximum 350 − 295 = 55.
        QTest::newRow("wider than the viewport") << 350.0 << 0.0 << true << 55;
    }
    void placement() {
        QFETCH(qreal, pageWidth);
        QFETCH(qreal, left);
        QFETCH(bool, hEnabled);
        QFETCH(int, hMax);
        const Placement p = placePage(kViewport, QSizeF(pageWidth, 100));
        QCOMPARE(p.topLeft.x(), left);
        QCOMPARE(p.h.enabled, hEnabled);
        QCOMPARE(p.h.maximum, hMax);
        QCOMPARE(p.h.value, 0);
        // A 100-high page is centred vertically: (200 − 100) / 2 = 50.
        QCOMPARE(p.topLeft.y(), 50.0);
        QVERIFY(!p.v.enabled);
        const Placement tall = placePage(kViewport, QSizeF(100, 260));
        QVERIFY(tall.v.enabled);
        // 260 exceeds 200 − 5 = 195 by 65, so the vertical bar is enabled and the page starts at
        // the top.
        QCOMPARE(tall.v.maximum, 65);
        QCOMPARE(tall.topLeft.y(), 0.0);
    }

private:
    // Holds the test database; cleanup() releases it after every test.
    std::unique_ptr<testsupport::TestDb> db_;
};

QTEST_MAIN(tst_layout_loader)
#include "tst_layout_loader.moc"
