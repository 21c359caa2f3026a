#pragma once

#include <QPixmap>
#include <QString>

#include "assembly/session_model.h"

namespace emuload::gui {

/// "About": the version and the license.
[[nodiscard]] QString AboutText();

/// "Using emuload": the command line's usage text, which the window's
/// choices follow, and where the manual pages are.
[[nodiscard]] QString HelpText();

/// A device's picture from the window's resources.
[[nodiscard]] QPixmap PictureOf(const assembly::HelpPicture& picture);

}  // namespace emuload::gui
