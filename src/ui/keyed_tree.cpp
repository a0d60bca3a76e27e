#include "ui/keyed_tree.h"

#include "core/chars.h"
#include "ui/focus_mark.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

namespace {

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

// A node's string as a string of its own; an empty one is null, as it always was.
QString copyOf(QStringView s) { return s.isEmpty() ? QString() : s.toString(); }

// The nodes' strings, packed into blocks that never move: a node's key stands in the key map as a view
// instead of a string of its own, and a tree of 60,000 nodes costs a few dozen allocations, not 180,000.
class TextStore {
public:
    // Stores the three one after another; returns where the first begins.
    const char16_t* put(QStringView a, QStringView b, QStringView c) {
        const qsizetype n = a.size() + b.size() + c.size();
        if (n == 0)
            return nullptr;
        char16_t* p;
        if (n > left_ && n > kBlock / 8) {
            // A long string gets a block of its own; the current block goes on being filled.
            blocks_.emplace_back(new char16_t[n]);
            p = blocks_.back().get();
        } else {
            if (n > left_) {
                blocks_.emplace_back(new char16_t[kBlock]);
                at_ = blocks_.back().get();
                left_ = kBlock;
            }
            p = at_;
            at_ += n;
            left_ -= n;
        }
        char16_t* const start = p;
        for (const QStringView s : {a, b, c})
            p = core::copyChars(p, s);
        used_ += n;
        return start;
    }
    // Room for this many more characters in one block, so that a build that knows its strings' length
    // fills one block instead of growing block by block.
    void reserve(qsizetype n) {
        if (n <= left_)
            return;
        blocks_.emplace_back(new char16_t[n]);
        at_ = blocks_.back().get();
        left_ = n;
    }
    void drop(qsizetype n) { dropped_ += n; }
    // Worth packing afresh: more dropped than kept, and more than a block of it.
    bool wasteful() const { return dropped_ > kBlock && dropped_ > used_ - dropped_; }
    void clear() { *this = TextStore(); }

private:
    static constexpr qsizetype kBlock = 32 * 1024;
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    char16_t* at_ = nullptr;
    qsizetype left_ = 0;
    qsizetype used_ = 0;
    qsizetype dropped_ = 0;
};

} // namespace

// The tree's nodes as the view sees them. Rows added to a parent are told to the view together: a
// parent's `shown_` counts the children the view knows of, and publish() tells it of the rest.
class KeyedTreeModel : public QAbstractItemModel {
public:
    explicit KeyedTreeModel(KeyedTree* tree) : QAbstractItemModel(tree), tree_(tree) {
        imageNames_ << QString();
        icons_ << QIcon();
        colours_ << QColor();
        setImage(QStringLiteral("1"), closedBook());
        setImage(QStringLiteral("2"), openBook());
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        const Node* h = parent.isValid() ? nodeOf(parent) : &root_;
        if (column != 0 || row < 0 || row >= h->shown_)
            return {};
        return createIndex(row, 0, (*h->kids_)[row]);
    }
    QModelIndex parent(const QModelIndex& child) const override {
        const Node* n = nodeOf(child);
        if (!n || !n->parent_)
            return {};
        return createIndex(n->parent_->row_, 0, n->parent_);
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.column() > 0)
            return 0;
        return parent.isValid() ? nodeOf(parent)->shown_ : root_.shown_;
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        const Node* n = nodeOf(index);
        return n ? nodeData(n, role) : QVariant();
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        Node* n = nodeOf(index);
        if (!n || role != Qt::CheckStateRole || !tree_->checkBoxes_)
            return false;
        tick(n, value.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (tree_->checkBoxes_ ? Qt::ItemIsUserCheckable : Qt::NoItemFlags);
    }

    Node* nodeOf(const QModelIndex& i) const {
        return i.isValid() && i.model() == this ? static_cast<Node*>(i.internalPointer()) : nullptr;
    }
    // The index of a node the view knows of.
    QModelIndex indexOf(const Node* n) const { return n ? createIndex(n->row_, 0, n) : QModelIndex(); }
    Node* holder(Node* n) { return n->parent_ ? n->parent_ : &root_; }
    const Node* holder(const Node* n) const { return n->parent_ ? n->parent_ : &root_; }
    bool isShown(const Node* n) const {
        for (const Node* x = n; x; x = x->parent_)
            if (x->row_ >= holder(x)->shown_)
                return false;
        return true;
    }

