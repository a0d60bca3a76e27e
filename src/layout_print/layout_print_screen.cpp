/*
 * Previews a receipt layout on a scrollable page, lets the operator pick a printer and a receipt
 * number from a book, prints, and hands the result back to the screen that opened it.
 * ScreenDepositReceiptSource reads a deposit screen's controls by object name, and
 * openDepositPrinting passes it in together with the receipt type (status panel 6), the receipt
 * number (PageTag) and whether printing is allowed, then runs the screen modally. On the first
 * show, Form_Activate lists the books when a type is given and loads the deposit data, which sets
 * up the layout through 初始化; showPage then draws it. Every instance shares one PrintingState.
 * Voiding retries after lost connections and ends the program after the third.
 */
#include "layout_print/layout_print_screen.h"

#include "core/clock.h"
#include "data/connection.h"
#include "data/login_context.h"
#include "data/receipt_books.h"
#include "data/sql.h"
#include "layout_print/layout_queries.h"
#include "layout_print/receipt_printing.h"
#include "layout_print/receipt_recording.h"
#include "ui/busy.h"
#include "ui/control_array.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/print_page.h"
#include "ui/status_panels.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>

#include <cstdlib>

using namespace layout_print;

namespace layout_print {

namespace {

// Looks the child up by type and object name; a null screen gives nullptr, so every reader below
// falls back to an empty value.
template <class W>
W* control(const QWidget* screen, const QString& name) {
    return screen ? screen->findChild<W*>(name) : nullptr;
}

// The first match wins, tried as line edit, then combo box, then label; a name that none of them
// carries gives an empty string.
QString textOf(const QWidget* screen, const QString& name) {
    if (auto* e = control<QLineEdit>(screen, name))
        return e->text();
    if (auto* c = control<QComboBox>(screen, name))
        return c->currentText();
    if (auto* l = control<QLabel>(screen, name))
        return l->text();
    return QString();
}

// An invalid QDate when the screen has no date editor of that name.
QDate dateOf(const QWidget* screen, const QString& name) {
    auto* d = control<QDateEdit>(screen, name);
    return d ? d->date() : QDate();
}

} // namespace

QString ScreenDepositReceiptSource::receiptType() const { return textOf(screen_, QStringLiteral("Combo3")); }
QString ScreenDepositReceiptSource::paymentMethod() const { return textOf(screen_, QStringLiteral("Combo2")); }
QDate ScreenDepositReceiptSource::issueDate() const { return dateOf(screen_, QStringLiteral("DTPicker1")); }
QDate ScreenDepositReceiptSource::collectionDate() const { return dateOf(screen_, QStringLiteral("DTPicker2")); }
QString ScreenDepositReceiptSource::payer() const { return textOf(screen_, QStringLiteral("Text5(0)")); }
QString ScreenDepositReceiptSource::payerAddress() const { return textOf(screen_, QStringLiteral("Text5(2)")); }
QString ScreenDepositReceiptSource::remark() const { return textOf(screen_, QStringLiteral("Text5(4)")); }
QString ScreenDepositReceiptSource::propertyKind() const { return textOf(screen_, QStringLiteral("Label12")); }
// The household comes from Picture4's dynamic "Tag" property, not from any visible text; an unset
// property reads as an empty string.
QString ScreenDepositReceiptSource::householdId() const {
    const QWidget* p = control<QWidget>(screen_, QStringLiteral("Picture4"));
    return p ? p->property("Tag").toString() : QString();
}
// 0 rows when the grid is missing, so a loop over the rows does nothing.
int ScreenDepositReceiptSource::gridRowCount() const {
    const auto* g = control<ui::FlexGrid>(screen_, QStringLiteral("MSFlexGrid2"));
    return g ? g->Rows() : 0;
}
QString ScreenDepositReceiptSource::gridCell(int row, int column) const {
    const auto* g = control<ui::FlexGrid>(screen_, QStringLiteral("MSFlexGrid2"));
    // A row or column at or past the grid's size gives an empty string instead of reaching
    // TextMatrix.
    return g && row < g->Rows() && column < g->Cols() ? g->TextMatrix(row, column) : QString();
}

// A replaceable hook, returned by reference and kept as a function static so a replacement lasts;
// by default it exits with status 1.
std::function<void()>& programEnd() {
    static std::function<void()> end = [] { std::exit(1); };
    return end;
}

// A lost connection is either flagged by the error itself or has one of these native codes,
// compared case-insensitively, so "08s01" matches as well as "08S01".
bool isLostConnection(const data::DbError& e) {
    static const QStringList codes{QStringLiteral("-2147467259"), QStringLiteral("80004005"),
                                   QStringLiteral("08S01"), QStringLiteral("08003"), QStringLiteral("08001")};
    return e.connectionLost() || codes.contains(e.nativeCode(), Qt::CaseInsensitive);
}

// The source has to be set before runModal, because Form_Activate reads it on the first show. The
// opener's Command4 receives the result in its "Tag" property, and a non-empty receipt type in
// panel 6 makes the screen list books.
void openDepositPrinting(QWidget& opener, const QString& receiptType, const QString& receiptNo, bool printingAllowed) {
    frm自定义票据打印 screen;
    screen.source = std::make_unique<ScreenDepositReceiptSource>(opener);
    screen.resultControl = opener.findChild<QObject*>(QStringLiteral("Command4"));
    screen.Tag = kDepositPurpose;
    screen.StatusBar1->setPanelText(6, receiptType);
    screen.PageTag = receiptNo;
    screen.Command1->setEnabled(printingAllowed);
    ui::host().runModal(screen);
}

} // namespace layout_print

