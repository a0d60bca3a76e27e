/*
 * Shows the active charge items in a grid with each office's tax-control item code, name, rate and
 * taxable account, editable in place, plus three link labels that open floating panels. The
 * constructor builds the controls, then Form_Load centres the screen, builds the account tree and
 * adds one row per charge item. Each non-spontaneous show runs Form_Activate, which loads the
 * selected office through Combo1_Click. Combo1_Click matches the office's settings to grid rows by
 * charge item code and keeps them in loaded_. A cell click puts Text1 over the cell through the
 * InCellEditor. Enter writes the value back and moves right. The account column is read-only and
 * filled from the tree chooser Picture5.
 */
#include "settings/invoicing_item_screen.h"

#include "data/connection.h"
#include "data/shared_loaders.h"
#include "data/sql.h"
#include "settings/export_numbering.h"
#include "settings/interface_dirs_panel.h"
#include "settings/ledger_accounts.h"
#include "ui/busy.h"
#include "ui/controls.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/in_cell_editor.h"
#include "ui/key_press_hook.h"
#include "ui/keyed_tree.h"
#include "ui/screen_routines.h"
#include "ui/status_panels.h"
#include "ui/vb_color.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

using ui::twips;

namespace {

// Colour values in the form ui::vbColor takes: the editor's background and the border of a pressed
// link label.
constexpr quint32 kEditorBack = 0xFFC0C0u;
constexpr quint32 kShapeBorder = 0x808000u;

// Grid item cells hold "code name", so this gives the code. It gives an empty string when the text
// starts with a blank.
QString beforeFirstBlank(const QString& text) { return text.section(u' ', 0, 0); }

} // namespace

frm开票项目设置::frm开票项目设置(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm开票项目设置"));
    setWindowTitle(QStringLiteral("开票项目设置"));
    // A fixed dialog frame without minimise and maximise buttons; as a dialog of its caller it stays out
    // of the taskbar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    // The controls must exist before Form_Load fills them.
    buildControls();
    Form_Load();
}

frm开票项目设置::~frm开票项目设置() = default;

