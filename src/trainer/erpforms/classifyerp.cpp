// "Classify / Export Data": the form's opening on a recording, its settings,
// the sensor, symbol, discard, iteration and scaler lists, and the state of
// its controls. The other files of the form build its controls, train and
// test, write its files and run the automatic validation.
#include "trainer/erpforms/classifyerp.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "formkit/helpers/columnfit.h"
#include "formkit/speller/codingform.h"
#include "platform/os/folders.h"
#include "platform/os/muldiv.h"
#include "platform/vxengine/corrector.h"
#include "platform/vxengine/encoder.h"
#include "syscore/filepath.h"
#include "syscore/user.h"
#include "toolkit/messages.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xmlside.h"
#include "tracecore/sensors.h"
#include "trainer/classifierpanel.h"
#include "trainer/erpforms/classifyerp_helpers.h"
#include "trainer/erpforms/selectedevents.h"

using erpforms::DataOf;
using erpforms::IndexOf;
using erpforms::kNotTrained;
using erpforms::kTestOnce;
using erpforms::kWeightsSaveTip;
using erpforms::Q;
using erpforms::SelectedCount;
using erpforms::SetIndex;

namespace {

// A BCI2000 data file begins with its header's first line: "HeaderLen=" in
// the first version of the format, "BCI2000V=" since.
bool IsBci2000File(std::string const& path) {
  // Ten bytes hold the longer of the two openings. The string is cut to what was really read, so a
  // shorter file, or one that cannot be opened, just fails the comparison.
  std::ifstream in(path, std::ios::binary);
  char head[10] = {};
  in.read(head, sizeof head);
  const std::string begin(head, static_cast<size_t>(in.gcount()));
  return begin.starts_with("HeaderLen=") || begin.starts_with("BCI2000V=");
}

// The section names under which LoadSettings and SaveSettings meet in the user's profile. Changing
// one loses the settings already stored under it.
constexpr char const* kSection = "TFormClassifyErp";
constexpr char const* kValidation = "TFormClassifyErp::Validation";

// Keeps the object's address as an integer in the row's first column, from which DataOf gets it
// back. The row owns nothing, so the object has to outlive the row or the list has to be refilled
// first.
template <class T>
void SetData(QTreeWidgetItem* item, T* p) {
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(p)));
}

// The channel names of the list's rows (all, or the selected ones) as one
// profile value: each name percent-encoded, so that any label survives, and
// the names joined by commas.
std::string ChannelNames(QTreeWidget const* list, bool selectedOnly) {
  // Channels "Fz" and "C,3" give "Fz,C%2C3": a comma inside a name is encoded, so a bare comma can
  // only be a separator.
  QByteArrayList names;
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    if (!selectedOnly || list->topLevelItem(r)->isSelected())
      names << list->topLevelItem(r)->text(0).toUtf8().toPercentEncoding();
  return names.join(',').toStdString();
}

// Reads a value of unknown length in two calls. The first, with a one-byte buffer, is made for the
// returned length; the second fills a buffer of that length plus one for the terminator, which the
// last resize cuts off again.
std::string ProfileText(UserType const* user, char const* section, char const* key) {
  char probe[1];
  const auto n = static_cast<size_t>(user->GetString(section, key, probe, sizeof probe, ""));
  std::string text(n + 1, '\0');
  user->GetString(section, key, text.data(), text.size(), "");
  text.resize(n);
  return text;
}

// The quick discard tables: label, then the default selection for training
// and for testing.
struct QuickRow {
  char const* label;
  bool training, testing;
};
// FillDiscardLists compares these labels whole and with case, which is why both spellings of the
// first one are listed. "Copy Mode", for example, starts selected for discarding in training but
// not in testing.
constexpr QuickRow kQuick[] = {{"Artefact", true, true},
                               {"Artifact", true, true},
                               {"Calibration", false, true},
                               {"Copy Mode", true, false},
                               {"Free Mode", true, false}};

}  // namespace

// The controls have to exist before FormCreate, which fills them. The reason for not testing
// starts as the "not trained" text, which UpdateControls shows as the test button's tip.
TFormClassifyErp::TFormClassifyErp(QWidget* owner, UserType* user, FileInfo* recording)
    : QDialog(owner), m_Recording(recording), m_User(user), m_WhyNoTest(kNotTrained) {
  setWindowTitle("Classify / Export Data");
  BuildControls();
  FormCreate();
}

// Settings are saved here as well as in BitBtnCloseClick, so they are kept when the form goes
// without that button.
TFormClassifyErp::~TFormClassifyErp() {
  SaveSettings();
  // Classifiers go before the data set they point at.
  for (Vx::ClassifierBase* c : panel->m_Classifiers) c->SetDataSet(nullptr);
}

