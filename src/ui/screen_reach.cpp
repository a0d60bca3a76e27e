#include "ui/screen_reach.h"

#include "ui/busy.h"
#include "ui/flex_grid.h"
#include "ui/screen_routines.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

// A list, grid or tree squeezed by its screen's resize rules until it cannot show a line is as good as cut
// off: the height it lacks to show a line (below a grid's header rows).
int lineShortfall(const QWidget& w) {
    const auto* view = qobject_cast<const QAbstractItemView*>(&w);
    if (!view || !view->viewport())
        return 0;
    const int lines = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
    int needed = 0;
    if (const auto* table = qobject_cast<const QTableView*>(view)) {
        // A flexible grid draws its header rows as cells of its own: those and the first line below them.
        const auto* grid = qobject_cast<const FlexGrid*>(view);
        const int wanted = (grid ? grid->FixedRows() : 0) + 1;
        for (int r = 0; r < wanted; ++r)
            needed += r < lines ? table->rowHeight(r) : table->verticalHeader()->defaultSectionSize();
    } else {
        // A header of a tree or list lies outside its viewport.
        needed = lines > 0 ? std::max(view->sizeHintForRow(0), 1) : view->fontMetrics().height();
    }
    return std::max(0, needed - view->viewport()->height());
}

void measure(const QWidget& screen, const QWidget& container, const QRect& shown, QMargins& over) {
    for (QObject* o : container.children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden() || w->width() <= 0 || w->height() <= 0)
            continue;
        const QRect r(w->mapTo(&screen, QPoint(0, 0)), w->size());
        over.setLeft(std::max(over.left(), cut(shown.left() - r.left())));
        over.setTop(std::max(over.top(), cut(shown.top() - r.top())));
        over.setRight(std::max(over.right(), cut(r.right() - shown.right())));
        over.setBottom(std::max({over.bottom(), cut(r.bottom() - shown.bottom()), lineShortfall(*w)}));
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
        // The least size holds for the state it was found in: a screen put back to its normal size behind
        // another one (the area keeps one screen maximised) needs room for a frame and a title bar, which
        // a maximised one does not. Found anew at each change, so that a screen maximised again fills
        // the area as one opened afresh does.
        connect(&sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates before, Qt::WindowStates now) {
                    if ((before ^ now) & Qt::WindowMaximized)
                        findAgain();
                });
    }

    // Drops the least size found so far and looks again; a maximised window takes the area's size first.
    void findAgain() {
        if (!sub_)
            return;
        sub_->setMinimumSize(0, 0);
        if (sub_->isMaximized())
            if (QMdiArea* area = sub_->mdiArea())
                sub_->resize(area->viewport()->size());
        lookLater();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // The screen places its controls in its own resize handler, after this filter: look once it has.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            lookLater();
        return false;
    }

    // Runs `then` once the least size has been found for the window's present size and state: at once
    // when no look is due, else after the look that leaves the least size as it is. Until then the area's
    // scroll bars may not yet reach as far as the window will.
    void whenSettled(std::function<void()> then) {
        if (!pending_)
            then();
        else
            settled_.push_back(std::move(then));
    }

private:
    void lookLater() {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            check();
            // A least size raised resizes the window and so brings another look; the one after it settles.
            if (!pending_)
                for (const std::function<void()>& then : std::exchange(settled_, {}))
                    then();
        });
    }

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
    std::vector<std::function<void()>> settled_;
};

// The caption of a field: the label just left of it on its row, else the label just above it, among the
// controls of its panel; nullptr when it has none.
const QLabel* captionOf(const QWidget& field) {
    const QWidget* panel = field.parentWidget();
    if (!panel)
        return nullptr;
    // Captions are placed a pixel or two from their fields; a label farther off belongs to something else.
    const int gap = twips(150);
    const QRect f = field.geometry();
    const QLabel* above = nullptr;
    for (QObject* o : panel->children()) {
        const auto* label = qobject_cast<const QLabel*>(o);
        if (!label || label->isHidden() || label->text().isEmpty())
            continue;
        const QRect r = label->geometry();
        if (r.top() <= f.bottom() && r.bottom() >= f.top() && r.right() < f.left() && f.left() - r.right() <= gap)
            return label;
        if (r.left() <= f.right() && r.right() >= f.left() && r.bottom() < f.top() && f.top() - r.bottom() <= gap)
            above = label;
    }
    return above;
}

