// The invoicing screen itself: its controls, what happens when it loads and becomes active, the cell
// editors of the buyer and seller grids, and 取消打印. The commands live in invoicing_screen_commands.cpp,
// the printer and margin panel in invoicing_screen_printer.cpp.

#include "invoicing/invoicing_screen.h"

#include "data/login_context.h"
#include "invoicing/invoicing_settings.h"
#include "ui/busy.h"
#include "ui/child_screen.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/in_cell_editor.h"
#include "ui/screen_routines.h"
#include "ui/tag.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Title of every message box this screen shows, including those raised through info().
const QString kTitle = QStringLiteral("系统提示");
// Line break joined into the multi-line message texts below.
const QString kCrLf = QStringLiteral("\r\n");
// The invoice panel's size in twips; ui::twips converts it to pixels, and the window is later
// sized 600 twips larger each way so the panel can be centred.
constexpr int kPanelWidth = 12060;
constexpr int kPanelHeight = 8715;
// The margin panel's size in twips, used both for its size and to place its × button 420 twips in
// from the right edge.
constexpr int kMarginPanelWidth = 5070;
constexpr int kMarginPanelHeight = 3525;
// The captions on this screen stand as high as the boxes beside them.
constexpr int kCaptionHeight = 330;
// Passed through ui::vbColor to build the stylesheet shared by both in-cell editors, Text5 and
// Text6.
constexpr quint32 kEditorBack = 0xFFFFC0u; // light blue, &HBBGGRR

// Lets the form repaint between the slow steps of Form_Activate, while the operator's clicks and
// keys are not processed until the step is done.
void letPendingEventsRun() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace

namespace invoicing {

// Joins the five fields with commas in the order the caller reads them, e.g. stock-in "R1", number
// "123", receipt 7, kPrinted and code "0440" give "R1,123,7,打印成功,0440".
QString PenaltyInvoiceResult::text() const {
    return StockInNo + u',' + InvoiceNo + u',' + QString::number(ReceiptId) + u',' + Outcome + u',' + InvoiceCode;
}

} // namespace invoicing

frm百旺增值税发票打印::frm百旺增值税发票打印(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm百旺增值税发票打印"));
    setWindowTitle(QStringLiteral("百旺增值税发票打印"));
    // A fixed border, a title and nothing to close, minimise or maximise it with.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    // buildControls must run first: Form_Load clears and configures Text1, the grids and the
    // command buttons it creates. Form_Activate waits for the first show.
    buildControls();
    Form_Load();
}

frm百旺增值税发票打印::~frm百旺增值税发票打印() = default;

