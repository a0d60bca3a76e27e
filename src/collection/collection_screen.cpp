/*
 * Runs the deposit collection screen, where the operator picks a receipt type, book and number,
 * enters the payer and the item grid, then confirms with Command4. Command4_Click checks the
 * entries and takes one of three paths: saving without a receipt, filling the fixed receipt
 * preview, or printing through the stored layouts and then saving. SaveDepositCollection reads the
 * panel into a DepositCollection with collectionFromScreen and records it. When a commit gets no
 * answer, unansweredAttempt_ holds that attempt, and readAsUnsaved_ holds one that was read back
 * as not recorded. settleUnansweredAttempt, the save and closeEvent read these so that one
 * collection is never recorded twice.
 */
#include "collection/collection_screen.h"

#include "collection/collection_queries.h"
#include "core/clock.h"
#include "core/money.h"
#include "data/login_context.h"
#include "data/payer_tree.h"
#include "data/receipt_books.h"
#include "data/records.h"
#include "data/shared_loaders.h"
#include "data/sql.h"
#include "ui/busy.h"
#include "ui/cell_item_chooser.h"
#include "ui/child_screen.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/in_cell_editor.h"
#include "ui/keyed_tree.h"
#include "ui/screen_routines.h"
#include "ui/status_panels.h"
#include "ui/tree_locator.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>

#include <utility>

using core::Money;

namespace {

// The caption of the message boxes on this screen, for info, the yes/no questions and the critical
// boxes alike.
const QString kTitle = QStringLiteral("系统提示");

// Reads the dynamic "Tag" property as text; a property never set reads as an empty string.
// Command4 uses it as a flag around stored-layout printing.
QString tagOf(const QObject* o) {
    return o->property("Tag").toString();
}
void setTag(QObject* o, const QString& text) {
    o->setProperty("Tag", text);
}

} // namespace

// The order matters: the stored-layout printer is fetched first, the controls are built next, and
// Form_Load runs last because it fills controls that must already exist.
frm押金收款处理::frm押金收款处理(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm押金收款处理"));
    setWindowTitle(QStringLiteral("押金收款处理"));
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    // May come back empty; Command4_Click calls it only when it is set.
    openStoredLayoutPrinting = collection::storedLayoutPrinting();
    buildControls();
    Form_Load();
}

frm押金收款处理::~frm押金收款处理() = default;

frm押金收款处理* frm押金收款处理::open(QMdiArea* area) {
    return ui::openChildScreen<frm押金收款处理>(area);
}

