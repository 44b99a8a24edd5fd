/*
 * Builds and runs the dialog that settles channel names and an optional speller encoder before a
 * BCI2000 recording is read. FillMoreInfo screens the file and passes a form to Run, which gives
 * it to an installed runner, confirms it unattended or shows it modally. Loads act on the
 * recording at once, whether they start from the profile in FormActivate or from a button; the
 * check boxes and the profile wait for BitBtnOkClick. Cancelling therefore leaves the profile
 * untouched, and FillMoreInfo returns -10. The form borrows the recording and the profile, so both
 * must outlive it.
 */
#include "formats/bci2000/bci2kinputform.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bci2000/bci2kfileinfo.h"
#include "formats/common/textbytes.h"
#include "formkit/events/inserterbciform.h"
#include "formkit/speller/codingform.h"
#include "platform/os/msgsink.h"
#include "platform/vxengine/encoder.h"
#include "syscore/filedialogs.h"
#include "syscore/user.h"
#include "syscore/warnbox.h"
#include "syscore/window.h"

namespace {

// Reading in ProfileText and writing in BitBtnOkClick share this section name; changing it would
// orphan the file names users have already stored.
constexpr char kSection[] = "TBCI2KInputForm";

// A profile text of any length.
QString ProfileText(UserType const& user, char const* key) {
  // The first try has room for 259 characters and the terminator. A reported length of 300 fails
  // the test below, so the buffer grows to 301 and the text is fetched a second time.
  std::vector<char> buffer(260);
  const unsigned long long length = user.GetString(kSection, key, buffer.data(), buffer.size(), "");
  if (length >= buffer.size()) {
    buffer.resize(static_cast<size_t>(length) + 1);
    user.GetString(kSection, key, buffer.data(), buffer.size(), "");
  }
  // The local 8-bit encoding matches the toLocal8Bit used when BitBtnOkClick stores the names;
  // both sides must change together or accented paths would not survive the round trip.
  return QString::fromLocal8Bit(buffer.data());
}

void Warn(std::string const& text) { syscore::ShowWarning("BCI2K Input", text); }

// The dialog belongs to `parent` and is deleted with it. The form makes its two dialogs once and
// runs the same objects at every click.
QFileDialog* OpenDialog(QWidget* parent, char const* name, QStringList const& filters, char const* suffix) {
  auto* dialog = new QFileDialog(parent);
  dialog->setObjectName(name);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilters(filters);
  dialog->setDefaultSuffix(suffix);
  dialog->setSizeGripEnabled(true);
  return dialog;
}

}  // namespace