frm自定义票据打印::frm自定义票据打印(QWidget* parent) : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frm自定义票据打印"));
    setWindowTitle(QStringLiteral("自定义票据打印"));
    // The design size is the size the window takes when restored; it opens maximised. Sized after the
    // state, the window would open at the design size.
    resize(ui::twips(12000), ui::twips(8000));
    setWindowState(Qt::WindowMaximized);

    // Picture1 is the grey viewport that holds the page preview and both scroll bars; the bars
    // stay disabled until 初始化 sets their ranges.
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    QPalette pal = Picture1->palette();
    pal.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));
    Picture1->setPalette(pal);
    HScroll1 = new QScrollBar(Qt::Horizontal, Picture1);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setEnabled(false);
    VScroll1 = new QScrollBar(Qt::Vertical, Picture1);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setEnabled(false);
    Picture2 = new ui::PagePreview(Picture1);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->resize(ui::twips(10725), ui::twips(4935));
    // Any scroll movement redraws and moves the page.
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { showPage(); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { showPage(); });

    Picture3 = new QWidget(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Command3 = ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command3"), QStringLiteral("选择打印机"), 120, 90,
                                            1300, 375);
    Label2 = ui::makeControl<QLabel>(Picture3, QStringLiteral("Label2"), QStringLiteral("所选打印机："), 1540, 150,
                                     5000, 300);
    Command4 = ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command4"), QStringLiteral("票据选择"), 6700, 90,
                                            1100, 375);
    Command4->hide();
    Command1 =
        ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command1"), QStringLiteral("打印"), 7900, 90, 1100, 375);
    // Printing waits until a number is confirmed with Command5, or until Form_Activate finds that
    // no receipt type was given.
    Command1->setEnabled(false);
    Command2 =
        ui::makeControl<QPushButton>(Picture3, QStringLiteral("Command2"), QStringLiteral("退出"), 9100, 90, 1100, 375);

    // A hidden pop-up for choosing book and number; Command4_Click places it above the button bar.
    Picture4 = new QWidget(this);
    Picture4->setObjectName(QStringLiteral("Picture4"));
    Picture4->resize(ui::twips(5355), ui::twips(2595));
    Picture4->setAutoFillBackground(true);
    Picture4->hide();
    const std::array<QString, 3> captions{QStringLiteral("请选择票据编号"), QStringLiteral("票据簿编号"),
                                          QStringLiteral("票据编号")};
    // Each label of the control array sits 600 units below the one before, so index 2 is at 150 +
    // 1200 = 1350.
    for (int i = 0; i < 3; ++i)
        Label3[size_t(i)] = ui::makeControl<QLabel>(Picture4, ui::controlArrayName(QStringLiteral("Label3"), i),
                                                    captions[size_t(i)], 200, 150 + i * 600, 1400, 300);
    Combo1 = ui::makeControlAt<QComboBox>(Picture4, QStringLiteral("Combo1"), 1700, 700, 3400, 330);
    Combo2 = ui::makeControlAt<QComboBox>(Picture4, QStringLiteral("Combo2"), 1700, 1300, 3400, 330);
    Command6 = ui::makeControl<QPushButton>(Picture4, QStringLiteral("Command6"), QStringLiteral("作废票据"), 1700,
                                            1950, 1200, 400);
    Command6->hide();
    Command6->setEnabled(false);
    Command5 = ui::makeControl<QPushButton>(Picture4, QStringLiteral("Command5"), QStringLiteral("确定"), 3900, 1950,
                                            1200, 400);
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(Combo2, &QComboBox::activated, this, [this] { Combo2_Click(); });

    // Panel 6, left unset here, carries the receipt type that the opener writes.
    StatusBar1 = new ui::StatusPanels(8, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setPanelText(1, QStringLiteral("部门"));
    StatusBar1->setPanelText(3, QStringLiteral("岗位"));
    StatusBar1->setPanelSpring(5);
    StatusBar1->setDatePanel(7);
    StatusBar1->setTimePanel(8);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    // Runs last so that Label2 already exists.
    Form_Load();
}

