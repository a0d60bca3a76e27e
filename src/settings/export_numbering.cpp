/*
 * A panel for one management office's export-file numbering: a prefix ("编号字") and a starting
 * serial. open records the office code and then loads the stored values, so it must run before the
 * panel is used. Each edit of either box rebuilds the preview note and resizes the panel. 确定
 * validates and stores the values through SaveNumbering, and hides the panel only when that
 * succeeds.
 */
#include "settings/export_numbering.h"

#include "data/sql.h"
#include "settings/management_offices.h"
#include "ui/busy.h"
#include "ui/controls.h"
#include "ui/host.h"
#include "ui/key_press_hook.h"
#include "ui/screen_routines.h"
#include "ui/vb_color.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace settings {

using ui::twips;

namespace {

bool allDigits(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return digits.match(text).hasMatch();
}

} // namespace

// A digit-only serial is left-padded to 8 places and longer ones are kept whole: prefix "888" and
// serial "1" give "888" + "00000001". A serial with other characters is appended as typed, and an
// empty one is left out.
QString NumberingPreview(const QString& prefixText, const QString& serialText) {
    QString text = QStringLiteral("【说明】导出文件的编号将从");
    text += prefixText;
    if (!serialText.isEmpty())
        text += allDigits(serialText) ? serialText.rightJustified(8, u'0') : serialText;
    return text + QStringLiteral("开始");
}

// Returns an empty string when the values were stored, and otherwise the message to show. The
// checks run in order: empty boxes, prefix form, serial form and limit, then the store's own
// outcome.
QString SaveNumbering(const QString& officeCode, const QString& prefixText, const QString& serialText) {
    if (prefixText.isEmpty() || serialText.isEmpty())
        return QStringLiteral("编号字和起始编号不能为空");
    // The key filter keeps typing to digits without a leading 0, but a paste or a deleted first digit
    // gets past it; and the interface-file invoicing holds both in 32-bit whole numbers.
    static const QRegularExpression prefixForm(QStringLiteral("^[1-9]\\d{0,2}$"));
    // The prefix is 1 to 3 digits with no leading 0, so 1 to 999; "012" fails here.
    if (!prefixForm.match(prefixText).hasMatch())
        return QStringLiteral("编号字必须是1到3位数字，且第一位不能为0");
    static const QRegularExpression serialForm(QStringLiteral("^[1-9]\\d{0,9}$"));
    // At most 10 digits always fits in a long long, so the comparison with kLargestStartNo is
    // exact before anything is stored.
    if (!serialForm.match(serialText).hasMatch() || serialText.toLongLong() > kLargestStartNo)
        return QStringLiteral("起始编号必须是不以0开头的数字，且不能大于%1").arg(kLargestStartNo);
    const NumberingStore store = storeNumbering(officeCode, prefixText.toLongLong(), serialText.toLongLong());
    switch (store.outcome) {
    case NumberingStore::Stored:
        return {};
    case NumberingStore::PrefixTaken:
        return QStringLiteral("[%1]已经被其他项目使用，请设置另外的编号字").arg(prefixText);
    case NumberingStore::StartTooLow:
        return QStringLiteral("起始编号必须大于等于%1").arg(store.least);
    case NumberingStore::OfficeMissing:
        // OfficeMissing, and any outcome not listed above, falls through to the not-found message
        // after the switch.
        break;
    }
    return QStringLiteral("未找到管理处“%1”，编号设置未能保存").arg(officeCode);
}

