#include "gui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

#include "link/connector.h"
#if EMULOAD_HAS_FTDI
#include "port/ftdi_port.h"
#endif

namespace emuload::gui {
namespace {

/// The progress dots of one pass.
constexpr int kDotsPerPass = 33;
/// Recent image files kept in the list.
constexpr int kRecentFiles = 8;
constexpr int kDataLines = 8;
constexpr const char* kPassStart = "8K programming";
constexpr const char* kLampNames[] = {"D0", "D1", "D2",      "D3",      "D4",    "D5",
                                      "D6", "D7", "nSTROBE", "nAUTOFD", "nINIT", "nSELECTIN"};

/// The console text as the log pane shows it: line ends without their CR,
/// the bell unseen.
QString Shown(const QByteArray& bytes) {
  QByteArray text = bytes;
  text.replace('\r', QByteArray());
  text.replace('\a', QByteArray());
  return QString::fromLatin1(text);
}

/// The line before "set read mode" in a run that was halted: its reason.
QString HaltReason(const QByteArray& output) {
  const QList<QByteArray> lines = output.split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (lines[i].trimmed() == "set read mode") {
      return QString::fromLatin1(lines[i - 1].trimmed());
    }
  }
  return QStringLiteral("the image could not be read");
}

}  // namespace

MainWindow::MainWindow(QSettings& settings)
    : settings_(settings),
      session_(RunSession::Callbacks{[this](const std::string& bytes, bool is_error) {
                                       const QByteArray copy = QByteArray::fromStdString(bytes);
                                       QMetaObject::invokeMethod(
                                           this, [this, copy, is_error] { Output(copy, is_error); },
                                           Qt::QueuedConnection);
                                     },
                                     [this] {
                                       QMetaObject::invokeMethod(
                                           this, [this] { KeyAwaited(); }, Qt::QueuedConnection);
                                     },
                                     [this](int code) {
                                       QMetaObject::invokeMethod(
                                           this, [this, code] { Finished(code); }, Qt::QueuedConnection);
                                     }}) {
  setWindowTitle(QStringLiteral("emuload"));
  setAcceptDrops(true);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* choices = new QFormLayout;
  auto* image_row = new QHBoxLayout;
  image_ = new QComboBox;
  image_->setEditable(true);
  image_->setMinimumContentsLength(40);
  image_->setToolTip(QStringLiteral("Raw image, Intel HEX or S-records; drop a file on the window"));
  auto* choose = new QPushButton(QStringLiteral("Choose..."));
  image_row->addWidget(image_, 1);
  image_row->addWidget(choose);
  choices->addRow(QStringLiteral("Image:"), image_row);

  auto* port_row = new QHBoxLayout;
  port_ = new QComboBox;
  for (const QString& name : QDir(QStringLiteral("/dev")).entryList({QStringLiteral("parport*")}, QDir::System)) {
    port_->addItem(QStringLiteral("/dev/") + name);
  }
#if EMULOAD_HAS_FTDI
  for (const std::string& adapter : port::FindFtdiAdapters()) {
    port_->addItem(QString::fromStdString(adapter));
  }
#endif
  port_->addItem(QString::fromLatin1(kSimulatedBoard));
  memory_ = new QLineEdit;
  memory_->setPlaceholderText(QStringLiteral("memory file (empty: forgotten at the end)"));
  port_row->addWidget(port_, 1);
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
  progress_->setRange(0, kDotsPerPass);
  progress_->setValue(0);
  progress_->setFormat(QStringLiteral("%v of %m"));
  layout->addWidget(progress_);

  auto* lines = new QGroupBox(QStringLiteral("Lines at the connector"));
  auto* lamp_grid = new QGridLayout(lines);
  for (std::size_t i = 0; i < lamps_.size(); ++i) {
    lamps_[i] = new QLabel(QString::fromLatin1(kLampNames[i]));
    lamps_[i]->setAlignment(Qt::AlignCenter);
    lamps_[i]->setMinimumWidth(88);
    lamp_grid->addWidget(lamps_[i], 0, static_cast<int>(i));
  }
  step_ = new QLabel;
  step_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lamp_grid->addWidget(step_, 1, 0, 1, static_cast<int>(lamps_.size()));
  layout->addWidget(lines);

  log_ = new QPlainTextEdit;
  log_->setReadOnly(true);
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  log_->setMinimumHeight(220);
  layout->addWidget(log_, 1);
  setCentralWidget(central);

  connect(choose, &QPushButton::clicked, this, &MainWindow::ChooseImage);
  connect(program_, &QPushButton::clicked, this, [this] { Start(Run::Program); });
  connect(reset_, &QPushButton::clicked, this, [this] { Start(Run::Reset); });
  connect(line_test_, &QPushButton::clicked, this, [this] { Start(Run::LineTest); });
  connect(next_, &QPushButton::clicked, this, [this] {
    next_->setEnabled(false);
    session_.Next();
  });
  connect(stop_, &QPushButton::clicked, this, [this] { session_.Stop(); });
  connect(port_, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { memory_->setEnabled(text == QString::fromLatin1(kSimulatedBoard)); });

  LoadSettings();
  memory_->setEnabled(port_->currentText() == QString::fromLatin1(kSimulatedBoard));
  SetRunning(false);
  ShowLamps();
}