frm自定义票据打印::~frm自定义票据打印() = default;

// Shared by every instance and kept for the whole run, so the selected number and pending lines
// outlive a closed screen.
PrintingState& frm自定义票据打印::state() {
    static PrintingState s;
    return s;
}

void frm自定义票据打印::Form_Load() {
    Label2->setText(QStringLiteral("所选打印机：") + ui::printerName(ui::currentPrinter()));
}

// The activated_ flag makes Form_Activate run on the first show only; a window shown again keeps
// its books and data.
void frm自定义票据打印::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (activated_)
        return;
    activated_ = true;
    Form_Activate();
}

// With a receipt type, printing stays as the opener set it until a number is confirmed; without
// one, it is enabled straight away.
void frm自定义票据打印::Form_Activate() {
    const bool typeGiven = !StatusBar1->panelText(6).isEmpty();
    if (typeGiven)
        票据簿列表();
    if (Tag == kDepositPurpose)
        LoadDepositReceiptData();
    if (!typeGiven)
        Command1->setEnabled(true);
}

// The status bar sits at the bottom with the 555-twip button bar above it, and Picture1 fills the
// rest, 45 twips short on the right. The scroll bars run along Picture1's right and bottom edges,
// leaving the corner free. std::max keeps sizes non-negative in a tiny window.
void frm自定义票据打印::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int barHeight = ui::twips(555);
    const int statusHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - statusHeight, width(), statusHeight);
    Picture3->setGeometry(0, height() - statusHeight - barHeight, width(), barHeight);
    Picture1->setGeometry(0, 0, std::max(0, width() - ui::twips(45)), std::max(0, height() - statusHeight - barHeight));
    const int bar = VScroll1->sizeHint().width();
    VScroll1->setGeometry(Picture1->width() - bar, 0, bar, std::max(0, Picture1->height() - bar));
    HScroll1->setGeometry(0, Picture1->height() - bar, std::max(0, Picture1->width() - bar), bar);
    showPage();
}

// The viewport is passed in millimetres through the logical dpi: at 96 dpi, a 960-pixel width is
// 960 × 25.4 / 96 = 254 mm. The range is set before the value so that the value is not clamped to
// the old range, and setValue redraws through valueChanged.
bool frm自定义票据打印::初始化(const QString& name) {
    const qreal mmPerPixelX = 25.4 / Picture1->logicalDpiX();
    const qreal mmPerPixelY = 25.4 / Picture1->logicalDpiY();
    const Viewport viewport{QSizeF(Picture1->width() * mmPerPixelX, Picture1->height() * mmPerPixelY),
                            VScroll1->width() * mmPerPixelX, HScroll1->height() * mmPerPixelY};
    if (!layout_print::初始化(layout, name, StatusBar1->panelText(6), viewport))
        return false;
    const Placement& p = layout.placement;
    HScroll1->setEnabled(p.h.enabled);
    HScroll1->setRange(0, p.h.maximum);
    HScroll1->setValue(p.h.value);
    VScroll1->setEnabled(p.v.enabled);
    VScroll1->setRange(0, p.v.maximum);
    VScroll1->setValue(p.v.value);
    return true;
}

