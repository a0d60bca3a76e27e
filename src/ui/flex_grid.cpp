/*
 * Implements a grid on QTableView whose cells are addressed by row and column and sized in twips,
 * and whose leading fixed rows and columns act as headers. Texts live in FlexGridModel as one
 * compact block per row, with colours and alignment kept only for cells that set them. Three
 * FlexFrozenView overlays share the model and the selection, lie over the fixed rows, the fixed
 * columns and their corner, and follow the grid's scroll bars so the headers stay in place. The
 * grid keeps its own current cell and selection anchor and pushes them to the selection model
 * under syncing_, so changes made by code neither scroll the view nor count as the operator's
 * moves; only the operator's moves arrive through currentChanged. Each change of the row or column
 * count ends with clampCurrent and layoutFrozen.
 */
#include "ui/flex_grid.h"

#include "ui/busy.h"
#include "ui/focus_mark.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ui {

namespace {

// Width of a new column: 960 twips, which twips() turns into 64 pixels ((960 + 7) / 15).
constexpr int kDefaultColTwips = 960;
constexpr int kCaptionPaddingPx = 8;  // room either side of a format-string caption

// General alignment is decided per cell from its text: text that reads as a number after trimming,
// such as " 12.5", is right-aligned, and anything else, the empty text included, is left-aligned;
// both are centred vertically.
Qt::Alignment toQt(FlexGrid::Alignment a, QStringView text) {
    int v = int(a);
    if (a == FlexGrid::flexAlignGeneral) {
        bool number = false;
        static_cast<void>(text.trimmed().toDouble(&number));
        v = number ? FlexGrid::flexAlignRightCenter : FlexGrid::flexAlignLeftCenter;
    }
    // The value is read as horizontal * 3 + vertical: 7 gives h[7 / 3], right, and vert[7 % 3],
    // centre.
    static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vert[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return h[v / 3] | vert[v % 3];
}

} // namespace

// --- the cells -----------------------------------------------------------------------------------------

// The texts of one row in one block: how many cells it holds, where each ends, then the characters of
// them all. A row of a long report costs one allocation and a few hundred bytes, not a string (with an
// allocation of its own) and a pair of colours per cell. Trailing empty cells are not stored.
//
// A cell that holds nothing, stored or not, reads as the empty text and never as a null one: a cell's
// text is bound as it is, and a null text would be stored as NULL.
constexpr QStringView kEmptyCell = u"";

// Owns one malloc'd block: p_[0] holds the cell count n, p_[1..n] the running end offset of each
// cell, then come the UTF-16 characters. Example: "ab", "", "xyz" give n = 3, ends 2, 2, 5 and the
// characters "abxyz". A row with no stored cell has no block (p_ is null). The type is move-only
// and frees its block when destroyed.
class RowTexts {
public:
    RowTexts() = default;
    RowTexts(const QStringView* cells, int n) {
        // Trailing empty cells are dropped first: "a", "", "" stores one cell, and cells that are
        // all empty store nothing.
        while (n > 0 && cells[n - 1].isEmpty())
            --n;
        if (n == 0)
            return;
        size_t chars = 0;
        for (int c = 0; c < n; ++c)
            chars += size_t(cells[c].size());
        // The characters follow the n + 1 counters directly; quint32 alignment also suits
        // char16_t.
        p_ = static_cast<quint32*>(std::malloc(sizeof(quint32) * size_t(n + 1) + sizeof(char16_t) * chars));
        if (!p_)
            throw std::bad_alloc();
        p_[0] = quint32(n);
        char16_t* out = reinterpret_cast<char16_t*>(p_ + 1 + n);
        quint32 at = 0;
        for (int c = 0; c < n; ++c) {
            const qsizetype len = cells[c].size();
            // An empty cell copies nothing, so the data pointer of an empty view never reaches
            // memcpy.
            if (len)
                std::memcpy(out + at, cells[c].utf16(), sizeof(char16_t) * size_t(len));
            at += quint32(len);
            p_[1 + c] = at;
        }
    }
    RowTexts(RowTexts&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // Swapping hands the old block to `o`, which frees it when it is destroyed.
    RowTexts& operator=(RowTexts&& o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    RowTexts(const RowTexts&) = delete;
    RowTexts& operator=(const RowTexts&) = delete;
    ~RowTexts() { std::free(p_); }

    int count() const { return p_ ? int(p_[0]) : 0; }
    QStringView at(int c) const {
        if (c < 0 || c >= count())
            return kEmptyCell;
        // Cell c runs from the end of cell c - 1 (0 for the first) to its own end: in the example
        // above, cell 2 starts at 2 and has 3 characters.
        const quint32 begin = c ? p_[c] : 0;
        return QStringView(reinterpret_cast<const char16_t*>(p_ + 1 + p_[0]) + begin, qsizetype(p_[1 + c] - begin));
    }
    // The same texts with cell `col` set to `text`.
    RowTexts with(int col, QStringView text) const {
        // The whole row is rebuilt into a new block, and the constructor trims again, so emptying
        // the last stored cell shortens the row.
        const int n = std::max(count(), col + 1);
        QVarLengthArray<QStringView, 32> cells(n);
        for (int c = 0; c < n; ++c)
            cells[c] = c == col ? text : at(c);
        return RowTexts(cells.constData(), n);
    }
    // Only the first `keep` cells.
    RowTexts first(int keep) const {
        const int n = std::min(count(), keep);
        QVarLengthArray<QStringView, 32> cells(n);
        for (int c = 0; c < n; ++c)
            cells[c] = at(c);
        return RowTexts(cells.constData(), n);
    }

private:
    quint32* p_ = nullptr;
};

// Table model behind the grid and its frozen views. It reads the fixed row and column counts from
// the grid itself, so fixed cells get the palette's button colours and header-only flags. The grid
// reaches rows_, colAlign_ and cols_ directly; row heights kept here are in twips.
class FlexGridModel : public QAbstractTableModel {
public:
    // What a cell may have besides its text; few cells do (header cells, a marked column).
    struct CellStyle {
        QColor back;
        QColor fore;
        int align = -1;  // -1: the column's alignment
    };
    struct RowData {
        RowTexts texts;
        std::unique_ptr<std::vector<CellStyle>> styles;  // by column, as far as a cell has a style
        int heightTwips = -1;  // -1: the default height
    };

    explicit FlexGridModel(FlexGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols_; }

    // A fixed cell lies in the first fixedRows_ rows or the first fixedCols_ columns of the owning
    // grid.
    bool fixedCell(int r, int c) const { return r < grid_->fixedRows_ || c < grid_->fixedCols_; }
    bool inRange(int r, int c) const { return r >= 0 && r < int(rows_.size()) && c >= 0 && c < cols_; }

    // Out of range reads as the empty cell, never as a null text.
    QStringView text(int r, int c) const { return inRange(r, c) ? rows_[size_t(r)].texts.at(c) : kEmptyCell; }
    const CellStyle* style(int r, int c) const {
        if (!inRange(r, c))
            return nullptr;
        const auto& styles = rows_[size_t(r)].styles;
        // nullptr when the row has no style vector or the vector ends before column c.
        return styles && size_t(c) < styles->size() ? &(*styles)[size_t(c)] : nullptr;
    }
    // Creates the row's style vector on first use and grows it to reach column c: a style on
    // column 5 gives six entries. The caller checks the range.
    CellStyle& styleRef(int r, int c) {
        auto& styles = rows_[size_t(r)].styles;
        if (!styles)
            styles = std::make_unique<std::vector<CellStyle>>();
        if (styles->size() <= size_t(c))
            styles->resize(size_t(c) + 1);
        return (*styles)[size_t(c)];
    }
    void setText(int r, int c, QStringView t) {
        RowTexts& texts = rows_[size_t(r)].texts;
        // Empty text written past the last stored cell would change nothing, so no new block is
        // made.
        if (c >= texts.count() && t.isEmpty())
            return;
        texts = texts.with(c, t);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const int r = index.row(), c = index.column();
        const CellStyle* x = style(r, c);
        switch (role) {
        case Qt::DisplayRole:
            return text(r, c).toString();
        case Qt::BackgroundRole:
            if (x && x->back.isValid())
                return x->back;
            if (fixedCell(r, c))
                return QApplication::palette().color(QPalette::Button);
            return {};
        case Qt::ForegroundRole:
            if (x && x->fore.isValid())
                return x->fore;
            if (fixedCell(r, c))
                return QApplication::palette().color(QPalette::ButtonText);
            return {};
        case Qt::TextAlignmentRole: {
            // A cell's own alignment wins over its column's; a column without an entry counts as
            // general.
            const int a = x && x->align >= 0 ? x->align : int(colAlign_.value(c, FlexGrid::flexAlignGeneral));
            return QVariant::fromValue(toQt(FlexGrid::Alignment(a), text(r, c)));
        }
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Fixed cells are headers: they can be clicked but never selected or edited.
        if (fixedCell(index.row(), index.column()))
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // A negative count counts as 0. New rows start with no text, no style and the default height;
    // rows are added or dropped only at the end, inside the begin and end calls so the views
    // follow.
    void setRowCount(int n) {
        n = std::max(0, n);
        const int now = int(rows_.size());
        if (n > now) {
            beginInsertRows({}, now, n - 1);
            rows_.resize(size_t(n));
            endInsertRows();
        } else if (n < now) {
            beginRemoveRows({}, n, now - 1);
            rows_.resize(size_t(n));
            endRemoveRows();
        }
    }

    // Growing gives the new columns general alignment. Shrinking also cuts every row's texts and
    // styles to the new width, so a column added back later starts empty.
    void setColCount(int n) {
        n = std::max(0, n);
        if (n > cols_) {
            beginInsertColumns({}, cols_, n - 1);
            cols_ = n;
            colAlign_.resize(n, FlexGrid::flexAlignGeneral);
            endInsertColumns();
        } else if (n < cols_) {
            beginRemoveColumns({}, n, cols_ - 1);
            cols_ = n;
            colAlign_.resize(n);
            for (auto& row : rows_) {
                if (row.texts.count() > n)
                    row.texts = row.texts.first(n);
                if (row.styles && row.styles->size() > size_t(n))
                    row.styles->resize(size_t(n));
            }
            endRemoveColumns();
        }
    }

    void insertRow(int at, const QStringList& texts) {
        // Texts beyond the column count are dropped.
        const int n = std::min(int(texts.size()), cols_);
        QVarLengthArray<QStringView, 32> cells(n);
        for (int c = 0; c < n; ++c)
            cells[c] = texts[c];
        beginInsertRows({}, at, at);
        rows_.insert(rows_.begin() + at, RowData{RowTexts(cells.constData(), n), nullptr, -1});
        endInsertRows();
    }

    // Appends rows made beforehand, taking them over.
    void appendRows(std::vector<RowData>&& rows) {
        if (rows.empty())
            return;
        const int at = int(rows_.size());
        beginInsertRows({}, at, at + int(rows.size()) - 1);
        // The longer vector is kept: when fewer rows exist than arrive, the existing rows move to
        // the front of the incoming vector, which then replaces rows_. Either way the order is old
        // rows, then new ones.
        if (rows_.size() < rows.size()) {
            // A long report after the header rows: those few move, not the report's rows.
            rows.insert(rows.begin(), std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()));
            rows_ = std::move(rows);
        } else {
            rows_.reserve(rows_.size() + rows.size());
            std::move(rows.begin(), rows.end(), std::back_inserter(rows_));
        }
        endInsertRows();
    }

    void removeRowAt(int at) {
        beginRemoveRows({}, at, at);
        rows_.erase(rows_.begin() + at);
        endRemoveRows();
    }

    void changed(int r, int c) {
        const QModelIndex i = index(r, c);
        Q_EMIT dataChanged(i, i);
    }
    void changedAll() {
        // With no rows or no columns there is no valid index to report.
        if (rows_.empty() || cols_ == 0)
            return;
        Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, cols_ - 1));
    }

    // Texts and styles of every cell go, fixed cells included; the row and column counts, the row
    // heights and the column alignments stay.
    void clearCells() {
        for (auto& row : rows_) {
            row.texts = RowTexts();
            row.styles.reset();
        }
        changedAll();
    }

    std::vector<RowData> rows_;
    QVector<FlexGrid::Alignment> colAlign_;
    int cols_ = 0;

private:
    FlexGrid* grid_;
};

// Rows handed to AddRows, made in the grid's own form; texts past the last column are dropped.
class GridRowSink : public RowSink {
public:
    // Each row is cut to `cols` texts, the column count when the sink was made.
    explicit GridRowSink(int cols) : cols_(cols) {}
    using RowSink::add;
    void add(const QStringView* texts, int n) override {
        rows.push_back(FlexGridModel::RowData{RowTexts(texts, std::min(n, cols_)), nullptr, -1});
    }
    std::vector<FlexGridModel::RowData> rows;

private:
    int cols_;
};

// --- the fixed rows and columns ------------------------------------------------------------------------

// A view of the same cells laid over the grid's fixed rows, fixed columns or their corner, so that
// these stay in place while the rest scrolls beneath. It shares the grid's model and selection; clicks
// on it are clicks on fixed cells, which leave the current cell alone.
class FlexFrozenView : public QTableView {
public:
    // The grid builds the fixed-row view with followsX and the fixed-column view with followsY,
    // matching the scroll bar each one is kept in step with; the corner has neither.
    FlexFrozenView(FlexGrid* grid, bool followsX, bool followsY)
        : QTableView(grid), grid_(grid), followsX_(followsX), followsY_(followsY) {
        setModel(grid->model());
        QItemSelectionModel* own = selectionModel();
        // Sharing the grid's selection model shows the grid's selection on the frozen cells too.
        // setSelectionModel does not delete the model it replaces, so the one made by setModel is
        // deleted here.
        setSelectionModel(grid->selectionModel());
        delete own;
        horizontalHeader()->hide();
        verticalHeader()->hide();
        horizontalHeader()->setMinimumSectionSize(0);
        verticalHeader()->setMinimumSectionSize(0);
        setFrameShape(QFrame::NoFrame);
        // No focus, no scroll bars and no selection of its own: keys and scrolling go through the
        // grid.
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::NoSelection);
        setAutoScroll(false);
    }