MainWindow::~MainWindow() = default;

void MainWindow::SetImage(const QString& path) { image_->setCurrentText(path); }

void MainWindow::SelectSimulatedBoard(const QString& memory_file) {
  port_->setCurrentText(QString::fromLatin1(kSimulatedBoard));
  memory_->setText(memory_file);
}

QString MainWindow::PortSetting() const {
  if (port_->currentText() != QString::fromLatin1(kSimulatedBoard)) {
    return port_->currentText();
  }
  return memory_->text().isEmpty() ? QStringLiteral("sim") : QStringLiteral("sim:") + memory_->text();
}

void MainWindow::Start(Run run) {
  if (Busy()) {
    return;
  }
  std::vector<std::string> words;
  const std::string image = image_->currentText().toStdString();
  switch (run) {
    case Run::Program:
      words.push_back(image);
      RememberImage(image_->currentText());
      break;
    case Run::Reset:
      words.emplace_back("-reset");
      break;
    case Run::LineTest:
      words.emplace_back("-test");
      break;
  }
  if (run != Run::LineTest) {
    if (slow_->isChecked()) {
      words.emplace_back("-slow");
    }
    if (!sound_->isChecked()) {
      words.emplace_back("-nosound");
    }
    if (run == Run::Program && watch_->isChecked()) {
      words.emplace_back("-watch");
    }
  }
  SaveSettings();
  run_output_.clear();
  step_output_.clear();
  run_errors_.clear();
  step_->clear();
  progress_->setValue(0);
  in_pass_ = false;
  line_test_running_ = run == Run::LineTest;
  last_error_.clear();
  finished_ = false;
  SetRunning(true);
  session_.Start(RunRequest{words, PortSetting().toStdString()});
}

void MainWindow::Output(const QByteArray& bytes, bool is_error) {
  if (is_error) {
    QString line = QString::fromLocal8Bit(bytes);
    if (line.startsWith(QStringLiteral("emuload: "))) {
      line.remove(0, 9);
    }
    run_errors_.append(line);
    log_->appendPlainText(line);
    return;
  }
  log_bytes_ += bytes;
  run_output_ += bytes;
  step_output_ += bytes;
  log_->moveCursor(QTextCursor::End);
  log_->insertPlainText(Shown(bytes));
  log_->ensureCursorVisible();
  if (bytes.contains(kPassStart)) {
    in_pass_ = true;
    progress_->setValue(0);
  }
  if (in_pass_) {
    progress_->setValue(std::min<int>(kDotsPerPass, progress_->value() + static_cast<int>(bytes.count('.'))));
    if (bytes.startsWith("done")) {
      in_pass_ = false;
    }
  }
}

