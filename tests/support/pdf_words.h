#pragma once

#include <QRectF>
#include <QString>
#include <QVector>

namespace testsupport {

// One word of a PDF page as `pdftotext -bbox` reads it back: its text (NFKC-normalised, and with the
// radicals that CJK fonts give for some ideographs mapped back to those ideographs) and its box in
// millimetres from the paper's top left.
struct PdfWord {
    int page = 1;
    QString text;
    QRectF mm;
};

// Every word of the PDF, page by page, in reading order. Blanks split words. Empty, with the reason in
// `error`, when pdftotext is missing or cannot read the file.
QVector<PdfWord> readPdfWords(const QString& pdfPath, QString* error = nullptr);

// The text as the words are given: normalised the same way.
QString canonicalPdfText(const QString& text);

// The first word whose text equals `text`, or whose text starts with it when `prefix`; nullptr when none.
const PdfWord* findPdfWord(const QVector<PdfWord>& words, const QString& text, bool prefix = false);

} // namespace testsupport
