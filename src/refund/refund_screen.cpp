#include "refund/refund_screen.h"

#include "core/clock.h"
#include "core/money.h"
#include "data/login_context.h"
#include "data/receipt_books.h"
#include "data/records.h"
#include "data/shared_loaders.h"
#include "data/sql.h"
#include "refund/invoice_title_library.h"
#include "refund/penalty_grid.h"
#include "refund/penalty_recording.h"
#include "refund/refund_queries.h"
#include "settings/invoicing_item_screen.h"
#include "ui/busy.h"
#include "ui/control_array.h"
#include "ui/cell_item_chooser.h"
#include "ui/child_screen.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/in_cell_editor.h"
#include "ui/keyed_tree.h"
#include "ui/payer_panel.h"
#include "ui/screen_reach.h"
#include "ui/screen_routines.h"
#include "ui/status_panels.h"
#include "ui/tree_locator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include <functional>

using core::Money;
using data::PayerNodeKey::Kind;

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kNotANumber = QStringLiteral("请输入西文数字！");
const QString kEntryOutOfRange = QStringLiteral("输入的金额超出允许的范围！");
const QString kTotalsOutOfRange = QStringLiteral("金额合计超出允许的范围，请检查输入的押金退款金额和违约金！");
const QString kResidential = QStringLiteral("住宅物业");
const QString kCommercial = QStringLiteral("商用物业");

constexpr quint32 kRed = 0x0000FFu;
constexpr quint32 kPayerHighlight = 0xC0C000u;
constexpr quint32 kPenaltyMarker = 0x8080FFu;
constexpr quint32 kEditorBack = 0xFFC0C0u;

// Grid columns of the deposit lines.
enum Line { cItem = 0, cSummary, cUnit, cQty, cPrice, cDeposit, cRefund, cPenalty, cRemainder, cAccount, cTaxAccount, cCode, cLineId };

// Runs an action after each event of one type on a widget. The tab page of the penalty panel learns its
// size from the tab widget only once that has laid itself out, which for a screen not shown yet comes
// after the screen's own resize; the controls on the page are placed again when the page itself has its
// size.
class EventHook : public QObject {
public:
    EventHook(QWidget& watched, QEvent::Type type, std::function<void()> action)
        : QObject(&watched), type_(type), action_(std::move(action)) {
        watched.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_)
            action_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> action_;
};

// The height of the screen's window with its title bar and borders. A maximised sub-window drops its
// frame, yet the left panel's layout counts on the window being that much higher than its inside, as
// it is when framed; so the frame the sub-window's style draws is added to the inside.
int outerHeight(const QWidget& screen) {
    auto* sub = qobject_cast<QMdiSubWindow*>(screen.parentWidget());
    if (!sub)
        return screen.frameGeometry().height();
    const QStyle* style = sub->style();
    return screen.height() + style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) +
           2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
}

Money valueOf(const QString& text) { return Money::parse(text); }

// An entry typed into a refund or penalty cell is usable when empty or one plain number.
bool isNumberOrEmpty(const QString& text) { return text.trimmed().isEmpty() || core::isWholeNumber(text); }

} // namespace

frm押金退款处理::frm押金退款处理(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm押金退款处理"));
    setWindowTitle(QStringLiteral("押金退款处理"));
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    buildControls();
    Form_Load();
}

frm押金退款处理::~frm押金退款处理() = default;

frm押金退款处理* frm押金退款处理::open(QMdiArea* area) {
    return ui::openChildScreen<frm押金退款处理>(area, true);
}