    QVariant nodeData(const Node* n, int role) const {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return copyOf(n->textView());
        case Qt::DecorationRole:
            return icons_[n->image_].isNull() ? QVariant() : QVariant(icons_[n->image_]);
        case Qt::CheckStateRole:
            return tree_->checkBoxes_ ? QVariant(int(n->checked_ ? Qt::Checked : Qt::Unchecked)) : QVariant();
        case Qt::BackgroundRole:
            return n->back_ ? QVariant(QBrush(colours_[n->back_])) : QVariant();
        case Qt::ForegroundRole:
            return n->fore_ ? QVariant(QBrush(colours_[n->fore_])) : QVariant();
        default:
            return {};
        }
    }

    // --- building ---------------------------------------------------------------------------------

    // Fetches the slot a key will be filed in, ahead of adding its node.
    void expect(QStringView key) const {
        if (!keys_.empty() && !key.isEmpty())
            __builtin_prefetch(&keys_[hashOf(key) & (keys_.size() - 1)], 1);
    }

    Node* find(QStringView key) const {
        if (key.isEmpty())
            return nullptr;
        // Builders add many children to one parent in a row: the last parent found is tried first.
        if (lastFound_ && lastFound_->keyView() == key)
            return lastFound_;
        Node* n = keyed(key);
        if (n)
            lastFound_ = n;
        return n;
    }

    Node* add(Node* parent, QStringView key, QStringView text, QStringView image, QStringView tag) {
        Node* n;
        if (key.isEmpty()) {
            n = allocate();
        } else {
            // One probe of the key both refuses a duplicate and finds the slot the new node goes in.
            growKeysFor(filed_ + 1);
            const quint32 hash = hashOf(key);
            const size_t slot = probe(key, hash);
            if (keys_[slot])
                return nullptr;  // key is not unique
            n = allocate();
            keys_[slot] = (quint64(hash) << 32) | n->id_;
            ++filed_;
        }
        n->tree_ = tree_;
        n->parent_ = parent;
        n->strings_ = store_.put(key, text, tag);
        n->keyLen_ = int(key.size());
        n->textLen_ = int(text.size());
        n->tagLen_ = int(tag.size());
        n->image_ = imageId(image);
        n->checked_ = false;
        Node* h = parent ? parent : &root_;
        QVector<Node*>& kids = kidsOf(h);
        n->row_ = int(kids.size());
        kids.append(n);
        n->index_ = int(order_.size());
        order_.append(n);
        if (!h->pending_) {
            h->pending_ = true;
            pending_.push_back(h);
        }
        if (!publishQueued_) {
            publishQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    publishQueued_ = false;
                    publish();
                },
                Qt::QueuedConnection);
        }
        return n;
    }

    // Tells the view of every node added since it last heard.
    void publish() {
        if (pending_.empty())
            return;
        if (root_.shown_ == 0) {
            // The view knows of no node at all: one reset shows them all, whatever their number.
            beginResetModel();
            showAll(&root_);
            pending_.clear();
            endResetModel();
            return;
        }
        const std::vector<Node*> parents = std::exchange(pending_, {});
        for (Node* h : parents) {
            h->pending_ = false;
            // A parent the view does not know of yet is shown whole when its own row is.
            const int kids = h->Children();
            if (!isShown(h) || h->shown_ >= kids)
                continue;
            beginInsertRows(h == &root_ ? QModelIndex() : indexOf(h), h->shown_, kids - 1);
            for (int i = h->shown_; i < kids; ++i)
                showAll(h->child(i));
            h->shown_ = kids;
            endInsertRows();
        }
    }

    void reserve(int nodes, qsizetype characters) {
        order_.reserve(nodes);
        growKeysFor(nodes);
        nodeBlocks_.reserve((size_t(nodes) + kNodeBlock - 1) / kNodeBlock);
        store_.reserve(characters);
    }
    void reserveChildren(Node* parent, int children) { kidsOf(parent ? parent : &root_).reserve(children); }

    void clear() {
        beginResetModel();
        nodeBlocks_.clear();
        blockUsed_ = kNodeBlock;
        free_.clear();
        order_ = {};
        keys_ = {};
        filed_ = 0;
        store_.clear();
        root_.kids_.reset();
        root_.shown_ = 0;
        root_.pending_ = false;
        pending_.clear();
        lastFound_ = nullptr;
        endResetModel();
    }

    void removeChildren(Node* n) {
        publish();
        if (!n->Children())
            return;
        const bool shown = isShown(n) && n->shown_ > 0;
        if (shown)
            beginRemoveRows(indexOf(n), 0, n->shown_ - 1);
        std::vector<Node*> gone;
        std::vector<Node*> stack(n->kids_->begin(), n->kids_->end());
        while (!stack.empty()) {
            Node* x = stack.back();
            stack.pop_back();
            gone.push_back(x);
            if (x->kids_)
                stack.insert(stack.end(), x->kids_->begin(), x->kids_->end());
            store_.drop(x->keyLen_ + x->textLen_ + x->tagLen_);
            x->index_ = -1;
        }
        n->kids_.reset();
        n->shown_ = 0;
        if (shown)
            endRemoveRows();
        order_.removeIf([](const Node* x) { return x->index_ < 0; });
        for (int i = 0; i < order_.size(); ++i)
            order_[i]->index_ = i;
        for (Node* x : gone) {
            const quint32 id = x->id_;
            *x = Node();
            x->id_ = id;
            free_.push_back(x);
        }
        fileKeysAfresh();
        lastFound_ = nullptr;
        packIfWasteful();
    }

    bool move(Node* n, Node* newParent, KeyedTree::Placement placement) {
        publish();
        Node* from = holder(n);
        Node* to = newParent ? newParent : &root_;
        const int row = n->row_;
        int dest = placement == KeyedTree::FirstChild ? 0 : to->Children();
        if (from == to && (dest == row || dest == row + 1))
            return true;  // already there
        if (!beginMoveRows(from == &root_ ? QModelIndex() : indexOf(from), row, row,
                           to == &root_ ? QModelIndex() : indexOf(to), dest))
            return false;
        QVector<Node*>& fromKids = *from->kids_;
        fromKids.remove(row);
        for (int i = row; i < fromKids.size(); ++i)
            fromKids[i]->row_ = i;
        --from->shown_;
        if (from == to && dest > row)
            --dest;
        QVector<Node*>& toKids = kidsOf(to);
        toKids.insert(dest, n);
        for (int i = dest; i < toKids.size(); ++i)
            toKids[i]->row_ = i;
        ++to->shown_;
        n->parent_ = newParent;
        endMoveRows();
        return true;
    }

    // --- strings, pictures and colours -------------------------------------------------------------

    // A node's strings are stored afresh together when one of them changes.
    void setText(Node* n, QStringView t) {
        store_.drop(n->keyLen_ + n->textLen_ + n->tagLen_);
        n->strings_ = store_.put(n->keyView(), t, n->tagView());
        n->textLen_ = int(t.size());
        changed(n, true);
        packIfWasteful();
    }
    void setTag(Node* n, QStringView t) {
        store_.drop(n->keyLen_ + n->textLen_ + n->tagLen_);
        n->strings_ = store_.put(n->keyView(), n->textView(), t);
        n->tagLen_ = int(t.size());
        packIfWasteful();
    }

    static QString stored(QStringView name) { return name.toString(); }
    static QColor stored(const QColor& c) { return c; }
    // Pictures and colours are few: a node names one by its place in a small table (0 is none).
    template <class T, class V>
    static quint16 placeIn(QVector<T>& table, const V& value, bool* added = nullptr) {
        for (int i = 1; i < table.size(); ++i)
            if (table[i] == value)
                return quint16(i);
        if (table.size() > 0xFFFF)
            return 0;
        table << stored(value);
        if (added)
            *added = true;
        return quint16(table.size() - 1);
    }
    quint16 imageId(QStringView name) {
        if (name.isEmpty())
            return 0;
        // Builders name one picture for a run of nodes: the last one named is tried first.
        if (lastImage_ && imageNames_[lastImage_] == name)
            return lastImage_;
        bool added = false;
        const quint16 id = placeIn(imageNames_, name, &added);
        if (added)
            icons_ << QIcon();
        lastImage_ = id;
        return id;
    }
    void setImage(const QString& name, const QIcon& icon) {
        const quint16 id = imageId(name);
        if (id)
            icons_[id] = icon;
    }
    const QString& imageName(quint16 id) const { return imageNames_[id]; }
    const QIcon& iconOf(quint16 id) const { return icons_[id]; }
    QIcon icon(const QString& name) const {
        const qsizetype i = imageNames_.indexOf(name);
        return i > 0 ? icons_[i] : QIcon();
    }

    quint16 colourId(const QColor& c) { return c.isValid() ? placeIn(colours_, c) : 0; }
    QColor colour(quint16 id) const { return id ? colours_[id] : QBrush().color(); }
    void setColour(Node* n, quint16& slot, const QBrush& brush) {
        const quint16 id = brush.style() == Qt::NoBrush ? 0 : colourId(brush.color());
        if (id != slot) {
            slot = id;
            changed(n, false);
        }
    }

    // A node's looks changed: the view repaints, and lays the rows out again when its size may differ.
    void changed(Node* n, bool sizeMayChange) {
        if (!isShown(n))
            return;  // the view will read it when it hears of the node
        if (sizeMayChange) {
            const QModelIndex i = indexOf(n);
            Q_EMIT dataChanged(i, i);
        } else if (!repaintQueued_) {
            // A screen that recolours every node asks for one repaint, not one a node.
            repaintQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    repaintQueued_ = false;
                    tree_->viewport()->update();
                },
                Qt::QueuedConnection);
        }
    }

    void tick(Node* n, bool on) {
        if (n->checked_ == on)
            return;
        n->checked_ = on;
        changed(n, false);
        tree_->operatorTicked(n);
    }

    KeyedTree* tree_;
    Node root_;
    QVector<Node*> order_;

