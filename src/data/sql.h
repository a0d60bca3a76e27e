#pragma once

#include <QByteArrayView>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <stdexcept>
#include <vector>

struct sqlite3_stmt;
class QSqlError;

namespace data {

// A statement that failed, with the driver's own text. Screens catch it and tell the operator.
class DbError : public std::runtime_error {
public:
    // Refused: the server answered and refused the statement; the connection is sound. ConnectionLost: the
    // connection broke under the statement. NoAnswer: the statement got no answer within its bound and was
    // cancelled. After either of the last two what the server did with it is unknown, nothing more is sent
    // on that connection, and the next action opens it again.
    enum class Cause { Refused, ConnectionLost, NoAnswer };
    explicit DbError(const QString& text, const QString& nativeCode = {}, std::vector<int> numbers = {},
                     Cause cause = Cause::Refused);
    // The connection is given up: it broke, or a statement on it went unanswered.
    bool connectionLost() const { return cause_ != Cause::Refused; }
    // Given up because the server did not answer in time, not because the connection broke.
    bool timedOut() const { return cause_ == Cause::NoAnswer; }
    const QString& text() const { return text_; }
    const QString& nativeCode() const { return nativeCode_; }
    // The error number of the failure's cause when the driver gives one, else 0 (for "错误码: " boxes): of
    // SQL Server's records the first, not the "statement has been terminated" that follows it.
    int number() const { return numbers_.empty() ? 0 : numbers_.front(); }
    // Every error number the driver reported for the failure, in its order.
    const std::vector<int>& numbers() const { return numbers_; }
    bool hasNumber(int n) const;

private:
    QString text_;
    QString nativeCode_;
    std::vector<int> numbers_;
    Cause cause_ = Cause::Refused;
};

// A commit whose answer never came: the connection broke at COMMIT, or it got no answer in time. The
// server may have committed before the answer was lost, or not: the recording must read what the database
// holds (findOutCommit) before it tells the operator anything.
class CommitUnknown : public DbError {
public:
    explicit CommitUnknown(const DbError& cause);
};

// What a recording whose commit went unanswered finds in the database.
enum class CommitFound { Recorded, NotRecorded, Unknown };
// Opens the connection again and asks `recorded` (a read of the rows the recording wrote) whether the
// recording stands. Unknown when no connection can be had or the read fails.
CommitFound findOutCommit(const std::function<bool()>& recorded);

// The DbError for a driver's error, in words for the operator where the cause is known (see lockWaitText),
// decided by the error numbers, whatever the language of the login's messages. `numbers` are those of every
// record the driver holds for the failure (see QSqlError's own code, which may carry only the last one).
DbError dbErrorFrom(const QSqlError& e, const std::vector<int>& numbers = {});

// True when a statement failed on a unique key or index: a second operator inserted the same key first.
bool isDuplicateKey(const DbError& e);

// True when a statement failed because `table` is not in the database. A statement may name several
// tables, and only the failure's own words say which one is missing: SQL Server's error 208 names it in
// quotes, whatever the login's language; SQLite says "no such table: " and the name.
bool tableMissing(const DbError& e, const QString& table);
// True when the failure is SQL Server's own "invalid object name", as against the embedded engine's.
bool missingOnServer(const DbError& e);

// Runs a query on the shared connection with bound values and reads every row. Throws DbError.
std::vector<QSqlRecord> select(const QString& sql, const QVariantList& params = {});
// The first row, taken in C++ (neither TOP nor LIMIT is portable).
std::optional<QSqlRecord> selectFirst(const QString& sql, const QVariantList& params = {});

// The current row of a forward-only query. Columns are read by their place in the select list; a name,
// where a reader prefers one, is looked up once per statement. Building a QSqlRecord for every row and
// finding each column by name in it costs more than reading the row itself.
//
// On SQLite the statement is stepped with the engine's own interface on the connection's handle (values
// bound and columns typed exactly as Qt's driver does it): the driver's copy of every value into a
// QVariant would cost more than the engine's read of an indexed list.
// A number read back as the plain decimal text the leading-number rule reads: SQLite keeps an amount
// column's value as a double, and Qt's own text of one is "5e-04" for 0.0005, which that rule reads as 5.
QString plainNumberText(double d);
// A cell's text as the program reads it: a double in the plain decimal form above, anything else as Qt
// writes it.
QString cellText(const QVariant& v);

class Row {
public:
    explicit Row(const QSqlQuery& query) : query_(&query) {}
    explicit Row(sqlite3_stmt* statement);
    QVariant value(int column) const;
    QVariant value(const QString& name) const { return value(column(name)); }
    QString text(int column) const;  // null reads as empty; a double as cellText writes it
    // The same text appended to `to`: on SQLite straight from the engine's buffer, without a string of
    // its own.
    void appendText(int column, QString& to) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;
    bool holdsText(int column) const;  // the value is a text (SQLite: its storage class is TEXT)
    // A text as the engine holds it (SQLite: its UTF-8 bytes), valid until the next step; nothing for a
    // value of another type, or where the driver hands out no text of the engine's own (ODBC).
    std::optional<QByteArrayView> engineText(int column) const;
    int column(const QString& name) const;  // -1 when the statement has no such column

private:
    const QSqlQuery* query_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    int columns_ = 0;  // the statement's, counted once
    mutable std::vector<std::pair<QString, int>> names_;
};

// Binds a value (1-based) to a statement of the SQLite engine as Qt's SQLite driver binds it, as the lists
// stepped on the connection's handle bind theirs; returns the engine's result code.
int bindSqlite(sqlite3_stmt* statement, int index, const QVariant& value);

// Runs a query and hands each row to `each` as it is read. Throws DbError.
void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const Row&)>& each);