// A view stopped this close to the screen's edge would show a sliver of its margin and cut the frames and
// captions along that edge for nothing.
constexpr int kEdgeSnap = twips(300);

// How far from the screen's edge a view that brings a control in goes on to that edge: a control the
// focus moves to is brought in as it is, a view just short of an edge aside; a frame a screen starts over
// from is shown with as much of the screen above and left of it as one view holds with it, so from the
// screen's top or left edge wherever that lies within a view of it.
enum class EdgeReach { Snap, View };

// Scrolls the area as little as brings the control into view with its caption; a control larger than the
// view is brought in from its left or top edge, and left alone along an edge where part of it is already
// in view. A view that would stop short of the screen's edge, by no more than the reach, goes all the way
// to it, the control still in view.
void scrollIntoView(QMdiArea& area, const QWidget& control, EdgeReach reach = EdgeReach::Snap) {
    QWidget* view = area.viewport();
    if (!view->isAncestorOf(&control) || !control.isVisible())
        return;
    QRect r(control.mapTo(view, QPoint(0, 0)), control.size());
    if (const QLabel* caption = captionOf(control))
        r |= QRect(caption->mapTo(view, QPoint(0, 0)), caption->size());
    const QRect shown = view->rect();
    const auto scroll = [reach](QScrollBar* bar, int near, int far, int shownNear, int shownFar) {
        int by = 0;
        if (far - near > shownFar - shownNear)
            by = near < shownFar && far > shownNear ? 0 : near - shownNear;
        else if (far > shownFar)
            by = far - shownFar;
        else if (near < shownNear)
            by = near - shownNear;
        if (!by && reach == EdgeReach::Snap)
            return;
        const int snap = reach == EdgeReach::Snap ? kEdgeSnap : shownFar - shownNear;
        int to = bar->value() + by;
        near -= by;
        far -= by;
        if (to - bar->minimum() <= snap && far + (to - bar->minimum()) <= shownFar)
            to = bar->minimum();
        else if (reach == EdgeReach::Snap && bar->maximum() - to <= kEdgeSnap &&
                 near - (bar->maximum() - to) >= shownNear)
            to = bar->maximum();
        bar->setValue(to);
    };
    scroll(area.horizontalScrollBar(), r.left(), r.right(), shown.left(), shown.right());
    scroll(area.verticalScrollBar(), r.top(), r.bottom(), shown.top(), shown.bottom());
}

// What the operator left on a screen when another one came to the front: the control with the focus and
// how far the area was scrolled. Kept with the screen's window from the first sign that it is leaving the
// front until it is in front again.
class Place : public QObject {
public:
    Place(QMdiSubWindow& sub, QWidget* focus, QPoint scrolled) : QObject(&sub), focus(focus), scrolled(scrolled) {}
    const QPointer<QWidget> focus;
    const QPoint scrolled;
};

// The helper of that kind kept with the child window, nullptr when it has none.
template <class Kept> Kept* keptWith(const QMdiSubWindow& sub) {
    for (QObject* o : sub.children())
        if (auto* kept = dynamic_cast<Kept*>(o))
            return kept;
    return nullptr;
}