void frm押金退款处理::buildControls() {
    // Left panel: office, payer tree, locate box and the payer's receipts.
    const ui::PayerPanelParts parts =
        buildPayerPanel(*this,
                        {.title = QStringLiteral("押金退款处理"),
                         .officeCaptionName = QString(),
                         .kindLabelName = QStringLiteral("Label14"),
                         .locateBar = QRect(0, 5200, 5565, 3900),
                         .locateLabel = {QStringLiteral("Label3"), QStringLiteral("合同定位"), 120, 900},
                         .locateTextLeft = 1080,
                         .locateButton = {QStringLiteral("Command4"), QString(), 4380, 1065},
                         .focusBackToText = true},
                        [this] { Combo1_Click(); }, [this](ui::Node* n) { TreeView1_NodeClick(n); });
    Label1[9] = parts.title;
    Label1[3] = parts.prompt;
    Label14 = parts.kindLabel;
    Label3 = parts.locateLabel;
    Command4 = parts.locateButton;
    Label1[5] = ui::makeControl<QLabel>(Picture9, QStringLiteral("Label1(5)"));
    Label1[5]->setText(QStringLiteral("选择押金单据"));
    ui::placeTwips(Label1[5], 120, 480, 1800, 300);
    MSFlexGrid3 = ui::makeControl<ui::FlexGrid>(Picture9, QStringLiteral("MSFlexGrid3"));
    ui::placeTwips(MSFlexGrid3, 60, 810, 5445, 3000);

    // Main area: refund panel above, penalty-invoice panel below.
    Picture2 = ui::makeControl<QWidget>(this, QStringLiteral("Picture2"));
    Picture4 = ui::makeControl<QWidget>(Picture2, QStringLiteral("Picture4"));
    Label1[14] = ui::makeControl<QLabel>(Picture4, QStringLiteral("Label1(14)"));
    Label1[14]->setText(QStringLiteral("押金退款处理"));
    Label1[14]->setFont(QFont(QStringLiteral("微软雅黑"), 9, QFont::Bold));
    Label1[14]->setStyleSheet(QStringLiteral("color: #800000"));
    ui::placeTwips(Label1[14], 120, 60, 2400, 300);
    const QStringList headerCaptions{QStringLiteral("入库单编号"), QStringLiteral("票据编号"), QStringLiteral("开票人"),
                                     QStringLiteral("收款方式"),   QStringLiteral("开票日期"), QStringLiteral("付款人"),
                                     QStringLiteral("税号"),       QStringLiteral("地址电话"), QStringLiteral("账号")};
    for (int i = 0; i < 14; ++i)
        Text6[i] = ui::makeControl<QLineEdit>(Picture4, QStringLiteral("Text6(%1)").arg(i));
    for (int i = 0; i < 9; ++i) {
        const int left = 120 + (i % 3) * 3900, top = 420 + (i / 3) * 420;
        ui::makeCaption(Picture4, headerCaptions[i], left, top + 30, 1000);
        ui::placeTwips(Text6[i], left + 1020, top, 2760, 330);
        Text6[i]->setStyleSheet(QStringLiteral("background: #E0E0E0"));
    }
    MSFlexGrid1 = ui::makeControl<ui::FlexGrid>(Picture4, QStringLiteral("MSFlexGrid1"));
    Text1 = ui::makeControl<QLineEdit>(Picture4, QStringLiteral("Text1"));
    Text1->setStyleSheet(QStringLiteral("background: %1").arg(ui::vbColor(kEditorBack).name()));
    Picture14 = ui::makeControl<QWidget>(Picture4, QStringLiteral("Picture14"));
    ui::placeTwips(Picture14, 0, 0, 15000, 420);
    const QStringList totalCaptions{QStringLiteral("备注"), QStringLiteral("押金"), QStringLiteral("退款"), QStringLiteral("违约"),
                                    QStringLiteral("剩余")};
    // One line that ends well inside the refund panel at the design width (a 1280-pixel-wide main
    // window), 确定退款 included. The remark, a dozen characters in our font, takes the room that the
    // two-character captions and the totals can spare.
    int left = 120;
    for (int i = 9; i <= 13; ++i) {
        Text6[i]->setParent(Picture14);
        ui::makeCaption(Picture14, totalCaptions[i - 9], left, 60, 400);
        const int width = i == 9 ? 2400 : 1125;
        ui::placeTwips(Text6[i], left + 420, 30, width, 330);
        if (i == 11 || i == 12)
            Text6[i]->setStyleSheet(QStringLiteral("color: red"));
        left += 420 + width + 90;
    }
    ui::makeCaption(Picture14, QStringLiteral("退款日期"), left, 60, 800);
    DTPicker3 = ui::makeControl<ui::DatePicker>(Picture14, QStringLiteral("DTPicker3"));
    ui::placeTwips(DTPicker3, left + 820, 30, 1500, 330);
    Command10 = ui::makeControl<QPushButton>(Picture14, QStringLiteral("Command10"));
    Command10->setText(QStringLiteral("确定退款"));
    ui::placeTwips(Command10, left + 2410, 15, 1200, 360);

    SSTab1 = ui::makeControl<QTabWidget>(Picture2, QStringLiteral("SSTab1"));
    auto* tab = new QWidget;
    SSTab1->addTab(tab, QStringLiteral("违约金票据(含税票据)"));
    ui::makeCaption(tab, QStringLiteral("票据类型"), 120, 150);
    Combo2 = ui::makeControl<QComboBox>(tab, QStringLiteral("Combo2"));
    ui::placeTwips(Combo2, 1000, 120, 2800, 330);
    ui::makeCaption(tab, QStringLiteral("票据簿"), 3960, 150);
    Combo5 = ui::makeControl<QComboBox>(tab, QStringLiteral("Combo5"));
    ui::placeTwips(Combo5, 4800, 120, 2400, 330);
    ui::makeCaption(tab, QStringLiteral("票据"), 7360, 150, 500);
    Combo8 = ui::makeControl<QComboBox>(tab, QStringLiteral("Combo8"));
    ui::placeTwips(Combo8, 7900, 120, 2000, 330);
    const QStringList buyerCaptions{QStringLiteral("付款人"), QStringLiteral("税号"), QStringLiteral("地址电话"), QStringLiteral("账号")};
    for (int i = 0; i < 8; ++i)
        Text5[i] = ui::makeControl<QLineEdit>(tab, QStringLiteral("Text5(%1)").arg(i));
    for (int i = 0; i < 4; ++i) {
        const int l = 120 + (i % 2) * 5400, top = 600 + (i / 2) * 420;
        ui::makeCaption(tab, buyerCaptions[i], l, top + 30);
        ui::placeTwips(Text5[i], l + 900, top, 4300, 330);
    }
    Command3 = ui::makeControl<QPushButton>(tab, QStringLiteral("Command3"));
    Command3->setText(QStringLiteral("发票抬头库"));
    ui::placeTwips(Command3, 10980, 570, 1400, 360);
    MSFlexGrid2 = ui::makeControl<ui::FlexGrid>(tab, QStringLiteral("MSFlexGrid2"));
    Command12 = ui::makeControl<QToolButton>(tab, QStringLiteral("Command12"));
    Command12->setArrowType(Qt::DownArrow);
    ui::placeTwips(Command12, 0, 0, 255, 315);
    Command12->hide();
    // The chooser opens under its cell and is taller than the room left below the lines at the smaller
    // working sizes: it belongs to the screen so that no panel edge cuts it off.
    TreeView2 = ui::makeControl<ui::KeyedTree>(this, QStringLiteral("TreeView2"));
    TreeView2->setToolTip(QStringLiteral("双击选中"));
    ui::placeTwips(TreeView2, 0, 0, 3345, 3195);
    TreeView2->hide();
    Picture12 = ui::makeControl<QWidget>(tab, QStringLiteral("Picture12"));
    ui::placeTwips(Picture12, 0, 0, 15000, 900);
    const QStringList invoiceCaptions{QStringLiteral("备注"), QStringLiteral("金额合计"), QStringLiteral("收入合计"),
                                      QStringLiteral("税额合计")};
    // Two lines that end well inside the penalty panel at the smallest working size: remark, totals,
    // 无需打印票据 and 开票项目设置 above; dates, payment and staff, 确定收款 and 票据打印 below.
    left = 120;
    for (int i = 4; i <= 7; ++i) {
        Text5[i]->setParent(Picture12);
        const int labelWidth = i == 4 ? 450 : 760;
        ui::makeCaption(Picture12, invoiceCaptions[i - 4], left, 60, labelWidth);
        const int width = i == 4 ? 2400 : 1200;
        ui::placeTwips(Text5[i], left + labelWidth + 20, 30, width, 330);
        left += labelWidth + 20 + width + 100;
    }
    const int checkLeft = left + 60;
    struct Labelled {
        QString caption;
        int labelWidth;
        QWidget* field;
        int width;
    };
    DTPicker2 = ui::makeControl<ui::DatePicker>(Picture12, QStringLiteral("DTPicker2"));
    DTPicker1 = ui::makeControl<ui::DatePicker>(Picture12, QStringLiteral("DTPicker1"));
    Combo4 = ui::makeControl<QComboBox>(Picture12, QStringLiteral("Combo4"));
    Combo6 = ui::makeControl<QComboBox>(Picture12, QStringLiteral("Combo6"));
    Combo3 = ui::makeControl<QComboBox>(Picture12, QStringLiteral("Combo3"));
    left = 120;
    for (const Labelled& f : {Labelled{QStringLiteral("收款日期"), 760, DTPicker2, 1500},
                              Labelled{QStringLiteral("开票日期"), 760, DTPicker1, 1500},
                              Labelled{QStringLiteral("收款方式"), 760, Combo4, 1100},
                              Labelled{QStringLiteral("收款人"), 620, Combo6, 1100},
                              Labelled{QStringLiteral("开票人"), 620, Combo3, 1100}}) {
        ui::makeCaption(Picture12, f.caption, left, 510, f.labelWidth);
        ui::placeTwips(f.field, left + f.labelWidth + 20, 480, f.width, 330);
        left += f.labelWidth + 20 + f.width + 100;
    }
    Check1 = ui::makeControl<QCheckBox>(Picture12, QStringLiteral("Check1"));
    Check1->setText(QStringLiteral("无需打印票据"));
    ui::placeTwips(Check1, checkLeft, 30, 1500, 330);
    Command2 = ui::makeControl<QPushButton>(Picture12, QStringLiteral("Command2"));
    Command2->setText(QStringLiteral("确定收款"));
    ui::placeTwips(Command2, 10560, 465, 1100, 360);
    Command8 = ui::makeControl<QPushButton>(Picture12, QStringLiteral("Command8"));
    Command8->setText(QStringLiteral("票据打印"));
    ui::placeTwips(Command8, 11740, 465, 1100, 360);
    Command9 = ui::makeControl<QPushButton>(Picture12, QStringLiteral("Command9"));
    Command9->setText(QStringLiteral("开票项目设置"));
    ui::placeTwips(Command9, 11740, 15, 1400, 360);

    Picture3 = ui::makeControl<QWidget>(this, QStringLiteral("Picture3"));
    Picture3->setAutoFillBackground(true);
    Picture3->setStyleSheet(QStringLiteral("#Picture3 { background: #C0E0FF }"));
    Command1 = ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command1"));
    Command1->setText(QStringLiteral("退出"));
    ui::placeTwips(Command1, 0, 60, 1200, 390);

    StatusBar1 = new ui::StatusPanels(9, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    Picture8 = new refund::InvoiceTitleLibrary(this, {Text5[0], Text5[1], Text5[2], Text5[3]}, Picture2);

    for (auto* c : {Combo1, Combo2, Combo3, Combo4, Combo5, Combo6, Combo8})
        c->setEditable(false);
    // The grids are worked with the mouse: a click picks a receipt, opens a cell's editor or the item
    // chooser, and no key does anything there. Tab passes them by; a click still takes the focus, so that
    // an open cell editor hands in its text first.
    for (ui::FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        g->setFocusPolicy(Qt::ClickFocus);

    editor_ = std::make_unique<ui::InCellEditor>(*Text1, *MSFlexGrid1);
    editor_->onEnter = [this] { Text1_Enter(); };
    editor_->onLostFocus = [this] { Text1_LostFocus(); };

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(MSFlexGrid3, &ui::FlexGrid::Click, this, [this] { MSFlexGrid3_Click(); });
    connect(MSFlexGrid1, &ui::FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });

    itemChooser_ = std::make_unique<ui::CellItemChooser>(
        *MSFlexGrid2, *Command12, *TreeView2,
        ui::CellItemChooser::Options{QStringLiteral("L"), 0, 11, [this](int row, const QString& code, const QString& name) {
                                         refund::writeChosenTaxItem(*MSFlexGrid2, row, taxItems, code, name,
                                                                    {Text5[5], Text5[6], Text5[7]});
                                     }});
    connect(Combo2, &QComboBox::activated, this, [this] { Combo2_Click(); });
    connect(Combo5, &QComboBox::activated, this, [this] { Combo5_Click(); });
    connect(MSFlexGrid2, &ui::FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    connect(Command12, &QToolButton::clicked, this, [this] { Command12_Click(); });
    connect(TreeView2, &ui::KeyedTree::NodeClick, this, [this](ui::Node* n) { TreeView2_NodeClick(n); });
    connect(TreeView2, &ui::KeyedTree::DblClick, this, [this] { TreeView2_DblClick(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    new EventHook(*tab, QEvent::Resize, [this] { Picture2_Resize(); });
    // The item chooser floats over the screen, not inside the panel: a panel disabled (a recorded
    // penalty, a new payer, the title library open) takes it away.
    new EventHook(*SSTab1, QEvent::EnabledChange, [this] {
        if (!SSTab1->isEnabled())
            TreeView2->hide();
    });

    resize(ui::twips(19200), ui::twips(11400));
}

void frm押金退款处理::setUpGrids() {
    auto setUp = [](ui::FlexGrid* g, int fixedCols, const QString& format, std::initializer_list<int> hidden) {
        g->setRedraw(false);
        g->setFixedCols(fixedCols);
        g->setFormatString(format);
        g->setRows(1);
        for (int c = 0; c < g->Cols(); ++c)
            g->setCellAlignment(0, c, ui::FlexGrid::flexAlignCenterCenter);
        for (int c : hidden)
            g->setColWidth(c, 0);
    };
    setUp(MSFlexGrid1, 0,
          QStringLiteral("<项  目                     |<摘  要                      |^单位  |>数量     |>单价        |>押金        "
                         "|>退押金        |>违约金      |>押金余额    |<对应科目               |||"),
          {10, 11, 12});
    setUp(MSFlexGrid2, 0,
          QStringLiteral("<项  目                     |<摘  要                      |^单位  |>数量     |>单价          |>金额          "
                         "|>税率 |>税额          ||<对应科目               ||||||"),
          {10, 11, 12, 13, 14, 15});
    MSFlexGrid2->setCellBackColor(0, 8, kPenaltyMarker);
    setUp(MSFlexGrid3, 1, QStringLiteral("^序 |<入库单编号         |<票据编号                   |<开票日期       |"), {4});
    // The receipts list cannot grow past the left panel, and in this font its captions with their
    // blanks come out wider than the list; the receipt number column, far wider than any number, gives
    // up the difference, leaving room for the vertical scroll bar of a long list.
    const int room = (MSFlexGrid3->width() - 2 * MSFlexGrid3->frameWidth() -
                      MSFlexGrid3->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, MSFlexGrid3)) *
                     15;
    int columns = 0;
    for (int c = 0; c < MSFlexGrid3->Cols(); ++c)
        columns += MSFlexGrid3->ColWidth(c);
    if (columns > room) {
        MSFlexGrid3->setColWidth(2, std::max(0, MSFlexGrid3->ColWidth(2) - (columns - room)));
        // Centred with its blanks the caption would now lose its first characters.
        MSFlexGrid3->setTextMatrix(0, 2, MSFlexGrid3->TextMatrix(0, 2).trimmed());
    }
    for (ui::FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        g->setRedraw(true);
}

void frm押金退款处理::Form_Load() {
    ui::BusyPointer busy;
    data::ShowLoginStatus(*StatusBar1);
    for (ui::DatePicker* d : {DTPicker1, DTPicker2, DTPicker3}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setValue(core::today());
    }
    Text2->clear();
    for (QLineEdit* t : Text5) {
        t->clear();
        t->setReadOnly(true);
    }
    for (int i = 0; i <= 3; ++i)
        Text5[i]->setReadOnly(false);
    for (QLineEdit* t : Text6) {
        t->clear();
        t->setReadOnly(true);
    }
    setUpGrids();
    Picture4->setEnabled(false);
    SSTab1->setEnabled(false);
    Label14->hide();
    data::LoadManagementOffices(*Combo1);
    data::LoadIssuerPayeeLists(*Combo3, *Combo6);
    data::LoadPaymentMethods(*Combo4);
    LoadReceiptTypes();
    try {
        depositItemCodes = data::LoadDepositItemCodes();
    } catch (const data::DbError&) {
        // Without the list every payer shows "没有定义押金收费项目！", which tells the operator enough.
        depositItemCodes.clear();
    }
}

void frm押金退款处理::Form_Activate() { ui::MaximiseOnActivate(*this); }

void frm押金退款处理::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void frm押金退款处理::Form_Resize() {
    // Docked regions first: banner on top, status bar at the bottom, left panel on the left.
    const int w = width(), h = height();
    const int status = StatusBar1->sizeHint().height(), bar = ui::twips(570);
    const int banner = dockPayerPanel(w, h, status);
    StatusBar1->setGeometry(0, h - status, w, status);
    const int left = Picture1->width();
    Picture2->setGeometry(left, banner, std::max(0, w - left - ui::twips(30)), std::max(0, h - banner - bar - status));
    Picture3->setGeometry(left, banner + Picture2->height(), Picture2->width(), bar);
    Command1->move((Picture3->width() - Command1->width()) / 2, Command1->y());
    Picture1_Resize();
    Picture2_Resize();
}

void frm押金退款处理::Picture1_Resize() {
    const int status = StatusBar1->sizeHint().height(), banner = Picture5->height();
    Picture9->setGeometry(
        0, std::max(0, outerHeight(*this) - Picture9->height() - status - Frame1->height() - ui::twips(390)),
        Picture1->width(), Picture9->height());
    TreeView1->resize(TreeView1->width(),
                      std::max(0, height() - banner - status - TreeView1->y() - Picture9->height() - ui::twips(90)));
}

void frm押金退款处理::Picture2_Resize() {
    const int w = Picture2->width(), h = Picture2->height();
    Picture4->setGeometry(0, 0, std::max(0, w - ui::twips(25)), h / 2);
    Picture14->setGeometry(0, std::max(0, Picture4->height() - Picture14->height() - ui::twips(105)), Picture4->width(),
                           Picture14->height());
    MSFlexGrid1->setGeometry(0, ui::twips(1695), std::max(0, Picture4->width() - ui::twips(30)),
                             std::max(0, Picture14->y() - ui::twips(1695)));
    SSTab1->setGeometry(0, Picture4->height(), Picture4->width(), std::max(0, Picture4->height() - ui::twips(25)));
    QWidget* page = SSTab1->widget(0);
    const int pageH = page->height() > 0 ? page->height() : SSTab1->height();
    const int pageW = page->width() > 0 ? page->width() : SSTab1->width();
    Picture12->setGeometry(0, std::max(0, pageH - Picture12->height() - ui::twips(105)), pageW, Picture12->height());
    MSFlexGrid2->setGeometry(ui::twips(15), ui::twips(1785), std::max(0, SSTab1->width() - ui::twips(55)),
                             std::max(0, Picture12->y() - ui::twips(1785)));
    // The open chooser would be left behind by its cell.
    TreeView2->hide();
}

QString frm押金退款处理::officeCode() const { return data::officeCodeOf(Combo1->currentText()); }

void frm押金退款处理::info(const QString& text) const {
    ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, kTitle);
}

void frm押金退款处理::Combo1_Click() {
    data::OfficeChoiceTargets t;
    t.combo = Combo1;
    t.tree = TreeView1;
    t.kindLabel = Label14;
    t.promptLabel = Label1[3];
    t.beforeTree = [this](const data::OfficeChoice&) {
        selectedHouseholdId = 0;
        selectedContractNo.clear();
        // A search position belongs to the tree it was made in.
        locator_->reset();
    };
    t.afterTree = [this](const data::OfficeChoice&) {
        // The buyer and the totals go with the receipt on the refund panel, as its lines and its payer
        // do: emptied behind the operator's back, they would have the penalty recorded without the payer
        // it was prepared for. They are emptied only while no receipt is loaded.
        if (MSFlexGrid1->Rows() <= 1)
            for (QLineEdit* e : Text5)
                e->clear();
        Combo5->setCurrentIndex(-1);
        Combo8->setCurrentIndex(-1);
    };
    data::SelectManagementOffice(t);
}

void frm押金退款处理::Command1_Click() { ui::closeScreen(*this); }

void frm押金退款处理::Command4_Click() { locator_->LocateTreeNode(); }

void frm押金退款处理::TreeView1_NodeClick(ui::Node* node) {
    selectedHouseholdId = 0;
    selectedContractNo.clear();
    if (depositItemCodes.isEmpty()) {
        info(QStringLiteral("没有定义押金收费项目！"));
        return;
    }
    const QString office = officeCode();
    MSFlexGrid3->setRows(1);
    if (node) {
        lastClickedKey_ = node->Key();
        const Kind kind = data::PayerNodeKey::kindOf(node->Key());
        if (Label14->text() == kResidential) {
            if (const auto zh = data::PayerNodeKey::householdOf(node->Key()))
                selectedHouseholdId = *zh;
        } else if (Label14->text() == kCommercial) {
            if (kind == Kind::Contract)
                selectedContractNo = data::PayerNodeKey::contractNoOfKey(node->Key());
            else if (kind == Kind::Year && node->Children() == 0)
                data::LoadTerminatedYearContracts(*TreeView1, node);
        }
    }
    listedPayer_ = {selectedHouseholdId, selectedContractNo, office};
    if (selectedHouseholdId != 0 || !selectedContractNo.isEmpty()) {
        const auto receipts = refund::openDepositReceipts(depositItemCodes, selectedHouseholdId, office, selectedContractNo);
        MSFlexGrid3->setRedraw(false);
        int n = 0;
        for (const refund::OpenReceipt& r : receipts) {
            ++n;
            MSFlexGrid3->setRows(n + 1);
            MSFlexGrid3->setTextMatrix(n, 0, QString::number(n));
            MSFlexGrid3->setTextMatrix(n, 1, r.stockInNo);
            MSFlexGrid3->setTextMatrix(n, 2, r.receiptNo);
            MSFlexGrid3->setTextMatrix(n, 3, r.issueDate);
            MSFlexGrid3->setTextMatrix(n, 4, QString::number(r.id));
        }
        MSFlexGrid3->setRedraw(true);
    }
    ClearRefundPanels();
    Picture4->setEnabled(false);
    SSTab1->setEnabled(false);
    for (ui::Node* n : TreeView1->nodes())
        n->setBackColor(ui::vbWindowBackground);
    if (ui::Node* selected = TreeView1->SelectedItem())
        selected->setBackColor(kPayerHighlight);
}

void frm押金退款处理::RefreshPayerList() {
    // Runs after a recording has been committed. Should listing the receipts again fail, the recording
    // stands: the operator gets the usual error box, and the panels are left as after a payer without
    // receipts, so that the receipt just recorded cannot be recorded a second time from the screen.
    // However it ends, the screen starts over from the office choice, which the view shows.
    const auto showOffice = qScopeGuard([this] { ui::showFromScreenEdges(*Frame1); });
    try {
        ui::Node* node = TreeView1->SelectedItem();
        if (!node && !lastClickedKey_.isEmpty())
            node = TreeView1->node(lastClickedKey_);
        if (node) {
            TreeView1_NodeClick(node);
            return;
        }
    } catch (const data::DbError& e) {
        MSFlexGrid3->setRows(1);
        ClearRefundPanels();
        Picture4->setEnabled(false);
        SSTab1->setEnabled(false);
        ui::ShowErrorBox(e.number(), e.text());
        return;
    }
    // The node is gone with a rebuilt tree: leave the screen as a fresh node click would.
    MSFlexGrid3->setRows(1);
    ClearRefundPanels();
    Picture4->setEnabled(false);
    SSTab1->setEnabled(false);
}

void frm押金退款处理::MSFlexGrid3_Click() {
    // Row 0 is the header: a click that leaves the current row there names no receipt.
    if (MSFlexGrid3->Rows() <= 1 || MSFlexGrid3->Row() < 1)
        return;
    const int r = MSFlexGrid3->Row();
    const QString book = MSFlexGrid3->TextMatrix(r, 1), number = MSFlexGrid3->TextMatrix(r, 2);
    // Read before the panel is cleared: a receipt the panel cannot show leaves the screen as it was.
    const std::optional<refund::DepositReceipt> receipt = readDepositReceipt(book, number);
    if (!receipt)
        return;
    MSFlexGrid3->setCol(0);
    MSFlexGrid3->setColSel(MSFlexGrid3->Cols() - 1);
    Picture4->setEnabled(true);
    Command10->setEnabled(true);
    ClearRefundPanels();
    loadedPayer = listedPayer_;
    LoadDepositReceipt(*receipt);
}

void frm押金退款处理::ClearRefundPanels() {
    loadedPayer = {};
    editor_->hide();
    itemChooser_->hide();
    for (QLineEdit* t : Text6) {
        t->clear();
        t->setReadOnly(true);
    }
    MSFlexGrid1->setRows(1);
    for (QLineEdit* t : Text5) {
        t->clear();
        t->setReadOnly(true);
    }
    for (int i = 0; i <= 4; ++i)
        Text5[i]->setReadOnly(false);
    Combo2->setCurrentIndex(-1);
    Combo5->clear();
    Combo8->clear();
    MSFlexGrid2->setRows(1);
}

std::optional<refund::DepositReceipt> frm押金退款处理::readDepositReceipt(const QString& stockInNo,
                                                                           const QString& receiptNo) {
    refund::DepositReceipt receipt = refund::loadDepositReceipt(stockInNo, receiptNo);
    // Each line's deposit fits an amount, but their sum may not: such a receipt is refused before any of
    // it is shown, rather than left half on the panel.
    try {
        Money deposit;
        for (const refund::DepositReceiptLine& l : receipt.lines)
            deposit += valueOf(l.amount.toText2());
    } catch (const core::MoneyOverflow&) {
        info(QStringLiteral("押金票据 %1 %2 的押金合计超出允许的范围，不能在此退款！").arg(stockInNo, receiptNo));
        return std::nullopt;
    }
    return receipt;
}

void frm押金退款处理::LoadDepositReceipt(const refund::DepositReceipt& receipt) {
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setRedraw(false);
    const auto& h = receipt.header;
    for (const refund::DepositReceiptLine& l : receipt.lines) {
        const QStringList header{h.stockInNo, h.receiptNo, h.issuer, h.paymentMethod, h.issueDate,
                                 h.payer,     h.taxId,     h.address, h.account,     h.remark};
        for (int i = 0; i < header.size(); ++i)
            Text6[i]->setText(header[i]);
        const int r = MSFlexGrid1->Rows();
        MSFlexGrid1->setRows(r + 1);
        const QStringList cells{l.item,
                                l.summary,
                                l.unit,
                                l.quantity,
                                l.unitPrice.toText2(),
                                l.amount.toText2(),
                                QString(),
                                QString(),
                                l.amount.toText2(),
                                l.accountCode,
                                l.taxAccountCode,
                                l.chargeItemCode,
                                QString::number(l.id)};
        for (int c = 0; c < cells.size(); ++c)
            MSFlexGrid1->setTextMatrix(r, c, cells[c]);
        MSFlexGrid1->setCellForeColor(r, cRefund, kRed);
        MSFlexGrid1->setCellForeColor(r, cPenalty, kRed);
        MSFlexGrid1->setCellBackColor(r, cRemainder, ui::vbButtonFace);
    }
    if (MSFlexGrid1->Rows() > 1) {
        // The sum fits: readDepositReceipt made sure of it.
        Money deposit;
        for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
            deposit += valueOf(MSFlexGrid1->TextMatrix(r, cDeposit));
        Text6[10]->setText(deposit.toText2());
        Text6[13]->setText((deposit - valueOf(Text6[11]->text()) - valueOf(Text6[12]->text())).toText2());
    }
    MSFlexGrid1->setRedraw(true);
}

void frm押金退款处理::MSFlexGrid1_Click() {
    editor_->hide();
    if (MSFlexGrid1->Rows() <= 1 || MSFlexGrid1->Row() < 1)
        return;
    const int c = MSFlexGrid1->Col();
    if (c != cRefund && c != cPenalty)
        return;
    editor_->placeOverCurrentCell();
    // A new penalty makes penalty lines built earlier stale.
    if (c == cPenalty) {
        itemChooser_->hide();
        MSFlexGrid2->setRows(1);
    }
}

void frm押金退款处理::Text1_Enter() {
    const int r = MSFlexGrid1->Row(), c = MSFlexGrid1->Col();
    if (r < 1 || r >= MSFlexGrid1->Rows() || (c != cRefund && c != cPenalty))
        return;
    // The entry is read once and rounded once, to cents; that value is what the cell shows and what every
    // check, total and record uses.
    using Kind = core::TypedAmount::Kind;
    const core::TypedAmount typed = core::readTypedAmount(Text1->text(), 2);
    if (typed.kind == Kind::NotANumber) {
        // "10,000" or "12元" is not taken as its leading number: refused as a zero entry is, and the cell
        // keeps what it showed.
        info(kNotANumber);
        return;
    }
    if (typed.kind == Kind::OutOfRange) {
        info(kEntryOutOfRange);
        Text1->setFocus();
        return;
    }
    const Money entry = Money::fromRaw(typed.raw);
    if (entry < Money()) {
        info(QStringLiteral("退押金和违约金不能为负数！"));
        Text1->setFocus();
        return;
    }
    MSFlexGrid1->setTextMatrix(r, c, typed.kind == Kind::Empty ? QString() : entry.toText2());
    if (typed.kind == Kind::Amount) {
        if (entry.isZero()) {
            info(kNotANumber);
            return;
        }
        const Money deposit = valueOf(MSFlexGrid1->TextMatrix(r, cDeposit));
        const Money refund = valueOf(MSFlexGrid1->TextMatrix(r, cRefund)),
                    penalty = valueOf(MSFlexGrid1->TextMatrix(r, cPenalty));
        // Compared without adding the two, whose sum may be past what a Money holds.
        if (refund > deposit || penalty > deposit - refund) {
            info(c == cRefund ? QStringLiteral("退款金额不能大押金！") : QStringLiteral("押金收入不能大于押金！"));
            Text1->setFocus();
            return;
        }
        // A penalty of more digits than the database keeps exactly would be recorded as another amount
        // (the refund is not recorded as an amount of its own).
        if (c == cPenalty && !data::isStorableAmount(entry)) {
            info(kEntryOutOfRange);
            Text1->setFocus();
            return;
        }
    }
    MSFlexGrid1->setTextMatrix(r, cRemainder,
                               (valueOf(MSFlexGrid1->TextMatrix(r, cDeposit)) - valueOf(MSFlexGrid1->TextMatrix(r, cRefund)) -
                                valueOf(MSFlexGrid1->TextMatrix(r, cPenalty)))
                                   .toText2());
    if (c == cRefund) {
        MSFlexGrid1->setCol(cPenalty);
    } else if (r == MSFlexGrid1->Rows() - 1) {
        editor_->hide();
        Command10->setFocus();
        RecomputeTotals();
        return;
    } else {
        MSFlexGrid1->setRow(r + 1);
        MSFlexGrid1->setCol(cRefund);
    }
    editor_->placeOverCurrentCell();
    RecomputeTotals();
}

bool frm押金退款处理::RecomputeTotals() {
    Money refund, penalty, remainder;
    bool fits = true;
    try {
        for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
            refund += valueOf(MSFlexGrid1->TextMatrix(r, cRefund));
            penalty += valueOf(MSFlexGrid1->TextMatrix(r, cPenalty));
            remainder += valueOf(MSFlexGrid1->TextMatrix(r, cRemainder));
        }
    } catch (const core::MoneyOverflow&) {
        // Refused entries left in their cells can add up past what a Money holds: no total is shown
        // rather than a wrong one, and 确定退款 says why.
        fits = false;
    }
    // Each total starts empty and shows its running sum, so with no lines it stays empty.
    if (MSFlexGrid1->Rows() <= 1 || !fits) {
        Text6[11]->clear();
        Text6[12]->clear();
        Text6[13]->clear();
        return fits;
    }
    Text6[11]->setText(refund.toText2());
    Text6[12]->setText(penalty.toText2());
    Text6[13]->setText(remainder.toText2());
    return true;
}

void frm押金退款处理::Text1_LostFocus() {
    if (MSFlexGrid1->Rows() <= 1) {
        Text6[11]->setText(QStringLiteral("0"));
        Text6[12]->setText(QStringLiteral("0"));
        Text6[13]->setText(QStringLiteral("0"));
    } else {
        RecomputeTotals();
    }
    editor_->hide();
}

void frm押金退款处理::Command10_Click() {
    // The editor gives up the focus to the button before the click, which recomputes the totals.
    if (editor_->isShown())
        Text1_LostFocus();
    if (MSFlexGrid1->Rows() <= 1)
        return;

    // Remainders are worked out again from deposit, refund and penalty: a remainder left over from a
    // refused entry must not let a refund through with money unaccounted for. Refused entries left in
    // their cells may be past what sums of Money hold: such sums are refused, never wrapped around.
    int badLine = 0;
    try {
        for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
            const QString refundText = MSFlexGrid1->TextMatrix(r, cRefund),
                          penaltyText = MSFlexGrid1->TextMatrix(r, cPenalty);
            const Money deposit = valueOf(MSFlexGrid1->TextMatrix(r, cDeposit)), refund = valueOf(refundText),
                        penalty = valueOf(penaltyText);
            MSFlexGrid1->setTextMatrix(r, cRemainder, (deposit - refund - penalty).toText2());
            const bool valid = isNumberOrEmpty(refundText) && isNumberOrEmpty(penaltyText) && refund >= Money() &&
                               penalty >= Money() && refund + penalty == deposit;
            if (!valid && badLine == 0)
                badLine = r;
        }
        // The penalty total is recorded as the penalty receipt's amount: it must be stored as it is.
        if (!RecomputeTotals() || !data::isStorableAmount(valueOf(Text6[12]->text())))
            throw core::MoneyOverflow();
        if (valueOf(Text6[13]->text()) > Money()) {
            info(QStringLiteral("押金必须一次性清退，不能有余额！\r\n请输入押金退款金额或违约金!"));
            return;
        }
        if (valueOf(Text6[10]->text()) < valueOf(Text6[11]->text()) + valueOf(Text6[12]->text())) {
            info(QStringLiteral("退款金额合计不能大于押金金额合计！\r\n请检查输入的押金退款金额！"));
            return;
        }
    } catch (const core::MoneyOverflow&) {
        info(kTotalsOutOfRange);
        return;
    }
    if (badLine != 0) {
        info(QStringLiteral("第%1行押金退款数据有误：退押金和违约金须为不小于0的西文数字，且两者之和须等于押金！")
                 .arg(badLine));
        return;
    }
    if (ui::msgBox(QStringLiteral("您确定要做押金退款处理吗？\r\n1.无违约金退款：直接做退款处理！\r\n2.有违约金：先开具发票，再做退款处理！"),
                   ui::Buttons::YesNo, ui::Icon::Question, kTitle) != ui::Answer::Yes)
        return;

    SSTab1->setEnabled(true);
    Command10->setEnabled(false);
    Command8->setEnabled(true);
    Command2->setEnabled(false);
    if (Check1->isChecked()) {
        Check1->setChecked(false);
        Check1_Click();
    }

    if (valueOf(Text6[12]->text()).isZero()) {
        const QString book = Text6[0]->text(), number = Text6[1]->text();
        // Held until the refund is recorded: no other terminal invoices or records this refund meanwhile.
        invoicing::BusinessClaim claim({book, number}, invoicing::ClaimFor::RecordingWithoutInvoice);
        if (!SettleRefundInvoiceFirst(claim, RefundRoute::WithoutPenalty)) {
            SSTab1->setEnabled(false);
            Command10->setEnabled(true);
            return;
        }
        std::optional<refund::UnansweredRefund> unanswered;
        try {
            unanswered = refund::recordRefundWithoutPenalty(book, number, DTPicker3->Value(), MissingDepositRecords());
        } catch (const data::AlreadyRefunded& e) {
            // Nothing was written, and the receipt is no longer open: it leaves the list.
            SSTab1->setEnabled(false);
            info(e.text() + QStringLiteral("，本次退款没有保存任何内容！"));
            RefreshPayerList();
            return;
        } catch (const data::DbError& e) {
            // Nothing was written: let the operator try again on the same receipt.
            SSTab1->setEnabled(false);
            Command10->setEnabled(true);
            info(QStringLiteral("押金退款处理失败，票据 %1 %2 未做任何改动！\r\n%3").arg(book, number, e.text()));
            return;
        }
        if (unanswered) {
            // The commit's answer was lost: the operator is told what a new connection found.
            const QString refundOf = QStringLiteral("押金退款（票据 %1 %2）").arg(book, number);
            const QString lost = data::unansweredCommitText(unanswered->found, unanswered->timedOut);
            switch (unanswered->found) {
            case data::CommitFound::NotRecorded:
                SSTab1->setEnabled(false);
                Command10->setEnabled(true);
                info(refundOf + lost + QStringLiteral("退款没有保存，可重新退款。"));
                return;
            case data::CommitFound::Unknown:
                // Perhaps refunded: nothing more is recorded on this panel until the operator has looked.
                SSTab1->setEnabled(false);
                ui::msgBox(refundOf + lost + refund::refundToCheckText(book, number), ui::Buttons::Ok,
                           ui::Icon::Critical, kTitle);
                return;
            case data::CommitFound::Recorded:
                info(refundOf + lost + QStringLiteral("退款已保存。"));
                break;
            }
        }
        info(QStringLiteral("押金退款处理完毕(无违约金)！"));
        SSTab1->setEnabled(false);
        RefreshPayerList();
        return;
    }

    // With a penalty: prepare the penalty lines and the buyer; the refund is recorded once the penalty
    // has been invoiced.
    MSFlexGrid2->setRows(1);
    Money amountTotal, taxTotal;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
        const Money penalty = valueOf(MSFlexGrid1->TextMatrix(r, cPenalty));
        if (penalty.isZero())
            continue;
        const int p = MSFlexGrid2->Rows();
        MSFlexGrid2->setRows(p + 1);
        MSFlexGrid2->setTextMatrix(p, 0, MSFlexGrid1->TextMatrix(r, cItem));
        MSFlexGrid2->setTextMatrix(p, 1, MSFlexGrid1->TextMatrix(r, cSummary));
        MSFlexGrid2->setTextMatrix(p, 2, MSFlexGrid1->TextMatrix(r, cUnit));
        MSFlexGrid2->setTextMatrix(p, 3, QStringLiteral("1"));
        MSFlexGrid2->setTextMatrix(p, 4, penalty.toText2());
        MSFlexGrid2->setTextMatrix(p, 5, penalty.toText2());
        MSFlexGrid2->setCellBackColor(p, 8, kPenaltyMarker);
        MSFlexGrid2->setTextMatrix(p, 9, MSFlexGrid1->TextMatrix(r, cAccount));
        MSFlexGrid2->setTextMatrix(p, 10, MSFlexGrid1->TextMatrix(r, cTaxAccount));
        MSFlexGrid2->setTextMatrix(p, 11, MSFlexGrid1->TextMatrix(r, cCode));
        for (int i = 0; i <= 4; ++i)
            Text5[i]->setText(Text6[5 + i]->text());
    }
    for (int p = 1; p < MSFlexGrid2->Rows(); ++p) {
        amountTotal += valueOf(MSFlexGrid2->TextMatrix(p, 5));
        taxTotal += valueOf(MSFlexGrid2->TextMatrix(p, 7));
    }
    Text5[5]->setText(amountTotal.toText2());
    Text5[6]->setText(taxTotal.toText2());
    Text5[7]->clear();
    const int method = Combo4->findText(Text6[3]->text(), Qt::MatchExactly);
    if (method >= 0)
        Combo4->setCurrentIndex(method);
    if (!loadedPayer.officeCode.isEmpty())
        LoadTaxItems(loadedPayer.officeCode);
}

std::vector<data::DepositRecord> frm押金退款处理::MissingDepositRecords() const {
    std::vector<data::DepositRecord> out;
    const QDate issued = data::dateFromDb(Text6[4]->text());
    const QDate today = core::today();
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
        if (MSFlexGrid1->TextMatrix(r, cItem).isEmpty())
            continue;
        data::DepositRecord d;
        d.StockInNo = Text6[0]->text();
        d.ReceiptNo = Text6[1]->text();
        d.HouseholdId = loadedPayer.householdId;
        d.CollectionMonth = data::monthText(issued);
        d.Amount = valueOf(MSFlexGrid1->TextMatrix(r, cDeposit));
        d.ChargeItemCode = MSFlexGrid1->TextMatrix(r, cCode);
        d.CollectionDate = issued;
        d.UpdateDate = today;
        d.PaymentMethodName = Text6[3]->text();
        d.OfficeCode = loadedPayer.officeCode;
        d.CollectorName = Text6[2]->text();
        d.Remark = data::words::DepositRemark;
        d.Income = d.Amount;
        d.UnitPrice = valueOf(MSFlexGrid1->TextMatrix(r, cPrice));
        d.Quantity = MSFlexGrid1->TextMatrix(r, cQty);
        d.ContractNo = loadedPayer.contractNo;
        out.push_back(d);
    }
    return out;
}