// Builds every control in twips and wires its handler. The payer panel comes from the shared
// builder, the entry panel from buildEntryPanel, then the bottom button bar, the status bar and
// the preview. The in-cell editor and the item chooser are attached to MSFlexGrid2 last, because
// both need the grid, Text3, Command2 and TreeView2 from buildEntryPanel.
void frm押金收款处理::buildControls() {
    const ui::PayerPanelParts parts =
        buildPayerPanel(*this,
                        {.title = QStringLiteral("押金收款处理"),
                         .officeCaptionName = QStringLiteral("Label1(4)"),
                         .kindLabelName = QStringLiteral("Label12"),
                         .locateBar = QRect(40, 5200, 5445, 480),
                         .locateLabel = {QStringLiteral("Label13"), QStringLiteral("定位查找"), 60, 960},
                         .locateTextLeft = 1040,
                         .locateButton = {QStringLiteral("Command8"), QString(), 4340, 1065},
                         .focusBackToText = false},
                        [this] { Combo1_Click(); }, [this](ui::Node* n) { TreeView1_NodeClick(n); });
    // The shared panel's parts are stored in the named slots that the rest of the screen uses.
    Label1[9] = parts.title;
    Label1[4] = parts.officeCaption;
    Label1[3] = parts.prompt;
    Label12 = parts.kindLabel;
    Label13 = parts.locateLabel;
    Command8 = parts.locateButton;
    // Kept hidden, but still wired to Check1_Click below.
    Check1 =
        ui::makeControl<QCheckBox>(Picture1, QStringLiteral("Check1"), QStringLiteral("Check1"), 2000, 810, 1400, 300);
    Check1->hide();

    Picture2 = ui::makeControl<QWidget>(this, QStringLiteral("Picture2"));
    buildEntryPanel();

    Picture3 = ui::makeControl<QWidget>(this, QStringLiteral("Picture3"));
    Picture3->setAutoFillBackground(true);
    Picture3->setStyleSheet(QStringLiteral("#Picture3 { background: #C0E0FF }"));
    Command1 =
        ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command1"), QStringLiteral("退出"), 0, 90, 1200, 390);
    ProgressBar1 = ui::makeControlAt<QProgressBar>(Picture3, QStringLiteral("ProgressBar1"), 120, 480, 1000, 60);
    ProgressBar1->hide();

    StatusBar1 = new ui::StatusPanels(8, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    buildPreview();

    // With editing off, the operator can only pick listed entries. An empty currentText then means
    // nothing is picked, which Command4_Click rejects.
    for (QComboBox* c : {Combo1, Combo2, Combo3, Combo5, Combo6, Combo7, Combo8})
        c->setEditable(false);

    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Combo3, &QComboBox::activated, this, [this] { Combo3_Click(); });
    connect(Combo5, &QComboBox::activated, this, [this] { Combo5_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    // Created after buildEntryPanel, because it binds Text3 to MSFlexGrid2 by reference.
    editor_ = std::make_unique<ui::InCellEditor>(*Text3, *MSFlexGrid2);
    editor_->onEnter = [this] { Text3_Enter(); };
    editor_->onLostFocus = [this] { editor_->hide(); };
    ui::CellItemChooser::Options chooser;
    chooser.headingKeyPrefix = QStringLiteral("R");
    chooser.itemColumn = collection::itemcol::Item;
    chooser.codeColumn = collection::itemcol::ItemCode;
    // After an item is chosen, its account text is split at the first blank: for "A1 Deposits" the
    // code column gets "A1" and the name column "Deposits". Text with no blank goes whole into the
    // code column and leaves the name empty. The cursor then moves to the Summary column and the
    // grid click runs again, so editing carries on there.
    chooser.chosen = [this](int row, const QString& code, const QString&) {
        const QString account = GetItemAccount(code);
        const qsizetype blank = account.indexOf(u' ');
        MSFlexGrid2->setTextMatrix(row, collection::itemcol::AccountName,
                                   blank < 0 ? QString() : account.mid(blank + 1));
        MSFlexGrid2->setTextMatrix(row, collection::itemcol::AccountCode, blank < 0 ? account : account.left(blank));
        MSFlexGrid2->setCol(collection::itemcol::Summary);
        MSFlexGrid2_Click();
    };
    itemChooser_ = std::make_unique<ui::CellItemChooser>(*MSFlexGrid2, *Command2, *TreeView2, chooser);
    connect(MSFlexGrid2, &ui::FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    connect(Command2, &QToolButton::clicked, this, [this] { Command2_Click(); });
    connect(TreeView2, &ui::KeyedTree::NodeClick, this, [this](ui::Node* n) { TreeView2_NodeClick(n); });
    connect(TreeView2, &ui::KeyedTree::DblClick, this, [this] { TreeView2_DblClick(); });

    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

    resize(ui::twips(19200), ui::twips(11400));
}

void frm押金收款处理::buildEntryPanel() {
    // Every position and size below is in twips, relative to Picture4.
    Picture4 = ui::makeControlAt<QWidget>(Picture2, QStringLiteral("Picture4"), 10, 0, 13560, 7080);
    Picture4->setAutoFillBackground(true);
    // The light-blue strip behind the caption, and the frame around the receipt row.
    auto* strip = new QLabel(Picture4);
    strip->setGeometry(0, 0, 899, 23);
    strip->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #A8D0F0, stop:1 #F0F8FF)"));
    auto* Shape1 = ui::makeControlAt<QFrame>(Picture4, QStringLiteral("Shape1"), 60, 420, 13440, 450);
    Shape1->setFrameShape(QFrame::Box);
    Label7[1] = ui::makeControl<QLabel>(Picture4, QStringLiteral("Label7(1)"));
    Label7[1]->setText(QStringLiteral("押金收款票据详细信息"));
    Label7[1]->setFont(QFont(QStringLiteral("微软雅黑"), 9, QFont::Bold));
    ui::placeTwips(Label7[1], 120, 45, 3600, 300);

    ui::makeCaption(Picture4, QStringLiteral("票据类型"), 120, 510, 800);
    Combo3 = ui::makeControlAt<QComboBox>(Picture4, QStringLiteral("Combo3"), 960, 480, 3000, 330);
    ui::makeCaption(Picture4, QStringLiteral("票据簿"), 4140, 510, 700);
    Combo5 = ui::makeControlAt<QComboBox>(Picture4, QStringLiteral("Combo5"), 4860, 480, 3300, 330);
    ui::makeCaption(Picture4, QStringLiteral("票据编号"), 8340, 510, 800);
    Combo8 = ui::makeControlAt<QComboBox>(Picture4, QStringLiteral("Combo8"), 9180, 480, 2400, 330);

    const QStringList payerCaptions{QStringLiteral("付款人"), QStringLiteral("税   号"), QStringLiteral("地   址"),
                                    QStringLiteral("账   号")};
    // Text5 has five fields. Indices 0 to 3 are the payer's name, tax number, address and account,
    // laid out two per row. Index 4 is the remark, placed further down.
    for (int i = 0; i < 5; ++i)
        Text5[i] = ui::makeControl<QLineEdit>(Picture4, QStringLiteral("Text5(%1)").arg(i));
    for (int i = 0; i < 4; ++i) {
        // i % 2 picks the column and i / 2 the row: for i = 3, left = 120 + 6720 = 6840 and top =
        // 960 + 420 = 1380.
        const int left = 120 + (i % 2) * 6720, top = 960 + (i / 2) * 420;
        ui::makeCaption(Picture4, payerCaptions[i], left, top + 30, 800);
        ui::placeTwips(Text5[i], left + 840, top, 5700, 330);
    }

    MSFlexGrid2 = ui::makeControlAt<ui::FlexGrid>(Picture4, QStringLiteral("MSFlexGrid2"), 120, 1860, 13320, 1900);
    Text3 = ui::makeControl<QLineEdit>(Picture4, QStringLiteral("Text3"));
    Text3->setStyleSheet(QStringLiteral("background: rgb(192, 192, 255)"));
    Command2 = ui::makeControl<QToolButton>(Picture4, QStringLiteral("Command2"));
    Command2->setArrowType(Qt::DownArrow);
    ui::placeTwips(Command2, 0, 0, 255, 285);
    Command2->hide();
    TreeView2 = ui::makeControl<ui::KeyedTree>(Picture4, QStringLiteral("TreeView2"));
    TreeView2->setToolTip(QStringLiteral("双击选中"));
    ui::placeTwips(TreeView2, 0, 0, 3345, 2400);
    TreeView2->hide();

    Label7[0] = ui::makeControl<QLabel>(Picture4, QStringLiteral("Label7(0)"));
    Label7[0]->setText(QStringLiteral("说明：点击押金项目列网格添加押金收费项目！"));
    Label7[0]->setStyleSheet(QStringLiteral("color: #0000C0"));
    ui::placeTwips(Label7[0], 120, 3870, 6000, 300);
    // Only indices 1 to 3 of Text1 are created. Text1[1] is the read-only total that
    // Command4_Click and collectionFromScreen read; 2 and 3 stay hidden.
    for (int i = 1; i <= 3; ++i)
        Text1[i] = ui::makeControl<QLineEdit>(Picture4, QStringLiteral("Text1(%1)").arg(i));
    ui::makeCaption(Picture4, QStringLiteral("合计"), 10560, 3870, 500);
    ui::placeTwips(Text1[1], 11100, 3840, 2340, 330);
    Text1[1]->setReadOnly(true);
    Text1[1]->setAlignment(Qt::AlignRight);
    ui::placeTwips(Text1[2], 6300, 3840, 1800, 330);
    ui::placeTwips(Text1[3], 8400, 3840, 1800, 330);
    Text1[2]->hide();
    Text1[3]->hide();

    ui::makeCaption(Picture4, QStringLiteral("备注"), 120, 4350, 800);
    ui::placeTwips(Text5[4], 960, 4320, 12480, 330);

    DTPicker2 = ui::makeControl<ui::DatePicker>(Picture4, QStringLiteral("DTPicker2"));
    Combo2 = ui::makeControl<QComboBox>(Picture4, QStringLiteral("Combo2"));
    DTPicker1 = ui::makeControl<ui::DatePicker>(Picture4, QStringLiteral("DTPicker1"));
    Combo6 = ui::makeControl<QComboBox>(Picture4, QStringLiteral("Combo6"));
    Combo7 = ui::makeControl<QComboBox>(Picture4, QStringLiteral("Combo7"));
    struct Labelled {
        QString caption;
        QWidget* field;
        int left, top;
    };
    // Each caption sits at the given left, with its field 840 twips to the right and 30 twips
    // higher than the caption.
    for (const Labelled& f : {Labelled{QStringLiteral("收款日期"), DTPicker2, 120, 4800},
                              Labelled{QStringLiteral("收款方式"), Combo2, 4600, 4800},
                              Labelled{QStringLiteral("开票日期"), DTPicker1, 9080, 4800},
                              Labelled{QStringLiteral("开票人"), Combo6, 120, 5280},
                              Labelled{QStringLiteral("收款人"), Combo7, 4600, 5280}}) {
        ui::makeCaption(Picture4, f.caption, f.left, f.top + 30, 800);
        ui::placeTwips(f.field, f.left + 840, f.top, 3500, 330);
    }
    Check6 = ui::makeControl<QCheckBox>(Picture4, QStringLiteral("Check6"), QStringLiteral("无需打印收据"), 9080, 5280,
                                        2400, 330);

    // The print layout choice: the fixed layout is always used, the options stay out of sight.
    Label1[1] =
        ui::makeControl<QLabel>(Picture4, QStringLiteral("Label1(1)"), QStringLiteral("打印格式"), 120, 5850, 800, 300);
    Option1 = ui::makeControl<QRadioButton>(Picture4, QStringLiteral("Option1"), QStringLiteral("固定格式"), 960, 5820,
                                            1200, 330);
    Option3 = ui::makeControl<QRadioButton>(Picture4, QStringLiteral("Option3"), QStringLiteral("自定义格式"), 2200,
                                            5820, 1400, 330);
    Option3->setEnabled(false);
    const QStringList paperCaptions{QStringLiteral("电子发票"), QStringLiteral("纸质发票")};
    for (int i = 0; i < 2; ++i) {
        Option2[i] = ui::makeControl<QRadioButton>(Picture4, QStringLiteral("Option2(%1)").arg(i), paperCaptions[i],
                                                   3700 + i * 1300, 5820, 1200, 330);
    }
    // Hidden, so the operator cannot change the layout choice. Form_Load checks Option1, which
    // sends Command4_Click down the fixed-layout path.
    for (QWidget* w : {static_cast<QWidget*>(Label1[1]), static_cast<QWidget*>(Option1), static_cast<QWidget*>(Option3),
                       static_cast<QWidget*>(Option2[0]), static_cast<QWidget*>(Option2[1])})
        w->hide();

    Command4 = ui::makeControl<QPushButton>(Picture4, QStringLiteral("Command4"));
    Command4->setText(QStringLiteral("确定收款"));
    Command4->setFont(QFont(QStringLiteral("微软雅黑"), 9, QFont::Bold));
    ui::placeTwips(Command4, 11880, 5760, 1560, 450);
    // Both tags start empty; Command4_Click clears Command4's tag again before every stored-layout
    // print.
    setTag(Command4, QString());
    setTag(Picture4, QString());
}

void frm押金收款处理::Form_Load() {
    // Shows the busy pointer while the lookups load.
    ui::BusyPointer busy;
    data::ShowLoginStatus(*StatusBar1, 7);
    // Both dates start at today. DTPicker1 is the issue date and DTPicker2 the collection date
    // read by collectionFromScreen.
    for (ui::DatePicker* d : {DTPicker1, DTPicker2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setValue(core::today());
    }
    Text2->clear();
    Option1->setChecked(true);
    setUpGrid();
    LoadReceiptTypes();
    // The entry panel starts disabled.
    Picture4->setEnabled(false);
    Label12->hide();
    data::LoadManagementOffices(*Combo1);
    LoadDepositItemTree();
    LoadPaymentMethodsAndStaff();
    // Lets the loaded screen paint without letting clicks or keys reach it while it is still being
    // set up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frm押金收款处理::Form_Activate() {
    ui::MaximiseOnActivate(*this);
    // Without deposit items nothing can be collected, so the screen closes itself.
    if (!data::RequireDepositItems()) {
        // Closing from inside the activation would pull the window away under its own event.
        QPointer<frm押金收款处理> self(this);
        // QPointer guards the deferred close against the window being destroyed before the
        // zero-delay timer fires.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->Command1_Click();
        });
    }
}

void frm押金收款处理::Command1_Click() {
    ui::closeScreen(*this);
}

void frm押金收款处理::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

// Lays the regions out from the window's size. The title band is on top, the status bar at the
// bottom and the payer panel (Picture1) on the left. The entry area (Picture2) fills the rest,
// with the 570-twip button bar (Picture3) directly below it.
void frm押金收款处理::Form_Resize() {
    // Docked regions: title band on top, status bar at the bottom, payer panel on the left.
    const int w = width(), h = height();
    const int status = StatusBar1->sizeHint().height(), bar = ui::twips(570);
    const int band = dockPayerPanel(w, h, status);
    StatusBar1->setGeometry(0, h - status, w, status);
    // A size that would come out negative in a very small window is left as it was, as the original
    // skipped a failing assignment and went on with the rest.
    const auto setHeight = [](QWidget* c, int height) {
        if (height >= 0)
            c->resize(c->width(), height);
    };
    const auto setWidth = [](QWidget* c, int width) {
        if (width >= 0)
            c->resize(width, c->height());
    };
    // Picture2's height is h − band − bar − status: for h = 800, band = 40, bar = 38 and status =
    // 22, that is 700.
    Picture2->move(Picture1->width(), band);
    setWidth(Picture2, w - Picture1->width() - ui::twips(30));
    setHeight(Picture2, h - band - bar - status);
    Picture3->setGeometry(Picture2->x(), band + Picture2->height(), Picture2->width(), bar);
    setHeight(TreeView1, h - band - status - TreeView1->y() - ui::twips(45) - Picture9->height());
    // Picture4 keeps its fixed size and is centred vertically in Picture2. When Picture2 is
    // shorter than Picture4, the offset is negative and its top is cut off.
    Picture4->move(ui::twips(10), (Picture2->height() - Picture4->height()) / 2);
    setWidth(ProgressBar1, Picture3->width() - 2 * ProgressBar1->x());
    Command1->move((Picture3->width() - Command1->width()) / 2, Command1->y());
    // Picture6 covers the whole window at every resize.
    Picture6->setGeometry(0, 0, w, h);
    Picture9->move(ui::twips(40), TreeView1->y() + TreeView1->height());
    Picture6_Resize();
}

void frm押金收款处理::info(const QString& text) const {
    ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, kTitle);
}

QString frm押金收款处理::officeText() const {
    return Combo1->currentText();
}

// --- 确定收款 ----------------------------------------------------------------------------------------

void frm押金收款处理::Command4_Click() {
    // The checks run in order, and the first one that fails stops the click: receipt type, book,
    // number, a non-zero total, a total not below zero, every row in range, and a total the
    // database can store.
    if (Combo3->currentText().isEmpty()) {
        info(QStringLiteral("请选择票据类型！"));
        Combo3->setFocus();
        return;
    }
    if (Combo5->currentText().isEmpty()) {
        info(QStringLiteral("请选择票据簿！"));
        Combo5->setFocus();
        return;
    }
    if (Combo8->currentText().isEmpty()) {
        info(QStringLiteral("请选择票据编号！"));
        Combo8->setFocus();
        return;
    }
    const Money total = Money::parse(Text1[1]->text());
    if (total.isZero()) {
        info(QStringLiteral("请添加押金项目！"));
        return;
    }
    if (total < Money()) {
        info(QStringLiteral("押金收款金额不能小于零！请重新输入押金数据！"));
        return;
    }
    // Such a number would be recorded as 0, or as another number: the row is put right first.
    if (const int row = firstRowOutOfRange()) {
        info(QStringLiteral("第%1行押金项目的数量、单价或押金超出允许的范围，请重新输入！").arg(row));
        return;
    }
    if (!data::isStorableAmount(total)) {
        info(kTotalOutOfRange);
        return;
    }
    const auto ask = [](const QString& question) {
        return ui::msgBox(question, ui::Buttons::YesNo, ui::Icon::Question, kTitle) == ui::Answer::Yes;
    };
    // The no-print path asks first, then settles any earlier unanswered attempt. Only when that
    // does not say Stop is the collection saved, with printed = false.
    if (Check6->isChecked()) {
        if (!ask(QStringLiteral("您确定不需要打印押金收据吗？")))
            return;
        if (settleUnansweredAttempt(false) == Settled::Stop)
            return;
        if (SaveDepositCollection(false))
            info(QStringLiteral("押金收据处理完成！"));
        return;
    }
    if (!ask(QStringLiteral("您确定要打印押金收据吗？")))
        return;
    // The fixed layout only fills the preview here; this branch saves nothing.
    if (Option1->isChecked()) {
        FillFixedReceiptPreview();
        return;
    }
    // The stored-layout path goes on only when checkNumberForPaper says Print. SaveOnly records
    // without printing.
    switch (checkNumberForPaper()) {
    case PaperCheck::Stop:
        return;
    case PaperCheck::SaveOnly:
        SaveDepositCollection(true);
        return;
    case PaperCheck::Print:
        break;
    }
    // The tag is cleared before printing and read after it. Only when the print routine leaves it
    // non-empty is the collection saved as printed.
    setTag(Command4, QString());
    collection::DepositReceiptPrintRequest request;
    request.receiptType = Combo3->currentText();
    request.receiptNo = Combo8->currentText();
    if (openStoredLayoutPrinting)
        openStoredLayoutPrinting(*this, request);
    if (!tagOf(Command4).isEmpty())
        SaveDepositCollection(true);
}

// --- recording -----------------------------------------------------------------------------------------

collection::DepositCollection frm押金收款处理::collectionFromScreen() const {
    // Copies the panel as it stands, all values as plain text and dates.
    collection::DepositCollection c;
    c.stockInNo = data::bookOfItem(Combo5->currentText());
    c.receiptNo = Combo8->currentText();
    // The id stored with the chosen number is read only when an entry is selected; otherwise it is
    // 0.
    c.receiptId = Combo8->currentIndex() >= 0 ? Combo8->currentData().toLongLong() : 0;
    c.officeCode = data::officeCodeOf(officeText());
    c.deptCode = data::login().CurrentDeptCode;
    c.issueDate = DTPicker1->Value();
    c.collectionDate = DTPicker2->Value();
    // The day of recording, not a date the operator chose.
    c.recordedOn = core::today();
    c.paymentMethodName = Combo2->currentText();
    c.issuerName = Combo6->currentText();
    c.collectorName = Combo7->currentText();
    c.payerName = Text5[0]->text();
    c.payerTaxId = Text5[1]->text();
    c.payerAddress = Text5[2]->text();
    c.payerAccount = Text5[3]->text();
    c.remark = Text5[4]->text();
    c.totalText = Text1[1]->text();
    c.householdId = CurrentHouseholdId;
    c.contractNo = CurrentContractNo;
    c.propertyNature = CurrentPropertyNature;
    // Grid row 0 is the heading, so data rows start at 1. Each row is copied whole, all twelve
    // columns including index 8, which itemcol leaves unnamed. Empty rows are copied too and left
    // for the recording to skip.
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r) {
        collection::ItemRowCells row;
        for (int col = 0; col < collection::itemcol::Count; ++col)
            row[col] = MSFlexGrid2->TextMatrix(r, col);
        c.rows.push_back(row);
    }
    return c;
}

