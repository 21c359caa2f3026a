#include "gui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/buttons_row.h"
#include "gui/help_texts.h"
#include "gui/image_panel.h"
#include "gui/image_row.h"
#include "gui/line_test_view.h"
#include "gui/log_pane.h"
#include "gui/options_row.h"
#include "gui/port_row.h"

namespace emuload::gui {
namespace {

/// Recent image files kept in the list.
constexpr int kRecentFiles = 8;
const QString kLineTestFormat = QStringLiteral("step %v of %m");
/// How often the machine's ports are looked at again, for ports plugged in or out.
constexpr int kPortRescanMs = 3000;
/// The help dialogs' least size.
constexpr int kHelpWidth = 640;
constexpr int kHelpHeight = 480;
/// The settings key of the bases remembered for each image.
constexpr const char* kBasesKey = "imageBases";

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

MainWindow::MainWindow(QSettings& settings, assembly::PortFinder ports,
                       const std::optional<std::string>& environment_port)
    : settings_(settings), session_(*this, [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
      }) {
  setWindowTitle(QStringLiteral("emuload"));
  setAcceptDrops(true);
  clock_.start();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* choices = new QFormLayout;
  image_row_ = new ImageRow;
  choices->addRow(QStringLiteral("Image:"), image_row_);
  image_panel_ = new ImagePanel;
  choices->addRow(QString(), image_panel_);
  port_row_ = new PortRow(std::move(ports));
  choices->addRow(QStringLiteral("Port:"), port_row_);
  options_row_ = new OptionsRow;
  choices->addRow(QStringLiteral("Options:"), options_row_);
  layout->addLayout(choices);
  buttons_row_ = new ButtonsRow;
  layout->addWidget(buttons_row_);
  progress_ = new QProgressBar;
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setRange(0, static_cast<int>(app::kDotsPerPass));
  progress_->setValue(0);
  progress_->setFormat(FromStd(model_.Progress().Text()));
  layout->addWidget(progress_);
  line_test_view_ = new LineTestView;
  layout->addWidget(line_test_view_);
  log_ = new LogPane;
  layout->addWidget(log_, 1);
  setCentralWidget(central);
  image_watch_ = new QFileSystemWatcher(this);
  ConnectImageRow();
  ConnectPortRow();
  ConnectOptionsRow();
  ConnectButtonsRow();
  AddHelpMenu();
  AddKeys();

  LoadSettings(environment_port);
  ShowImage();
  SetRunning(false);
}

MainWindow::~MainWindow() = default;

void MainWindow::ConnectImageRow() {
  connect(image_row_->ChooseButton(), &QPushButton::clicked, this, &MainWindow::ChooseImage);
  // Each image brings back the base it was last programmed with.
  connect(image_row_->Image(), &QComboBox::currentTextChanged, this, [this](const QString& path) {
    image_row_->BaseField()->setText(settings_.value(QString::fromLatin1(kBasesKey)).toMap().value(path).toString());
    ShowImage();
  });
  connect(image_row_->BaseField(), &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.SetBase(text.toStdString());
    image_row_->ShowBase(model_.Base());
    ShowProgramState();
  });
  connect(image_row_->BaseField(), &QLineEdit::editingFinished, this, &MainWindow::ShowImage);
  connect(image_panel_, &ImagePanel::BaseChosen, this, [this](const QString& base) { SetBase(base); });
  // A rebuilt image is read again.
  connect(image_watch_, &QFileSystemWatcher::fileChanged, this, [this](const QString& /*path*/) { ShowImage(); });
}

void MainWindow::ConnectPortRow() {
  // A port plugged in or out (an adapter, a driver loaded) shows without a
  // Refresh: the ports are looked at again every few seconds, never during a run.
  auto* port_rescan = new QTimer(this);
  connect(port_rescan, &QTimer::timeout, this, [this] {
    if (!Busy()) {
      port_row_->Ports()->Rescan();
    }
  });
  port_rescan->start(kPortRescanMs);
}

void MainWindow::ConnectOptionsRow() {
  connect(options_row_->FillField(), &QLineEdit::textChanged, this, [this](const QString& text) {
    model_.SetFill(text.toStdString());
    options_row_->ShowFill(model_.Fill());
    ShowProgramState();
  });
  connect(options_row_->FillField(), &QLineEdit::editingFinished, this, &MainWindow::ShowImage);
  connect(options_row_->FormatBox(), &QComboBox::currentIndexChanged, this, &MainWindow::ShowImage);
}

void MainWindow::ConnectButtonsRow() {
  connect(buttons_row_->ProgramButton(), &QPushButton::clicked, this, [this] { Start(assembly::WindowRun::Program); });
  connect(buttons_row_->ResetButton(), &QPushButton::clicked, this, [this] { Start(assembly::WindowRun::Reset); });
  connect(buttons_row_->LineTestButton(), &QPushButton::clicked, this,
          [this] { Start(assembly::WindowRun::LineTest); });
  connect(buttons_row_->NextButton(), &QPushButton::clicked, this, &MainWindow::PressNext);
  connect(buttons_row_->StopButton(), &QPushButton::clicked, this, [this] { session_.Stop(); });
}

void MainWindow::AddKeys() {
  // Next also on Space and Enter, as a key would be at the terminal.
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, &MainWindow::PressNext);
  }
}

