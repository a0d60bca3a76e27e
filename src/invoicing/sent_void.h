#pragma once

#include "invoicing/penalty_business.h"

#include <QString>

namespace invoicing {

// What the tax-control server says of a void of the refund's invoice that was sent and never confirmed.
enum class SentVoidAnswer {
    Voided,   // voided now, or found voided before
    Refused,  // the server answered and did not void it: the invoice stands issued
    NoAnswer, // nothing usable came back, or nothing could be sent: still not known
};
struct SentVoidCheck {
    SentVoidAnswer answer = SentVoidAnswer::NoAnswer;
    QString why; // Refused and NoAnswer: what the operator is shown
};

// Sends the void of `request`'s invoice again, with the type and amount it was issued with and the
// department's key, after the server parameters and the key are set and checked as the invoicing screen
// does: the operator asked for the void, and the server answers one it has done as done ("发票已作废"). A void found done marks the request row voided (`drawer` as the person who voided it) and
// clears nothing else; a refused one clears the note that a void was sent, so that the invoice is taken
// up again as issued. Shows nothing.
SentVoidCheck ConfirmSentVoid(const InvoiceBusiness &business, const BusinessRequest &request, const QString &drawer);

} // namespace invoicing
