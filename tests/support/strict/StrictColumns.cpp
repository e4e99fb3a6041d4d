// Linked into every test program: reading a column a row does not have fails the test instead of
// reading as empty.
#include "RowData.h"

namespace {

const bool strictColumns = [] {
    RowData::setStrictColumns(true);
    return true;
}();

} // namespace