// Fills the form in order of dependence: the encoder decides which event types count as triggers
// and asked symbols, the channel list gives the sensors, and the data set is loaded from both.
// Without a recording just the panel is set up and the rest of the form stays empty.
void TFormClassifyErp::FormCreate() {
  m_Corrector = std::make_unique<Vx::StandardCorrector>();
  panel->m_ControlInterface.SetErrorCorrector(m_Corrector.get());
  panel->LoadBuilders();
  if (!m_Recording) {
    UpdateControls();
    return;
  }
  // Encoders stored with the recording.
  if (auto stored = Vx::ReadHeaderEncoders(tracecore::HeaderDocument(m_Recording))) {
    m_Encoders.clear();
    for (auto& encoder : *stored) m_Encoders.push_back(std::move(encoder));
  }
  panel->SetRecordingName(m_Recording->GetMainFileName());
  FillEncoders();

  lvChannels->clear();
  std::list<SensorType const*> sensors;
  // The rows start with a default selection, the non-virtual sensors of one type.
  // RestoreChannelSelection replaces it when the user's saved choice belongs to the same channels.
  if (TraceInfoType* trace = m_Recording->GetTIT()) trace->GetSignalsList(sensors, Sensor::All);
  for (SensorType const* s : sensors) {
    auto* row = new QTreeWidgetItem(lvChannels, {Q(s->GetName()), Q(s->GetTypeString())});
    SetData(row, const_cast<SensorType*>(s));
    row->setSelected(!s->IsVirtual() && s->GetType() == 0x20001);
  }
  RestoreChannelSelection();
  formkit::WidenToColumns(lvChannels);

  // Load works from the data set's sensors, window and trial list, so all three are set before it.
  // SetAskedAndTriggers reads the selected rows, so the asked and trigger lists are filled before
  // that.
  NullProgress quiet;
  std::list<SensorType const*> selected;
  GetSelectedSensors(selected);
  m_DataSet.SetSensors(selected);
  FillDataSetParams(m_DataSet);
  UpdateAskedAndTriggerLV();
  SetAskedAndTriggers();
  m_DataSet.Load(m_Recording, m_Encoder, Scalers(), &quiet);
  std::map<int, int> histogram;
  // The histogram counts iterations from 1 while the flags count repetitions from 0: with five
  // keys, flags 0 to 4 are switched on. Without a selected trigger type the result is -10 and the
  // loop does not run.
  const int n = m_DataSet.GetIterationHistogram(histogram);
  for (int i = 0; i < n; ++i) m_DataSet.SetIterationEnabled(i, true);
  UpdateIterationsLV();
  FillDiscardLists();
  UpdateMsLabels();
  UpdateControls();
  FitForm();
}

void TFormClassifyErp::RestoreChannelSelection() {
  // The channels chosen when the form was last closed come back as long as the
  // recording has the same channels (the same file opened again, or another
  // recording of the same montage); other channels start from the defaults.
  if (!m_User || lvChannels->topLevelItemCount() == 0) return;
  // The joined names are compared, so the order matters too: the same channels in another order
  // count as other channels. A user with nothing saved yet gives an empty text here, and the
  // defaults stay.
  if (ProfileText(m_User, kSection, "lvChannels_all") != ChannelNames(lvChannels, false)) return;
  const QByteArrayList chosen =
      QByteArray::fromStdString(ProfileText(m_User, kSection, "lvChannels")).split(',');
  // Each row is set either way, so a default selection that the user had taken off does not come
  // back.
  for (int r = 0; r < lvChannels->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = lvChannels->topLevelItem(r);
    row->setSelected(chosen.contains(row->text(0).toUtf8().toPercentEncoding()));
  }
}

// Sorts the recording's state types into the quick and the full discard lists. A type gets one row
// for training and one for testing, both in the quick lists if its label is in kQuick and both in
// the full lists otherwise. Rows of the full lists start unselected, so unknown states discard
// nothing until the user picks them.
void TFormClassifyErp::FillDiscardLists() {
  for (QTreeWidget* l :
       {lvRejectTrainingQuick, lvRejectTrainingAll, lvRejectTestingQuick, lvRejectTestingAll})
    l->clear();
  EventsManager::CountMap counts;
  m_Recording->GetEvMgr()->GetEventsCountMap(counts, Event::Class::State, false);
  for (auto const& [type, count] : counts) {
    // Types without an event in the recording are left out, as selecting them would discard
    // nothing.
    if (!type || count == 0) continue;
    const std::string label = type->GetLabel();
    QuickRow const* quick = nullptr;
    for (QuickRow const& q : kQuick)
      if (label == q.label) quick = &q;
    for (bool training : {true, false}) {
      QTreeWidget* list = quick ? (training ? lvRejectTrainingQuick : lvRejectTestingQuick)
                                : (training ? lvRejectTrainingAll : lvRejectTestingAll);
      auto* row = new QTreeWidgetItem(list, {Q(label), QString::number(count)});
      SetData(row, const_cast<XEventType*>(type));
      row->setSelected(quick && (training ? quick->training : quick->testing));
    }
  }
  // The state names ("PhaseInSequence" beside its look-alikes) and their counts whole.
  for (QTreeWidget* l :
       {lvRejectTrainingQuick, lvRejectTrainingAll, lvRejectTestingQuick, lvRejectTestingAll})
    formkit::WidenToColumns(l);
}