    bool followsX() const { return followsX_; }
    bool followsY() const { return followsY_; }

protected:
    // Presses and moves are swallowed so that a click on a header never changes the current cell
    // or the selection; the release alone reports the grid's Click.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        if (e->button() == Qt::LeftButton)
            Q_EMIT grid_->Click();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        e->accept();
        if (e->button() == Qt::LeftButton)
            Q_EMIT grid_->DblClick();
    }
    // The wheel scrolls the grid, and the frozen views follow its scroll bars.
    void wheelEvent(QWheelEvent* e) override { QCoreApplication::sendEvent(grid_->viewport(), e); }

private:
    FlexGrid* grid_;
    bool followsX_;
    bool followsY_;
};

// --- the grid ------------------------------------------------------------------------------------------

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), model_(new FlexGridModel(this)) {
    setModel(model_);
    // The headers are hidden because fixed rows and columns are ordinary cells, drawn by the
    // frozen views. Fixed resize mode keeps widths and heights as the grid sets them.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tab leaves the grid rather than moving between cells.
    setTabKeyNavigation(false);

    // These are made after setModel, so forEachView and layoutFrozen skip them while they are
    // null.
    frozenRows_ = new FlexFrozenView(this, true, false);
    frozenCols_ = new FlexFrozenView(this, false, true);
    frozenCorner_ = new FlexFrozenView(this, false, false);
    // Over the scrolling cells: the fixed rows and columns, and their corner on top.
    frozenRows_->raise();
    frozenCols_->raise();
    frozenCorner_->raise();

    // A focus mark drawn at the edges of the room below the header would be carried along when the
    // cells scroll: it is drawn anew.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // The fixed rows scroll sideways with the data; the fixed columns, below, scroll up and
        // down with it.
        frozenRows_->horizontalScrollBar()->setValue(v);
        if (hasFocus())
            viewport()->update();
        Q_EMIT Scroll();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        frozenCols_->verticalScrollBar()->setValue(v);
        if (hasFocus())
            viewport()->update();
        Q_EMIT Scroll();
    });

    // Every view gets the same default row height, 4 pixels above the font's height, and the same
    // default column width.
    const int rowPx = defaultRowPx();
    forEachView([rowPx](QTableView* v) {
        v->setWordWrap(false);
        v->setTextElideMode(Qt::ElideNone);
        v->verticalHeader()->setDefaultSectionSize(rowPx);
        v->horizontalHeader()->setDefaultSectionSize(twips(kDefaultColTwips));
    });

    // A new grid has 2 columns and 2 rows, with cell (1, 1) current and the only cell selected.
    setCols(2);
    setRows(2);
    setCurrentCell(1, 1, true);
}

