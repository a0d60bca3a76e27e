#include "invoicing/request_serial.h"

#include "core/clock.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_queries.h"
#include "ui/host.h"

#include <QDate>

#include <optional>

#include <limits>

namespace invoicing {
namespace {

// The running number is a 32-bit column; the runtime reports going past it as its overflow error.
struct SerialOverflow {};

constexpr int kInsertAttempts = 20;

} // namespace

QString RequestSerialText(const QString &deptCode, int year, qint64 n) {
    return deptCode + QString::number(year).rightJustified(4, u'0') + QString::number(n).rightJustified(8, u'0');
}

QString NextInvoiceRequestSerial(const QString &typeCode, const std::function<void(const QString &serial)> &alsoRecord) {
    const QString dept = data::login().CurrentDeptCode;
    int number = 0;
    QString description;
    try {
        const int year = core::today().year();
        std::optional<data::Transaction> tx;
        if (alsoRecord)
            tx.emplace();
        const QVariant max = MaxRequestSerialNo(dept);
        qint64 n = 1;
        if (!max.isNull() && !max.toString().trimmed().isEmpty())
            n = max.toLongLong() + 1;
        for (int attempt = 1;; ++attempt) {
            if (n > std::numeric_limits<qint32>::max())
                throw SerialOverflow{};
            const QString serial = RequestSerialText(dept, year, n);
            if (RequestSerialExists(serial)) {
                ++n;
                continue;
            }
            try {
                InsertRequestSerial(serial, dept, typeCode, n, year);
            } catch (const data::DbError &) {
                // Another screen of the department took the same serial between the test and the insert:
                // the serial is unique in the table, so move on to the next one.
                if (attempt < kInsertAttempts && RequestSerialExists(serial)) {
                    ++n;
                    continue;
                }
                throw;
            }
            if (alsoRecord) {
                alsoRecord(serial);
                tx->commit();
            }
            return serial;
        }
    } catch (const data::DbError &e) {
        number = e.number();
        description = e.text();
    } catch (const SerialOverflow &) {
        number = 6;
        description = QStringLiteral("溢出");
    }
    ui::msgBox(QStringLiteral("发票请求流水号函数出错！\r\n错误代码: %1 错误描述: %2").arg(number).arg(description),
               ui::Buttons::Ok, ui::Icon::Information, QStringLiteral("系统提示"));
    return {};
}

} // namespace invoicing