void TFormClassifyErp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Settings are read at the first showing only, so that values edited in a
  // child dialog (the validation settings) survive its closing.
  if (!m_settingsLoaded) {
    m_settingsLoaded = true;
    LoadSettings();
    // The lists' widths as the shown form's style and font measure them.
    FitForm();
  }
  // Runs at every showing, not just the first, because the buttons depend on classifiers and
  // training that may have changed meanwhile.
  UpdateControls();
}

// Puts the user's saved values into the controls and the validation settings. It runs after
// FormCreate, since the saved encoder name is looked up in the list that FillEncoders has filled.
void TFormClassifyErp::LoadSettings() {
  if (!m_User || !m_Recording) return;
  // The window is stored in milliseconds and shown in samples, so it keeps its length in a
  // recording of another rate: 1000 ms is 256 samples at 256 Hz and 500 at 500 Hz. The decimation
  // is stored as the plain number of its control.
  const int rate = static_cast<int>(m_Recording->GetSR());
  udBegin->setValue(MulDiv(m_User->GetInt(kSection, "udBegin_ms", 0), rate, 1000));
  udEnd->setValue(MulDiv(m_User->GetInt(kSection, "udEnd_ms", 1000), rate, 1000));
  udDecimation->setValue(m_User->GetInt(kSection, "udDecimation", 1));
  char encoder[256] = {};
  m_User->GetString(kSection, "cblEncoder", encoder, sizeof encoder, "");
  SetIndex(rgReductionMode, m_User->GetInt(kSection, "rgReductionMode", 0));
  SetIndex(rgWindowMode, m_User->GetInt(kSection, "rgWindowMode", 0));
  SetIndex(rgRejectMode, m_User->GetInt(kSection, "rgRejectMode", 1));
  ValidationParams& v = m_Validation;
  // The field's present value is passed as the default, so a key missing from the profile leaves
  // the setting as it was.
  auto getInt = [this](char const* key, std::int32_t& field) {
    field = m_User->GetInt(kValidation, key, field);
  };
  // Flags are stored as integers, and anything but 0 reads as true.
  auto getFlag = [this](char const* key, bool& field) {
    field = m_User->GetInt(kValidation, key, field) != 0;
  };
  getInt("m_enValidateMode", v.m_enValidateMode);
  getInt("m_enAutoMode", v.m_enAutoMode);
  getFlag("bRnd", v.bRnd);
  getFlag("bCombinationMode", v.bCombinationMode);
  getInt("nCombinationK", v.nCombinationK);
  getFlag("bSaveValidation", v.bSaveValidation);
  getFlag("bSaveValidationECMs", v.bSaveValidationECMs);
  getFlag("bSaveClassification", v.bSaveClassification);
  getFlag("bLiveOutput", v.bLiveOutput);
  getFlag("bSaveMemory", v.bSaveMemory);
  getInt("nFolds", v.nFolds);
  getInt("nIter", v.nIter);
  getFlag("bAutoNamingScheme", v.bAutoNamingScheme);
  getFlag("bByFolder", v.bByFolder);
  getFlag("bIntCodeLabels", v.bIntCodeLabels);
  getInt("nSWSteps", v.nSWSteps);
  getInt("nSWOffsetInc", v.nSWOffsetInc);
  getInt("nIterIncr", v.nIterIncr);
  getInt("nIterToUse", v.nIterToUse);
  getFlag("bLink", v.bLink);
  // The name is compared without regard to case, and when several encoders share it the last one
  // wins. An unknown name leaves the choice of FillEncoders in force. This comes after the
  // validation settings because EncoderLoaded hands nIterToUse to the panel, and before
  // UpdateIterationsLV because EncoderLoaded resets the repetition flags shown there.
  if (encoder[0]) {
    for (int i = 0; i < cblEncoder->count(); ++i)
      if (cblEncoder->itemText(i).compare(QString::fromLocal8Bit(encoder), Qt::CaseInsensitive) == 0) {
        cblEncoder->setCurrentIndex(i);
        m_Encoder = reinterpret_cast<Vx::TEncoder*>(cblEncoder->itemData(i).value<quintptr>());
        EncoderLoaded();
        UpdateIterationsLV();
      }
  }
  UpdateMsLabels();
}