// Creates both panels with positions in twips, makes the grids click-focus only, pairs the cell
// editors with their grids, wires every click handler and sizes the window.
void frm百旺增值税发票打印::buildControls() {
    Picture1 = ui::makeControl<QWidget>(this, QStringLiteral("Picture1"));
    Picture1->resize(ui::twips(kPanelWidth), ui::twips(kPanelHeight));
    // Greys the read-only boxes; Form_Load leaves only Text1[4] to Text1[7] editable, so only
    // those stay white.
    Picture1->setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: #E0E0E0 }"));
    // Ten boxes: 0–3 the invoice header, 4–6 the three names, 7 the remark, 8 the total with tax
    // and 9 the issue kind, whose tag carries the reversed invoice.
    Text1 = ui::makeControlArray<QLineEdit, 10>(Picture1, QStringLiteral("Text1"));

    ui::makeCaption(Picture1, QStringLiteral("开票类型"), 240, 150, 900, kCaptionHeight);
    ui::placeTwips(Text1[9], 1140, 120, 1800, 330);
    auto* heading = new QLabel(QStringLiteral("开  票  信  息"), Picture1);
    heading->setFont(QFont(QStringLiteral("微软雅黑"), 14, QFont::Bold));
    heading->setAlignment(Qt::AlignCenter);
    ui::placeTwips(heading, 4030, 60, 4000, 480);

    const QFont headerFont(QStringLiteral("微软雅黑"), 10.5, QFont::Bold);
    struct Field {
        int index;
        QString label;
        int left, labelWidth, width;
    };
    // Each box starts where its caption ends; e.g. 发票代码 at 3540 with a 900-wide caption puts its
    // box at 4440.
    for (const Field& f : {Field{0, QStringLiteral("发票类型"), 240, 900, 2300}, Field{1, QStringLiteral("发票代码"), 3540, 900, 2000},
                           Field{2, QStringLiteral("发票号码"), 6540, 900, 1500}, Field{3, QStringLiteral("开票日期"), 9040, 900, 1800}}) {
        ui::makeCaption(Picture1, f.label, f.left, 690, f.labelWidth, kCaptionHeight);
        ui::placeTwips(Text1[f.index], f.left + f.labelWidth, 660, f.width, 360);
        // Only type, code and number (indexes 0–2) get the bold header font; the date keeps the
        // screen font.
        if (f.index <= 2)
            Text1[f.index]->setFont(headerFont);
    }

    MSFlexGrid1 = ui::makeControlAt<ui::FlexGrid>(Picture1, QStringLiteral("MSFlexGrid1"), 240, 1140, 11580, 1290);
    MSFlexGrid2 = ui::makeControlAt<ui::FlexGrid>(Picture1, QStringLiteral("MSFlexGrid2"), 240, 2520, 11580, 3120);
    ui::makeCaption(Picture1, QStringLiteral("备注"), 240, 5730, 600, kCaptionHeight);
    ui::placeTwips(Text1[7], 840, 5700, 7200, 330);
    ui::makeCaption(Picture1, QStringLiteral("价税合计"), 8240, 5730, 900, kCaptionHeight);
    ui::placeTwips(Text1[8], 9140, 5700, 2680, 330);
    MSFlexGrid3 = ui::makeControlAt<ui::FlexGrid>(Picture1, QStringLiteral("MSFlexGrid3"), 240, 6120, 11580, 1290);
    // The grids are worked with the mouse (a click opens a buyer's or seller's cell for editing) and no key
    // does anything there: Tab passes them by, a click still takes the focus.
    for (ui::FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        g->setFocusPolicy(Qt::ClickFocus);
    for (const Field& f : {Field{4, QStringLiteral("收款人"), 240, 720, 2400}, Field{5, QStringLiteral("复核人"), 4200, 720, 2400},
                           Field{6, QStringLiteral("开票人"), 8160, 720, 2400}}) {
        ui::makeCaption(Picture1, f.label, f.left, 7530, f.labelWidth, kCaptionHeight);
        ui::placeTwips(Text1[f.index], f.left + f.labelWidth, 7500, f.width, 330);
    }
    Label3 = ui::makeControl<QLabel>(Picture1, QStringLiteral("Label3"));
    Label3->setText(
        QStringLiteral("重要提示：在打印发票过程中请仔细阅读弹出对话框的提示内容，并根据实际情况做出正确的操作！"));
    Label3->setStyleSheet(QStringLiteral("color: #800000; font-weight: bold"));
    ui::placeTwips(Label3, 240, 7890, 11580, 300);

    // The button bar sits at the foot of the invoice panel: 8235 plus its 480 height is exactly
    // kPanelHeight.
    Picture2 = ui::makeControlAt<QWidget>(Picture1, QStringLiteral("Picture2"), 0, 8235, kPanelWidth, 480);
    struct Button {
        QPushButton** member;
        QString name, text;
        int width;
    };
    // Buttons are laid left to right with 300-twip gaps: 240, 2040, 4240, 6040, 7840 and 9640, so
    // 取消打印 ends at 11140 inside the panel.
    int left = 240;
    for (const Button& b : {Button{&Command4, QStringLiteral("Command4"), QStringLiteral("打印机设置"), 1500},
                            Button{&Command5, QStringLiteral("Command5"), QStringLiteral("打印页边距设置"), 1900},
                            Button{&Command2, QStringLiteral("Command2"), QStringLiteral("发票打印"), 1500},
                            Button{&Command3, QStringLiteral("Command3"), QStringLiteral("发票重打"), 1500},
                            Button{&Command8, QStringLiteral("Command8"), QStringLiteral("发票作废"), 1500},
                            Button{&Command1, QStringLiteral("Command1"), QStringLiteral("取消打印"), 1500}}) {
        *b.member = ui::makeControl<QPushButton>(Picture2, b.name, b.text, left, 45, b.width, 390);
        left += b.width + 300;
    }

    const QString editorStyle = QStringLiteral("background: %1").arg(ui::vbColor(kEditorBack).name());
    Text5 = ui::makeControl<QLineEdit>(Picture1, QStringLiteral("Text5"));
    Text6 = ui::makeControl<QLineEdit>(Picture1, QStringLiteral("Text6"));
    for (QLineEdit* e : {Text5, Text6})
        e->setStyleSheet(editorStyle);
    // Each editor floats its line edit over a grid cell; onEnter sends Enter to editorEnter, which
    // writes the cell and moves down.
    buyerEditor_ = std::make_unique<ui::InCellEditor>(*Text5, *MSFlexGrid1);
    buyerEditor_->onEnter = [this] { Text5_Enter(); };
    sellerEditor_ = std::make_unique<ui::InCellEditor>(*Text6, *MSFlexGrid3);
    sellerEditor_->onEnter = [this] { Text6_Enter(); };

    // The margin panel stands beside the invoice panel, not in it: the invoice panel is disabled while
    // the margin panel is open.
    Picture3 = ui::makeControl<QWidget>(this, QStringLiteral("Picture3"));
    Picture3->resize(ui::twips(kMarginPanelWidth), ui::twips(kMarginPanelHeight));
    Picture3->setAutoFillBackground(true);
    Picture3->setStyleSheet(QStringLiteral("#Picture3 { background: #C0E0FF; border: 1px solid #808080 }"));
    auto* marginTitle = new QLabel(QStringLiteral("打印页边距设置"), Picture3);
    marginTitle->setFont(QFont(QStringLiteral("微软雅黑"), 10.5, QFont::Bold));
    ui::placeTwips(marginTitle, 180, 90, 3000, 360);
    // The × closes the margin panel the same way as 关闭, through Image1_Click.
    Image1 = ui::makeControl<QToolButton>(Picture3, QStringLiteral("Image1"));
    Image1->setText(QStringLiteral("×"));
    Image1->setAutoRaise(true);
    ui::placeTwips(Image1, kMarginPanelWidth - 420, 60, 330, 330);
    const QStringList labels{QStringLiteral("开票部门"), QStringLiteral("开票终端地点"), QStringLiteral("当前打印机"),
                             QStringLiteral("打印页上边距"), QStringLiteral("打印页左边距")};
    Text4[0] = ui::makeControl<QLineEdit>(Picture3, QStringLiteral("Text4(0)"));
    Text4[1] = ui::makeControl<QLineEdit>(Picture3, QStringLiteral("Text4(1)"));
    Text2 = ui::makeControl<QLineEdit>(Picture3, QStringLiteral("Text2"));
    Text3[0] = ui::makeControl<QLineEdit>(Picture3, QStringLiteral("Text3(0)"));
    Text3[1] = ui::makeControl<QLineEdit>(Picture3, QStringLiteral("Text3(1)"));
    // Same order as `labels`, so row i's caption and box belong together.
    const std::array<QLineEdit*, 5> boxes{Text4[0], Text4[1], Text2, Text3[0], Text3[1]};
    for (int i = 0; i < 5; ++i) {
        // Rows are 450 twips apart from 570; the two margin rows sit at 1920 and 2370, with
        // narrower boxes and a hint caption to their right.
        const int top = 570 + i * 450;
        ui::makeCaption(Picture3, labels[i], 180, top + 30, 1300, kCaptionHeight);
        ui::placeTwips(boxes[i], 1500, top, i >= 3 ? 1200 : 3300, 330);
        if (i >= 3)
            ui::makeCaption(Picture3, QStringLiteral("（整数，可正负）"), 2800, top + 30, 2000, kCaptionHeight);
    }
    // Department and terminal location are shown only; the printer and both margins are typed in.
    for (QLineEdit* t : {Text4[0], Text4[1]})
        t->setReadOnly(true);
    // Only the top margin is limited to five characters here.
    Text3[0]->setMaxLength(5);
    Command6 = ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command6"), QStringLiteral("保存"), 1500, 2900,
                                            1100, 390);
    Command7 = ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command7"), QStringLiteral("关闭"), 2900, 2900,
                                            1100, 390);
    // Stays hidden until 打印页边距设置 opens it.
    Picture3->hide();

    // Without Q_OBJECT the handlers are connected through lambdas, not by slot name.
    connect(MSFlexGrid1, &ui::FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(MSFlexGrid3, &ui::FlexGrid::Click, this, [this] { MSFlexGrid3_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Image1, &QToolButton::clicked, this, [this] { Image1_Click(); });

    // 600 twips wider and taller than the invoice panel; resizeEvent centres the panel in that
    // room.
    resize(ui::twips(kPanelWidth + 600), ui::twips(kPanelHeight + 600));
}

// --- load and activation --------------------------------------------------------------------------------

void frm百旺增值税发票打印::Form_Load() {
    // Every header box starts empty and read-only; only the names and the remark (4–7) are then
    // opened for typing.
    for (QLineEdit* t : Text1) {
        t->clear();
        t->setReadOnly(true);
    }
    for (int i = 4; i <= 7; ++i)
        Text1[i]->setReadOnly(false);
    // All three commands stay disabled until Form_Activate's chain enables them through applyForm.
    setCommands(false, false, false);

    // Redraw is switched off while the items grid is reshaped, and back on once the layout is
    // done.
    MSFlexGrid2->setRedraw(false);
    MSFlexGrid2->setFixedCols(0);
    // Eight item captions; the column after 税额, index 8, is hidden below.
    MSFlexGrid2->setFormatString(QStringLiteral("<项目") + QString(34, u' ') + QStringLiteral("|<规格型号") +
                                 QString(23, u' ') + QStringLiteral("|^单位") + QString(4, u' ') +
                                 QStringLiteral("|>数量") + QString(9, u' ') + QStringLiteral("|>单价") +
                                 QString(18, u' ') + QStringLiteral("|>金额") + QString(18, u' ') +
                                 QStringLiteral("|>税率") + QString(3, u' ') + QStringLiteral("|>税额") +
                                 QString(18, u' ') + QStringLiteral("|"));
    // Row 0 is the header, rows 1–8 the item lines (kMaxInvoiceLines) and row 9 the totals that
    // WriteRequest fills.
    MSFlexGrid2->setRows(10);
    for (int c = 0; c < MSFlexGrid2->Cols(); ++c)
        MSFlexGrid2->setCellAlignment(0, c, ui::FlexGrid::flexAlignCenterCenter);
    // Zero width hides column 8.
    MSFlexGrid2->setColWidth(8, 0);
    MSFlexGrid2->setRedraw(true);

    SetupBuyerGrid();
    SetupSellerGrid();
}

namespace {

// Four rows, one per party field: column 0 carries the party word, merged into one block, column 1
// the field label, and column 2 the value, the only column the cell editors open. Widths
// 1200+2000+8000 fit the 11580-wide grid.
void setUpPartyGrid(ui::FlexGrid& g, const QString& party) {
    g.setRedraw(false);
    g.setRows(4);
    g.setCols(3);
    g.setFixedRows(0);
    g.setFixedCols(1);
    const QStringList labels{QStringLiteral("名称"), QStringLiteral("纳税人识别号"), QStringLiteral("地址及电话"),
                             QStringLiteral("开户行及账号")};
    for (int r = 0; r < 4; ++r) {
        g.setTextMatrix(r, 0, party);
        g.setTextMatrix(r, 1, labels[r]);
        g.setCellAlignment(r, 2, ui::FlexGrid::flexAlignLeftCenter);
        g.setRowHeight(r, 300);
    }
    g.mergeCells(0, 0, 4, 1);
    g.setCellAlignment(0, 0, ui::FlexGrid::flexAlignCenterCenter);
    g.setColWidth(0, 1200);
    g.setColWidth(1, 2000);
    g.setColWidth(2, 8000);
    g.setRedraw(true);
}

} // namespace

void frm百旺增值税发票打印::SetupBuyerGrid() { setUpPartyGrid(*MSFlexGrid1, QStringLiteral("购买方")); }
void frm百旺增值税发票打印::SetupSellerGrid() { setUpPartyGrid(*MSFlexGrid3, QStringLiteral("销售方")); }

void frm百旺增值税发票打印::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Message boxes of the chain take the activation away and give it back: the chain runs once, when
    // the screen is first shown.
    if (activated_)
        return;
    activated_ = true;
    Form_Activate();
}

