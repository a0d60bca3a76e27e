#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVector>

#include "ui/vb_color.h"

namespace ui {

class KeyedTree;

// One node of a KeyedTree. Nodes are created by KeyedTree::add and owned by the tree.
class Node : public QTreeWidgetItem {
public:
    QString Key() const { return key_; }
    QString Text() const { return text(0); }
    void setText(const QString& t) { QTreeWidgetItem::setText(0, t); }
    QString Tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }
    QString Image() const { return image_; }
    void setImage(const QString& name);

    Node* Parent() const;
    Node* Child() const;  // first child, nullptr when none
    Node* Next() const;   // next sibling, nullptr when last
    int Children() const { return childCount(); }
    QVector<Node*> childNodes() const;

    bool Expanded() const { return isExpanded(); }
    void setExpanded(bool on) { QTreeWidgetItem::setExpanded(on); }
    bool Selected() const { return isSelected(); }
    void setSelected(bool on) { QTreeWidgetItem::setSelected(on); }
    // Check box state; setting it from code raises no NodeCheck.
    bool Checked() const { return checked_; }
    void setChecked(bool on);

    void setBackColor(quint32 bgr) { setBackground(0, vbColor(bgr)); }
    void setForeColor(quint32 bgr) { setForeground(0, vbColor(bgr)); }
    QColor BackColor() const { return background(0).color(); }
    QColor ForeColor() const { return foreground(0).color(); }

    // 1-based position among the tree's nodes in the order they were added (the original's Index).
    int Index() const;
    // Expands the parents and scrolls the node into view.
    void EnsureVisible();

    KeyedTree* tree() const;

private:
    friend class KeyedTree;
    Node(const QString& key, const QString& tag) : QTreeWidgetItem(UserType + 1), key_(key), tag_(tag) {}
    QString key_;
    QString tag_;
    QString image_;
    bool checked_ = false;
};

// A tree whose nodes carry a key, text, picture, tag and, optionally, a check box, as the original
// tree view did.
//
// add() refuses (returns nullptr, adds nothing) a key that is already in the tree ("key is not unique")
// and a relative key that names no node; an empty key is allowed and is not looked up. The tree keeps
// its nodes in the order they were added, across parents: nodes() is that order indexed from 0,
// nodeAt(i) the same indexed from 1 like the original's Nodes(i).
//
// Pictures are named: "1" a closed book (buildings, groups, categories, top-level accounts), "2" an
// open book (rooms, contracts, years, items). setImage() adds or replaces a picture.
//
// NodeCheck is raised only for a tick the operator makes; ticks set from code raise nothing.
class KeyedTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit KeyedTree(QWidget* parent = nullptr);
    ~KeyedTree() override;

    Node* add(const QString& relativeKey, const QString& key, const QString& text, const QString& image = {},
              const QString& tag = {});
    Node* node(const QString& key) const;  // nullptr when no node has the key
    const QVector<Node*>& nodes() const { return order_; }
    Node* nodeAt(int index) const;  // 1-based; nullptr outside 1 .. count()
    int count() const { return int(order_.size()); }
    void clear();  // removes every node
    void removeChildren(Node* node);  // removes the node's descendants, keeps the node
    // Moves a top-level or child node with its subtree to the end (or the start) of newParent's children
    // (nullptr: the top level). Refuses to move a node under itself or one of its descendants.
    enum Placement { LastChild, FirstChild };
    bool moveNode(Node* node, Node* newParent, Placement placement = LastChild);

    Node* SelectedItem() const;  // the first selected node in node order, nullptr when none
    void setSelectedItem(Node* node);  // selects it, makes it current, and scrolls it into view

    bool CheckBoxes() const { return checkBoxes_; }
    void setCheckBoxes(bool on);

    // The control's own tag text.
    QString Tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }

    void setImage(const QString& name, const QIcon& icon);
    QIcon image(const QString& name) const;

Q_SIGNALS:
    // The operator clicked a node, or moved the selection to it with the keyboard.
    void NodeClick(ui::Node* node);
    void NodeCheck(ui::Node* node);  // the operator ticked or unticked the node's box
    void Expand(ui::Node* node);
    void DblClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class Node;
    void forget(Node* node);  // drops a node and its descendants from the key map and order
    QHash<QString, Node*> byKey_;
    QVector<Node*> order_;
    QHash<QString, QIcon> images_;
    QString tag_;
    bool checkBoxes_ = false;
    bool operatorTick_ = false;  // a tick was just made by the operator; the click that follows is no node click
};

} // namespace ui