// The counterpart of LoadSettings: each key has to be spelt the same in both, or the value is
// written and not found again. Without a user or a recording nothing is stored, as there is no
// rate to convert the window with.
void TFormClassifyErp::SaveSettings() {
  if (!m_User || !m_Recording) return;
  // Samples go back to milliseconds here: 128 samples at 256 Hz are stored as 500.
  const int rate = static_cast<int>(m_Recording->GetSR());
  m_User->PutInt(kSection, "udBegin_ms", MulDiv(udBegin->value(), 1000, rate));
  m_User->PutInt(kSection, "udEnd_ms", MulDiv(udEnd->value(), 1000, rate));
  m_User->PutInt(kSection, "udDecimation", udDecimation->value());
  m_User->PutInt(kSection, "rgReductionMode", IndexOf(rgReductionMode));
  m_User->PutInt(kSection, "rgWindowMode", IndexOf(rgWindowMode));
  m_User->PutInt(kSection, "rgRejectMode", IndexOf(rgRejectMode));
  // Both texts are written together, because the full list tells RestoreChannelSelection whether
  // the selection still applies. A recording without channels leaves the earlier choice in the
  // profile.
  if (lvChannels->topLevelItemCount() > 0) {
    m_User->PutString(kSection, "lvChannels_all", ChannelNames(lvChannels, false).c_str());
    m_User->PutString(kSection, "lvChannels", ChannelNames(lvChannels, true).c_str());
  }
  // An empty encoder list likewise leaves the name saved earlier in place.
  if (!cblEncoder->currentText().isEmpty())
    m_User->PutString(kSection, "cblEncoder", cblEncoder->currentText().toLocal8Bit().constData());
  ValidationParams const& v = m_Validation;
  auto put = [this](char const* key, int value) { m_User->PutInt(kValidation, key, value); };
  put("m_enValidateMode", v.m_enValidateMode);
  put("m_enAutoMode", v.m_enAutoMode);
  put("bRnd", v.bRnd);
  put("bCombinationMode", v.bCombinationMode);
  put("nCombinationK", v.nCombinationK);
  put("bSaveValidation", v.bSaveValidation);
  put("bSaveValidationECMs", v.bSaveValidationECMs);
  put("bSaveClassification", v.bSaveClassification);
  put("bLiveOutput", v.bLiveOutput);
  put("bSaveMemory", v.bSaveMemory);
  put("nFolds", v.nFolds);
  put("nIter", v.nIter);
  put("bAutoNamingScheme", v.bAutoNamingScheme);
  put("bByFolder", v.bByFolder);
  put("bIntCodeLabels", v.bIntCodeLabels);
  put("nSWSteps", v.nSWSteps);
  put("nSWOffsetInc", v.nSWOffsetInc);
  put("nIterIncr", v.nIterIncr);
  put("nIterToUse", v.nIterToUse);
  put("bLink", v.bLink);
  m_User->Save();
}

// Shows the sample counts as times: at 250 Hz a decimation of 5 reads "20 ms.". Without a positive
// rate there is nothing to divide by, and the labels stay as they are.
void TFormClassifyErp::UpdateMsLabels() {
  const int rate = m_Recording ? static_cast<int>(m_Recording->GetSR()) : 0;
  if (rate <= 0) return;
  LabelBeginMS->setText(QString::number(MulDiv(udBegin->value(), 1000, rate)) + " ms.");
  LabelEndMS->setText(QString::number(MulDiv(udEnd->value(), 1000, rate)) + " ms.");
  LabelDecimation->setText(QString::number(MulDiv(udDecimation->value(), 1000, rate)) + " ms.");
}

// Rebuilds the list and makes its selected entry the encoder in use. The present encoder stays
// selected if it is still in the list, otherwise the first one takes over. An empty list changes
// nothing but the box. After a choice, EncoderLoaded brings the rest of the form into line.
void TFormClassifyErp::FillEncoders() {
  cblEncoder->clear();
  int current = -1;
  for (auto const& e : m_Encoders) {
    cblEncoder->addItem(Q(e->GetName()), QVariant::fromValue(reinterpret_cast<quintptr>(e.get())));
    if (e.get() == m_Encoder) current = cblEncoder->count() - 1;
  }
  if (cblEncoder->count() == 0) return;
  if (current < 0) current = 0;
  cblEncoder->setCurrentIndex(current);
  m_Encoder = reinterpret_cast<Vx::TEncoder*>(cblEncoder->itemData(current).value<quintptr>());
  EncoderLoaded();
  UpdateIterationsLV();
}

