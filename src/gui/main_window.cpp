#include "gui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/end_codes.h"
#include "gui/help_texts.h"
#include "image/hex_text.h"
#include "link/protocol.h"

namespace emuload::gui {
namespace {

/// Recent image files kept in the list.
constexpr int kRecentFiles = 8;
/// Lines kept in the log pane; older ones scroll away.
constexpr int kLogLines = 5000;
/// Console bytes kept for `LogBytes`.
constexpr qsizetype kLogBytes = qsizetype{1} << 20;
const QString kProgressFormat = QStringLiteral("%v of %m");
constexpr qint64 kMsPerSecond = 1000;
/// How often the USB bus is looked at for adapters plugged in or out.
constexpr int kPortRescanMs = 3000;
/// The help dialogs' least size.
constexpr int kHelpWidth = 640;
constexpr int kHelpHeight = 480;
/// Wide enough for "0xFFFFFFFF".
constexpr int kBaseFieldWidth = 110;
/// The settings key of the bases remembered for each image.
constexpr const char* kBasesKey = "imageBases";

/// The console text as the log pane shows it: line ends without their CR,
/// the bell unseen, file names in UTF-8 as the system spells them.
QString Shown(const QByteArray& bytes) {
  QByteArray text = bytes;
  text.replace('\r', QByteArray());
  text.replace('\a', QByteArray());
  return QString::fromUtf8(text);
}

}  // namespace

MainWindow::MainWindow(QSettings& settings, PortFinder ports)
    : settings_(settings),
      session_(
          [this](const std::string& bytes, bool is_error) {
            const QByteArray copy = QByteArray::fromStdString(bytes);
            QMetaObject::invokeMethod(
                this, [this, copy, is_error] { Output(copy, is_error); }, Qt::QueuedConnection);
          },
          events_) {
  setWindowTitle(QStringLiteral("emuload"));
  setAcceptDrops(true);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* choices = new QFormLayout;
  auto* image_row = new QHBoxLayout;
  image_ = new QComboBox;
  image_->setEditable(true);
  image_->setMinimumContentsLength(40);
  image_->setToolTip(QStringLiteral("Raw image, Intel HEX, S-records or ELF; drop a file on the window"));
  auto* choose = new QPushButton(QStringLiteral("Choose..."));
  base_ = new QLineEdit;
  base_->setPlaceholderText(QStringLiteral("0x0000"));
  base_->setMaximumWidth(kBaseFieldWidth);
  base_->setMinimumWidth(kBaseFieldWidth);
  base_->setToolTip(
      QStringLiteral("Base: the image address that lands at board address 0, in hexadecimal "
                     "(0xE000 for a ROM at 0xE000-0xFFFF); remembered with the image"));
  image_row->addWidget(image_, 1);
  image_row->addWidget(choose);
  image_row->addWidget(new QLabel(QStringLiteral("Base:")));
  image_row->addWidget(base_);
  choices->addRow(QStringLiteral("Image:"), image_row);
  image_panel_ = new ImagePanel;
  choices->addRow(QString(), image_panel_);

  auto* port_row = new QHBoxLayout;
  port_ = new PortBox(std::move(ports));
  refresh_ports_ = new QPushButton(QStringLiteral("Refresh"));
  refresh_ports_->setToolTip(QStringLiteral("Look for the ports again"));
  memory_ = new QLineEdit;
  memory_->setPlaceholderText(QStringLiteral("memory file (empty: forgotten at the end)"));
  port_row->addWidget(port_, 1);
  port_row->addWidget(refresh_ports_);
  port_row->addWidget(memory_, 1);
  choices->addRow(QStringLiteral("Port:"), port_row);

  auto* options = new QHBoxLayout;
  slow_ = new QCheckBox(QStringLiteral("Slow (1 ms strobes)"));
  sound_ = new QCheckBox(QStringLiteral("Sound"));
  watch_ = new QCheckBox(QStringLiteral("Watch: program again when the file changes"));
  options->addWidget(slow_);
  options->addWidget(sound_);
  options->addWidget(watch_);
  options->addStretch();
  choices->addRow(QStringLiteral("Options:"), options);
  layout->addLayout(choices);

  auto* buttons = new QHBoxLayout;
  program_ = new QPushButton(QStringLiteral("Program"));
  reset_ = new QPushButton(QStringLiteral("Reset"));
  line_test_ = new QPushButton(QStringLiteral("Line test"));
  next_ = new QPushButton(QStringLiteral("Next"));
  stop_ = new QPushButton(QStringLiteral("Stop"));
  for (QPushButton* button : {program_, reset_, line_test_, next_, stop_}) {
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  progress_ = new QProgressBar;
  progress_->setRange(0, static_cast<int>(app::kDotsPerPass));
  progress_->setValue(0);
  progress_->setFormat(kProgressFormat);
  layout->addWidget(progress_);

  line_test_view_ = new LineTestView;
  layout->addWidget(line_test_view_);

  log_ = new QPlainTextEdit;
  log_->setReadOnly(true);
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  log_->setMinimumHeight(220);
  log_->setMaximumBlockCount(kLogLines);
  layout->addWidget(log_, 1);
  setCentralWidget(central);
  AddHelpMenu();

  connect(choose, &QPushButton::clicked, this, &MainWindow::ChooseImage);
  // Each image brings back the base it was last programmed with.
  connect(image_, &QComboBox::currentTextChanged, this, [this](const QString& path) {
    base_->setText(settings_.value(QString::fromLatin1(kBasesKey)).toMap().value(path).toString());
    ShowImage();
  });
  connect(base_, &QLineEdit::editingFinished, this, &MainWindow::ShowImage);
  connect(image_panel_, &ImagePanel::BaseChosen, this, [this](std::uint32_t base) {
    base_->setText(QString::fromStdString(image::AddressText(base)));
    ShowImage();
  });
  connect(program_, &QPushButton::clicked, this, [this] { Start(app::RunKind::Program); });
  connect(reset_, &QPushButton::clicked, this, [this] { Start(app::RunKind::Reset); });
  connect(line_test_, &QPushButton::clicked, this, [this] { Start(app::RunKind::LineTest); });
  connect(next_, &QPushButton::clicked, this, &MainWindow::PressNext);
  connect(stop_, &QPushButton::clicked, this, [this] { session_.Stop(); });
  connect(port_, &QComboBox::currentTextChanged, this,
          [this](const QString& /*text*/) { memory_->setEnabled(port_->SimulatedChosen()); });
  connect(refresh_ports_, &QPushButton::clicked, port_, &PortBox::Refresh);
  // A port plugged in or out (an adapter, a driver loaded) shows without a
  // Refresh: the ports are looked at again every few seconds, never during a run.
  auto* port_rescan = new QTimer(this);
  connect(port_rescan, &QTimer::timeout, this, [this] {
    if (!Busy()) {
      port_->Rescan();
    }
  });
  port_rescan->start(kPortRescanMs);

  LoadSettings();
  ShowImage();
  memory_->setEnabled(port_->SimulatedChosen());
  SetRunning(false);
  // Next also on Space and Enter, as a key would be at the terminal.
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, &MainWindow::PressNext);
  }
}

