// One printing screen's program in the own-number race of tst_own_number_race: opens the database file
// given and, as many times as asked, gives a receipt of a self-numbering layout (type code ZD) the
// layout's next own number, the payer field carrying the racer's name. Each outcome is one line on
// standard output:
//   NUMBER <receipt no> <row ID>     the number created
//   EMPTY                            no number given (the numbers used up)
//   FAILED <text>                    anything else (a lock not waited for, above all)
// It says READY once connected and starts at the first line on standard input.
// Usage: own_number_racer <database file> <name> <rounds>

#include "data/login_context.h"
#include "data/sql.h"
#include "layout_print/receipt_recording.h"
#include "support/racers.h"
#include "support/scripted_host.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

using testsupport::say;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: own_number_racer <database file> <name> <rounds>" << Qt::endl;
        return 2;
    }
    testsupport::ScriptedHost host;  // nothing here waits for an operator
    if (!testsupport::waitForStart(args[1]))
        return 1;
    const QString name = args[2];
    data::login().CurrentDeptCode = name;
    data::login().CurrentUserName = name;

    layout_print::LoadedLayout layout;
    layout.LayoutTypeCode = QStringLiteral("ZD");
    layout.array(layout_print::BoxArray::Text1).push_back({QStringLiteral("付款人"), name});
    for (int round = 0, rounds = args[3].toInt(); round < rounds; ++round) {
        layout_print::PrintingState state;
        state.receipt.Amount = core::Money::fromUnits(round + 1);
        state.receipt.PaymentMethodName = QStringLiteral("现金");
        state.receipt.IssueDate = QStringLiteral("2024/3/5");
        try {
            const QString id = layout_print::获取编号(layout, state);
            say(id.isEmpty() ? QStringLiteral("EMPTY") : QStringLiteral("NUMBER %1 %2").arg(state.SelectedReceiptNo, id));
        } catch (const data::DbError& e) {
            say(QStringLiteral("FAILED %1").arg(e.text()));
        }
        // A screen prints between two numbers. Without a pause the one that holds the lock takes it
        // again at once while the other sleeps in its busy wait, and the two would never alternate.
        QThread::msleep(5);
    }
    if (!host.clean())
        say(QStringLiteral("FAILED %1").arg(host.report()));
    return 0;
}