// Each step reads the screen through form(), updates the snapshot and ctx_, and is written back by
// applyForm before the next, so whatever a step filled in stays shown even when a later step stops
// the chain.
void frm百旺增值税发票打印::Form_Activate() {
    using namespace invoicing;
    ui::MaximiseOnActivate(*this);
    InvoiceForm f = form();
    LoadServerSettings(ctx_, f);
    applyForm(f);
    letPendingEventsRun();
    LoadDrawerNames(f);
    applyForm(f);
    letPendingEventsRun();
    const bool keyLoaded = LoadDepartmentKey(ctx_, f);
    applyForm(f);
    // Without a tax key no command is usable, so all three stay disabled and the chain ends.
    if (!keyLoaded) {
        ui::msgBox(QStringLiteral("开票部门【") + data::login().CurrentDeptName + QStringLiteral("】") + kCrLf +
                       QStringLiteral("对应的税控钥匙没有设置！") + kCrLf + QStringLiteral("请与系统管理员联系！"),
                   ui::Buttons::Ok, ui::Icon::Information, kTitle);
        setCommands(false, false, false);
        return;
    }
    // The seller's address and bank account must both be set before any invoice is issued.
    if (ctx_.SellerAddressPhone.isEmpty() || ctx_.SellerBankAccount.isEmpty()) {
        info(QStringLiteral("开票部门的营业地址或开户银行信息没有设置！"));
        setCommands(false, false, false);
        return;
    }
    // Only when the parent department's name contains this literal are the taxpayer details
    // overridden, before the key check.
    if (ctx_.ParentDeptName.contains(QStringLiteral("Halvesk"))) {
        LoadTaxpayerOverride(ctx_, f);
        applyForm(f);
    }
    // On failure the chain simply stops; the commands keep whatever states CheckTaxKey left in the
    // snapshot.
    const bool verified = CheckTaxKey(ctx_, f);
    applyForm(f);
    if (!verified)
        return;
    // Last step: the next invoice number the server offers, written into the header.
    QueryNextInvoiceNumber(ctx_, f);
    applyForm(f);
    letPendingEventsRun();
}