MainWindow::~MainWindow() = default;

void MainWindow::SetImage(const QString& path) { image_->setCurrentText(path); }

void MainWindow::SetBase(const QString& base) {
  base_->setText(base);
  ShowImage();
}

void MainWindow::SelectSimulatedBoard(const QString& memory_file) {
  port_->Choose(QString::fromLatin1(kSimulatedBoard));
  memory_->setText(memory_file);
}

QString MainWindow::PortSetting() const {
  if (!port_->SimulatedChosen()) {
    return port_->ChosenValue();
  }
  return memory_->text().isEmpty() ? QStringLiteral("sim") : QStringLiteral("sim:") + memory_->text();
}

void MainWindow::Start(app::RunKind run) {
  if (Busy()) {
    return;
  }
  if (const QString unusable = port_->Unusable(); !unusable.isEmpty()) {
    ShowError(unusable);
    return;
  }
  app::CommandLine command;
  command.Kind = run;
  if (run == app::RunKind::Program) {
    const std::optional<std::uint32_t> base = BaseAddress();
    if (!base) {
      ShowError(
          QStringLiteral("Base %1: not an address; give it in hexadecimal, from 0x0 to 0xFFFFFFFF").arg(base_->text()));
      return;
    }
    command.ImageFile = image_->currentText().toStdString();
    command.Base = *base;
    RememberImage(image_->currentText());
  }
  slow_run_ = false;
  if (run != app::RunKind::LineTest) {
    command.Slow = slow_->isChecked();
    slow_run_ = command.Slow;
    command.NoSound = !sound_->isChecked();
    command.Watch = run == app::RunKind::Program && watch_->isChecked();
  }
  SaveSettings();
  run_errors_.clear();
  halt_reason_.clear();
  line_test_view_->Show(std::nullopt);
  progress_->setValue(0);
  last_error_.clear();
  finished_ = false;
  SetRunning(true);
  session_.Start(RunRequest{command, PortSetting().toStdString()});
}