TBCI2KInputForm::TBCI2KInputForm(QWidget* owner, UserType* user, BCI2KFileInfoType* recording)
    : QDialog(owner), m_user(user), m_recording(recording) {
  setObjectName("TBCI2KInputForm");
  setWindowTitle("BCI2K Input");
  resize(586, 354);

  leSensorsList = new QLineEdit(this);
  leSensorsList->setObjectName("leSensorsList");
  auto* sensorsLabel = new QLabel("Sensors List", this);
  sensorsLabel->setBuddy(leSensorsList);
  lbSensorsCount = new QLabel(this);
  lbSensorsCount->setObjectName("lbSensorsCount");
  lbSensorsCount->setWordWrap(true);
  BitBtnSensorsLoad = new QPushButton("Load Sensors list...", this);
  BitBtnSensorsLoad->setObjectName("BitBtnSensorsLoad");
  BitBtnSensorsLoad->setToolTip("One sensor label per line");

  leEncoder = new QLineEdit(this);
  leEncoder->setObjectName("leEncoder");
  auto* encoderLabel = new QLabel("BCI Encoder (Optional)", this);
  encoderLabel->setBuddy(leEncoder);
  BitBtnEncoderLoad = new QPushButton("Load Encoder...", this);
  BitBtnEncoderLoad->setObjectName("BitBtnEncoderLoad");
  BitBtnEncoderView = new QPushButton("View Encoder...", this);
  BitBtnEncoderView->setObjectName("BitBtnEncoderView");

  GroupBox1 = new QGroupBox("Automatic Events Generation", this);
  GroupBox1->setObjectName("GroupBox1");
  CBSemanticTrial = new QCheckBox("Add PhaseInSequence Event", GroupBox1);
  CBSemanticTrial->setObjectName("CBSemanticTrial");
  // Both boxes start checked, so an unattended run, where no one touches them, asks for both kinds
  // of events.
  CBSemanticTrial->setChecked(true);
  CBSemanticSymbol = new QCheckBox("Deduce and Insert Semantic Symbols (requires an Encoder)", GroupBox1);
  CBSemanticSymbol->setObjectName("CBSemanticSymbol");
  CBSemanticSymbol->setChecked(true);
  lvEvents = new QTreeWidget(GroupBox1);
  lvEvents->setObjectName("lvEvents");
  lvEvents->setRootIsDecorated(false);
  lvEvents->setHeaderLabels({"Event Type"});
  lvEvents->setColumnWidth(0, 200);
  lvEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvEvents->setEnabled(false);
  lvEvents->setVisible(false);
  auto* group = new QVBoxLayout(GroupBox1);
  group->addWidget(CBSemanticTrial);
  group->addWidget(CBSemanticSymbol);
  group->addWidget(lvEvents);
  group->addStretch();

  BitBtn1 = new QPushButton("P300 Inserter", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtnOk = new QPushButton("OK", this);
  BitBtnOk->setObjectName("BitBtnOk");
  BitBtnOk->setDefault(true);
  BitBtnCancel = new QPushButton("Cancel", this);
  BitBtnCancel->setObjectName("BitBtnCancel");

  auto* grid = new QGridLayout;
  grid->addWidget(sensorsLabel, 0, 0, 1, 3);
  grid->addWidget(leSensorsList, 1, 0, 1, 2);
  grid->addWidget(BitBtnSensorsLoad, 1, 2);
  grid->addWidget(lbSensorsCount, 2, 0, 1, 3);
  grid->addWidget(encoderLabel, 3, 0, 1, 3);
  grid->addWidget(leEncoder, 4, 0);
  grid->addWidget(BitBtnEncoderLoad, 4, 1);
  grid->addWidget(BitBtnEncoderView, 4, 2);
  grid->setColumnStretch(0, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtn1);
  buttons->addStretch();
  buttons->addWidget(BitBtnOk);
  buttons->addWidget(BitBtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(GroupBox1, 1);
  layout->addLayout(buttons);

  odSensorList = OpenDialog(this, "odSensorList", {"Text File (*.txt)", "All Files (*)"}, "txt");
  odSensorList->setWindowTitle("Sensors List (one sensor label per line)");
  // XML comes first among the filters, so it is the one in force when the dialog opens.
  odEncoding =
      OpenDialog(this, "odEncoding", {"XML file (*.xml)", "Encoding File (*.enc)", "All Files (*)"}, "xml");
  odEncoding->setWindowTitle("BCI Encoder (Optional)");

  connect(BitBtnSensorsLoad, &QPushButton::clicked, this, [this] { BitBtnSensorsLoadClick(); });
  connect(BitBtnEncoderLoad, &QPushButton::clicked, this, [this] { BitBtnEncoderLoadClick(); });
  connect(BitBtnEncoderView, &QPushButton::clicked, this, [this] { BitBtnEncoderViewClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  // OK hands over the choices and then closes with Accepted. Cancel goes straight to reject, so
  // BitBtnOkClick is skipped.
  connect(BitBtnOk, &QPushButton::clicked, this, [this] {
    BitBtnOkClick();
    accept();
  });
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The recording may already hold a usable encoder before any file is loaded; ShowEncoder repeats
  // this test after each load.
  CBSemanticSymbol->setEnabled(m_recording && m_recording->GetEncoder().CanEncode());
  // The header names must be in place before ShowSensorsCount, which picks its wording by whether
  // there are any.
  if (m_recording) m_headerNames = m_recording->HeaderChannelNames(m_recording->GetMainFileName().c_str());
  ShowSensorsCount(0);
}

// Tells the user which names the channels will end up with, following the rules BeforeOpen
// applies: header names win, then a list of exactly the right length, then numbered names. A
// change to those rules must be made here too.
void TBCI2KInputForm::ShowSensorsCount(size_t names) {
  const int channels = m_recording ? m_recording->GetSourceCh() : 0;
  auto count = [](size_t n, char const* one, char const* many) {
    return QString::number(static_cast<qulonglong>(n)) + " " + (n == 1 ? one : many);
  };
  QString text;
  // The order of the cases matters: the header is tested before the list's length, because
  // ChannelNames in the header replaces even a list that fits. With 16 channels, no header names
  // and a list of 10, the last case gives "10 names in the list, and the file has 16 source
  // channels: the channels are named Ch0 to Ch15."
  if (channels <= 0) {
    text = names ? count(names, "name", "names") + " in the list." : QString("No names loaded.");
  } else if (!m_headerNames.empty()) {
    // The names of the file's own header are those the channels get.
    const QString first = QString::fromStdString(m_headerNames.front());
    const QString last = QString::fromStdString(m_headerNames.back());
    // One name stands alone, two read "Fp1, Fp2", and longer lists show just their ends, as in
    // "Fp1 to O2", to keep the label short.
    const QString which = m_headerNames.size() == 1   ? first
                          : m_headerNames.size() == 2 ? first + ", " + last
                                                      : first + " to " + last;
    text = (names ? count(names, "name", "names") : QString("No names")) +
           " in the list, and the file's header names its " +
           count(static_cast<size_t>(channels), "source channel", "source channels") + " (" + which +
           "): the channels get the header's names" + (names ? ", not the list's." : ".");
  } else if (names == static_cast<size_t>(channels))
    text = count(names, "name", "names") + " for the file's " +
           count(names, "source channel.", "source channels.");
  else
    text = (names ? count(names, "name", "names") : QString("No names")) + " in the list, and the file has " +
           count(static_cast<size_t>(channels), "source channel", "source channels") +
           ": the channels are named Ch0 to Ch" + QString::number(channels - 1) + ".";
  lbSensorsCount->setText(text);
}

void TBCI2KInputForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once, after the form is on the screen: closing a file dialog shows the
  // form again, and loading at every activation would ask again and again.
  if (m_activated) return;
  // Set before the timer is queued, so a second show event that arrives before it fires does not
  // queue another load.
  m_activated = true;
  // A zero delay runs the load from the event loop, after this show event has been handled. With
  // `this` as context, the call is dropped if the form is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // The form is drawn before a file dialog goes over it.
    repaint();
    FormActivate();
  });
}

void TBCI2KInputForm::FormActivate(bool ask) {
  // Set here as well because Run calls this directly for a form that is not shown; showing that
  // form later would otherwise load everything again.
  m_activated = true;
  if (m_user) {
    m_sensorListFile = ProfileText(*m_user, "odSensorList");
    m_encodingFile = ProfileText(*m_user, "odEncoding");
  }
  // Any nonzero result leads to the dialog, so a first use with no stored name asks for a list,
  // and so does a remembered file that holds no names.
  if (LoadSensorsListFile(m_sensorListFile.toLocal8Bit().constData()) != 0 && ask) BitBtnSensorsLoadClick();
  if (LoadEncoderFile() != 0) {
    // A remembered encoder that no longer loads is said, then asked for.
    if (!m_encodingFile.isEmpty())
      Warn("The encoder file \"" + m_encodingFile.toStdString() +
           "\" chosen last time cannot be read.\nThe recording opens without semantic symbols unless another "
           "encoder is chosen.");
    if (ask) BitBtnEncoderLoadClick();
  }
}

bool TBCI2KInputForm::ReadSensorsList(char const* path, std::vector<std::string>& names, bool* binary) {
  names.clear();
  if (binary) *binary = false;
  if (!path || !*path) return false;
  // Binary mode delivers the bytes unchanged, so the check for binary content sees the file as it
  // is.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The whole file is taken in before any line is split, so a binary file is refused without
  // yielding a single name. An empty text file passes and returns true with no names.
  std::ostringstream all;
  all << in.rdbuf();
  // A picture or a program picked by mistake would name the channels with junk.
  if (formats::HoldsBinaryBytes(all.str())) {
    if (binary) *binary = true;
    return false;
  }
  std::istringstream text(all.str());
  std::string line;
  while (std::getline(text, line)) {
    // The carriage return of a Windows line end goes first, as it would otherwise hide the blanks
    // before it: "Cz", two blanks and "\r" become "Cz". Leading blanks and repeated names are
    // kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Trailing blanks go, down to one character: a line of one blank is a name.
    while (line.size() > 1 && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  return true;
}

int TBCI2KInputForm::LoadSensorsListFile(char const* path) {
  std::vector<std::string> names;
  bool binary = false;
  if (!m_recording) return -10;
  if (!ReadSensorsList(path, names, &binary)) return binary ? -12 : -10;
  // An empty list is handed over too and replaces the earlier names; the -11 below reports that
  // after the fact. The refusals above return before this point, so they leave the recording and
  // the form alone.
  m_recording->SetSensorsListNames(names);
  QString shown;
  for (std::string const& name : names) shown += QString::fromLocal8Bit(name.c_str()) + ", ";
  leSensorsList->setText(shown);
  // Without this a long list would show its end, since setText leaves the cursor after the last
  // character.
  leSensorsList->setCursorPosition(0);
  leSensorsList->setToolTip(shown);
  ShowSensorsCount(names.size());
  return names.empty() ? -11 : 0;
}

int TBCI2KInputForm::LoadEncoderFile() {
  if (!m_recording) return -11;
  // The path comes from m_encodingFile, so it must be set before the call. BitBtnEncoderLoadClick
  // reads its file directly instead, and so keeps the old path when the new file fails.
  if (m_recording->GetEncoder().Read(m_encodingFile.toLocal8Bit().constData()) != 0) return -11;
  ShowEncoder();
  return 0;
}

void TBCI2KInputForm::ShowEncoder() {
  if (!m_recording) return;
  leEncoder->setText(EncoderDescription(m_recording->GetEncoder()));
  leEncoder->setCursorPosition(0);
  leEncoder->setToolTip(leEncoder->text());
  // The encoder's algorithm, name and alphabets read whole; the form widens.
  const QFontMetrics metrics(leEncoder->font());
  // The text's width counts up to 80 average characters, plus a margin. With an average of 7
  // pixels, a 200-pixel text asks for 200 + 14 + 8 = 222, and a 900-pixel one for 560 + 14 + 8 =
  // 582.
  leEncoder->setMinimumWidth(
      std::min(metrics.horizontalAdvance(leEncoder->text()), 80 * metrics.averageCharWidth()) +
      2 * metrics.averageCharWidth() + 8);
  // A newly read encoder may differ from the last in whether it can encode, so the box is set
  // again each time.
  CBSemanticSymbol->setEnabled(m_recording->GetEncoder().CanEncode());
}

QString TBCI2KInputForm::EncoderDescription(Vx::TEncoder const& encoder) {
  // An encoder may have no alphabet on either side; a null one is shown as an empty name.
  auto name = [](Vx::VxAlphabet const* a) {
    return QString::fromStdString(a ? a->GetName() : std::string());
  };
  return QString::fromStdString(encoder.GetAlgo()) + " - " + QString::fromStdString(encoder.GetName()) +
         " ( " + name(encoder.GetSSA()) + " -> " + name(encoder.GetLSA()) + ")";
}

QString TBCI2KInputForm::ExecuteOpenDialog(QFileDialog* dialog, QString const& file) {
  // An empty text is what cancelling gives too, so the callers need no separate case for an
  // unattended run.
  if (platform::IsNonInteractive()) return {};
  if (!file.isEmpty()) dialog->selectFile(file);
  // Asked for as the form shows, the dialog would sit over the middle of the
  // form and hide its own buttons: it goes above the form's row of buttons,
  // which stay in sight, and its title says what it asks for. It is placed at
  // the size it opens with, that of every file dialog.
  dialog->adjustSize();
  syscore::OpenWide(dialog);
  if (isVisible()) {
    const int buttons = BitBtnOk->mapToGlobal(QPoint(0, 0)).y();
    const QRect frame = frameGeometry();
    // Without a screen the rectangle is empty, and the position below is then used unclamped.
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    // Centred on the form, with its bottom 8 pixels above the buttons. For a form centred at x 500
    // with buttons at y 700, a dialog 600 wide and 450 high goes to x 200, y 242.
    QPoint at(frame.center().x() - dialog->width() / 2, buttons - 8 - dialog->frameGeometry().height());
    if (!area.isEmpty()) {
      // std::clamp needs a lower bound no greater than the upper. For a dialog 2000 wide on an
      // area from 0 to 1919, the upper bound would be -81; the inner max raises it to 0, and the
      // dialog starts at the left edge.
      at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - dialog->width())));
      // The top edge takes precedence over the buttons: a dialog too tall for the space above them
      // moves down and may cover them, but its title bar stays on the screen.
      at.setY(std::max(at.y(), area.top()));
    }
    dialog->move(at);
  }
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().front();
}

