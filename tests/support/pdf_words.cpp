/*
 * Runs pdftotext with -bbox on a PDF and parses its XHTML output into words that carry a page
 * number and a box in millimetres. Both the words and any text a test looks for pass through the
 * same normalisation, so comparisons match like with like. readPdfWords fills the list,
 * findPdfWord searches it, and canonicalPdfText gives tests the normalisation for their own
 * checks.
 */
#include "support/pdf_words.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace testsupport {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

// NFKC maps the Kangxi radicals back to their ideographs but not the radicals supplement, where the CJK
// fonts put the simplified forms of a few common characters (门, 见, 角, 长 ...).
QString canonical(const QString& text) {
    static const QString radicals = QStringLiteral("⺠⺟⺧⺩⺫⺬⺮⻁⻄⻅⻆⻉⻋⻓⻔⻗⻘⻙⻚⻛⻜⻝⻢⻣⻤⻥⻦⻧⻨⻩⻬⻮⻰⻳");
    static const QString ideographs = QStringLiteral("民母牛王目示竹虎西见角贝车长门雨青韦页风飞食马骨鬼鱼鸟卤麦黄齐齿龙龟");
    QString out = text.normalized(QString::NormalizationForm_KC);
    // The two strings pair by position, so the radical at index i becomes the ideograph at index
    // i; both strings must keep the same length and order.
    for (QChar& c : out) {
        const qsizetype i = radicals.indexOf(c);
        if (i >= 0)
            c = ideographs[i];
    }
    return out;
}

} // namespace

QVector<PdfWord> readPdfWords(const QString& pdfPath, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QVector<PdfWord>{};
    };
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("words.html"));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfPath, out});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(QStringLiteral("pdftotext failed: %1 %2").arg(p.errorString(), QString::fromLocal8Bit(p.readAllStandardError())));
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no pdftotext output"));
    // The output is XHTML; its DOCTYPE names a DTD the reader need not fetch.
    QByteArray xml = f.readAll();
    // The second replace closes the comment only when the DOCTYPE ends with exactly that DTD text;
    // otherwise the comment stays open and the reader reports an error below.
    xml.replace(QByteArray("<!DOCTYPE"), QByteArray("<!--DOCTYPE"));
    xml.replace(QByteArray("-transitional.dtd\">"), QByteArray("-transitional.dtd\"-->"));
    QXmlStreamReader r(xml);
    QVector<PdfWord> words;
    // Counts page elements as they open, so words on the first page get 1.
    int page = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("page")) {
            ++page;
        } else if (r.name() == QLatin1String("word")) {
            const auto a = r.attributes();
            const double x0 = a.value(QLatin1String("xMin")).toDouble(), y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble(), y1 = a.value(QLatin1String("yMax")).toDouble();
            PdfWord w;
            w.page = page;
            // readElementText consumes everything up to the word's end tag, so the loop resumes
            // after it.
            w.text = canonical(r.readElementText());
            w.mm = QRectF(QPointF(x0 * kMmPerPoint, y0 * kMmPerPoint), QPointF(x1 * kMmPerPoint, y1 * kMmPerPoint));
            words.push_back(w);
        }
    }
    // A parse error anywhere discards the words already gathered.
    if (r.hasError())
        return fail(QStringLiteral("pdftotext output unreadable: %1").arg(r.errorString()));
    return words;
}

QString canonicalPdfText(const QString& text) { return canonical(text); }

// Returns a pointer into `words` that stays valid only while that vector is unchanged; when
// several words match, the earliest in reading order wins.
const PdfWord* findPdfWord(const QVector<PdfWord>& words, const QString& text, bool prefix) {
    const QString wanted = canonical(text);
    for (const PdfWord& w : words)
        if (prefix ? w.text.startsWith(wanted) : w.text == wanted)
            return &w;
    return nullptr;
}

} // namespace testsupport