void MainWindow::SetImage(const QString& path) { image_row_->Image()->setCurrentText(path); }

void MainWindow::SetBase(const QString& base) {
  image_row_->BaseField()->setText(base);
  ShowImage();
}

void MainWindow::ChoosePort(const assembly::PortSetting& port) { port_row_->Choose(port); }

void MainWindow::Begin(const assembly::WindowStart& start) {
  for (const std::string& note : start.Notes) {
    log_->Note(FromStd(note));
  }
  if (start.Port) {
    ChoosePort(*start.Port);
  }
  // Each option given sets its box; one not given leaves it as remembered.
  if (start.Slow) {
    options_row_->SlowBox()->setChecked(true);
  }
  if (start.NoSound) {
    options_row_->SoundBox()->setChecked(false);
  }
  if (start.Watch) {
    options_row_->WatchBox()->setChecked(true);
  }
  if (start.Fill) {
    options_row_->FillField()->setText(FromStd(*start.Fill));
  }
  if (start.Format) {
    options_row_->ChooseFormat(FromStd(*start.Format));
  }
  if (start.Image) {
    SetImage(FromStd(*start.Image));
  }
  // After the image, which brings back its own remembered base.
  if (start.Base) {
    SetBase(FromStd(*start.Base));
  }
}

assembly::Choices MainWindow::CurrentChoices() const {
  assembly::Choices choices;
  choices.Image = image_row_->Image()->currentText().toStdString();
  choices.Base = image_row_->BaseField()->text().toStdString();
  const assembly::PortSetting port = port_row_->Chosen();
  choices.Port = port.Port;
  choices.Setting = port.Setting;
  choices.Slow = options_row_->SlowBox()->isChecked();
  choices.Sound = options_row_->SoundBox()->isChecked();
  choices.Watch = options_row_->WatchBox()->isChecked();
  choices.Fill = options_row_->FillField()->text().toStdString();
  choices.Format = options_row_->FormatWord().toStdString();
  return choices;
}

void MainWindow::Start(assembly::WindowRun run) {
  if (Busy()) {
    return;
  }
  if (const QString unusable = port_row_->Ports()->Unusable(); !unusable.isEmpty()) {
    ShowError(unusable);
    return;
  }
  if (const assembly::ProgramBlock block = model_.Program(); run == assembly::WindowRun::Program && block.Blocked()) {
    ShowError(FromStd(block.Text()));
    return;
  }
  const assembly::Choices choices = CurrentChoices();
  const assembly::RequestOrReason made = model_.Begin(run, choices);
  if (!made.Request) {
    ShowError(FromStd(made.Reason));
    return;
  }
  if (run == assembly::WindowRun::Program) {
    RememberImage(image_row_->Image()->currentText());
  }
  SaveSettings();
  if (!log_->document()->isEmpty()) {
    log_->Note(FromStd(assembly::RunSeparator(run, choices.Image)));
  }
  run_ended_in_watch_ = false;
  line_test_view_->Show(std::nullopt);
  if (run == assembly::WindowRun::LineTest) {
    // The bar follows the test's steps, not a pass's dots.
    progress_->setRange(0, static_cast<int>(app::kLineTestSteps));
    progress_->setValue(0);
    progress_->setFormat(kLineTestFormat);
  } else {
    ShowProgress();
  }
  if (message_ != nullptr) {
    message_->close();  // an error of the last run is no longer news
  }
  finished_ = false;
  SetRunning(true);
  session_.Start(*made.Request);
}

void MainWindow::PressNext() {
  QPushButton* next = buttons_row_->NextButton();
  if (!next->isEnabled()) {
    return;
  }
  next->setEnabled(false);
  session_.Next();
}

