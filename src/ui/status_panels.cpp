#include "ui/status_panels.h"

#include "core/clock.h"
#include "ui/busy.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace ui {

StatusPanels::StatusPanels(int count, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(2, 0, 2, 0);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        addWidget(label, 0);
        panels_.append(label);
        kinds_.append(Kind::Text);
    }
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &StatusPanels::refreshClock);
}

void StatusPanels::setPanelText(int i, const QString& text) {
    if (valid(i))
        panels_[i - 1]->setText(text);
}

QString StatusPanels::panelText(int i) const { return valid(i) ? panels_[i - 1]->text() : QString(); }

QLabel* StatusPanels::panel(int i) const { return valid(i) ? panels_[i - 1] : nullptr; }

void StatusPanels::setPanelWidth(int i, int twipsWidth) {
    if (!valid(i))
        return;
    QLabel* p = panels_[i - 1];
    p->setMinimumWidth(0);
    p->setFixedWidth(twips(twipsWidth));
    removeWidget(p);
    insertWidget(i - 1, p, 0);
    p->show();
}

void StatusPanels::setPanelAutoSize(int i) {
    if (!valid(i))
        return;
    QLabel* p = panels_[i - 1];
    p->setMinimumWidth(0);
    p->setMaximumWidth(QWIDGETSIZE_MAX);
    removeWidget(p);
    insertWidget(i - 1, p, 0);
    p->show();
}

void StatusPanels::setPanelSpring(int i, int minTwips) {
    if (!valid(i))
        return;
    QLabel* p = panels_[i - 1];
    p->setMaximumWidth(QWIDGETSIZE_MAX);
    p->setMinimumWidth(twips(minTwips));
    removeWidget(p);
    insertWidget(i - 1, p, 1);
    p->show();
}

void StatusPanels::setDatePanel(int i) {
    if (!valid(i))
        return;
    kinds_[i - 1] = Kind::Date;
    refreshClock();
    clock_->start();
}

void StatusPanels::setTimePanel(int i) {
    if (!valid(i))
        return;
    kinds_[i - 1] = Kind::Time;
    refreshClock();
    clock_->start();
}

void StatusPanels::refreshClock() {
    const QDateTime now = core::now();
    for (int k = 0; k < panels_.size(); ++k) {
        if (kinds_[k] == Kind::Date)
            panels_[k]->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
        else if (kinds_[k] == Kind::Time)
            panels_[k]->setText(now.toString(QStringLiteral("hh:mm:ss")));
    }
}

} // namespace ui
