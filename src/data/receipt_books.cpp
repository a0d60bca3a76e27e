/*
 * Reads receipt types, stored layouts, usable receipt books and free receipt numbers from the
 * database, fills combo boxes with them, and lets a caller take one number. Type items carry their
 * kind as item data, and a separate vector holds each item's line count at the same index. Book
 * items begin with the stock-in number, which bookOfItem cuts back out so that the book's free
 * numbers can be listed, each carrying its 票据.ID as item data. The Load functions empty their
 * list, turn a DbError into a message box, and leave nothing chosen unless they choose the first
 * item themselves.
 */
#include "data/receipt_books.h"

#include "data/dialect.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "ui/busy.h"
#include "ui/host.h"

#include <QComboBox>
#include <QSqlRecord>

namespace data {
namespace {

const QString kTitle = QStringLiteral("系统提示");

// The receipt-stock loaders' variant of the shared error box.
void showStockError(const DbError& e) {
    ui::msgBox(QStringLiteral("错误号: %1 错误描述: %2").arg(e.number()).arg(e.text()), ui::Buttons::Ok,
               ui::Icon::Information, kTitle);
}

// A null column reads as an empty text, so a missing code or name still yields the "code name"
// shape.
QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Each row's first two columns, joined by a blank, make the item text. Every layout gets the given
// kind and a line count of 0.
std::vector<ReceiptTypeItem> layouts(const QString& sql, const QVariantList& params, int kind) {
    std::vector<ReceiptTypeItem> items;
    for (const QSqlRecord& r : select(sql, params))
        items.push_back({textOf(r.value(0)) + u' ' + textOf(r.value(1)), kind, 0});
    return items;
}

} // namespace

std::vector<ReceiptTypeItem> receiptTypes(const ReceiptTypeListOptions& options) {
    // Column 2 (无票据编号) decides the kind and column 3 gives the line count; only types whose 定额 is
    // 0 are read.
    QString sql = QStringLiteral("SELECT 票据类型代号, 票据类型, 无票据编号, 行数 FROM 票据类型 WHERE 定额 = 0");
    QVariantList params;
    if (!options.category.isEmpty()) {
        sql += QStringLiteral(" AND 类别 = ?");
        params << options.category;
    }
    // With codeLengthFirst, the dialect's length expression sorts shorter codes first, so "9"
    // precedes "10". Plain text order would put "10" before "9".
    sql += options.codeLengthFirst
               ? QStringLiteral(" ORDER BY %1, 票据类型代号").arg(dialect::len(QStringLiteral("票据类型代号")))
               : QStringLiteral(" ORDER BY 票据类型代号");
    std::vector<ReceiptTypeItem> items;
    for (const QSqlRecord& r : select(sql, params)) {
        // A null or zero 无票据编号 makes a numbered type; any other value makes an unnumbered one.
        const bool unnumbered = !r.value(2).isNull() && r.value(2).toInt() != 0;
        items.push_back({textOf(r.value(0)) + u' ' + textOf(r.value(1)), unnumbered ? UnnumberedType : NumberedType,
                         r.value(3).toInt()});
    }
    return items;
}

std::vector<ReceiptTypeItem> managedLayouts() {
    return layouts(QStringLiteral("SELECT 编号字, 格式名称 FROM 票据自定义格式 WHERE 票据管理 = 1 AND 停用日期 IS NULL"),
                   {}, ManagedLayout);
}

std::vector<ReceiptTypeItem> ownUnmanagedLayouts(const QString& deptCode) {
    return layouts(QStringLiteral("SELECT 编号字, 格式名称 FROM 票据自定义格式 "
                                  "WHERE 部门编号 = ? AND 票据管理 = 0 AND 停用日期 IS NULL"),
                   {deptCode}, OwnUnmanagedLayout);
}

void LoadReceiptTypes(QComboBox& combo, std::vector<int>& lineCounts, const ReceiptTypeListOptions& options) {
    // Both lists are emptied together, so lineCounts[i] stays the line count of combo item i. add
    // pushes to both lists for every item.
    lineCounts.clear();
    combo.clear();
    const auto add = [&](const std::vector<ReceiptTypeItem>& items) {
        for (const ReceiptTypeItem& i : items) {
            combo.addItem(i.text, i.kind);
            lineCounts.push_back(i.lineCount);
        }
    };
    // A throw keeps the items added before it. For example, if managedLayouts fails, the types
    // stay listed and the own layouts are not read. The two lists still line up.
    try {
        add(receiptTypes(options));
        if (options.withLayouts) {
            add(managedLayouts());
            add(ownUnmanagedLayouts(login().CurrentDeptCode));
        }
    } catch (const DbError& e) {
        showStockError(e);
    }
    // Nothing is chosen, even when items were added.
    combo.setCurrentIndex(-1);
}

TypeWords splitTypeText(const QString& typeText) {
    // A text without a blank gives an empty name, and a name holding blanks keeps only its first
    // word: "A B C" gives name "B".
    const QStringList words = typeText.split(u' ');
    return {words.value(0), words.value(1)};
}

bool isVatTypeText(const QString& typeText) { return typeText.contains(QStringLiteral("增值税")); }

namespace {

// The statement of one department's books of a type; `shared` for the books a sharing department lends.
QString bookListSql(const ReceiptBookListOptions& options, bool shared) {
    // Only the department's own books can be listed once per issue line; shared books always use
    // the DISTINCT form.
    const bool perIssueLine = options.ownBookPerIssueLine && !shared;
    QString sql = perIssueLine ? QStringLiteral("SELECT q.入库单编号 ")
                               : QStringLiteral("SELECT DISTINCT q.入库单编号, r.领用部门代号, s.票据类型编号 ");
    sql += QStringLiteral(
        "FROM 票据领用记录 r "
        "JOIN 票据领用清单 q ON r.票据领用记录编号 = q.领用记录编号 "
        "JOIN 票据入库单 s ON q.入库单编号 = s.入库单编号 ");
    // One row per issue line cannot join the book's numbers: that would give one row per free number.
    if (options.withFreeNumberOnly && !perIssueLine)
        sql += QStringLiteral("JOIN 票据 p ON p.入库单编号 = q.入库单编号 ");
    if (options.fixedAmountZeroOnly)
        sql += QStringLiteral("JOIN 票据类型 t ON t.票据类型代号 = s.票据类型编号 AND t.定额 = 0 ");
    // A book counts as in use while it has neither 核销日期 nor 归还日期. The placeholders are bound as
    // department, then type.
    sql += QStringLiteral(
        "WHERE q.核销日期 IS NULL AND q.归还日期 IS NULL AND r.领用部门代号 = ? AND s.票据类型编号 = ? ");
    // The joined form keeps only the rows of free numbers, which DISTINCT folds to one per book.
    // The per-issue-line form tests with EXISTS instead, so it keeps its one row per issue line.
    if (options.withFreeNumberOnly && !perIssueLine)
        sql += QStringLiteral("AND p.开票部门编号 IS NULL AND p.开票日期 IS NULL AND p.作废日期 IS NULL ");
    else if (options.withFreeNumberOnly)
        sql += QStringLiteral("AND EXISTS (SELECT 1 FROM 票据 p WHERE p.入库单编号 = q.入库单编号 AND "
                              "p.开票部门编号 IS NULL AND p.开票日期 IS NULL AND p.作废日期 IS NULL) ");
    // A shared book passes if its type has all four print flags set, or if it is the 编号字 of any
    // stored layout.
    if (shared && options.sharedForLayoutsOnly)
        sql += QStringLiteral(
            "AND (EXISTS (SELECT 1 FROM 票据类型 f WHERE f.票据类型代号 = s.票据类型编号 "
            "AND f.摘要 = 1 AND f.项目 = 1 AND f.单价 = 1 AND f.数量 = 1) "
            "OR s.票据类型编号 IN (SELECT 编号字 FROM 票据自定义格式)) ");
    sql += QStringLiteral("ORDER BY q.入库单编号");
    return sql;
}

} // namespace

QStringList usableReceiptBooks(const QString& typeCode, const QString& deptCode, const ReceiptBookListOptions& options) {
    QStringList books;
    // The parameters are bound in the statements' placeholder order: department first, then type.
    const auto addBooks = [&](const QString& sql, const QString& dept) {
        for (const QSqlRecord& r : select(sql, {dept, typeCode}))
            books << textOf(r.value(0));
    };
    addBooks(bookListSql(options, false), deptCode);
    // The shared statement is built once and reused for every lending department.
    const QString sharedSql = bookListSql(options, true);
    // Each department that lists this one as its 共用部门编号 lends its books. Its code is trimmed
    // before binding, and lenders come in the order the query returns them. A DbError is not
    // caught here.
    for (const QSqlRecord& share :
         select(QStringLiteral("SELECT 领用部门编号 FROM 票据共用设置 WHERE 共用部门编号 = ?"), {deptCode}))
        addBooks(sharedSql, textOf(share.value(0)).trimmed());
    return books;
}

// targets.books is dereferenced without a check, so it must be set.
void LoadReceiptBooks(const ReceiptBookTargets& targets, const QString& typeCode, const QString& typeName) {
    QComboBox& books = *targets.books;
    books.clear();
    if (targets.numbers)
        targets.numbers->clear();
    try {
        for (const QString& book : usableReceiptBooks(typeCode, login().CurrentDeptCode, targets.query))
            books.addItem(book + u' ' + typeName);
    } catch (const DbError& e) {
        showStockError(e);
    }
    books.setCurrentIndex(-1);
    // Choosing the first book from code runs booksClick by hand, and only when at least one book
    // was listed.
    if (targets.chooseFirst && books.count() > 0) {
        books.setCurrentIndex(0);
        if (targets.booksClick)
            targets.booksClick();
    }
}

std::vector<FreeNumber> freeReceiptNumbers(const QString& stockInNo, const std::optional<QString>& upTo) {
    QString sql = QStringLiteral("SELECT 票据编号, ID FROM 票据 WHERE 入库单编号 = ? AND 开票日期 IS NULL AND 作废日期 IS NULL ");
    QVariantList params{stockInNo};
    // With upTo, a second bound parameter limits the numbers from above.
    if (upTo) {
        sql += QStringLiteral("AND 票据编号 <= ? ");
        params << *upTo;
    }
    sql += QStringLiteral("ORDER BY 票据编号");
    std::vector<FreeNumber> numbers;
    for (const QSqlRecord& r : select(sql, params))
        numbers.push_back({textOf(r.value(0)), r.value(1).toLongLong()});
    return numbers;
}

QString bookOfItem(const QString& bookText) {
    // "B1 name" gives "B1"; a text without a blank is returned whole.
    const qsizetype blank = bookText.indexOf(u' ');
    return blank < 0 ? bookText : bookText.left(blank);
}

void LoadReceiptNumbers(QComboBox& numbers, const QString& bookText, const std::function<void()>& numbersClick) {
    // The busy pointer lasts until return, including after an error has been shown.
    ui::BusyPointer busy;
    numbers.clear();
    try {
        // The ID is stored as qlonglong, so the item data keeps the full 64-bit value.
        for (const FreeNumber& n : freeReceiptNumbers(bookOfItem(bookText)))
            numbers.addItem(n.receiptNo, QVariant(qlonglong(n.id)));
    } catch (const DbError& e) {
        showStockError(e);
    }
    numbers.setCurrentIndex(-1);
    // Unlike LoadReceiptBooks, this always chooses the first number when one exists.
    if (numbers.count() > 0) {
        numbers.setCurrentIndex(0);
        if (numbersClick)
            numbersClick();
    }
}

bool claimFreeNumber(const QString& stockInNo, const QString& receiptNo,
                     const std::vector<std::pair<QString, QVariant>>& columns) {
    // Each column becomes "name = ?" with its value bound in the same order. The stock-in and
    // receipt numbers follow for the WHERE.
    QStringList sets;
    QVariantList params;
    for (const auto& [column, value] : columns) {
        sets << column + QStringLiteral(" = ?");
        params << value;
    }
    params << stockInNo << receiptNo;
    // The free-number test sits in the UPDATE's own WHERE, so checking and writing happen in one
    // statement. If the number was issued or voided after it was listed, n is 0 and false is
    // returned.
    const int n = execute(QStringLiteral("UPDATE 票据 SET %1 WHERE 入库单编号 = ? AND 票据编号 = ? "
                                         "AND 开票日期 IS NULL AND 作废日期 IS NULL")
                              .arg(sets.join(QStringLiteral(", "))),
                          params);
    // More than one matching row means the stock-in and receipt numbers do not name a single
    // number, so it is reported as an error rather than as a claim.
    if (n > 1)
        throw DbError(QStringLiteral("票据 %1 %2 不止一行").arg(stockInNo, receiptNo));
    return n == 1;
}

} // namespace data