FlexGrid::~FlexGrid() = default;

// Runs f on the grid, then on each frozen view that exists, so sizes, hidden rows and columns, and
// spans stay alike in all four.
void FlexGrid::forEachView(const std::function<void(QTableView*)>& f) {
    f(this);
    for (QTableView* v : {static_cast<QTableView*>(frozenRows_), static_cast<QTableView*>(frozenCols_),
                          static_cast<QTableView*>(frozenCorner_)})
        if (v)
            f(v);
}

int FlexGrid::defaultRowPx() const { return QFontMetrics(font()).height() + 4; }

bool FlexGrid::validCell(int row, int col) const { return row >= 0 && row < Rows() && col >= 0 && col < Cols(); }

// --- shape ---------------------------------------------------------------------------------------------

int FlexGrid::Rows() const { return model_->rowCount(); }
int FlexGrid::Cols() const { return model_->columnCount(); }

void FlexGrid::setRows(int n) {
    // A negative count, or the count the grid has already, changes nothing. syncing_ keeps the
    // model's own current-cell moves from counting as operator moves; clampCurrent then pulls the
    // current cell and the anchor back inside.
    if (n < 0 || n == Rows())
        return;
    syncing_ = true;
    model_->setRowCount(n);
    syncing_ = false;
    clampCurrent();
    layoutFrozen();
}

