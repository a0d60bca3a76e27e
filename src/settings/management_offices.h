#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace settings {

// The export-file numbering of one management office (设置管理处.编号字 and 起始编号); nullopt where the
// column is null.
struct ExportNumbering {
    std::optional<qint64> NoPrefix;  // 编号字: one to three digits, the first not 0
    std::optional<qint64> StartNo;   // 起始编号: the serial the office's next export file takes
};

// The numbering of the office; nullopt when no office has the code. Throws data::DbError.
std::optional<ExportNumbering> officeNumbering(const QString& officeCode);
// Whether an office other than this one has the prefix. Throws data::DbError.
bool prefixUsedByOtherOffice(const QString& officeCode, qint64 prefix);
// What storing an office's numbering did; a refused store wrote nothing.
struct NumberingStore {
    enum Outcome {
        Stored,
        PrefixTaken,   // another office has the prefix
        StartTooLow,   // the office keeps the prefix and the serial is below its stored one (`least`)
        OfficeMissing, // no office has the code
    };
    Outcome outcome = Stored;
    qint64 least = 1;  // StartTooLow: the smallest serial the office takes (its stored one)
};
// Stores prefix and serial for the office when the rules hold: no other office has the prefix, and an
// office keeping its prefix never takes a lower serial (the numbers below it may have been used). The
// rules are checked and the row written in one transaction, and the write itself holds only while they
// do, so that two stations saving at once cannot lower a serial or give two offices one prefix. Throws
// data::DbError.
NumberingStore storeNumbering(const QString& officeCode, qint64 prefix, qint64 startNo);

// The export-file number: the prefix, then the serial written with at least eight digits.
QString ExportFileNumber(qint64 prefix, qint64 startNo);

// The largest serial the interface-file invoicing can hold (a 32-bit signed whole number).
constexpr qint64 kLargestStartNo = 2147483647;

// Code and name of every office in the table, closed or not, in code order: the office settings files
// beside the program are named after the names, whichever offices are listed.
struct OfficeName {
    QString code;
    QString name;
};
std::vector<OfficeName> allOfficeNames();

} // namespace settings