namespace {

// A collection as the operator reads it in a message: its book and number.
QString receiptText(const collection::DepositCollection &c) {
    // Gives the book and number used in this screen's messages.
    return QStringLiteral("押金收款（票据簿 %1，票据编号 %2）").arg(c.stockInNo, c.receiptNo);
}

// What to check by hand, and what it means, when the outcome of a collection cannot be read.
QString numberToCheckText(const collection::DepositCollection &c) {
    // Tells the operator that an issued number means the collection is saved and must not be
    // collected again, and that an unissued number may be collected anew.
    return QStringLiteral("请在网络或服务器恢复后查看票据簿 %1 的票据编号 %2 是否已开票：已开票即已保存，"
                          "切勿再次收款；未开票才可重新收款。")
        .arg(c.stockInNo, c.receiptNo);
}

// An earlier attempt whose outcome still cannot be read. `stopped`: what the operator's action did not do.
QString attemptUnknownText(const collection::DepositCollection &attempt, const QString &stopped) {
    // `stopped` is appended after the uncertainty; closeEvent passes it empty because no action
    // was stopped there.
    return receiptText(attempt) + QStringLiteral("此前提交时没有收到数据库服务器的应答，至今仍不能确定是否已保存") +
           stopped + QStringLiteral("！\r\n") + numberToCheckText(attempt);
}

} // namespace

