// One operator's program in the numbering race of tst_settings_race: opens the database file given and,
// as many times as asked, uses the export-numbering panel twice:
//   - on office 01 it raises the start number it was shown (甲 by 1, 乙 by 7) and saves;
//   - on its own office (甲 02, 乙 03) it claims one of three prefixes (100 + round % 3) with start
//     number 1: both keep wanting the same few prefixes, in step or not.
// Each outcome is one line on standard output:
//   RAISED <start number>     the raised start number was stored
//   CLAIMED <prefix>          the prefix was stored for the racer's office
//   REFUSED <message>         the panel refused the save with this message
//   FAILED <text>             anything else (a lock not waited for, above all)
// It says READY once connected and starts at the first line on standard input.
// Usage: numbering_racer <database file> <name> <rounds>

#include "settings/export_numbering.h"
#include "support/racers.h"
#include "support/scripted_host.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextStream>
#include <QThread>

using testsupport::say;

namespace {

// Saves what the panel holds and says how it went; `stored` is the line for a save that went through.
void save(settings::ExportNumberingPanel& panel, testsupport::ScriptedHost& host, const QString& stored) {
    panel.Command10_Click();
    const QString text = host.messages().isEmpty() ? QString() : host.last().text;
    if (panel.isHidden() && host.messages().isEmpty())
        say(stored);
    else if (host.messages().size() == 1 && (text.startsWith(QStringLiteral("起始编号必须大于等于")) ||
                                              text.contains(QStringLiteral("已经被其他项目使用"))))
        say(QStringLiteral("REFUSED %1").arg(text));
    else
        say(QStringLiteral("FAILED %1").arg(host.texts().join(u'|')));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: numbering_racer <database file> <name> <rounds>" << Qt::endl;
        return 2;
    }
    testsupport::ScriptedHost host;  // records what the panel tells the operator
    if (!testsupport::waitForStart(args[1]))
        return 1;
    const bool first = args[2] == QStringLiteral("甲");
    const QString ownOffice = first ? QStringLiteral("02") : QStringLiteral("03");
    QWidget screen;
    settings::ExportNumberingPanel panel(&screen);
    for (int round = 0, rounds = args[3].toInt(); round < rounds; ++round) {
        host.reset();
        panel.open(QStringLiteral("01"));
        const QString raised = QString::number(panel.Text5[1]->text().toLongLong() + (first ? 1 : 7));
        panel.Text5[1]->setText(raised);
        QThread::msleep(1);  // the operator types
        save(panel, host, QStringLiteral("RAISED %1").arg(raised));

        host.reset();
        panel.open(ownOffice);
        const QString prefix = QString::number(100 + round % 3);
        panel.Text5[0]->setText(prefix);
        panel.Text5[1]->setText(QStringLiteral("1"));
        QThread::msleep(1);
        save(panel, host, QStringLiteral("CLAIMED %1").arg(prefix));
    }
    return 0;
}