void frm开票项目设置::buildControls() {
    setFixedSize(twips(11880), twips(7740 - 450));  // the design's height less its title bar

    Label1[0] =
        ui::makeControl<QLabel>(this, QStringLiteral("Label1(0)"), QStringLiteral("请选择项目"), 120, 195, 1000, 300);
    Combo1 = ui::makeControlAt<QComboBox>(this, QStringLiteral("Combo1"), 1140, 150, 3900, 330);
    Combo1->setEditable(false);

    // The labels sit 1920 twips apart, at left 6150, 8070 and 9990. Each has a Shape1 frame behind
    // it that gets a border while pressed. They start disabled; the filter below only reacts to
    // enabled ones.
    const QStringList links{QStringLiteral("应用到其他项目"), QStringLiteral("接口文件目录设置"), QStringLiteral("接口文件编号设置")};
    for (int i = 0; i < 3; ++i) {
        const int left = 6150 + i * 1920;
        Shape1[i] = ui::makeControlAt<QFrame>(this, QStringLiteral("Shape1(%1)").arg(i), left, 120, 1800, 390);
        Shape1[i]->setFrameShape(QFrame::NoFrame);
        Label2[i] =
            ui::makeControl<QLabel>(this, QStringLiteral("Label2(%1)").arg(i), links[i], left + 30, 150, 1740, 330);
        Label2[i]->setAlignment(Qt::AlignCenter);
        Label2[i]->setStyleSheet(QStringLiteral("QLabel { color: #0000FF; text-decoration: underline; }"
                                                "QLabel:disabled { color: #808080; }"));
        Label2[i]->setCursor(Qt::PointingHandCursor);
        Label2[i]->setEnabled(false);
        Label2[i]->installEventFilter(this);
    }

    MSFlexGrid1 = ui::makeControlAt<ui::FlexGrid>(this, QStringLiteral("MSFlexGrid1"), 120, 600, 11640, 5700);
    // Created with zero size; the InCellEditor places it over the chosen cell. Command3 is the "…"
    // that sits at the editor's right end on the account column.
    Text1 = ui::makeControlAt<QLineEdit>(this, QStringLiteral("Text1"), 0, 0, 0, 0);
    Text1->setStyleSheet(QStringLiteral("background: %1").arg(ui::vbColor(kEditorBack).name()));
    Command3 = ui::makeControl<QPushButton>(this, QStringLiteral("Command3"), QStringLiteral("…"), 0, 0, 285, 285);
    Command3->hide();

    Command1 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command1"), QStringLiteral("保存"), 9120, 6420, 1200, 390);
    // Created disabled and hidden. Combo1_Click enables it but hides it again.
    Command1->setEnabled(false);
    Command1->hide();
    Command2 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command2"), QStringLiteral("退出"), 10560, 6420, 1200, 390);

    // Two panels captioned 状态, which the screen never changes.
    StatusBar1 = new ui::StatusPanels(2, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setPanelText(1, QStringLiteral("状态"));
    StatusBar1->setPanelText(2, QStringLiteral("状态"));
    StatusBar1->setPanelSpring(2);
    // Pinned to the bottom edge once. The screen's fixed size means it never needs moving.
    StatusBar1->setGeometry(0, height() - StatusBar1->sizeHint().height(), width(), StatusBar1->sizeHint().height());

    buildAccountChooser();
    buildApplyPanel();
    Picture2 = new settings::InterfaceDirsPanel(this);
    Picture2->setGeometry(twips(5220), twips(1320), twips(6360), twips(2895));
    // Kept here so that hidePanels can hide the picker along with the other panels.
    Picture3 = Picture2->picker();
    Picture4 = new settings::ExportNumberingPanel(this);
    Picture4->setGeometry(twips(7830), twips(2580), twips(4155), twips(2115));
    // A panel opened over the right edge would be cut off by the window: it stays inside.
    Picture4->move(std::min(Picture4->x(), width() - Picture4->width()), Picture4->y());

    editor_ = std::make_unique<ui::InCellEditor>(*Text1, *MSFlexGrid1);
    // Text1_KeyPress decides whether a key is swallowed: Enter always is, and filtered characters
    // are.
    new ui::KeyPressHook(*Text1, [this](QKeyEvent& e) { return Text1_KeyPress(ui::keyAscii(e)); });

    // activated fires only on the operator's choice. Form_Activate calls Combo1_Click itself after
    // setting the index in code.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(MSFlexGrid1, &ui::FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(MSFlexGrid1, &ui::FlexGrid::Scroll, this, [this] { MSFlexGrid1_Scroll(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void frm开票项目设置::buildAccountChooser() {
    Picture5 = ui::makeControlAt<QFrame>(this, QStringLiteral("Picture5"), 0, 0, 4620, 5700);
    ui::floatingPanel(*Picture5);
    Label1[14] = ui::makeControl<QLabel>(Picture5, QStringLiteral("Label1(14)"), QStringLiteral("应税科目选择"), 120,
                                         90, 3000, 300);
    Image5 = ui::closePicture(Picture5, QStringLiteral("Image5"), 4230);
    TreeView1 = ui::makeControlAt<ui::KeyedTree>(Picture5, QStringLiteral("TreeView1"), 120, 450, 4380, 4500);
    Text6 = ui::makeControlAt<QLineEdit>(Picture5, QStringLiteral("Text6"), 120, 5100, 3060, 360);
    Command11 = ui::makeControl<QPushButton>(Picture5, QStringLiteral("Command11"), QStringLiteral("确定"), 3300, 5085,
                                             1200, 390);

    connect(TreeView1, &ui::KeyedTree::NodeClick, this, [this](ui::Node* n) { TreeView1_NodeClick(n); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Image5, &QToolButton::clicked, this, [this] { Image5_Click(); });
}

QString frm开票项目设置::officeEntry() const { return Combo1->currentText(); }

QString frm开票项目设置::officeCode() const { return data::officeCodeOf(officeEntry()); }

void frm开票项目设置::dbError(const QString& text) const {
    ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, QStringLiteral("系统提示"));
}

// --- load and activation -----------------------------------------------------------------------------

void frm开票项目设置::Form_Load() {
    ui::BusyPointer busy;
    // Modal over its caller: the middle of the caller's main window.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect g = main->geometry();
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }
    // A failed reopen shows up as the failing queries below.
    data::ReopenInPlace();
    LoadAccountTree();

    // Redraw is off while rows are added one by one and back on at the end. The last column gets
    // width zero, so it never shows.
    MSFlexGrid1->setRedraw(false);
    MSFlexGrid1->setFormatString(QStringLiteral(
        "序  |<收费项目                   |<显示名称                    |<应税科目                  "
        "|<税控盘对应项目编号            |<税控盘对应项目名称 |>税率（%）|"));
    MSFlexGrid1->setRows(1);
    for (int c = 0; c < MSFlexGrid1->Cols(); ++c)
        MSFlexGrid1->setCellAlignment(0, c, ui::FlexGrid::flexAlignCenterCenter);
    MSFlexGrid1->setColWidth(MSFlexGrid1->Cols() - 1, 0);
    try {
        int r = 0;
        // Data rows start at 1, under the fixed header row. A database error keeps the rows added
        // before it. The account shown here is the item's own account; Combo1_Click may overwrite
        // it with the office's.
        for (const settings::InvoicingChargeItem& item : settings::activeInvoicingChargeItems()) {
            ++r;
            MSFlexGrid1->setRows(r + 1);
            MSFlexGrid1->setTextMatrix(r, cNo, QString::number(r));
            MSFlexGrid1->setTextMatrix(r, cItem, item.Code + u' ' + item.Name);
            MSFlexGrid1->setTextMatrix(r, cDisplayName, item.DisplayName);
            if (!item.AccountCode.isEmpty())
                MSFlexGrid1->setTextMatrix(r, cTaxAccount, item.AccountCode + u' ' + item.AccountName);
        }
    } catch (const data::DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
    }
    MSFlexGrid1->setRedraw(true);
}