// Shows the payer and the total, parsed from the total text and printed with two decimals.
QString frm押金收款处理::attemptSavedText(const collection::DepositCollection &attempt) {
    return receiptText(attempt) + QStringLiteral("此前提交时已经保存：付款人 %1，金额 %2。")
                                      .arg(attempt.payerName, Money::parse(attempt.totalText).toText2());
}

// Clears the book choice, the number list, the total and every grid cell below the heading. The
// payer fields, the remark and the grid's row count stay as they are.
void frm押金收款处理::clearForTheNext() {
    Combo5->setCurrentIndex(-1);
    Combo8->clear();
    Text1[1]->setText(QString());
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        for (int col = 0; col < MSFlexGrid2->Cols(); ++col)
            MSFlexGrid2->setTextMatrix(r, col, QString());
}

void frm押金收款处理::tellAttemptSaved(const collection::DepositCollection &attempt,
                                       const collection::DepositCollection &panel, bool paperHeldBack) {
    // Set when the attempt was read back during a print, so the operator also learns that no
    // receipt was printed.
    const QString notPrinted = paperHeldBack ? QStringLiteral("押金收据没有打印。") : QString();
    if (collection::sameEntries(attempt, panel)) {
        // The panel is that very collection, chosen again on another number: it is done with, and the
        // number chosen stays free.
        info(attemptSavedText(attempt) +
             QStringLiteral("\r\n本次没有重复保存，票据编号 %1 没有使用。").arg(panel.receiptNo) + notPrinted);
        clearForTheNext();
        Picture6->hide();
        return;
    }
    // The panel was changed after the attempt: what the operator sees now is recorded nowhere, and stays
    // on the panel to be collected or dropped.
    info(attemptSavedText(attempt) + QStringLiteral("\r\n此后在界面上所做的修改没有保存。") + notPrinted);
    Picture6->hide();
    // Only when the panel still points at the attempt's own book and number is the list reloaded,
    // since the attempt now holds that number.
    if (panel.stockInNo == attempt.stockInNo && panel.receiptNo == attempt.receiptNo)
        LoadReceiptNumbers(panel.stockInNo);
}