void frm百旺增值税发票打印::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Centres the panel; std::max keeps it at the left or top edge when the window is smaller than
    // the panel.
    Picture1->move(std::max(0, (width() - Picture1->width()) / 2), std::max(0, (height() - Picture1->height()) / 2));
    // The margin panel is recentred only while it is shown.
    if (!Picture3->isHidden())
        Picture3->move(std::max(0, (width() - Picture3->width()) / 2),
                       std::max(0, (height() - Picture3->height()) / 2));
}

// closing_ is set only by closeScreen, so only the screen's own commands get past this.
void frm百旺增值税发票打印::closeEvent(QCloseEvent* e) {
    // Only the screen's own commands close it; the window manager's close (Alt+F4) is refused.
    if (closing_)
        e->accept();
    else
        e->ignore();
}

void frm百旺增值税发票打印::keyPressEvent(QKeyEvent* e) {
    // Esc is swallowed; every other key goes on to the base class.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void frm百旺增值税发票打印::closeScreen() {
    // Set before close() so closeEvent accepts this close.
    closing_ = true;
    close();
}

// --- the request, the form the routines work on, the result -----------------------------------------

void frm百旺增值税发票打印::WriteRequest(const invoicing::PenaltyInvoiceRequest& r) {
    // Code and number (Text1[1], Text1[2]) are not written here: the server query of Form_Activate
    // fills them.
    Text1[0]->setText(r.InvoiceTypeName);
    Text1[3]->setText(r.IssueDate);
    Text1[4]->setText(r.CollectorName);
    Text1[5]->setText(r.ReviewerName);
    Text1[6]->setText(r.IssuerName);
    Text1[7]->setText(r.Remark);
    Text1[8]->setText(r.TotalWithTax);
    Text1[9]->setText(r.IssueKind);
    // The reversed invoice rides on the issue-kind box's tag, empty for a normal invoice.
    ui::setTag(*Text1[9], r.ReversedInvoice);
    const QStringList buyer{r.BuyerName, r.BuyerTaxId, r.BuyerAddressPhone, r.BuyerBankAccount};
    for (int row = 0; row < 4; ++row)
        MSFlexGrid1->setTextMatrix(row, 2, buyer[row]);
    // Items beyond eight are dropped; item k goes to row k+1 because row 0 is the header, e.g.
    // three items fill rows 1–3.
    for (int k = 0; k < static_cast<int>(r.Items.size()) && k < invoicing::kMaxInvoiceLines; ++k)
        for (int c = 0; c < invoicing::InvoiceForm::kItemColumns; ++c)
            MSFlexGrid2->setTextMatrix(k + 1, c, r.Items[static_cast<size_t>(k)][static_cast<size_t>(c)]);
    MSFlexGrid2->setTextMatrix(9, 0, QStringLiteral("合计"));
    MSFlexGrid2->setTextMatrix(9, 5, r.TotalAmount);
    MSFlexGrid2->setTextMatrix(9, 7, r.TotalTax);
    // The office code is kept on the seller grid's tag.
    ui::setTag(*MSFlexGrid3, r.OfficeCode);
    business_ = r.Business;
}

