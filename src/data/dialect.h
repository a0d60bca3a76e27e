#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace data::dialect {

// The few places where SQL Server and SQLite read SQL differently. Statements are built from these
// fixed fragments only; values always go in as bound parameters.
//
// A fragment is written engine-neutral and takes its form when the statement is sent (render, below): the
// same built statement can then be shown in either engine's form, and the tests, which run on SQLite, see
// what SQL Server would have been sent as well.

enum class Engine { Sqlite, SqlServer };

// The engine of the shared connection.
Engine engine();

// Length of a text expression, trailing blanks ignored as SQL Server's LEN does.
QString len(const QString& expr);
// A date or date-time expression as a "yyyymmdd" text, for period comparisons.
QString ymd(const QString& expr);
// An expression with trailing blanks removed, where SQL Server's "=" would have ignored them.
QString rtrim(const QString& expr);
// Text concatenation of two expressions.
QString concat(const QString& a, const QString& b);
// The table hint after a table name that makes a read inside a write transaction hold its rows (and the
// gaps between them) until the commit, so that a check and the write that rests on it cannot be
// overtaken (SQL Server). SQLite needs none: its transactions take the write lock when they begin.
QString holdLock();
// A piece of statement written once for each engine, where the two have no common form (a table of the
// session's own: SQLite's temp schema, SQL Server's #table).
QString perEngine(const QString& sqlite, const QString& server);
// (No "now" here: today and now come from the program's clock, core::today() and core::now(), bound as
// values, so that a fixed clock fixes them everywhere.)

// The statement as `engine` reads it, for the values bound to it. On SQL Server, a text value of more than
// 254 bytes in UTF-8 (the bytes Qt's ODBC driver hands FreeTDS) goes as a long text (text on SQL Server
// 2000), which neither "=" nor rtrim() takes there: such a value compared in a condition is cast to
// varchar(8000).
QString render(const QString& sql, Engine engine, const QVariantList& params = {});

// Qt's ODBC driver binds no Unicode for FreeTDS: a text reaches SQL Server converted by FreeTDS into the
// database's code page, and a character the conversion does not carry over as itself arrives as another one
// (for code page 936 FreeTDS converts with GB18030: "€" would arrive as A2E3, not as the code page's 80). For
// the first bound text holding such a character, what the operator reads: the field (the column the value goes
// to or is compared with, as the statement names it) and the character. Empty when every text arrives as
// itself, and reads back so. `codePage` is the database's (936 for Chinese_PRC collations).
QString textNotHeld(const QString& sql, const QVariantList& params, int codePage);
// Why a session must not be used whose database's code page read as `reported` (the collation's: 0 for a
// collation without one, NULL when it cannot be read): no text could be checked before it is sent. Empty
// when `reported` is a code page.
QString codePageUnknown(const QVariant& reported);

// What the statement would send to SQL Server that SQL Server cannot read: SQLite-only words, a new
// identity read from the session rather than from the statement, and column names spelled otherwise than
// the schema spells them (which a case-sensitive collation refuses). Empty when there is nothing.
QStringList serverFormFaults(const QString& serverSql);

} // namespace data::dialect
