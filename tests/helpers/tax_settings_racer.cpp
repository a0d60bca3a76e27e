// One operator's program in the settings race of tst_settings_race: opens the database file given and, as
// many times as asked, opens the invoicing-item settings screen on office 01 东区, enters what the
// operator would and saves:
//   - the empty row of this round's item (code 100 + round) gets a tax-disk code, a name and the racer's
//     rate (甲 6, 乙 9), unless the office has that item set already;
//   - item 11's row gets one more than it showed: 甲 raises the rate, 乙 the tax-disk code.
// Each outcome is one line on standard output:
//   SAVED <round> <what was written to item 11>   the save went through
//   REFUSED <message>                              the save was refused with this message
//   FAILED <text>                                  anything else (a lock not waited for, above all)
// It says READY once connected and starts at the first line on standard input.
// Usage: tax_settings_racer <database file> <name> <rounds>

#include "settings/invoicing_item_screen.h"
#include "support/racers.h"
#include "support/scripted_host.h"
#include "ui/flex_grid.h"

#include <QApplication>
#include <QTextStream>
#include <QThread>

using testsupport::say;
using Col = frm开票项目设置::Column;

namespace {

int rowOf(const ui::FlexGrid& g, const QString& code) {
    for (int r = 1; r < g.Rows(); ++r)
        if (g.TextMatrix(r, Col::cItem).section(u' ', 0, 0) == code)
            return r;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: tax_settings_racer <database file> <name> <rounds>" << Qt::endl;
        return 2;
    }
    testsupport::ScriptedHost host;  // records what the screen tells the operator
    if (!testsupport::waitForStart(args[1]))
        return 1;
    const bool first = args[2] == QStringLiteral("甲");
    for (int round = 0, rounds = args[3].toInt(); round < rounds; ++round) {
        host.reset();
        frm开票项目设置 screen;
        screen.combo1Tag = QStringLiteral("01 东区");
        screen.show();
        ui::FlexGrid& g = *screen.MSFlexGrid1;
        const int own = rowOf(g, QString::number(100 + round)), eleven = rowOf(g, QStringLiteral("11"));
        if (!host.messages().isEmpty() || own == 0 || eleven == 0) {
            say(QStringLiteral("FAILED load: %1").arg(host.texts().join(u'|')));
            continue;
        }
        if (g.TextMatrix(own, Col::cId).isEmpty()) {
            g.setTextMatrix(own, Col::cTaxItemCode, QString::number(500 + round));
            g.setTextMatrix(own, Col::cTaxItemName, QStringLiteral("项目%1").arg(round));
            g.setTextMatrix(own, Col::cTaxRate, first ? QStringLiteral("6") : QStringLiteral("9"));
        }
        const int column = first ? Col::cTaxRate : Col::cTaxItemCode;
        const QString written = QString::number(g.TextMatrix(eleven, column).toDouble() + 1, 'f', 0);
        g.setTextMatrix(eleven, column, written);
        // The operator types for a moment: the other program may load or save meanwhile.
        QThread::msleep(2);
        screen.Command1_Click();
        if (host.messages().isEmpty())
            say(QStringLiteral("SAVED %1 %2").arg(round).arg(written));
        else if (host.messages().size() == 1 && host.last().text.contains(QStringLiteral("本次保存未做任何改动")))
            say(QStringLiteral("REFUSED %1").arg(QString(host.last().text).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        else
            say(QStringLiteral("FAILED %1").arg(host.texts().join(u'|')));
    }
    return 0;
}
