#include "data/dialect.h"

#include "core/gbk.h"
#include "data/connection.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <iconv.h>

#include <memory>
#include <optional>
#include <vector>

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

// Qt's ODBC driver gives FreeTDS a text as its UTF-8 bytes (it binds no Unicode for FreeTDS), declared a long
// text when there are more than 254 of them: SQL Server 2000 then receives text, later editions
// varchar(max). 85 Chinese characters are 255 bytes.
constexpr qsizetype kLongestShortText = 254;

bool bindsAsLongText(const QVariant& v) {
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString s = v.toString();
    if (s.size() > kLongestShortText)
        return true;
    if (s.size() * 3 <= kLongestShortText)  // no UTF-16 unit takes more than 3 bytes
        return false;
    return s.toUtf8().size() > kLongestShortText;
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#'; }

// Casts the long texts that a condition compares: a "?" after WHERE, ON, HAVING, WHEN, AND, OR, LIKE,
// BETWEEN or IN, until SELECT, SET, VALUES, THEN or ELSE starts a list of values again (where a long text
// may go to a column as it is). The value comes in the database's code page, as varchar does: varchar(8000)
// is the longest SQL Server 2000 compares.
QString castLongTexts(const QString& sql, const QVariantList& params) {
    bool any = false;
    for (const QVariant& v : params)
        any = any || bindsAsLongText(v);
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
            out += inCondition && bindsAsLongText(v) ? QStringLiteral("CAST(? AS varchar(8000))") : QStringLiteral("?");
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

// Whether a text reaches the database as itself: the driver converts each character into the database's code
// page, and what arrives is the character the database then holds and the one read back. FreeTDS converts
// with iconv: for a code page 936 database with GB18030 (whose bytes are code page 936's for all characters
// but a few, see core::gbk::holdsAs), for any other with the code page itself. One per code page, with what it
// learnt of each character.
class CodePage {
public:
    explicit CodePage(int number) : number_(number) {
        const QByteArray name = number == 65001 ? QByteArray("UTF-8")
                                : number == 936 ? QByteArray("GB18030")
                                                : "CP" + QByteArray::number(number);
        to_ = iconv_open(name.constData(), "UTF-8");
        from_ = iconv_open("UTF-8", name.constData());
    }
    ~CodePage() {
        if (to_ != iconv_t(-1))
            iconv_close(to_);
        if (from_ != iconv_t(-1))
            iconv_close(from_);
    }
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;
    int number() const { return number_; }

    bool holds(char32_t c) {
        if (c < 0x80)
            return true;
        const auto known = known_.constFind(c);
        if (known != known_.cend())
            return *known;
        const bool held = arrivesAsItself(c);
        known_.insert(c, held);
        return held;
    }

private:
    // The character converted by the driver is one the database holds as that character, and it reads back as
    // itself. A code page that iconv does not know holds ASCII alone, which every code page holds alike.
    bool arrivesAsItself(char32_t c) {
        if (to_ == iconv_t(-1) || from_ == iconv_t(-1))
            return false;
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        const QByteArray sent = convert(to_, utf8);
        if (sent.isEmpty() || convert(from_, sent) != utf8)
            return false;
        return number_ != 936 || core::gbk::holdsAs(c, sent);
    }
    // Empty when some byte could not be converted.
    static QByteArray convert(iconv_t cd, const QByteArray& in) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray out(in.size() * 4 + 8, '\0');
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = size_t(in.size());
        char* dst = out.data();
        size_t dstLeft = size_t(out.size());
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft != 0)
            return {};
        out.truncate(out.size() - qsizetype(dstLeft));
        return out;
    }

    int number_;
    iconv_t to_ = iconv_t(-1);
    iconv_t from_ = iconv_t(-1);
    QHash<char32_t, bool> known_;
};

// The first character of `text` the code page lacks, or an empty text.
QString firstNotHeld(const QString& text, CodePage& codePage) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (!codePage.holds(c))
            return text.mid(i, width);
        i += width - 1;
    }
    return {};
}

// A statement's words, "?" and marks, its quoted literals left out. A qualified name (t.col) is one word.
QStringList tokens(const QString& sql) {
    QStringList out;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            qsizetype j = i + 1;
            while (j < sql.size() && sql[j] != u'\'')
                ++j;
            out << QStringLiteral("''");
            i = j + 1;
        } else if (isWordChar(c) || c == u'[' || c == u'.') {
            qsizetype j = i;
            while (j < sql.size() && (isWordChar(sql[j]) || sql[j] == u'.' || sql[j] == u'[' || sql[j] == u']'))
                ++j;
            out << sql.mid(i, j - i);
            i = j;
        } else if ((c == u'<' || c == u'>' || c == u'!') && i + 1 < sql.size() &&
                   (sql[i + 1] == u'=' || sql[i + 1] == u'>')) {
            out << sql.mid(i, 2);
            i += 2;
        } else {
            out << QString(c);
            ++i;
        }
    }
    return out;
}

