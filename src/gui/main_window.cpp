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
#include <QFileSystemWatcher>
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
#include <algorithm>

#include "gui/help_texts.h"

namespace emuload::gui {
namespace {

/// Recent image files kept in the list.
constexpr int kRecentFiles = 8;
/// Lines kept in the log pane; older ones scroll away.
constexpr int kLogLines = 5000;
/// Console bytes kept for `LogBytes`.
constexpr qsizetype kLogBytes = qsizetype{1} << 20;
const QString kLineTestFormat = QStringLiteral("step %v of %m");
/// How often the USB bus is looked at for adapters plugged in or out.
constexpr int kPortRescanMs = 3000;
/// The help dialogs' least size.
constexpr int kHelpWidth = 640;
constexpr int kHelpHeight = 480;
/// Wide enough for "0xFFFFFFFF".
constexpr int kBaseFieldWidth = 110;
/// Wide enough for "0xFF".
constexpr int kFillFieldWidth = 60;
/// The settings key of the bases remembered for each image.
constexpr const char* kBasesKey = "imageBases";
/// Room beside a text field's own text: its frame and margins.
constexpr int kFieldMargin = 24;
const char* const kProblemStyle = "color: #b01010";

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

/// The console text as the log pane shows it: line ends without their CR,
/// the bell unseen, file names in UTF-8 as the system spells them.
QString Shown(const QByteArray& bytes) {
  QByteArray text = bytes;
  text.replace('\r', QByteArray());
  text.replace('\a', QByteArray());
  return QString::fromUtf8(text);
}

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
  AddImageRow(*choices);
  port_ = new PortBox(std::move(ports));
  AddPortRow(*choices);
  AddOptionsRow(*choices);
  layout->addLayout(choices);
  AddButtonsRow(*layout);
  AddProgressRow(*layout);
  line_test_view_ = new LineTestView;
  layout->addWidget(line_test_view_);
  AddLog(*layout);
  setCentralWidget(central);
  AddHelpMenu();
  AddKeys();

  LoadSettings(environment_port);
  ShowImage();
  SetRunning(false);
}

MainWindow::~MainWindow() = default;

void MainWindow::AddImageRow(QFormLayout& choices) {
  auto* row = new QHBoxLayout;
  image_ = new QComboBox;
  image_->setEditable(true);
  image_->setMinimumContentsLength(40);
  image_->setToolTip(QStringLiteral("Raw image, Intel HEX, S-records or ELF; drop a file on the window"));
  choose_ = new QPushButton(QStringLiteral("Choose..."));
  base_ = new QLineEdit;
  base_->setPlaceholderText(QStringLiteral("0x0000"));
  base_->setMaximumWidth(kBaseFieldWidth);
  base_->setMinimumWidth(kBaseFieldWidth);
  base_->setToolTip(
      QStringLiteral("Base: the image address that lands at board address 0, as -base= takes it: hexadecimal after "
                     "0x (0xE000 for a ROM at 0xE000-0xFFFF), else decimal; remembered with the image"));
  base_shown_ = new QLabel;
  row->addWidget(image_, 1);
  row->addWidget(choose_);
  row->addWidget(new QLabel(QStringLiteral("Base:")));
  row->addWidget(base_);
  row->addWidget(base_shown_);
  choices.addRow(QStringLiteral("Image:"), row);
  image_panel_ = new ImagePanel;
  choices.addRow(QString(), image_panel_);
  image_watch_ = new QFileSystemWatcher(this);

  connect(choose_, &QPushButton::clicked, this, &MainWindow::ChooseImage);
  // Each image brings back the base it was last programmed with.
  connect(image_, &QComboBox::currentTextChanged, this, [this](const QString& path) {
    base_->setText(settings_.value(QString::fromLatin1(kBasesKey)).toMap().value(path).toString());
    ShowImage();
  });
  connect(base_, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.SetBase(text.toStdString());
    base_shown_->setText(FromStd(model_.Base().Shown));
    base_shown_->setStyleSheet(model_.Base().Value ? QString() : QString::fromLatin1(kProblemStyle));
    ShowProgramState();
  });
  connect(base_, &QLineEdit::editingFinished, this, &MainWindow::ShowImage);
  connect(image_panel_, &ImagePanel::BaseChosen, this, [this](const QString& base) { SetBase(base); });
  // A rebuilt image is read again.
  connect(image_watch_, &QFileSystemWatcher::fileChanged, this, [this](const QString& /*path*/) { ShowImage(); });
}