void frm开票项目设置::LoadAccountTree() {
    TreeView1->clear();
    try {
        BuildAccountTree(*TreeView1, settings::ReadLedgerAccounts());
    } catch (const data::DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
    }
}

// Every account is first added at the top level, tagged with its parent's code. A second pass then
// moves each node under its parent.
void frm开票项目设置::BuildAccountTree(ui::KeyedTree& tree, const std::vector<settings::LedgerAccount>& accounts) {
    for (const settings::LedgerAccount& a : accounts) {
        // A second account with a code already shown has no key of its own: it is left out.
        if (ui::Node* n = tree.add({}, settings::AccountNodeKey(a.AccountCode), a.Text(), QStringLiteral("1")))
            n->setTag(a.ParentAccountCode);
    }
    // From the last node back, each goes first among its parent's children: siblings end up in the order
    // of the chart. A parent missing from the chart, or one below the node itself, leaves it on top.
    const QVector<ui::Node*> nodes = tree.nodes();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        ui::Node* n = *it;
        if (n->Tag().isEmpty())
            continue;
        ui::Node* parent = tree.node(settings::AccountNodeKey(n->Tag()));
        // Each parent that gets a child is collapsed, so the tree opens collapsed. For example,
        // with chart order A, A1, A2: A2 moves first under A, then A1 goes before it, giving A1,
        // A2.
        if (parent && tree.moveNode(n, parent, ui::KeyedTree::FirstChild))
            parent->setExpanded(false);
    }
}

void frm开票项目设置::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous shows, such as a restore after minimising, do not run Form_Activate again. The
    // flag is cleared only by a non-spontaneous hide.
    if (activated_ || e->spontaneous())
        return;
    activated_ = true;
    Form_Activate();
}

void frm开票项目设置::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (!e->spontaneous())
        activated_ = false;
}

void frm开票项目设置::Form_Activate() {
    // Each activation appends combo1Tag and loads the first entry.
    Combo1->addItem(combo1Tag);
    Combo1->setCurrentIndex(0);
    Combo1_Click();
}

