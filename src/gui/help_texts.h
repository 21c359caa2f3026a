#pragma once

#include <QPixmap>
#include <QString>

namespace emuload::gui {

/// "About": the version and the license.
[[nodiscard]] QString AboutText();

/// "Using emuload": the command line's usage text, which the window's
/// choices follow, and where the manual pages are.
[[nodiscard]] QString HelpText();

/// The wiring of a USB adapter (FT232H) to the board's 25-pin cable.
[[nodiscard]] QPixmap WiringPicture();

}  // namespace emuload::gui