void FlexGrid::setCols(int n) {
    if (n < 0 || n == Cols())
        return;
    const int before = Cols();
    syncing_ = true;
    model_->setColCount(n);
    syncing_ = false;
    colTwips_.resize(n);
    // Only the added columns get the default width; existing widths are kept.
    for (int c = before; c < n; ++c) {
        colTwips_[c] = kDefaultColTwips;
        applyColumnWidth(c);
    }
    clampCurrent();
    layoutFrozen();
}

void FlexGrid::setFixedRows(int n) {
    // Every cell is repainted, since fixed cells take the palette's button colours. The current
    // cell is not moved out of a larger fixed area.
    fixedRows_ = std::max(0, n);
    model_->changedAll();
    applySelection();
    layoutFrozen();
}

void FlexGrid::setFixedCols(int n) {
    fixedCols_ = std::max(0, n);
    model_->changedAll();
    applySelection();
    layoutFrozen();
}

void FlexGrid::clampCurrent() {
    // Example: with 10 rows, row_ 14 becomes 9. On an empty grid validCell fails, the current
    // index is left alone, and applySelection clears the selection.
    const int lastRow = std::max(0, Rows() - 1), lastCol = std::max(0, Cols() - 1);
    row_ = std::min(row_, lastRow);
    rowSel_ = std::min(rowSel_, lastRow);
    col_ = std::min(col_, lastCol);
    colSel_ = std::min(colSel_, lastCol);
    syncing_ = true;
    if (validCell(row_, col_))
        selectionModel()->setCurrentIndex(model_->index(row_, col_), QItemSelectionModel::NoUpdate);
    syncing_ = false;
    applySelection();
}

// Each '|'-separated field becomes one column, with its caption in row 0. A leading '<', '^' or
// '>' sets left, centred or right alignment and is dropped; otherwise the column aligns general.
// Example: "<Name|>Amount" gives two columns captioned "Name" and "Amount".
void FlexGrid::setFormatString(const QString& format) {
    const QStringList fields = format.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    setCols(int(fields.size()));
    // Row 0 must exist to hold the captions.
    if (Rows() == 0)
        setRows(1);
    const QFontMetrics fm(font());
    for (int c = 0; c < fields.size(); ++c) {
        QString caption = fields[c];
        Alignment a = flexAlignGeneral;
        if (!caption.isEmpty()) {
            const QChar sign = caption.front();
            if (sign == QLatin1Char('<'))
                a = flexAlignLeftCenter;
            else if (sign == QLatin1Char('^'))
                a = flexAlignCenterCenter;
            else if (sign == QLatin1Char('>'))
                a = flexAlignRightCenter;
            if (a != flexAlignGeneral)
                caption.remove(0, 1);
        }
        setColAlignment(c, a);
        setTextMatrix(0, c, caption);
        // Caption width in pixels plus padding on each side, in twips: a 60-pixel caption gives
        // (60 + 16) * 15 = 1140 twips, shown as 76 pixels.
        setColWidth(c, (fm.horizontalAdvance(caption) + 2 * kCaptionPaddingPx) * 15);
    }
}

