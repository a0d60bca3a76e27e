/*
 * Runs the deposit charge-item screen: a grid of the deposit items ending in one blank row for a
 * new item, an editor below it, sort options, an account picker, and save, delete and close
 * commands. Choosing a row by click or keyboard runs ShowCurrentItem, which copies the row into
 * the editor, records it in editedRow_, and sets the mode in status panel 2 (新增 on the blank row,
 * 修正 otherwise). Save and delete act on editedRow_ and call the settings functions, then patch the
 * grid in place instead of reading it again. blankRow tracks the index of the blank row. showing_
 * is set around programmatic row changes so that the grid's cell-entry handler does not reload the
 * editor. Tab and Enter follow the screen's own tabOrder_ list.
 */
#include "settings/deposit_item_screen.h"

#include "data/sql.h"
#include "ui/busy.h"
#include "ui/child_screen.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/keyed_tree.h"
#include "ui/screen_routines.h"
#include "ui/status_panels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kNew = QStringLiteral("新增");
const QString kEdit = QStringLiteral("修正");
const QString kFormat = QStringLiteral("<序  |<项目代号|<项目名称             |<显示名称               |<收费项目类别|<对应科目         "
                                       "|<票据类型|>税率  |<税额对应科目 |<备注      ");

// Creates a titled group box at a place given in twips.
QGroupBox* frame(QWidget* parent, const QString& name, const QString& title, int left, int top, int width, int height) {
    auto* f = ui::makeControlAt<QGroupBox>(parent, name, left, top, width, height);
    f->setTitle(title);
    return f;
}

void inform(const QString& text) { ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, kTitle); }

// The part of a box's text before its first blank: the code of an account box.
QString codePart(const QString& text) { return text.section(u' ', 0, 0); }

// The tax-rate box takes a number: digits with at most one decimal point, blanks around it aside.
bool isRateText(const QString& text) {
    // " 13.5 " passes; "." fails because it has no digit; "1.2.3" fails on its two points; "-1"
    // fails on the sign.
    const QString t = text.trimmed();
    int points = 0;
    int digits = 0;
    for (const QChar c : t) {
        if (c == u'.')
            ++points;
        else if (c >= u'0' && c <= u'9')
            ++digits;
        else
            return false;
    }
    return points <= 1 && digits > 0;
}

// A null rate is shown as "0", so the grid and the editor show zero for an item without a rate.
QString rateCell(const std::optional<core::Money>& rate) { return rate ? rate->toText2() : QStringLiteral("0"); }

// None gives an empty text; the callers show a message only for a real use.
QString useMessage(settings::ItemUse use) {
    switch (use) {
    case settings::ItemUse::DepositRecords:
        return QStringLiteral("该押金项目已有押金记录，不能删除！");
    case settings::ItemUse::ReceiptLines:
        return QStringLiteral("该押金项目已有票据开票明细，不能删除！");
    case settings::ItemUse::TaxSettings:
        return QStringLiteral("该押金项目已有税控盘收费项目设置，不能删除！");
    case settings::ItemUse::None:
        break;
    }
    return {};
}

} // namespace

// Only builds the controls; the data is loaded by Form_Load, which open calls after showing the
// window.
frm押金项目设置::frm押金项目设置(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm押金项目设置"));
    setWindowTitle(QStringLiteral("押金收费项目设置"));
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    setFixedSize(ui::twips(12000), ui::twips(7830));
    buildControls();
}

frm押金项目设置::~frm押金项目设置() = default;