void TBCI2KInputForm::ExecuteDialog(QDialog* dialog) {
  if (!platform::IsNonInteractive()) dialog->exec();
}

void TBCI2KInputForm::BitBtnSensorsLoadClick() {
  const QString file = ExecuteOpenDialog(odSensorList, m_sensorListFile);
  if (file.isEmpty()) return;
  // Only the binary case is reported and returns early, which keeps the remembered file name along
  // with the old names.
  if (LoadSensorsListFile(file.toLocal8Bit().constData()) == -12) {
    Warn("The sensor list file \"" + file.toStdString() +
         "\" is not a text file: it holds zero bytes, as "
         "pictures, programs and sample files do.\nThe sensor names are left as they were.");
    return;
  }
  m_sensorListFile = file;
}

void TBCI2KInputForm::BitBtnEncoderLoadClick() {
  const QString file = ExecuteOpenDialog(odEncoding, m_encodingFile);
  if (file.isEmpty() || !m_recording) return;
  const int read = m_recording->GetEncoder().Read(file.toLocal8Bit().constData());
  if (read == 0) {
    // Remembered only after a successful read, so a damaged file is not stored in the profile by
    // OK.
    m_encodingFile = file;
  } else {
    Warn("The encoder file \"" + file.toStdString() + "\" " +
         (read == -1 ? "cannot be read." : "is not an encoder file or is damaged.") +
         "\nThe encoder is left as it was.");
  }
  // The description is taken from the recording's encoder, not from the chosen file, so it is
  // right after a failed read as well.
  ShowEncoder();
}

