/*
 * Every wait for the operator passes through a replaceable Host. host() returns the one installed
 * by setHost, or one static QtHost when none is installed. QtHost maps the program's Icon, Buttons
 * and Answer values onto QMessageBox and parents its boxes and file dialogs on the active window.
 * A screen that is not a dialog runs modally in a nested event loop, which ends when the screen is
 * hidden. The program title for untitled boxes and Qt's Chinese translation are kept here as well.
 */
#include "ui/host.h"

#include "ui/qt_host.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

namespace ui {
namespace {

Host* g_host = nullptr;

QString& titleStore() {
    // A function-local static exists on its first use, whatever order static objects elsewhere are
    // built in.
    static QString t = QStringLiteral("押金管理");
    return t;
}

// Watches a widget and ends an event loop when it is hidden, which a close the widget accepts and its
// destruction both do. A close request alone is not enough: a screen may refuse it (the invoicing screen
// stays open on Alt+F4), and the caller must go on waiting then.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QWidget& w, QEventLoop& loop) : loop_(loop) { w.installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Hide) {
            // Queued, so a hide that comes before loop.exec() starts still ends the loop: the call
            // waits in the queue until the loop runs.
            QMetaObject::invokeMethod(&loop_, "quit", Qt::QueuedConnection);
        }
        return QObject::eventFilter(o, e);
    }

private:
    QEventLoop& loop_;
};

} // namespace

Host& host() {
    static QtHost qtHost;
    // After setHost(nullptr) this falls back to the static QtHost.
    return g_host ? *g_host : qtHost;
}

void setHost(Host* h) { g_host = h; }

QString programTitle() { return titleStore(); }
void setProgramTitle(const QString& t) { titleStore() = t; }

Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title) {
    return host().message(Message{text, buttons, icon, title});
}

Answer QtHost::message(const Message& m) {
    QMessageBox box(QApplication::activeWindow());
    box.setText(m.text);
    // An empty title means the program's own title.
    box.setWindowTitle(m.title.isEmpty() ? programTitle() : m.title);
    switch (m.icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    switch (m.buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    // Ok, or any result not listed, lands here. In a Yes/No box it counts as No, so closing that
    // box never reads as consent.
    default: return (m.buttons == Buttons::YesNo) ? Answer::No : Answer::Ok;
    }
}

void QtHost::runModal(QWidget& screen) {
    if (auto* dlg = qobject_cast<QDialog*>(&screen)) {
        // A dialog's own exec already blocks until it is done.
        dlg->exec();
        return;
    }
    // A plain widget shown as an application-modal window; wait until it closes.
    QPointer<QWidget> guard(&screen);
    // The screen's modality is changed only while it waits, and is put back afterwards.
    const Qt::WindowModality oldModality = screen.windowModality();
    screen.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // The watcher is declared after the loop, so it is destroyed first and never refers to a loop
    // that is gone.
    CloseWatcher watcher(screen, loop);
    screen.show();
    screen.raise();
    screen.activateWindow();
    loop.exec(QEventLoop::DialogExec);
    // The screen may be deleted while the loop runs; the QPointer is null then, and only a screen
    // that still exists gets its modality back.
    if (guard)
        guard->setWindowModality(oldModality);
}

QString QtHost::saveFileName(const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, dir, filter);
}

QString QtHost::folder(const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, dir);
}

bool QtHost::setupPrinter(QPrinter& printer) {
    QPrintDialog dlg(&printer, QApplication::activeWindow());
    // Cancelling the dialog returns false.
    return dlg.exec() == QDialog::Accepted;
}

void installChineseTranslation() {
    // Static because the installed translator must outlive this call.
    static QTranslator translator;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // If no matching qtbase file is found in Qt's translations folder, nothing is installed and
    // Qt's own texts stay untranslated.
    if (translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"), dir))
        QCoreApplication::installTranslator(&translator);
}

} // namespace ui
