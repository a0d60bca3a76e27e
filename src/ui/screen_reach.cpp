#include "ui/screen_reach.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace ui {
namespace {

// A control the operator works with as one piece; only plain containers (panels, frames, tab pages) are
// looked into.
bool isControl(const QWidget& w) {
    return qobject_cast<const QAbstractScrollArea*>(&w) || qobject_cast<const QAbstractButton*>(&w) ||
           qobject_cast<const QAbstractSpinBox*>(&w) || qobject_cast<const QComboBox*>(&w) ||
           qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QLabel*>(&w) ||
           qobject_cast<const QStatusBar*>(&w) || qobject_cast<const QTabBar*>(&w) ||
           qobject_cast<const QProgressBar*>(&w) || qobject_cast<const QAbstractSlider*>(&w);
}

// A control that loses no more than its frame's pixels at an edge is still whole to the operator; the
// resize rules, made in twips, leave a grid's frame a pixel under its tab page's border.
constexpr int kFrameSlack = 3;

int cut(int beyond) { return beyond > kFrameSlack ? beyond : 0; }

void measure(const QWidget& screen, const QWidget& container, const QRect& shown, QMargins& over) {
    for (QObject* o : container.children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden() || w->width() <= 0 || w->height() <= 0)
            continue;
        const QRect r(w->mapTo(&screen, QPoint(0, 0)), w->size());
        over.setLeft(std::max(over.left(), cut(shown.left() - r.left())));
        over.setTop(std::max(over.top(), cut(shown.top() - r.top())));
        over.setRight(std::max(over.right(), cut(r.right() - shown.right())));
        over.setBottom(std::max(over.bottom(), cut(r.bottom() - shown.bottom())));
        if (!isControl(*w))
            measure(screen, *w, shown.intersected(r), over);
    }
}

// Watches the screen's size and raises the child window's least size as far as its controls need.
class ReachKeeper : public QObject {
public:
    ReachKeeper(QMdiSubWindow& sub, QSize designSize) : QObject(&sub), sub_(&sub), design_(designSize) {
        if (QWidget* screen = sub.widget())
            screen->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // The screen places its controls in its own resize handler, after this filter: look once it has.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && !pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                check();
            });
        }
        return false;
    }

private:
    void check() {
        QWidget* screen = sub_ ? sub_->widget() : nullptr;
        if (!screen || !screen->isVisible())
            return;
        const QMargins over = controlsOverflow(*screen);
        // The window's frame and title bar come on top of the screen; a maximised one may have none.
        const QSize frame = sub_->size() - screen->size();
        const QSize most = design_ + frame;
        const int wider = over.left() + over.right(), higher = over.top() + over.bottom();
        const QSize needed(wider > 0 ? std::min(most.width(), sub_->width() + wider) : 0,
                           higher > 0 ? std::min(most.height(), sub_->height() + higher) : 0);
        const QSize least = sub_->minimumSize().expandedTo(needed);
        // Growing only, and never past the design: a control that a wider window would not bring in
        // stops the growth there.
        if (least != sub_->minimumSize())
            sub_->setMinimumSize(least);
    }

    QPointer<QMdiSubWindow> sub_;
    QSize design_;
    bool pending_ = false;
};

} // namespace

QMargins controlsOverflow(const QWidget& screen) {
    QMargins over;
    measure(screen, screen, screen.rect(), over);
    return over;
}

void keepControlsInReach(QMdiSubWindow& sub, QSize designSize) { new ReachKeeper(sub, designSize); }

} // namespace ui