frm押金收款处理::Settled frm押金收款处理::settleUnansweredAttempt(bool printing) {
    // Cleared first, so a value left from an earlier call is never passed on to the next
    // recording.
    readAsUnsaved_.reset();
    if (!unansweredAttempt_)
        return Settled::GoOn;
    const collection::DepositCollection attempt = unansweredAttempt_->collection;
    // An attempt already found saved is not read again. Otherwise its number is read back on the
    // database.
    if (!unansweredAttempt_->saved) {
        switch (collection::findUnansweredCollection(attempt)) {
        case data::CommitFound::Unknown:
            ui::msgBox(attemptUnknownText(attempt, printing ? QStringLiteral("，本次没有保存，也没有打印")
                                                            : QStringLiteral("，本次没有保存")),
                       ui::Buttons::Ok, ui::Icon::Critical, kTitle);
            return Settled::Stop;
        case data::CommitFound::NotRecorded:
            // Kept for the save that follows, which passes it to recordDepositCollection. If that
            // commit lands later, the number is then recognised as this attempt's and not
            // another's.
            readAsUnsaved_ = attempt;
            unansweredAttempt_.reset();
            return Settled::GoOn;
        case data::CommitFound::Recorded:
            unansweredAttempt_->saved = true;
            break;
        }
    }
    // The panel still shows the attempt on the same number with the same entries: the caller goes
    // on, and SaveDepositCollection reports it saved without writing, through its saved branch.
    // Any other panel is told and stopped.
    const collection::DepositCollection panel = collectionFromScreen();
    if (panel.stockInNo == attempt.stockInNo && panel.receiptNo == attempt.receiptNo &&
        collection::sameEntries(attempt, panel))
        return Settled::SavedHere;
    unansweredAttempt_.reset();
    tellAttemptSaved(attempt, panel, printing);
    return Settled::Stop;
}

