#pragma once

#include "InputMethodFramework.h"

#include <memory>

namespace mirelto::settings {

// The framework running on this desktop: Fcitx5, else IBus, else the plain
// keyboard alone.
std::unique_ptr<InputMethodFramework> detectInputMethodFramework();

// The one framework the program's windows use, detected on first use.
InputMethodFramework &programInputMethods();
// Puts another framework in its place (tests give a fake one).
void replaceProgramInputMethods(std::unique_ptr<InputMethodFramework> framework);

} // namespace mirelto::settings
