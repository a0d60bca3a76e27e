#pragma once

#include <QColor>
#include <QString>
#include <QTableView>
#include <QVector>

#include "ui/vb_color.h"

#include <functional>
#include <initializer_list>

namespace ui {

class FlexGridModel;

// Where rows of texts go one by one, each as its texts in column order: a grid's own storage (see
// FlexGrid::appendRows), or whatever else takes rows.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void add(const QStringView* texts, int count) = 0;
    void add(std::initializer_list<QStringView> texts) { add(texts.begin(), int(texts.size())); }
};
class FlexFrozenView;

// A grid of text cells addressed as the original flexible grid addressed them: row 0 is the header
// row, so TextMatrix(r, c) with r >= FixedRows() is a data cell, and Rows() counts the header rows too.
//
// The first FixedRows() rows and FixedCols() columns are ordinary cells of the grid drawn as fixed
// cells (button face, not selectable); the fixed rows stay in view when the grid scrolls up and down,
// the fixed columns when it scrolls sideways. Widths and heights are in twips, as the screens give
// them; cell positions (CellLeft ...) are in pixels of this widget so that an editor can be laid over a
// cell. Every cell holds text and nothing else.
//
// Row/Col is the current cell, RowSel/ColSel the other corner of the selected block; setting Row or
// Col collapses the selection onto the current cell, as the original did, and leaves the view where it
// is: only the operator's keys, showCell and setTopRow scroll. An index out of range is ignored by the
// setters and reads as "" (or -1 for geometry) instead of raising an error.
class FlexGrid : public QTableView {
    Q_OBJECT
public:
    // Cell alignments with the original's names and values.
    enum Alignment {
        flexAlignLeftTop = 0,
        flexAlignLeftCenter = 1,
        flexAlignLeftBottom = 2,
        flexAlignCenterTop = 3,
        flexAlignCenterCenter = 4,
        flexAlignCenterBottom = 5,
        flexAlignRightTop = 6,
        flexAlignRightCenter = 7,
        flexAlignRightBottom = 8,
        flexAlignGeneral = 9,  // text left, numbers right
    };