// Reads the chosen file into a new encoder and lets it take over only once it has proved usable.
// Up to that point neither m_Encoder nor the encoder list is touched, so a refused file leaves the
// form as it was.
void TFormClassifyErp::BitBtnEncoderLoadClick() {
  const QString file = QFileDialog::getOpenFileName(this, "Load...", Q(QexAppFolder("Rodi").GetFolder()),
                                                    "Encoding File (*.enc);;All Files (*)");
  if (file.isEmpty()) return;
  const std::string path = file.toLocal8Bit().constData();
  auto encoder = std::make_unique<Vx::TEncoder>("P300");
  // A file that is no encoder must not replace the one in use: it would
  // empty the asked and trigger lists and leave nothing to train on.
  std::string wrong;
  // A successful read is not enough: both alphabets have to hold at least one symbol. A result of
  // -1 is reported as a file that cannot be read, with the system's reason if there is one, and
  // other results as content that is no encoder.
  switch (encoder->Read(path.c_str())) {
    case 0:
      if (!encoder->GetLSA() || encoder->GetLSA()->size() == 0 || !encoder->GetSSA() ||
          encoder->GetSSA()->size() == 0)
        wrong =
            "It holds no symbols: an encoder file names its logical symbols (the triggers) and its "
            "semantic symbols (the asked ones).";
      break;
    case -1: {
      const std::string why = platform::UnreadableReason(path);
      wrong = "It cannot be read" + (why.empty() ? std::string(".") : ": " + why + ".");
      break;
    }
    default:
      wrong =
          "It is not an encoder file: an encoder is an XML document whose <encoder> element holds "
          "its alphabets and codes, and this file holds none, or a damaged one.";
  }
  if (!wrong.empty()) {
    const std::string kept =
        m_Encoder ? "The encoder \"" + m_Encoder->GetName() + "\" stays in use." : "No encoder is in use.";
    toolkit::ShowMessage(this, "Encoder not loaded", path + "\n" + wrong + "\n" + kept,
                         platform::BoxIcon::Warning);
    return;
  }
  // The address is taken before ownership moves into the list. The object itself does not move, so
  // the pointer stays good and FillEncoders finds the new entry by it.
  m_Encoder = encoder.get();
  m_Encoders.push_back(std::move(encoder));
  EncoderLoaded();
  FillEncoders();
}

void TFormClassifyErp::BitBtnEncoderViewClick() {
  if (!m_Encoder) return;
  TFormCoding form(this, m_Encoder);
  form.exec();
}

// Makes m_Encoder the encoder of the panel and the data set. It looks up the symbols among the
// recording's event types, refills the asked and trigger lists, and resets the trials and the
// repetition flags. The iteration list is left to the caller: LoadSettings and FillEncoders call
// UpdateIterationsLV right after it. Without an encoder the panel is told so and the lists stay as
// they are.
void TFormClassifyErp::EncoderLoaded() {
  panel->m_ControlInterface.SetEncoder(m_Encoder);
  panel->SetEncoder(m_Encoder);
  if (!m_Encoder) return;
  BitBtnEncoderView->setEnabled(true);
  // Both sets are emptied first, or symbols of the former encoder would still be listed.
  m_TriggerTypes.clear();
  m_AskedTypes.clear();
  if (m_Recording) {
    // Logical symbols are sought among the spot events and semantic symbols, below, among the
    // state events, by the symbol's text. A symbol for which the recording has no event type is
    // passed over.
    if (Vx::VxLogicalAlphabet const* lsa = m_Encoder->GetLSA())
      for (std::size_t k = 0; k < lsa->size(); ++k)
        if (XEventType* t = m_Recording->FindEventType(lsa->GetSymbol(static_cast<int>(k))->GetText().c_str(),
                                                       Event::Class::Spot, ""))
          m_TriggerTypes.insert(t);
    if (Vx::VxSemanticAlphabet const* ssa = m_Encoder->GetSSA())
      for (std::size_t k = 0; k < ssa->size(); ++k)
        if (XEventType* t = m_Recording->FindEventType(ssa->GetSymbol(static_cast<int>(k))->GetText().c_str(),
                                                       Event::Class::State, ""))
          m_AskedTypes.insert(t);
  }
  panel->SetIterToUse(m_Validation.nIterToUse);
  panel->ResetClassifiersResults();
  // The lists come before SetAskedAndTriggers, which takes its types from their selected rows.
  UpdateAskedAndTriggerLV();
  // The data set's trials follow the new symbol lists at once, so that the
  // iteration list can be filled from them; a new encoder starts with every
  // repetition in use, as the first load does.
  SetAskedAndTriggers();
  std::map<int, int> histogram;
  m_DataSet.ClearIterationFlags();
  for (int i = 0, n = m_DataSet.GetIterationHistogram(histogram); i < n; ++i)
    m_DataSet.SetIterationEnabled(i, true);
  UpdateControls();
  // Two triggers and two asked symbols suggest a yes/no task, so the box is ticked at once. This
  // follows UpdateControls, which enables the box under the same condition and unticks it
  // otherwise.
  if (m_Encoder->CanEncode() && m_Encoder->GetLSA() && m_Encoder->GetSSA() &&
      m_Encoder->GetLSA()->size() == 2 && m_Encoder->GetSSA()->size() == 2)
    CBBinaryMode->setChecked(true);
}