void MainWindow::Output(const QByteArray& bytes, bool is_error) {
  if (run_ended_in_watch_ && running_) {
    run_ended_in_watch_ = false;
    log_->Note(FromStd(assembly::WatchSeparator(image_row_->Image()->currentText().toStdString())));
  }
  if (is_error) {
    model_.Diagnostic(QString::fromUtf8(bytes).toStdString());
  }
  log_->Output(bytes, is_error);
}

void MainWindow::AddHelpMenu() {
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("&Using emuload"), this, [this] {
    auto* text = new QPlainTextEdit(HelpText());
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ShowInDialog(QStringLiteral("Using emuload"), text);
  });
  for (const assembly::HelpPicture& shown : assembly::HelpPictures()) {
    help->addAction(FromStd(shown.MenuText), this, [this, shown] {
      auto* picture = new QLabel;
      picture->setPixmap(PictureOf(shown));
      ShowInDialog(FromStd(shown.Title), picture);
    });
  }
  help->addAction(QStringLiteral("&About emuload"), this,
                  [this] { QMessageBox::about(this, QStringLiteral("About emuload-gui"), AboutText()); });
}

void MainWindow::ShowInDialog(const QString& title, QWidget* content) {
  auto* dialog = new QDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(content);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(close, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  layout->addWidget(close);
  dialog->resize(content->sizeHint().expandedTo(QSize(kHelpWidth, kHelpHeight)));
  dialog->show();
}

void MainWindow::ShowImage() {
  const QString path = image_row_->Image()->currentText();
  model_.SetImage(path.toStdString());
  model_.SetBase(image_row_->BaseField()->text().toStdString());
  model_.SetFill(options_row_->FillField()->text().toStdString());
  const std::string format = options_row_->FormatWord().toStdString();
  model_.SetFormat(format);
  const assembly::BaseField& base = model_.Base();
  image_row_->ShowBase(base);
  const assembly::FillField& fill = model_.Fill();
  options_row_->ShowFill(fill);
  if (!image_watch_->files().isEmpty()) {
    image_watch_->removePaths(image_watch_->files());
  }
  if (path.isEmpty() || !base.Value || !fill.Value) {
    image_panel_->ShowPending(QString());
  } else {
    image_panel_->ShowPending(path);
    if (QFileInfo::exists(path)) {
      image_watch_->addPath(path);
    }
    session_.Preview(path.toStdString(), *base.Value, *fill.Value, format);
  }
  ShowProgramState();
}

void MainWindow::Previewed(const assembly::ImagePreview& preview) {
  model_.Previewed(preview);
  if (const assembly::ImagePreview* shown = model_.Preview()) {
    image_panel_->Show(*shown);
  }
  ShowProgramState();
}

void MainWindow::ShowProgramState() { buttons_row_->ShowProgramState(model_.Program(), running_); }

void MainWindow::ShowProgress() {
  progress_->setRange(0, static_cast<int>(model_.Progress().Maximum()));
  progress_->setValue(static_cast<int>(model_.Progress().Value()));
  progress_->setFormat(FromStd(model_.Progress().Text()));
}

void MainWindow::PassStarted() {
  model_.PassStarted(static_cast<std::uint64_t>(clock_.elapsed()));
  // Nothing stored yet; a file changed since it was chosen (a watch) has
  // been read again already, when its change was seen.
  image_panel_->PassAt(ImagePanel::kCells * ImagePanel::kBytesPerCell);
  ShowProgress();
}

void MainWindow::DotStored(unsigned dot, unsigned dots, unsigned lowest) {
  model_.DotStored(dot, dots, lowest, static_cast<std::uint64_t>(clock_.elapsed()));
  progress_->setMaximum(static_cast<int>(model_.Progress().Maximum()));
  progress_->setValue(static_cast<int>(model_.Progress().Value()));
  progress_->setFormat(FromStd(model_.Progress().Text()));
  image_panel_->PassAt(lowest);
}

void MainWindow::Halted(const QString& reason) { model_.Halted(reason.toStdString()); }

void MainWindow::LineTestStepped(const app::LineTestStep& step) {
  model_.LineTestStepped(step);
  line_test_view_->Show(step);
  progress_->setValue(static_cast<int>(step.Number));
  buttons_row_->NextButton()->setEnabled(true);
}

void MainWindow::RunEnded(int /*exit_code*/) { run_ended_in_watch_ = true; }

void MainWindow::SessionEnded(int code) {
  last_exit_code_ = code;
  finished_ = true;
  run_ended_in_watch_ = false;
  SetRunning(false);
  if (model_.Kind() == assembly::WindowRun::LineTest) {
    line_test_view_->Finish(FromStd(model_.LineTestEnd(code)));
  }
  if (const std::string message = model_.Ended(code); !message.empty()) {
    ShowError(FromStd(message));
  }
}

void MainWindow::ShowError(const QString& reason) {
  if (message_ == nullptr) {
    message_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("emuload"), QString(), QMessageBox::Ok, this);
  }
  message_->setText(reason);
  message_->open();
}