// Returns true only when the collection was recorded now or found recorded before, and in both
// cases the panel is cleared. Every other outcome returns false and leaves the panel for the
// operator.
bool frm押金收款处理::SaveDepositCollection(bool printed) {
    const collection::DepositCollection c = collectionFromScreen();
    const QString receipt = receiptText(c);
    // The number holds the collection already: the operator reads what it holds, and nothing is written.
    const auto savedBefore = [](const collection::DepositCollection& held) {
        return attemptSavedText(held) + QStringLiteral("\r\n本次没有重复保存。");
    };
    // Reached after settleUnansweredAttempt returned SavedHere; the held attempt is dropped once
    // it has been reported.
    if (unansweredAttempt_ && unansweredAttempt_->saved) {
        // Settled as saved on this number, with the panel showing it: nothing is written again.
        info(savedBefore(unansweredAttempt_->collection));
        unansweredAttempt_.reset();
        clearForTheNext();
        return true;
    }
    // Taken out, so the attempt read as unsaved is passed to one recording only.
    const std::optional<collection::DepositCollection> late = std::exchange(readAsUnsaved_, std::nullopt);
    const collection::CollectionResult result = collection::recordDepositCollection(c, late ? &*late : nullptr);
    const auto unanswered = [&result](data::CommitFound found) {
        return data::unansweredCommitText(found, result.commitTimedOut);
    };
    // An attempt whose outcome is not settled is kept, so that the next save or print reads its number
    // back first.
    if (result.commitUnanswered && result.outcome != collection::CollectionOutcome::Recorded)
        unansweredAttempt_ = UnansweredAttempt{c, printed};
    switch (result.outcome) {
    case collection::CollectionOutcome::Recorded:
        if (result.commitUnanswered)
            info(receipt + unanswered(data::CommitFound::Recorded) + QStringLiteral("该笔收款已保存。"));
        // The number held the earlier attempt's writes. When the panel differs from that attempt,
        // the panel is kept so its changes can still be collected.
        if (result.savedBefore) {
            if (!collection::sameEntries(*late, c)) {
                tellAttemptSaved(*late, c, false);
                return false;
            }
            info(savedBefore(*late));
        }
        break;
    case collection::CollectionOutcome::Unknown:
        // Nothing can be read: the panel stays as it is, and the operator learns what decides it.
        ui::msgBox(receipt + unanswered(data::CommitFound::Unknown) + numberToCheckText(c), ui::Buttons::Ok,
                   ui::Icon::Critical, kTitle);
        return false;
    // The number was issued or voided by someone else; the list is reloaded so another number can
    // be chosen.
    case collection::CollectionOutcome::NumberTaken:
        info(
            QStringLiteral("票据簿 %1 的票据编号 %2 已被他人使用，请重新选择票据编号！").arg(c.stockInNo, c.receiptNo));
        LoadReceiptNumbers(c.stockInNo);
        return false;
    case collection::CollectionOutcome::Failed:
        // Read back as not recorded: the attempt stays held, and saving again is allowed.
        if (result.commitUnanswered) {
            ui::msgBox(receipt + unanswered(data::CommitFound::NotRecorded) +
                           QStringLiteral("该笔收款没有保存，可再次保存。"),
                       ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
            return false;
        }
        ui::msgBox(QStringLiteral("押金收款（票据簿 %1，票据编号 %2）保存失败，已全部撤销！\r\n错误描述：%3")
                       .arg(c.stockInNo, c.receiptNo, result.error),
                   ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return false;
    }
    // Only a Recorded outcome reaches here.
    clearForTheNext();
    return true;
}

void frm押金收款处理::closeEvent(QCloseEvent *e) {
    // The held attempt is taken out, so it is read at most once while closing. Attempts already
    // known saved are not read again.
    if (const std::optional<UnansweredAttempt> held = std::exchange(unansweredAttempt_, std::nullopt)) {
        const data::CommitFound found =
            held->saved ? data::CommitFound::Recorded : collection::findUnansweredCollection(held->collection);
        // A number read as not recorded says nothing. Whatever is found, the window still closes.
        if (found == data::CommitFound::Recorded)
            info(attemptSavedText(held->collection));
        else if (found == data::CommitFound::Unknown)
            ui::msgBox(attemptUnknownText(held->collection, {}), ui::Buttons::Ok, ui::Icon::Critical, kTitle);
    }
    QWidget::closeEvent(e);
}