ExportNumberingPanel::ExportNumberingPanel(QWidget* screen) : QFrame(screen) {
    setObjectName(QStringLiteral("Picture4"));
    ui::floatingPanel(*this);
    resize(twips(4155), twips(2115));

    Label1[8] = ui::makeControl<QLabel>(this, QStringLiteral("Label1(8)"), QStringLiteral("接口文件编号设置"), 120, 90,
                                        3000, 300);
    QFont bold = Label1[8]->font();
    bold.setBold(true);
    Label1[8]->setFont(bold);
    Image4 = ui::closePicture(this, QStringLiteral("Image4"), 3780);
    Label1[9] =
        ui::makeControl<QLabel>(this, QStringLiteral("Label1(9)"), QStringLiteral("编号字"), 120, 510, 900, 300);
    Text5[0] = ui::makeControlAt<QLineEdit>(this, QStringLiteral("Text5(0)"), 1020, 465, 900, 330);
    Text5[0]->setMaxLength(3);
    Label1[12] = ui::makeControl<QLabel>(this, QStringLiteral("Label1(12)"),
                                         QStringLiteral("（数字，最多3位，第一位不能为0）"), 1020, 825, 3060, 270);
    Label1[12]->setStyleSheet(QStringLiteral("color: %1").arg(ui::vbColor(0xFF0000u).name()));
    Label1[10] =
        ui::makeControl<QLabel>(this, QStringLiteral("Label1(10)"), QStringLiteral("起始编号"), 120, 1170, 900, 300);
    Text5[1] = ui::makeControlAt<QLineEdit>(this, QStringLiteral("Text5(1)"), 1020, 1125, 1800, 330);
    Label1[11] =
        ui::makeControl<QLabel>(this, QStringLiteral("Label1(11)"),
                                QStringLiteral("【说明】导出文件的编号将从000000001开始"), 120, 1620, 2800, 300);
    Label1[11]->setStyleSheet(QStringLiteral("color: %1").arg(ui::vbColor(0x0000FFu).name()));
    Command10 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command10"), QStringLiteral("确定"), 2940, 1110, 1080, 390);

    // Both boxes share the change handler; the key hook captures i by value so each box filters
    // keys at its own caret.
    for (int i = 0; i < 2; ++i) {
        connect(Text5[i], &QLineEdit::textChanged, this, [this] { Text5_Change(); });
        new ui::KeyPressHook(*Text5[i], [this, i](QKeyEvent& e) { return Text5_KeyPress(i, ui::keyAscii(e)); });
    }
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Image4, &QToolButton::clicked, this, [this] { Image4_Click(); });
}

void ExportNumberingPanel::open(const QString& officeCode) {
    officeCode_ = officeCode;
    获取编号();
    show();
    raise();
}

// A database error is reported but does not stop the fill: the boxes then get the defaults 888 and
// 1, as they do when the office has no stored values.
void ExportNumberingPanel::获取编号() {
    std::optional<ExportNumbering> n;
    try {
        n = officeNumbering(officeCode_);
    } catch (const data::DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
    }
    const ExportNumbering values = n.value_or(ExportNumbering{});
    Text5[0]->setText(values.NoPrefix ? QString::number(*values.NoPrefix) : QStringLiteral("888"));
    Text5[1]->setText(values.StartNo ? QString::number(*values.StartNo) : QStringLiteral("1"));
    // setText emits no change signal when the text is unchanged, so the preview is refreshed
    // explicitly here.
    Text5_Change();
}

void ExportNumberingPanel::Text5_Change() {
    QLabel* note = Label1[11];
    note->setText(NumberingPreview(Text5[0]->text(), Text5[1]->text()));
    // A long serial makes the note wrap across the panel's width; the panel grows downwards to hold it,
    // with the margin below it that the design gives, and keeps its design height otherwise.
    const int across = contentsRect().right() - 1 - note->x();
    const int high = note->fontMetrics()
                         .boundingRect(QRect(0, 0, std::max(across, 1), 10000), Qt::TextWordWrap, note->text())
                         .height();
    resize(width(), std::max(twips(2115), note->y() + high + twips(2115 - 1920)));
}

// Returning true rejects the key. That covers anything but a digit or backspace (8), and a '0'
// that would land at position 0, either at the caret or at the start of a selection beginning
// there.
bool ExportNumberingPanel::Text5_KeyPress(int index, int keyAscii) {
    if (!((keyAscii >= '0' && keyAscii <= '9') || keyAscii == 8))
        return true;
    const QLineEdit* box = Text5[index];
    const int caret = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    return keyAscii == '0' && caret == 0;
}

// A validation message or a database error leaves the panel open with the operator's values in
// place.
void ExportNumberingPanel::Command10_Click() {
    try {
        if (const QString problem = SaveNumbering(officeCode_, Text5[0]->text(), Text5[1]->text()); !problem.isEmpty()) {
            ui::msgBox(problem);
            return;
        }
    } catch (const data::DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
        return;
    }
    hide();
}

// Closes without saving; the next open reloads the stored values.
void ExportNumberingPanel::Image4_Click() { hide(); }

} // namespace settings
