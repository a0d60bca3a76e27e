// The invoicing screen's printer set-up and its print-margin panel: the margins stored in the
// department's key rows go to the tax-control server before every issue.

#include "invoicing/invoicing_screen.h"

#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_queries.h"
#include "invoicing/tax_messages.h"
#include "ui/host.h"
#include "ui/print_page.h"

#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>

#ifdef Q_OS_WIN
#include <windows.h>
#include <winspool.h>
#endif

#include <optional>

namespace {

const QString kTitle = QStringLiteral("系统提示");

void inform(const QString& text) { ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, kTitle); }

void runtimeError(int number, const QString& description) {
    inform(invoicing::RunTimeErrorText(number, description));
}

// A margin as the server takes it: blank (stored as null), or a whole number with an optional sign that
// fits 16 bits. nullopt for anything else.
std::optional<QVariant> marginEntry(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant(QMetaType::fromType<int>());
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < -32768 || v > 32767)
        return std::nullopt;
    return QVariant(static_cast<int>(v));
}

} // namespace

// Cancelling the dialog keeps the printer chosen earlier, so GetDeviceName still reports it.
void frm百旺增值税发票打印::Command4_Click() {
    QPrinter printer;
    if (!ui::host().setupPrinter(printer)) {
        inform(QStringLiteral("取消打印机设置!"));
        return;
    }
    // Kept so that GetDeviceName can report it; the margin panel shows that name in Text2 and
    // Command6 saves it.
    chosenPrinter_ = ui::printerName(printer);
#ifdef Q_OS_WIN
    // The print set-up makes the chosen printer the default one, as it always has on this platform.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        SetDefaultPrinterW(reinterpret_cast<LPCWSTR>(printer.printerName().utf16()));
#endif
}

QString frm百旺增值税发票打印::GetDeviceName() const {
    // With no printer chosen on this screen, the system default printer's name is used. It is
    // trimmed so stray blanks never reach the saved settings.
    const QString name = chosenPrinter_.isEmpty() ? QPrinterInfo::defaultPrinterName() : chosenPrinter_;
    return name.trimmed();
}

void frm百旺增值税发票打印::Command5_Click() {
    // The fields are cleared before the read, so a failed or empty read leaves no values from an
    // earlier opening of the panel.
    Text2->clear();
    Text2->setReadOnly(true);
    for (QLineEdit* t : {Text3[0], Text3[1], Text4[0], Text4[1]})
        t->clear();
    // Centres the panel on the form, clamped to 0 so a panel larger than the form sits at the
    // edge. Example: form 800 wide, panel 300 wide gives x = 250.
    Picture3->move(std::max(0, (width() - Picture3->width()) / 2), std::max(0, (height() - Picture3->height()) / 2));
    Picture3->show();
    Picture3->raise();
    // Picture1 stays disabled until Command7 closes the panel.
    Picture1->setEnabled(false);
    Text2->setText(GetDeviceName());
    std::optional<invoicing::DeptKeyPrintRow> row;
    try {
        row = invoicing::ReadDeptKeyPrintSettings(data::login().CurrentDeptCode);
    } catch (const data::DbError& e) {
        // A failed read leaves row empty, so the code below disables saving, just as for a
        // department with no key row.
        runtimeError(e.number(), e.text());
    }
    if (!row) {
        Command6->setEnabled(false);
        return;
    }
    Text4[0]->setText(row->deptName);
    Text4[1]->setText(row->location);
    // A null margin shows as an empty field, and marginEntry turns an empty field back into a null
    // when saving.
    Text3[0]->setText(row->top.isNull() ? QString() : row->top.toString());
    Text3[1]->setText(row->left.isNull() ? QString() : row->left.toString());
    Command6->setEnabled(true);
}

void frm百旺增值税发票打印::Command6_Click() {
    // Top is checked before left, so when both are wrong the focus goes to the top field.
    const std::optional<QVariant> top = marginEntry(Text3[0]->text());
    if (!top) {
        inform(QStringLiteral("必须输入数字！"));
        Text3[0]->setFocus();
        return;
    }
    const std::optional<QVariant> left = marginEntry(Text3[1]->text());
    if (!left) {
        inform(QStringLiteral("必须输入数字！"));
        Text3[1]->setFocus();
        return;
    }
    try {
        // The printer name from Text2 is saved with both margins; a blank margin is saved as a
        // typed null int.
        invoicing::SaveDeptPrintSettings(data::login().CurrentDeptCode, Text2->text(), *top, *left);
    } catch (const data::DbError& e) {
        runtimeError(e.number(), e.text());
        return;
    }
    inform(QStringLiteral("打印页边距设置已保存！"));
}

void frm百旺增值税发票打印::Command7_Click() {
    // Closing only hides the panel; Command5 clears and refills it the next time it opens.
    Picture3->hide();
    Picture1->setEnabled(true);
}
