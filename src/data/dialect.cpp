#include "data/dialect.h"

#include "data/connection.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace data::dialect {
namespace {

// A fragment inside a built statement: kOpen, its name, kArgs, its arguments separated by kNext, kClose.
// Private-use characters, which no statement, name or value of the suite holds.
constexpr QChar kOpen(0xE000);
constexpr QChar kArgs(0xE001);
constexpr QChar kNext(0xE002);
constexpr QChar kClose(0xE003);

QString fragment(const QString& name, const QStringList& args = {}) {
    return kOpen + name + kArgs + args.join(kNext) + kClose;
}

QString formOf(const QString& name, const QStringList& a, Engine e) {
    const bool sqlite = e == Engine::Sqlite;
    const QString x = a.value(0);
    if (name == QLatin1String("len"))
        return sqlite ? QStringLiteral("length(rtrim(%1))").arg(x) : QStringLiteral("len(%1)").arg(x);
    if (name == QLatin1String("ymd"))
        return sqlite ? QStringLiteral("strftime('%Y%m%d', %1)").arg(x)
                      : QStringLiteral("convert(char(8), %1, 112)").arg(x);
    if (name == QLatin1String("concat"))
        return sqlite ? QStringLiteral("(%1 || %2)").arg(x, a.value(1))
                      : QStringLiteral("(%1 + %2)").arg(x, a.value(1));
    if (name == QLatin1String("engine"))
        return sqlite ? x : a.value(1);
    if (name == QLatin1String("holdlock"))
        return sqlite ? QString() : QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)");
    return x;
}

// Qt's ODBC driver binds a text of more than 254 bytes (127 UTF-16 characters) as ntext.
bool bindsAsNtext(const QVariant& v) { return v.typeId() == QMetaType::QString && v.toString().size() * 2 > 254; }

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#'; }