// Keeps one screen per working area: an open one is shown, raised and activated, without Form_Load
// running again.
frm押金项目设置* frm押金项目设置::open(QMdiArea* area) {
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (auto* screen = dynamic_cast<frm押金项目设置*>(sub->widget())) {
            sub->show();
            sub->raise();
            area->setActiveSubWindow(sub);
            return screen;
        }
    }
    auto* screen = new frm押金项目设置;
    // A fixed border without minimise and maximise buttons.
    QMdiSubWindow* sub = area->addSubWindow(
        screen, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The sub-window owns the screen, so closing it deletes both.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    // Form_Load's ShowCurrentItem runs before the account tree is loaded. The Form_Activate that
    // follows runs it again, and the account boxes then show their texts.
    screen->Form_Load();
    area->setActiveSubWindow(sub);
    screen->Form_Activate();
    // A message box takes the activation away from the working area and gives it back when it closes;
    // only a change from another child window is a new activation of the screen.
    auto last = std::make_shared<QPointer<QMdiSubWindow>>(sub);
    QObject::connect(area, &QMdiArea::subWindowActivated, screen, [screen, sub, last](QMdiSubWindow* active) {
        if (!active)
            return;
        // Example: a message box closes and the area reports this screen active again; last
        // already equals sub, so Form_Activate is skipped.
        const bool again = *last == active;
        *last = active;
        if (active == sub && !again)
            screen->Form_Activate();
    });
    return screen;
}