void MainWindow::PressNext() {
  if (!next_->isEnabled()) {
    return;
  }
  next_->setEnabled(false);
  session_.Next();
}

void MainWindow::Output(const QByteArray& bytes, bool is_error) {
  log_->moveCursor(QTextCursor::End);
  if (is_error) {
    const QString line = QString::fromUtf8(bytes);
    run_errors_.append(line);
    // A diagnostic is a line of its own, whatever the console text left open.
    log_->insertPlainText((log_at_line_start_ ? QString() : QStringLiteral("\n")) + line + QStringLiteral("\n"));
    log_at_line_start_ = true;
  } else {
    log_bytes_ += bytes;
    if (log_bytes_.size() > kLogBytes) {
      log_bytes_.remove(0, log_bytes_.size() - kLogBytes / 2);  // an endless watch keeps its recent text
    }
    log_->insertPlainText(Shown(bytes));
    if (!bytes.isEmpty()) {
      log_at_line_start_ = bytes.endsWith('\n');
    }
  }
  log_->ensureCursorVisible();
}

void MainWindow::AddHelpMenu() {
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("&Using emuload"), this, [this] {
    auto* text = new QPlainTextEdit(HelpText());
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ShowInDialog(QStringLiteral("Using emuload"), text);
  });
  help->addAction(QStringLiteral("USB adapter &wiring"), this, [this] {
    auto* picture = new QLabel;
    picture->setPixmap(WiringPicture());
    ShowInDialog(QStringLiteral("Wiring an FT232H to the board"), picture);
  });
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
  const std::optional<std::uint32_t> base = BaseAddress();
  image_panel_->Show(image_->currentText(), base.value_or(0));
}

QString MainWindow::LogText() const { return log_->toPlainText(); }

int MainWindow::LogLinesKept() const { return log_->maximumBlockCount(); }

void MainWindow::PassStarted() {
  // The file may have changed since it was chosen (a watch): show what is programmed now.
  ShowImage();
  progress_->setValue(0);
  progress_->setFormat(kProgressFormat);
  pass_clock_.start();
}

void MainWindow::DotStored(unsigned dot, unsigned dots, unsigned lowest) {
  progress_->setMaximum(static_cast<int>(dots));
  progress_->setValue(static_cast<int>(dot));
  image_panel_->PassAt(lowest);
  // A slow pass takes about a minute: say how much of it is left, from the
  // pace of the stores so far (from the top down to `lowest`).
  if (!slow_run_ || dot == 0 || dot >= dots) {
    progress_->setFormat(kProgressFormat);
    return;
  }
  const qint64 left_bytes = lowest;
  const qint64 done_bytes = qint64{link::kMemorySize} - left_bytes;
  const qint64 left_s = done_bytes > 0 ? pass_clock_.elapsed() * left_bytes / done_bytes / kMsPerSecond : 0;
  progress_->setFormat(QStringLiteral("%v of %m, about %1 s left").arg(left_s + 1));
}

void MainWindow::Halted(const QString& reason) { halt_reason_ = reason; }

void MainWindow::LineTestStepped(const app::LineTestStep& step) {
  line_test_view_->Show(step);
  next_->setEnabled(true);
}

void MainWindow::SessionEnded(int code) {
  last_exit_code_ = code;
  finished_ = true;
  SetRunning(false);
  QString reason;
  if (code == app::exit_codes::kCannotOpenImage) {
    reason = QStringLiteral("%1: %2").arg(
        image_->currentText(), halt_reason_.isEmpty() ? QStringLiteral("the image cannot be used") : halt_reason_);
  } else if (code != app::exit_codes::kCompleted && code != app::exit_codes::kBreak) {
    reason = run_errors_.isEmpty() ? QStringLiteral("the run ended with exit code %1").arg(code)
                                   : run_errors_.join(QLatin1Char('\n'));
  }
  if (!reason.isEmpty()) {
    ShowError(reason);
  }
}

