#include "ui/print_page.h"

#include "ui/host.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPrinter>

namespace ui {

namespace {
constexpr qreal kMmPerInch = 25.4;
} // namespace

QFont PageFont::font() const {
    QFont f;
    // Where the receipt fonts are not installed, the CJK font stands in for the whole text: a text whose
    // Latin part came from one font and its ideographs from another would have two ascents, and its top
    // would not lie where the model puts it.
    f.setFamilies({family, QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

PageText& PrintPage::addText(const QString& name, const QString& t, qreal leftMm, qreal topMm, const PageFont& font) {
    texts.push_back(PageText{name, t, font, QPointF(leftMm, topMm)});
    return texts.back();
}

PageLine& PrintPage::addLine(const QString& name, qreal x1, qreal y1, qreal x2, qreal y2, int width) {
    lines.push_back(PageLine{name, QPointF(x1, y1), QPointF(x2, y2), width});
    return lines.back();
}

const PageText* PrintPage::text(const QString& name) const {
    for (const PageText& t : texts)
        if (t.name == name)
            return &t;
    return nullptr;
}

PageText* PrintPage::text(const QString& name) {
    return const_cast<PageText*>(static_cast<const PrintPage*>(this)->text(name));
}

const PageLine* PrintPage::line(const QString& name) const {
    for (const PageLine& l : lines)
        if (l.name == name)
            return &l;
    return nullptr;
}

qreal mmToPixelsX(qreal mm, const QPaintDevice& device) { return mm * device.logicalDpiX() / kMmPerInch; }
qreal mmToPixelsY(qreal mm, const QPaintDevice& device) { return mm * device.logicalDpiY() / kMmPerInch; }

qreal textWidthMm(const PageFont& font, const QString& text, const QPaintDevice& device) {
    // QFontMetricsF with a device sizes the points for that device's resolution, as the painter will.
    const QFontMetricsF fm(font.font(), &device);
    return fm.horizontalAdvance(text) * kMmPerInch / device.logicalDpiX();
}

qreal textHeightMm(const PageFont& font, const QPaintDevice& device) {
    const QFontMetricsF fm(font.font(), &device);
    return fm.height() * kMmPerInch / device.logicalDpiY();
}

void renderPage(const PrintPage& page, QPainter& painter, QPointF originPx) {
    QPaintDevice* device = painter.device();
    if (!device)
        return;
    const auto at = [&](QPointF mm) {
        return originPx + QPointF(mmToPixelsX(mm.x(), *device), mmToPixelsY(mm.y(), *device));
    };
    const auto drawTexts = [&] {
        for (const PageText& t : page.texts) {
            if (t.text.isEmpty())
                continue;
            const QFont f = t.font.font();
            painter.setFont(f);
            const QFontMetricsF fm(f, device);
            QPointF topLeft = at(t.topLeft);
            if (t.alignRight)
                topLeft.setX(at(QPointF(t.topLeft.x() + t.boxWidth, 0)).x() - fm.horizontalAdvance(t.text));
            painter.drawText(QPointF(topLeft.x(), topLeft.y() + fm.ascent()), t.text);
        }
    };
    const auto drawLines = [&] {
        for (const PageLine& l : page.lines) {
            // A cosmetic pen is as wide in device pixels whatever the painter's transformation.
            QPen pen(Qt::black);
            pen.setWidth(std::max(1, l.width));
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.drawLine(at(l.from), at(l.to));
        }
    };
    painter.save();
    painter.setPen(Qt::black);
    if (page.linesFirst) {
        drawLines();
        painter.setPen(Qt::black);
        drawTexts();
    } else {
        drawTexts();
        drawLines();
    }
    painter.restore();
}

bool printPage(const PrintPage& page, QPrinter& printer, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Where the print system offers no printer, the printer is a PDF printer without a file. Starting it
    // would fail and yet leave it marked active, and an active printer refuses every later change, the
    // PDF file chosen in the set-up included: no print would work again until the program restarts.
    const bool native = printer.outputFormat() == QPrinter::NativeFormat;
    if (native ? !printer.isValid() : printer.outputFileName().isEmpty())
        return fail(QStringLiteral("没有可用的打印机"));
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(printer.printerName().isEmpty()
                        ? QStringLiteral("打印机无法开始打印")
                        : QStringLiteral("打印机“%1”无法开始打印").arg(printer.printerName()));
    renderPage(page, painter);
    if (!painter.end())
        return fail(QStringLiteral("打印文档未能完成"));
    if (printer.printerState() == QPrinter::Error)
        return fail(QStringLiteral("打印机报告错误"));
    return true;
}

QString printerName(const QPrinter& printer) {
    // The print system knows the PDF printer by no name; this is the one the set-up dialog lists it under.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return QStringLiteral("打印到文件(PDF)");
    return printer.printerName();
}

QPrinter& currentPrinter() {
    // Never destroyed: a printer torn down after the application has gone can reach a print system
    // that is already shut down.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

bool ChoosePrinter(bool reportCancel) {
    if (host().setupPrinter(currentPrinter()))
        return true;
    if (reportCancel)
        msgBox(QStringLiteral("取消打印机设置!"), Buttons::Ok, Icon::Information, QStringLiteral("系统提示"));
    return false;
}

PagePreview::PagePreview(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void PagePreview::setPage(const PrintPage& page) {
    page_ = page;
    resize(qRound(mmToPixelsX(page.size.width(), *this)), qRound(mmToPixelsY(page.size.height(), *this)));
    update();
}

void PagePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    renderPage(page_, painter);
}

} // namespace ui