private:
    static constexpr int kNodeBlock = 1024;

    Node* allocate() {
        if (!free_.empty()) {
            Node* n = free_.back();
            free_.pop_back();
            return n;
        }
        if (blockUsed_ == kNodeBlock) {
            nodeBlocks_.emplace_back(new Node[kNodeBlock]);
            blockUsed_ = 0;
        }
        Node* n = &nodeBlocks_.back()[blockUsed_++];
        n->id_ = quint32((nodeBlocks_.size() - 1) * kNodeBlock + size_t(blockUsed_));
        return n;
    }
    Node* nodeById(quint32 id) const {
        const size_t i = id - 1;
        return &nodeBlocks_[i / kNodeBlock][i % kNodeBlock];
    }

    // --- keys ---------------------------------------------------------------------------------------
    // Open addressing over one flat table of 64-bit slots: the key's 32-bit hash and the node's number
    // (0 is an empty slot). Filing a key touches one slot where a QHash touches three places in memory,
    // and in a tree of 60,000 nodes those misses were most of the cost of adding a node.

    // The key's hash: eight bytes at a time, mixed by multiplication, from the process's seed. Inline and
    // a few instructions a key: with qHash's call and set-up, hashing was a quarter of adding a node.
    static quint32 hashOf(QStringView key) {
        static const quint64 seed = quint64(size_t(QHashSeed::globalSeed()));
        const char* p = reinterpret_cast<const char*>(key.utf16());
        size_t n = size_t(key.size()) * sizeof(char16_t);
        quint64 h = (seed ^ 0x9E3779B97F4A7C15ull) ^ n;
        for (; n >= 8; p += 8, n -= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        if (n) {
            quint64 w = 0;
            std::memcpy(&w, p, n);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
        }
        // The slot is taken from the low bits: every bit of the key must reach them.
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        const quint32 t = quint32(h);
        return t ? t : 1;
    }
    // The slot holding the key, or the empty slot where it would go.
    size_t probe(QStringView key, quint32 hash) const {
        const size_t mask = keys_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint64 s = keys_[i];
            if (!s || (quint32(s >> 32) == hash && nodeById(quint32(s))->keyView() == key))
                return i;
        }
    }
    Node* keyed(QStringView key) const {
        if (keys_.empty())
            return nullptr;
        const quint64 s = keys_[probe(key, hashOf(key))];
        return s ? nodeById(quint32(s)) : nullptr;
    }
    // Room for n keys with the table at most half full.
    void growKeysFor(qsizetype n) {
        if (size_t(n) * 2 <= keys_.size())
            return;
        size_t size = 16;
        while (size < size_t(n) * 2)
            size *= 2;
        const std::vector<quint64> old = std::exchange(keys_, std::vector<quint64>(size, 0));
        for (const quint64 s : old)
            if (s) {
                size_t i = quint32(s >> 32) & (size - 1);
                while (keys_[i])
                    i = (i + 1) & (size - 1);
                keys_[i] = s;
            }
    }
    // After removals: the table again holds exactly the keys of the nodes left.
    void fileKeysAfresh() {
        std::fill(keys_.begin(), keys_.end(), 0);
        filed_ = 0;
        for (Node* n : order_)
            if (n->keyLen_) {
                const quint32 hash = hashOf(n->keyView());
                keys_[probe(n->keyView(), hash)] = (quint64(hash) << 32) | n->id_;
                ++filed_;
            }
    }

    static QVector<Node*>& kidsOf(Node* h) {
        if (!h->kids_)
            h->kids_ = std::make_unique<QVector<Node*>>();
        return *h->kids_;
    }

    static void showAll(Node* n) {
        if (!n->kids_)
            return;  // a leaf: it has nothing to show nor anything pending
        n->pending_ = false;
        n->shown_ = int(n->kids_->size());
        for (Node* k : *n->kids_)
            showAll(k);
    }

    // After many removals and renamings, packs the strings afresh (which moves every key).
    void packIfWasteful() {
        if (!store_.wasteful())
            return;
        // The key map holds node numbers and hashes, not the strings: it stays as it is.
        TextStore fresh;
        for (Node* n : order_)
            n->strings_ = fresh.put(n->keyView(), n->textView(), n->tagView());
        store_ = std::move(fresh);
    }

    std::vector<std::unique_ptr<Node[]>> nodeBlocks_;
    int blockUsed_ = kNodeBlock;
    std::vector<Node*> free_;
    std::vector<quint64> keys_;  // see probe()
    qsizetype filed_ = 0;
    TextStore store_;
    std::vector<Node*> pending_;  // parents with children the view has not heard of
    mutable Node* lastFound_ = nullptr;
    quint16 lastImage_ = 0;
    QVector<QString> imageNames_;
    QVector<QIcon> icons_;
    QVector<QColor> colours_;
    bool publishQueued_ = false;
    bool repaintQueued_ = false;
};