void MainWindow::AddPortRow(QFormLayout& choices) {
  auto* row = new QHBoxLayout;
  refresh_ports_ = new QPushButton(QStringLiteral("Refresh"));
  refresh_ports_->setToolTip(QStringLiteral("Look for the ports again"));
  // The field of the entries that take a setting (a memory file, say),
  // each placeholder read whole at the window's first size.
  setting_ = new QLineEdit;
  int widest = 0;
  for (const QString& hint : port_->SettingHints()) {
    widest = std::max(widest, setting_->fontMetrics().horizontalAdvance(hint));
    if (setting_->placeholderText().isEmpty()) {
      setting_->setPlaceholderText(hint);
    }
  }
  setting_->setMinimumWidth(widest + kFieldMargin);
  row->addWidget(port_, 1);
  row->addWidget(refresh_ports_);
  row->addWidget(setting_, 1);
  choices.addRow(QStringLiteral("Port:"), row);

  connect(port_, &QComboBox::currentTextChanged, this, [this](const QString& /*text*/) { ShowSettingField(); });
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
}

void MainWindow::AddOptionsRow(QFormLayout& choices) {
  auto* row = new QHBoxLayout;
  slow_ = new QCheckBox(QStringLiteral("Slow (1 ms strobes)"));
  sound_ = new QCheckBox(QStringLiteral("Sound"));
  watch_ = new QCheckBox(QStringLiteral("Watch: program again when the file changes"));
  fill_ = new QLineEdit;
  fill_->setPlaceholderText(QStringLiteral("0x00"));
  fill_->setMaximumWidth(kFillFieldWidth);
  fill_->setWhatsThis(QStringLiteral("-fill=: the byte at every board address that the image does not give"));
  row->addWidget(slow_);
  row->addWidget(sound_);
  row->addWidget(watch_);
  row->addWidget(new QLabel(QStringLiteral("Fill:")));
  row->addWidget(fill_);
  row->addStretch();
  choices.addRow(QStringLiteral("Options:"), row);
  connect(fill_, &QLineEdit::textChanged, this, [this](const QString& text) {
    model_.SetFill(text.toStdString());
    fill_->setStyleSheet(model_.Fill().Value ? QString() : QString::fromLatin1(kProblemStyle));
    fill_->setToolTip(FromStd(model_.Fill().Shown));
    ShowProgramState();
  });
  connect(fill_, &QLineEdit::editingFinished, this, &MainWindow::ShowImage);
}

void MainWindow::AddButtonsRow(QVBoxLayout& layout) {
  auto* row = new QHBoxLayout;
  program_ = new QPushButton(QStringLiteral("Program"));
  program_reason_ = new QLabel;
  program_reason_->setStyleSheet(QString::fromLatin1(kProblemStyle));
  reset_ = new QPushButton(QStringLiteral("Reset"));
  line_test_ = new QPushButton(QStringLiteral("Line test"));
  next_ = new QPushButton(QStringLiteral("Next"));
  stop_ = new QPushButton(QStringLiteral("Stop"));
  row->addWidget(program_);
  row->addWidget(program_reason_, 1);
  for (QPushButton* button : {reset_, line_test_, next_, stop_}) {
    row->addWidget(button);
  }
  layout.addLayout(row);

  connect(program_, &QPushButton::clicked, this, [this] { Start(assembly::WindowRun::Program); });
  connect(reset_, &QPushButton::clicked, this, [this] { Start(assembly::WindowRun::Reset); });
  connect(line_test_, &QPushButton::clicked, this, [this] { Start(assembly::WindowRun::LineTest); });
  connect(next_, &QPushButton::clicked, this, &MainWindow::PressNext);
  connect(stop_, &QPushButton::clicked, this, [this] { session_.Stop(); });
}

void MainWindow::AddProgressRow(QVBoxLayout& layout) {
  progress_ = new QProgressBar;
  progress_->setRange(0, static_cast<int>(app::kDotsPerPass));
  progress_->setValue(0);
  progress_->setFormat(FromStd(model_.Progress().Text()));
  layout.addWidget(progress_);
}

void MainWindow::AddLog(QVBoxLayout& layout) {
  log_ = new QPlainTextEdit;
  log_->setReadOnly(true);
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  log_->setMinimumHeight(220);
  log_->setMaximumBlockCount(kLogLines);
  layout.addWidget(log_, 1);
}

void MainWindow::AddKeys() {
  // Next also on Space and Enter, as a key would be at the terminal.
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, &MainWindow::PressNext);
  }
}

void MainWindow::SetImage(const QString& path) { image_->setCurrentText(path); }