void MainWindow::SetRunning(bool running) {
  running_ = running;
  image_row_->setEnabled(!running);
  port_row_->SetRunning(running);
  options_row_->SetRunning(running);
  buttons_row_->SetRunning(running);
  ShowProgramState();
}

QString MainWindow::ImageFilter(const std::vector<std::string>& patterns) {
  QStringList shown;
  for (const std::string& pattern : patterns) {
    shown.append(FromStd(pattern));
  }
  return QStringLiteral("Images (%1);;All files (*)").arg(shown.join(QLatin1Char(' ')));
}

void MainWindow::ChooseImage() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Image file"),
                                                    image_row_->Image()->currentText(), ImageFilter());
  if (!path.isEmpty()) {
    SetImage(path);
  }
}

void MainWindow::RememberImage(const QString& path) {
  QStringList recent = settings_.value(QStringLiteral("recentFiles")).toStringList();
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentFiles) {
    recent.removeLast();
  }
  settings_.setValue(QStringLiteral("recentFiles"), recent);
  // The base is kept as it was understood, in hexadecimal after 0x.
  QVariantMap bases = settings_.value(QString::fromLatin1(kBasesKey)).toMap();
  if (image_row_->BaseField()->text().trimmed().isEmpty() || !model_.Base().Value) {
    bases.remove(path);
  } else {
    bases.insert(path, FromStd(model_.Base().Hex));
  }
  settings_.setValue(QString::fromLatin1(kBasesKey), bases);
  QComboBox* image = image_row_->Image();
  const QSignalBlocker quiet(image);
  image->clear();
  image->addItems(recent);
  image->setCurrentText(path);
}

void MainWindow::LoadSettings(const std::optional<std::string>& environment_port) {
  // Bases remembered by an older window, hexadecimal without 0x, are read
  // once by its rule and kept as today's text.
  QVariantMap bases = settings_.value(QString::fromLatin1(kBasesKey)).toMap();
  bool migrated = false;
  for (auto base = bases.begin(); base != bases.end(); ++base) {
    const QString now = FromStd(assembly::MigratedBase(base.value().toString().toStdString()));
    if (now != base.value().toString()) {
      base.value() = now;
      migrated = true;
    }
  }
  if (migrated) {
    settings_.setValue(QString::fromLatin1(kBasesKey), bases);
  }
  QComboBox* image = image_row_->Image();
  {
    const QSignalBlocker quiet(image);
    image->addItems(settings_.value(QStringLiteral("recentFiles")).toStringList());
  }
  image_row_->BaseField()->setText(bases.value(image->currentText()).toString());
  port_row_->Choose(assembly::InitialPort({settings_.value(QStringLiteral("port")).toString().toStdString(),
                                           settings_.value(QStringLiteral("memoryFile")).toString().toStdString()},
                                          environment_port));
  options_row_->SlowBox()->setChecked(settings_.value(QStringLiteral("slow"), false).toBool());
  options_row_->SoundBox()->setChecked(settings_.value(QStringLiteral("sound"), true).toBool());
  options_row_->WatchBox()->setChecked(settings_.value(QStringLiteral("watch"), false).toBool());
  options_row_->FillField()->setText(settings_.value(QStringLiteral("fill")).toString());
}

void MainWindow::SaveSettings() {
  const assembly::PortSetting port = port_row_->Chosen();
  settings_.setValue(QStringLiteral("port"), FromStd(port.Port));
  // The own entry's field, under the key that older windows kept it by.
  settings_.setValue(QStringLiteral("memoryFile"), FromStd(port.Setting));
  settings_.setValue(QStringLiteral("slow"), options_row_->SlowBox()->isChecked());
  settings_.setValue(QStringLiteral("sound"), options_row_->SoundBox()->isChecked());
  settings_.setValue(QStringLiteral("watch"), options_row_->WatchBox()->isChecked());
  settings_.setValue(QStringLiteral("fill"), options_row_->FillField()->text());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!urls.isEmpty() && urls.first().isLocalFile()) {
    SetImage(urls.first().toLocalFile());
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  SaveSettings();
  if (session_.Running()) {
    session_.Stop();
  }
  QMainWindow::closeEvent(event);
}

}  // namespace emuload::gui
