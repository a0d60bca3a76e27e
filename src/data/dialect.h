#pragma once

#include <QString>

namespace data::dialect {

// The few places where SQL Server and SQLite read SQL differently. Statements are built from these
// fixed fragments only; values always go in as bound parameters.

// Length of a text expression, trailing blanks ignored as SQL Server's LEN does.
QString len(const QString& expr);
// A date or date-time expression as a "yyyymmdd" text, for period comparisons.
QString ymd(const QString& expr);
// An expression with trailing blanks removed, where SQL Server's "=" would have ignored them.
QString rtrim(const QString& expr);
// Text concatenation of two expressions.
QString concat(const QString& a, const QString& b);
// The table hint that makes a read inside a write transaction hold its rows (and the gaps between them)
// until the commit, so that a check and the write that rests on it cannot be overtaken: " WITH (UPDLOCK,
// HOLDLOCK)" after the table name on SQL Server; nothing on SQLite, where the transaction took the write
// lock when it began.
QString holdForUpdate();
// (No "now" here: today and now come from the program's clock, core::today() and core::now(), bound as
// values, so that a fixed clock fixes them everywhere.)

} // namespace data::dialect