void MainWindow::SetBase(const QString& base) {
  base_->setText(base);
  ShowImage();
}

void MainWindow::ChoosePort(const assembly::PortSetting& port) {
  port_->Choose(FromStd(port.Port));
  setting_->setText(FromStd(port.Setting));
}

void MainWindow::ShowSettingField() {
  const QString hint = port_->ChosenSettingHint();
  if (!hint.isEmpty()) {
    setting_->setPlaceholderText(hint);
  }
  setting_->setEnabled(!running_ && !hint.isEmpty());
}

assembly::Choices MainWindow::CurrentChoices() const {
  assembly::Choices choices;
  choices.Image = image_->currentText().toStdString();
  choices.Base = base_->text().toStdString();
  choices.Port = port_->ChosenValue().toStdString();
  choices.Setting = setting_->text().toStdString();
  choices.Slow = slow_->isChecked();
  choices.Sound = sound_->isChecked();
  choices.Watch = watch_->isChecked();
  choices.Fill = fill_->text().toStdString();
  return choices;
}

void MainWindow::Start(assembly::WindowRun run) {
  if (Busy()) {
    return;
  }
  if (const QString unusable = port_->Unusable(); !unusable.isEmpty()) {
    ShowError(unusable);
    return;
  }
  if (const assembly::ProgramBlock block = model_.Program(); run == assembly::WindowRun::Program && block.Blocked()) {
    ShowError(FromStd(block.Reason + ": " + block.Fix));
    return;
  }
  const assembly::Choices choices = CurrentChoices();
  const assembly::RequestOrReason made = model_.Begin(run, choices);
  if (!made.Request) {
    ShowError(FromStd(made.Reason));
    return;
  }
  if (run == assembly::WindowRun::Program) {
    RememberImage(image_->currentText());
  }
  SaveSettings();
  if (!log_->document()->isEmpty()) {
    LogNote(FromStd(assembly::RunSeparator(run, choices.Image)));
  }
  run_ended_in_watch_ = false;
  line_test_view_->Show(std::nullopt);
  if (run == assembly::WindowRun::LineTest) {
    // The bar follows the test's steps, not a pass's dots.
    progress_->setRange(0, static_cast<int>(app::kLineTestSteps));
    progress_->setValue(0);
    progress_->setFormat(kLineTestFormat);
  } else {
    progress_->setRange(0, static_cast<int>(model_.Progress().Maximum()));
    progress_->setValue(0);
    progress_->setFormat(FromStd(model_.Progress().Text()));
  }
  last_error_.clear();
  finished_ = false;
  SetRunning(true);
  session_.Start(*made.Request);
}

void MainWindow::PressNext() {
  if (!next_->isEnabled()) {
    return;
  }
  next_->setEnabled(false);
  session_.Next();
}

void MainWindow::LogNote(const QString& line) {
  log_->moveCursor(QTextCursor::End);
  log_->insertPlainText((log_at_line_start_ ? QString() : QStringLiteral("\n")) + line + QStringLiteral("\n"));
  log_at_line_start_ = true;
  log_->ensureCursorVisible();
}