// Nothing happens without a source, which only openDepositPrinting supplies. printEnabled goes in
// as the button's state and comes back possibly changed, and 初始化 is passed so the layout is sized
// to this viewport.
void frm自定义票据打印::LoadDepositReceiptData() {
    if (!source)
        return;
    bool printEnabled = Command1->isEnabled();
    layout_print::LoadDepositReceiptData(*source, PageTag, data::login().CurrentUserName, state(), layout,
                                         [this](const QString& name) { return 初始化(name); }, printEnabled);
    Command1->setEnabled(printEnabled);
    showPage();
}

// Returns false when no number is selected; otherwise the number's id stored as item data drives
// the update.
bool frm自定义票据打印::更新票据信息() {
    if (Combo2->currentIndex() < 0)
        return false;
    return layout_print::更新票据信息(Combo2->currentData().toLongLong(), state().receipt, layout);
}

QString frm自定义票据打印::获取编号() {
    return layout_print::获取编号(layout, state());
}

// " 12 " trims to 12, while "", "0" and "abc" are all refused.
bool frm自定义票据打印::保存票据数据(const QString& receiptId) {
    // 获取编号 hands back an empty ID when the numbers are used up: no lines may be filed under receipt 0.
    bool ok = false;
    const qint64 id = receiptId.trimmed().toLongLong(&ok);
    if (!ok || id <= 0)
        return false;
    // With book-managed layouts, the number and book come from the combos; otherwise they come
    // from the shared selection and the layout's type code.
    const bool fromBook = layout.LayoutBookManaged;
    layout_print::保存票据数据(id, fromBook ? Combo2->currentText() : state().SelectedReceiptNo,
                               fromBook ? data::bookOfItem(Combo1->currentText()) : layout.LayoutTypeCode,
                               state().PendingLines);
    return true;
}

// Nothing is drawn until the layout has a page size. Page position and scroll values are
// millimetres, each rounded to pixels on its own: at 96 dpi, a left edge of 10 mm (38 px) scrolled
// by 5 mm (19 px) lands at x = 19.
void frm自定义票据打印::showPage() {
    if (layout.pageSize.isEmpty())
        return;
    Picture2->setPage(receiptPage(layout, pageFontMeasure()));
    const auto px = [this](qreal mm, bool across) {
        return qRound(mm * (across ? Picture1->logicalDpiX() : Picture1->logicalDpiY()) / 25.4);
    };
    const Placement& p = layout.placement;
    Picture2->move(px(p.topLeft.x(), true) - px(HScroll1->value(), true),
                   px(p.topLeft.y(), false) - px(VScroll1->value(), false));
}

// Without a result control the result is dropped.
void frm自定义票据打印::handBack(const QString& result) {
    if (resultControl)
        resultControl->setProperty("Tag", result);
}

// Answering No keeps the screen open so the operator can print again; only the deposit purpose
// hands the number back and closes.
void frm自定义票据打印::Command1_Click() {
    QString error;
    if (!票据打印(layout, ui::currentPrinter(), &error)) {
        // Nothing reached the paper as far as we can tell: no question, nothing handed back.
        ui::msgBox(QStringLiteral("票据打印失败：") + error, ui::Buttons::Ok, ui::Icon::Exclamation);
        return;
    }
    if (ui::msgBox(QStringLiteral("押金收据打印正确吗？"), ui::Buttons::YesNo) != ui::Answer::Yes)
        return;
    if (Tag == kDepositPurpose) {
        handBack(PageTag);
        close();
    }
}

void frm自定义票据打印::Command2_Click() {
    // An empty result tells the deposit screen that nothing was printed.
    if (Tag == kDepositPurpose)
        handBack(QString());
    close();
}

void frm自定义票据打印::Command3_Click() {
    // A cancelled dialog is no error; the label changes its wording all the same.
    ui::ChoosePrinter(false);
    Label2->setText(QStringLiteral("选择打印机：") + ui::printerName(ui::currentPrinter()));
}

