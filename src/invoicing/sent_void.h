#pragma once

#include "invoicing/penalty_business.h"

#include <QString>

namespace invoicing {

// What the tax-control server says of a void of the refund's invoice that was sent and never confirmed.
enum class SentVoidAnswer {
    Voided,   // voided now, or found voided before
    Refused,  // the server answered that the invoice cannot be voided: it stands issued
    NoAnswer, // any other failure, or nothing could be sent: still not known
};
struct SentVoidCheck {
    SentVoidAnswer answer = SentVoidAnswer::NoAnswer;
    QString why; // Refused and NoAnswer: what the operator is shown
    // NoAnswer for a cause that does not pass by itself: what the administrator must put right before the
    // void can be sent again. Empty when the server, the network or the database coming back is enough.
    QString toFix;
    // NoAnswer because the database could not be read: it is the database, not the tax-control server,
    // that must come back.
    bool databaseFailed = false;
};

// Sends the void of `request`'s invoice again, with the type and amount it was issued with and the
// department's key, after the server parameters and the key are set and checked as the invoicing screen
// does: the operator asked for the void, and the server answers one it has done as done ("发票已作废"). A
// void found done marks the request row voided (`drawer` as the person who voided it) and clears nothing
// else; one the server says cannot be done clears the note that a void was sent, so that the invoice is
// taken up again as issued. Any other answer leaves the note: a void sent before may have gone through.
// Shows nothing.
SentVoidCheck ConfirmSentVoid(const InvoiceBusiness &business, const BusinessRequest &request, const QString &drawer);

} // namespace invoicing
