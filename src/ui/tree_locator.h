#pragma once

#include <QObject>

#include <functional>

class QLineEdit;
class QPushButton;

namespace ui {

class KeyedTree;
class Node;

// The locate button of a payer tree: finds, in the order the nodes were added, the next node whose text
// contains the trimmed search text. The button reads "查询" while a search starts afresh and "下一个"
// while it goes on after a hit.
class TreeLocator : public QObject {
    Q_OBJECT
public:
    // nodeClick runs for the node found (the screen's node click). focusBackToText: after "定位结束！" and
    // "未能定位到您所查询的信息！" the focus goes back into the search box (the collection leaves it).
    TreeLocator(KeyedTree& tree, QLineEdit& text, QPushButton& button, std::function<void(Node*)> nodeClick,
                bool focusBackToText = true);

    void LocateTreeNode();  // the click of the button
    void reset();           // the search box lost the focus, or another tree is shown
    int locateIndex() const { return locateIndex_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyedTree& tree_;
    QLineEdit& text_;
    QPushButton& button_;
    std::function<void(Node*)> nodeClick_;
    bool focusBackToText_;
    int locateIndex_ = 0;
};

} // namespace ui
