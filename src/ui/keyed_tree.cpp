#include "ui/keyed_tree.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTimer>

namespace ui {

namespace {

Node* asNode(QTreeWidgetItem* item) {
    return item && item->type() == QTreeWidgetItem::UserType + 1 ? static_cast<Node*>(item) : nullptr;
}

// The two pictures every tree starts with, drawn so that no picture files are needed.
QIcon closedBook() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(96, 0, 0));
    p.setBrush(QColor(200, 32, 32));
    p.drawRect(3, 1, 10, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 230));
    p.drawRect(4, 13, 9, 2);  // the pages' edge
    p.setPen(QColor(255, 210, 80));
    p.drawLine(5, 4, 11, 4);
    return QIcon(pm);
}

QIcon openBook() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(250, 250, 240));
    p.drawRect(1, 3, 6, 10);
    p.drawRect(8, 3, 6, 10);
    p.setPen(QColor(120, 120, 160));
    for (int y = 5; y <= 11; y += 2) {
        p.drawLine(2, y, 6, y);
        p.drawLine(9, y, 13, y);
    }
    return QIcon(pm);
}

} // namespace

// --- Node --------------------------------------------------------------------------------------------

KeyedTree* Node::tree() const { return static_cast<KeyedTree*>(treeWidget()); }

void Node::setImage(const QString& name) {
    image_ = name;
    KeyedTree* t = tree();
    setIcon(0, t ? t->image(name) : QIcon());
}

Node* Node::Parent() const { return asNode(parent()); }

Node* Node::Child() const { return childCount() > 0 ? asNode(child(0)) : nullptr; }

Node* Node::Next() const {
    if (QTreeWidgetItem* p = parent()) {
        const int i = p->indexOfChild(const_cast<Node*>(this));
        return i + 1 < p->childCount() ? asNode(p->child(i + 1)) : nullptr;
    }
    QTreeWidget* t = treeWidget();
    if (!t)
        return nullptr;
    const int i = t->indexOfTopLevelItem(const_cast<Node*>(this));
    return i + 1 < t->topLevelItemCount() ? asNode(t->topLevelItem(i + 1)) : nullptr;
}

QVector<Node*> Node::childNodes() const {
    QVector<Node*> out;
    out.reserve(childCount());
    for (int i = 0; i < childCount(); ++i)
        out.append(asNode(child(i)));
    return out;
}

void Node::setChecked(bool on) {
    // The state is recorded before the box changes, so the tree sees no operator tick in the change.
    checked_ = on;
    KeyedTree* t = tree();
    if (t && t->CheckBoxes())
        setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

int Node::Index() const {
    KeyedTree* t = tree();
    return t ? int(t->order_.indexOf(const_cast<Node*>(this))) + 1 : 0;
}

void Node::EnsureVisible() {
    for (QTreeWidgetItem* p = parent(); p; p = p->parent())
        p->setExpanded(true);
    if (QTreeWidget* t = treeWidget())
        t->scrollToItem(this);
}

// --- KeyedTree ---------------------------------------------------------------------------------------

KeyedTree::KeyedTree(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    images_.insert(QStringLiteral("1"), closedBook());
    images_.insert(QStringLiteral("2"), openBook());

    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        Node* n = asNode(item);
        if (!n || !checkBoxes_)
            return;
        const bool now = item->checkState(0) == Qt::Checked;
        if (now == n->checked_)
            return;  // a change of text, picture or colour, or a tick set from code
        n->checked_ = now;
        operatorTick_ = true;
        QTimer::singleShot(0, this, [this] { operatorTick_ = false; });
        Q_EMIT NodeCheck(n);
    });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (operatorTick_) {
            // The click that toggled a check box is a tick, not a node click.
            operatorTick_ = false;
            return;
        }
        if (Node* n = asNode(item))
            Q_EMIT NodeClick(n);
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (Node* n = asNode(item))
            Q_EMIT Expand(n);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { Q_EMIT DblClick(); });
}

KeyedTree::~KeyedTree() = default;