// --- texts ---------------------------------------------------------------------------------------------

QString FlexGrid::TextMatrix(int row, int col) const { return model_->text(row, col).toString(); }

// The view points into the row's block and lasts only until that row's texts change.
QStringView FlexGrid::textView(int row, int col) const { return model_->text(row, col); }

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    // Out-of-range cells are ignored; Text and setText act on the current cell through these two.
    if (!validCell(row, col))
        return;
    model_->setText(row, col, text);
    model_->changed(row, col);
}

QString FlexGrid::Text() const { return TextMatrix(row_, col_); }
void FlexGrid::setText(const QString& text) { setTextMatrix(row_, col_, text); }

void FlexGrid::AddItem(const QString& text, int index) {
    // `text` holds one cell per tab, and index -1 appends. A row cannot go in among the fixed rows
    // or past the end; the new row takes the default height.
    if (index < 0)
        index = Rows();
    if (index < fixedRows_ || index > Rows())
        return;
    syncing_ = true;
    model_->insertRow(index, text.split(QLatin1Char('\t'), Qt::KeepEmptyParts));
    syncing_ = false;
    clampCurrent();
    layoutFrozen();
}

void FlexGrid::AddRows(const QVector<QStringList>& rows) {
    // The views point into `rows`, which outlives the call; RowTexts copies the characters.
    appendRows([&rows](RowSink& sink) {
        QVarLengthArray<QStringView, 32> cells;
        for (const QStringList& texts : rows) {
            cells.resize(texts.size());
            for (qsizetype c = 0; c < texts.size(); ++c)
                cells[c] = texts[c];
            sink.add(cells.constData(), int(cells.size()));
        }
    });
}

void FlexGrid::appendRows(const std::function<void(RowSink&)>& write) {
    // The rows are made first and handed over in one insertion; a writer that fails midway leaves the
    // grid as it was.
    GridRowSink sink(Cols());
    write(sink);
    syncing_ = true;
    model_->appendRows(std::move(sink.rows));
    syncing_ = false;
    clampCurrent();
    layoutFrozen();
}

bool FlexGrid::RemoveItem(int row) {
    // Fixed rows and rows out of range are refused with false.
    if (row < fixedRows_ || row >= Rows())
        return false;
    syncing_ = true;
    model_->removeRowAt(row);
    syncing_ = false;
    clampCurrent();
    layoutFrozen();
    return true;
}

// Empties every cell and drops all colours and cell alignments, keeping the grid's shape and
// sizes.
void FlexGrid::Clear() { model_->clearCells(); }

// --- columns and rows ----------------------------------------------------------------------------------

int FlexGrid::ColWidth(int col) const { return col >= 0 && col < colTwips_.size() ? colTwips_[col] : -1; }

void FlexGrid::setColWidth(int col, int t) {
    // Widths are kept in twips; a negative width is stored as 0, which hides the column in every
    // view.
    if (col < 0 || col >= colTwips_.size())
        return;
    colTwips_[col] = std::max(0, t);
    applyColumnWidth(col);
    layoutFrozen();
}

void FlexGrid::applyColumnWidth(int col) {
    const int t = colTwips_[col];
    // Any positive width shows at least one pixel: 5 twips round to 0 pixels ((5 + 7) / 15), and 1
    // is shown.
    const int px = t > 0 ? std::max(1, twips(t)) : 0;
    forEachView([col, px](QTableView* v) {
        if (px == 0) {
            v->setColumnHidden(col, true);
        } else {
            v->setColumnHidden(col, false);
            v->setColumnWidth(col, px);
        }
    });
}

int FlexGrid::RowHeight(int row) const {
    // A row with no height of its own reports the default pixel height times 15; -1 for a row out
    // of range.
    if (row < 0 || row >= Rows())
        return -1;
    const int t = model_->rows_[size_t(row)].heightTwips;
    return t >= 0 ? t : defaultRowPx() * 15;
}

void FlexGrid::setRowHeight(int row, int t) {
    if (row < 0 || row >= Rows())
        return;
    // Kept in twips so that a font change can apply it again; 0 or less hides the row in every
    // view.
    model_->rows_[size_t(row)].heightTwips = std::max(0, t);
    const int px = t > 0 ? std::max(1, twips(t)) : 0;
    forEachView([row, px](QTableView* v) {
        if (px == 0) {
            v->setRowHidden(row, true);
        } else {
            v->setRowHidden(row, false);
            v->QTableView::setRowHeight(row, px);
        }
    });
    layoutFrozen();
}

FlexGrid::Alignment FlexGrid::ColAlignment(int col) const { return model_->colAlign_.value(col, flexAlignGeneral); }

