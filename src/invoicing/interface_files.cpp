/*
 * Turns an ExportInvoice into the XML text the tax-disk software reads, encodes it to GBK and
 * reads back the first line of the result file; it also checks and clears the exchange
 * directories. EncodeExport walks the labelled fields from fieldsOf first, so a refusal can name
 * the box to correct, and only then encodes the whole text from ExportText. Prices and amounts
 * pass through FormatNumericCell, which rounds on the decimal digits through roundDigits rather
 * than through a number type. ExportFileName and ResultFileName build both names from the same
 * document number, which is what ties a result file to its export; nothing here keeps state
 * between calls.
 */
#include "invoicing/interface_files.h"

#include "core/gbk.h"
#include "core/money.h"
#include "invoicing/tax_messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace invoicing {
namespace {

// Separates the export lines, and ExportText also puts one after the last line.
const QString kCrLf = QStringLiteral("\r\n");

// Only the value goes through XmlText; the tag name is written exactly as given.
QString element(const QString& name, const QString& value) {
    return u'<' + name + u'>' + XmlText(value) + QStringLiteral("</") + name + u'>';
}

// Rounds the decimal digits of a number half away from zero, on the digits themselves: a price may carry
// more decimals than a Money holds, and rounding twice could move a value across a half.
QString roundDigits(const QString& number, int decimals) {
    QString text = number.trimmed();
    bool negative = false;
    // The sign is taken off before the digits are handled and put back only at the end, so the
    // rounding itself always works on a magnitude.
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.startsWith(u'-');
        text = text.mid(1).trimmed();
    }
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // A value such as ".5" has no whole part, so it is treated as "0.5".
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Only the first dropped digit decides: "2.345" at 2 places drops "5" and rounds up, while
    // "2.3449" drops "4" and keeps "2.34".
    const bool roundUp = fraction.size() > decimals && fraction.at(decimals) >= u'5';
    // A short fraction is padded, so "1.5" at 2 places becomes the digits "150".
    fraction = fraction.left(decimals).leftJustified(decimals, u'0');
    QString digits = whole + fraction;
    // The increment runs over whole and fraction digits together, so a carry can cross the point:
    // "9.995" at 2 places gives "999", which becomes "000" and then "1000", that is "10.00".
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
        }
        // Every digit was a 9 and became 0, so one more leading digit is needed.
        if (i < 0)
            digits.prepend(u'1');
    }
    QString intPart = digits.left(digits.size() - decimals);
    // Leading zeros are dropped but one is kept, so "000.5" gives "0.5".
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    QString result = intPart;
    if (decimals > 0)
        result += u'.' + digits.right(decimals);
    // A result with no non-zero digit loses its sign: "-0.001" at 2 places gives "0.00", not
    // "-0.00".
    const bool zero = !result.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative && !zero ? QStringLiteral("-") : QString()) + result;
}

// The label is the Chinese box name that EncodeExport puts into its refusal message.
struct Field {
    QString label;
    QString value;
};

// Item labels count rows from 1, the same numbering ExportText writes as Xh, so a message such as
// "第2行单价" points at the second item. Price and amount are checked as the raw cells, before any
// formatting.
std::vector<Field> fieldsOf(const ExportInvoice& invoice) {
    std::vector<Field> fields = {
        {QStringLiteral("名称"), invoice.buyer.name},
        {QStringLiteral("纳税人税别号"), invoice.buyer.taxId},
        {QStringLiteral("开户行及账号"), invoice.buyer.bankAccount},
        {QStringLiteral("地址、电话"), invoice.buyer.addressPhone},
        {QStringLiteral("备注"), invoice.buyer.remark},
        {QStringLiteral("操作员姓名"), invoice.userName},
        {QStringLiteral("商品编码版本号"), invoice.goodsCodeVersion},
    };
    int row = 1;
    for (const ExportItem& item : invoice.items) {
        const QString at = QStringLiteral("第%1行").arg(row++);
        fields.push_back({at + QStringLiteral("项目"), item.name});
        fields.push_back({at + QStringLiteral("规格型号"), item.model});
        fields.push_back({at + QStringLiteral("单位"), item.unit});
        fields.push_back({at + QStringLiteral("商品编码"), item.goodsCode});
        fields.push_back({at + QStringLiteral("单价"), item.price});
        fields.push_back({at + QStringLiteral("数量"), item.quantity});
        fields.push_back({at + QStringLiteral("金额"), item.amount});
        fields.push_back({at + QStringLiteral("税率"), item.rate});
    }
    return fields;
}

} // namespace