void MainWindow::Output(const QByteArray& bytes, bool is_error) {
  if (run_ended_in_watch_ && running_) {
    run_ended_in_watch_ = false;
    LogNote(FromStd(assembly::WatchSeparator(image_->currentText().toStdString())));
  }
  log_->moveCursor(QTextCursor::End);
  if (is_error) {
    const QString line = QString::fromUtf8(bytes);
    model_.Diagnostic(line.toStdString());
    // A diagnostic is a line of its own, whatever the console text left open.
    LogNote(line);
    return;
  }
  log_bytes_ += bytes;
  if (log_bytes_.size() > kLogBytes) {
    log_bytes_.remove(0, log_bytes_.size() - kLogBytes / 2);  // an endless watch keeps its recent text
  }
  log_->insertPlainText(Shown(bytes));
  if (!bytes.isEmpty()) {
    log_at_line_start_ = bytes.endsWith('\n');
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
  const QString path = image_->currentText();
  model_.SetImage(path.toStdString());
  model_.SetBase(base_->text().toStdString());
  model_.SetFill(fill_->text().toStdString());
  const assembly::BaseField& base = model_.Base();
  base_shown_->setText(FromStd(base.Shown));
  base_shown_->setStyleSheet(base.Value ? QString() : QString::fromLatin1(kProblemStyle));
  const assembly::FillField& fill = model_.Fill();
  fill_->setStyleSheet(fill.Value ? QString() : QString::fromLatin1(kProblemStyle));
  fill_->setToolTip(FromStd(fill.Shown));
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
    session_.Preview(path.toStdString(), *base.Value, *fill.Value);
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

void MainWindow::ShowProgramState() {
  const assembly::ProgramBlock block = model_.Program();
  program_->setEnabled(!running_ && !block.Blocked());
  program_reason_->setText(block.Blocked() ? FromStd(block.Reason + ": " + block.Fix) : QString());
  program_reason_->setVisible(block.Blocked() && !running_);
}

QString MainWindow::LogText() const { return log_->toPlainText(); }

int MainWindow::LogLinesKept() const { return log_->maximumBlockCount(); }

void MainWindow::PassStarted() {
  model_.PassStarted(static_cast<std::uint64_t>(clock_.elapsed()));
  // Nothing stored yet; a file changed since it was chosen (a watch) has
  // been read again already, when its change was seen.
  image_panel_->PassAt(ImagePanel::kCells * ImagePanel::kBytesPerCell);
  progress_->setRange(0, static_cast<int>(model_.Progress().Maximum()));
  progress_->setValue(0);
  progress_->setFormat(FromStd(model_.Progress().Text()));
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
  next_->setEnabled(true);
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
  last_error_ = reason;
  if (message_ == nullptr) {
    message_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("emuload"), QString(), QMessageBox::Ok, this);
  }
  message_->setText(reason);
  message_->open();
}

void MainWindow::SetRunning(bool running) {
  running_ = running;
  for (QWidget* widget : {static_cast<QWidget*>(reset_), static_cast<QWidget*>(line_test_),
                          static_cast<QWidget*>(image_), static_cast<QWidget*>(choose_), static_cast<QWidget*>(base_),
                          static_cast<QWidget*>(fill_), static_cast<QWidget*>(port_), static_cast<QWidget*>(slow_),
                          static_cast<QWidget*>(sound_), static_cast<QWidget*>(watch_)}) {
    widget->setEnabled(!running);
  }
  stop_->setEnabled(running);
  ShowSettingField();
  refresh_ports_->setEnabled(!running);
  if (!running) {
    next_->setEnabled(false);
  }
  ShowProgramState();
}

QString MainWindow::ImageFilter() {
  QStringList patterns;
  for (const std::string& pattern : assembly::ImagePatterns()) {
    patterns.append(FromStd(pattern));
  }
  return QStringLiteral("Images (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

void MainWindow::ChooseImage() {
  const QString path =
      QFileDialog::getOpenFileName(this, QStringLiteral("Image file"), image_->currentText(), ImageFilter());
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
  if (base_->text().trimmed().isEmpty() || !model_.Base().Value) {
    bases.remove(path);
  } else {
    bases.insert(path, FromStd(model_.Base().Hex));
  }
  settings_.setValue(QString::fromLatin1(kBasesKey), bases);
  const QSignalBlocker quiet(image_);
  image_->clear();
  image_->addItems(recent);
  image_->setCurrentText(path);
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
  {
    const QSignalBlocker quiet(image_);
    image_->addItems(settings_.value(QStringLiteral("recentFiles")).toStringList());
  }
  base_->setText(bases.value(image_->currentText()).toString());
  const assembly::PortSetting port =
      assembly::InitialPort({settings_.value(QStringLiteral("port")).toString().toStdString(),
                             settings_.value(QStringLiteral("memoryFile")).toString().toStdString()},
                            environment_port);
  if (!port.Port.empty()) {
    port_->Choose(FromStd(port.Port));
  }
  setting_->setText(FromStd(port.Setting));
  slow_->setChecked(settings_.value(QStringLiteral("slow"), false).toBool());
  sound_->setChecked(settings_.value(QStringLiteral("sound"), true).toBool());
  watch_->setChecked(settings_.value(QStringLiteral("watch"), false).toBool());
  fill_->setText(settings_.value(QStringLiteral("fill")).toString());
}

void MainWindow::SaveSettings() {
  settings_.setValue(QStringLiteral("port"), port_->ChosenValue());
  // The own entry's field, under the key that older windows kept it by.
  settings_.setValue(QStringLiteral("memoryFile"), setting_->text());
  settings_.setValue(QStringLiteral("slow"), slow_->isChecked());
  settings_.setValue(QStringLiteral("sound"), sound_->isChecked());
  settings_.setValue(QStringLiteral("watch"), watch_->isChecked());
  settings_.setValue(QStringLiteral("fill"), fill_->text());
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
