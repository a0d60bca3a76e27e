/*
 * Fills the test database with generated residential and commercial property data and deposit
 * receipts, and gives the benchmarks their measuring tools: wall and processor time, figures read
 * back from a fresh run of the same executable, the statements a step sends, a replay of those
 * statements through the sqlite3 C API, and memory and page-fault readings. generateDeposits
 * builds on generate, because its receipts point at the household IDs and contract numbers that
 * generate made. statementsSentBy records what the program sends, and replay or CStatement steps
 * the same SQL on the shared connection's own handle. This lets a benchmark set the program's read
 * against the engine alone.
 */
#include "bench_data.h"

#include "data/connection.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "reports/report_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace bench {

// Everything goes through one transaction and is committed only at the end. Residential buildings
// get L_ID 1..residentialBuildings, and commercial buildings follow on from there.
void generate(const DataSize& size) {
    data::Transaction tx;
    data::execute(QStringLiteral("INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES ('01', '租赁合同')"));
    // Both counters run across all buildings, so room and household IDs are consecutive from 1;
    // firstCommercialRoom below depends on this.
    qint64 roomId = 0, householdId = 0;
    for (int b = 1; b <= size.residentialBuildings; ++b) {
        data::execute(QStringLiteral("INSERT INTO 楼表 (L_ID, 管理处, 地址1, 字1, 地址2) VALUES (?, 'R1', ?, '弄', ?)"),
                      {b, QStringLiteral("路%1").arg(b % 50), QStringLiteral("%1号").arg(b)});
        for (int r = 1; r <= size.roomsPerBuilding; ++r) {
            ++roomId;
            // Room numbers are built from r: r=1 gives 101, r=9 gives 109, r=10 gives 200, and
            // r=23 gives 303.
            data::execute(QStringLiteral("INSERT INTO 室表 (S_ID, L_ID, 室) VALUES (?, ?, ?)"), {roomId, b, QString::number(100 * (r / 10 + 1) + r % 10)});
            // With the default 30 rooms a building, each building gets 27 households. That makes
            // 54,000 in all, the count generateDeposits derives as rooms × 9 / 10.
            if (r % 10 != 0)  // every tenth room stands empty
                data::execute(QStringLiteral("INSERT INTO 业主表 (ZH_ID, S_ID, 姓名, 说明) VALUES (?, ?, ?, '新进户')"),
                              {++householdId, roomId, QStringLiteral("户主%1").arg(householdId)});
        }
    }
    // With the defaults, the commercial buildings take L_ID 2001..2200.
    const int first = size.residentialBuildings + 1;
    for (int b = 0; b < size.commercialBuildings; ++b) {
        const int lid = first + b;
        data::execute(QStringLiteral("INSERT INTO 楼表 (L_ID, 管理处, 地址1, 楼编号, 路, 弄, 支弄, 号) VALUES (?, 'C1', ?, ?, '', '', '', '')"),
                      {lid, QStringLiteral("商楼%1").arg(b), QString::number(b)});
        // Each commercial building has exactly ten rooms, named "1" to "10"; commercialRooms below
        // assumes these ten.
        for (int r = 1; r <= 10; ++r)
            data::execute(QStringLiteral("INSERT INTO 室表 (S_ID, L_ID, 室) VALUES (?, ?, ?)"), {++roomId, lid, QString::number(r)});
    }
    // Residential rooms take S_ID 1..residentialBuildings × roomsPerBuilding, so the commercial
    // ones start at 60001 with the defaults. The product is taken in qint64.
    const qint64 firstCommercialRoom = qint64(size.residentialBuildings) * size.roomsPerBuilding + 1;
    const int commercialRooms = size.commercialBuildings * 10;
    for (int c = 1; c <= size.contracts; ++c) {
        // One contract in four gets a termination date, with year 2015 + c mod 8 and month 1 + c
        // mod 12. For example, c=4 gives 2019-05-01 and c=12 gives 2019-01-01. The other contracts
        // bind a null QDate.
        const QVariant terminated = c % 4 == 0 ? QVariant(QDate(2015 + c % 8, 1 + c % 12, 1)) : QVariant(QMetaType::fromType<QDate>());
        data::execute(QStringLiteral("INSERT INTO 合同信息 (ID, 合同编号, 对方单位, 合同类型, 流转通过, 流转结束日期, 合同中止日期, 终止日期, 座落)"
                                     " VALUES (?, ?, ?, '01', 1, '2015-01-01', ?, ?, ?)"),
                      {c, QStringLiteral("HT%1").arg(c, 5, 10, QChar(u'0')), QStringLiteral("公司%1").arg(c), terminated,
                       QDate(2020 + c % 10, 6, 30), QStringLiteral("座落%1").arg(c)});
        // Each contract is linked to one commercial room, offset (c × 7) mod commercialRooms from
        // the first. With 2,000 rooms, c=1 gives 60008 and c=300 gives 60001 + 100 = 60101.
        data::execute(QStringLiteral("INSERT INTO 合同单元信息 (合同ID, 单元ID) VALUES (?, ?)"),
                      {c, firstCommercialRoom + (c * 7) % commercialRooms});
    }
    tx.commit();
}

} // namespace bench