void frm押金退款处理::InsertMissingDepositRecords() { data::insertDepositRecords(MissingDepositRecords()); }

// --- penalty on a plain receipt --------------------------------------------------------------------------

void frm押金退款处理::LoadReceiptTypes() { data::LoadReceiptTypes(*Combo2, receiptTypeRows); }

void frm押金退款处理::LoadReceiptBooks() {
    const data::TypeWords type = data::splitTypeText(Combo2->currentText());
    data::LoadReceiptBooks({Combo5, Combo8, false, {}, {}}, type.code, type.name);
}

void frm押金退款处理::LoadReceiptNumbers() { data::LoadReceiptNumbers(*Combo8, Combo5->currentText()); }

void frm押金退款处理::Combo2_Click() {
    if (Combo2->currentIndex() < 0)
        return;
    const bool plain = !data::isVatTypeText(Combo2->currentText());
    if (Check1->isChecked() != plain) {
        Check1->setChecked(plain);
        Check1_Click();
    }
    if (plain) {
        Command8->setEnabled(false);
        Command2->setEnabled(true);
        Combo5->setCurrentIndex(-1);
        Combo8->setCurrentIndex(-1);
        Combo5->setEnabled(true);
        Combo8->setEnabled(true);
        LoadReceiptBooks();
    } else {
        Combo5->setEnabled(false);
        Combo8->setEnabled(false);
        Command8->setEnabled(true);
        Command2->setEnabled(false);
    }
}

