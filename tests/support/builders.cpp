/*
 * Each builder writes the rows of one test fixture through data::execute or
 * data::insertReturningId and returns its key. Builders that return an int or qint64 take the key
 * the database gave back; builders that return a code return the code from the spec. The local
 * helpers turn empty texts and invalid dates into nulls before binding. Shared parent rows
 * (departments, categories, issue records, contract types) are looked up or written with INSERT OR
 * IGNORE, so several calls can name them. depositReceipt chooses a receipt number, fills that 票据
 * row, then adds one line per DepositLineSpec and, if asked, one WYZJ record per line through
 * depositRecord.
 */
#include "support/builders.h"

#include "core/clock.h"
#include "data/sql.h"

#include <QSqlRecord>

namespace testsupport {
namespace {

QVariant text(const QString& s) { return data::nullIfEmpty(s); }
// A default-constructed QDate is invalid, so every date field left unset is stored as a null.
QVariant date(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
// Amounts are bound as Money's plain text, not as a number.
QVariant money(core::Money m) { return m.toPlainText(); }

// Shared by the builders that return an int key; the receipt builders read the same id with
// toLongLong instead.
int newId(const QString& sql, const QVariantList& params) {
    return data::insertReturningId(sql, params).toInt();
}

// A key chosen by the test, or null for the next one.
QVariant key(int id) {
    return id != 0 ? QVariant(id) : QVariant();
}

} // namespace

// ------------------------------------------------------------------ offices, property, contracts

QString office(const OfficeSpec& s) {
    // kind, noPrefix and startNo are bound as given, so the null QVariant defaults store nulls,
    // and kind stores 0.
    data::execute(QStringLiteral("INSERT INTO 设置管理处 (GYD_DH, GYD_Name, 商用物业, 终止日期, 对应部门代号, 编号字, 起始编号) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {s.code, text(s.name), s.kind, date(s.endDate), text(s.dept), s.noPrefix, s.startNo});
    return s.code;
}

int building(const BuildingSpec& s) {
    return newId(
        QStringLiteral(
            "INSERT INTO 楼表 (L_ID, 管理处, 地址1, 字1, 地址2, 字2, 地址3, 字3, 地址4, 字4, 楼编号, 路, 弄, 支弄, 号) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {key(s.id), text(s.office), text(s.address1), text(s.suffix1), text(s.address2), text(s.suffix2),
         text(s.address3), text(s.suffix3), text(s.address4), text(s.suffix4), text(s.buildingNo), text(s.road),
         text(s.lane), text(s.subLane), text(s.houseNo)});
}

int room(const RoomSpec& s) {
    // s.building is bound as given, so a room built without a building stores L_ID 0, not a null.
    return newId(QStringLiteral("INSERT INTO 室表 (S_ID, L_ID, 室, 字, 房屋性质) VALUES (?, ?, ?, ?, ?)"),
                 {key(s.id), s.building, text(s.roomNo), text(s.suffix), text(s.propertyNature)});
}

int household(const HouseholdSpec& s) {
    return newId(QStringLiteral("INSERT INTO 业主表 (ZH_ID, S_ID, 姓名, 进户日期, 说明) VALUES (?, ?, ?, ?, ?)"),
                 {key(s.id), s.room, text(s.name), date(s.moveInDate),
                  s.movedOut ? QStringLiteral("迁出") : QStringLiteral("新进户")});
}

int contract(const ContractSpec& s) {
    // One type row per type name; its code is only a key the contracts point to.
    QString typeCode;
    // Contract types are matched by name, so every contract with the same typeName points to one
    // 合同类型 row.
    if (const auto row = data::selectFirst(QStringLiteral("SELECT 合同类型编号 FROM 合同类型 WHERE 合同类型 = ?"), {s.typeName}))
        typeCode = row->value(0).toString();
    else {
        const auto n = data::selectFirst(QStringLiteral("SELECT count(*) FROM 合同类型"));
        // The new code is T followed by the row count plus one, padded to two digits; with one
        // type already stored, the next is T02.
        typeCode = QStringLiteral("T%1").arg(n->value(0).toInt() + 1, 2, 10, QLatin1Char('0'));
        data::execute(QStringLiteral("INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES (?, ?)"), {typeCode, s.typeName});
    }

    const QDate today = core::today();  // the date the trees compare with, fixed clock or not
    QDate endDate = s.endDate;
    // With no end date given, an overdue contract ends yesterday and every other contract ends a
    // year ahead. With today 2025-03-05 these are 2025-03-04 and 2026-03-05; noEndDate keeps it
    // null.
    if (!endDate.isValid() && !s.noEndDate)
        endDate = s.state == ContractState::Overdue ? today.addDays(-1) : today.addYears(1);
    QDate termination;
    // Only a terminated contract gets a 合同中止日期; for the other states date() stores a null.
    if (s.state == ContractState::Terminated)
        termination = s.terminationDate.isValid() ? s.terminationDate : QDate(2024, 6, 30);

    // termination goes into 合同中止日期 and endDate into 终止日期. An approved contract gets 流转通过 1 and a
    // fixed 流转结束日期; an unapproved one gets 0 and a null.
    const int id = newId(
        QStringLiteral("INSERT INTO 合同信息 (ID, 合同编号, 对方单位, 合同类型, 流转通过, 流转结束日期, 合同中止日期, "
                       "终止日期, 座落, 客户编号) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {key(s.id), s.contractNo, text(s.counterparty), typeCode, s.approved ? 1 : 0,
         s.approved ? date(QDate(2024, 1, 1)) : QVariant(), date(termination), date(endDate), text(s.location),
         text(s.customerNo)});
    // One 合同单元信息 row per room ID. The rooms are not checked here.
    for (int roomId : s.rooms)
        data::execute(QStringLiteral("INSERT INTO 合同单元信息 (合同ID, 单元ID) VALUES (?, ?)"), {id, roomId});
    return id;
}

// ------------------------------------------------------------------ staff

QString staff(const StaffSpec& s) {
    // INSERT OR IGNORE lets several staff share a department category and department; the names
    // from the first call are the ones that stay.
    data::execute(QStringLiteral("INSERT OR IGNORE INTO 职能部门类别 (部门类别代号, 部门类别名称) VALUES (?, ?)"),
                  {s.deptCategoryCode, s.deptCategoryName});
    data::execute(QStringLiteral("INSERT OR IGNORE INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) VALUES (?, ?, ?)"),
                  {s.deptCode, s.deptName, s.deptCategoryCode});
    // The employee is a plain INSERT, so building the same user code twice fails.
    data::execute(QStringLiteral("INSERT INTO 员工档案 (工号, 帐号密码, 姓名, 离职日期) VALUES (?, ?, ?, ?)"),
                  {s.userCode, s.password, text(s.name), date(s.leaveDate)});
    int n = 0;
    for (const PostSpec& p : s.posts) {
        ++n;
        // n counts every post, including those with their own code, so user tester's second post
        // without a code becomes Ptester2.
        const QString code = p.code.isEmpty() ? QStringLiteral("P%1%2").arg(s.userCode).arg(n) : p.code;
        data::execute(QStringLiteral("INSERT OR IGNORE INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES (?, ?)"),
                      {p.categoryCode, p.categoryName});
        // The post and its link to the employee are plain inserts, so reusing a post code fails
        // here.
        data::execute(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号, 工号) VALUES (?, ?, ?, ?, ?)"),
                      {code, p.name, s.deptCode, p.categoryCode, s.userCode});
        data::execute(QStringLiteral("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 离岗日期) VALUES (?, ?, ?, ?)"),
                      {s.userCode, code, p.main ? 1 : 0, date(p.leftDate)});
    }
    return s.userCode;
}

// ------------------------------------------------------------------ items, accounts, payment

int paymentMethod(const QString& name) {
    return newId(QStringLiteral("INSERT INTO 收款方式列表 (收款方式) VALUES (?)"), {name});
}

QString ledgerAccount(const QString& code, const QString& name, const QString& parent) {
    // An empty parent is stored as a null, which makes the account a top-level one.
    data::execute(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES (?, ?, ?)"),
                  {code, name, text(parent)});
    return code;
}

QString chargeItem(const ChargeItemSpec& s) {
    // 税率 is always 0 here, the display name repeats the name, and a missing category, account or
    // tax account is stored as a null.
    data::execute(QStringLiteral("INSERT INTO SETUPSFXM (DH, XM, 显示名称, 收费类别, 对应科目, 税率, 应税科目, 押金, 终止日期) "
                                 "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                  {s.code, text(s.name), text(s.name), text(s.category), text(s.account), text(s.taxAccount),
                   s.deposit ? 1 : 0, date(s.endDate)});
    return s.code;
}

QString depositItem(const QString& code, const QString& name, const QString& account) {
    // Goes through chargeItem; the spec's default empty taxAccount gives the deposit item a null
    // 应税科目.
    return chargeItem({.code = code, .name = name, .category = QStringLiteral("押金"), .account = account, .deposit = true});
}

QString chargeItemRow(const QString& code) {
    const auto r = data::selectFirst(QStringLiteral("SELECT DH, XM, 显示名称, 收费类别, 对应科目, 票据类型, 税率, 应税科目, bz, 押金 "
                                                    "FROM SETUPSFXM WHERE DH = ?"),
                                     {code});
    // A missing row gives the text missing instead of an empty row, so a test can compare it as a
    // string.
    if (!r)
        return QStringLiteral("missing");
    QStringList parts;
    for (int i = 0; i < r->count(); ++i)
        parts << (r->value(i).isNull() ? QStringLiteral("null") : r->value(i).toString());
    return parts.join(u'|');
}

int taxSetting(const TaxSettingSpec& s) {
    // ratePercent is bound as given, so an empty QVariant stores a null 税率 and 6 stores a number;
    // the texts go through text().
    return newId(QStringLiteral("INSERT INTO 税控盘收费项目设置 (管理处, DH, SKDH, SKXM, 税率, 应税科目) VALUES (?, ?, ?, ?, ?, ?)"),
                 {s.office, s.item, text(s.taxItemCode), text(s.taxItemName), s.ratePercent, text(s.taxAccount)});
}

// ------------------------------------------------------------------ receipt stock

QString receiptType(const ReceiptTypeSpec& s) {
    // 摘要, 项目, 单价 and 数量 are always 1 for types built here.
    data::execute(QStringLiteral("INSERT INTO 票据类型 (票据类型代号, 票据类型, 类别, 定额, 无票据编号, 行数, 摘要, 项目, 单价, 数量) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 1, 1, 1, 1)"),
                  {s.code, s.name, text(s.category), s.fixedAmount, s.unnumbered ? 1 : 0, s.lineCount});
    return s.code;
}

ReceiptBook receiptBook(const ReceiptBookSpec& s) {
    // Without an issue number, the book's record is LY followed by its stock-in number, e.g.
    // LYSJ9001.
    const QString issueNo = s.issueNo.isEmpty() ? QStringLiteral("LY") + s.stockInNo : s.issueNo;
    data::execute(QStringLiteral("INSERT INTO 票据入库单 (入库单编号, 票据类型编号) VALUES (?, ?)"), {s.stockInNo, s.typeCode});
    // INSERT OR IGNORE lets several books name one issue record; its department stays the first
    // one's.
    data::execute(QStringLiteral("INSERT OR IGNORE INTO 票据领用记录 (票据领用记录编号, 领用部门代号) VALUES (?, ?)"),
                  {issueNo, s.dept});
    data::execute(QStringLiteral("INSERT INTO 票据领用清单 (领用记录编号, 入库单编号, 核销日期, 归还日期) VALUES (?, ?, ?, ?)"),
                  {issueNo, s.stockInNo, date(s.writeOffDate), date(s.returnDate)});
    ReceiptBook book{.stockInNo = s.stockInNo, .ids = {}, .numbers = {}};
    for (int i = 0; i < s.count; ++i) {
        // Numbers are zero-padded to digits: firstNo 1, count 10 and digits 8 give 00000001
        // through 00000010.
        const QString no = QStringLiteral("%1").arg(s.firstNo + i, s.digits, 10, QLatin1Char('0'));
        book.ids << data::insertReturningId(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号) VALUES (?, ?)"),
                                            {s.stockInNo, no})
                        .toLongLong();
        book.numbers << no;
    }
    return book;
}

// ------------------------------------------------------------------ deposits

void depositRecord(const DepositRecordSpec& s) {
    // ZJ_SKRQ and updatedate take the day as yyyy-MM-dd and ZJ_CNY takes yyyyMM, so 2025-03-05
    // becomes 2025-03-05 and 202503. FWXZ_DH is always null and 备注 is fixed; ZJ_JE and 收入 both get
    // the amount, and household 0 becomes a null.
    const QString day = s.collectionDate.toString(QStringLiteral("yyyy-MM-dd"));
    data::execute(
        QStringLiteral("INSERT INTO WYZJ (票据入库单编号, 发票号码, ZH_ID, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ, updatedate, "
                       "收款方式, FWXZ_DH, GYD, 收款人, 备注, 收入, 合同编号, ZJ_TKRQ, 退款说明) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, '押金收款', ?, ?, ?, ?)"),
        {s.stockInNo, s.receiptNo, s.household != 0 ? QVariant(s.household) : QVariant(),
         s.collectionDate.toString(QStringLiteral("yyyyMM")), money(s.amount), text(s.item), day, day,
         text(s.paymentMethod), text(s.office), text(s.collector), money(s.amount), text(s.contractNo),
         date(s.refundDate), text(s.refundNote)});
}

DepositReceipt depositReceipt(const DepositReceiptSpec& s) {
    DepositReceipt r{.id = 0, .stockInNo = s.stockInNo, .receiptNo = s.receiptNo, .amount = {}};
    // The receipt total is the sum of price times quantity over the lines; the single default line
    // gives 1000 units.
    for (const DepositLineSpec& l : s.lines)
        r.amount += l.price.times(l.quantity);

    if (r.receiptNo.isEmpty()) {
        // A free number has neither an issue date nor a void date. With zero-padded numbers, ORDER
        // BY on the text picks the lowest number.
        const auto free = data::select(QStringLiteral("SELECT 票据编号 FROM 票据 WHERE 入库单编号 = ? AND 开票日期 IS NULL "
                                                      "AND 作废日期 IS NULL ORDER BY 票据编号"),
                                       {s.stockInNo});
        if (!free.empty()) {
            r.receiptNo = free.front().value(0).toString();
        } else {
            // With no free number left, the next number is the book's row count plus one, padded
            // to 8 digits; an empty book gives 00000001.
            const auto n = data::selectFirst(QStringLiteral("SELECT count(*) FROM 票据 WHERE 入库单编号 = ?"), {s.stockInNo});
            r.receiptNo = QStringLiteral("%1").arg(n->value(0).toInt() + 1, 8, 10, QLatin1Char('0'));
        }
    }
    // The number's row exists when it came from a book; otherwise it is created here.
    if (const auto row = data::selectFirst(QStringLiteral("SELECT ID FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ?"),
                                           {r.stockInNo, r.receiptNo}))
        r.id = row->value(0).toLongLong();
    else
        r.id = data::insertReturningId(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号) VALUES (?, ?)"),
                                       {r.stockInNo, r.receiptNo})
                   .toLongLong();

