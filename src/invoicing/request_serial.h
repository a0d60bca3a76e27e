#pragma once

#include "invoicing/invoicing_queries.h"

#include <QString>

namespace invoicing {

// The serial text: department code, four-digit year, and n padded with zeros to at least eight digits.
QString RequestSerialText(const QString &deptCode, int year, qint64 n);

// Creates and records the next request serial of the user's department for an issue request of this
// invoice type, with what the request asks for; "" after a failure, which it has reported itself.
QString NextInvoiceRequestSerial(const QString &typeCode, const RequestContent &content = {});

} // namespace invoicing