void frm押金退款处理::Check1_Click() {
    const bool plain = Check1->isChecked();
    Command8->setEnabled(!plain);
    Command2->setEnabled(plain);
    Combo5->setEnabled(plain);
    Combo8->setEnabled(plain);
    if (plain && Combo2->currentIndex() >= 0)
        LoadReceiptBooks();
}

void frm押金退款处理::Combo5_Click() {
    if (Combo5->currentIndex() >= 0)
        LoadReceiptNumbers();
}

void frm押金退款处理::LoadTaxItems(const QString& officeCode) {
    try {
        taxItems.LoadTaxItems(officeCode);
    } catch (const data::DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
    }
    refund::fillTaxItemTree(*TreeView2, taxItems.items());
}

void frm押金退款处理::MSFlexGrid2_Click() { itemChooser_->gridClick(); }
void frm押金退款处理::Command12_Click() {
    itemChooser_->buttonClick();
    if (TreeView2->isHidden())
        return;
    // Opened below the button it would run under the status bar: it opens upwards from the cell instead.
    if (TreeView2->geometry().bottom() >= StatusBar1->y()) {
        const int cellTop = mapFromGlobal(Command12->mapToGlobal(QPoint(0, 0))).y();
        TreeView2->move(TreeView2->x(), std::max(0, cellTop - TreeView2->height()));
    }
}
void frm押金退款处理::TreeView2_NodeClick(ui::Node* node) { itemChooser_->nodeClick(node); }
void frm押金退款处理::TreeView2_DblClick() { itemChooser_->treeDblClick(); }

