#include "gui/help_texts.h"

#include "assembly/session_model.h"
#include "base/version.h"

/// The window's pictures live in a static library, whose resources are
/// registered by hand (outside any namespace, as Qt's macro wants).
static void RegisterResources() { Q_INIT_RESOURCE(gui); }

namespace emuload::gui {

QString AboutText() {
  return QStringLiteral(
             "<h3>emuload-gui %1</h3>"
             "<p>Programs, resets and line-tests an 8 KB emulator board through the port it is wired "
             "to (%2), over the same core as the command line <tt>emuload</tt>.</p>"
             "<p>MIT license: free to use, change and share, with no warranty.</p>")
      .arg(QString::fromLatin1(kVersion), QString::fromStdString(assembly::PortKinds()));
}

QString HelpText() {
  return QString::fromStdString(assembly::UsageText()) +
         QStringLiteral(
             "\nThe window does what these words do: Program is IMAGE, Reset is -reset, Line test is "
             "-test;\nSlow, Sound and Watch are -slow, -nosound and -watch; Base is -base=; the port list "
             "is -ports.\nThe manual pages: man emuload, man emuload-gui.\n");
}

QPixmap PictureOf(const assembly::HelpPicture& picture) {
  static const bool registered = (RegisterResources(), true);
  (void)registered;
  return {QStringLiteral(":/emuload/") + QString::fromStdString(picture.Resource)};
}

}  // namespace emuload::gui
