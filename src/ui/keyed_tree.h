#pragma once

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTreeView>
#include <QVariant>
#include <QVector>

#include <memory>

#include "ui/vb_color.h"

namespace ui {

class KeyedTree;
class KeyedTreeModel;

// One node of a KeyedTree. Nodes are created by KeyedTree::add and owned by the tree; a pointer stays
// valid until the node is removed (removeChildren, clear) or the tree is destroyed.
//
// A node is no widget item: its strings live in the tree's text store and the view asks the tree's
// model for text, picture, box and colours when it paints. Key(), Text() and Tag() return copies.
class Node {
public:
    QString Key() const;
    QString Text() const;
    void setText(const QString& t);
    QString Tag() const;
    void setTag(const QString& t);
    QString Image() const;
    void setImage(const QString& name);

    // The key and text without a copy; valid until the tree next changes.
    QStringView keyView() const { return {strings_, keyLen_}; }
    QStringView textView() const { return {strings_ + keyLen_, textLen_}; }
    QStringView tagView() const { return {strings_ + keyLen_ + textLen_, tagLen_}; }

    Node* Parent() const { return parent_; }
    Node* Child() const;  // first child, nullptr when none
    Node* Next() const;   // next sibling, nullptr when last
    int Children() const { return kids_ ? int(kids_->size()) : 0; }
    QVector<Node*> childNodes() const { return kids_ ? *kids_ : QVector<Node*>(); }

    bool Expanded() const;
    void setExpanded(bool on);
    bool Selected() const;
    void setSelected(bool on);
    // Check box state; setting it from code raises no NodeCheck.
    bool Checked() const { return checked_; }
    void setChecked(bool on);

    void setBackColor(quint32 bgr);
    void setForeColor(quint32 bgr);
    QColor BackColor() const;  // black (an empty brush's colour) while none was set
    QColor ForeColor() const;

    // 1-based position among the tree's nodes in the order they were added (the original's Index).
    int Index() const { return index_ + 1; }
    // Expands the parents and scrolls the node into view.
    void EnsureVisible();

    KeyedTree* tree() const { return tree_; }

    // The same state in the form of a one-column item view row; the column is always 0.
    QString text(int column) const;
    void setText(int column, const QString& t);
    QIcon icon(int column) const;
    QBrush background(int column) const;
    QBrush foreground(int column) const;
    void setBackground(int column, const QBrush& brush);
    void setForeground(int column, const QBrush& brush);
    QVariant data(int column, int role) const;
    Qt::CheckState checkState(int column) const;
    // Changes the box as the operator's tick does: NodeCheck is raised when the state changes.
    void setCheckState(int column, Qt::CheckState state);
    bool isExpanded() const { return Expanded(); }
    bool isSelected() const { return Selected(); }
    int childCount() const { return Children(); }
    Node* child(int i) const { return i >= 0 && i < Children() ? (*kids_)[i] : nullptr; }
    Node* parent() const { return parent_; }
    KeyedTree* treeWidget() const { return tree_; }

private:
    friend class KeyedTree;
    friend class KeyedTreeModel;
    Node() = default;

    // Most nodes of a large tree are leaves and carry no strings of their own: a node is small (72
    // bytes), its children's list is made with its first child, and its three strings stand one after
    // the other in the tree's text store.
    KeyedTree* tree_ = nullptr;
    Node* parent_ = nullptr;  // nullptr at the top level
    std::unique_ptr<QVector<Node*>> kids_;  // nullptr while the node has no children
    const char16_t* strings_ = nullptr;  // key, text and tag, in the tree's text store
    int keyLen_ = 0;
    int textLen_ = 0;
    int tagLen_ = 0;
    int row_ = 0;    // position among the parent's children
    int index_ = 0;  // position in the order of addition
    int shown_ = 0;  // children the view has been told of
    quint32 id_ = 0;     // the node's number in the tree's store, for the key map
    quint16 image_ = 0;  // picture name, by its place in the tree's table; 0 is none
    quint16 back_ = 0;   // colours, by their place in the tree's table; 0 is none set
    quint16 fore_ = 0;
    bool checked_ = false;
    bool pending_ = false;  // has children the view has not been told of yet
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
// NodeCheck is raised only for a tick the operator makes (or setCheckState); ticks set from code with
// setChecked raise nothing.
//
// The nodes live in a model of the tree's own behind the view. Nodes added one after another reach the
// view together, when the event loop next runs or when anything asks the view about a node, so that a
// tree of tens of thousands of nodes is one insertion for the view, not one each.
class KeyedTree : public QTreeView {
    Q_OBJECT
public:
    explicit KeyedTree(QWidget* parent = nullptr);
    ~KeyedTree() override;

    Node* add(const QString& relativeKey, const QString& key, const QString& text, const QString& image = {},
              const QString& tag = {});
    // As add(), under a node already at hand (nullptr: the top level) instead of a relative key. The
    // strings are copied, so they may be views of a buffer the caller reuses for the next node.
    Node* addUnder(Node* parent, QStringView key, QStringView text, QStringView image = {}, QStringView tag = {});
    // Room for this many nodes in all, and for this many characters of their keys, texts and tags, before a
    // large build: the tree's stores are made once at their size instead of growing node by node.
    void reserve(int nodes, qsizetype characters = 0);
    // A hint that a node with this key is added next: its place in the key table is fetched meanwhile.
    void expectKey(QStringView key) const;
    // Room for this many children of a node (nullptr: the top level).
    void reserveChildren(Node* parent, int children);

    Node* node(const QString& key) const;  // nullptr when no node has the key
    const QVector<Node*>& nodes() const;
    Node* nodeAt(int index) const;  // 1-based; nullptr outside 1 .. count()
    int count() const;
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

    // The view's side of the nodes, as a one-column item view offers it.
    int topLevelItemCount() const;
    Node* topLevelItem(int i) const;
    Node* currentItem() const;
    void setCurrentItem(Node* node);
    QList<Node*> selectedItems() const;
    Node* itemAt(const QPoint& viewportPos) const;
    QRect visualItemRect(const Node* node) const;
    void scrollToItem(const Node* node, ScrollHint hint = EnsureVisible);
    void expandAll();
    void collapseAll();

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;  // the view's index of the node (told to the view first)

    // Where the tree marks that it has the focus, in pixels of its viewport: the current node when it is
    // in view, else the whole view (a tree without nodes, before an office is chosen, has no node to
    // mark). Empty without the focus.
    QRect focusMark() const;

Q_SIGNALS:
    // The operator clicked a node, or moved the selection to it with the keyboard.
    void NodeClick(ui::Node* node);
    void NodeCheck(ui::Node* node);  // the operator ticked or unticked the node's box
    void Expand(ui::Node* node);
    void DblClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class Node;
    friend class KeyedTreeModel;
    void operatorTicked(Node* node);

    KeyedTreeModel* model_;
    QString tag_;
    bool checkBoxes_ = false;
    bool releasing_ = false;         // inside a mouse release: a click waits until the release is done
    bool tickedInRelease_ = false;   // the release ticked a box: it is no node click
    Node* clickedInRelease_ = nullptr;
};

} // namespace ui
