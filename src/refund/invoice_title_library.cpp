/*
 * A floating panel, built hidden over the refund screen, that lists buyer titles, filters them by
 * keyword, and adds or edits them in an inner editor frame (Picture10) laid over the list. open
 * loads the whole list, centres the panel and disables the main area, and close reverses that.
 * Every database step runs through handleDbError, which turns a DbError into a message box and a
 * false result so the handler stops. Each list item carries its title's ID, which selectedTitleId
 * reads back for 确定, 编辑抬头 and 删除.
 */
#include "refund/invoice_title_library.h"

#include "data/sql.h"
#include "refund/invoice_title_queries.h"
#include "ui/busy.h"
#include "ui/control_array.h"
#include "ui/host.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace refund {
namespace {

using ui::twips;

// Caption of every message box this panel shows.
const QString kTitle = QStringLiteral("系统提示");

void inform(const QString& text) { ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, kTitle); }

} // namespace

InvoiceTitleLibrary::InvoiceTitleLibrary(QWidget* screen, const std::array<QLineEdit*, 4>& buyerFields,
                                         QWidget* mainArea)
    : QFrame(screen), buyerFields_(buyerFields), mainArea_(mainArea) {
    setObjectName(QStringLiteral("Picture8"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    // Every size and position in the constructor is written in the design's twips and passed
    // through twips for the widget.
    resize(twips(6540), twips(7125));

    Label8[0] =
        ui::makeControl<QLabel>(this, QStringLiteral("Label8(0)"), QStringLiteral("发票抬头库"), 120, 90, 3000, 300);
    QFont bold = Label8[0]->font();
    bold.setBold(true);
    Label8[0]->setFont(bold);
    // The close cross in the top-right corner: x 6120 plus width 330 ends just inside the panel's
    // 6540 width.
    Image6 = ui::makeControl<QToolButton>(this, QStringLiteral("Image6"), QStringLiteral("×"), 6120, 60, 330, 330);
    Image6->setAutoRaise(true);
    Label8[1] =
        ui::makeControl<QLabel>(this, QStringLiteral("Label8(1)"), QStringLiteral("抬头关键字"), 120, 540, 1080, 300);
    Text11 = ui::makeControlAt<QLineEdit>(this, QStringLiteral("Text11"), 1200, 480, 3540, 360);
    Command30 = ui::makeControl<QPushButton>(this, QStringLiteral("Command30"), QStringLiteral("刷新抬头库"), 4860, 450,
                                             1560, 420);
    List2 = ui::makeControlAt<QListWidget>(this, QStringLiteral("List2"), 120, 960, 6300, 5400);
    Command28 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command28"), QStringLiteral("确定"), 120, 6540, 1440, 420);
    Command31 = ui::makeControl<QPushButton>(this, QStringLiteral("Command31"), QStringLiteral("新增抬头"), 1740, 6540,
                                             1440, 420);
    Command32 = ui::makeControl<QPushButton>(this, QStringLiteral("Command32"), QStringLiteral("编辑抬头"), 3360, 6540,
                                             1440, 420);
    Command29 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command29"), QStringLiteral("关闭"), 4980, 6540, 1440, 420);

    // The editor frame covers everything below the header and starts hidden. showEditor applies
    // this geometry again each time it opens.
    Picture10 = ui::makeControlAt<QFrame>(this, QStringLiteral("Picture10"), 15, 420, 6405, 6630);
    Picture10->setAutoFillBackground(true);
    Picture10->hide();
    Frame5 = ui::makeControlAt<QGroupBox>(Picture10, QStringLiteral("Frame5"), 105, 60, 6195, 5520);
    Frame5->setStyleSheet(QStringLiteral("QGroupBox { color: #800000; }"));
    const QStringList labels = {QStringLiteral("纳税人名称"), QStringLiteral("纳税人识别号"), QStringLiteral("纳税人地址及电话"),
                                QStringLiteral("纳税人银行及账号"), QStringLiteral("拼音缩写")};
    // Five label and box pairs spaced 1000 twips apart, each box 340 below its label; for example
    // row 2 puts its label at 2420 and its box at 2760.
    for (int i = 0; i < 5; ++i) {
        Label14[i] = ui::makeControl<QLabel>(Frame5, QStringLiteral("Label14(%1)").arg(i), labels[i], 180,
                                             420 + i * 1000, 5800, 300);
        Text14[i] =
            ui::makeControlAt<QLineEdit>(Frame5, QStringLiteral("Text14(%1)").arg(i), 180, 760 + i * 1000, 5800, 390);
    }
    Command34 = ui::makeControl<QPushButton>(Picture10, QStringLiteral("Command34"), QStringLiteral("保存"), 1020, 5880,
                                             1440, 420);
    Command35 = ui::makeControl<QPushButton>(Picture10, QStringLiteral("Command35"), QStringLiteral("删除"), 2640, 5880,
                                             1440, 420);
    Command33 = ui::makeControl<QPushButton>(Picture10, QStringLiteral("Command33"), QStringLiteral("关闭"), 4260, 5880,
                                             1440, 420);

    connect(Command30, &QPushButton::clicked, this, [this] { Command30_Click(); });
    // Only Return reaches Text11_KeyPress from here; the handler also accepts Enter when it is
    // called directly.
    connect(Text11, &QLineEdit::returnPressed, this, [this] { Text11_KeyPress(Qt::Key_Return); });
    // Only a mouse click on an item copies its name into the keyword box; moving the selection
    // with the keyboard does not.
    connect(List2, &QListWidget::itemClicked, this, [this] { List2_Click(); });
    connect(Command28, &QPushButton::clicked, this, [this] { Command28_Click(); });
    connect(Command29, &QPushButton::clicked, this, [this] { Command29_Click(); });
    connect(Image6, &QToolButton::clicked, this, [this] { Image6_Click(); });
    connect(Command31, &QPushButton::clicked, this, [this] { Command31_Click(); });
    connect(Command32, &QPushButton::clicked, this, [this] { Command32_Click(); });
    connect(Command34, &QPushButton::clicked, this, [this] { Command34_Click(); });
    connect(Command35, &QPushButton::clicked, this, [this] { Command35_Click(); });
    connect(Command33, &QPushButton::clicked, this, [this] { Command33_Click(); });
    // Built hidden; open is what shows it.
    hide();
}

// Only data::DbError is caught, so any other exception passes on to the caller. The box shows the
// error's number and text, and the false result tells the handler to stop.
bool InvoiceTitleLibrary::handleDbError(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const data::DbError& e) {
        ui::msgBox(QStringLiteral("错误码: %1 错误描述: %2").arg(e.number()).arg(e.text()), ui::Buttons::Ok,
                   ui::Icon::Information, kTitle);
        return false;
    }
}

void InvoiceTitleLibrary::fillList(const std::vector<InvoiceTitle>& titles) {
    // The previous items are discarded. Each item's UserRole holds the title's ID as qlonglong for
    // selectedTitleId.
    List2->clear();
    for (const InvoiceTitle& t : titles) {
        auto* item = new QListWidgetItem(t.TaxpayerName, List2);
        item->setData(Qt::UserRole, qlonglong(t.Id));
    }
    if (List2->count() > 0) {
        List2->setCurrentRow(0);
        // As a result, after a search the keyword box is overwritten with the first match's name;
        // for example, searching "ABC" that finds "ABC Trading" first leaves "ABC Trading" in the
        // box.
        List2_Click();  // choosing from code runs the list's Click
    }
}

void InvoiceTitleLibrary::loadWholeList() {
    // The search box and list are re-enabled first, because an earlier empty result may have
    // disabled them.
    Text11->setEnabled(true);
    Text11->clear();
    List2->setEnabled(true);
    List2->clear();
    std::vector<InvoiceTitle> titles;
    // On a database error the list stays cleared, and 编辑抬头 keeps whatever enabled state it had.
    if (!handleDbError([&] { titles = allInvoiceTitles(); }))
        return;
    // With an empty library, searching, choosing and editing are disabled, while 新增抬头 stays
    // available so the first title can be added.
    if (titles.empty()) {
        inform(QStringLiteral("发票抬头库为空，请建立抬头库数据！"));
        Text11->setEnabled(false);
        List2->setEnabled(false);
        Command32->setEnabled(false);
        return;
    }
    fillList(titles);
    Command32->setEnabled(true);
}

void InvoiceTitleLibrary::open() {
    loadWholeList();
    // mainArea_ may be null; the panel then opens without disabling anything.
    if (mainArea_)
        mainArea_->setEnabled(false);
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
    show();
    raise();
}

qint64 InvoiceTitleLibrary::selectedTitleId() const {
    const QListWidgetItem* item = List2->currentItem();
    // The current item counts only while it is selected, so a deselected current row yields 0,
    // which callers treat as no selection.
    return item && item->isSelected() ? item->data(Qt::UserRole).toLongLong() : 0;
}

void InvoiceTitleLibrary::Command30_Click() { loadWholeList(); }

void InvoiceTitleLibrary::Text11_KeyPress(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // A keyword made only of spaces is ignored. A search that fails or finds nothing leaves the
    // previous list in place.
    const QString keyword = Text11->text().trimmed();
    if (keyword.isEmpty())
        return;
    std::vector<InvoiceTitle> titles;
    if (!handleDbError([&] { titles = searchInvoiceTitles(keyword); }) || titles.empty())
        return;
    fillList(titles);
}

void InvoiceTitleLibrary::List2_Click() {
    // currentItem is null when the list is empty; the keyword box is then left as it is.
    if (const QListWidgetItem* item = List2->currentItem())
        Text11->setText(item->text());
}

void InvoiceTitleLibrary::close() {
    // The list and editor boxes keep their contents; open reloads the list the next time.
    hide();
    if (mainArea_)
        mainArea_->setEnabled(true);
}

void InvoiceTitleLibrary::Command28_Click() {
    const qint64 id = selectedTitleId();
    if (id == 0)
        return;
    std::optional<InvoiceTitle> t;
    // The title is read again by ID rather than taken from the list, so changes other users made
    // since the list was loaded are picked up.
    if (!handleDbError([&] { t = invoiceTitleById(id); }))
        return;
    // The title was deleted since the list was loaded, so the list is reloaded to drop the stale
    // entry.
    if (!t) {
        inform(QStringLiteral("该发票抬头已不存在，请刷新抬头库！"));
        loadWholeList();
        return;
    }
    // All four are overwritten, empty where the title has nothing, so that one buyer's name never goes
    // out with another buyer's address or account left over in the boxes.
    const QString values[4] = {t->TaxpayerName, t->TaxpayerId, t->AddressPhone, t->BankAccount};
    // A null buyer field is skipped, and the other fields are still written.
    for (int i = 0; i < 4; ++i)
        if (buyerFields_[i])
            buyerFields_[i]->setText(values[i]);
    close();
}

void InvoiceTitleLibrary::Command29_Click() { close(); }
void InvoiceTitleLibrary::Image6_Click() { close(); }

// The mode text doubles as the group box title, which Command34_Click compares to choose update or
// insert. 删除 is enabled only in edit mode. The boxes are cleared in both modes, and edit mode
// refills them afterwards.
void InvoiceTitleLibrary::showEditor(const QString& mode) {
    Frame5->setTitle(mode);
    Command35->setEnabled(mode == QStringLiteral("编辑抬头"));
    for (QLineEdit* t : Text14)
        t->clear();
    Picture10->setGeometry(twips(15), twips(420), twips(6405), twips(6630));
    Picture10->show();
    Picture10->raise();
}

void InvoiceTitleLibrary::Command31_Click() { showEditor(QStringLiteral("新增抬头")); }

// With no selection the ID is 0, no query runs and t stays empty, so the "no longer exists"
// message shows and the list reloads.
void InvoiceTitleLibrary::Command32_Click() {
    const qint64 id = selectedTitleId();
    std::optional<InvoiceTitle> t;
    if (id != 0 && !handleDbError([&] { t = invoiceTitleById(id); }))
        return;
    if (!t) {
        inform(QStringLiteral("该发票抬头已不存在，请刷新抬头库！"));
        loadWholeList();
        return;
    }
    // showEditor clears the boxes, so it must run before they are filled.
    showEditor(QStringLiteral("编辑抬头"));
    const QString values[5] = {t->TaxpayerName, t->TaxpayerId, t->AddressPhone, t->BankAccount, t->Pinyin};
    for (int i = 0; i < 5; ++i)
        Text14[i]->setText(values[i]);
}

void InvoiceTitleLibrary::Command34_Click() {
    // Name and number must be non-blank after trimming but are saved untrimmed; the three optional
    // boxes are trimmed by the queries.
    if (Text14[0]->text().trimmed().isEmpty()) {
        inform(QStringLiteral("必须填写纳税人名称！"));
        Text14[0]->setFocus();
        return;
    }
    if (Text14[1]->text().trimmed().isEmpty()) {
        inform(QStringLiteral("必须填写纳税人识别号！"));
        Text14[1]->setFocus();
        return;
    }
    // Id 0 stands for a new title; edit mode replaces it with the selected ID.
    InvoiceTitle t{0, Text14[0]->text(), Text14[1]->text(), Text14[2]->text(), Text14[3]->text(), Text14[4]->text()};
    bool stored = true;
    if (Frame5->title() == QStringLiteral("编辑抬头")) {
        // Taken from the list's selection. With none the ID is 0, no update runs and stored
        // becomes false.
        t.Id = selectedTitleId();
        // stored is also false when the update changed no row.
        if (!handleDbError([&] { stored = t.Id != 0 && updateInvoiceTitle(t); }))
            return;
    } else if (!handleDbError([&] { addInvoiceTitle(t); })) {
        return;
    }
    // An edited title that another user deleted meanwhile is not reported as saved.
    inform(stored ? QStringLiteral("发票抬头信息保存成功！") : QStringLiteral("该发票抬头已不存在，请刷新抬头库！"));
    // The list is reloaded so that a new or renamed title appears in name order.
    Picture10->hide();
    loadWholeList();
}

void InvoiceTitleLibrary::Command35_Click() {
    // Answering No leaves the title and the editor as they are.
    if (ui::msgBox(QStringLiteral("您确定要删除抬头信息吗？"), ui::Buttons::YesNo, ui::Icon::Question, kTitle) !=
        ui::Answer::Yes)
        return;
    const qint64 id = selectedTitleId();
    if (!handleDbError([&] { deleteInvoiceTitle(id); }))
        return;
    inform(QStringLiteral("发票抬头信息删除成功！"));
    Picture10->hide();
    loadWholeList();
}

// Hides the editor only. Its boxes keep their text until showEditor clears them.
void InvoiceTitleLibrary::Command33_Click() { Picture10->hide(); }

// A press on the panel's own surface starts a drag. The grab point is kept in panel coordinates,
// which stay valid while the panel follows the pointer.
void InvoiceTitleLibrary::mousePressEvent(QMouseEvent* e) {
    headerPanelDragging = true;
    headerPanelDragX = qRound(e->position().x());
    headerPanelDragY = qRound(e->position().y());
}

void InvoiceTitleLibrary::mouseMoveEvent(QMouseEvent* e) {
    if (!headerPanelDragging)
        return;
    // Moves by the pointer's offset from the grab point; for example, grabbed at (30,10) with the
    // pointer now at (45,12), the panel moves 15 right and 2 down.
    move(x() + qRound(e->position().x()) - headerPanelDragX, y() + qRound(e->position().y()) - headerPanelDragY);
}

// Any release ends the drag, so moving without a held press does nothing.
void InvoiceTitleLibrary::mouseReleaseEvent(QMouseEvent*) { headerPanelDragging = false; }

} // namespace refund