// Casts the long texts that a condition compares: a "?" after WHERE, ON, HAVING, WHEN, AND, OR, LIKE,
// BETWEEN or IN, until SELECT, SET, VALUES, THEN or ELSE starts a list of values again (where a long text
// may go to an ntext column as it is).
QString castLongTexts(const QString& sql, const QVariantList& params) {
    bool any = false;
    for (const QVariant& v : params)
        any = any || bindsAsNtext(v);
    if (!any)
        return sql;
    static const QSet<QString> conditions{QStringLiteral("WHERE"), QStringLiteral("ON"),      QStringLiteral("HAVING"),
                                          QStringLiteral("WHEN"),  QStringLiteral("AND"),     QStringLiteral("OR"),
                                          QStringLiteral("LIKE"),  QStringLiteral("BETWEEN"), QStringLiteral("IN")};
    static const QSet<QString> values{QStringLiteral("SELECT"), QStringLiteral("SET"), QStringLiteral("VALUES"),
                                      QStringLiteral("THEN"), QStringLiteral("ELSE")};
    QString out;
    out.reserve(sql.size() + 64);
    bool inCondition = false;
    int param = 0;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < sql.size() && sql[j] != close)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < sql.size() && isWordChar(sql[j]))
                ++j;
            const QString word = sql.mid(i, j - i).toUpper();
            if (conditions.contains(word))
                inCondition = true;
            else if (values.contains(word))
                inCondition = false;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == u'?') {
            const QVariant v = params.value(param++);
            out += inCondition && bindsAsNtext(v) ? QStringLiteral("CAST(? AS nvarchar(4000))") : QStringLiteral("?");
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The statement without its quoted literals, for looking at its words.
QString withoutLiterals(const QString& sql) {
    static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
    QString s = sql;
    return s.replace(literal, QStringLiteral("''"));
}

// The schema's names spelled in Latin letters, by their lower-case form: every spelling in use, and each
// table's own (where two tables spell one name differently, as id and ID).
struct SchemaNames {
    QHash<QString, QSet<QString>> spellings;
    QHash<QString, QHash<QString, QString>> columnsOf;  // table -> lower-case name -> spelling
};

const SchemaNames& schemaNames() {
    static const SchemaNames names = [] {
        SchemaNames out;
        QFile f(QStringLiteral(":/db/schema.sql"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        static const QRegularExpression column(
            QStringLiteral("^\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+(?:TEXT|INTEGER|NUMERIC|REAL|DATE|DATETIME|BLOB)\\b"));
        static const QRegularExpression table(QStringLiteral("^CREATE TABLE\\s+(\\S+)\\s"));
        QString current;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            if (const QRegularExpressionMatch t = table.match(line); t.hasMatch()) {
                current = t.captured(1);
                if (current.front().isLetter() && current.front().unicode() < 128)
                    out.spellings[current.toLower()].insert(current);
            } else if (const QRegularExpressionMatch c = column.match(line); c.hasMatch()) {
                out.spellings[c.captured(1).toLower()].insert(c.captured(1));
                out.columnsOf[current].insert(c.captured(1).toLower(), c.captured(1));
            }
        }
        return out;
    }();
    return names;
}

// A name spelled otherwise than `table` spells its column.
std::optional<QString> misspelt(const QString& table, const QString& name) {
    const auto columns = schemaNames().columnsOf.constFind(table);
    if (columns == schemaNames().columnsOf.cend())
        return std::nullopt;
    const QString spelt = columns->value(name.toLower());
    if (spelt.isEmpty() || spelt == name)
        return std::nullopt;
    return QStringLiteral("%1.%2 (the schema spells %3)").arg(table, name, spelt);
}

} // namespace

Engine engine() { return isSqlite() ? Engine::Sqlite : Engine::SqlServer; }

QString len(const QString& expr) { return fragment(QStringLiteral("len"), {expr}); }

QString ymd(const QString& expr) { return fragment(QStringLiteral("ymd"), {expr}); }

QString rtrim(const QString& expr) { return QStringLiteral("rtrim(%1)").arg(expr); }

QString concat(const QString& a, const QString& b) { return fragment(QStringLiteral("concat"), {a, b}); }

QString holdLock() { return fragment(QStringLiteral("holdlock")); }

QString perEngine(const QString& sqlite, const QString& server) { return fragment(QStringLiteral("engine"), {sqlite, server}); }

QString render(const QString& sql, Engine e, const QVariantList& params) {
    QString out = sql;
    // Innermost first: the last opening has no fragment inside it.
    for (qsizetype open = out.lastIndexOf(kOpen); open >= 0; open = out.lastIndexOf(kOpen)) {
        const qsizetype close = out.indexOf(kClose, open);
        if (close < 0)
            break;
        const QString body = out.mid(open + 1, close - open - 1);
        const qsizetype args = body.indexOf(kArgs);
        const QStringList a = args < 0 ? QStringList() : body.mid(args + 1).split(kNext);
        out.replace(open, close - open + 1, formOf(body.left(args), a, e));
    }
    return e == Engine::SqlServer ? castLongTexts(out, params) : out;
}

QStringList serverFormFaults(const QString& serverSql) {
    QStringList faults;
    const QString s = withoutLiterals(serverSql);
    static const std::pair<const char*, QRegularExpression> sqliteOnly[] = {
        {"length(", QRegularExpression(QStringLiteral("\\blength\\s*\\("), QRegularExpression::CaseInsensitiveOption)},
        {"||", QRegularExpression(QStringLiteral("\\|\\|"))},
        {"ifnull", QRegularExpression(QStringLiteral("\\bifnull\\b"), QRegularExpression::CaseInsensitiveOption)},
        {"PRAGMA", QRegularExpression(QStringLiteral("\\bPRAGMA\\b"), QRegularExpression::CaseInsensitiveOption)},
        {"LIMIT", QRegularExpression(QStringLiteral("\\bLIMIT\\b"), QRegularExpression::CaseInsensitiveOption)},
        {"last_insert_rowid",
         QRegularExpression(QStringLiteral("\\blast_insert_rowid\\b"), QRegularExpression::CaseInsensitiveOption)},
        {"BEGIN IMMEDIATE",
         QRegularExpression(QStringLiteral("\\bBEGIN\\s+IMMEDIATE\\b"), QRegularExpression::CaseInsensitiveOption)},
        {"strftime", QRegularExpression(QStringLiteral("\\bstrftime\\b"), QRegularExpression::CaseInsensitiveOption)},
        {"substr(", QRegularExpression(QStringLiteral("\\bsubstr\\s*\\("), QRegularExpression::CaseInsensitiveOption)},
        {"@@IDENTITY", QRegularExpression(QStringLiteral("@@IDENTITY\\b"), QRegularExpression::CaseInsensitiveOption)},
        {"TEMP TABLE", QRegularExpression(QStringLiteral("\\bTEMP(?:ORARY)?\\s+TABLE\\b"), QRegularExpression::CaseInsensitiveOption)},
    };
    for (const auto& [word, re] : sqliteOnly)
        if (re.match(s).hasMatch())
            faults << QString::fromUtf8(word);
    if (s.contains(kOpen) || s.contains(kClose))
        faults << QStringLiteral("unrendered fragment");
    // Names of two letters or more (one-letter names are the statements' table aliases), and not a table or
    // alias before its column.
    static const QRegularExpression name(QStringLiteral("(?<![\\w@#])([A-Za-z_][A-Za-z0-9_]+)(?![\\w(.])"));
    const auto& spellings = schemaNames().spellings;
    for (auto it = name.globalMatch(s); it.hasNext();) {
        const QString word = it.next().captured(1);
        const auto known = spellings.constFind(word.toLower());
        if (known != spellings.cend() && !known->contains(word))
            faults << QStringLiteral("%1 (the schema spells %2)").arg(word, QStringList(known->values()).join(u'/'));
    }
    // A name two tables spell differently is checked against its own table's: the table it is qualified
    // with, or the statement's one table.
    static const QRegularExpression qualified(QStringLiteral("([^\\s.,()=<>+*/]+)\\.([A-Za-z_][A-Za-z0-9_]*)\\b"));
    for (auto it = qualified.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (const auto fault = misspelt(m.captured(1), m.captured(2)))
            faults << *fault;
    }
    static const QRegularExpression tableAfter(QStringLiteral("\\b(?:FROM|JOIN|INTO|UPDATE)\\s+([^\\s,()]+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (auto it = tableAfter.globalMatch(s); it.hasNext();)
        tables << it.next().captured(1);
    tables.removeDuplicates();
    if (tables.size() == 1) {
        static const QRegularExpression bare(QStringLiteral("(?<![\\w@#.])([A-Za-z_][A-Za-z0-9_]+)(?![\\w(.])"));
        for (auto it = bare.globalMatch(s); it.hasNext();) {
            const QString word = it.next().captured(1);
            if (spellings.value(word.toLower()).size() > 1)
                if (const auto fault = misspelt(tables.front(), word))
                    faults << *fault;
        }
    }
    faults.removeDuplicates();
    return faults;
}

} // namespace data::dialect