void frm押金退款处理::Command2_Click() {
    const refund::PlainReceiptVerdict v = refund::checkPlainReceipt(
        {refund::penaltyRateTexts(*MSFlexGrid2), Combo2->currentIndex() >= 0, Combo5->currentIndex() >= 0,
         Combo8->currentIndex() >= 0});
    switch (v.check) {
    case refund::PlainReceiptCheck::RateMissing:
        MSFlexGrid2->setRow(v.row);
        MSFlexGrid2->setCol(0);
        MSFlexGrid2_Click();
        return;
    case refund::PlainReceiptCheck::NoType:
        Combo2->setFocus();
        return;
    case refund::PlainReceiptCheck::NoBook:
        Combo5->setFocus();
        return;
    case refund::PlainReceiptCheck::NoNumber:
        Combo8->setFocus();
        return;
    case refund::PlainReceiptCheck::Proceed:
        break;
    default:
        return;
    }
    invoicing::BusinessClaim claim({Text6[0]->text(), Text6[1]->text()}, invoicing::ClaimFor::RecordingWithoutInvoice);
    if (!SettleRefundInvoiceFirst(claim, RefundRoute::PlainReceipt))
        return;
    receiptIdentity = {data::bookOfItem(Combo5->currentText()), Combo8->currentText(),
                       QString::number(Combo8->currentData().toLongLong())};
    if (!SavePenaltyReceiptAndRefund())
        return;
    SSTab1->setEnabled(false);
    info(refund::kPlainReceiptDone);
    RefreshPayerList();
}

