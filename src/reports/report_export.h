#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace reports {

class ReportScreen;

// The rows one sheet of a workbook holds.
constexpr qint64 kSheetRows = 1048576;

// The sheet rows a grid of `gridRows` rows (its header rows included) takes: the title, a blank row, the
// office and range, the grid, and the blank row that closes the table.
qint64 sheetRowsFor(qint64 gridRows);

// The 导出Excel command of both report screens: asks for a file name and writes the screen's grid into a
// workbook. A grid holding only its header rows exports nothing and asks nothing; a grid larger than a
// sheet of `sheetRows` rows is refused with a message before any dialog.
void ExportCommand(ReportScreen& screen, qint64 sheetRows = kSheetRows);

// Writes the screen's grid as a report sheet to the chosen path, its file name's extension replaced by
// ".xlsx". A grid larger than a sheet is refused with a message, and a file of the resulting name that the
// operator did not choose is replaced only when the operator agrees. The workbook is built in a temporary
// file beside it and renamed into place only when it is complete: a failure is shown in the error box and
// leaves no file. Reports success and failure itself.
void ExportGridToExcel(ReportScreen& screen, const QString& chosenPath, qint64 sheetRows = kSheetRows);

// The chosen path without the extension of its file name: cut before the first "." after the last
// folder separator ("/" or "\"); the folders are never cut.
QString withoutExtension(const QString& path);

// A name the workbook accepts for a sheet: at most 31 characters, none of []:*?/\, not starting or ending
// with an apostrophe; "Sheet1" when nothing is left.
QString validSheetName(const QString& name);

// The name the save dialog proposes for the screen's office as its office box shows it now.
QString proposedFileName(const ReportScreen& screen);

// The office name of an office box text: the text after its first blank, the whole text without one.
QString officeNameOf(const QString& officeText);

// A cell's text as the number the sheet holds for an amount: what QString::toDouble reads, nothing when it
// reads nothing. Much faster than toDouble for the texts the grids hold, which a long ledger has by the
// hundred thousand.
std::optional<double> cellNumber(QStringView text);
// The same for 序, read as QString::toLongLong reads it.
std::optional<qlonglong> cellWholeNumber(QStringView text);

} // namespace reports