// Eight digits is only a minimum width: a StartNo of 123456789 keeps all nine digits.
QString DocumentNumber(qint32 noPrefix, qint32 startNo) {
    return QString::number(noPrefix) + QStringLiteral("%1").arg(startNo, 8, 10, QLatin1Char('0'));
}

QString FormatNumericCell(const QString& cell, int decimals) {
    // ExportText calls this with 6 places for prices and 2 for amounts; quantity and rate are
    // written unformatted.
    return core::isWholeNumber(cell) ? roundDigits(cell, decimals) : cell;
}

// The file always declares one invoice (Zsl 1). Each line and each item element is a fixed literal
// except those built by element, which are the only places invoice values enter and are escaped.
QString ExportText(const ExportInvoice& invoice) {
    QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\" ?>"),
        QStringLiteral("<Kp>"),
        QStringLiteral("<Version>2.0</Version>"),
        QStringLiteral("<Fpxx>"),
        QStringLiteral("<Zsl>1</Zsl>"),
        QStringLiteral("<Fpsj>"),
        QStringLiteral("<Fp>"),
        element(QStringLiteral("Djh"), invoice.documentNo),
        element(QStringLiteral("Gfmc"), invoice.buyer.name),
        element(QStringLiteral("Gfsh"), invoice.buyer.taxId),
        element(QStringLiteral("Gfyhzh"), invoice.buyer.bankAccount),
        element(QStringLiteral("Gfdzdh"), invoice.buyer.addressPhone),
        element(QStringLiteral("Bz"), invoice.buyer.remark),
        element(QStringLiteral("Fhr"), invoice.userName),
        element(QStringLiteral("Skr"), invoice.userName),
        element(QStringLiteral("Spbmbbh"), invoice.goodsCodeVersion),
        QStringLiteral("<Hsbz>0</Hsbz>"),
        QStringLiteral("<Sgbz>0</Sgbz>"),
        QStringLiteral("<Spxx>"),
    };
    // Xh numbering starts at 1, matching the row labels fieldsOf gives for the refusal messages.
    int row = 1;
    for (const ExportItem& item : invoice.items) {
        lines << QStringLiteral("<Sph>") << element(QStringLiteral("Xh"), QString::number(row++))
              << element(QStringLiteral("Spmc"), item.name) << element(QStringLiteral("Ggxh"), item.model)
              << element(QStringLiteral("Jldw"), item.unit) << element(QStringLiteral("Spbm"), item.goodsCode)
              << QStringLiteral("<Qyspbm>01</Qyspbm>") << QStringLiteral("<Syyhzcbz>0</Syyhzcbz>")
              << QStringLiteral("<Lslbz></Lslbz>") << QStringLiteral("<Yhzcsm></Yhzcsm>")
              << element(QStringLiteral("Dj"), FormatNumericCell(item.price, 6))
              << element(QStringLiteral("Sl"), item.quantity)
              << element(QStringLiteral("Je"), FormatNumericCell(item.amount, 2))
              << element(QStringLiteral("Slv"), item.rate) << QStringLiteral("<Kce></Kce>")
              << QStringLiteral("</Sph>");
    }
    lines << QStringLiteral("</Spxx>") << QStringLiteral("</Fp>") << QStringLiteral("</Fpsj>")
          << QStringLiteral("</Fpxx>") << QStringLiteral("</Kp>");
    // The join leaves the last line without an ending, so one more CR LF is appended.
    return lines.join(kCrLf) + kCrLf;
}