void TBCI2KInputForm::BitBtnEncoderViewClick() {
  if (!m_recording) return;
  // The view works on the recording's own encoder, not on a copy. It lives on the stack, which
  // suits ExecuteDialog because that returns only when the dialog has closed.
  TFormCoding view(this, &m_recording->GetEncoder());
  ExecuteDialog(&view);
}

void TBCI2KInputForm::BitBtn1Click() {
  TInserterBCIForm inserter(this, m_user, m_recording);
  // The form comes before the open: the stimuli and selections are made from
  // the states as the file opens, so there is nothing to count yet.
  inserter.SetCountsPending(
      "The targets and standards are counted once the file is open: its stimuli and selections are read "
      "from the recording's states as it opens. Open it, then use \"Event Inserter for BCI...\" of the "
      "trace window to count and insert them.");
  ExecuteDialog(&inserter);
}

void TBCI2KInputForm::BitBtnOkClick() {
  if (m_recording) {
    m_recording->SetCreateTrialState(CBSemanticTrial->isChecked());
    // A disabled box can still be checked, so this may ask for symbols without a usable encoder.
    // BeforeOpen tests that the encoder can both encode and decode before it inserts them.
    m_recording->SetCreateSS(CBSemanticSymbol->isChecked());
  }
  // Without a profile the choices still reach the recording; they are just not remembered for the
  // next one.
  if (m_user) {
    m_user->PutString(kSection, "odSensorList", m_sensorListFile.toLocal8Bit().constData());
    m_user->PutString(kSection, "odEncoding", m_encodingFile.toLocal8Bit().constData());
    m_user->Save();
  }
}