// The column name of a (possibly qualified, bracketed) word.
QString columnName(const QString& word) {
    QString name = word.section(u'.', -1);
    name.remove(u'[').remove(u']');
    return name;
}

bool isWord(const QString& token) { return !token.isEmpty() && isWordChar(token.front()); }

// The column the `index`-th (0-based) "?" goes to or is compared with, as the statement names it; empty when
// the statement does not say.
QString columnOfValue(const QString& sql, int index) {
    const QStringList t = tokens(sql);
    std::vector<qsizetype> marks;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i] == u'?')
            marks.push_back(i);
    if (index < 0 || size_t(index) >= marks.size())
        return {};
    const qsizetype at = marks[size_t(index)];
    const auto upper = [&t](qsizetype i) { return i >= 0 && i < t.size() ? t[i].toUpper() : QString(); };
    // INSERT INTO table (columns) VALUES (values): the column in the value's place.
    if (upper(0) == QLatin1String("INSERT")) {
        qsizetype values = -1;
        for (qsizetype i = 0; i < at; ++i)
            if (upper(i) == QLatin1String("VALUES"))
                values = i;
        if (values >= 0) {
            QStringList columns;
            for (qsizetype i = 0; i < values; ++i)
                if (t[i] == u'(') {
                    for (qsizetype j = i + 1; j < values && t[j] != u')'; ++j)
                        if (isWord(t[j]))
                            columns << columnName(t[j]);
                    break;
                }
            int place = 0;
            int depth = 0;
            for (qsizetype i = values + 2; i < at; ++i) {
                depth += t[i] == u'(' ? 1 : t[i] == u')' ? -1 : 0;
                if (depth == 0 && t[i] == u',')
                    ++place;
            }
            return columns.value(place);
        }
    }
    // column = ?, rtrim(column) = rtrim(?), column LIKE ?, column IN (?, ?), column BETWEEN ? AND ?
    static const QSet<QString> comparisons{QStringLiteral("="),    QStringLiteral("<>"), QStringLiteral("!="),
                                           QStringLiteral("<"),    QStringLiteral(">"),  QStringLiteral("<="),
                                           QStringLiteral(">="),   QStringLiteral("LIKE"), QStringLiteral("IN"),
                                           QStringLiteral("BETWEEN")};
    qsizetype op = at - 1;
    while (op >= 0 && !comparisons.contains(upper(op))) {
        const bool betweenAnd = upper(op) == QLatin1String("AND") && t.value(op - 1) == u'?' &&
                                upper(op - 2) == QLatin1String("BETWEEN");
        const bool passable = t[op] == u'(' || t[op] == u',' || t[op] == u'?' || betweenAnd ||
                              (isWord(t[op]) && t.value(op + 1) == u'(');  // a function around the value
        if (!passable)
            return {};
        --op;
    }
    for (qsizetype i = op - 1; i >= 0; --i) {
        if (t[i] == u')')
            continue;
        if (isWord(t[i]) && t.value(i + 1) != u'(')
            return columnName(t[i]);
        if (t[i] != u'(')
            break;
    }
    return {};
}

} // namespace

QString textNotHeld(const QString& sql, const QVariantList& params, int codePage) {
    static std::unique_ptr<CodePage> known;
    if (!known || known->number() != codePage)
        known = std::make_unique<CodePage>(codePage);
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].typeId() != QMetaType::QString)
            continue;
        const QString c = firstNotHeld(params[i].toString(), *known);
        if (c.isEmpty())
            continue;
        const QString column = columnOfValue(sql, i);
        const QString field = column.isEmpty() ? QStringLiteral("第 %1 项内容").arg(i + 1) : u'“' + column + u'”';
        // A password's characters are never shown, not even one of them.
        const bool secret = column.contains(QStringLiteral("密码")) ||
                            column.contains(QLatin1String("password"), Qt::CaseInsensitive);
        const QString where = QStringLiteral("数据库的字符集（代码页 %1）").arg(codePage);
        const QString what = secret ? QStringLiteral("中有无法原样存入%1的字").arg(where)
                                    : QStringLiteral("中的“%1”无法原样存入%2").arg(c, where);
        return field + what + QStringLiteral("，存入后会变成别的字：本次未保存任何内容，请改写后重试。");
    }
    return {};
}

QString codePageUnknown(const QVariant& reported) {
    if (!reported.isNull() && reported.toInt() > 0)
        return {};
    return QStringLiteral("无法确定数据库的字符集（服务器报告的代码页为%1）。连接已关闭，以免文字存入后变成别的字。"
                          "请数据库管理员检查数据库的排序规则。")
        .arg(reported.isNull() ? QStringLiteral("空值") : QStringLiteral(" %1").arg(reported.toString()));
}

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