void FlexGrid::setColAlignment(int col, Alignment a) {
    // The whole column is repainted; cells with an alignment of their own keep it.
    if (col < 0 || col >= Cols())
        return;
    model_->colAlign_[col] = a;
    if (Rows() > 0)
        Q_EMIT model_->dataChanged(model_->index(0, col), model_->index(Rows() - 1, col));
}

void FlexGrid::setCellAlignment(int row, int col, Alignment a) {
    if (!validCell(row, col))
        return;
    model_->styleRef(row, col).align = int(a);
    model_->changed(row, col);
}

void FlexGrid::setWordWrap(bool on) {
    forEachView([on](QTableView* v) { v->QTableView::setWordWrap(on); });
}

// Pixel advance in the grid's font times 15.
int FlexGrid::TextWidth(const QString& text) const { return QFontMetrics(font()).horizontalAdvance(text) * 15; }

// --- colours -------------------------------------------------------------------------------------------

void FlexGrid::setCellBackColor(int row, int col, quint32 bgr) {
    if (!validCell(row, col))
        return;
    model_->styleRef(row, col).back = vbColor(bgr);
    model_->changed(row, col);
}

void FlexGrid::setCellForeColor(int row, int col, quint32 bgr) {
    if (!validCell(row, col))
        return;
    model_->styleRef(row, col).fore = vbColor(bgr);
    model_->changed(row, col);
}

void FlexGrid::setRowBackColor(int row, quint32 bgr, int firstCol, int lastCol) {
    // A negative lastCol means up to the last column; firstCol below 0 starts at 0, and
    // setCellBackColor skips cells out of range.
    if (lastCol < 0)
        lastCol = Cols() - 1;
    for (int c = std::max(0, firstCol); c <= lastCol; ++c)
        setCellBackColor(row, c, bgr);
}

QColor FlexGrid::CellBackColor(int row, int col) const {
    // An invalid QColor when the cell has no colour of its own, even when it is drawn in the
    // fixed-cell colour.
    const auto* x = model_->style(row, col);
    return x ? x->back : QColor();
}

QColor FlexGrid::CellForeColor(int row, int col) const {
    const auto* x = model_->style(row, col);
    return x ? x->fore : QColor();
}

// --- merged header -------------------------------------------------------------------------------------

void FlexGrid::mergeHeaderRows() {
    // All spans go first in every view, those from mergeCells included.
    forEachView([](QTableView* v) { v->clearSpans(); });
    const int rows = std::min(fixedRows_, Rows());
    const int cols = Cols();
    // taken[r][c]: the cell already belongs to a block joined down its column.
    QVector<QVector<bool>> taken(rows, QVector<bool>(cols, false));
    auto span = [this](int r, int c, int rs, int cs) {
        forEachView([=](QTableView* v) { v->setSpan(r, c, rs, cs); });
    };
    // First down each column: a run of equal non-empty texts over two or more fixed rows becomes
    // one vertical span, and its cells are marked taken.
    for (int c = 0; c < cols; ++c) {
        int r = 0;
        while (r < rows) {
            const QString t = TextMatrix(r, c);
            int end = r + 1;
            while (!t.isEmpty() && end < rows && TextMatrix(end, c) == t)
                ++end;
            if (end - r > 1) {
                span(r, c, end - r, 1);
                for (int k = r; k < end; ++k)
                    taken[k][c] = true;
            }
            r = end;
        }
    }
    // Then along each row: runs of equal non-empty texts over cells not taken become horizontal
    // spans. Example, with two fixed rows "Fee|Fee|Date" and "Water|Power|Date": Date joins down
    // column 2 first, then Fee joins across columns 0 to 1 of row 0, while Water and Power stay
    // single.
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        while (c < cols) {
            const QString t = TextMatrix(r, c);
            int end = c + 1;
            while (!taken[r][c] && !t.isEmpty() && end < cols && !taken[r][end] && TextMatrix(r, end) == t)
                ++end;
            if (end - c > 1)
                span(r, c, 1, end - c);
            c = end;
        }
    }
}

void FlexGrid::mergeCells(int row, int col, int rowSpan, int colSpan) {
    // Both corners must lie inside the grid; the span is set in every view without a check for
    // overlaps.
    if (!validCell(row, col) || !validCell(row + rowSpan - 1, col + colSpan - 1))
        return;
    forEachView([=](QTableView* v) { v->setSpan(row, col, rowSpan, colSpan); });
}

// --- current cell and selection ------------------------------------------------------------------------

void FlexGrid::setCurrentCell(int r, int c, bool collapse) {
    // A cell outside the grid is ignored. With collapse the anchor moves too, and the selection is
    // this cell alone; without it the selection reaches from the anchor.
    if (!validCell(r, c))
        return;
    const bool moved = r != row_ || c != col_;
    row_ = r;
    col_ = c;
    if (collapse) {
        rowSel_ = r;
        colSel_ = c;
    }
    // Under syncing_, currentChanged leaves the anchor alone and scrollTo leaves the view alone,
    // so code that sets the current cell calls showCell to bring it into view.
    syncing_ = true;
    selectionModel()->setCurrentIndex(model_->index(r, c), QItemSelectionModel::NoUpdate);
    syncing_ = false;
    applySelection();
    // EnterCell fires only when the row or the column changed.
    if (moved)
        Q_EMIT EnterCell();
}