// Snapshot for the routines: all ten header texts, the tags of boxes 2 and 9, column 2 of both
// party grids, all ten item rows and the three command states.
invoicing::InvoiceForm frm百旺增值税发票打印::form() const {
    invoicing::InvoiceForm f;
    for (int i = 0; i < 10; ++i)
        f.Text1[static_cast<size_t>(i)] = Text1[i]->text();
    f.Text1Tag2 = ui::tagOf(*Text1[2]);
    f.Text1Tag9 = ui::tagOf(*Text1[9]);
    for (int r = 0; r < 4; ++r) {
        f.MSFlexGrid1[static_cast<size_t>(r)] = MSFlexGrid1->TextMatrix(r, 2);
        f.MSFlexGrid3[static_cast<size_t>(r)] = MSFlexGrid3->TextMatrix(r, 2);
    }
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < invoicing::InvoiceForm::kItemColumns; ++c)
            f.MSFlexGrid2[static_cast<size_t>(r)][static_cast<size_t>(c)] = MSFlexGrid2->TextMatrix(r, c);
    f.Command2Enabled = Command2->isEnabled();
    f.Command3Enabled = Command3->isEnabled();
    f.Command8Enabled = Command8->isEnabled();
    return f;
}

// Writes back all of the snapshot except the item rows, so routines cannot change the items grid
// through it.
void frm百旺增值税发票打印::applyForm(const invoicing::InvoiceForm& f) {
    for (int i = 0; i < 10; ++i)
        Text1[i]->setText(f.Text1[static_cast<size_t>(i)]);
    ui::setTag(*Text1[2], f.Text1Tag2);
    ui::setTag(*Text1[9], f.Text1Tag9);
    for (int r = 0; r < 4; ++r) {
        MSFlexGrid1->setTextMatrix(r, 2, f.MSFlexGrid1[static_cast<size_t>(r)]);
        MSFlexGrid3->setTextMatrix(r, 2, f.MSFlexGrid3[static_cast<size_t>(r)]);
    }
    setCommands(f.Command2Enabled, f.Command3Enabled, f.Command8Enabled);
}