    const QVariant householdId = s.household != 0 ? QVariant(s.household) : QVariant();
    // Every column is overwritten, so a reused free row keeps nothing from before. 收款日期 equals the
    // issue date, 税额 and 预开 are 0, and the refund and void reasons are set only with their dates.
    data::execute(
        QStringLiteral("UPDATE 票据 SET 开票部门编号 = ?, 开票日期 = ?, 付款人 = ?, 地址 = ?, 税号 = ?, 账号 = ?, "
                       "备注 = ?, 开票人 = ?, 金额 = ?, 税额 = 0, 管理处 = ?, ZH_ID = ?, 合同编号 = ?, 收款日期 = ?, "
                       "收款人 = ?, 收款方式 = ?, "
                       "预开 = 0, 退款日期 = ?, 退款原因 = ?, 作废日期 = ?, 作废原因 = ?, 内换日期 = ? WHERE ID = ?"),
        {text(s.dept),
         date(s.issueDate),
         text(s.payer),
         text(s.address),
         text(s.taxId),
         text(s.bankAccount),
         text(s.remark),
         text(s.issuer),
         money(r.amount),
         text(s.office),
         householdId,
         text(s.contractNo),
         date(s.issueDate),
         text(s.collector),
         text(s.paymentMethod),
         date(s.refundDate),
         s.refundDate.isValid() ? QVariant(QStringLiteral("押金退款")) : QVariant(),
         date(s.voidDate),
         s.voidDate.isValid() ? QVariant(QStringLiteral("打印错误")) : QVariant(),
         date(s.exchangeDate),
         r.id});