// --- Node --------------------------------------------------------------------------------------------

QString Node::Key() const { return copyOf(keyView()); }
QString Node::Text() const { return copyOf(textView()); }
void Node::setText(const QString& t) { tree_->model_->setText(this, t); }
QString Node::Tag() const { return copyOf(tagView()); }
void Node::setTag(const QString& t) { tree_->model_->setTag(this, t); }
QString Node::Image() const { return tree_->model_->imageName(image_); }

void Node::setImage(const QString& name) {
    image_ = tree_->model_->imageId(name);
    tree_->model_->changed(this, true);
}

Node* Node::Child() const { return child(0); }

Node* Node::Next() const { return tree_->model_->holder(this)->child(row_ + 1); }

bool Node::Expanded() const {
    const QModelIndex i = tree_->indexOf(this);
    return i.isValid() && tree_->isExpanded(i);
}

void Node::setExpanded(bool on) { tree_->setExpanded(tree_->indexOf(this), on); }

bool Node::Selected() const {
    const QModelIndex i = tree_->indexOf(this);
    return i.isValid() && tree_->selectionModel()->isSelected(i);
}

void Node::setSelected(bool on) {
    tree_->selectionModel()->select(tree_->indexOf(this), on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void Node::setChecked(bool on) {
    // Recorded, not ticked: code setting a box raises no NodeCheck.
    if (checked_ == on)
        return;
    checked_ = on;
    tree_->model_->changed(this, false);
}

void Node::setBackColor(quint32 bgr) { setBackground(0, QBrush(vbColor(bgr))); }
void Node::setForeColor(quint32 bgr) { setForeground(0, QBrush(vbColor(bgr))); }
QColor Node::BackColor() const { return tree_->model_->colour(back_); }
QColor Node::ForeColor() const { return tree_->model_->colour(fore_); }

void Node::EnsureVisible() {
    const QModelIndex i = tree_->indexOf(this);
    for (Node* p = parent_; p; p = p->parent_)
        tree_->expand(tree_->model_->indexOf(p));
    tree_->scrollTo(i);
}

QString Node::text(int) const { return Text(); }
void Node::setText(int, const QString& t) { setText(t); }
QIcon Node::icon(int) const { return tree_->model_->iconOf(image_); }
QBrush Node::background(int) const { return back_ ? QBrush(BackColor()) : QBrush(); }
QBrush Node::foreground(int) const { return fore_ ? QBrush(ForeColor()) : QBrush(); }

void Node::setBackground(int, const QBrush& brush) { tree_->model_->setColour(this, back_, brush); }
void Node::setForeground(int, const QBrush& brush) { tree_->model_->setColour(this, fore_, brush); }

QVariant Node::data(int, int role) const { return tree_->model_->nodeData(this, role); }
Qt::CheckState Node::checkState(int) const { return checked_ ? Qt::Checked : Qt::Unchecked; }

void Node::setCheckState(int, Qt::CheckState state) {
    if (tree_->checkBoxes_)
        tree_->model_->tick(this, state == Qt::Checked);
}

// --- KeyedTree ---------------------------------------------------------------------------------------

KeyedTree::KeyedTree(QWidget* parent) : QTreeView(parent), model_(new KeyedTreeModel(this)) {
    setModel(model_);
    setHeaderHidden(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setUniformRowHeights(true);

    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        Node* n = nodeOf(i);
        if (!n)
            return;
        if (releasing_)
            clickedInRelease_ = n;  // decided when the release is done: it may yet tick the box
        else
            Q_EMIT NodeClick(n);
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (Node* n = nodeOf(i))
            Q_EMIT Expand(n);
    });
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { Q_EMIT DblClick(); });
    // A focus mark around the whole view would be carried along when the nodes scroll: it is drawn anew.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (hasFocus())
                viewport()->update();
        });
}