refund::PenaltyRecording frm押金退款处理::PenaltyRecordingOfPanel() const {
    refund::PenaltyRecording r;
    r.stockInNo = receiptIdentity.value(0);
    r.receiptNo = receiptIdentity.value(1);
    r.receiptId = receiptIdentity.value(2).toLongLong();
    r.depositStockInNo = Text6[0]->text();
    r.depositReceiptNo = Text6[1]->text();
    r.deptCode = data::login().CurrentDeptCode;
    r.issueDate = DTPicker1->Value();
    r.collectionDate = DTPicker2->Value();
    r.refundDate = DTPicker3->Value();
    r.issuerName = Combo3->currentText();
    r.collectorName = Combo6->currentText();
    r.paymentMethodName = Combo4->currentText();
    r.buyerName = Text5[0]->text();
    r.buyerTaxId = Text5[1]->text();
    r.buyerAddress = Text5[2]->text();
    r.buyerAccount = Text5[3]->text();
    r.officeCode = loadedPayer.officeCode;
    r.householdId = loadedPayer.householdId;
    r.contractNo = loadedPayer.contractNo;
    r.lines = refund::penaltyLinesOf(*MSFlexGrid2, taxItems);
    r.invoiceCode = receiptIdentity.value(4);
    return r;
}

bool frm押金退款处理::SavePenaltyReceiptAndRefund() {
    const refund::PenaltyRecording r = PenaltyRecordingOfPanel();
    const refund::PenaltyResult result = refund::recordPenaltyReceiptAndRefund(r, [this] { InsertMissingDepositRecords(); });
    if (refund::reportPenaltyResult(result, r))
        return true;
    // A number someone else took is no longer offered; a receipt someone else refunded leaves the list.
    if (result.outcome == refund::PenaltyOutcome::NumberTaken)
        LoadReceiptNumbers();
    if (result.outcome == refund::PenaltyOutcome::AlreadyRefunded) {
        SSTab1->setEnabled(false);
        RefreshPayerList();
    }
    // Perhaps recorded: nothing more is recorded on this panel until the operator has looked.
    if (result.outcome == refund::PenaltyOutcome::Unknown)
        SSTab1->setEnabled(false);
    // A printed invoice whose recording was not saved is recorded by the next 票据打印, which the message
    // names: it is offered at once.
    if (result.outcome == refund::PenaltyOutcome::Failed && !r.invoiceCode.isEmpty())
        Command8->setEnabled(true);
    return false;
}

void frm押金退款处理::Command3_Click() { Picture8->open(); }

void frm押金退款处理::Command9_Click() {
    if (valueOf(Text5[5]->text()).isZero())
        return;
    frm开票项目设置 settingsScreen(this);
    settingsScreen.combo1Tag = Combo1->currentText();
    ui::host().runModal(settingsScreen);
}