// A refusal is returned with empty bytes, and a success with an empty refusal; callers tell the
// two apart by the refusal text.
EncodedExport EncodeExport(const ExportInvoice& invoice) {
    // Refused before anything is written: a "?" in place of a character would put a wrong name on the
    // invoice, and the operator needs to know which box to correct.
    for (const Field& f : fieldsOf(invoice)) {
        const QString bad = core::gbk::firstUnencodable(f.value);
        if (!bad.isEmpty())
            return {{}, QStringLiteral("%1中含有不能导出的字符“%2”，暂时无法导出文件").arg(f.label, bad)};
    }
    // A second check: it covers text the field walk does not, such as the document number and the
    // formatted cells.
    const std::optional<QByteArray> bytes = core::gbk::encode(ExportText(invoice));
    if (!bytes)
        return {{}, QStringLiteral("导出文件中含有不能导出的字符，暂时无法导出文件")};
    return {*bytes, {}};
}

QString ExportFileName(const QString& documentNo) { return documentNo + kExportSuffix; }
QString ResultFileName(const QString& documentNo) { return documentNo + kResultSuffix; }

QString PathIn(const QString& dir, const QString& fileName) { return QDir(dir).filePath(fileName); }

InvoiceResult ParseResultLine(const QString& line) {
    // The line is split on the full-width colon. For "x：88800000001：1，a，123" the second piece
    // gives the document number, and the third is split on the full-width comma into count "1" and
    // invoice number "123".
    const QStringList pieces = line.split(QStringLiteral("："));
    InvoiceResult failed;
    if (pieces.size() >= 2)
        failed.documentNo = pieces.at(1).trimmed();
    if (pieces.size() < 3)
        return failed;
    const QStringList parts = pieces.at(2).split(QStringLiteral("，"));
    // split always returns at least one part, so reading part 0 needs no size check.
    const QString count = parts.at(0);
    if (!core::isWholeNumber(count) || core::Money::parse(count).isZero())
        return failed;
    if (parts.size() < 3)
        return failed;
    const QString number = parts.at(2).trimmed();
    if (number.isEmpty())
        return failed;
    return {true, number, failed.documentNo};
}

std::optional<QString> ReadFirstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray line = file.readLine();
    // CR and LF are both removed so that a CR LF file does not leave a "\r" on the decoded text.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return core::gbk::decode(line);
}

DirectoryState CheckDirectory(const QString& dir) {
    // The checks run in order: a blank path is NotSet before it can be NotAbsolute, and a relative
    // path is reported before its existence is tested. A path naming a plain file counts as
    // Missing.
    if (dir.trimmed().isEmpty())
        return DirectoryState::NotSet;
    if (!QDir::isAbsolutePath(dir))
        return DirectoryState::NotAbsolute;
    if (!QFileInfo(dir).isDir())
        return DirectoryState::Missing;
    return DirectoryState::Usable;
}

QString DirectoryMessage(DirectoryState state, const QString& name, const QString& dir, const QString& purpose) {
    switch (state) {
    case DirectoryState::Usable: return {};
    case DirectoryState::NotSet: return QStringLiteral("您未设置%1，暂时无法进行%2").arg(name, purpose);
    case DirectoryState::NotAbsolute:
        return QStringLiteral("您设置的%1“%2”不是完整的路径，暂时无法进行%3").arg(name, dir, purpose);
    case DirectoryState::Missing:
        return QStringLiteral("您设置的%1“%2”不存在，暂时无法进行%3").arg(name, dir, purpose);
    }
    // Reached only for a value outside the four named states, and then it gives no message.
    return {};
}

QStringList DeleteExchangeFiles(const QString& dir, const QString& suffix) {
    QStringList failed;
    const QDir d(dir);
    // Hidden and system files are listed too, so they are deleted like the others. A failed
    // removal is recorded and the loop goes on with the rest.
    for (const QFileInfo& f : d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!f.fileName().endsWith(suffix, Qt::CaseInsensitive))
            continue;
        if (!QFile::remove(f.absoluteFilePath()))
            failed << f.fileName();
    }
    return failed;
}

QStringList TextFileNames(const QString& dir) {
    QStringList names;
    // Uses the same listing as DeleteExchangeFiles, so hidden and system text files are included.
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.fileName().endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
            names << f.fileName();
    return names;
}

} // namespace invoicing