namespace bench {

// All receipts are made by one INSERT … SELECT over a recursive counter instead of one execute per
// row. Their lines, deposit records and penalty receipts are then derived from them by further
// set-based inserts, and the whole run is committed once.
void generateDeposits(const DataSize& size) {
    data::Transaction tx;
    // The report screens list the offices of the operator's department D1.
    data::execute(QStringLiteral("INSERT INTO 设置管理处 (GYD_DH, GYD_Name, 商用物业, 对应部门代号) VALUES ('R1', '住宅处', 0, 'D1'),"
                                 " ('C1', '商业处', 1, 'D1')"));
    data::execute(QStringLiteral("INSERT INTO SETUPSFXM (DH, XM, 收费类别, 押金) VALUES ('01', '装修押金', '押金', 1),"
                                 " ('02', '门禁卡押金', '押金', 1), ('10', '物业管理费', '物业费', 0)"));
    // With the defaults this is 60,000 × 9 / 10 = 54,000. It equals the count generate made when
    // roomsPerBuilding is a multiple of ten.
    const int households = size.residentialBuildings * size.roomsPerBuilding * 9 / 10;
    // Receipt i: household 1 + (i * 7919) mod households, or contract 1 + i mod contracts when i is a
    // multiple of 30; issued on day i mod 1827 from 2020-01-01.
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                                .arg(size.depositReceipts);
    // Tracing i=12 with 54,000 households: the batch is 'SJ0', the household is 1 + 95028 mod
    // 54000 = 41029, and the amount is 1000 + 2 × 500 + 200 = 2200. Since 12 is a multiple of 3,
    // it is refunded 12 + 30 + 12 = 54 days after 2020-01-01. Tracing i=30: it goes to office C1
    // with no household and contract HT00031. The 1,827 days run from 2020-01-01 to 2024-12-31.
    data::execute(numbers + QStringLiteral(
        "INSERT INTO 票据 (入库单编号, 票据编号, 开票日期, 付款人, 地址, 备注, 开票人, 金额, 管理处, ZH_ID, 合同编号, 收款日期,"
        " 收款人, 收款方式, 预开, 退款日期, 退款原因, 作废日期, 作废原因)"
        " SELECT 'SJ' || (i / 10000), printf('%08d', i), date('2020-01-01', '+' || (i % 1827) || ' days'),"
        " '付款人' || (i % 1000), '地址' || (i % 5000), '押金收款', '开票员' || (i % 7),"
        " (1000 + (i % 5) * 500) + (CASE WHEN i % 4 = 0 THEN 200 ELSE 0 END),"
        " CASE WHEN i % 30 = 0 THEN 'C1' ELSE 'R1' END,"
        " CASE WHEN i % 30 = 0 THEN NULL ELSE 1 + (i * 7919) % HOUSEHOLDS END,"
        " CASE WHEN i % 30 = 0 THEN printf('HT%05d', 1 + i % CONTRACTS) ELSE NULL END,"
        " date('2020-01-01', '+' || (i % 1827) || ' days'), '收款员' || (i % 5), '现金', 0,"
        " CASE WHEN i % 3 = 0 THEN date('2020-01-01', '+' || (i % 1827 + 30 + i % 300) || ' days') END,"
        " CASE WHEN i % 3 = 0 THEN '押金退款' END,"
        " CASE WHEN i % 97 = 0 THEN date('2020-01-01', '+' || (i % 1827 + 1) || ' days') END,"
        " CASE WHEN i % 97 = 0 THEN '打印错误' END"
        " FROM n")
                                 .replace(QStringLiteral("HOUSEHOLDS"), QString::number(households))
                                 .replace(QStringLiteral("CONTRACTS"), QString::number(size.contracts)));
    // This suffix picks this function's receipts by their 'SJ' batch prefix, so the 'WY' penalty
    // receipts made last are never used as a source.
    const QString receipts = QStringLiteral(" FROM 票据 WHERE 入库单编号 LIKE 'SJ%'");
    // The deposit line takes the receipt amount less 200 when ID is divisible by four. Together
    // with the 200 line added below for the same IDs, such a receipt's lines add up to its 金额.
    data::execute(QStringLiteral("INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 摘要, 数量, 单价, 金额, 收费项目代号, 非日常)"
                                 " SELECT ID, 入库单编号, 票据编号, '装修押金', '装修押金', 1, 金额 - (CASE WHEN ID % 4 = 0 THEN 200 ELSE 0 END),"
                                 " 金额 - (CASE WHEN ID % 4 = 0 THEN 200 ELSE 0 END), '01', 0") + receipts);
    data::execute(QStringLiteral("INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 摘要, 数量, 单价, 金额, 收费项目代号, 非日常)"
                                 " SELECT ID, 入库单编号, 票据编号, '门禁卡押金', '门禁卡押金', 1, 200, 200, '02', 0") + receipts +
                  QStringLiteral(" AND ID % 4 = 0"));
    // One receipt in ten also gets a zero-priced line of item '10', which SETUPSFXM marks as not a
    // deposit.
    data::execute(QStringLiteral("INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 摘要, 数量, 单价, 金额, 收费项目代号, 非日常)"
                                 " SELECT ID, 入库单编号, 票据编号, '物业管理费', '物业管理费', 1, 0, 0, '10', 0") + receipts +
                  QStringLiteral(" AND ID % 10 = 0"));
    // One deposit record is written for each deposit line ('01' or '02'). The item-'10' lines and
    // receipts with ID mod 20 = 7 get none. ZJ_CNY is the year and month of issue, such as
    // '202003'.
    data::execute(QStringLiteral(
        "INSERT INTO WYZJ (票据入库单编号, 发票号码, ZH_ID, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ, updatedate, 收款方式, GYD, 收款人, 备注,"
        " 收入, 合同编号, ZJ_TKRQ, 退款说明)"
        " SELECT p.入库单编号, p.票据编号, p.ZH_ID, strftime('%Y%m', p.开票日期), l.金额, l.收费项目代号, p.开票日期, p.开票日期,"
        " '现金', p.管理处, p.收款人, '押金收款', l.金额, p.合同编号, p.退款日期, p.退款原因"
        " FROM 票据 p INNER JOIN 票据开票数据 l ON l.票据ID = p.ID"
        " WHERE p.入库单编号 LIKE 'SJ%' AND l.收费项目代号 IN ('01', '02') AND p.ID % 20 <> 7"));
    // A penalty receipt in batch 'WY' is issued on the refund date for each refunded receipt whose
    // ID is a multiple of nine. Its amount is 100 + ID mod 200, and its note names the original
    // receipt number.
    data::execute(QStringLiteral(
        "INSERT INTO 票据 (入库单编号, 票据编号, 开票日期, 付款人, 备注, 开票人, 金额, 管理处, ZH_ID, 合同编号, 预开)"
        " SELECT 'WY' || (ID / 10000), printf('%08d', ID), 退款日期, 付款人, '押金违约金 ' || 票据编号, 开票人, 100 + ID % 200,"
        " 管理处, ZH_ID, 合同编号, 0") + receipts + QStringLiteral(" AND 退款日期 IS NOT NULL AND ID % 9 = 0"));
    tx.commit();
}

} // namespace bench