KeyedTree::~KeyedTree() = default;

Node* KeyedTree::add(const QString& relativeKey, const QString& key, const QString& text, const QString& image,
                     const QString& tag) {
    Node* parentNode = nullptr;
    if (!relativeKey.isEmpty()) {
        parentNode = model_->find(relativeKey);
        if (!parentNode)
            return nullptr;  // no node has the relative key
    }
    return model_->add(parentNode, key, text, image, tag);
}

Node* KeyedTree::addUnder(Node* parent, QStringView key, QStringView text, QStringView image, QStringView tag) {
    if (parent && parent->tree_ != this)
        return nullptr;
    return model_->add(parent, key, text, image, tag);
}

void KeyedTree::reserve(int nodes, qsizetype characters) { model_->reserve(nodes, characters); }

void KeyedTree::expectKey(QStringView key) const { model_->expect(key); }

void KeyedTree::reserveChildren(Node* parent, int children) {
    if (!parent || parent->tree_ == this)
        model_->reserveChildren(parent, children);
}

Node* KeyedTree::node(const QString& key) const { return model_->find(key); }

const QVector<Node*>& KeyedTree::nodes() const { return model_->order_; }

Node* KeyedTree::nodeAt(int index) const { return index >= 1 && index <= count() ? model_->order_[index - 1] : nullptr; }