    // Starts as the original control does: 2 rows, 2 columns, 1 fixed row, 1 fixed column.
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // --- shape -------------------------------------------------------------------------------------
    int Rows() const;
    void setRows(int n);  // new rows are empty; setRows(FixedRows()) keeps only the header rows
    int Cols() const;
    void setCols(int n);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int n);

    // "<left|^centre|>right|...": one field per column. Sets Cols to the number of fields, the texts of
    // row 0, each column's alignment (no sign: flexAlignGeneral) and its width from the width of the
    // caption in the grid's font, trailing blanks included. An empty field is an empty column.
    void setFormatString(const QString& format);

    // --- texts -------------------------------------------------------------------------------------
    // An empty cell (never written, emptied, or past the last text of its row) reads as the empty text,
    // never as a null one: what a screen reads from a cell may be stored as it is.
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The same text as a view into the grid's storage, valid until its row changes: for reading many
    // cells (widths, an export) without making a string of each.
    QStringView textView(int row, int col) const;
    QString Text() const;  // the current cell
    void setText(const QString& text);

    // Appends a row (or inserts it at index) whose columns take the tab-separated fields of text.
    void AddItem(const QString& text, int index = -1);
    // Appends rows at the end, each given as its texts in column order (texts past the last column are
    // dropped), in one insertion: a report of many rows does not pay for each row on its own.
    void AddRows(const QVector<QStringList>& rows);
    // Appends the rows `write` hands to its sink, as AddRows does, each written straight into the grid's
    // storage: a report of many rows builds no list of them first. A writer that throws adds nothing.
    void appendRows(const std::function<void(RowSink&)>& write);
    // Removes a data row; fixed rows cannot be removed (returns false).
    bool RemoveItem(int row);
    // Empties the text of every cell, header cells included; rows, columns and layout stay.
    void Clear();

    // --- columns and rows --------------------------------------------------------------------------
    int ColWidth(int col) const;  // twips
    void setColWidth(int col, int twips);  // 0 hides the column
    int RowHeight(int row) const;  // twips
    void setRowHeight(int row, int twips);
    Alignment ColAlignment(int col) const;
    void setColAlignment(int col, Alignment a);
    // Alignment of one cell, overriding its column's.
    void setCellAlignment(int row, int col, Alignment a);
    // Texts wider than their cell wrap within it when on; off (the default) they are cut at the edge.
    void setWordWrap(bool on);
    // Width in twips of a text in the grid's font (for widening a column to its contents).
    int TextWidth(const QString& text) const;

    // --- colours (values as &HBBGGRR, see vbColor) --------------------------------------------------
    void setCellBackColor(int row, int col, quint32 bgr);
    void setCellForeColor(int row, int col, quint32 bgr);
    // The given colours of cells of one row, from firstCol to lastCol (-1: the last column).
    void setRowBackColor(int row, quint32 bgr, int firstCol = 0, int lastCol = -1);
    QColor CellBackColor(int row, int col) const;  // invalid when the cell has no colour of its own
    QColor CellForeColor(int row, int col) const;

    // --- merged header -----------------------------------------------------------------------------
    // Joins the cells of the fixed rows that hold the same non-empty text: down a column first, then
    // across a row among the cells not joined down. Data cells are never joined.
    void mergeHeaderRows();
    // Joins a block of cells, fixed or not, into one cell that shows the text of its top-left cell.
    void mergeCells(int row, int col, int rowSpan, int colSpan);

    // --- current cell and selection ----------------------------------------------------------------
    int Row() const { return row_; }
    void setRow(int r);
    int Col() const { return col_; }
    void setCol(int c);
    int RowSel() const { return rowSel_; }
    void setRowSel(int r);
    int ColSel() const { return colSel_; }
    void setColSel(int c);
    int TopRow() const;  // first data row in view
    void setTopRow(int r);
    // Scrolls as little as it takes to bring the cell into view, out from under the fixed rows and columns.
    void showCell(int row, int col);

    // Geometry of the current cell, or of (row, col), in pixels of this widget; -1 when out of range.
    int CellLeft() const { return cellRect(row_, col_).left(); }
    int CellTop() const { return cellRect(row_, col_).top(); }
    int CellWidth() const { return cellRect(row_, col_).width(); }
    int CellHeight() const { return cellRect(row_, col_).height(); }
    QRect cellRect(int row, int col) const;  // QRect(-1, -1, -1, -1) when out of range or hidden

    // --- drawing -----------------------------------------------------------------------------------
    bool Redraw() const { return redraw_; }
    void setRedraw(bool on);  // false suspends painting until switched on again

    // Scrolls so that the cell is in view and not under the fixed rows or columns; does nothing while code
    // moves the current cell.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Where the grid marks that it has the focus, in pixels of its viewport: the current cell when it is a
    // data cell in view, else the room below the fixed rows and right of the fixed columns (a grid of
    // header rows alone has no current cell to mark). Empty without the focus.
    QRect focusMark() const;

Q_SIGNALS:
    void Click();  // Row and Col are those of the clicked cell (unchanged when a fixed cell is clicked)
    void DblClick();
    void EnterCell();  // the current cell changed, by the operator or by code
    void KeyPress(int key, const QString& text);  // before the grid handles the key
    void Scroll();


protected:
    bool event(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    friend class FlexGridModel;
    friend class FlexFrozenView;
    bool validCell(int row, int col) const;
    void applySelection();
    void setCurrentCell(int r, int c, bool collapse);
    void layoutFrozen();
    int fixedHeightPx() const;
    int fixedWidthPx() const;
    void applyColumnWidth(int col);
    void forEachView(const std::function<void(QTableView*)>& f);
    void clampCurrent();
    int defaultRowPx() const;

    FlexGridModel* model_;
    FlexFrozenView* frozenRows_ = nullptr;
    FlexFrozenView* frozenCols_ = nullptr;
    FlexFrozenView* frozenCorner_ = nullptr;
    QVector<int> colTwips_;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int row_ = 1, col_ = 1, rowSel_ = 1, colSel_ = 1;
    bool redraw_ = true;
    bool syncing_ = false;
    bool showing_ = false;
};

} // namespace ui
