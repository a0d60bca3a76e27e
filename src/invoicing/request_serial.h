#pragma once

#include "invoicing/invoicing_queries.h"

#include <QString>

#include <functional>

namespace invoicing {

// The serial text: department code, four-digit year, and n padded with zeros to at least eight digits.
QString RequestSerialText(const QString &deptCode, int year, qint64 n);

// Creates and records the next request serial of the user's department for an issue request of this
// invoice type; "" after a failure, which it has reported itself. `alsoRecord`, when given, writes what
// goes with the serial (the refund it is made for) in the same transaction as the serial's row: either
// both stand or neither does.
QString NextInvoiceRequestSerial(const QString &typeCode,
                                 const std::function<void(const QString &serial)> &alsoRecord = {});

} // namespace invoicing
