/*
 * Builds and runs the deposit report screen shared by the statistics and ledger variants. A
 * ReportVariant fixes its captions, the start button's place and whether the button bar gets a
 * painted background, and isLedger chooses between the two grid layouts and fill routines. The
 * constructor builds the controls; Form_Load then sets the dates, the grid header, the office list
 * and the deposit-item codes. openIn reuses an open screen of the same kind or creates one, and
 * Form_Activate closes the screen when no deposit item is set. Command5_Click reads the office
 * caption, the ticked payers and the period, then fills the grid while a busy panel covers the
 * screen, and ClearGrid restores the report's own layout after the summary grid.
 */
#include "reports/report_screen.h"

#include "reports/report_export.h"

#include "core/clock.h"
#include "data/payer_tree.h"
#include "data/shared_loaders.h"
#include "data/sql.h"
#include "ui/busy.h"
#include "ui/child_screen.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/keyed_tree.h"
#include "ui/screen_routines.h"
#include "ui/status_panels.h"
#include "ui/vb_color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

namespace reports {

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kResidential = QStringLiteral("住宅物业");
const QString kCommercial = QStringLiteral("商用物业");

// Colours are BBGGRR values that colour() turns into Qt colour names, so 0x000080 is dark red and
// 0x800000 is dark blue.
constexpr quint32 kDarkRed = 0x000080u;
constexpr quint32 kDarkBlue = 0x800000u;

QString colour(quint32 bgr) { return ui::vbColor(bgr).name(); }

// A label that sizes to its text, with a transparent background.
QLabel* label(QWidget* parent, const QString& name, const QString& text, int left, int top) {
    auto* l = ui::makeControl<QLabel>(parent, name);
    l->setText(text);
    l->move(ui::twips(left), ui::twips(top));
    l->adjustSize();
    return l;
}

void info(const QString& text) { ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, kTitle); }

} // namespace

// Each variant is one static instance, built on first use and shared by every screen of that kind;
// 2175 and 90 are the start button's left and top, placed in the same units as the other buttons.
const ReportVariant& statisticsVariant() {
    static const ReportVariant v{ReportVariant::Statistics,
                                 QStringLiteral("frm押金统计"),
                                 QStringLiteral("押金统计"),
                                 QStringLiteral("押金开票/退款日期范围"),
                                 QStringLiteral("开始统计"),
                                 2175,
                                 90,
                                 false,
                                 QStringLiteral("业户押金统计")};
    return v;
}

const ReportVariant& ledgerVariant() {
    static const ReportVariant v{ReportVariant::Ledger,
                                 QStringLiteral("frm押金台账"),
                                 QStringLiteral("押金台账"),
                                 QStringLiteral("押金开票日期范围"),
                                 QStringLiteral("台账列表"),
                                 2160,
                                 120,
                                 true,
                                 QStringLiteral("押金台账")};
    return v;
}

// The controls must exist before Form_Load, which fills the date pickers, the grid header and the
// office combo.
ReportScreen::ReportScreen(const ReportVariant& variant, QWidget* parent) : QWidget(parent), variant_(variant) {
    setObjectName(variant.objectName);
    setWindowTitle(variant.caption);
    QFont f(QStringLiteral("微软雅黑"), 9);
    setFont(f);
    buildControls();
    Form_Load();
}

ReportScreen::~ReportScreen() = default;

// Looks for a visible screen of the wanted kind that is not closing and brings it forward.
// Form_Activate is called by hand only when raising the window did not already bump activations_,
// so the deposit-item check runs once per opening, for a reused screen as well as a new one.
ReportScreen* ReportScreen::openIn(QMdiArea* area, bool (*isScreen)(const QWidget*), ReportScreen* (*create)()) {
    for (QMdiSubWindow* sub : area->subWindowList()) {
        auto* screen = dynamic_cast<ReportScreen*>(sub->widget());
        // A screen closing itself is on its way out: the menu opens a fresh one.
        if (!screen || sub->isHidden() || !isScreen(screen) || screen->closing_)
            continue;
        const int before = screen->activations_;
        sub->raise();
        area->setActiveSubWindow(sub);
        if (screen->activations_ == before)
            screen->Form_Activate();
        return screen;
    }
    ReportScreen* screen = create();
    ui::showChildScreen(area, screen);
    if (screen->activations_ == 0)
        screen->Form_Activate();
    return screen;
}