void frm百旺增值税发票打印::setCommands(bool issue, bool reprint, bool voiding) {
    Command2->setEnabled(issue);
    Command3->setEnabled(reprint);
    Command8->setEnabled(voiding);
}

// Writes only when the screen was opened with the purpose word and the result control still
// exists; a QPointer turns null once its object is destroyed.
void frm百旺增值税发票打印::writeResult(const QString& outcome) {
    if (ui::tagOf(*this) != invoicing::kPenaltyInvoicePurpose || !ResultControl)
        return;
    const invoicing::PenaltyInvoiceResult result{ctx_.StockInNo, Text1[2]->text(), ctx_.ReceiptId, outcome,
                                                 Text1[1]->text()};
    ui::setTag(*ResultControl, result.text());
}

void frm百旺增值税发票打印::info(const QString& text) const {
    ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, kTitle);
}

// --- cell editors ---------------------------------------------------------------------------------------

void frm百旺增值税发票打印::MSFlexGrid1_Click() {
    // Only one editor is open at a time; the buyer's opens only over the value column.
    sellerEditor_->hide();
    if (MSFlexGrid1->Col() == 2)
        buyerEditor_->placeOverCurrentCell();
}

void frm百旺增值税发票打印::MSFlexGrid3_Click() {
    buyerEditor_->hide();
    // Name and taxpayer number of the seller are the tax registration's: not edited here.
    if (MSFlexGrid3->Row() <= 1) {
        sellerEditor_->hide();
        return;
    }
    if (MSFlexGrid3->Col() == 2)
        sellerEditor_->placeOverCurrentCell();
}

// Enter stores the editor's text in the current cell and reopens the editor on the next row's
// value; on the last row it just closes. E.g. buyer row 1 (taxpayer number) moves to row 2, and
// row 3 closes.
void frm百旺增值税发票打印::editorEnter(ui::InCellEditor& editor, ui::FlexGrid& grid) {
    const int r = grid.Row();
    grid.setTextMatrix(r, grid.Col(), editor.box().text());
    if (r >= grid.Rows() - 1) {
        editor.hide();
        return;
    }
    grid.setRow(r + 1);
    grid.setCol(2);
    editor.placeOverCurrentCell();
}