namespace bench {

// This runs inside the member initialiser, so QT_QPA_PLATFORM is set before QApplication reads it.
// It returns argc untouched so it can stand in the constructor's argument list.
int& Stage::offscreenUnlessNamed(int& argc) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

// The platform is chosen before the application exists: the first member to be made asks for it.
// The test database checks the SQL Server form of every statement; a benchmark fills its data with
// SQLite's own statements and times the program's, so the check, which belongs to the tests, is off.
Stage::Stage(int& argc, char** argv) : app_(offscreenUnlessNamed(argc), argv) { data::setServerFormWatch({}); }

// This measures wall-clock milliseconds, so time spent waiting counts as well.
qint64 elapsedMs(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

namespace {

// CLOCK_PROCESS_CPUTIME_ID counts the processor time of all the process's threads; it is returned
// in milliseconds with fractions.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

double cpuMs(const std::function<void()>& f) {
    const double start = processCpuMs();
    f();
    return processCpuMs() - start;
}

// Runs the same executable with the given arguments and waits at most 600,000 ms. A timeout, crash
// or non-zero exit gives an empty result. Only the last line of the trimmed output is read, so
// "2.5 17" gives {2.5, 17}. Any word that is not a number also gives an empty result, and so does
// empty output.
std::vector<double> figuresFromOwnProcess(const QStringList& arguments) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(arguments);
    child.start();
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    std::vector<double> out;
    const QString last = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(u'\n').last();
    for (const QString& word : last.split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        out.push_back(word.toDouble(&ok));
        if (!ok)
            return {};
    }
    return out;
}

// Returns -1 when the line held no number or more than one.
double figureFromOwnProcess(const QStringList& arguments) {
    const std::vector<double> v = figuresFromOwnProcess(arguments);
    return v.size() == 1 ? v.front() : -1;
}

// v must not be empty. For an even count the upper middle is taken: of {1, 2, 3, 4} the median is
// 3.
Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

// The hook is in place only while f runs and is cleared afterwards, so statements sent later are
// not captured.
std::vector<Statement> statementsSentBy(const std::function<void()>& f) {
    std::vector<Statement> statements;
    data::setStatementHook([&statements](const QString& sql, const QVariantList& params) {
        statements.push_back({sql, params});
    });
    f();
    data::setStatementHook({});
    return statements;
}

// Qt's SQLite driver hands over its handle as a QVariant holding a sqlite3*; the type-name check
// guards the cast below.
sqlite3* sqliteHandle() {
    const QVariant v = data::DbConnection().driver()->handle();
    if (qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("not a SQLite connection");
    return *static_cast<sqlite3* const*>(v.constData());
}

// Parameters are bound with SQLite's 1-based indexes through the program's own bindSqlite, so
// values convert exactly as the program converts them.
CStatement::CStatement(sqlite3* db, const Statement& s) {
    const QByteArray sql = s.sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (int i = 0; i < s.params.size(); ++i)
        if (data::bindSqlite(stmt_, i + 1, s.params[i]) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
}

CStatement::~CStatement() { sqlite3_finalize(stmt_); }

// Returns true while a row is current and false once the statement is done; any other result code
// throws with the connection's message.
bool CStatement::next() {
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    return rc == SQLITE_ROW;
}

int CStatement::columns() const { return sqlite3_column_count(stmt_); }

// Reads through sqlite3_value, as the program's reader does.
qint64 CStatement::integer(int c) const { return sqlite3_value_int64(sqlite3_column_value(stmt_, c)); }

bool CStatement::isNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }

// SQLite's UTF-16 byte count is halved to give the QChar length. A NULL value yields a null
// QString.
QString CStatement::text(int c) const {
    sqlite3_value* v = sqlite3_column_value(stmt_, c);
    const void* p = sqlite3_value_text16(v);
    return p ? QString(static_cast<const QChar*>(p), sqlite3_value_bytes16(v) / 2) : QString();
}

// Each value is converted and then discarded, so the replay pays the same fetch and conversion
// cost per cell as a real reader. Text is made into a QString and blobs are copied.
void CStatement::readRow() const {
    for (int c = 0, n = columns(); c < n; ++c) {
        sqlite3_value* v = sqlite3_column_value(stmt_, c);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            (void)sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            (void)sqlite3_value_double(v);
            break;
        case SQLITE_TEXT: {
            const QString t(static_cast<const QChar*>(sqlite3_value_text16(v)), sqlite3_value_bytes16(v) / 2);
            (void)t;
            break;
        }
        case SQLITE_BLOB:
            (void)QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
            break;
        default:
            break;
        }
    }
}

// Each statement gets its own CStatement, which is finalized at the end of its loop turn. The
// result is the total number of rows stepped.
std::size_t replay(const std::vector<Statement>& statements) {
    sqlite3* db = sqliteHandle();
    std::size_t rows = 0;
    for (const Statement& s : statements) {
        CStatement st(db, s);
        while (st.next()) {
            st.readRow();
            ++rows;
        }
    }
    return rows;
}

// This is glibc's count of bytes in allocated heap chunks, in MB.
double heapMb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Minor and major faults are summed.
long pageFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

long pageBytes() { return sysconf(_SC_PAGESIZE); }

// At least one page is mapped, even when pages is 0. The pages are fresh anonymous memory, so each
// one-byte write faults in a new page. The volatile pointer keeps the writes from being dropped,
// and only the writing loop is timed.
double firstTouchMs(long pages) {
    const std::size_t bytes = std::size_t(std::max(pages, 1L)) * std::size_t(pageBytes());
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        throw std::runtime_error("no memory to touch");
    volatile char* p = static_cast<char*>(map);
    const double ms = cpuMs([&] {
        for (std::size_t at = 0; at < bytes; at += std::size_t(pageBytes()))
            p[at] = 1;
    });
    munmap(map, bytes);
    return ms;
}

namespace {

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const char* field) {
    // The kernel gives these figures in kB: "VmHWM:   122880 kB" yields 120 MB. Returns 0 when the
    // file can't be read or the field is missing.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

double peakRssMb() { return statusMb("VmHWM"); }

// malloc_trim hands free heap back first. Writing "5" to clear_refs resets VmHWM to the current
// resident size, so the result is the peak reached during f above what was resident just before
// it.
double peakAddedMb(const std::function<void()>& f) {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const double before = statusMb("VmRSS");
    f();
    return reset ? statusMb("VmHWM") - before : -1;
}

// The array is built once on first call and shared by every caller.
const std::array<NamedPeriod, 2>& reportPeriods() {
    static const std::array<NamedPeriod, 2> periods{{{"1y", QDate(2023, 1, 1), QDate(2023, 12, 31)},
                                                     {"5y", QDate(2020, 1, 1), QDate(2024, 12, 31)}}};
    return periods;
}

// Department D1 is the department that generateDeposits gives both offices, so this login sees
// both R1 and C1.
void logInCashier() {
    data::login().assign({"bench", "测试员", "D1", "财务部", "P1", "收银员"});
    data::ProjectAuditRight() = true;
}

// The office is matched by the first space-separated word of each item, and the last match wins;
// with no match the current index stays. The change and tick handlers are then called directly, in
// that order.
void chooseOffice(reports::ReportScreen& s, const QString& code) {
    for (int i = 0; i < s.Combo1->count(); ++i)
        if (s.Combo1->itemText(i).section(u' ', 0, 0) == code)
            s.Combo1->setCurrentIndex(i);
    s.Combo1_Click();
    s.Check1->setChecked(true);
    s.Check1_Click();
}

} // namespace bench