// Places are given in twips and converted by ui::twips. The start button's caption and place come
// from the variant, and only the ledger gets Check2, which limits the ledger to unrefunded
// deposits.
void ReportScreen::buildControls() {
    Picture5 = ui::makeControl<QWidget>(this, QStringLiteral("Picture5"));
    Label1[9] = ui::makeControl<QLabel>(Picture5, QStringLiteral("Label1(9)"));
    Label1[9]->setText(variant_.caption);
    Label1[9]->setFont(QFont(QStringLiteral("微软雅黑"), 12, QFont::Bold));
    Label1[9]->setStyleSheet(QStringLiteral("color: %1").arg(colour(kDarkRed)));
    Label1[9]->move(ui::twips(720), ui::twips(135));
    Label1[9]->adjustSize();

    Picture1 = ui::makeControl<QWidget>(this, QStringLiteral("Picture1"));
    Frame1 = ui::makeControl<QGroupBox>(Picture1, QStringLiteral("Frame1"));
    Frame1->setTitle(QStringLiteral("选择管理处"));
    Frame1->setStyleSheet(QStringLiteral("QGroupBox#Frame1 { color: %1 }").arg(colour(kDarkRed)));
    ui::placeTwips(Frame1, 45, 15, 4545, 810);
    Label1[4] = label(Frame1, QStringLiteral("Label1(4)"), QStringLiteral("管理处"), 315, 315);
    Combo1 = ui::makeControl<QComboBox>(Frame1, QStringLiteral("Combo1"));
    Combo1->setEditable(false);
    Combo1->setStyleSheet(QStringLiteral("QComboBox#Combo1 { background: white }"));
    ui::placeTwips(Combo1, 930, 285, 3540, 375);
    Label1[0] = label(Picture1, QStringLiteral("Label1(0)"), variant_.rangeCaption, 225, 915);
    if (isLedger()) {
        Check2 = ui::makeControl<QCheckBox>(Picture1, QStringLiteral("Check2"));
        Check2->setText(QStringLiteral("仅统计未退押金"));
        Check2->setStyleSheet(QStringLiteral("color: %1").arg(colour(kDarkBlue)));
        ui::placeTwips(Check2, 2790, 915, 1605, 255);
    }
    Label1[1] = label(Picture1, QStringLiteral("Label1(1)"), QStringLiteral("从"), 300, 1275);
    DTPicker1 = ui::makeControlAt<ui::DatePicker>(Picture1, QStringLiteral("DTPicker1"), 510, 1245, 1560, 375);
    Label1[2] = label(Picture1, QStringLiteral("Label1(2)"), QStringLiteral("至"), 2175, 1305);
    DTPicker2 = ui::makeControlAt<ui::DatePicker>(Picture1, QStringLiteral("DTPicker2"), 2490, 1245, 1560, 375);
    Label1[3] = label(Picture1, QStringLiteral("Label1(3)"), QStringLiteral("请勾选业户"), 150, 1935);
    Label1[3]->setStyleSheet(QStringLiteral("color: %1").arg(colour(kDarkRed)));
    Label2 = label(Picture1, QStringLiteral("Label2"), QStringLiteral("物业性质"), 2730, 1920);
    // Hidden, but its text is the office kind: SelectManagementOffice sets it, and TickedPayers
    // and Command5_Click read it.
    Label2->hide();
    Check1 = ui::makeControl<QCheckBox>(Picture1, QStringLiteral("Check1"));
    Check1->setText(QStringLiteral("全选"));
    Check1->setStyleSheet(QStringLiteral("color: %1").arg(colour(kDarkBlue)));
    ui::placeTwips(Check1, 3765, 1935, 735, 255);
    TreeView1 = ui::makeControl<ui::KeyedTree>(Picture1, QStringLiteral("TreeView1"));
    TreeView1->setCheckBoxes(true);
    ui::placeTwips(TreeView1, 60, 2205, 4530, 3000);

    Picture2 = ui::makeControl<QFrame>(this, QStringLiteral("Picture2"));
    Picture2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1[5] = ui::makeControl<QLabel>(Picture2, QStringLiteral("Label1(5)"));
    Label1[5]->setText(variant_.title);
    Label1[5]->setFont(QFont(QStringLiteral("微软雅黑"), 12, QFont::Bold));
    Label1[5]->setStyleSheet(QStringLiteral("color: %1").arg(colour(kDarkBlue)));
    Label1[5]->move(0, ui::twips(60));
    Label1[5]->adjustSize();
    MSFlexGrid1 = ui::makeControl<ui::FlexGrid>(Picture2, QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setFont(QFont(QStringLiteral("微软雅黑"), 9));

    Picture3 = ui::makeControl<QWidget>(this, QStringLiteral("Picture3"));
    if (!variant_.buttonFaceBar) {
        Picture3->setAutoFillBackground(true);
        Picture3->setStyleSheet(QStringLiteral("#Picture3 { background: %1 }").arg(colour(0xFFFBE8u)));
    }
    Command5 = ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command5"), variant_.startCaption,
                                            variant_.startLeft, variant_.startTop, 1290, 345);
    Command2 = ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command2"));
    Command2->setText(QStringLiteral("导出Excel"));
    QObject::connect(Command2, &QPushButton::clicked, this, [this] { ExportCommand(*this); });
    ui::placeTwips(Command2, 5070, 120, 1290, 345);
    Command1 = ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command1"), QStringLiteral("退出"), 8490, 120,
                                            1155, 345);
    // Created hidden, under the buttons of the bottom bar.
    ProgressBar1 = ui::makeControlAt<QProgressBar>(Picture3, QStringLiteral("ProgressBar1"), 105, 195, 11010, 240);
    ProgressBar1->hide();

    // Nine panels; the login status is written into them by Form_Load.
    StatusBar1 = new ui::StatusPanels(9, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setPanelWidth(2, 1440);
    StatusBar1->setPanelWidth(4, 1800);
    StatusBar1->setPanelWidth(6, 1800);
    StatusBar1->setPanelSpring(7, 1440);

    // The busy panel: Command5_Click centres and shows it while a report is read, then hides it.
    Picture4 = ui::makeControl<QFrame>(this, QStringLiteral("Picture4"));
    Picture4->setFrameStyle(QFrame::Box | QFrame::Plain);
    Picture4->setAutoFillBackground(true);
    Picture4->setStyleSheet(QStringLiteral("QFrame#Picture4 { background: %1 }").arg(colour(0xC0C0FFu)));
    ui::placeTwips(Picture4, 0, 0, 6060, 855);
    Label3 = ui::makeControl<QLabel>(Picture4, QStringLiteral("Label3"));
    Label3->setText(QStringLiteral("正在进行统计，请稍等......"));
    QFont busy(QStringLiteral("微软雅黑"));
    busy.setPointSizeF(10.5);
    Label3->setFont(busy);
    Label3->setStyleSheet(QStringLiteral("color: %1").arg(colour(0x0000FFu)));
    Label3->move(ui::twips(1920), ui::twips(240));
    Label3->adjustSize();
    Picture4->hide();

    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    connect(TreeView1, &ui::KeyedTree::NodeCheck, this, [this](ui::Node* n) { TreeView1_NodeCheck(n); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(MSFlexGrid1, &ui::FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    // The default size; Form_Resize lays out the panels whenever it changes.
    resize(ui::twips(15360), ui::twips(9000));
}

void ReportScreen::Form_Load() {
    ui::BusyPointer busy;
    data::ShowLoginStatus(*StatusBar1);
    const QDate today = core::today();
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // A month back: the same day of the month before, or that month's last day when it has no such day.
    DTPicker1->setValue(today.addMonths(-1));
    DTPicker2->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTPicker2->setValue(today);
    // The report's own header is set before the office list and the deposit codes load.
    if (isLedger())
        SetupLedgerGrid();
    else
        SetupStatisticsGrid();
    data::LoadManagementOffices(*Combo1);
    // A failed read leaves the list empty, and Command5_Click refuses to start with an empty list;
    // the error is shown but the screen stays open.
    try {
        depositItemCodes = data::LoadDepositItemCodes();
    } catch (const data::DbError& e) {
        depositItemCodes.clear();
        ui::ShowErrorBox(e.number(), e.text());
    }
}

void ReportScreen::Form_Activate() {
    // A screen that is already closing neither counts the activation nor checks again.
    if (closing_)
        return;
    // openIn compares this count before and after raising a window to tell whether an activation
    // has already run.
    ++activations_;
    ui::MaximiseOnActivate(*this);
    RequireDepositItems();
}

bool ReportScreen::RequireDepositItems() {
    // The codes are read anew through data::depositItemCodes, not taken from the list loaded by
    // Form_Load.
    bool any = true;
    try {
        any = !data::depositItemCodes().isEmpty();
    } catch (const data::DbError& e) {
        // Unanswered, the check keeps the screen: the start command reads the list loaded with it.
        ui::ShowErrorBox(e.number(), e.text());
        return true;
    }
    if (any)
        return true;
    // Set before the message box, so activations during the box return early and openIn no longer
    // reuses this screen.
    closing_ = true;
    info(QStringLiteral("系统未设置押金收费项目，请先去设置押金收费项目！"));
    // Not from inside the activation that is still running.
    QTimer::singleShot(0, this, [this] { closeScreen(); });
    return false;
}

// Inside an MDI subwindow the subwindow is closed, so its frame goes along with the screen.
void ReportScreen::closeScreen() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void ReportScreen::Command1_Click() { closeScreen(); }

void ReportScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void ReportScreen::Form_Resize() {
    // A window far smaller than its panels leaves the controls concerned where they were.
    const int w = width(), h = height();
    // The banner, status bar and button bar have fixed heights and the left panel has a fixed
    // width; the grid area takes what is left.
    const int banner = ui::twips(570), status = ui::twips(375), bar = ui::twips(585), left = ui::twips(4635);
    Picture5->setGeometry(0, 0, w, banner);
    StatusBar1->setGeometry(0, h - status, w, status);
    Picture1->setGeometry(0, banner, left, std::max(0, h - banner - status));
    const int areaW = w - left - ui::twips(30), areaH = h - banner - bar - status;
    if (areaW >= 0 && areaH >= 0)
        Picture2->setGeometry(left, banner, areaW, areaH);
    // Keeps the report title centred over the grid area.
    Label1[5]->move((Picture2->width() - Label1[5]->width()) / 2, Label1[5]->y());
    if (areaW >= 0)
        Picture3->setGeometry(Picture2->x(), banner + Picture2->height(), areaW, bar);
    const int treeH = h - banner - status - TreeView1->y() - ui::twips(45);
    if (treeH >= 0)
        TreeView1->resize(TreeView1->width(), treeH);
    const int progressW = Picture3->width() - 2 * ProgressBar1->x();
    if (progressW >= 0)
        ProgressBar1->resize(progressW, ProgressBar1->height());
    // The exit button keeps the same margin from the right edge as the start button has from the
    // left.
    Command1->move(Picture3->width() - Command5->x() - Command1->width(), Command1->y());
    // The grid follows the new size of Picture2.
    Picture2_Resize();
}

void ReportScreen::Picture2_Resize() {
    // A 60-twip margin on each side plus 30 more, and 450 twips at the top for the title.
    const int w = Picture2->width() - 2 * ui::twips(60) - ui::twips(30);
    const int h = Picture2->height() - ui::twips(450) - ui::twips(90);
    if (w >= 0 && h >= 0)
        MSFlexGrid1->setGeometry(ui::twips(60), ui::twips(450), w, h);
}

void ReportScreen::ClearGrid() {
    // Leaving the summary layout rebuilds the report's header. In either case every data row goes
    // and only the fixed rows stay.
    if (summaryGrid_) {
        summaryGrid_ = false;
        if (isLedger())
            SetupLedgerGrid();
        else
            SetupStatisticsGrid();
    }
    MSFlexGrid1->setRows(MSFlexGrid1->FixedRows());
    // The painted row went with the rows.
    highlightedRow = 0;
}

// Hands the office choice to SelectManagementOffice together with the controls it updates: the
// tree, the kind label and the prompt, which reads households or contracts.
void ReportScreen::Combo1_Click() {
    data::OfficeChoiceTargets t;
    t.combo = Combo1;
    t.tree = TreeView1;
    t.kindLabel = Label2;
    t.promptLabel = Label1[3];
    t.residentialPrompt = QStringLiteral("请勾选业户");
    t.commercialPrompt = QStringLiteral("请勾选合同");
    t.letEventsRun = false;
    t.treeOptions.checkBoxes = true;
    t.treeOptions.fillYearsAtBuild = true;
    // Runs before the tree changes, so the 全选 untick reaches the nodes still shown, and any old
    // result leaves the grid.
    t.beforeTree = [this](const data::OfficeChoice&) {
        if (Check1->isChecked()) {
            // Unticking 全选 unticks the tree still shown, as the operator's click would.
            Check1->setChecked(false);
            Check1_Click();
        }
        ClearGrid();
    };
    data::SelectManagementOffice(t);
}

void ReportScreen::Check1_Click() {
    // Nothing is ticked until an office is chosen. Otherwise every node, at every depth, is set
    // directly.
    if (Combo1->currentIndex() < 0)
        return;
    const bool on = Check1->isChecked();
    for (ui::Node* n : TreeView1->nodes())
        n->setChecked(on);
}

void ReportScreen::TreeView1_NodeCheck(ui::Node* node) { CheckChildNodes(node); }

// Depth first: a tick on a node reaches its children, their children and so on down the tree.
void ReportScreen::CheckChildNodes(ui::Node* node) {
    // Only the descendants follow; ticks set here raise no check event of their own.
    if (!node)
        return;
    const bool on = node->Checked();
    for (ui::Node* child = node->Child(); child; child = child->Next()) {
        child->setChecked(on);
        if (child->Children() > 0)
            CheckChildNodes(child);
    }
}

// Any kind text other than the residential one is read as contracts, including the label's first
// text 物业性质. Contracts take only the ticked contract nodes; households take any ticked node whose
// key yields a household, in tree order.
PayerSelection ReportScreen::TickedPayers() const {
    using data::PayerNodeKey::Kind;
    PayerSelection s;
    s.contracts = Label2->text() != kResidential;
    for (const ui::Node* n : TreeView1->nodes()) {
        if (!n->Checked())
            continue;
        const QString key = n->Key();
        if (s.contracts) {
            if (data::PayerNodeKey::kindOf(key) == Kind::Contract)
                s.contractNos << data::PayerNodeKey::contractNoOfKey(key);
        } else if (const auto household = data::PayerNodeKey::householdOf(key)) {
            s.households.push_back(*household);
        }
    }
    return s;
}

// Both days are included.
Period ReportScreen::period() const { return {DTPicker1->Value(), DTPicker2->Value()}; }

void ReportScreen::Command5_Click() {
    if (depositItemCodes.isEmpty()) {
        info(QStringLiteral("没有定义押金收费项目！"));
        return;
    }
    // The second space-separated field of the combo text: an entry "A B" gives "B". With no office
    // chosen it stays empty.
    const QString office = Combo1->currentIndex() < 0 ? QString() : Combo1->currentText().section(u' ', 1);
    Label1[5]->setText(isLedger() ? office + QStringLiteral("押金台账") : office);
    Label1[5]->adjustSize();
    Label1[5]->move((Picture2->width() - Label1[5]->width()) / 2, Label1[5]->y());
    const PayerSelection payers = TickedPayers();
    // The title is already updated when an empty selection stops the start here.
    if (payers.isEmpty()) {
        info(Label2->text() == kCommercial ? QStringLiteral("请勾选合同！") : QStringLiteral("请勾选业户！"));
        return;
    }
    // Centred on the screen and raised above the grid.
    Picture4->move((width() - Picture4->width()) / 2, (height() - Picture4->height()) / 2);
    Picture4->show();
    Picture4->raise();
    ClearGrid();
    {
        ui::BusyPointer busy;
        // Lets the busy panel paint without taking clicks or key presses while the statements run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Years of a large office may keep the server busy long before its first row.
        data::LongStatements reportReads;
        // A database error from any fill turns redraw back on, in case the fill stopped with it
        // off, and shows the error; the grid keeps whatever the fill had already put in it.
        try {
            if (isLedger()) {
                if (payers.contracts)
                    FillContractLedger(payers.contractNos);
                else
                    FillHouseholdLedger(payers.households);
            } else {
                if (payers.contracts)
                    FillContractStatistics(payers.contractNos);
                else
                    FillHouseholdStatistics(payers.households);
            }
        } catch (const data::DbError& e) {
            MSFlexGrid1->setRedraw(true);
            ui::ShowErrorBox(e.number(), e.text());
        }
    }
    // Hidden after a finished report and after a failed one alike.
    Picture4->hide();
}

void ReportScreen::MSFlexGrid1_Click() {
    ui::FlexGrid* g = MSFlexGrid1;
    // A grid with only its header rows has nothing to select.
    if (g->Rows() <= g->FixedRows())
        return;
    // In the ledger a click selects the whole row, from column 0 to the last.
    if (isLedger()) {
        g->setCol(0);
        g->setColSel(g->Cols() - 1);
        return;
    }
    g->setRedraw(false);
    // Statistics rows get a grey band. The earlier row's colour is reset only if that row still
    // exists, and 0 means no row is painted, since ClearGrid and the summary both set it to 0.
    if (highlightedRow != 0 && highlightedRow < g->Rows())
        g->setRowBackColor(highlightedRow, ui::vbWindowBackground, 1);
    highlightedRow = g->Row();
    g->setRowBackColor(highlightedRow, 0xE0E0E0u, 1);
    g->setRedraw(true);
}

} // namespace reports

// Each named screen class only binds its variant to the shared screen.
frm押金统计::frm押金统计(QWidget* parent) : reports::ReportScreen(reports::statisticsVariant(), parent) {}

frm押金台账::frm押金台账(QWidget* parent) : reports::ReportScreen(reports::ledgerVariant(), parent) {}
