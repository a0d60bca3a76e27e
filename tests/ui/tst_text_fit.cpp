// Whole texts in our font: labels and text boxes made with the shared control makers widen into free room,
// wrap where they cannot widen, return to their own size for a short text, and text boxes show the start
// of what the program puts in. Then the three places where the operator met a cut text.

#include "refund/refund_screen.h"
#include "settings/export_numbering.h"
#include "settings/invoicing_item_screen.h"
#include "support/builders.h"
#include "support/test_stage.h"
#include "ui/child_screen.h"
#include "ui/control_array.h"
#include "ui/status_panels.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace {

const QString kLong = QStringLiteral("【说明】导出文件的编号将从88800000001开始");
const QString kRemark = QStringLiteral("押金收款，两张门禁卡");

// True when the label shows its whole text: on one line within its width, or wrapped within its height.
bool showsWhole(const QLabel& label) {
    QLabel oneLine(label.text());
    oneLine.setFont(label.font());
    oneLine.setContentsMargins(label.contentsMargins());
    if (oneLine.sizeHint().width() <= label.width())
        return true;
    return label.wordWrap() && label.heightForWidth(label.width()) <= label.height();
}

// True when the box, as drawn, shows both the first and the last character of its text.
bool showsWhole(QLineEdit& box) {
    box.repaint();
    const QRect inside = box.contentsRect();
    const int y = inside.center().y();
    return box.cursorPositionAt(QPoint(inside.left() + 1, y)) == 0 &&
           box.cursorPositionAt(QPoint(inside.right() - 1, y)) == box.text().size();
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestTextFit : public QObject, testsupport::TestStage {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setFont(QFont(QStringLiteral("微软雅黑"), 9)); }
    void cleanup() { closeStage(); }

    void labelWidensWrapsAndReturns();
    void boxWidensOrShowsItsStart();
    void typingLeavesTheBoxAlone();
    void textsTheOperatorMet_data();
    void textsTheOperatorMet();
};

void TestTextFit::labelWidensWrapsAndReturns() {
    QWidget panel;
    panel.resize(400, 200);
    QLabel* free = ui::makeControl<QLabel>(&panel, QStringLiteral("free"), kLong, 120, 150, 1500, 300);
    // A button right after the second label's design width leaves it no room to widen: it wraps downwards.
    QLabel* boxed = ui::makeControl<QLabel>(&panel, QStringLiteral("boxed"), kLong, 120, 900, 1500, 300);
    QWidget* next = ui::makeControl<QWidget>(&panel, QStringLiteral("next"));
    next->setGeometry(ui::twips(1700), ui::twips(900), 60, 20);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    settle();
    QVERIFY(showsWhole(*free));
    QCOMPARE(free->height(), ui::twips(300));
    QVERIFY(free->width() > ui::twips(1500));
    QVERIFY(showsWhole(*boxed));
    QVERIFY(boxed->geometry().right() < next->x());
    QVERIFY(boxed->wordWrap());
    QVERIFY(boxed->height() > ui::twips(300));

    // A text that fits gives the label its own size back.
    free->setText(QStringLiteral("短"));
    boxed->setText(QStringLiteral("短"));
    settle();
    QCOMPARE(free->geometry(), QRect(ui::twips(120), ui::twips(150), ui::twips(1500), ui::twips(300)));
    QCOMPARE(boxed->geometry(), QRect(ui::twips(120), ui::twips(900), ui::twips(1500), ui::twips(300)));
    QVERIFY(!boxed->wordWrap());

    // The screen's own placing wins, and the text is fitted from there.
    free->setGeometry(ui::twips(120), ui::twips(1500), ui::twips(600), ui::twips(300));
    free->setText(kLong);
    settle();
    QCOMPARE(free->pos(), QPoint(ui::twips(120), ui::twips(1500)));
    QVERIFY(showsWhole(*free));
}