void frm开票项目设置::Combo1_Click() {
    // The editor and every panel are closed first, so none of them is left working on the previous
    // office's rows.
    editor_->hide();
    Command3->hide();
    Picture1->hide();
    hidePanels();

    std::vector<settings::ChargeItemTaxSetting> rows;
    try {
        rows = settings::officeTaxSettings(officeCode());
    } catch (const data::DbError& e) {
        // The grid still shows an earlier load: a save can only be refused against it, never write it.
        loaded_.clear();
        ui::ShowErrorBox(e.number(), e.text());
        return;
    }
    loaded_ = rows;
    // The grid stays hidden while its tax columns are refilled. Every row is cleared from
    // cTaxItemCode to cId, so items without a setting for this office show empty.
    MSFlexGrid1->hide();
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        for (int c = cTaxItemCode; c <= cId; ++c)
            MSFlexGrid1->setTextMatrix(r, c, QString());
    for (const settings::ChargeItemTaxSetting& s : rows) {
        int r = 1;
        // This is a linear search by charge item code. A setting whose item has no grid row is
        // skipped.
        while (r < MSFlexGrid1->Rows() && beforeFirstBlank(MSFlexGrid1->TextMatrix(r, cItem)) != s.ChargeItemCode)
            ++r;
        if (r >= MSFlexGrid1->Rows())
            continue;
        MSFlexGrid1->setTextMatrix(r, cTaxItemCode, s.TaxItemCode);
        MSFlexGrid1->setTextMatrix(r, cTaxItemName, s.TaxItemName);
        MSFlexGrid1->setTextMatrix(r, cTaxRate, s.TaxRate);
        // The account column lies outside the cleared range, and is overwritten only when the
        // setting's account was found.
        if (s.accountFound)
            MSFlexGrid1->setTextMatrix(r, cTaxAccount, s.AccountCode + u' ' + s.AccountName);
        MSFlexGrid1->setTextMatrix(r, cId, QString::number(s.Id));
    }
    MSFlexGrid1->show();
    MSFlexGrid1->setEnabled(true);
    Label2[1]->setEnabled(true);
    Label2[2]->setEnabled(true);
    // The save stays out of the operator's reach.
    Command1->setEnabled(true);
    Command1->hide();

    // List1 gets every office entry except the selected one.
    List1->clear();
    for (int i = 0; i < Combo1->count(); ++i)
        if (i != Combo1->currentIndex())
            List1->addItem(Combo1->itemText(i));
}

void frm开票项目设置::hidePanels() {
    Picture2->hide();
    Picture3->hide();
    Picture4->hide();
    Picture5->hide();
}

// --- cell editing --------------------------------------------------------------------------------------

void frm开票项目设置::MSFlexGrid1_Click() { EditCell(MSFlexGrid1->Row(), MSFlexGrid1->Col()); }

void frm开票项目设置::EditCell(int row, int col) {
    editor_->hide();
    Command3->hide();
    hidePanels();
    // Only data rows are edited, and only the columns from account to rate. Any other column just
    // selects its row.
    if (MSFlexGrid1->Rows() <= 1 || row < 1 || row >= MSFlexGrid1->Rows())
        return;
    if (col >= cTaxAccount && col <= cTaxRate) {
        MSFlexGrid1->setRow(row);
        MSFlexGrid1->setCol(col);
        editor_->placeOverCurrentCell();
        editRow_ = row;
        editCol_ = col;
        // The account column is read-only and gets its "…" button at the editor's right end.
        Text1->setReadOnly(col == cTaxAccount);
        if (col == cTaxAccount) {
            Command3->move(Text1->x() + Text1->width() - Command3->width(), Text1->y());
            Command3->show();
            Command3->raise();
        }
    }
    // The whole row shows selected; the editor stays on its cell.
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(MSFlexGrid1->FixedCols());
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
}