Node* KeyedTree::add(const QString& relativeKey, const QString& key, const QString& text, const QString& image,
                     const QString& tag) {
    if (!key.isEmpty() && byKey_.contains(key))
        return nullptr;  // key is not unique
    Node* parentNode = nullptr;
    if (!relativeKey.isEmpty()) {
        parentNode = node(relativeKey);
        if (!parentNode)
            return nullptr;  // no node has the relative key
    }
    auto* n = new Node(key, tag);
    n->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (checkBoxes_ ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    n->QTreeWidgetItem::setText(0, text);
    if (checkBoxes_)
        n->setCheckState(0, Qt::Unchecked);
    n->image_ = image;
    n->setIcon(0, images_.value(image));
    if (parentNode)
        parentNode->addChild(n);
    else
        addTopLevelItem(n);
    if (!key.isEmpty())
        byKey_.insert(key, n);
    order_.append(n);
    return n;
}

Node* KeyedTree::node(const QString& key) const { return key.isEmpty() ? nullptr : byKey_.value(key, nullptr); }

Node* KeyedTree::nodeAt(int index) const { return index >= 1 && index <= count() ? order_[index - 1] : nullptr; }

void KeyedTree::clear() {
    byKey_.clear();
    order_.clear();
    QTreeWidget::clear();
}

void KeyedTree::forget(Node* n) {
    QSet<Node*> gone;
    QVector<QTreeWidgetItem*> stack{n};
    while (!stack.isEmpty()) {
        QTreeWidgetItem* it = stack.takeLast();
        Node* x = asNode(it);
        gone.insert(x);
        if (!x->key_.isEmpty())
            byKey_.remove(x->key_);
        for (int i = 0; i < it->childCount(); ++i)
            stack.append(it->child(i));
    }
    order_.removeIf([&gone](Node* x) { return gone.contains(x); });
}

void KeyedTree::removeChildren(Node* n) {
    if (!n || n->treeWidget() != this)
        return;
    for (Node* c : n->childNodes())
        forget(c);
    const QList<QTreeWidgetItem*> children = n->takeChildren();
    qDeleteAll(children);
}

bool KeyedTree::moveNode(Node* n, Node* newParent, Placement placement) {
    if (!n || n->treeWidget() != this || (newParent && newParent->treeWidget() != this))
        return false;
    for (Node* p = newParent; p; p = p->Parent())
        if (p == n)
            return false;
    if (QTreeWidgetItem* old = n->parent())
        old->takeChild(old->indexOfChild(n));
    else
        takeTopLevelItem(indexOfTopLevelItem(n));
    if (newParent)
        newParent->insertChild(placement == FirstChild ? 0 : newParent->childCount(), n);
    else
        insertTopLevelItem(placement == FirstChild ? 0 : topLevelItemCount(), n);
    return true;
}

Node* KeyedTree::SelectedItem() const {
    const QList<QTreeWidgetItem*> sel = selectedItems();
    if (sel.isEmpty())
        return nullptr;
    if (sel.size() == 1)
        return asNode(sel.first());
    for (Node* n : order_)
        if (n->isSelected())
            return n;
    return nullptr;
}

void KeyedTree::setSelectedItem(Node* n) {
    if (!n || n->treeWidget() != this)
        return;
    setCurrentItem(n);
    n->setSelected(true);
    n->EnsureVisible();
}

void KeyedTree::setCheckBoxes(bool on) {
    checkBoxes_ = on;
    for (Node* n : order_) {
        // Boxes shown or removed from code are no ticks: the recorded state goes first.
        if (on) {
            n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
            n->setCheckState(0, n->checked_ ? Qt::Checked : Qt::Unchecked);
        } else {
            n->setFlags(n->flags() & ~Qt::ItemIsUserCheckable);
            n->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
}

void KeyedTree::setImage(const QString& name, const QIcon& icon) {
    images_.insert(name, icon);
    for (Node* n : order_)
        if (n->image_ == name)
            n->setIcon(0, icon);
}

QIcon KeyedTree::image(const QString& name) const { return images_.value(name); }

void KeyedTree::keyPressEvent(QKeyEvent* e) {
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(e);
    QTreeWidgetItem* after = currentItem();
    if (after != before)
        if (Node* n = asNode(after))
            Q_EMIT NodeClick(n);
}

} // namespace ui