void frm押金项目设置::buildControls() {
    Grid1 = ui::makeControl<ui::FlexGrid>(this, QStringLiteral("Grid1"));
    ui::placeTwips(Grid1, 60, 60, 11880, 3615);
    Grid1->setRows(2);
    Grid1->setFixedRows(1);
    Grid1->setFixedCols(1);
    Grid1->setFormatString(kFormat);

    Frame3 = frame(this, QStringLiteral("Frame3"), QStringLiteral("排序查询"), 60, 3735, 8895, 705);
    const QStringList sortCaptions{QStringLiteral("项目代号"), QStringLiteral("项目名称"), QStringLiteral("对应科目"),
                                   QStringLiteral("项目类别"), QStringLiteral("票据类型")};
    const int sortLefts[] = {615, 1916, 3217, 4518, 5820};
    // An option's index is also the DepositItemOrder value it sorts by, from Code = 0 to BillKind
    // = 4, because SortDepositItems passes the index on unchanged.
    for (int i = 0; i < 5; ++i) {
        Option3[i] = ui::makeControl<QRadioButton>(Frame3, QStringLiteral("Option3(%1)").arg(i), sortCaptions[i],
                                                   sortLefts[i], 330, 1035, 255);
        QObject::connect(Option3[i], &QRadioButton::clicked, this, [this, i] { SortDepositItems(i); });
    }
    Option3[0]->setChecked(true);

    Frame2 = frame(this, QStringLiteral("Frame2"), QStringLiteral("票据类型"), 9000, 3750, 2940, 705);
    // These captions are the texts billKind returns and that are stored in 票据类型; setBillKind
    // matches on them.
    for (int i = 0; i < 2; ++i) {
        Option2[i] = ui::makeControl<QRadioButton>(Frame2, QStringLiteral("Option2(%1)").arg(i),
                                                   i == 0 ? QStringLiteral("发票") : QStringLiteral("收据"),
                                                   i == 0 ? 405 : 1380, 330, 705, 255);
    }

    Frame1 = frame(this, QStringLiteral("Frame1"), QStringLiteral("费用类别"), 9030, 4560, 2880, 2115);
    Option4 =
        ui::makeControl<QRadioButton>(Frame1, QStringLiteral("Option4"), QStringLiteral("押金"), 150, 345, 960, 285);

    struct LabelSpec {
        int index;
        const char* caption;
        int left, top;
    };
    const LabelSpec labels[] = {{0, "项目代号", 165, 4650}, {1, "项目名称", 2205, 4650}, {4, "显示名称", 5850, 4650},
                                {3, "对应科目", 165, 5160}, {6, "税率", 4890, 5160},     {5, "税收科目", 6135, 5160},
                                {2, "备    注", 255, 5640}};
    for (const LabelSpec& l : labels) {
        Label1[l.index] = ui::makeControl<QLabel>(this, QStringLiteral("Label1(%1)").arg(l.index));
        Label1[l.index]->setText(QString::fromUtf8(l.caption));
        Label1[l.index]->adjustSize();
        Label1[l.index]->move(ui::twips(l.left), ui::twips(l.top));
    }

    // Index 2 is the multi-line remark box, Text1_2, which carries the name "Text1(2)".
    for (int i : {0, 1, 3})
        Text1[i] = ui::makeControl<QLineEdit>(this, QStringLiteral("Text1(%1)").arg(i));
    // The code box takes at most five characters.
    Text1[0]->setMaxLength(5);
    ui::placeTwips(Text1[0], 960, 4590, 1170, 375);
    ui::placeTwips(Text1[1], 3030, 4590, 2715, 375);
    Text1[3]->setMaxLength(5);
    ui::placeTwips(Text1[3], 5355, 5100, 690, 375);
    Text1_2 = ui::makeControl<QPlainTextEdit>(this, QStringLiteral("Text1(2)"));
    Text1_2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1_2->setTabChangesFocus(true);
    ui::placeTwips(Text1_2, 960, 5610, 8010, 1035);
    Text3 = ui::makeControl<QLineEdit>(this, QStringLiteral("Text3"));
    ui::placeTwips(Text3, 6630, 4590, 2325, 375);
    Text2 = ui::makeControl<QLineEdit>(this, QStringLiteral("Text2"));
    // The account boxes are read-only: only the picker and ShowCurrentItem fill them.
    Text2->setReadOnly(true);
    ui::placeTwips(Text2, 960, 5100, 3855, 375);
    Text4 = ui::makeControl<QLineEdit>(this, QStringLiteral("Text4"));
    Text4->setReadOnly(true);
    ui::placeTwips(Text4, 6885, 5100, 2085, 375);

    Command5 =
        ui::makeControl<QToolButton>(this, QStringLiteral("Command5"), QStringLiteral("…"), 4515, 5130, 270, 375);
    Command5->setToolTip(QStringLiteral("选择对应科目"));
    Command4 =
        ui::makeControl<QToolButton>(this, QStringLiteral("Command4"), QStringLiteral("…"), 8655, 5130, 270, 375);
    Command4->setToolTip(QStringLiteral("选择税收科目"));
    Command1 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command1"), QStringLiteral("确定"), 2820, 6990, 1215, 345);
    Command2 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command2"), QStringLiteral("删除"), 4200, 6990, 1215, 345);
    Command3 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command3"), QStringLiteral("关闭"), 9675, 6990, 1215, 345);
    // With auto-default off, Enter in a box is not taken as a click on a button; the event filter
    // turns it into a focus move instead.
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setAutoDefault(false);

    TreeView1 = ui::makeControl<ui::KeyedTree>(this, QStringLiteral("TreeView1"));
    ui::placeTwips(TreeView1, 5265, 1770, 4215, 1995);
    TreeView1->hide();

    // Panel 2 holds the mode text, which Mode and setMode read and write; restoreCommands and the
    // Ctrl unlock depend on it.
    StatusBar1 = new ui::StatusPanels(4, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    ui::placeTwips(StatusBar1, 0, 7485, 12000, 345);
    StatusBar1->setPanelText(1, QStringLiteral("状态"));
    StatusBar1->setPanelWidth(2, 1200);
    StatusBar1->setDatePanel(3);
    StatusBar1->setTimePanel(4);

    // The order in which Tab moves the focus. Of a group of option buttons only the selected one takes it.
    tabOrder_ = {Text1[0], Text2,      Text1[1],   Text1_2,    Command1,   Grid1,      Command2, Command5,
                 TreeView1, Option2[0], Option2[1], Option3[0], Option3[1], Option3[2], Option3[3], Option3[4],
                 Command3,  Text3,      Command4,   Text4,      Text1[3],   Option4};

    // These boxes select all their text on focus (except Text2) and treat Enter as Tab, through
    // eventFilter.
    for (QWidget* box : {static_cast<QWidget*>(Text1[0]), static_cast<QWidget*>(Text1[1]),
                         static_cast<QWidget*>(Text1_2), static_cast<QWidget*>(Text1[3]), static_cast<QWidget*>(Text2)})
        box->installEventFilter(this);

    QObject::connect(Grid1, &ui::FlexGrid::Click, this, [this] { ShowCurrentItem(); });
    // A row reached with the keyboard is shown in the editor too, so that a save never writes one
    // item's editor into another item's row.
    QObject::connect(Grid1, &ui::FlexGrid::EnterCell, this, [this] {
        // The handler ignores programmatic moves (showing_), re-entry into the row already shown,
        // and the header row.
        if (!showing_ && Grid1->Row() != editedRow_ && Grid1->Row() >= Grid1->FixedRows())
            ShowCurrentItem(true);
    });
    QObject::connect(Command1, &QPushButton::clicked, this, [this] { SaveDepositItem(); });
    QObject::connect(Command2, &QPushButton::clicked, this, [this] { DeleteDepositItem(); });
    QObject::connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    QObject::connect(Command4, &QToolButton::clicked, this, [this] { Command4_Click(); });
    QObject::connect(Command5, &QToolButton::clicked, this, [this] { Command5_Click(); });
    QObject::connect(TreeView1, &ui::KeyedTree::DblClick, this, [this] { TreeView1_DblClick(); });
}

// A widget takes Tab only when it is visible, enabled and accepts tab focus. Of an option group,
// only the checked option takes it; when none is checked, the group's first option in tabOrder_
// does.
bool frm押金项目设置::takesTabFocus(QWidget* w) const {
    if (!w->isVisibleTo(this) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
        return false;
    auto* option = qobject_cast<QRadioButton*>(w);
    if (!option || option->isChecked())
        return true;
    // An option of a group without a selection takes the focus when it is the group's first.
    QRadioButton* first = nullptr;
    for (QWidget* other : tabOrder_) {
        auto* o = qobject_cast<QRadioButton*>(other);
        if (!o || o->parentWidget() != option->parentWidget())
            continue;
        if (o->isChecked())
            return false;
        if (!first)
            first = o;
    }
    return first == option;
}

// The walk wraps around the list. From Text1[0] (index 0), Shift+Tab tries index 21 (Option4)
// first. A focus widget outside the list falls back to Qt's own order.
bool frm押金项目设置::focusNextPrevChild(bool next) {
    const int n = int(tabOrder_.size());
    const int at = int(tabOrder_.indexOf(focusWidget()));
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    for (int step = 1; step < n; ++step) {
        QWidget* w = tabOrder_[(at + (next ? step : n - step)) % n];
        if (takesTabFocus(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

QString frm押金项目设置::Mode() const { return StatusBar1->panelText(2); }
void frm押金项目设置::setMode(const QString& mode) { StatusBar1->setPanelText(2, mode); }

// All line ends become CRLF. Example: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc"; the
// first replacement stops existing CRLFs from gaining a second CR.
QString frm押金项目设置::remarkText() const {
    QString text = Text1_2->toPlainText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// Auto-exclusion is switched off so that both options can end up unchecked, as on the blank row or
// for a null 票据类型. Only the first option whose caption matches is checked.
void frm押金项目设置::setBillKind(const QString& caption) {
    for (QRadioButton* o : Option2)
        o->setAutoExclusive(false);
    bool found = false;
    for (QRadioButton* o : Option2) {
        const bool match = !found && o->text() == caption;
        o->setChecked(match);
        found = found || match;
    }
    for (QRadioButton* o : Option2)
        o->setAutoExclusive(true);
}

// An empty result makes the save leave 票据类型 as it is.
QString frm押金项目设置::billKind() const {
    for (QRadioButton* o : Option2)
        if (o->isChecked())
            return o->text();
    return {};
}

// ---------------------------------------------------------------- load and lists

void frm押金项目设置::Form_Load() {
    ui::CenterInMdiClient(*this);
    // The fixed cells (the header row and the numbers) are centred.
    for (int c = 0; c < Grid1->Cols(); ++c)
        Grid1->setCellAlignment(0, c, ui::FlexGrid::flexAlignCenterCenter);
    Grid1->setColAlignment(cNo, ui::FlexGrid::flexAlignCenterCenter);
    // If the items cannot be read, the load stops here, and the account tree is not loaded either.
    if (!fillGrid(0, true, QStringLiteral("Form_Load")))
        return;
    ShowCurrentItem();
    Option4->setChecked(true);
    TreeView1->clear();
    // A failed tree load is reported, but the screen stays open with the items listed.
    try {
        LoadAccountTree();
    } catch (const data::DbError& e) {
        ui::ShowErrorNumber(e.number(), QStringLiteral("Form_Load"));
    }
}

void frm押金项目设置::Form_Activate() { ShowCurrentItem(); }

// The number column holds the row index; ShowCurrentItem puts an arrow on the current row.
void frm押金项目设置::writeItemRow(int row, const settings::ChargeItem& item) {
    Grid1->setTextMatrix(row, cNo, QString::number(row));
    Grid1->setTextMatrix(row, cCode, item.ChargeItemCode);
    Grid1->setTextMatrix(row, cName, item.ItemName);
    Grid1->setTextMatrix(row, cDisplayName, item.DisplayName);
    Grid1->setTextMatrix(row, cCategory, item.Category);
    Grid1->setTextMatrix(row, cAccount, item.AccountCode);
    Grid1->setTextMatrix(row, cBillKind, item.BillKind);
    Grid1->setTextMatrix(row, cTaxRate, rateCell(item.TaxRate));
    Grid1->setTextMatrix(row, cTaxAccount, item.TaxAccountCode);
    Grid1->setTextMatrix(row, cRemark, item.Remark);
}

// The items are read before anything in the grid changes, so a failed read leaves the grid as it
// was and returns false.
bool frm押金项目设置::fillGrid(int orderIndex, bool load, const QString& place) {
    std::vector<settings::ChargeItem> items;
    try {
        items = settings::DepositItems(settings::DepositItemOrder(orderIndex));
    } catch (const data::DbError& e) {
        ui::ShowErrorNumber(e.number(), place);
        return false;
    }
    showing_ = true;
    Grid1->setRows(Grid1->FixedRows());
    blankRow = 0;
    for (const settings::ChargeItem& item : items) {
        // blankRow ends as the index of the added blank row: one header row and three items give
        // data rows 1 to 3, blankRow 4 and five rows. With no items, it is 1.
        blankRow = Grid1->Rows();
        Grid1->setRows(blankRow + 1);
        writeItemRow(blankRow, item);
        if (load) {
            // The load widens a column as each row arrives.
            for (int c = 0; c < Grid1->Cols(); ++c) {
                // Columns only widen: the load adds 90 twips to the text width, while widenColumns
                // adds 100 when the text reaches the current width.
                const int w = Grid1->TextWidth(Grid1->TextMatrix(blankRow, c)) + 90;
                if (w > Grid1->ColWidth(c))
                    Grid1->setColWidth(c, w);
            }
        }
    }
    blankRow = Grid1->Rows();
    Grid1->setRows(blankRow + 1);
    Grid1->setTextMatrix(blankRow, cNo, QString::number(blankRow));
    if (!load) {
        widenColumns();
        // A re-sort leaves every data column aligned left, the tax rate included.
        for (int c = cCode; c < Grid1->Cols(); ++c)
            Grid1->setColAlignment(c, ui::FlexGrid::flexAlignLeftBottom);
    }
    showing_ = false;
    // Only the first load scrolls the blank row into view; a re-sort leaves the scroll position as
    // it is.
    makeCurrent(blankRow, load);
    return true;
}

void frm押金项目设置::widenColumns() {
    for (int r = Grid1->FixedRows(); r < Grid1->Rows(); ++r) {
        for (int c = 0; c < Grid1->Cols(); ++c) {
            const int w = Grid1->TextWidth(Grid1->TextMatrix(r, c));
            if (w >= Grid1->ColWidth(c))
                Grid1->setColWidth(c, w + 100);
        }
    }
}

// showing_ around setRow stops the EnterCell handler from reloading the editor for this move.
void frm押金项目设置::makeCurrent(int row, bool scroll) {
    showing_ = true;
    Grid1->setRow(row);
    showing_ = false;
    if (!scroll)
        return;
    const QRect cell = Grid1->cellRect(row, cCode);
    // The grid scrolls only when the code cell lies outside the viewport, above its top or below
    // its bottom.
    if (cell.top() < 0 || cell.bottom() > Grid1->viewport()->height() + Grid1->viewport()->y())
        Grid1->setTopRow(row);
}

void frm押金项目设置::SortDepositItems(int index) {
    // Indices outside the five sort options are ignored.
    if (index < 0 || index >= int(Option3.size()))
        return;
    if (!fillGrid(index, false, QStringLiteral("Option3_Click")))
        return;
    // The editor and the mode follow the blank row, so a save after a re-sort adds a new item and never
    // writes into a row the editor does not show.
    ShowCurrentItem();
}

// ---------------------------------------------------------------- the current row

int frm押金项目设置::sortIndex() const {
    // With no option checked, the code order (0) is used.
    for (int i = 0; i < int(Option3.size()); ++i)
        if (Option3[i]->isChecked())
            return i;
    return 0;
}

void frm押金项目设置::ShowCurrentItem(bool keepFocus, const QString& done) {
    // With no data row, even the blank row is missing, so there is nothing to show.
    if (Grid1->Rows() <= Grid1->FixedRows())
        return;  // the load failed before the grid had its rows
    const int row = Grid1->Row();
    editedRow_ = row;
    showing_ = true;
    // Every data row up to the blank row is renumbered first, which clears the arrow left on the
    // row shown before.
    for (int r = 1; r <= blankRow && r < Grid1->Rows(); ++r)
        Grid1->setTextMatrix(r, cNo, QString::number(r));
    Grid1->setTextMatrix(row, cNo, QStringLiteral("→"));

    // The last row is the blank row. It opens the 新增 mode, disables delete and keeps the code box
    // editable until a code is proposed; an existing row's code is locked, because the update
    // finds the item by the code in the grid.
    const bool isNew = row == Grid1->Rows() - 1;
    setMode(isNew ? kNew : kEdit);
    Command2->setEnabled(!isNew);
    Text1[0]->setReadOnly(!isNew);
    if (!keepFocus) {
        if (!isNew)
            Text1[1]->setFocus();
        else if (Text1[0]->isVisible())
            Text1[0]->setFocus();
    }

    Text1[0]->setText(Grid1->TextMatrix(row, cCode));
    Text1[1]->setText(Grid1->TextMatrix(row, cName));
    Text1_2->setPlainText(Grid1->TextMatrix(row, cRemark));
    Text1[3]->setText(Grid1->TextMatrix(row, cTaxRate));
    // The account boxes show the tree text for the stored code, which stays empty until the tree
    // holds that account.
    Text4->setText(显示科目(Grid1->TextMatrix(row, cTaxAccount)));
    Text3->setText(Grid1->TextMatrix(row, cDisplayName));
    Text2->setText(显示科目(Grid1->TextMatrix(row, cAccount)));
    setBillKind(Grid1->TextMatrix(row, cBillKind));

    if (isNew) {
        try {
            // The proposal is read from the database each time the blank row is shown, and the box
            // is locked again; Ctrl in the box unlocks it.
            Text1[0]->setText(settings::NextItemCode());
            Text1[0]->setReadOnly(true);
            setBillKind(QStringLiteral("收据"));
        } catch (const data::DbError& e) {
            // The code box stays empty and open for typing.
            showing_ = false;
            const QString error = QString::number(e.number()) + u' ' + e.text();
            // After a save or delete the bare error would read as its failure: it stands.
            ui::msgBox(done.isEmpty() ? error
                                      : done + QStringLiteral("。\r\n但随后未能读出新项目的建议代号，请自行输入代号。\r\n错误描述：") +
                                            error,
                       ui::Buttons::Ok, ui::Icon::Information, QCoreApplication::applicationName());
            // Returning here leaves the row selection unchanged; showing_ was already cleared
            // above.
            return;
        }
    }
    // The selection runs from the code column to the last column, marking the whole row.
    Grid1->setCol(cCode);
    Grid1->setColSel(Grid1->Cols() - 1);
    showing_ = false;
}

// ---------------------------------------------------------------- save and delete

void frm押金项目设置::SaveDepositItem() {
    if (Text1[0]->text().isEmpty()) {
        inform(QStringLiteral("请输入押金项目代号！"));
        return;
    }
    if (Text1[1]->text().isEmpty()) {
        inform(QStringLiteral("请输入押金项目名称！"));
        Text1[1]->setFocus();
        return;
    }
    if (Text2->text().isEmpty()) {
        inform(QStringLiteral("请输入对应科目！"));
        Text2->setFocus();
        return;
    }
    if (Text3->text().isEmpty()) {
        inform(QStringLiteral("请输入显示名称！"));
        Text3->setFocus();
        return;
    }
    // A rate the database cannot take as a number is refused here, before anything is written.
    if (!Text1[3]->text().trimmed().isEmpty() && !isRateText(Text1[3]->text())) {
        inform(QStringLiteral("税率只能输入数字！"));
        Text1[3]->setFocus();
        Text1[3]->selectAll();
        return;
    }

    // The editor belongs to editedRow_, not to the grid's current row, so this is the row the save
    // writes to.
    const int row = editedRow_;
    const bool isNew = row == Grid1->Rows() - 1;
    settings::DepositItemEntry entry;
    entry.ChargeItemCode = Text1[0]->text();
    entry.ItemName = Text1[1]->text();
    entry.DisplayName = Text3->text();
    // Only the code before the first blank is stored: "1001 押金" gives "1001".
    entry.AccountCode = codePart(Text2->text());
    entry.BillKind = billKind();
    entry.TaxRate = core::Money::parse(Text1[3]->text());
    entry.TaxAccountCode = codePart(Text4->text());
    entry.Remark = remarkText();

    settings::SaveOutcome outcome;
    try {
        // An item is changed under the code of the row being edited: its code box cannot be unlocked.
        outcome = isNew ? settings::InsertDepositItem(entry)
                        : settings::UpdateDepositItem(Grid1->TextMatrix(row, cCode), entry);
    } catch (const data::DbError& e) {
        inform(QStringLiteral("押金项目保存失败！\r\n") + e.text());
        return;
    }
    if (outcome == settings::SaveOutcome::CodeTaken) {
        inform(QStringLiteral("该代号已存在,不能新增！"));
        return;
    }
    if (outcome == settings::SaveOutcome::Missing) {
        // Another station deleted it: show the items as they now are.
        inform(QStringLiteral("该押金项目已不存在"));
        // The list is read again in the current sort order, and the editor follows the blank row.
        if (fillGrid(sortIndex(), false, QStringLiteral("Command1_Click")))
            ShowCurrentItem();
        return;
    }

    // The grid is patched in place instead of being read again. The category is always Option4's
    // caption, and the bill-kind cell keeps its text when no kind is chosen, as the database row
    // keeps 票据类型.
    showing_ = true;
    Grid1->setTextMatrix(row, cCode, entry.ChargeItemCode);
    Grid1->setTextMatrix(row, cName, entry.ItemName);
    Grid1->setTextMatrix(row, cDisplayName, entry.DisplayName);
    Grid1->setTextMatrix(row, cCategory, Option4->text());
    Grid1->setTextMatrix(row, cAccount, entry.AccountCode);
    if (!entry.BillKind.isEmpty())
        Grid1->setTextMatrix(row, cBillKind, entry.BillKind);
    Grid1->setTextMatrix(row, cTaxRate, entry.TaxRate.toText2());
    Grid1->setTextMatrix(row, cTaxAccount, entry.TaxAccountCode);
    Grid1->setTextMatrix(row, cRemark, entry.Remark);
    widenColumns();
    if (isNew) {
        // After an insert the blank row moves down by one: with the blank row at 4 and five rows,
        // the item goes into row 4, blankRow becomes 5 and the grid grows to six rows.
        blankRow = blankRow + 1;
        if (Grid1->Rows() <= blankRow)
            Grid1->setRows(blankRow + 1);
        Grid1->setTextMatrix(blankRow, cNo, QString::number(blankRow));
    }
    showing_ = false;
    makeCurrent(blankRow, true);
    // The done text lets a failed code proposal say that the save itself succeeded.
    ShowCurrentItem(false, QStringLiteral("押金项目【%1】已保存").arg(entry.ChargeItemCode));
    // The code box is opened for typing after the proposal has been filled in, and the screen
    // stays in 新增 mode with delete disabled.
    Text1[0]->setReadOnly(false);
    setMode(kNew);
    Command2->setEnabled(false);
    Text1[0]->setFocus();
}

void frm押金项目设置::DeleteDepositItem() {
    const int row = editedRow_;
    // Only a data row above the blank row holds an item.
    if (row < Grid1->FixedRows() || row >= Grid1->Rows() - 1)
        return;  // the blank row holds no item
    const QString code = Grid1->TextMatrix(row, cCode);
    try {
        // Deposit records, receipt lines and invoicing settings find the item by its code.
        const settings::ItemUse use = settings::ChargeItemUse(code);
        if (use != settings::ItemUse::None) {
            inform(useMessage(use));
            return;
        }
        if (ui::msgBox(QStringLiteral("您确定要删除【") + code + QStringLiteral("】押金项目吗？"), ui::Buttons::YesNo,
                       ui::Icon::Question, kTitle) != ui::Answer::Yes)
            return;
        // Delete stays off while the deletion runs, and comes back only when a use is found.
        Command2->setEnabled(false);
        const settings::DeleteResult result = settings::DeleteDepositItem(code);
        if (result.use != settings::ItemUse::None) {
            inform(useMessage(result.use));
            Command2->setEnabled(true);
            return;
        }
    } catch (const data::DbError& e) {
        ui::ShowErrorNumber(e.number(), QStringLiteral("Command2_Click"));
        return;
    }
    showing_ = true;
    if (Grid1->Rows() > 2) {
        Grid1->RemoveItem(row);
    } else {
        for (int c = 0; c < Grid1->Cols(); ++c)
            Grid1->setTextMatrix(1, c, QString());
    }
    // The rows below the removed one move up by one, and the blank row with them.
    blankRow = blankRow - 1;
    showing_ = false;
    makeCurrent(blankRow, false);
    // Keeps the blank row within eight rows of the top row: with TopRow 3 and blankRow 12, 12 >
    // 10, so the top row becomes 5.
    if (blankRow > Grid1->TopRow() + 7)
        Grid1->setTopRow(blankRow - 7);
    ShowCurrentItem(false, QStringLiteral("押金项目【%1】已删除").arg(code));
}

void frm押金项目设置::Command3_Click() {
    // Inside the working area the sub-window is closed, and its WA_DeleteOnClose deletes the
    // screen as well.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// ---------------------------------------------------------------- keys

bool frm押金项目设置::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QWidget*>(watched);
    if (!box)
        return false;
    // The selection is deferred by a zero-time timer so that it runs after the box's own focus and
    // mouse handling, which would otherwise place the cursor. The account box Text2 is left out.
    if (event->type() == QEvent::FocusIn && box != Text2) {
        // The whole text is selected, also when the focus comes with a mouse click.
        QTimer::singleShot(0, box, [box] {
            if (auto* line = qobject_cast<QLineEdit*>(box))
                line->selectAll();
            else if (auto* text = qobject_cast<QPlainTextEdit*>(box))
                text->selectAll();
        });
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // In the 新增 mode, pressing Ctrl in the code box unlocks it.
        if (key->key() == Qt::Key_Control && box == Text1[0] && Mode() == kNew)
            Text1[0]->setReadOnly(false);  // the operator may type a code of his own for a new item
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The Enter reaches the box first (a new line in the remark box); then the focus moves on
            // as Tab moves it.
            static_cast<QObject*>(box)->event(event);
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &tab);
            return true;
        }
    }
    return false;
}