void FlexGrid::applySelection() {
    // Selects the rectangle between the current cell and the anchor: current (5, 2) and anchor (3,
    // 4) select rows 3 to 5 and columns 2 to 4. Either one outside the grid clears the selection.
    if (!validCell(row_, col_) || !validCell(rowSel_, colSel_)) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex tl = model_->index(std::min(row_, rowSel_), std::min(col_, colSel_));
    const QModelIndex br = model_->index(std::max(row_, rowSel_), std::max(col_, colSel_));
    syncing_ = true;
    selectionModel()->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void FlexGrid::setRow(int r) { setCurrentCell(r, col_, true); }
void FlexGrid::setCol(int c) { setCurrentCell(row_, c, true); }

void FlexGrid::setRowSel(int r) {
    // Moves only the anchor; the current cell stays and no EnterCell fires.
    if (r < 0 || r >= Rows())
        return;
    rowSel_ = r;
    applySelection();
}

void FlexGrid::setColSel(int c) {
    if (c < 0 || c >= Cols())
        return;
    colSel_ = c;
    applySelection();
}

int FlexGrid::TopRow() const {
    // The row at the fixed rows' bottom edge, raised to fixedRows_ when it is a fixed row. When no
    // row lies there, fixedRows_ is returned, or the last row of a grid with fewer rows.
    const int r = rowAt(fixedHeightPx());
    return r < 0 ? std::min(fixedRows_, std::max(0, Rows() - 1)) : std::max(r, fixedRows_);
}

void FlexGrid::setTopRow(int r) {
    if (r < fixedRows_ || r >= Rows())
        return;
    // The scroll range must know about rows added since the last layout, or the value is cut short.
    executeDelayedItemsLayout();
    updateGeometries();
    // Puts row r just under the fixed rows: a row at 240 pixels under 24 pixels of fixed rows
    // gives a scroll value of 216.
    verticalScrollBar()->setValue(verticalHeader()->sectionPosition(r) - fixedHeightPx());
}

void FlexGrid::showCell(int row, int col) {
    if (!validCell(row, col))
        return;
    // The scroll range must know about rows and widths changed since the last layout.
    executeDelayedItemsLayout();
    updateGeometries();
    // Unlike the current-cell setters, this calls scrollTo outside syncing_, so the view does
    // scroll.
    scrollTo(model_->index(row, col));
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The focus mark leaves the whole room below the header as well as a cell.
    if (hasFocus())
        viewport()->update();
    // A current index set by code comes here under syncing_, with row_ and col_ already set; a
    // move by the operator collapses the selection to the new cell.
    if (syncing_ || !current.isValid())
        return;
    // The operator moved the current cell (mouse or keys).
    const bool moved = current.row() != row_ || current.column() != col_;
    row_ = rowSel_ = current.row();
    col_ = colSel_ = current.column();
    if (moved)
        Q_EMIT EnterCell();
}

QRect FlexGrid::cellRect(int row, int col) const {
    // In the grid widget's coordinates, from the view that draws the cell, so a fixed cell is
    // measured where it stays while the data scrolls; (-1, -1, -1, -1) for a hidden or invalid
    // cell.
    if (!validCell(row, col) || isColumnHidden(col) || isRowHidden(row))
        return QRect(-1, -1, -1, -1);
    const QTableView* v = this;
    if (row < fixedRows_ && col < fixedCols_)
        v = frozenCorner_;
    else if (row < fixedRows_)
        v = frozenRows_;
    else if (col < fixedCols_)
        v = frozenCols_;
    const QRect r = v->visualRect(model_->index(row, col));
    return QRect(v->viewport()->mapTo(this, r.topLeft()), r.size());
}

// --- drawing and layout --------------------------------------------------------------------------------

void FlexGrid::setRedraw(bool on) {
    // Repeating the same value does nothing. While it is off nothing repaints; turning it on lays
    // out the frozen views once and repaints.
    if (redraw_ == on)
        return;
    redraw_ = on;
    setUpdatesEnabled(on);
    if (on) {
        layoutFrozen();
        viewport()->update();
    }
}

int FlexGrid::fixedHeightPx() const {
    // Pixel height of the visible fixed rows; hidden rows add nothing. fixedWidthPx does the same
    // for columns.
    int h = 0;
    for (int r = 0; r < std::min(fixedRows_, Rows()); ++r)
        if (!isRowHidden(r))
            h += rowHeight(r);
    return h;
}

int FlexGrid::fixedWidthPx() const {
    int w = 0;
    for (int c = 0; c < std::min(fixedCols_, Cols()); ++c)
        if (!isColumnHidden(c))
            w += columnWidth(c);
    return w;
}

void FlexGrid::layoutFrozen() {
    // Lays the frozen views over the viewport's top strip, its left strip and their corner, each
    // cut to the viewport, hides any of zero size, and copies the grid's scroll positions into
    // them.
    if (!frozenCorner_)
        return;
    const QRect vp = viewport()->geometry();
    const int fh = std::min(fixedHeightPx(), vp.height());
    const int fw = std::min(fixedWidthPx(), vp.width());
    frozenRows_->setGeometry(vp.x(), vp.y(), vp.width(), fh);
    frozenCols_->setGeometry(vp.x(), vp.y(), fw, vp.height());
    frozenCorner_->setGeometry(vp.x(), vp.y(), fw, fh);
    frozenRows_->setVisible(fh > 0);
    frozenCols_->setVisible(fw > 0);
    frozenCorner_->setVisible(fh > 0 && fw > 0);
    frozenRows_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    frozenCols_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void FlexGrid::updateGeometries() {
    // The base class recomputes the viewport and scroll bars here, and the overlays must follow
    // them.
    QTableView::updateGeometries();
    layoutFrozen();
}

void FlexGrid::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    layoutFrozen();
}

void FlexGrid::changeEvent(QEvent* e) {
    QTableView::changeEvent(e);
    // A font change alters the default row height in every view; rows with a height of their own
    // are set to it again.
    if (e->type() == QEvent::FontChange) {
        const int rowPx = defaultRowPx();
        forEachView([rowPx](QTableView* v) { v->verticalHeader()->setDefaultSectionSize(rowPx); });
        for (int r = 0; r < Rows(); ++r)
            if (model_->rows_[size_t(r)].heightTwips >= 0)
                setRowHeight(r, model_->rows_[size_t(r)].heightTwips);
        layoutFrozen();
    }
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint) {
    // A current cell set by code (syncing_), also one set while the grid was hidden and scrolled to when
    // it is shown, leaves the view alone: a screen that highlights the clicked row by making its first
    // column current must not carry the cell just clicked, and the editor laid over it, out of view.
    if (!index.isValid() || syncing_ || showing_)
        return;
    // Keep the cell out from under the fixed rows and columns.
    const int r = index.row(), c = index.column();
    // A row under the fixed rows is scrolled up into view; a row past the bottom is scrolled down
    // by its overflow, but never so far that its top slips under the fixed rows. Example: 24 fixed
    // pixels, a 200-pixel viewport, and a row at 100 with height 300 overflow by 200 but scroll
    // 76, leaving the row's top at 24.
    if (r >= fixedRows_ && !isRowHidden(r)) {
        const int top = rowViewportPosition(r), h = rowHeight(r), fh = fixedHeightPx();
        const int vh = viewport()->height();
        QScrollBar* sb = verticalScrollBar();
        if (top < fh)
            sb->setValue(sb->value() - (fh - top));
        else if (top + h > vh)
            sb->setValue(sb->value() + std::min(top + h - vh, top - fh));
    }
    // Columns are kept clear of the fixed columns and the viewport's width in the same way.
    if (c >= fixedCols_ && !isColumnHidden(c)) {
        const int left = columnViewportPosition(c), w = columnWidth(c), fw = fixedWidthPx();
        const int vw = viewport()->width();
        QScrollBar* sb = horizontalScrollBar();
        if (left < fw)
            sb->setValue(sb->value() - (fw - left));
        else if (left + w > vw)
            sb->setValue(sb->value() + std::min(left + w - vw, left - fw));
    }
}

QModelIndex FlexGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (!next.isValid())
        return next;
    // The keys never lead into the fixed cells.
    if (next.row() < fixedRows_ || next.column() < fixedCols_) {
        const int r = std::max(next.row(), fixedRows_), c = std::max(next.column(), fixedCols_);
        return validCell(r, c) ? model_->index(r, c) : currentIndex();
    }
    return next;
}