// Lists the recording's event types that the encoder names, with their counts. Each row starts
// selected, so a refill drops the user's own choice of rows. Types without events are not shown,
// and an encoder that does not match the recording therefore leaves both lists empty.
void TFormClassifyErp::UpdateAskedAndTriggerLV() {
  lvTriggers->clear();
  lvAsked->clear();
  if (!m_Recording) return;
  EventsManager::CountMap spots, states;
  m_Recording->GetEvMgr()->GetEventsCountMap(spots, Event::Class::Spot, false);
  m_Recording->GetEvMgr()->GetEventsCountMap(states, Event::Class::State, false);
  auto fill = [](QTreeWidget* list, EventsManager::CountMap const& counts,
                 std::set<XEventType*> const& wanted) {
    for (auto const& entry : counts) {
      auto* type = const_cast<XEventType*>(entry.first);
      if (!wanted.count(type) || entry.second == 0) continue;
      auto* row = new QTreeWidgetItem(list, {type->GetLabel(), QString::number(entry.second)});
      SetData(row, type);
      row->setSelected(true);
    }
    list->sortItems(0, Qt::AscendingOrder);
  };
  fill(lvTriggers, spots, m_TriggerTypes);
  fill(lvAsked, states, m_AskedTypes);
  for (QTreeWidget* list : {lvTriggers, lvAsked}) formkit::WidenToColumns(list);
  leSpots->setText(QString::number(SelectedCount(lvTriggers)));
  leStates->setText(QString::number(SelectedCount(lvAsked)));
}

// Hands the selected asked and trigger types to the data set's trial list. Discarding plays no
// part yet; that is the work of ComputeAskedTrgList.
int TFormClassifyErp::SetAskedAndTriggers() {
  if (!m_Recording) return -10;
  TypeList asked, triggers;
  GetSelectedEvT(lvAsked, asked);
  GetSelectedEvT(lvTriggers, triggers);
  m_DataSet.GetAskedTrgList().SetAskedAndTriggers(m_Recording->GetEvMgr(), asked, triggers);
  return 0;
}

// Applies the discard events, the reject mode and the epoch window to the trial list. Training and
// testing have discard selections of their own, so the result for one does not serve the other and
// has to be computed again.
int TFormClassifyErp::ComputeAskedTrgList(bool training) {
  if (!m_Recording) return -10;
  EventList discard;
  GetSelectedRejSE(discard, training);
  m_DataSet.GetAskedTrgList().Compute(m_Recording->GetEvMgr(), discard, IndexOf(rgRejectMode),
                                      udBegin->value(), udEnd->value(), m_Recording->GetSR());
  // A negative number of iterations to use is brought up to 0 before FillDataSetParams passes it
  // on.
  if (m_Validation.nIterToUse < 0) m_Validation.nIterToUse = 0;
  return 0;
}

// The order matters: the trial list is set from the selected types first, and the discard events
// are then applied to it.
int TFormClassifyErp::GetAskedAndTriggers(bool training) {
  SetAskedAndTriggers();
  ComputeAskedTrgList(training);
  return 0;
}

// Row i stands for repetition i, counted from 0, but shows i + 1 and the number of trials with at
// least that many iterations. Two trials of 3 and 5 iterations give a count of 2 in rows 1 to 3
// and of 1 in rows 4 and 5.
void TFormClassifyErp::UpdateIterationsLV() {
  lvIterations->clear();
  std::map<int, int> histogram;
  const int n = m_DataSet.GetIterationHistogram(histogram);
  for (int i = 0; i < n; ++i) {
    auto* row =
        new QTreeWidgetItem(lvIterations, {QString::number(i + 1), QString::number(histogram[i + 1])});
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, m_DataSet.IsIterationEnabled(i) ? Qt::Checked : Qt::Unchecked);
  }
}

// A row can stay current after it has been deselected, so both states are asked for. Null means
// that no scaler is chosen.
FeatScaler* TFormClassifyErp::SelectedScaler() const {
  QTreeWidgetItem* row = lvScaling->currentItem();
  return row && row->isSelected() ? DataOf<FeatScaler>(row) : nullptr;
}

// Plain pointers in the order of m_Scalers, which keeps the ownership; the list is good only while
// those scalers exist.
ErpDataSetInfo::ScalerList TFormClassifyErp::Scalers() const {
  ErpDataSetInfo::ScalerList out;
  for (auto const& s : m_Scalers) out.push_back(s.get());
  return out;
}

// The selection is remembered by address before the list is cleared and set again on the matching
// row. A scaler that is gone matches no row, and its address is only compared, not followed.
void TFormClassifyErp::UpdateScaler() {
  FeatScaler* keep = SelectedScaler();
  lvScaling->clear();
  // Indexed by FeatScaler::When. The middle value, PreAvg, reads "Post Dec" here, since that step
  // lies between the decimation and the averaging. A value outside 0 to 2 shows an empty text.
  static char const* const kWhen[] = {"Pre Dec", "Post Dec", "Post Avg"};
  for (auto const& s : m_Scalers) {
    const int when = s->GetWhen();
    auto* row = new QTreeWidgetItem(lvScaling, {Q(s->GetName()), when >= 0 && when < 3 ? kWhen[when] : ""});
    SetData(row, s.get());
    if (s.get() == keep) lvScaling->setCurrentItem(row);
  }
}

