#include "ui/text_fit.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace ui {
namespace {

// The name of the object that fits a control, so that a control gets only one.
const QString kFitName = QStringLiteral("ui::TextFit");

// A control may grow to two pixels inside its container's border.
constexpr int kEdgeGap = 2;

// How far the control may grow from its own rectangle, rightwards (Qt::Horizontal) or downwards: up to
// the nearest visible control that lies wholly beyond it within its rows (or columns), or the container's
// edge. Controls it already overlaps (a panel behind it) do not count.
int room(const QWidget& w, const QRect& own, Qt::Orientation towards) {
    const bool right = towards == Qt::Horizontal;
    // Positions along the growth and across it, so that one walk serves both directions.
    const auto near = [right](const QRect& r) { return right ? r.left() : r.top(); };
    const auto far = [right](const QRect& r) { return right ? r.right() : r.bottom(); };
    const auto crossNear = [right](const QRect& r) { return right ? r.top() : r.left(); };
    const auto crossFar = [right](const QRect& r) { return right ? r.bottom() : r.right(); };
    const QWidget* parent = w.parentWidget();
    int edge = far(parent->contentsRect()) + 1 - kEdgeGap;
    for (const QObject* o : parent->children()) {
        const auto* s = qobject_cast<const QWidget*>(o);
        if (!s || s == &w || s->isWindow() || s->isHidden())
            continue;
        const QRect g = s->geometry();
        if (g.intersects(own) || near(g) < far(own) || crossFar(g) < crossNear(own) || crossNear(g) > crossFar(own))
            continue;
        edge = std::min(edge, near(g) - kEdgeGap);
    }
    return right ? std::max(own.width(), edge - own.left()) : std::max(own.height(), edge - own.top());
}

// The width a text box needs to show this text whole, with its frame and margins.
int boxWidthFor(const QLineEdit& box, const QString& text) {
    const QFontMetrics fm = box.fontMetrics();
    const QMargins tm = box.textMargins(), cm = box.contentsMargins();
    // Two pixels of margin on each side inside the frame, and the caret.
    const int w = fm.horizontalAdvance(text) + 2 * 2 + 1 + tm.left() + tm.right() + cm.left() + cm.right();
    QStyleOptionFrame opt;
    opt.initFrom(&box);
    opt.lineWidth = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    return box.style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(w, fm.height()), &box).width();
}

// Keeps one control's whole text in view, between its own size (as its screen last placed it) and the
// room around it.
class TextFit : public QObject {
public:
    explicit TextFit(QWidget& control) : QObject(&control), control_(control) {
        setObjectName(kFitName);
        control.installEventFilter(this);
        if (QWidget* parent = control.parentWidget())
            parent->installEventFilter(this);
    }

    void fit() {
        // Inside a layout the layout decides the size.
        if (!control_.parentWidget() || control_.parentWidget()->layout() || fitting_)
            return;
        fitting_ = true;
        // A place other than the one last fitted is the screen's own: the size to return to.
        if (control_.geometry() != fitted_)
            own_ = control_.geometry();
        QRect r = own_;
        if (auto* label = qobject_cast<QLabel*>(&control_))
            r = labelRect(*label);
        else if (auto* box = qobject_cast<QLineEdit*>(&control_))
            r = boxRect(*box);
        if (r != control_.geometry())
            control_.setGeometry(r);
        fitted_ = r;
        fitting_ = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &control_) {
            if (event->type() == QEvent::Show || event->type() == QEvent::FontChange ||
                event->type() == QEvent::StyleChange)
                fit();
            else if (event->type() == QEvent::ParentChange && control_.parentWidget())
                control_.parentWidget()->installEventFilter(this);
        } else if (event->type() == QEvent::LayoutRequest) {
            // A label's new text asks its container to look at its size again.
            fit();
        }
        return false;
    }

private:
    QRect labelRect(QLabel& label) {
        if (!wrapKnown_) {
            ownWrap_ = label.wordWrap();
            wrapKnown_ = true;
        }
        // The width of the text on one line, measured again only for a new text or font: switching the
        // wrapping asks the container to look again, which must come to rest.
        if (label.text() != measuredText_ || label.font() != measuredFont_) {
            if (label.wordWrap() != ownWrap_)
                label.setWordWrap(ownWrap_);
            measuredWidth_ = label.sizeHint().width();
            measuredText_ = label.text();
            measuredFont_ = label.font();
        }
        QRect r = own_;
        bool wrap = ownWrap_;
        if (!ownWrap_ && !label.text().isEmpty() && measuredWidth_ > own_.width()) {
            r.setWidth(std::min(measuredWidth_, room(label, own_, Qt::Horizontal)));
            wrap = r.width() < measuredWidth_;
        }
        if (label.wordWrap() != wrap)
            label.setWordWrap(wrap);
        if (wrap && !ownWrap_) {
            const int high = label.heightForWidth(r.width());
            if (high > r.height())
                r.setHeight(std::min(high, room(label, r, Qt::Vertical)));
        }
        return r;
    }

    QRect boxRect(QLineEdit& box) {
        QRect r = own_;
        const int wide = boxWidthFor(box, box.displayText());
        if (wide > own_.width())
            r.setWidth(std::min(wide, room(box, own_, Qt::Horizontal)));
        return r;
    }

    QWidget& control_;
    QRect own_;
    QRect fitted_;
    bool fitting_ = false;
    bool wrapKnown_ = false;
    bool ownWrap_ = false;
    QString measuredText_;
    QFont measuredFont_;
    int measuredWidth_ = 0;
};

} // namespace

void fitText(QLabel& label) {
    if (!label.findChild<QObject*>(kFitName, Qt::FindDirectChildrenOnly))
        new TextFit(label);
}

void fitText(QLineEdit& box) {
    if (box.findChild<QObject*>(kFitName, Qt::FindDirectChildrenOnly))
        return;
    auto* f = new TextFit(box);
    QObject::connect(&box, &QLineEdit::textChanged, f, [f, &box] {
        // The operator's typing leaves the box as it is.
        if (box.isModified())
            return;
        f->fit();
        // A text the program puts in that is still too wide is shown from its start.
        if (!box.hasFocus() && boxWidthFor(box, box.displayText()) > box.width())
            box.setCursorPosition(0);
    });
}

} // namespace ui
