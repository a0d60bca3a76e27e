// The interface-file screen: its controls, lists, locating, spoiled numbers and finishing. The exports
// and the result file are in interface_file_export.cpp.
#include "invoicing/interface_file_screen.h"

#include "core/clock.h"
#include "core/gbk.h"
#include "data/connection.h"
#include "data/login_context.h"
#include "data/receipt_books.h"
#include "data/sql.h"
#include "invoicing/interface_file_queries.h"
#include "invoicing/invoicing_screen.h"
#include "invoicing/tax_messages.h"
#include "platform/program_dir.h"
#include "ui/busy.h"
#include "ui/control_array.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/tag.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>

namespace {

using ui::twips;

const QString kTitle = QStringLiteral("系统提示");
// Holds the remembered receipt-type text. It is read at load and rewritten when the operator
// agrees to save a new choice.
const QString kDefaultTypeFile = QStringLiteral("ZPDYPJLX.INI");
// Its first line fills Text2 at load, and Command8 overwrites it.
const QString kVersionFile = QStringLiteral("商品编码版本号.BBH");

void plain(const QString& text) { ui::msgBox(text); }
// Differs from plain only by adding the information icon and the screen's title.
void inform(const QString& text) { ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, kTitle); }

// Subsystem 3's run-time error box.
void showRunTimeError(const data::DbError& e) {
    ui::msgBox(invoicing::RunTimeErrorText(e.number(), e.text()), ui::Buttons::Ok, ui::Icon::Information, kTitle);
}

void paintRed(QLabel* label) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(p);
}

// A one-line file beside the program, replaced whole, in code page 936. Empty on success, otherwise what
// went wrong.
QString writeOneLineFile(const QString& name, const QString& line) {
    // A line with a character that code page 936 cannot hold is refused before any file is opened,
    // so the existing file stays untouched.
    const std::optional<QByteArray> bytes = core::gbk::encode(line);
    if (!bytes)
        return QStringLiteral("“%1”中含有不能保存的字符“%2”").arg(line, core::gbk::firstUnencodable(line));
    QSaveFile file(platform::programFile(name));
    const QByteArray content = *bytes + "\r\n";
    // A failed open, a short write or a failed commit all leave the old file in place; the error
    // text is then returned.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return QStringLiteral("“%1”无法保存：%2").arg(name, file.errorString());
    return {};
}

} // namespace

// The controls must exist before Form_Load, because Form_Load fills the grids and the type combo
// box.
frm增值税发票打印::frm增值税发票打印(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm增值税发票打印"));
    setWindowTitle(QStringLiteral("增值税发票打印"));
    // A fixed dialog without control box: it is left through its own buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    setFixedSize(twips(9825), twips(6885));
    buildControls();
    Form_Load();
}

frm增值税发票打印::~frm增值税发票打印() = default;

