#pragma once

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;
class QPaintDevice;
class QPrinter;

namespace ui {

// The font of a printed text: the family, its size in points and its weight.
struct PageFont {
    QString family = QStringLiteral("微软雅黑");
    qreal pointSize = 9;
    bool bold = false;

    QFont font() const;
    bool operator==(const PageFont&) const = default;
};

// One text of a printed page, with its top-left corner in millimetres from the drawing origin (the top
// left corner of the printable area). A right-aligned text ends at left + boxWidth instead: its width is
// measured, in its own font, on the device it is drawn on, as a printer measures it.
struct PageText {
    QString name;  // the design name ("Label3(0)"), by which screens and tests find it
    QString text;
    PageFont font;
    QPointF topLeft;  // mm
    bool alignRight = false;
    qreal boxWidth = 0;  // mm, for right-aligned texts
};

// One straight black line between two points in millimetres, `width` device pixels wide.
struct PageLine {
    QString name;
    QPointF from;  // mm
    QPointF to;    // mm
    int width = 1;
};

// A printed page as a model: built once from the screen's entries, then drawn on the preview and sent
// to a printer, so that what the operator saw is what the printer puts on paper. Empty texts draw
// nothing. Lines are drawn after the texts unless `linesFirst`.
struct PrintPage {
    QSizeF size;  // mm: the preview's sheet
    std::vector<PageText> texts;
    std::vector<PageLine> lines;
    bool linesFirst = false;

    PageText& addText(const QString& name, const QString& text, qreal leftMm, qreal topMm, const PageFont& font = {});
    PageLine& addLine(const QString& name, qreal x1, qreal y1, qreal x2, qreal y2, int width = 1);
    const PageText* text(const QString& name) const;  // nullptr when no text has the name
    PageText* text(const QString& name);
    const PageLine* line(const QString& name) const;
};

// Millimetres to pixels of a device, across and down.
qreal mmToPixelsX(qreal mm, const QPaintDevice& device);
qreal mmToPixelsY(qreal mm, const QPaintDevice& device);
// The width of a text in millimetres, in a font sized for the device, as drawing it there would take.
qreal textWidthMm(const PageFont& font, const QString& text, const QPaintDevice& device);
qreal textHeightMm(const PageFont& font, const QPaintDevice& device);

// Draws the page on the painter's device with the page's origin at `originPx` (device pixels). Fonts are
// sized in points for that device; each text's baseline is its top plus the font's ascent measured on
// the device, so the text's top lies where the model puts it.
void renderPage(const PrintPage& page, QPainter& painter, QPointF originPx = {});

// Sends the page to the printer as one document of one page. False, with the reason in `error`, when
// the printer cannot start (none installed, an invalid one, a file that cannot be written) or the
// document could not be finished; nothing has then been printed as far as the program can tell.
bool printPage(const PrintPage& page, QPrinter& printer, QString* error = nullptr);

// The name a printer is shown and its settings are stored under: the print system's name, and for the
// PDF printer, which has none there, the name the printer set-up offers it under.
QString printerName(const QPrinter& printer);

// The printer that printing uses: the one chosen last in the printer set-up, else the system's default.
QPrinter& currentPrinter();

// The printer set-up command: the set-up dialog through ui::host() on the current printer. When the
// operator cancels it, "取消打印机设置!" is shown if `reportCancel`. Returns whether a printer was chosen.
bool ChoosePrinter(bool reportCancel = true);

// A sheet of paper on the screen showing a page model at the screen's resolution.
class PagePreview : public QWidget {
public:
    explicit PagePreview(QWidget* parent = nullptr);
    void setPage(const PrintPage& page);  // sizes the sheet to the page and repaints
    const PrintPage& page() const { return page_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    PrintPage page_;
};

} // namespace ui