void TestTextFit::boxWidensOrShowsItsStart() {
    QWidget panel;
    panel.resize(500, 100);
    auto boxes = ui::makeControlArray<QLineEdit, 2>(&panel, QStringLiteral("Text1"));
    ui::placeTwips(boxes[0], 120, 120, 1200, 330);
    ui::placeTwips(boxes[1], 120, 720, 1200, 330);
    ui::makeCaption(&panel, QStringLiteral("押金"), 1350, 750, 450);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    boxes[0]->setText(kRemark);
    boxes[1]->setText(kRemark);
    settle();
    QVERIFY(showsWhole(*boxes[0]));
    QVERIFY(boxes[0]->width() > ui::twips(1200));
    // Hemmed in by the caption beside it, the box shows the start of the text.
    QVERIFY(boxes[1]->width() < ui::twips(1350 - 120));
    QCOMPARE(boxes[1]->cursorPositionAt(QPoint(boxes[1]->contentsRect().left() + 1, 5)), 0);
    boxes[0]->setText(QStringLiteral("押金"));
    QCOMPARE(boxes[0]->width(), ui::twips(1200));
}

void TestTextFit::typingLeavesTheBoxAlone() {
    QWidget panel;
    panel.resize(500, 100);
    auto* box = ui::makeControlAt<QLineEdit>(&panel, QStringLiteral("Text1"), 120, 120, 1200, 330);
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"));
    QCOMPARE(box->width(), ui::twips(1200));
    QCOMPARE(box->cursorPosition(), box->text().size());
}

void TestTextFit::textsTheOperatorMet_data() {
    QTest::addColumn<QString>("place");
    QTest::newRow("numbering note") << "note";
    QTest::newRow("numbering note, long start number") << "long note";
    QTest::newRow("refund remark") << "remark";
    QTest::newRow("invoicing-item status bar") << "status";
}

void TestTextFit::textsTheOperatorMet() {
    QFETCH(QString, place);
    openScreenStage(QStringLiteral("P2"));
    const bool longNote = place == QStringLiteral("long note");
    testsupport::office(
        {.code = "01", .name = "东区", .noPrefix = longNote ? 999 : 888, .startNo = longNote ? 2147483647 : 1});
    if (place == QStringLiteral("remark")) {
        // As a deposit receipt's header fills it.
        frm押金退款处理 refund;
        refund.resize(ui::twips(19200), ui::twips(11400));
        refund.show();
        settle();
        refund.Text6[9]->setText(kRemark);
        settle();
        QVERIFY(showsWhole(*refund.Text6[9]));
        return;
    }
    frm开票项目设置 settings;
    settings.combo1Tag = QStringLiteral("01 东区");
    settings.show();
    if (place == QStringLiteral("status")) {
        // Both panels read 状态, whole.
        for (int i = 1; i <= 2; ++i) {
            QCOMPARE(settings.StatusBar1->panelText(i), QStringLiteral("状态"));
            QVERIFY(settings.StatusBar1->panel(i)->width() >= settings.StatusBar1->panel(i)->sizeHint().width());
        }
        return;
    }
    // The numbering panel's note, with the office's proposals, inside the panel.
    settings.Picture4->open(QStringLiteral("01"));
    settle();
    QLabel* note = settings.Picture4->Label1[11];
    QCOMPARE(note->text(), longNote ? QStringLiteral("【说明】导出文件的编号将从9992147483647开始")
                                    : QStringLiteral("【说明】导出文件的编号将从88800000001开始"));
    QVERIFY2(showsWhole(*note), qPrintable(QStringLiteral("%1 x %2").arg(note->width()).arg(note->height())));
    // clear of the panel's border.
    QVERIFY2(settings.Picture4->contentsRect().contains(note->geometry()),
             qPrintable(QVariant(note->geometry()).toString() + u' ' +
                        QVariant(settings.Picture4->contentsRect()).toString()));
}

QTEST_MAIN(TestTextFit)
#include "tst_text_fit.moc"
