/*
 * Returns one shared description of the memory-file type, built when first asked for.
 */
#include "memfiles/Ftypes.h"

namespace k7q::Ftypes {

const FileType& MemType() {
    // Initialized once, on the first call, even when calls come from several threads.
    static const FileType type{"Memory", ".k7q"};
    return type;
}

} // namespace k7q::Ftypes
