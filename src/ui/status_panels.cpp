/*
 * Builds a status bar of numbered labels and lets callers address them from 1, with valid()
 * turning any other number into a no-op or an empty reply. The three width setters each end in
 * setStretch, which keeps stretches_ equal to the stretch the bar was given for every label.
 * kinds_ marks the date and time panels. A single one-second timer, idle until the first of them
 * is set, rewrites every marked panel through refreshClock.
 */
#include "ui/status_panels.h"

#include "core/clock.h"
#include "ui/busy.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace ui {

StatusPanels::StatusPanels(int count, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    // Every panel starts as a text panel of stretch 0, matching the stretch it is added with;
    // setStretch compares against stretches_ to decide whether the bar must take the panel again.
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(2, 0, 2, 0);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        addWidget(label, 0);
        panels_.append(label);
        kinds_.append(Kind::Text);
        stretches_.append(0);
    }
    // One timer serves every date and time panel; setDatePanel and setTimePanel start it, and
    // nothing here stops it.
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
    setStretch(i, 0);
}

void StatusPanels::setPanelAutoSize(int i) {
    if (!valid(i))
        return;
    QLabel* p = panels_[i - 1];
    // Clearing the minimum and lifting the maximum undoes both a fixed width (setFixedWidth sets
    // both) and a spring's minimum, so the label goes back to its text's width.
    p->setMinimumWidth(0);
    p->setMaximumWidth(QWIDGETSIZE_MAX);
    setStretch(i, 0);
}

void StatusPanels::setPanelSpring(int i, int minTwips) {
    if (!valid(i))
        return;
    QLabel* p = panels_[i - 1];
    p->setMaximumWidth(QWIDGETSIZE_MAX);
    p->setMinimumWidth(twips(minTwips));
    setStretch(i, 1);
}

void StatusPanels::setStretch(int i, int stretch) {
    QLabel* p = panels_[i - 1];
    if (stretches_[i - 1] != stretch) {
        // The bar takes a widget's stretch only as the widget is added: the panel is taken out and put back
        // at its place. QStatusBar::removeWidget of some Qt 6 releases (6.4 among them) hides the widget
        // that follows the one taken out instead of that one, so every other panel is left showing or
        // hidden as it was.
        QVector<bool> hidden;
        for (const QLabel* q : panels_)
            hidden.append(q->isHidden());
        // For example, making panel 2 the spring removes its label and inserts it again at index 1
        // with stretch 1, so the panels keep their left-to-right order.
        removeWidget(p);
        insertWidget(i - 1, p, stretch);
        stretches_[i - 1] = stretch;
        for (int k = 0; k < panels_.size(); ++k)
            if (panels_[k] != p && panels_[k]->isHidden() != hidden[k])
                panels_[k]->setHidden(hidden[k]);
    }
    // Runs on every call, even when the stretch is unchanged, so a hidden panel that is given a
    // width is shown again.
    p->show();
}

void StatusPanels::setDatePanel(int i) {
    if (!valid(i))
        return;
    kinds_[i - 1] = Kind::Date;
    // Fills the panel at once instead of a second later.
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
    // The time is read once for all panels, so a date panel and a time panel always show the same
    // moment.
    const QDateTime now = core::now();
    for (int k = 0; k < panels_.size(); ++k) {
        if (kinds_[k] == Kind::Date)
            panels_[k]->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
        else if (kinds_[k] == Kind::Time)
            panels_[k]->setText(now.toString(QStringLiteral("hh:mm:ss")));
    }
}

} // namespace ui