void frm增值税发票打印::buildControls() {
    // Makes the eleven labels Label1[0] to Label1[10]. The lambda moves one of them to its parent,
    // sets its text and places it with a fixed height of 300.
    Label1 = ui::makeControlArray<QLabel, 11>(this, QStringLiteral("Label1"));
    const auto label = [&](int i, QWidget* parent, const QString& text, int left, int top, int width) {
        Label1[i]->setParent(parent);
        Label1[i]->setText(text);
        ui::placeTwips(Label1[i], left, top, width, 300);
    };

    label(0, this, QStringLiteral("增票类型"), 120, 150, 900);
    Combo1 = ui::makeControlAt<QComboBox>(this, QStringLiteral("Combo1"), 1080, 105, 3300, 330);
    label(9, this, {}, 4560, 150, 5100);
    paintRed(Label1[9]);

    MSFlexGrid2 = ui::makeControlAt<ui::FlexGrid>(this, QStringLiteral("MSFlexGrid2"), 120, 540, 9585, 1860);
    label(1, this, QStringLiteral("发票项目明细"), 120, 2490, 1500);
    label(2, this, QStringLiteral("合计："), 5400, 2490, 4300);
    paintRed(Label1[2]);
    MSFlexGrid1 = ui::makeControlAt<ui::FlexGrid>(this, QStringLiteral("MSFlexGrid1"), 120, 2820, 9585, 3000);

    label(10, this, QStringLiteral("商品编码版本号"), 120, 6090, 1400);
    Text2 = ui::makeControl<QLineEdit>(this, QStringLiteral("Text2"), QStringLiteral("10.0"), 1560, 6045, 900, 330);
    Command8 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command8"), QStringLiteral("保存"), 2520, 6015, 840, 390);
    Command1 = ui::makeControl<QPushButton>(this, QStringLiteral("Command1"), QStringLiteral("批量导出文件"), 4620,
                                            5985, 1560, 450);
    Command5 = ui::makeControl<QPushButton>(this, QStringLiteral("Command5"), QStringLiteral("手动导出文件"), 6300,
                                            5985, 1560, 450);
    Command3 = ui::makeControl<QPushButton>(this, QStringLiteral("Command3"), QStringLiteral("取消打印"), 7980, 5985,
                                            1560, 450);
    // Stays hidden: setExportButtons only enables and disables it, and never shows it.
    Command1->hide();

    // The locating panel lies over the grids when an export shows it.
    Picture1 = ui::makeControlAt<QFrame>(this, QStringLiteral("Picture1"), 120, 540, 9585, 5280);
    Picture1->setFrameShape(QFrame::Panel);
    Picture1->setFrameShadow(QFrame::Raised);
    Picture1->setAutoFillBackground(true);
    label(5, Picture1, QStringLiteral("自动定位票据为："), 240, 180, 4000);
    // Shares its starting text with Label1[5]. Each export replaces it with the mode and the
    // export file's path.
    label(3, Picture1, QStringLiteral("自动定位票据为："), 240, 540, 9100);
    paintRed(Label1[3]);
    // The two decorative shapes: a line under the heading and a frame around the locating boxes.
    auto* rule = ui::makeControlAt<QFrame>(Picture1, QStringLiteral("Shape1(0)"), 240, 930, 9100, 30);
    rule->setFrameShape(QFrame::HLine);
    auto* box = ui::makeControlAt<QFrame>(Picture1, QStringLiteral("Shape1(1)"), 180, 1080, 9220, 1200);
    box->setFrameShape(QFrame::Box);
    label(8, Picture1, QStringLiteral("票据入库单"), 360, 1290, 1100);
    Combo2 = ui::makeControlAt<QComboBox>(Picture1, QStringLiteral("Combo2"), 1500, 1245, 2700, 330);
    label(4, Picture1, QStringLiteral("票据编号"), 4500, 1290, 1000);
    Text1 = ui::makeControlAt<QLineEdit>(Picture1, QStringLiteral("Text1"), 5520, 1245, 2400, 330);
    label(7, Picture1, QStringLiteral("如果未能自动定位您可以输入票据编号。"), 360, 1800, 6000);
    label(6, Picture1, QStringLiteral("可能是废票处理"), 360, 2430, 2000);
    List1 = ui::makeControlAt<QListWidget>(Picture1, QStringLiteral("List1"), 360, 2760, 3300, 2280);
    // Multiple selection lets one Command4 click mark several numbers as spoiled.
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    Command4 = ui::makeControl<QPushButton>(Picture1, QStringLiteral("Command4"), QStringLiteral("标志为废票"), 3840,
                                            2760, 1560, 450);
    // Becomes enabled only when ListEarlierReceipts lists at least one free number.
    Command4->setEnabled(false);
    Command6 = ui::makeControl<QPushButton>(Picture1, QStringLiteral("Command6"), QStringLiteral("导出成功"), 5760,
                                            3960, 1560, 450);
    Command7 = ui::makeControl<QPushButton>(Picture1, QStringLiteral("Command7"), QStringLiteral("导出失败"), 7560,
                                            3960, 1560, 450);
    // Only the manual export shows these two buttons.
    Command6->hide();
    Command7->hide();
    Command2 = ui::makeControl<QPushButton>(Picture1, QStringLiteral("Command2"), QStringLiteral("打印完成"), 7560,
                                            4560, 1560, 450);
    // Becomes enabled only through a successful locate or Command6.
    Command2->setEnabled(false);
    Picture1->hide();

    // activated fires only on the operator's choice and not on setCurrentIndex, so code that
    // selects an item must call the handler itself.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(Combo2, &QComboBox::activated, this, [this] { Combo2_Click(); });
    // Passes Key_Return so that the key test in Text1_KeyPress succeeds.
    connect(Text1, &QLineEdit::returnPressed, this, [this] { Text1_KeyPress(Qt::Key_Return); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
}

void frm增值税发票打印::Form_Load() {
    // One heading row plus eight item rows. The ninth column has no heading and a width of 0;
    // exportInvoice exports it as cell(8), and checkGoodsCodes reads it as the goods code.
    MSFlexGrid1->setRows(9);
    MSFlexGrid1->setCols(9);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(0);
    const QStringList heads = {QStringLiteral("项目"), QStringLiteral("规格型号"), QStringLiteral("单位"),
                               QStringLiteral("数量"), QStringLiteral("单价"),     QStringLiteral("金额"),
                               QStringLiteral("税率"), QStringLiteral("税额"),     QString()};
    const int widths[] = {2100, 1200, 700, 800, 1200, 1200, 800, 1100, 0};
    const ui::FlexGrid::Alignment aligns[] = {
        ui::FlexGrid::flexAlignLeftCenter,  ui::FlexGrid::flexAlignLeftCenter,  ui::FlexGrid::flexAlignCenterCenter,
        ui::FlexGrid::flexAlignRightCenter, ui::FlexGrid::flexAlignRightCenter, ui::FlexGrid::flexAlignRightCenter,
        ui::FlexGrid::flexAlignRightCenter, ui::FlexGrid::flexAlignRightCenter, ui::FlexGrid::flexAlignLeftCenter};
    for (int c = 0; c < 9; ++c) {
        MSFlexGrid1->setTextMatrix(0, c, heads[c]);
        MSFlexGrid1->setColWidth(c, widths[c]);
        MSFlexGrid1->setColAlignment(c, aligns[c]);
        // Only the heading cells are centred; the data cells keep each column's own alignment.
        MSFlexGrid1->setCellAlignment(0, c, ui::FlexGrid::flexAlignCenterCenter);
    }

    // One heading row plus the five buyer rows that exportInvoice reads from column 1, rows 1 to
    // 5.
    MSFlexGrid2->setRows(6);
    MSFlexGrid2->setCols(2);
    MSFlexGrid2->setFixedRows(1);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setTextMatrix(0, 0, QStringLiteral("内容名称"));
    MSFlexGrid2->setTextMatrix(0, 1, QStringLiteral("内容"));
    MSFlexGrid2->setColWidth(0, 1600);
    MSFlexGrid2->setColWidth(1, 7700);
    const QStringList rowLabels = {QStringLiteral("名称"), QStringLiteral("纳税人税别号"), QStringLiteral("地址、电话"),
                                   QStringLiteral("开户行及账号"), QStringLiteral("备注")};
    for (int c = 0; c < 2; ++c)
        MSFlexGrid2->setCellAlignment(0, c, ui::FlexGrid::flexAlignCenterCenter);
    for (int r = 1; r <= 5; ++r)
        MSFlexGrid2->setTextMatrix(r, 0, rowLabels[r - 1]);

    LoadVatReceiptTypes();

    // Without the file, or without a readable first line, Text2 keeps its initial "10.0".
    if (QFileInfo::exists(platform::programFile(kVersionFile)))
        if (const std::optional<QString> line = invoicing::ReadFirstLine(platform::programFile(kVersionFile)))
            Text2->setText(*line);
}

void frm增值税发票打印::LoadVatReceiptTypes() {
    Combo1->clear();
    try {
        Combo1->addItems(invoicing::VatReceiptTypeTexts());
    } catch (const data::DbError& e) {
        // The screen opens without types: every export then asks for one, and nothing is written.
        showRunTimeError(e);
        return;
    }
    // No type is chosen until the remembered one matches, and both exports refuse while the index
    // is below 0.
    Combo1->setCurrentIndex(-1);
    const QString path = platform::programFile(kDefaultTypeFile);
    if (!QFileInfo::exists(path))
        return;
    // Remembers the saved text so that Combo1_Click does not ask again for the same choice.
    Label1Tag0 = invoicing::ReadFirstLine(path).value_or(QString());
    for (int i = 0; i < Combo1->count(); ++i) {
        // Only an exact match of the whole combo text selects the item.
        if (Combo1->itemText(i) == Label1Tag0) {
            Combo1->setCurrentIndex(i);
            // Called by hand because setCurrentIndex emits no activated. Since the text equals
            // Label1Tag0, no question is asked and only the books load.
            Combo1_Click();
            break;
        }
    }
}

void frm增值税发票打印::Combo1_Click() {
    const QString chosen = Combo1->currentText();
    if (chosen != Label1Tag0) {
        const QString question = QStringLiteral("您选择了【") + chosen + QStringLiteral("】这个票据类型，\r\n") +
                                 QStringLiteral("为增票的票据类型，是否要保存这个选择？\r\n") +
                                 QStringLiteral("(保存这个选择后，以后每次进入这个窗体时就不必选择了)\r\n\r\n") +
                                 QStringLiteral("[是] 保存     [否] 不保存");
        if (ui::msgBox(question, ui::Buttons::YesNo) == ui::Answer::Yes) {
            const QString error = writeOneLineFile(kDefaultTypeFile, chosen);
            // The remembered text changes only after a successful write, so a failed save asks
            // again the next time the same type is chosen.
            if (error.isEmpty())
                Label1Tag0 = chosen;
            else
                plain(error);
        }
    }
    LoadReceiptBooks();
}

void frm增值税发票打印::LoadReceiptBooks() {
    // The type code is the code part of the combo's text.
    const QString typeCode = data::splitTypeText(Combo1->currentText()).code;
    Combo2->clear();
    List1->clear();
    try {
        // Every book in use is listed, free numbers or not: the printed number is looked for among them.
        Combo2->addItems(data::usableReceiptBooks(typeCode, data::login().CurrentDeptCode, {.withFreeNumberOnly = false}));
    } catch (const data::DbError& e) {
        // This error box is titled with the executable's base name instead of the screen's title.
        ui::msgBox(QStringLiteral("%1 %2").arg(e.number()).arg(e.text()), ui::Buttons::Ok, ui::Icon::Information,
                   QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    }
    // Leaves no book selected until the operator or a locate picks one.
    Combo2->setCurrentIndex(-1);
}

void frm增值税发票打印::Combo2_Click() { ListEarlierReceipts(); }

void frm增值税发票打印::ListEarlierReceipts() {
    ui::BusyPointer busy;
    try {
        // Both the book and the typed number are passed. The result's order decides which entry is
        // last, and the last entry is tested below.
        const std::vector<data::FreeNumber> numbers =
            data::freeReceiptNumbers(Combo2->currentText(), Text1->text());
        List1->clear();
        for (const data::FreeNumber& n : numbers) {
            // Each item keeps its row ID in UserRole for Command4 and for the locate.
            auto* item = new QListWidgetItem(n.receiptNo, List1);
            item->setData(Qt::UserRole, qlonglong(n.id));
        }
        if (List1->count() > 0) {
            // The highest free number not above the typed one is the receipt only when it is the typed
            // number itself; otherwise this book does not hold it free, and no ID from another book or an
            // earlier locate may stand beside the number.
            QListWidgetItem* last = List1->item(List1->count() - 1);
            if (last->text() == Text1->text()) {
                Text1Tag = QString::number(last->data(Qt::UserRole).toLongLong());
                // The typed number's own item is taken out of the list, so it cannot be marked
                // spoiled together with the earlier numbers.
                delete List1->takeItem(List1->count() - 1);
            } else {
                Text1Tag.clear();
            }
        } else {
            Text1Tag.clear();
        }
        // The spoil button is usable only while earlier free numbers are listed.
        Command4->setEnabled(List1->count() > 0);
    } catch (const data::DbError& e) {
        plain(e.text());
    }
}

void frm增值税发票打印::Text1_KeyPress(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        票据定位();
}

void frm增值税发票打印::票据定位() {
    // Without any books there is nothing to search, and no connection is reopened.
    if (Combo2->count() == 0) {
        plain(QStringLiteral("没有领用过 ") + Combo1->currentText() + QStringLiteral(" 票据"));
        return;
    }
    data::ReopenConnection();
    QStringList books;
    // After a successful locate the combo holds only the books that were found, so a repeated
    // locate searches only those.
    for (int i = 0; i < Combo2->count(); ++i)
        books << Combo2->itemText(i);
    QStringList found;
    try {
        found = invoicing::BooksHoldingFreeNumber(Text1->text(), books);
    } catch (const data::DbError& e) {
        showRunTimeError(e);
        return;
    }
    // The combo is replaced by the books that hold the number free.
    Combo2->clear();
    Combo2->addItems(found);
    Combo2->setCurrentIndex(-1);
    if (!found.isEmpty()) {
        // Selecting the first book and calling Combo2_Click lists its earlier numbers and sets
        // Text1Tag when that book holds the typed number.
        Combo2->setCurrentIndex(0);
        Combo2_Click();
        plain(QStringLiteral("请核对票据入库单编号"));
        Command2->setEnabled(true);
    } else {
        // On failure the ID is dropped, finishing is blocked, and all the books are reloaded so
        // that the next locate searches every book again.
        Text1Tag.clear();
        plain(QStringLiteral("票据定位失败，请核对票据的编号是否正确"));
        Command2->setEnabled(false);
        LoadReceiptBooks();
    }
}

void frm增值税发票打印::Command4_Click() {
    std::vector<invoicing::SpoiledNumber> chosen;
    for (int i = 0; i < List1->count(); ++i)
        if (const QListWidgetItem* item = List1->item(i); item->isSelected())
            chosen.push_back({item->data(Qt::UserRole).toLongLong(), item->text()});
    if (chosen.empty()) {
        plain(QStringLiteral("您没有选择任何要标志为作废的票据"));
        return;
    }
    QStringList taken;
    try {
        // Numbers that were used in the meantime are returned rather than thrown, and stay
        // unchanged.
        taken = invoicing::MarkNumbersSpoiled(chosen, data::login().CurrentUserCode, core::now());
    } catch (const data::DbError& e) {
        showRunTimeError(e);
        // The list is rebuilt even after an error, so it shows the rows as they are now.
        Combo2_Click();
        return;
    }
    Combo2_Click();
    if (taken.isEmpty())
        plain(QStringLiteral("作废处理完成"));
    else
        plain(QStringLiteral("作废处理完成\r\n以下票据已被使用，未作废：") + taken.join(QStringLiteral("、")));
}

void frm增值税发票打印::Command2_Click() {
    // Both a book and a number are required before anything is checked.
    if (Combo2->currentIndex() < 0) {
        inform(QStringLiteral("请选择票据入库单!"));
        Combo2->setFocus();
        return;
    }
    if (Text1->text().trimmed().isEmpty()) {
        inform(QStringLiteral("请输入票据编号!"));
        Text1->setFocus();
        return;
    }
    const QString book = Combo2->currentText();
    const QString number = Text1->text();
    data::ReopenConnection();
    try {
        // Book, number and ID go back together: the ID must be the row of this number in this book, and
        // the number must still be free. A number typed after the last locate is looked up once more.
        if (!invoicing::IsFreeReceiptRow(Text1Tag.toLongLong(), book, number)) {
            const qint64 id = invoicing::FreeReceiptRowId(book, number);
            if (id == 0) {
                plain(QStringLiteral("票据入库单【") + book + QStringLiteral("】中没有可用的票据编号【") + number +
                      QStringLiteral("】，请重新定位票据"));
                Text1->setFocus();
                return;
            }
            Text1Tag = QString::number(id);
        }
    } catch (const data::DbError& e) {
        showRunTimeError(e);
        return;
    }
    // Only when the screen's tag is kPenaltyInvoicePurpose and ResultControl is set does the
    // "book,number,id" text go into that control's tag.
    if (ui::tagOf(*this) == invoicing::kPenaltyInvoicePurpose && ResultControl)
        ui::setTag(*ResultControl, book + u',' + number + u',' + Text1Tag);
    try {
        // Uses the prefix and start number that readNumbering stored. AlreadyPast is accepted
        // silently.
        if (invoicing::AdvanceExportStartNo(officeCode(), exportContext.NoPrefix, exportContext.StartNo) ==
            invoicing::StartNoAdvance::OfficeMissing)
            plain(QStringLiteral("未找到管理处“") + officeCode() + QStringLiteral("”，导出文件编号未能更新"));
    } catch (const data::DbError& e) {
        // The invoice is printed and its result handed back; only the numbering is behind.
        showRunTimeError(e);
    }
    // The screen closes even when the numbering could not be advanced.
    closeScreen();
}

void frm增值税发票打印::Command3_Click() { closeScreen(); }

void frm增值税发票打印::Command6_Click() {
    // The manual export's success only allows finishing; the operator must still enter or locate
    // the number.
    Command2->setEnabled(true);
    plain(QStringLiteral("请输入票据编号"));
}

void frm增值税发票打印::Command7_Click() {
    if (ui::msgBox(QStringLiteral("是否继续尝试打印？"), ui::Buttons::YesNo) == ui::Answer::No) {
        closeScreen();
        return;
    }
    // Going on hides the panel and gives back the export and cancel buttons.
    Picture1->hide();
    setExportButtons(true);
}

void frm增值税发票打印::Command8_Click() {
    if (Text2->text().trimmed().isEmpty()) {
        plain(QStringLiteral("请输入商品编码版本号"));
        return;
    }
    // The text is saved as typed, without trimming; only an all-blank entry is refused.
    const QString error = writeOneLineFile(kVersionFile, Text2->text());
    if (!error.isEmpty())
        plain(error);
}

// Command3 is switched together with the exports, so the screen cannot be cancelled while an
// export is running.
void frm增值税发票打印::setExportButtons(bool enabled) {
    Command1->setEnabled(enabled);
    Command3->setEnabled(enabled);
    Command5->setEnabled(enabled);
}

void frm增值税发票打印::showPanel() {
    Picture1->show();
    // Raising it keeps the panel above the grids, which were created before it.
    Picture1->raise();
}

// The office code is the first space-separated word of MSFlexGrid2Tag, and an empty string when
// the tag holds none.
QString frm增值税发票打印::officeCode() const { return MSFlexGrid2Tag.split(u' ', Qt::SkipEmptyParts).value(0); }

void frm增值税发票打印::closeScreen() {
    // The flag must be set before close(), because closeEvent accepts only while it is true.
    closing_ = true;
    close();
}

void frm增值税发票打印::closeEvent(QCloseEvent* event) {
    // Alt+F4 and the window manager's close do nothing: the screen is left through its buttons.
    if (closing_)
        event->accept();
    else
        event->ignore();
}