std::optional<std::uint32_t> MainWindow::BaseAddress() const {
  const QString text = base_->text().trimmed();
  if (text.isEmpty()) {
    return 0;
  }
  const bool prefixed = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive);
  return app::ReadBaseAddress((prefixed ? text : QStringLiteral("0x") + text).toStdString());
}

void MainWindow::ShowError(const QString& reason) {
  last_error_ = reason;
  if (message_ == nullptr) {
    message_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("emuload"), QString(), QMessageBox::Ok, this);
  }
  message_->setText(reason);
  message_->open();
}

void MainWindow::SetRunning(bool running) {
  for (QWidget* widget : {static_cast<QWidget*>(program_), static_cast<QWidget*>(reset_),
                          static_cast<QWidget*>(line_test_), static_cast<QWidget*>(image_),
                          static_cast<QWidget*>(base_), static_cast<QWidget*>(port_), static_cast<QWidget*>(memory_),
                          static_cast<QWidget*>(slow_), static_cast<QWidget*>(sound_), static_cast<QWidget*>(watch_)}) {
    widget->setEnabled(!running);
  }
  stop_->setEnabled(running);
  memory_->setEnabled(!running && port_->SimulatedChosen());
  refresh_ports_->setEnabled(!running);
  if (!running) {
    next_->setEnabled(false);
  }
}

void MainWindow::ChooseImage() {
  const QString path =
      QFileDialog::getOpenFileName(this, QStringLiteral("Image file"), image_->currentText(),
                                   QStringLiteral("Images (*.bin *.hex *.ihx *.s19 *.srec *.elf);;All files (*)"));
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
  QVariantMap bases = settings_.value(QString::fromLatin1(kBasesKey)).toMap();
  if (base_->text().trimmed().isEmpty()) {
    bases.remove(path);
  } else {
    bases.insert(path, base_->text().trimmed());
  }
  settings_.setValue(QString::fromLatin1(kBasesKey), bases);
  image_->clear();
  image_->addItems(recent);
  image_->setCurrentText(path);
}

void MainWindow::LoadSettings() {
  image_->addItems(settings_.value(QStringLiteral("recentFiles")).toStringList());
  const QString port = settings_.value(QStringLiteral("port")).toString();
  if (!port.isEmpty()) {
    port_->Choose(port);
  }
  memory_->setText(settings_.value(QStringLiteral("memoryFile")).toString());
  slow_->setChecked(settings_.value(QStringLiteral("slow"), false).toBool());
  sound_->setChecked(settings_.value(QStringLiteral("sound"), true).toBool());
  watch_->setChecked(settings_.value(QStringLiteral("watch"), false).toBool());
}

void MainWindow::SaveSettings() {
  settings_.setValue(QStringLiteral("port"), port_->ChosenValue());
  settings_.setValue(QStringLiteral("memoryFile"), memory_->text());
  settings_.setValue(QStringLiteral("slow"), slow_->isChecked());
  settings_.setValue(QStringLiteral("sound"), sound_->isChecked());
  settings_.setValue(QStringLiteral("watch"), watch_->isChecked());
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

namespace emuload::gui {

// Each event is copied and handed to the window's thread, which takes it in order.
void MainWindow::QueuedEvents::PassStarted(unsigned /*bytes_read*/) {
  QMetaObject::invokeMethod(
      &window_, [this] { window_.PassStarted(); }, Qt::QueuedConnection);
}

void MainWindow::QueuedEvents::DotStored(unsigned dot, unsigned dots, unsigned lowest) {
  QMetaObject::invokeMethod(
      &window_, [this, dot, dots, lowest] { window_.DotStored(dot, dots, lowest); }, Qt::QueuedConnection);
}

void MainWindow::QueuedEvents::Halted(std::string_view reason) {
  const QString text = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
  QMetaObject::invokeMethod(
      &window_, [this, text] { window_.Halted(text); }, Qt::QueuedConnection);
}

void MainWindow::QueuedEvents::LineTestStepped(const app::LineTestStep& step) {
  QMetaObject::invokeMethod(
      &window_, [this, step] { window_.LineTestStepped(step); }, Qt::QueuedConnection);
}

void MainWindow::QueuedEvents::SessionEnded(int exit_code) {
  QMetaObject::invokeMethod(
      &window_, [this, exit_code] { window_.SessionEnded(exit_code); }, Qt::QueuedConnection);
}

}  // namespace emuload::gui
