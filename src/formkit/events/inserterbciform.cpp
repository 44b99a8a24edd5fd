/*
 * Sorts the stimulus events of a recording into targets and non-targets with the help of an
 * encoder, and on request inserts copies of them under two event types named by the user. Encoders
 * come from the recording's header or from a file, and m_current points at the one in use. A
 * change of encoder leads to ClassifyStimuli, which rebuilds the lists m_targets and m_nonTargets
 * and shows their sizes. The recording gets no events until BitBtnSaveAndCloseClick clones those
 * lists into it, so closing the other way just drops them.
 */
#include "formkit/events/inserterbciform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <pugixml.hpp>
#include <set>

#include "formkit/speller/codingform.h"
#include "formkit/speller/encoderfile.h"
#include "platform/os/msgsink.h"
#include "platform/vxengine/encoder.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/flags.h"
#include "tracecore/recording/xmlside.h"

namespace {

// The types of the class named by the alphabet's symbols (any build mode,
// letter case ignored), in alphabet order, each once.
std::vector<XEventType*> TypesOf(EventsManager& events, Vx::VxAlphabet const* alphabet,
                                 Event::Class::enClass cls) {
  std::vector<XEventType*> types;
  if (!alphabet) return types;
  for (auto const& symbol : *alphabet) {
    if (!symbol) continue;
    // A symbol without a type in the recording is skipped, and two symbols that find the same type
    // add it once. The linear search keeps the alphabet's order, which a set of pointers would
    // lose.
    XEventType* type = events.GetEventType(symbol->GetText().c_str(), cls, 0);
    if (type && std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  }
  return types;
}

}  // namespace

// Without a file there is no events manager either, so the methods that use m_events test it
// first. FormCreate must run last: it fills the combo and the count fields made here.
TInserterBCIForm::TInserterBCIForm(QWidget* parent, UserType* user, EEGFileInfoType* file)
    : QDialog(parent), m_file(file), m_user(user), m_events(file ? file->GetEvMgr() : nullptr) {
  setObjectName("TInserterBCIForm");
  setWindowTitle("BCI Events Inserter");

  auto* encoderBox = new QGroupBox("Encoder", this);
  cblEncoder = new QComboBox(encoderBox);
  cblEncoder->setObjectName("cblEncoder");
  cblEncoder->setMinimumWidth(200);
  BitBtnEncoderLoad = new QPushButton("Load...", encoderBox);
  BitBtnEncoderLoad->setObjectName("BitBtnEncoderLoad");
  BitBtnEncoderView = new QPushButton("View...", encoderBox);
  BitBtnEncoderView->setObjectName("BitBtnEncoderView");
  BitBtnEncoderView->setEnabled(false);
  cbAdd2File = new QCheckBox("Add to file", encoderBox);
  cbAdd2File->setObjectName("cbAdd2File");
  CBOverwrite = new QCheckBox("Overwrite", encoderBox);
  CBOverwrite->setObjectName("CBOverwrite");
  CBOverwrite->setEnabled(false);
  auto* encoderGrid = new QGridLayout(encoderBox);
  encoderGrid->addWidget(cblEncoder, 0, 0, 1, 2);
  encoderGrid->addWidget(BitBtnEncoderLoad, 0, 2);
  encoderGrid->addWidget(BitBtnEncoderView, 0, 3);
  encoderGrid->addWidget(cbAdd2File, 1, 0);
  encoderGrid->addWidget(CBOverwrite, 1, 1);

  auto* labelBox = new QGroupBox("Labelling", this);
  rbP300 = new QRadioButton("P300", labelBox);
  rbP300->setObjectName("rbP300");
  rbP300->setChecked(true);
  cbTarget = new QCheckBox("Target", labelBox);
  cbTarget->setObjectName("cbTarget");
  cbTarget->setChecked(true);
  ebTarget = new QLineEdit("Target", labelBox);
  ebTarget->setObjectName("ebTarget");
  cbNonTarget = new QCheckBox("Standard", labelBox);
  cbNonTarget->setObjectName("cbNonTarget");
  cbNonTarget->setChecked(true);
  ebNonTarget = new QLineEdit("Standard", labelBox);
  ebNonTarget->setObjectName("ebNonTarget");
  ebTargetCount = new QLineEdit(labelBox);
  // Only ClassifyStimuli and SetCountsPending write the two count fields. The name fields beside
  // them stay editable, as their texts name the types that are inserted.
  ebTargetCount->setObjectName("ebTargetCount");
  ebTargetCount->setReadOnly(true);
  ebNonTargetCount = new QLineEdit(labelBox);
  ebNonTargetCount->setObjectName("ebNonTargetCount");
  ebNonTargetCount->setReadOnly(true);
  // The counts say what they count, right-aligned as numbers are.
  for (QLineEdit* count : {ebTargetCount, ebNonTargetCount}) {
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setToolTip("Events detected of this kind, added on \"Close inserting detected events\"");
  }
  auto* nameTitle = new QLabel("Event type", labelBox);
  auto* countTitle = new QLabel("Detected events", labelBox);
  auto* labelGrid = new QGridLayout(labelBox);
  labelGrid->addWidget(rbP300, 0, 0);
  labelGrid->addWidget(nameTitle, 0, 1);
  labelGrid->addWidget(countTitle, 0, 2);
  labelGrid->addWidget(cbTarget, 1, 0);
  labelGrid->addWidget(ebTarget, 1, 1);
  labelGrid->addWidget(ebTargetCount, 1, 2);
  labelGrid->addWidget(cbNonTarget, 2, 0);
  labelGrid->addWidget(ebNonTarget, 2, 1);
  labelGrid->addWidget(ebNonTargetCount, 2, 2);
  lbCountsPending = new QLabel(labelBox);
  lbCountsPending->setObjectName("lbCountsPending");
  lbCountsPending->setWordWrap(true);
  lbCountsPending->setVisible(false);
  labelGrid->addWidget(lbCountsPending, 3, 0, 1, 3);

  BitBtnSaveAndClose = new QPushButton("Close inserting detected events", this);
  BitBtnSaveAndClose->setObjectName("BitBtnSaveAndClose");
  BitBtnClose = new QPushButton("Close discarding detected events", this);
  BitBtnClose->setObjectName("BitBtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtnSaveAndClose);
  buttons->addWidget(BitBtnClose);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(encoderBox);
  layout->addWidget(labelBox);
  layout->addLayout(buttons);

  odEncoding = new QFileDialog(this);
  odEncoding->setObjectName("odEncoding");
  odEncoding->setFileMode(QFileDialog::ExistingFile);
  odEncoding->setAcceptMode(QFileDialog::AcceptOpen);
  odEncoding->setNameFilters({"XML File (*.xml)", "Encoding File (*.enc)", "All Files (*)"});
  odEncoding->setDefaultSuffix("xml");
  odEncoding->setOption(QFileDialog::ReadOnly, true);

  connect(BitBtnEncoderLoad, &QPushButton::clicked, this, [this] { BitBtnEncoderLoadClick(); });
  connect(BitBtnEncoderView, &QPushButton::clicked, this, [this] { BitBtnEncoderViewClick(); });
  // `activated` fires for a choice by the user but not for setCurrentIndex, so FillEncoderList can
  // select an entry without coming back through cblEncoderSelect.
  connect(cblEncoder, &QComboBox::activated, this, [this] { cblEncoderSelect(); });
  connect(cbAdd2File, &QCheckBox::clicked, this, [this] { cbAdd2FileClick(); });
  // The insertion is done before the dialog ends, so the caller finds the new events in place once
  // the form is accepted.
  connect(BitBtnSaveAndClose, &QPushButton::clicked, this, [this] {
    BitBtnSaveAndCloseClick();
    accept();
  });
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);

  FormCreate();
}

// The form owns the encoders in m_encoders. m_current is only an alias of one of them and must not
// be deleted as well.
TInserterBCIForm::~TInserterBCIForm() {
  for (Vx::TEncoder* e : m_encoders) delete e;
}

// Encoders stored in the header replace the ones held so far. m_current is reset with them, as it
// would otherwise point at a deleted encoder, and FillEncoderList then selects the first entry.
// release() hands each encoder over to m_encoders, whose entries the destructor deletes.
void TInserterBCIForm::FormCreate() {
  if (auto stored = Vx::ReadHeaderEncoders(tracecore::HeaderDocument(m_file))) {
    for (Vx::TEncoder* e : m_encoders) delete e;
    m_encoders.clear();
    m_current = nullptr;
    for (auto& encoder : *stored) m_encoders.push_back(encoder.release());
  }
  FillEncoderList();
}

// In non-interactive mode no dialog may wait for an answer, so this counts as a cancelled choice
// and BitBtnEncoderLoadClick loads nothing.
bool TInserterBCIForm::ExecuteOpenDialog(QFileDialog* dialog) {
  if (platform::IsNonInteractive()) return false;
  return dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
}

void TInserterBCIForm::ExecuteDialog(QDialog* dialog) {
  if (!platform::IsNonInteractive()) dialog->exec();
}

void TInserterBCIForm::BitBtnEncoderLoadClick() {
  if (!ExecuteOpenDialog(odEncoding) || odEncoding->selectedFiles().isEmpty()) return;
  LoadEncoderFile(odEncoding->selectedFiles().front());
}

// Returns 0, or -11 when the file cannot be read as an encoder. Until it joins m_encoders the new
// encoder belongs to this method, so the failing path deletes it.
int TInserterBCIForm::LoadEncoderFile(QString const& path) {
  const std::string file = path.toLocal8Bit().toStdString();
  auto* encoder = new Vx::TEncoder("P300");
  // A file that is no encoder changes nothing, and says so: the counts shown
  // stay those of the encoder in use.
  if (const std::string wrong = formkit::ReadEncoderFile(*encoder, file); !wrong.empty()) {
    delete encoder;
    const std::string kept =
        m_current ? "The encoder \"" + m_current->GetName() + "\" stays in use." : "No encoder is in use.";
    platform::BoxRequest box;
    box.caption = "Encoder not loaded";
    box.text = file + "\n" + wrong + "\n" + kept;
    box.icon = platform::BoxIcon::Warning;
    MSWindow owner(this);
    syscore::ShowBox(box, &owner);
    return -11;
  }
  // The new encoder is made current before the list is filled, as FillEncoderList looks for
  // m_current to select its entry: the third encoder loaded gets index 2.
  m_current = encoder;
  m_encoders.push_back(encoder);
  // The file is parsed a second time, now as plain XML, to pass each element under its DOC root to
  // the recording's helper. A file that does not parse or has no such root adds nothing, and the
  // encoder stays loaded all the same.
  if (cbAdd2File->isChecked()) {
    pugi::xml_document doc;
    // Only the native format writes its side document back with the recording.
    ZizoderezHelper* helper = m_file ? m_file->GetHelper() : nullptr;
    if (helper && doc.load_file(file.c_str()))
      for (pugi::xml_node child : doc.child("DOC").children())
        if (child.type() == pugi::node_element) helper->AddMoreInfoFromRoot(child, CBOverwrite->isChecked());
  }
  ClassifyStimuli();
  FillEncoderList();
  return 0;
}

// Combo entries are added in the order of m_encoders, so an index is valid for both;
// cblEncoderSelect relies on that, and sorting the combo would break it. When m_current is not
// among the encoders, the first one becomes current.
void TInserterBCIForm::FillEncoderList() {
  cblEncoder->clear();
  int selected = -1;
  for (size_t i = 0; i < m_encoders.size(); ++i) {
    cblEncoder->addItem(QString::fromStdString(m_encoders[i]->GetName()));
    if (m_encoders[i] == m_current) selected = static_cast<int>(i);
  }
  if (m_encoders.empty()) return;
  if (selected < 0) selected = 0;
  cblEncoder->setCurrentIndex(selected);
  m_current = m_encoders[static_cast<size_t>(selected)];
  ClassifyStimuli();
}

void TInserterBCIForm::cblEncoderSelect() {
  const int at = cblEncoder->currentIndex();
  m_current =
      at >= 0 && static_cast<size_t>(at) < m_encoders.size() ? m_encoders[static_cast<size_t>(at)] : nullptr;
  ClassifyStimuli();
}

void TInserterBCIForm::BitBtnEncoderViewClick() {
  if (!m_current) return;
  TFormCoding view(this, m_current);
  ExecuteDialog(&view);
}

// LoadEncoderFile reads the overwrite box only while "Add to file" is checked, so it is enabled
// only then.
void TInserterBCIForm::cbAdd2FileClick() { CBOverwrite->setEnabled(cbAdd2File->isChecked()); }

// State events named by the encoder's GetSSA symbols are the items, and spot events named by its
// GetLSA symbols are the stimuli. Each stimulus inside an item goes to m_targets when its type
// belongs to the item's code, otherwise to m_nonTargets. Without an encoder nothing is changed.
void TInserterBCIForm::ClassifyStimuli() {
  if (!m_current) return;
  BitBtnEncoderView->setEnabled(true);
  // The lists are rebuilt on each run, not added to. They hold pointers to the recording's own
  // events, so they must be made again after those events change.
  m_targets.clear();
  m_nonTargets.clear();
  if (m_events) {
    EventsManager& events = *m_events;
    // Sorting comes first because the inner loop stops at the first stimulus at or past the item's
    // end, which is right only for stimuli in begin-time order.
    events.SortEvents();
    const std::vector<XEventType*> selections = TypesOf(events, m_current->GetSSA(), Event::Class::State);
    const std::vector<XEventType*> groups = TypesOf(events, m_current->GetLSA(), Event::Class::Spot);
    std::list<XSingleEvent*> stimuli;
    events.GetEventsOfTypeSet(stimuli, EventsManager::TypeSet(groups.begin(), groups.end()), false);
    for (XEventType* selection : selections) {
      // The groups that code the item.
      std::set<XEventType const*> targetTypes;
      // The item's label is looked up in the encoder, and the symbols of its code are turned into
      // spot types. Symbols without a type in the recording drop out. Types are then compared by
      // pointer, not by label.
      Vx::LogicalSequence code;
      m_current->GetEncoding(selection->GetLabel(), code);
      for (Vx::VxLogicalSymbol const* symbol : code)
        if (symbol)
          if (XEventType* type = events.GetEventType(symbol->GetText().c_str(), Event::Class::Spot, 0))
            targetTypes.insert(type);
      std::list<XSingleEvent*> items;
      events.GetEventsOfType(items, selection, false);
      // Suppose an item runs from 1000 to 2000 with code {G1, G3}, and stimuli G1, G2, G3 and G4
      // begin at 1000, 1100, 1200 and 2000. G1 and G3 become targets, G2 a non-target, and G4 ends
      // the loop. Each item scans from the start of the list, as the items of different selections
      // are not in one common time order.
      for (XSingleEvent const* item : items) {
        XTimeInterval const* interval = item->GetTimeInterval();
        if (!interval || !interval->Begin() || !interval->End()) continue;
        // Every stimulus from the item's first sample to its last: the first
        // flash of a sequence begins on the sequence's first sample, and the
        // item's end is the first sample of what follows it.
        for (XSingleEvent* stimulus : stimuli) {
          XTime const* at = stimulus->GetBeginTime();
          if (!at || at->IsLessThan(interval->Begin())) continue;
          if (!at->IsLessThan(interval->End())) break;
          (targetTypes.count(stimulus->GetType()) ? m_targets : m_nonTargets).push_back(stimulus);
        }
      }
    }
  }
  // The lists above are rebuilt even while a reason is pending; only the numbers are withheld.
  if (!m_pending.isEmpty()) {
    // Not a count of none: the events are not there to be counted yet.
    ebTargetCount->setText("-");
    ebNonTargetCount->setText("-");
    return;
  }
  ebTargetCount->setText(QString::number(static_cast<unsigned long long>(m_targets.size())));
  ebNonTargetCount->setText(QString::number(static_cast<unsigned long long>(m_nonTargets.size())));
}

// A non-empty `why` replaces the counts by a dash and shows the reason; an empty one brings the
// counts back. m_pending must be set before ClassifyStimuli is called, which reads it to decide
// between the two.
void TInserterBCIForm::SetCountsPending(QString const& why) {
  m_pending = why;
  lbCountsPending->setText(why);
  lbCountsPending->setVisible(!why.isEmpty());
  for (QLineEdit* count : {ebTargetCount, ebNonTargetCount}) {
    count->setToolTip(
        why.isEmpty() ? "Events detected of this kind, added on \"Close inserting detected events\"" : why);
    // The dash is also set here because ClassifyStimuli returns early when there is no encoder.
    if (!why.isEmpty()) count->setText("-");
  }
  ClassifyStimuli();
}

void TInserterBCIForm::BitBtnSaveAndCloseClick() {
  if (!m_file) return;
  // An unchecked kind is left out entirely, without its type being created. A checked one has its
  // type found or created by name even when no event of that kind was detected.
  auto insert = [this](QCheckBox* box, QLineEdit* name, std::list<XSingleEvent*> const& found) {
    if (!box->isChecked()) return;
    XEventType* type = m_file->FindOrCreateEventType(name->text().toStdString().c_str(), Event::Class::Spot,
                                                     Event::BuildMode::Editable, "");
    if (!type || !m_events) return;
    std::list<XSingleEvent*> copies;
    // The detected events keep their own type and stay where they are; the clones carry the chosen
    // one.
    for (XSingleEvent const* e : found)
      if (XSingleEvent* copy = e->Clone(type)) copies.push_back(copy);
    m_events->AddGroupOfEvents(copies, nullptr);
  };
  // Both kinds reach the listeners as one change.
  std::optional<PauseManagedFlag> pause;
  // The optional lets the pause exist only when there is an events manager. It lasts to the end of
  // the method and so spans both inserts; a narrower scope would split them into two changes.
  if (m_events) pause.emplace(m_events->m_mfEvents, nullptr);
  insert(cbTarget, ebTarget, m_targets);
  insert(cbNonTarget, ebNonTarget, m_nonTargets);
}
