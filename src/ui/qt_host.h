#pragma once

#include "ui/host.h"

namespace ui {

// The host of the running program: Qt's standard dialogs.
class QtHost : public Host {
public:
    Answer message(const Message&) override;
    void runModal(QWidget& screen) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString folder(const QString& caption, const QString& dir) override;
    bool setupPrinter(QPrinter&) override;
};

// Loads Qt's Chinese translation so that standard buttons read 是/否/确定.
void installChineseTranslation();

} // namespace ui
