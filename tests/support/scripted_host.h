#pragma once

#include "ui/host.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <deque>
#include <functional>

namespace testsupport {

// Stands in for the operator. Messages are recorded and answered from a queue of expectations; a
// message nobody expected, a text that differs from the expected one, or a modal screen without a
// handler is recorded as unexpected, and `clean()` (checked with QVERIFY2(h.clean(), qPrintable(h.report())))
// then fails the test. Installs itself as the host for its lifetime.
class ScriptedHost : public ui::Host {
public:
    ScriptedHost();
    ~ScriptedHost() override;

    // The next message must have this text (exactly) and gets this answer.
    ScriptedHost& expect(const QString& text, ui::Answer answer = ui::Answer::Ok);
    // The next message may have any text.
    ScriptedHost& expectAny(ui::Answer answer = ui::Answer::Ok);
    // Runs for every modal showing of a screen of this class (QMetaObject class name or objectName).
    using ModalHandler = std::function<void(QWidget&)>;
    void onModal(const QString& className, ModalHandler handler);
    void queueFileName(const QString& path) { fileNames_.push_back(path); }
    void queueFolder(const QString& path) { folders_.push_back(path); }
    void queuePrinterSetup(bool accepted) {
        printerSetups_.push_back([accepted](QPrinter&) { return accepted; });
    }
    // The next printer set-up is accepted with the printer as `choose` sets it, as the operator's choice
    // in the dialog would.
    void queuePrinterChoice(std::function<void(QPrinter&)> choose) {
        printerSetups_.push_back([choose = std::move(choose)](QPrinter& p) {
            choose(p);
            return true;
        });
    }

    const QVector<ui::Message>& messages() const { return messages_; }
    QStringList texts() const;
    const ui::Message& last() const { return messages_.back(); }
    QStringList modalScreens() const { return modals_; }

    bool clean() const { return unexpected_.isEmpty() && expected_.empty(); }
    QString report() const;
    void reset();

    ui::Answer message(const ui::Message&) override;
    void runModal(QWidget& screen) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString folder(const QString& caption, const QString& dir) override;
    bool setupPrinter(QPrinter&) override;

private:
    struct Expected {
        bool anyText = false;
        QString text;
        ui::Answer answer = ui::Answer::Ok;
    };
    std::deque<Expected> expected_;
    QVector<ui::Message> messages_;
    QStringList unexpected_;
    QStringList modals_;
    QHash<QString, ModalHandler> handlers_;
    std::deque<QString> fileNames_;
    std::deque<QString> folders_;
    std::deque<std::function<bool(QPrinter&)>> printerSetups_;
};

} // namespace testsupport
