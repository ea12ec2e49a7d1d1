#include "platform/com.h"

namespace platform {

// The system allocators keep no ledger of their own.
AllocationLedger ReadAllocationLedger() {
    return {};
}

}  // namespace platform