void frm自定义票据打印::Command4_Click() {
    // QRect::right() is left + width − 1, hence the +1 that lines the pop-up's right edge up with
    // Command4's; its bottom touches the button bar's top.
    const QRect r = Command4->geometry().translated(Picture3->pos());
    Picture4->move(r.right() + 1 - Picture4->width(), Picture3->y() - Picture4->height());
    Picture4->show();
    Picture4->raise();
}

void frm自定义票据打印::票据簿列表() {
    // The type text in panel 6 is split into code and name, and both lists are emptied with
    // voiding disabled before the books load.
    const data::TypeWords type = data::splitTypeText(StatusBar1->panelText(6));
    Combo1->clear();
    Combo2->clear();
    Command6->setEnabled(false);
    data::ReceiptBookTargets targets;
    targets.books = Combo1;
    targets.numbers = Combo2;
    // The first book is chosen and its click handler loads that book's numbers.
    targets.chooseFirst = true;
    targets.booksClick = [this] { Combo1_Click(); };
    // Every book in use is listed, own books once per issue line, and a sharing department's books
    // only when a stored layout can be printed on them.
    targets.query.withFreeNumberOnly = false;
    targets.query.ownBookPerIssueLine = true;
    targets.query.sharedForLayoutsOnly = true;
    data::LoadReceiptBooks(targets, type.code, type.name);
}

void frm自定义票据打印::Combo1_Click() {
    LoadReceiptNumbers();
}

void frm自定义票据打印::LoadReceiptNumbers() {
    // The busy pointer lasts for the query. A database error is shown and leaves the void button
    // as it was.
    ui::BusyPointer busy;
    try {
        const auto numbers = data::freeReceiptNumbers(data::bookOfItem(Combo1->currentText()));
        Combo2->clear();
        for (const data::FreeNumber& n : numbers)
            Combo2->addItem(n.receiptNo, n.id);
    } catch (const data::DbError& e) {
        ui::msgBox(e.text());
        return;
    }
    // With no numbers left, nothing can be voided; otherwise the first number is selected and
    // recorded as if clicked.
    if (Combo2->count() == 0) {
        Command6->setEnabled(false);
        return;
    }
    Combo2->setCurrentIndex(0);
    Combo2_Click();
}

void frm自定义票据打印::Combo2_Click() {
    // Recorded in the shared state, which 保存票据数据 uses when the layout is not book-managed.
    state().SelectedReceiptNo = Combo2->currentText();
    Command6->setEnabled(true);
}

void frm自定义票据打印::Command5_Click() {
    if (Combo2->currentIndex() < 0) {
        ui::msgBox(QStringLiteral("请确定票据编号"));
        return;
    }
    Picture4->hide();
    Command1->setEnabled(true);
}

void frm自定义票据打印::Command6_Click() {
    if (ui::msgBox(QStringLiteral("确认要作废") + Combo2->currentText() + QStringLiteral(" 这张单据"), ui::Buttons::YesNo) ==
        ui::Answer::No)
        return;
    // The list is reloaded from the book after the void attempt, whatever its outcome.
    票据作废();
    LoadReceiptNumbers();
}

void frm自定义票据打印::票据作废() {
    const qint64 id = Combo2->currentData().toLongLong();
    for (int failures = 0;;) {
        try {
            // A count of 0 means no row changed: the number was already used or voided.
            if (voidFreeReceipt(id, core::now(), QStringLiteral("打印错误"), data::login().CurrentUserCode) == 0)
                ui::msgBox(QStringLiteral("票据编号") + Combo2->currentText() +
                           QStringLiteral("已被使用或已作废，未作废，请重新选择票据编号"));
            return;
        } catch (const data::DbError& e) {
            // Other database errors are shown once and not retried.
            if (!isLostConnection(e)) {
                ui::msgBox(e.text());
                return;
            }
            data::ReopenConnection();
            // failures reaches 1 and then 2 with a retry each time; the third lost connection
            // makes it 3, so at most three attempts are made.
            if (++failures < 3)
                continue;
            ui::msgBox(QStringLiteral("由于无法登录服务器，收款数据将不能保存。\r\n"
                                      "请记住本票据的编号，等本系统恢复运行后作废该票据，切记！"));
            ui::msgBox(QStringLiteral("【提醒】本系统将自动退出！等服务器或网络正常后再使用本系统。"));
            // The return covers a replaced hook that comes back.
            programEnd()();
            return;
        }
    }
}
