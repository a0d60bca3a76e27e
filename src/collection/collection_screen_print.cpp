// The collection screen's fixed receipt layout: the preview over the screen and the printing.
#include "collection/collection_screen.h"
#include "collection/fixed_receipt.h"

#include "data/receipt_books.h"
#include "data/sql.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/host.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>

namespace {
const QString kTitle = QStringLiteral("系统提示");
} // namespace

void frm押金收款处理::buildPreview() {
    Picture6 = new QWidget(this);
    Picture6->setObjectName(QStringLiteral("Picture6"));
    Picture6->setAutoFillBackground(true);
    QPalette backdrop = Picture6->palette();
    backdrop.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB)); // the application workspace's grey
    Picture6->setPalette(backdrop);
    Picture7 = new ui::PagePreview(Picture6);
    Picture7->setObjectName(QStringLiteral("Picture7"));
    receiptPage_ = collection::fixedReceiptPage({});
    Picture7->setPage(receiptPage_);
    Picture8 = new QWidget(Picture7);
    Picture8->setObjectName(QStringLiteral("Picture8"));
    Picture8->setGeometry(0, qRound(ui::mmToPixelsY(118.80, *Picture7)), Picture7->width(),
                          qRound(ui::mmToPixelsY(10.85, *Picture7)));
    const auto button = [this](const QString& name, const QString& text, int left) {
        auto* b = new QPushButton(text, Picture8);
        b->setObjectName(name);
        b->setGeometry(left, 2, 110, std::max(20, Picture8->height() - 4));
        return b;
    };
    const int mid = Picture8->width() / 2;
    Command7 = button(QStringLiteral("Command7"), QStringLiteral("打印机设置"), mid - 185);
    Command6 = button(QStringLiteral("Command6"), QStringLiteral("打印"), mid - 55);
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("关闭"), mid + 75);
    Picture6->hide();
}

void frm押金收款处理::Picture6_Resize() {
    // Centred in both directions; a backdrop smaller than the page cuts it at the edges.
    Picture7->move((Picture6->width() - Picture7->width()) / 2, (Picture6->height() - Picture7->height()) / 2);
}

void frm押金收款处理::FillFixedReceiptPreview() {
    Picture6->show();
    Picture6->raise();
    collection::FixedReceiptValues v;
    v.officeItem = officeText();
    v.receiptNo = Combo8->currentText();
    v.payer = Text5[0]->text();
    v.address = Text5[2]->text();
    v.collector = Combo7->currentText();
    v.paymentMethod = Combo2->currentText();
    v.collectionDate = DTPicker2->Value().toString(QStringLiteral("yyyy-MM-dd"));
    for (int r = 0; r < 4 && r + 1 < MSFlexGrid2->Rows(); ++r)
        for (int i = 0; i < 6; ++i)
            v.rows[r][i] = MSFlexGrid2->TextMatrix(r + 1, i);
    v.total = Text1[1]->text();
    receiptPage_ = collection::fixedReceiptPage(v);
    Picture7->setPage(receiptPage_);
    Picture6_Resize();
}

void frm押金收款处理::Command6_Click() {
    const auto ask = [](const QString& question) {
        return ui::msgBox(question, ui::Buttons::YesNo, ui::Icon::Question, kTitle) == ui::Answer::Yes;
    };
    if (!ask(QStringLiteral("请在打印机中调整好纸张！\r\n您确定要打印押金收据吗？")))
        return;
    const QString number = Combo8->currentText();
    const PaperCheck check = checkNumberForPaper();
    if (check == PaperCheck::Stop)
        return;
    if (check == PaperCheck::Print) {
        QString error;
        if (!ui::printPage(receiptPage_, ui::currentPrinter(), &error)) {
            // A collection found saved on its number stays saved whatever becomes of its paper.
            const QString saved = unansweredAttempt_ && unansweredAttempt_->saved
                                      ? QStringLiteral("。\r\n") + attemptSavedText(unansweredAttempt_->collection)
                                      : QStringLiteral("，本次收款未保存。");
            ui::msgBox(QStringLiteral("押金收据未能打印：%1\r\n请检查打印机后重新打印").arg(error) + saved,
                       ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
            return;
        }
        if (!ask(QStringLiteral("押金收据打印是否成功？\r\n如果不成功，可重新打印！")))
            return;
    }
    if (!SaveDepositCollection(true)) {
        // The number went meanwhile: the page shows a number that is no longer to be had.
        if (Combo8->currentText() != number)
            Picture6->hide();
        return;
    }
    info(QStringLiteral("押金收据打印完成！"));
    Picture6->hide();
    Picture4->setEnabled(false);
}

frm押金收款处理::PaperCheck frm押金收款处理::checkNumberForPaper() {
    // Paper must carry only what its number holds or will hold: the screen's earlier attempt is settled
    // first, then a number that another operator has issued or voided since it was listed is refused.
    switch (settleUnansweredAttempt(true)) {
    case Settled::Stop:
        return PaperCheck::Stop;
    case Settled::SavedHere:
        // A receipt already on paper is neither printed again nor moved to another number.
        return unansweredAttempt_->printed ? PaperCheck::SaveOnly : PaperCheck::Print;
    case Settled::GoOn:
        break;
    }
    const QString book = data::bookOfItem(Combo5->currentText()), number = Combo8->currentText();
    bool free = true;
    try {
        free = collection::isNumberFree(book, number);
    } catch (const data::DbError& e) {
        ui::msgBox(
            QStringLiteral("无法确认票据编号 %1 是否可用，押金收据未打印！\r\n错误描述：%2").arg(number, e.text()),
            ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return PaperCheck::Stop;
    }
    if (free)
        return PaperCheck::Print;
    info(QStringLiteral("票据簿 %1 的票据编号 %2 已被他人使用，请重新选择票据编号！").arg(book, number));
    Picture6->hide();
    LoadReceiptNumbers(book);
    return PaperCheck::Stop;
}

void frm押金收款处理::Command7_Click() {
    ui::ChoosePrinter(true);
}

void frm押金收款处理::Command3_Click() {
    Picture6->hide();
}
