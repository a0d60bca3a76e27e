/*
 * Finds tree nodes whose text contains a search text, one hit per button click, with this object
 * owned by the button. The button's caption together with locateIndex_ holds the progress of the
 * search. A hit stores its 1-based node position and switches the caption so that the next click
 * goes on past it. The box losing focus, or the end of the matches, calls reset and starts the
 * search over.
 */
#include "ui/tree_locator.h"

#include "ui/host.h"
#include "ui/keyed_tree.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

namespace {
const QString kFresh = QStringLiteral("查询");
const QString kGoingOn = QStringLiteral("下一个");

void info(const QString& text) { msgBox(text, Buttons::Ok, Icon::Information, QStringLiteral("系统提示")); }
} // namespace

TreeLocator::TreeLocator(KeyedTree& tree, QLineEdit& text, QPushButton& button, std::function<void(Node*)> nodeClick,
                         bool focusBackToText)
    : QObject(&button), tree_(tree), text_(text), button_(button), nodeClick_(std::move(nodeClick)),
      focusBackToText_(focusBackToText) {
    button_.setText(kFresh);
    text_.installEventFilter(this);
    QObject::connect(&button_, &QPushButton::clicked, this, [this] { LocateTreeNode(); });
}

void TreeLocator::reset() {
    button_.setText(kFresh);
    locateIndex_ = 0;
}

bool TreeLocator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &text_ && event->type() == QEvent::FocusOut)
        reset();
    return QObject::eventFilter(watched, event);
}

void TreeLocator::LocateTreeNode() {
    // Only trailing spaces are dropped for this check, so a text of nothing but spaces is refused;
    // trimmed() below also strips other whitespace at both ends.
    QString trailingTrimmed = text_.text();
    while (!trailingTrimmed.isEmpty() && trailingTrimmed.back() == u' ')
        trailingTrimmed.chop(1);
    if (trailingTrimmed.isEmpty()) {
        info(QStringLiteral("请输入定位条件！"));
        text_.setFocus();
        return;
    }
    const QString needle = text_.text().trimmed();
    // A position from an earlier tree may name no node now: start afresh instead of past the end.
    if (locateIndex_ > tree_.count())
        reset();
    // Positions are 1-based: after a hit at node 4 the caption reads 下一个 and this click starts at
    // node 5.
    const int first = button_.text() == kFresh ? 1 : locateIndex_ + 1;
    for (int i = first; i <= tree_.count(); ++i) {
        Node* n = tree_.nodeAt(i);
        if (n && n->Text().contains(needle, Qt::CaseSensitive)) {
            tree_.setSelectedItem(n);
            button_.setText(kGoingOn);
            locateIndex_ = i;
            if (nodeClick_)
                nodeClick_(tree_.SelectedItem());
            return;
        }
    }
    // A nonzero position means an earlier hit in this search, so the end of the matches is
    // reported, matching nodes get a white back colour, the last hit is unselected and the next
    // click starts again at node 1.
    if (locateIndex_ != 0) {
        for (Node* n : tree_.nodes())
            if (n->Text().contains(needle, Qt::CaseSensitive))
                n->setBackColor(0xFFFFFFu);
        if (Node* last = tree_.nodeAt(locateIndex_))
            last->setSelected(false);
        reset();
        info(QStringLiteral("定位结束！"));
    } else {
        info(QStringLiteral("未能定位到您所查询的信息！"));
    }
    if (focusBackToText_)
        text_.setFocus();
}

} // namespace ui