// The watcher behind keepScreensInView.
class ViewKeeper : public QObject {
public:
    explicit ViewKeeper(QMdiArea& area) : QObject(&area), area_(area) {
        area.installEventFilter(this);
        qApp->installEventFilter(this);
        connect(&area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
            if (sub)
                QTimer::singleShot(0, this, [this, s = QPointer<QMdiSubWindow>(sub)] { returnTo(s); });
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            // Seen before the sub-window handles it: a maximised one put back to its normal size hides
            // itself for a moment, and the focus has not yet been moved on to the next control.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && sub->mdiArea() == &area_) {
                const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
                const Qt::WindowStates now = sub->windowState();
                const Qt::WindowStates lost = before & ~now;
                if (lost & (Qt::WindowActive | Qt::WindowMaximized))
                    keepPlace(*sub);
            }
            break;
        case QEvent::FocusIn:
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                // The style marks the focus only in a window whose focus last moved by keyboard.
                w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
                if (area_.viewport()->isAncestorOf(w))
                    follow(w);
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            if (watched == &area_) {
                if (event->type() == QEvent::Resize)
                    later(&ViewKeeper::refit);
            } else if (watched == focused_) {
                later(&ViewKeeper::bringFocusIn);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void follow(QWidget* w) {
        focused_ = w;
        later(&ViewKeeper::bringFocusIn);
    }

    // After the event at hand has run its course: the screen places its controls in its own handlers,
    // and the area its sub-windows in its own.
    void later(void (ViewKeeper::*step)()) {
        QTimer::singleShot(0, this, step);
    }

    void bringFocusIn() {
        if (focused_ && focused_->hasFocus())
            scrollIntoView(area_, *focused_);
    }

    void keepPlace(QMdiSubWindow& sub) {
        if (keptWith<Place>(sub))
            return;
        QWidget* focus = QApplication::focusWidget();
        new Place(sub, sub.isAncestorOf(focus) ? focus : nullptr,
                  QPoint(area_.horizontalScrollBar()->value(), area_.verticalScrollBar()->value()));
    }

    // Once a screen back in front has been activated and laid out again, the operator finds it as it was
    // left: the area's own choice of focus on its way back would be the control after the one left. A
    // screen maximised again finds its least size anew, and the area's scroll bars reach only as far as
    // that: the place is taken up once it has been found, or a view left at the bottom or right edge would
    // come back short of it.
    void returnTo(QMdiSubWindow* sub) {
        if (!sub || area_.activeSubWindow() != sub || !keptWith<Place>(*sub))
            return;
        if (ReachKeeper* reach = keptWith<ReachKeeper>(*sub))
            reach->whenSettled([self = QPointer<ViewKeeper>(this), s = QPointer<QMdiSubWindow>(sub)] {
                if (self)
                    self->takeUpPlace(s);
            });
        else
            takeUpPlace(sub);
    }

    void takeUpPlace(QMdiSubWindow* sub) {
        if (!sub || area_.activeSubWindow() != sub)
            return;
        const std::unique_ptr<Place> place(keptWith<Place>(*sub));
        if (!place)
            return;
        QWidget* focus = place->focus;
        if (focus && sub->isAncestorOf(focus) && focus->isVisible() && focus->isEnabled() &&
            focus->focusPolicy() != Qt::NoFocus && !focus->hasFocus())
            focus->setFocus(Qt::OtherFocusReason);
        area_.horizontalScrollBar()->setValue(place->scrolled.x());
        area_.verticalScrollBar()->setValue(place->scrolled.y());
    }

    void refit() {
        for (QMdiSubWindow* sub : area_.subWindowList())
            if (!sub->isHidden() && !sub->isMaximized() && centredInMdiClient(*sub))
                CenterInMdiClient(*sub);
        bringFocusIn();
    }

    QMdiArea& area_;
    QPointer<QWidget> focused_;
};

} // namespace

QMargins controlsOverflow(const QWidget& screen) {
    QMargins over;
    measure(screen, screen, screen.rect(), over);
    return over;
}

void keepControlsInReach(QMdiSubWindow& sub, QSize designSize) { new ReachKeeper(sub, designSize); }

void keepScreensInView(QMdiArea& area) { new ViewKeeper(area); }

void showFromScreenEdges(const QWidget& frame) {
    for (QWidget* w = frame.parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QMdiArea*>(w)) {
            scrollIntoView(*area, frame, EdgeReach::View);
            return;
        }
}

} // namespace ui