    for (const DepositLineSpec& l : s.lines) {
        const core::Money amount = l.price.times(l.quantity);
        // The tax columns are zeroed, and 收费项目代号 names the charge item without creating it.
        data::execute(QStringLiteral(
                          "INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 摘要, 单位, 数量, 单价, 金额, "
                          "税率, 税额, 不含税单价, 不含税金额, 科目代号, 应税科目, 收费项目代号, 非日常) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?, ?, ?, 0)"),
                      {r.id, r.stockInNo, r.receiptNo, text(l.itemName), text(l.summary), text(l.unit), l.quantity,
                       money(l.price), money(amount), text(l.account), text(l.taxAccount), text(l.item)});
        // With withRecords off, the receipt has its lines but no WYZJ rows.
        if (!s.withRecords)
            continue;
        // Each record repeats the receipt's number, payer and dates with this line's own amount,
        // and carries the refund note only when a refund date is set.
        depositRecord({.stockInNo = r.stockInNo,
                       .receiptNo = r.receiptNo,
                       .household = s.household,
                       .contractNo = s.contractNo,
                       .office = s.office,
                       .item = l.item,
                       .amount = amount,
                       .collectionDate = s.issueDate,
                       .paymentMethod = s.paymentMethod,
                       .collector = s.collector,
                       .refundDate = s.refundDate,
                       .refundNote = s.refundDate.isValid() ? QStringLiteral("押金退款") : QString()});
    }
    return r;
}

int invoiceTitle(const InvoiceTitleSpec& s) {
    // Name and tax ID are bound as given, not through text(), so empty values stay empty strings
    // and do not become nulls.
    return newId(QStringLiteral("INSERT INTO 发票抬头库 (纳税人名称, 纳税人识别号, 地址电话, 银行账号, 拼音) VALUES (?, ?, ?, ?, ?)"),
                 {s.name, s.taxId, text(s.addressPhone), text(s.bankAccount), text(s.pinyin)});
}

} // namespace testsupport