// Reads rows straight into plain structs. `read` takes a `const Row&`; readers still written for a
// `const QSqlRecord&` are served through select().
template <class T, class Read>
std::vector<T> selectAs(const QString& sql, const QVariantList& params, Read&& read) {
    std::vector<T> out;
    if constexpr (std::is_invocable_v<Read&, const Row&>) {
        forEachRow(sql, params, [&](const Row& r) { out.push_back(read(r)); });
    } else {
        for (const QSqlRecord& r : select(sql, params))
            out.push_back(read(r));
    }
    return out;
}

// Runs one statement; returns the rows it touched. Throws DbError.
int execute(const QString& sql, const QVariantList& params = {});
// As execute, and fails (DbError naming `what`, see rowCountText) unless exactly `expected` rows were
// touched.
void executeExpect(const QString& sql, const QVariantList& params, int expected, const QString& what);
// What the operator reads when a statement touched another number of rows than expected: fewer means the
// rows were changed or removed by someone else meanwhile, more means the step stopped rather than change
// rows it was not meant to.
QString rowCountText(const QString& what, int expected, int actual);
// Runs an INSERT and returns the identity of the row it inserted (never one that a trigger of the table
// inserted elsewhere meanwhile). Throws DbError, also when no identity comes back.
QVariant insertReturningId(const QString& sql, const QVariantList& params = {});

// "?,?,?" for a list of n bound values (at least one "?" so that an empty list stays valid SQL when
// paired with a value that matches nothing).
QString placeholders(int n);

// A null of text type for optional columns: empty text is stored as null.
QVariant nullIfEmpty(const QString& text);
// The text itself, but never a null one: a column meant to hold a text, even an empty one, gets "" (a
// null QString binds as NULL).
QString emptyIfNull(const QString& text);
QVariant nullText();

// Tests inject failures here: the hook sees every statement before it runs, and "COMMIT" before a
// transaction commits, and may throw DbError.
using StatementHook = std::function<void(const QString& sql, const QVariantList& params)>;
void setStatementHook(StatementHook hook);

// The tests watch here what SQL Server would be sent: the watch sees the SQL Server form of every statement
// built (data::dialect::render), whichever engine runs it, and may throw DbError.
using ServerFormWatch = std::function<void(const QString& serverSql)>;
void setServerFormWatch(ServerFormWatch watch);

// Runs one of a newly opened session's own settings (SET ..., PRAGMA ...), or the check of them, as it is
// written and as a plain batch (no server cursor, inside whose procedure a SET would not outlast the call):
// the hook sees it, the watch does not. Returns the first row's values when it gives one. Throws DbError.
QVariantList executeSessionSetting(const QString& sql);

// How long a statement sent to SQL Server may go without an answer before the driver cancels it. A recording's
// statements (and any statement outside a report) get the recording bound; a report's reads, inside a
// LongStatements scope, the report bound. Tests make them small.
struct StatementBounds {
    int recordingSeconds = 40;
    int reportSeconds = 600;
};
StatementBounds statementBounds();
void setStatementBounds(const StatementBounds& bounds);
// While it lives, statements get the report bound: the reads of a report over years of a large office.
class LongStatements {
public:
    LongStatements();
    ~LongStatements();
    LongStatements(const LongStatements&) = delete;
    LongStatements& operator=(const LongStatements&) = delete;
};

// What the operator reads when the connection to the server broke under a statement.
QString lostConnectionText();
// What the operator reads when a statement got no answer within its bound and was cancelled. A write
// outside any transaction (`mayHaveRun`) may have been carried out before the cancel reached the server:
// its text says that this is not known, not that it was cancelled.
QString noAnswerText(int seconds, bool mayHaveRun = false);
// The opening of what the operator reads when a recording's commit went unanswered, by what was then found:
// the recording named before it ("押金收款（…）"), what was found or what to check after it. `timedOut`: the
// commit got no answer in time (CommitUnknown::timedOut), rather than the connection breaking under it.
QString unansweredCommitText(CommitFound found, bool timedOut = false);
// What a commit without an answer says by itself, before the recording has read what the database holds.
QString commitUnknownText();
// What the operator reads when a lost connection could not be opened again for the next action, with the
// reason the new connection gave (a changed password, a database not to be used).
QString reconnectFailedText(const QString& why);

// What the operator reads when a statement waited for another operator's locks until the time-out.
QString lockWaitText();
// What the operator reads when the server chose this session's transaction to end a deadlock with
// another operator's.
QString deadlockText();

// Rolls back unless committed: every step that writes more than one statement runs inside one.
class Transaction {
public:
    Transaction();  // throws DbError when no transaction can be started
    ~Transaction();
    void commit();  // throws DbError
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    bool open_ = false;
};

} // namespace data
