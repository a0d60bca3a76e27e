/*
 * Plays the operator as the installed ui::Host. Each message is recorded and answered from a queue
 * of expectations. Modal screens run registered handlers, and file, folder and printer dialogs
 * take their answers from queues of their own. Anything that arrives with nothing queued for it is
 * recorded as unexpected rather than failing at once, so report() can list every surprise
 * together.
 */
#include "support/scripted_host.h"

#include <QWidget>

namespace testsupport {

ScriptedHost::ScriptedHost() { ui::setHost(this); }
// Clears the host whatever is installed, so with two live instances the first one destroyed leaves
// none.
ScriptedHost::~ScriptedHost() { ui::setHost(nullptr); }

ScriptedHost& ScriptedHost::expect(const QString& text, ui::Answer answer) {
    expected_.push_back({false, text, answer});
    return *this;
}

ScriptedHost& ScriptedHost::expectAny(ui::Answer answer) {
    expected_.push_back({true, {}, answer});
    return *this;
}

void ScriptedHost::onModal(const QString& className, ModalHandler handler) { handlers_[className] = std::move(handler); }

QStringList ScriptedHost::texts() const {
    QStringList t;
    for (const ui::Message& m : messages_)
        t << m.text;
    return t;
}

QString ScriptedHost::report() const {
    QStringList lines;
    for (const QString& u : unexpected_)
        lines << QStringLiteral("unexpected: ") + u;
    for (const Expected& e : expected_)
        lines << QStringLiteral("never shown: ") + (e.anyText ? QStringLiteral("<any>") : e.text);
    lines << QStringLiteral("messages shown: ") + texts().join(QStringLiteral(" | "));
    return lines.join(u'\n');
}

// Modal handlers and the queued file names, folders and printer set-ups are kept.
void ScriptedHost::reset() {
    expected_.clear();
    messages_.clear();
    unexpected_.clear();
    modals_.clear();
}

ui::Answer ScriptedHost::message(const ui::Message& m) {
    messages_.push_back(m);
    if (expected_.empty()) {
        unexpected_ << m.text;
        // An unexpected yes/no question gets No and anything else gets Ok.
        return m.buttons == ui::Buttons::YesNo || m.buttons == ui::Buttons::YesNoCancel ? ui::Answer::No
                                                                                          : ui::Answer::Ok;
    }
    const Expected e = expected_.front();
    expected_.pop_front();
    // A wrong text still consumes the expectation and gets its answer, so one mismatch does not
    // shift the rest of the script.
    if (!e.anyText && e.text != m.text)
        unexpected_ << QStringLiteral("%1 (expected %2)").arg(m.text, e.text);
    return e.answer;
}

void ScriptedHost::runModal(QWidget& screen) {
    QString cls = QString::fromLatin1(screen.metaObject()->className());
    // Drops the namespace, so a class named a::b::Payers is looked up as Payers.
    if (const int sep = cls.lastIndexOf(QStringLiteral("::")); sep >= 0)
        cls = cls.mid(sep + 2);
    modals_ << cls;
    auto it = handlers_.find(cls);
    if (it == handlers_.end())
        it = handlers_.find(screen.objectName());
    if (it == handlers_.end()) {
        unexpected_ << QStringLiteral("modal screen ") + cls;
        screen.close();
        return;
    }
    screen.show();
    it.value()(screen);
    // Closes the screen if the handler left it open, so no screen stays visible after runModal.
    if (screen.isVisible())
        screen.close();
}

QString ScriptedHost::saveFileName(const QString& caption, const QString&, const QString&) {
    if (fileNames_.empty()) {
        unexpected_ << QStringLiteral("file dialog ") + caption;
        return {};
    }
    QString f = fileNames_.front();
    fileNames_.pop_front();
    return f;
}

QString ScriptedHost::folder(const QString& caption, const QString&) {
    if (folders_.empty()) {
        unexpected_ << QStringLiteral("folder dialog ") + caption;
        return {};
    }
    QString f = folders_.front();
    folders_.pop_front();
    return f;
}

bool ScriptedHost::setupPrinter(QPrinter& printer) {
    if (printerSetups_.empty()) {
        unexpected_ << QStringLiteral("printer set-up");
        return false;
    }
    // The set-up is moved out before pop_front, because pop_front destroys the queued element.
    const auto setup = std::move(printerSetups_.front());
    printerSetups_.pop_front();
    return setup(printer);
}

} // namespace testsupport
