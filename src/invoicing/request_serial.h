#pragma once

#include <QString>

namespace invoicing {

// The serial text: department code, four-digit year, and n padded with zeros to at least eight digits.
QString RequestSerialText(const QString &deptCode, int year, qint64 n);

// Creates and records the next request serial of the user's department for an issue request of this
// invoice type; "" after a failure, which it has reported itself.
QString NextInvoiceRequestSerial(const QString &typeCode);

} // namespace invoicing
