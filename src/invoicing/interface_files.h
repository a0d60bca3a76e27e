#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The files exchanged with the tax-disk software: the export file the interface-file screen writes, the
// result file the software writes back, and the directories both live in. Nothing here touches a
// control or the database.
namespace invoicing {

// The working values of the interface-file screen's exports.
struct InterfaceExportContext {
    QString ExportDir;        // 导出文件目录
    QString WriteBackDir;     // 回写文件目录
    QString BackupDir;        // 备份文件目录 (read, not used by the screen)
    QString ManualExportDir;  // 手动导出目录
    qint32 NoPrefix = 0;      // 编号字 as read at the export
    qint32 StartNo = 0;       // 起始编号 as read at the export
    QString DocumentNo;       // the document number of the last export file
};

// 编号字 followed by 起始编号 zero-filled to at least eight digits: 888 and 1 give "88800000001".
QString DocumentNumber(qint32 noPrefix, qint32 startNo);

// One row of the items grid, columns 0 to 8 as the grid holds them.
struct ExportItem {
    QString name, model, unit, quantity, price, amount, rate, tax, goodsCode;
};
struct ExportBuyer {
    QString name, taxId, addressPhone, bankAccount, remark;
};
struct ExportInvoice {
    QString documentNo;
    ExportBuyer buyer;
    QString userName;          // both reviewer (Fhr) and payee (Skr)
    QString goodsCodeVersion;  // Spbmbbh
    std::vector<ExportItem> items;
};

// The export text, every line ended by CR LF. Values are escaped for XML ("&", "<", ">"); prices are
// written "0.000000" and amounts "0.00" when the cell holds a number, unchanged otherwise.
QString ExportText(const ExportInvoice& invoice);

// The export file's bytes in code page 936, or, when a value holds a character that GBK cannot, nothing
// and the message that names the field.
struct EncodedExport {
    QByteArray bytes;
    QString refusal;
};
EncodedExport EncodeExport(const ExportInvoice& invoice);

// A numeric cell rounded half away from zero to `decimals` places; a cell that is not a number is
// returned unchanged.
QString FormatNumericCell(const QString& cell, int decimals);

// "<document number>.XML" and "<document number>_开票结果.txt".
QString ExportFileName(const QString& documentNo);
QString ResultFileName(const QString& documentNo);
// A directory joined with a file name.
QString PathIn(const QString& dir, const QString& fileName);

// What the first line of a result file says. A line without the pieces the reading takes, or with a
// count that is not a number, is a failure like a count of 0.
struct InvoiceResult {
    bool printed = false;
    QString invoiceNo;  // the number of the printed paper invoice when printed
    // The export's document number the line names (its second "："-separated piece, blanks dropped);
    // nullopt when the line has no such piece.
    std::optional<QString> documentNo;
};
InvoiceResult ParseResultLine(const QString& line);
// The first line of the file, decoded from code page 936; nullopt when the file cannot be read.
std::optional<QString> ReadFirstLine(const QString& path);

// ---- directories ----

enum class DirectoryState { Usable, NotSet, NotAbsolute, Missing };
DirectoryState CheckDirectory(const QString& dir);
// "您未设置<name>，暂时无法进行<purpose>" and its variants for a path that is not complete or does not
// exist; empty for a usable directory.
QString DirectoryMessage(DirectoryState state, const QString& name, const QString& dir, const QString& purpose);

// Deletes the plain files of the directory whose names end with `suffix` (letter case ignored); other
// files and subdirectories stay. Returns the names that could not be deleted.
QStringList DeleteExchangeFiles(const QString& dir, const QString& suffix);
// The names of the plain files of the directory ending in ".TXT" in any letter case.
QStringList TextFileNames(const QString& dir);

inline const QString kExportSuffix = QStringLiteral(".XML");
inline const QString kResultSuffix = QStringLiteral("_开票结果.txt");

} // namespace invoicing
