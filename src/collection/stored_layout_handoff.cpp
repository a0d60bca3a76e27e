#include "collection/stored_layout_handoff.h"

namespace collection {

StoredLayoutPrinting& storedLayoutPrinting() {
    static StoredLayoutPrinting opener;
    return opener;
}

} // namespace collection