void MainWindow::KeyAwaited() {
  QByteArray step = step_output_;
  step_output_.clear();
  step.replace('\r', QByteArray());
  step_->setText(QString::fromLatin1(step.trimmed()));
  ShowLamps();
  next_->setEnabled(true);
}

void MainWindow::Finished(int code) {
  last_exit_code_ = code;
  finished_ = true;
  line_test_running_ = false;
  SetRunning(false);
  ShowLamps();
  QString reason;
  if (code == 2) {
    reason = QStringLiteral("%1: %2").arg(image_->currentText(), HaltReason(run_output_));
  } else if (code != 0 && code != 255) {
    reason = run_errors_.isEmpty() ? QString::fromLatin1(run_output_.trimmed().split('\n').last().trimmed())
                                   : run_errors_.join(QLatin1Char('\n'));
  }
  if (reason.isEmpty()) {
    return;
  }
  last_error_ = reason;
  if (message_ == nullptr) {
    message_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("emuload"), QString(), QMessageBox::Ok, this);
  }
  message_->setText(reason);
  message_->open();
}

std::array<bool, 12> MainWindow::Lamps() const {
  const LineLevels levels = session_.Levels();
  std::array<bool, 12> lit{};
  for (int bit = 0; bit < kDataLines; ++bit) {
    lit[static_cast<std::size_t>(bit)] = ((levels.Data >> bit) & 1U) != 0;
  }
  const link::ControlLines control = link::ConnectorLevels(levels.Control);
  lit[8] = control.nStrobe;
  lit[9] = control.nAutoFd;
  lit[10] = control.nInit;
  lit[11] = control.nSelectIn;
  return lit;
}

void MainWindow::ShowLamps() {
  const std::array<bool, 12> lit = Lamps();
  for (std::size_t i = 0; i < lamps_.size(); ++i) {
    lamps_[i]->setStyleSheet(lit[i] ? QStringLiteral("background: #ffd23f; border: 1px solid #806000; padding: 4px")
                                    : QStringLiteral("background: #3a3a3a; color: #c0c0c0; padding: 4px"));
  }
}

void MainWindow::SetRunning(bool running) {
  for (QWidget* widget :
       {static_cast<QWidget*>(program_), static_cast<QWidget*>(reset_), static_cast<QWidget*>(line_test_),
        static_cast<QWidget*>(image_), static_cast<QWidget*>(port_)}) {
    widget->setEnabled(!running);
  }
  stop_->setEnabled(running);
  if (!running) {
    next_->setEnabled(false);
  }
}

void MainWindow::ChooseImage() {
  const QString path =
      QFileDialog::getOpenFileName(this, QStringLiteral("Image file"), image_->currentText(),
                                   QStringLiteral("Images (*.bin *.hex *.ihx *.s19 *.srec);;All files (*)"));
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
  image_->clear();
  image_->addItems(recent);
  image_->setCurrentText(path);
}

void MainWindow::LoadSettings() {
  image_->addItems(settings_.value(QStringLiteral("recentFiles")).toStringList());
  const QString port = settings_.value(QStringLiteral("port")).toString();
  if (!port.isEmpty() && port_->findText(port) >= 0) {
    port_->setCurrentText(port);
  }
  memory_->setText(settings_.value(QStringLiteral("memoryFile")).toString());
  slow_->setChecked(settings_.value(QStringLiteral("slow"), false).toBool());
  sound_->setChecked(settings_.value(QStringLiteral("sound"), true).toBool());
  watch_->setChecked(settings_.value(QStringLiteral("watch"), false).toBool());
}

void MainWindow::SaveSettings() {
  settings_.setValue(QStringLiteral("port"), port_->currentText());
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