// --- events --------------------------------------------------------------------------------------------

bool FlexGrid::event(QEvent* e) {
    if (e->type() != QEvent::Show)
        return QTableView::event(e);
    // showing_ is set only while the base class handles the Show event, and scrollTo checks it.
    showing_ = true;
    const bool done = QTableView::event(e);
    showing_ = false;
    return done;
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* e) {
    QTableView::mouseReleaseEvent(e);
    // Click fires only when the button is released over the grid, so a press dragged off and
    // released outside gives none.
    if (e->button() == Qt::LeftButton && rect().contains(mapFromGlobal(e->globalPosition().toPoint())))
        Q_EMIT Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        Q_EMIT DblClick();
}

void FlexGrid::keyPressEvent(QKeyEvent* e) {
    // This is emitted before the base class handles the key, so a handler sees the current cell
    // the key starts from.
    Q_EMIT KeyPress(e->key(), e->text());
    QTableView::keyPressEvent(e);
}

// --- the focus -----------------------------------------------------------------------------------------

QRect FlexGrid::focusMark() const {
    // In viewport coordinates: the current data cell while any of it is visible, otherwise the
    // data area beside and below the fixed parts, cut to the viewport.
    if (!hasFocus())
        return {};
    const QRect view = viewport()->rect();
    const bool dataCell = validCell(row_, col_) && row_ >= fixedRows_ && col_ >= fixedCols_ &&
                          !isRowHidden(row_) && !isColumnHidden(col_);
    if (dataCell) {
        const QRect cell = visualRect(model_->index(row_, col_));
        if (view.intersects(cell))
            return cell;
    }
    return view.adjusted(std::min(fixedWidthPx(), view.width()), std::min(fixedHeightPx(), view.height()), 0, 0);
}

void FlexGrid::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    // The style's own focus frame is faint, and on a highlighted cell none at all: the grid draws one that
    // shows on the highlight and on a plain cell alike.
    paintFocusMark(*this, focusMark());
}

void FlexGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    // The repaint shows the focus mark; focusOutEvent repaints to remove it.
    viewport()->update();
}

void FlexGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    viewport()->update();
}

} // namespace ui