int KeyedTree::count() const { return int(model_->order_.size()); }

void KeyedTree::clear() { model_->clear(); }

void KeyedTree::removeChildren(Node* n) {
    if (n && n->tree_ == this)
        model_->removeChildren(n);
}

bool KeyedTree::moveNode(Node* n, Node* newParent, Placement placement) {
    if (!n || n->tree_ != this || (newParent && newParent->tree_ != this))
        return false;
    for (Node* p = newParent; p; p = p->Parent())
        if (p == n)
            return false;
    return model_->move(n, newParent, placement);
}

Node* KeyedTree::SelectedItem() const {
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    Node* first = nullptr;
    for (const QModelIndex& i : sel)
        if (Node* n = nodeOf(i); n && (!first || n->index_ < first->index_))
            first = n;
    return first;
}

void KeyedTree::setSelectedItem(Node* n) {
    if (!n || n->tree_ != this)
        return;
    setCurrentIndex(indexOf(n));
    n->setSelected(true);
    n->EnsureVisible();
}

void KeyedTree::setCheckBoxes(bool on) {
    if (checkBoxes_ == on)
        return;
    // Boxes shown or removed from code are no ticks: the recorded states stay as they are.
    checkBoxes_ = on;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void KeyedTree::setImage(const QString& name, const QIcon& icon) {
    model_->setImage(name, icon);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QIcon KeyedTree::image(const QString& name) const { return model_->icon(name); }

int KeyedTree::topLevelItemCount() const { return model_->root_.Children(); }

Node* KeyedTree::topLevelItem(int i) const { return model_->root_.child(i); }

Node* KeyedTree::currentItem() const { return nodeOf(currentIndex()); }

void KeyedTree::setCurrentItem(Node* n) {
    if (n && n->tree_ == this)
        setCurrentIndex(indexOf(n));
}

QList<Node*> KeyedTree::selectedItems() const {
    QList<Node*> out;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        if (Node* n = nodeOf(i))
            out << n;
    return out;
}

Node* KeyedTree::itemAt(const QPoint& viewportPos) const {
    model_->publish();
    return nodeOf(indexAt(viewportPos));
}

QRect KeyedTree::visualItemRect(const Node* n) const {
    const QModelIndex i = indexOf(n);
    return i.isValid() ? visualRect(i) : QRect();
}

void KeyedTree::scrollToItem(const Node* n, ScrollHint hint) {
    const QModelIndex i = indexOf(n);
    if (i.isValid())
        scrollTo(i, hint);
}

void KeyedTree::expandAll() {
    model_->publish();
    QTreeView::expandAll();
}

void KeyedTree::collapseAll() {
    model_->publish();
    QTreeView::collapseAll();
}

Node* KeyedTree::nodeOf(const QModelIndex& index) const { return model_->nodeOf(index); }

QModelIndex KeyedTree::indexOf(const Node* n) const {
    if (!n || n->tree_ != this)
        return {};
    model_->publish();
    return model_->indexOf(n);
}

void KeyedTree::operatorTicked(Node* n) {
    if (releasing_)
        tickedInRelease_ = true;
    Q_EMIT NodeCheck(n);
}

void KeyedTree::keyPressEvent(QKeyEvent* e) {
    model_->publish();
    const QPersistentModelIndex before = currentIndex();
    QTreeView::keyPressEvent(e);
    const QModelIndex after = currentIndex();
    if (after != before)
        if (Node* n = nodeOf(after))
            Q_EMIT NodeClick(n);
}

void KeyedTree::mouseReleaseEvent(QMouseEvent* e) {
    // A click on a node's box ticks it and is no node click, whichever of the two the view reports first.
    releasing_ = true;
    tickedInRelease_ = false;
    clickedInRelease_ = nullptr;
    QTreeView::mouseReleaseEvent(e);
    releasing_ = false;
    Node* n = std::exchange(clickedInRelease_, nullptr);
    if (n && !tickedInRelease_)
        Q_EMIT NodeClick(n);
}

QRect KeyedTree::focusMark() const {
    if (!hasFocus())
        return {};
    const QRect view = viewport()->rect();
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        const QRect node = visualRect(current);
        if (view.intersects(node))
            return node;
    }
    return view;
}

void KeyedTree::paintEvent(QPaintEvent* e) {
    QTreeView::paintEvent(e);
    paintFocusMark(*this, focusMark());
}

void KeyedTree::focusInEvent(QFocusEvent* e) {
    QTreeView::focusInEvent(e);
    viewport()->update();
}

void KeyedTree::focusOutEvent(QFocusEvent* e) {
    QTreeView::focusOutEvent(e);
    viewport()->update();
}

void KeyedTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // The mark leaves the whole view as well as a node.
    if (hasFocus())
        viewport()->update();
}

bool KeyedTree::viewportEvent(QEvent* e) {
    // The operator acts on what is painted: the view hears of every node added before the act.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Paint:
        model_->publish();
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(e);
}

} // namespace ui
