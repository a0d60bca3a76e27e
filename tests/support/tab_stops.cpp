/*
 * Checks how windows show the keyboard focus by comparing grabbed pictures. lookChange measures
 * where and by how much two pictures differ. focusMarkFault grabs one widget without and then with
 * the focus and judges that difference. tabStops walks the window with Tab, recording each widget
 * the focus leaves and whether its look changed when the focus went. blindStops and stopNames then
 * turn those stops into messages.
 */
#include "support/tab_stops.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <cstdlib>

namespace testsupport {
namespace {

QString nameOf(const QWidget &w) {
    // Falls back to the class name when the widget has no object name.
    return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName();
}

// True when the two pictures differ somewhere by more than a faint tint.
bool plainlyDifferent(const QImage &a, const QImage &b) {
    // A size change counts as different on its own; otherwise some channel must differ by 64 or
    // more, a lower bar than focusMarkFault's 128.
    return a.size() != b.size() || lookChange(a, b).strongest >= 64;
}

// A control that does something with the keys the operator types at it (a grid moves its current cell).
bool takesKeys(const QWidget &w) {
    return qobject_cast<const QLineEdit *>(&w) || qobject_cast<const QAbstractItemView *>(&w) ||
           qobject_cast<const QAbstractButton *>(&w) || qobject_cast<const QAbstractSpinBox *>(&w) ||
           qobject_cast<const QComboBox *>(&w) || qobject_cast<const QTabBar *>(&w) ||
           qobject_cast<const QPlainTextEdit *>(&w) || qobject_cast<const QTextEdit *>(&w);
}

} // namespace

LookChange lookChange(const QImage &without, const QImage &with) {
    LookChange change;
    // Only the area the two pictures share is compared, so pixels beyond the smaller picture never
    // count.
    const int height = std::min(without.height(), with.height()), width = std::min(without.width(), with.width());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QColor a = with.pixelColor(x, y), b = without.pixelColor(x, y);
            if (a == b)
                continue;
            // The rectangle starts null, and uniting a null rectangle with a pixel gives that
            // pixel, so `changed` grows into the bounding box of all differing pixels.
            change.changed |= QRect(x, y, 1, 1);
            // Alpha is not compared; for example, (200,10,10) against (100,10,10) gives 100.
            change.strongest = std::max({change.strongest, std::abs(a.red() - b.red()),
                                         std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        }
    return change;
}

QString focusMarkFault(QWidget &w, QWidget &elsewhere, const QRect &where) {
    auto look = [&w](QWidget &focus) {
        focus.setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        return w.grab().toImage();
    };
    // The order matters: the picture without the focus is taken first, while `elsewhere` holds the
    // focus, and only then does the focus move to `w`.
    const QImage without = look(elsewhere);
    const QImage with = look(w);
    if (!w.hasFocus())
        return QStringLiteral("the widget did not take the focus");
    const auto [changed, strongest] = lookChange(without, with);
    if (strongest < 128)
        return QStringLiteral("the focus changes pixels by %1 at most").arg(strongest);
    // An empty change cannot reach this check, because its strongest value would be 0 and fail the
    // check above.
    if (!where.contains(changed))
        return QStringLiteral("changed %1,%2 %3x%4 outside %5,%6 %7x%8")
            .arg(changed.x())
            .arg(changed.y())
            .arg(changed.width())
            .arg(changed.height())
            .arg(where.x())
            .arg(where.y())
            .arg(where.width())
            .arg(where.height());
    return {};
}

QList<TabStop> tabStops(QWidget &first, int limit) {
    QList<TabStop> stops;
    first.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (QWidget *at = QApplication::focusWidget(); at && stops.size() < limit;) {
        const QImage focused = at->grab().toImage();
        QTest::keyClick(at, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget *next = QApplication::focusWidget();
        // A date field's Tab goes from part to part within it: it is one stop.
        if (next != at)
            stops << TabStop{at, plainlyDifferent(focused, at->grab().toImage())};
        at = next;
        if (at == &first)
            break;
    }
    return stops;
}

QString blindStops(const QList<TabStop> &stops) {
    QStringList blind;
    for (const TabStop &s : stops) {
        // The style shows the focus on the common controls; a grid or a tree draws its own mark, and an
        // empty one shows the focus too.
        if (qobject_cast<const QAbstractItemView *>(s.widget)) {
            // Only item views are judged by the picture; every other control is judged only by
            // whether it takes keys.
            if (!s.showsFocus)
                blind << nameOf(*s.widget) + QStringLiteral(": a grid or tree that shows nothing with the focus");
        } else if (!takesKeys(*s.widget)) {
            blind << nameOf(*s.widget) + QStringLiteral(": takes no key");
        }
    }
    return blind.join(u'\n');
}

QString stopNames(const QList<TabStop> &stops) {
    QStringList names;
    for (const TabStop &s : stops)
        names << nameOf(*s.widget);
    return names.join(QStringLiteral(", "));
}

} // namespace testsupport
