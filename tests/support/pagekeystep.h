#pragma once
// One press of a property sheet's page keys (Ctrl+Tab and the like) and the
// page it must lead to, for the sheets' table-driven key tests.
#include <Qt>

namespace tamvero::test {

struct PageKeyStep {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expected;
};

}  // namespace tamvero::test