// Returns 0, or -10 with the reason in the message. The checks do not stop at the first failure,
// and a later one replaces the text: with neither triggers nor classifiers chosen, the user reads
// about the classifiers. On success the message is not touched, so callers go by the result.
int TFormClassifyErp::CheckValidSelection(std::string& message) const {
  std::list<SensorType const*> sensors;
  TypeList types;
  int r = 0;
  auto fail = [&](char const* text) {
    message = text;
    r = -10;
  };
  if (GetSelectedEvT(lvTriggers, types) == 0) fail("Invalid Triggers Selection");
  if (GetSelectedSensors(sensors) == 0) fail("Invalid Channels Selection");
  // GetSelectedEvT adds to the list and returns its whole length. Without this clearing, the
  // triggers counted above would hide an empty asked selection.
  types.clear();
  if (GetSelectedEvT(lvAsked, types) == 0) {
    // No asked symbol in the recording at all is no matter of selection: the
    // states of the asked symbols are made when the recording is read.
    if (lvAsked->topLevelItemCount() == 0 && m_Encoder && m_Encoder->CanEncode()) {
      // Only a BCI2000 file's reader can make them; of any other file (a BCI
      // competition file, whose stimulus tables give "Code" and "Type"
      // states) they are marked by hand.
      if (m_Recording && IsBci2000File(m_Recording->GetMainFileName()))
        fail(
            "Invalid Asked Selection: the recording holds no state event of the encoder's asked symbols. A "
            "BCI2000 recording gets them when it is opened with its encoder: open it again and choose the "
            "encoder in \"BCI Encoder (Optional)\" of the BCI2K Input form, with \"Deduce and Insert "
            "Semantic Symbols\" ticked.");
      else
        fail(
            "Invalid Asked Selection: the recording holds no state event of the encoder's asked symbols, and "
            "its file records none: mark the stretch of each asked symbol as a state event named after the "
            "symbol (\"Events...\" of the main window), or choose an encoder whose asked symbols the "
            "recording holds as state events.");
    } else
      fail("Invalid Asked Selection");
  }
  if (!m_Encoder || !m_Encoder->CanEncode()) fail("Cannot encode: missing encoder?");
  if (panel->m_Classifiers.empty()) fail("Cannot classify: have you loaded at least one classifier?");
  return r;
}

// Copies the form's window, reduction and reject settings into a data set. Sensors and trials are
// set separately, through SetSensors and SetAskedAndTriggers.
int TFormClassifyErp::FillDataSetParams(ErpDataSetInfo& set) const {
  set.TrgOffsetBeg = udBegin->value();
  set.TrgOffsetEnd = udEnd->value();
  const int n = udDecimation->value();
  // In the first window mode the control holds the decimation itself; in the other it holds the
  // number of windows to cut the epoch into. A window from 0 to 256 with 8 windows gives a
  // decimation of 32. The division drops any remainder, so 10 windows give 25.
  set.Decimation = IndexOf(rgWindowMode) == 0 ? n : (udEnd->value() - udBegin->value()) / n;
  set.DecimateMean = IndexOf(rgReductionMode) == 1;
  set.FixedFeatures = false;
  set.RejectMode = IndexOf(rgRejectMode);
  set.SetIterToUse(m_Validation.nIterToUse);
  return 0;
}

// Replaces whatever the list held with the selected sensors and returns their number.
// GetSelectedEvT, by contrast, adds to its list.
int TFormClassifyErp::GetSelectedSensors(std::list<SensorType const*>& out) const {
  for (QTreeWidgetItem* row : lvChannels->selectedItems()) out.push_back(DataOf<SensorType>(row));
  // The list's order, not the order of selecting.
  std::list<SensorType const*> ordered;
  for (int r = 0; r < lvChannels->topLevelItemCount(); ++r)
    if (lvChannels->topLevelItem(r)->isSelected())
      ordered.push_back(DataOf<SensorType>(lvChannels->topLevelItem(r)));
  out.swap(ordered);
  return static_cast<int>(out.size());
}

// Adds the selected types in row order and returns the length of the whole list, including what
// the caller had in it.
int TFormClassifyErp::GetSelectedEvT(QTreeWidget* list, TypeList& out) const {
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    if (list->topLevelItem(r)->isSelected()) out.push_back(DataOf<XEventType>(list->topLevelItem(r)));
  return static_cast<int>(out.size());
}

// Goes from the selected types to the recording's events of those types. Without a recording the
// list stays as the caller passed it.
int TFormClassifyErp::GetSelectedSEv(QTreeWidget* list, EventList& out) const {
  TypeList types;
  GetSelectedEvT(list, types);
  EventsManager::TypeSet set(types.begin(), types.end());
  if (m_Recording) m_Recording->GetEvMgr()->GetEventsOfTypeSet(out, set, true);
  return static_cast<int>(out.size());
}

// Gathers the events to discard from the quick and the full list of the chosen purpose, so that a
// choice made in either one counts.
int TFormClassifyErp::GetSelectedRejSE(EventList& out, bool training) const {
  GetSelectedSEv(training ? lvRejectTrainingQuick : lvRejectTestingQuick, out);
  GetSelectedSEv(training ? lvRejectTrainingAll : lvRejectTestingAll, out);
  return 0;
}