void frm百旺增值税发票打印::Text5_Enter() { editorEnter(*buyerEditor_, *MSFlexGrid1); }
void frm百旺增值税发票打印::Text6_Enter() { editorEnter(*sellerEditor_, *MSFlexGrid3); }

void frm百旺增值税发票打印::hideEditors() {
    buyerEditor_->hide();
    sellerEditor_->hide();
}

// --- 取消打印 -------------------------------------------------------------------------------------------

void frm百旺增值税发票打印::Command1_Click() {
    const QString shown = QStringLiteral("【代码：") + Text1[1]->text() + QStringLiteral(" ， 号码：") + Text1[2]->text() +
                          QStringLiteral("】");
    if (issuedOpen_) {
        // An invoice issued on the server and neither confirmed nor voided would otherwise be forgotten
        // by the refund while it stands on the server.
        const ui::Answer voidIt = ui::msgBox(
            QStringLiteral("当前已开具发票：") + kCrLf + shown + kCrLf + QStringLiteral("既没有确认打印，也没有作废！") + kCrLf +
                kCrLf + QStringLiteral("是否现在作废该发票？"),
            ui::Buttons::YesNo, ui::Icon::Question, kTitle);
        // Yes never closes directly: the void runs only if 发票作废 is enabled, and otherwise the
        // screen stays open.
        if (voidIt == ui::Answer::Yes) {
            if (Command8->isEnabled())
                Command8_Click();
            return;
        }
        // The warning depends on the refund: none named means the invoice goes unrecorded;
        // keptNext_, when set, says what the next 票据打印 does; otherwise the invoice is reused.
        if (ui::msgBox(QStringLiteral("发票") + shown + QStringLiteral("已在税控服务器开具！") + kCrLf +
                           (!business_.isSet() ? QStringLiteral("不作废而退出，本次押金退款将不记录该发票。")
                            : !keptNext_.isEmpty()
                                ? keptNext_
                                : QStringLiteral("不作废而退出，本次不记录该发票；再次对该笔押金退款【票据打印】时将使用该发票，"
                                                 "不会重复开具。")) +
                           kCrLf + kCrLf +
                           QStringLiteral("您确定不作废该发票而直接退出吗？"),
                       ui::Buttons::YesNo, ui::Icon::Exclamation, kTitle) != ui::Answer::Yes)
            return;
    } else if (!pendingSerial_.isEmpty() && !pendingIssued_.isEmpty()) {
        // The server answered but recording the invoice failed; the same serial retrieves it on
        // the refund's next 票据打印.
        if (ui::msgBox(QStringLiteral("发票请求流水号【") + pendingSerial_ + QStringLiteral("】已开具发票") + pendingIssued_ +
                           QStringLiteral("，但开票记录没有保存！") + kCrLf +
                           QStringLiteral("再次对该笔押金退款【票据打印】时，将以同一流水号取回该发票，不会重复开具。") +
                           kCrLf + kCrLf + QStringLiteral("您确定要退出吗？"),
                       ui::Buttons::YesNo, ui::Icon::Question, kTitle) != ui::Answer::Yes)
            return;
    } else if (!pendingSerial_.isEmpty()) {
        // The reply was lost; with a refund named, its next 票据打印 asks the server under the same
        // serial, otherwise the operator must note the serial.
        if (ui::msgBox(QStringLiteral("发票请求流水号【") + pendingSerial_ + QStringLiteral("】的开具结果不明，") +
                           QStringLiteral("该发票可能已在税控服务器开具！") + kCrLf +
                           (business_.isSet()
                                ? QStringLiteral("再次对该笔押金退款【票据打印】时，将以同一流水号向税控服务器确认开具结果，"
                                                 "不会重复开具。")
                                : QStringLiteral("请记下该流水号，并与系统管理员联系核实开具结果。")) +
                           kCrLf + kCrLf +
                           QStringLiteral("您确定要退出吗？"),
                       ui::Buttons::YesNo, ui::Icon::Question, kTitle) != ui::Answer::Yes)
            return;
    }
    // Reached only after the operator confirms, or when nothing is left open.
    closeScreen();
}