namespace {
// A function-local static is built at its first use, so SetRunner works even when called during
// another file's static initialisation. The one runner serves every form in the process.
TBCI2KInputForm::Runner& TheRunner() {
  static TBCI2KInputForm::Runner runner;
  return runner;
}
}  // namespace

void TBCI2KInputForm::SetRunner(Runner runner) { TheRunner() = std::move(runner); }

int TBCI2KInputForm::Run(TBCI2KInputForm& form) {
  // The runner goes ahead of the unattended path, so it is used there too. The form has not been
  // shown at this point, so a runner that wants the profile's files loaded without showing it must
  // call FormActivate itself.
  if (TheRunner()) return TheRunner()(form);
  if (platform::IsNonInteractive()) {
    // The load must come before the confirmation, which writes the current file names back: in the
    // other order the still empty names would overwrite the stored ones.
    form.FormActivate(false);
    form.BitBtnOkClick();
    return QDialog::Accepted;
  }
  return form.exec();
}

// The driver's part: the form over the host's window.
int BCI2KFileInfoType::FillMoreInfo(UserType* user, GenericWindow const* window, int) {
  // No one is asked for the sensors of a picture or of a cut file.
  if (!LooksLikeBCI2000(GetMainFileName().c_str())) return 0;
  auto const* host = dynamic_cast<MSWindow const*>(window);
  TBCI2KInputForm form(host ? host->Handle() : nullptr, user, this);
  return TBCI2KInputForm::Run(form) == QDialog::Accepted ? 0 : -10;
}