bool frm开票项目设置::Text1_KeyPress(int keyAscii) {
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    // Enter writes the editor's text into the cell. On the rate column it closes the editor;
    // otherwise it moves one column right.
    if (keyAscii == 13) {
        Label2[0]->setEnabled(false);
        if (editRow_ < 1 || editRow_ >= MSFlexGrid1->Rows())
            return true;
        MSFlexGrid1->setTextMatrix(editRow_, editCol_, Text1->text());
        if (editCol_ >= cTaxRate) {
            editor_->hide();
            Command3->hide();
            return true;
        }
        EditCell(editRow_, editCol_ + 1);
        // On arriving in an empty tax item name, the charge item's name (the second word of "code
        // name") is offered, already selected.
        if (editCol_ == cTaxItemName && Text1->text().isEmpty()) {
            Text1->setText(MSFlexGrid1->TextMatrix(editRow_, cItem).section(u' ', 1, 1));
            Text1->selectAll();
        }
        return true;
    }
    // The item code takes digits and backspace only. The rate also takes one '.', and a second is
    // swallowed.
    if (editCol_ == cTaxItemCode)
        return !(digit || keyAscii == 8);
    if (editCol_ == cTaxRate) {
        if (keyAscii == '.')
            return Text1->text().contains(u'.');
        return !(digit || keyAscii == 8);
    }
    return false;
}

void frm开票项目设置::MSFlexGrid1_Scroll() {
    // The editor sits at fixed coordinates, so after a scroll it would no longer cover its cell.
    editor_->hide();
    Command3->hide();
}

// --- account chooser -------------------------------------------------------------------------------------

void frm开票项目设置::Command3_Click() {
    // The chooser opens centred. Its box starts with the current account, and the node with
    // exactly that text is selected and scrolled into view.
    Picture5->move((width() - Picture5->width()) / 2, (height() - Picture5->height()) / 2);
    Picture5->show();
    Picture5->raise();
    Text6->setText(MSFlexGrid1->TextMatrix(MSFlexGrid1->Row(), cTaxAccount));
    if (Text6->text().isEmpty())
        return;
    for (ui::Node* n : TreeView1->nodes()) {
        if (n->Text() == Text6->text()) {
            TreeView1->setSelectedItem(n);
            n->EnsureVisible();
            break;
        }
    }
}

void frm开票项目设置::TreeView1_NodeClick(ui::Node* node) {
    if (node)
        Text6->setText(node->Text());
}

// The chosen text goes through the same Enter path as typing. The move to the next cell calls
// hidePanels, which closes the chooser.
void frm开票项目设置::Command11_Click() {
    Text1->setText(Text6->text());
    Text1_KeyPress(13);
}

void frm开票项目设置::Image5_Click() { Picture5->hide(); }

// --- link labels, exit ------------------------------------------------------------------------------------

bool frm开票项目设置::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 3; ++i) {
        if (watched != Label2[i] || !Label2[i]->isEnabled())
            continue;
        if (event->type() == QEvent::MouseButtonPress) {
            Label2_MouseDown(i);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            Label2_MouseUp(i);
            if (Label2[i]->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                Label2_Click(i);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frm开票项目设置::Label2_MouseDown(int index) {
    Shape1[index]->setStyleSheet(QStringLiteral("QFrame { border: 1px solid %1; }").arg(ui::vbColor(kShapeBorder).name()));
}

void frm开票项目设置::Label2_MouseUp(int index) { Shape1[index]->setStyleSheet(QString()); }

void frm开票项目设置::Label2_Click(int index) {
    // Open panels are hidden first, so at most one is open at a time.
    hidePanels();
    switch (index) {
    case 0:
        // While the apply panel is open the grid is disabled, and the editor is closed.
        MSFlexGrid1->setEnabled(false);
        Picture1->show();
        Picture1->raise();
        editor_->hide();
        Command3->hide();
        break;
    case 1:
        // The directories panel takes the whole entry, while the numbering panel takes only the
        // office code.
        Picture2->open(officeEntry());
        break;
    case 2:
        Picture4->open(officeCode());
        break;
    default:
        break;
    }
}

// Closes the screen.
void frm开票项目设置::Command2_Click() { close(); }
