#pragma once

// The setup program's window tests: a fresh data folder for each test, the
// message boxes of the last one forgotten. (The GoogleTest programs that share
// SetupFixture.h link no widgets.)
#include "SetupFixture.h"
#include "widgets/MessageBox.h"

#include <memory>

namespace setuptest {

inline std::unique_ptr<SetupData> freshData() {
    mirelto::widgets::MessageBox::clear();
    return std::make_unique<SetupData>();
}

} // namespace setuptest
