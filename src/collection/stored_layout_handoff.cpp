/*
 * Supplies the default printing opener, a function-local static that forwards the request's type,
 * number and printingAllowed to openDepositPrinting; purposeWord is not passed on.
 */
#include "collection/stored_layout_handoff.h"

#include "layout_print/layout_print_screen.h"

namespace collection {

StoredLayoutPrinting& storedLayoutPrinting() {
    static StoredLayoutPrinting opener = [](QWidget& screen, const DepositReceiptPrintRequest& request) {
        layout_print::openDepositPrinting(screen, request.receiptType, request.receiptNo, request.printingAllowed);
    };
    return opener;
}

} // namespace collection
