// One terminal of department D1 in the VAT invoice race of tst_invoice_race: opens the database file given
// and, for each deposit receipt named, refunds it with a penalty of 40.00 invoiced as a VAT invoice on the
// tax-control simulator (TAXSIM_STATE), through the real refund and invoicing screens, as an operator who
// answers Yes to every question, never voids, and leaves the invoicing screen when its command stops. A
// receipt that is no longer open is passed over; one still open after a 票据打印 is tried again, up to
// three times. With "die-in-recording", the program ends inside the first recording of an invoice, as a
// program killed there would. Lines on standard output:
//   DONE <receipt>            the receipt is refunded
//   OPEN <receipt>            still open after the tries
//   MSG <receipt> <text>      every message the operator was shown, line breaks as "|"
// It says READY once connected and starts at the first line on standard input.
// Its receipts are 0001 to <count>: 甲 the odd ones, 乙 the even ones, and both the last one.
// Usage: invoice_racer <database file> <name> [die-in-recording] <count>

#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_screen.h"
#include "platform/settings_store.h"
#include "refund/refund_screen.h"
#include "refund/refund_screen_drive.h"
#include "support/racers.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/keyed_tree.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <unistd.h>

using testsupport::say;

namespace {

QString current;

// The receipt confirmed with a penalty on the refund panel, its penalty to be invoiced as a VAT invoice;
// false when household 7 no longer lists it.
bool prepare(frm押金退款处理& s, const QString& receiptNo) {
    if (!refunddrive::confirmWithPenalty(s, receiptNo))
        return false;
    refunddrive::chooseItem(s, 1, QStringLiteral("XW9"));
    refunddrive::chooseType(s, "T2");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 4) {
        QTextStream(stderr) << "usage: invoice_racer <database file> <name> [die-in-recording] <count>" << Qt::endl;
        return 2;
    }
    QTemporaryDir settings;
    platform::setSettingsRoot(settings.path());
    platform::saveSetting(QStringLiteral("TaxControl"), QStringLiteral("Library"),
                          QStringLiteral(DEP_BINARY_DIR "/tools/libtaxsim.so"));
    data::login().assign({"e1", "张开票", "D1", "一部", "P1", "收费员"});
    refunddrive::GoingOnOperator op;
    op.shown = [](const QString& text) {
        say(QStringLiteral("MSG %1 %2").arg(current, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("|"))));
    };
    ui::setHost(&op);
    if (!testsupport::waitForStart(args[1]))
        return 1;
    QStringList rest = args.mid(3);
    const bool die = rest.value(0) == QStringLiteral("die-in-recording");
    const int count = rest.value(die ? 1 : 0).toInt();
    QStringList receipts;
    for (int n = 1; n < count; ++n)
        if ((n % 2 == 1) == (args[2] == QStringLiteral("甲")))
            receipts << QString::number(n).rightJustified(4, u'0');
    receipts << QString::number(count).rightJustified(4, u'0');
    if (die) {
        data::setStatementHook([](const QString& sql, const QVariantList&) {
            if (sql.startsWith(QStringLiteral("INSERT INTO 票据开票数据")))
                ::_exit(testsupport::kCrashExitCode);
        });
    }
    for (const QString& receipt : receipts) {
        current = receipt;
        bool done = false;
        for (int attempt = 0; attempt < 3 && !done; ++attempt) {
            try {
                frm押金退款处理 s;
                s.show();
                if (!prepare(s, receipt)) {
                    done = true;
                    break;
                }
                s.Command8_Click();
            } catch (const data::DbError& e) {
                say(QStringLiteral("MSG %1 DbError %2").arg(receipt, e.text()));
            }
            done = data::selectFirst(QStringLiteral("SELECT ID FROM 票据 WHERE 入库单编号 = 'B1' AND 票据编号 = ? AND 退款日期 IS NOT NULL"),
                                     {receipt})
                       .has_value();
        }
        say(QStringLiteral("%1 %2").arg(done ? QStringLiteral("DONE") : QStringLiteral("OPEN"), receipt));
    }
    return 0;
}