// Takes the row number as the repetition number, so the rows have to stay in the order in which
// UpdateIterationsLV made them. Row 0, shown as 1, sets flag 0.
void TFormClassifyErp::CopyIterationFlags() {
  for (int r = 0; r < lvIterations->topLevelItemCount(); ++r)
    m_DataSet.SetIterationEnabled(r, lvIterations->topLevelItem(r)->checkState(0) == Qt::Checked);
}

// Sets the buttons and their tips from the present state and changes no data, so it can be called
// after any change. Manual and automatic validation exclude each other: the buttons of the mode
// that is not chosen are off.
void TFormClassifyErp::UpdateControls() {
  const bool ready = m_Encoder && m_Encoder->CanEncode() && !panel->m_Classifiers.empty();
  bool canClassify = false;
  // One usable classifier is enough for testing. One listed in m_Untrained does not count, even if
  // it says that it can classify.
  for (Vx::ClassifierBase* c : panel->m_Classifiers)
    canClassify = canClassify || (c->CanClassify() && !m_Untrained.count(c));
  panel->BitBtnConfMat->setEnabled(panel->GetClassifier() != nullptr);
  if (rbManual->isChecked()) {
    BitBtnManualTest->setEnabled(canClassify && m_DataSet.Trained);
    BtnAutoTrainTest->setEnabled(false);
    BitBtnManualTrain->setEnabled(ready);
  } else {
    BitBtnManualTest->setEnabled(false);
    BitBtnManualTrain->setEnabled(false);
    BtnAutoTrainTest->setEnabled(ready);
  }
  // What stops the training, or the testing, shows where the user looks for it.
  std::string message;
  // The tip tells what is wrong with the selection, while the button itself depends only on the
  // encoder, the classifiers and the mode. It can therefore be enabled and still carry a
  // complaint.
  BitBtnManualTrain->setToolTip(CheckValidSelection(message) ? Q(message) : QString());
  QString testTip;
  // The first reason that applies is shown: the wrong mode, then the normal tip of an enabled
  // button, then a training that left no usable classifier, and last the stored reason for there
  // being no training.
  if (!rbManual->isChecked())
    testTip = "Testing by hand takes the \"Manual\" validation mode";
  else if (BitBtnManualTest->isEnabled())
    testTip = kTestOnce;
  else if (m_DataSet.Trained)
    testTip =
        "No classifier can classify after the last training: its box and the memo's \"Training failed\" "
        "lines say why; change what they name and click \"Perform training\" again";
  else
    testTip = Q(m_WhyNoTest);
  BitBtnManualTest->setToolTip(testTip);
  // From here on the classifier selected in the panel counts, not the whole list as for the test
  // button, because removing, configuring and weights concern a single one.
  Vx::ClassifierBase* c = panel->GetClassifier();
  panel->BtnRemoveClassifier->setEnabled(c != nullptr);
  panel->BtnCfgClassifier->setEnabled(c && c->CanEdit());
  BitBtnWeightsSave->setEnabled(c && c->CanClassify());
  BitBtnViewTraining->setEnabled(c && c->CanClassify());
  // Off, each says why: the weights are those of the classifier selected in the
  // list, once a training has given it some.
  const QString whyOff =
      !c ? "No classifier is selected: select one in the classifiers list (\"Add...\" adds one)"
         : "The selected classifier is not trained: click \"Perform training\" first";
  BitBtnWeightsSave->setToolTip(BitBtnWeightsSave->isEnabled() ? kWeightsSaveTip : whyOff);
  BitBtnViewTraining->setToolTip(BitBtnViewTraining->isEnabled() ? QString() : whyOff);
  // The same test as in EncoderLoaded. The box is also unticked when the encoder no longer fits,
  // so that binary mode does not stay on behind a disabled box.
  const bool binary = m_Encoder && m_Encoder->CanEncode() && m_Encoder->GetLSA() && m_Encoder->GetSSA() &&
                      m_Encoder->GetLSA()->size() == 2 && m_Encoder->GetSSA()->size() == 2;
  CBBinaryMode->setEnabled(binary);
  if (!binary) CBBinaryMode->setChecked(false);
}

// Puts the complaint of CheckValidSelection in a message box, where UpdateControls shows it only
// as a tip.
bool TFormClassifyErp::SelectionOk() {
  std::string message;
  if (CheckValidSelection(message) == 0) return true;
  toolkit::ShowMessage(this, "Error", message, platform::BoxIcon::Critical);
  return false;
}

// The dialog gets the data set's own trial list, not a copy of it.
void TFormClassifyErp::BitBtnSelectEventsClick() {
  TFormSelectedEvents form(this, &m_DataSet.GetAskedTrgList());
  form.exec();
}

// QDialog would close the form on the Cancel key, usually Escape. Accepting the event here keeps
// the form open; other keys go on to the base class.
void TFormClassifyErp::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Clears the panel's classifier list, saves the settings and ends the dialog as accepted.
void TFormClassifyErp::BitBtnCloseClick() {
  panel->BtnClearListClick();
  SaveSettings();
  accept();
}
