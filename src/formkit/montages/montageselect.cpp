/*
 * Builds the modal montage manager and carries out its button actions directly on the recording's
 * montage list. Rows are filled in list order with user montages first, so a row number doubles as
 * the montage index handed to ChangeMntg. Handlers that alter the list or a montage set
 * m_bModified, and those that add or remove one refill the rows before choosing a selection. File
 * choosers, editor, delete question and auto-load dialog are reached through replaceable function
 * members that the constructor fills. MontageSelect finally folds the dialog result and
 * m_bModified into one of two codes.
 */
#include "formkit/montages/montageselect.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <vector>

#include "formkit/formkit.h"
#include "formkit/montages/montageautoload.h"
#include "formkit/montages/montageedit.h"
#include "formkit/montages/montagefile.h"
#include "platform/os/msgsink.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr char kSection[] = "SelForm";
constexpr int kChanged = 32755;
constexpr int kUnchanged = 32767;

QString Msg(char const* section, char const* key, char const* fallback) {
  return formkit::Text(section, key, fallback);
}

QPushButton* Button(QWidget* parent, char const* name, QString const& text, int x, int y) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, 100, 25);
  return b;
}

// The base name of a path: its last part without the extension.
std::string BaseName(std::string const& path) {
  // completeBaseName drops only the last extension, so "a.b.mnt" gives "a.b".
  return QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
}

}  // namespace

TFormMtgSelect::TFormMtgSelect(QWidget* owner, UserType* user, EEGFileInfoType* recording)
    : QDialog(owner),
      m_pMtgList(recording ? &recording->GetMontageList() : nullptr),
      m_pUser(user),
      m_pFileInfo(recording) {
  setObjectName("TFormMtgSelect");
  setWindowTitle(Msg(kSection, "Caption", "Montage Manager"));
  setFixedSize(534, 583);
  const int index = recording ? recording->GetMtgIndex() : 0;
  // A negative index becomes 0 before the cast, because as an unsigned value it would turn into a
  // huge one.
  m_nMtgIndex = index < 0 ? 0 : static_cast<unsigned long long>(index);
  // The sensors are collected once, here. Without a recording or its trace info the list stays
  // empty, and both the editor and the file loader then work with no sensors.
  if (recording && recording->GetTIT()) recording->GetTIT()->GetSensorsList(m_lSensors, Sensor::All);

  lvMontages = new QTreeWidget(this);
  lvMontages->setObjectName("lvMontages");
  lvMontages->setGeometry(8, 8, 404, 567);
  lvMontages->setRootIsDecorated(false);
  lvMontages->setAllColumnsShowFocus(true);
  lvMontages->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvMontages->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvMontages->setSelectionMode(QAbstractItemView::SingleSelection);
  lvMontages->setHeaderLabels({"Name", "Traces", "Type"});
  lvMontages->setColumnWidth(0, 200);
  lvMontages->setColumnWidth(1, 60);
  lvMontages->setColumnWidth(2, 120);

  BitBtnEdit = Button(this, "BitBtnEdit", Msg(kSection, "Edit", "Edit"), 424, 8);
  BitBtnNew = Button(this, "BitBtnNew", Msg(kSection, "New", "New"), 424, 40);
  BitBtnLoad = Button(this, "BitBtnLoad", "Load...", 424, 88);
  BitBtnSave = Button(this, "BitBtnSave", "Save...", 424, 120);
  BitBtnDelete = Button(this, "BitBtnDelete", "Delete...", 424, 168);
  BitBtnAutoLoad = Button(this, "BitBtnAutoLoad", "Auto Load...", 424, 216);
  BitBtnSelect = Button(this, "BitBtnSelect", Msg(kSection, "Select", "Select && Close"), 424, 486);
  BitBtnSelect->setDefault(true);
  BitBtnCancel = Button(this, "BitBtnCancel", "Cancel", 424, 518);
  BitBtnClose = Button(this, "BitBtnClose", Msg(kSection, "Close", "&Close"), 424, 550);
  // The button is created and connected but hidden; its handler can still be called directly.
  BitBtnClose->hide();

  connect(BitBtnEdit, &QPushButton::clicked, this, [this] { BitBtnEditClick(); });
  connect(BitBtnNew, &QPushButton::clicked, this, [this] { BitBtnNewClick(); });
  connect(BitBtnLoad, &QPushButton::clicked, this, [this] { BitBtnLoadClick(); });
  connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
  connect(BitBtnDelete, &QPushButton::clicked, this, [this] { BitBtnDeleteClick(); });
  connect(BitBtnAutoLoad, &QPushButton::clicked, this, [this] { BitBtnAutoLoadClick(); });
  connect(BitBtnSelect, &QPushButton::clicked, this, [this] { BitBtnSelectClick(); });
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtnClose, &QPushButton::clicked, this, [this] { BitBtnCloseClick(); });
  // Connected before the list is filled, so the first row selected below already sets the enabled
  // state of Select, Edit, Save and Delete.
  connect(lvMontages, &QTreeWidget::itemSelectionChanged, this, [this] { lvMontagesSelectItem(); });
  connect(lvMontages, &QTreeWidget::itemDoubleClicked, this, [this] { lvMontagesDblClick(); });

  const QString folder = QString::fromStdString(formkit::MontageFolder());
  const QString filter = QString::fromUtf8(kMontageQtFilter);
  // Folder and filter are captured by value because the function outlives the constructor's
  // locals. In a non-interactive run both choosers answer as if cancelled, so no modal dialog
  // waits for input.
  chooseOpenFile = [this, folder, filter](std::string& path) {
    if (platform::IsNonInteractive()) return false;
    const QString file = QFileDialog::getOpenFileName(this, QString(), folder, filter);
    if (file.isEmpty()) return false;
    path = file.toStdString();
    return true;
  };
  // The path goes both ways: the caller's proposal preselects the file, and it is overwritten only
  // when the user accepts.
  chooseSaveFile = [this, filter](std::string& path) {
    if (platform::IsNonInteractive()) return false;
    QFileDialog dialog(this, QString(), QString::fromStdString(path), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("mnt");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
  };
  editMontage = [this](MontageType& montage, std::list<SensorType const*> const& sensors) {
    // The editor's changed flag is dropped here; BitBtnEditClick finds out by comparing the
    // montage with a copy.
    int changed = 0;
    return MontageEdit(this, montage, sensors, changed);
  };
  confirmDelete = [this] {
    platform::BoxRequest box;
    box.caption = Msg("Global", "Delete", "Delete").toStdString();
    box.text = Msg("Warning", "Delete", "Delete the selected montage?").toStdString();
    box.buttons = platform::BoxButtons::YesNo;
    box.icon = platform::BoxIcon::Question;
    box.defaultAnswer = platform::BoxAnswer::No;
    MSWindow window(this);
    return syscore::ShowBox(box, &window) == platform::BoxAnswer::Yes;
  };
  autoLoad = [this] {
    TFormMontageAutoLoad form(this, m_pUser);
    form.exec();
  };

  // A built-in montage other than the first is not kept: the list opens on its first row.
  const long long users = m_pMtgList ? m_pMtgList->GetUserMontageCount() : 0;
  // With 3 user montages the rows 0 to 2 are theirs and row 3 is the first built-in one: index 3
  // is kept, index 4 becomes 0.
  if (m_nMtgIndex > static_cast<unsigned long long>(users)) m_nMtgIndex = 0;
  // Filling selects the first row, since nothing was selected before, so the recording's own row
  // has to be chosen afterwards.
  FillMontageList();
  SelectRow(static_cast<int>(m_nMtgIndex));
  // Set explicitly as well, because an empty list has no selection change that would do it.
  BitBtnEdit->setEnabled(IsUserRow(SelectedRow()));
}

TFormMtgSelect::~TFormMtgSelect() = default;

int TFormMtgSelect::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = lvMontages->selectedItems();
  return selected.isEmpty() ? -1 : lvMontages->indexOfTopLevelItem(selected.front());
}

void TFormMtgSelect::SelectRow(int row) {
  // A row outside the list, -1 included, clears the selection instead of being clamped to a valid
  // row.
  if (row < 0 || row >= lvMontages->topLevelItemCount()) {
    lvMontages->clearSelection();
    return;
  }
  QTreeWidgetItem* item = lvMontages->topLevelItem(row);
  lvMontages->setCurrentItem(item);
  item->setSelected(true);
  lvMontages->scrollToItem(item);
}

bool TFormMtgSelect::IsUserRow(int row) const {
  // True also guarantees that m_pMtgList is not null, and the handlers rely on this when they use
  // the list without a further check.
  return m_pMtgList && row >= 0 && row < m_pMtgList->GetUserMontageCount();
}

void TFormMtgSelect::FillMontageList() {
  // Read before clear(), which drops the selection. What is kept is the position and not the
  // montage, so callers that add or remove a montage select their row afterwards.
  const int remembered = SelectedRow();
  lvMontages->clear();
  if (m_pMtgList) {
    int i = 0;
    for (MontageType const& m : *m_pMtgList) {
      auto* item = new QTreeWidgetItem(lvMontages);
      item->setText(0, QString::fromStdString(m.GetName()));
      item->setText(1, QString::number(m.GetNumTraces()));
      item->setText(2, i < m_pMtgList->GetUserMontageCount() ? "User-defined" : "Built-in");
      ++i;
    }
  }
  // For an empty list this passes 0, which SelectRow treats as out of range and answers by
  // clearing the selection.
  SelectRow(remembered >= 0 && remembered < lvMontages->topLevelItemCount() ? remembered : 0);
}

void TFormMtgSelect::lvMontagesSelectItem() {
  const int row = SelectedRow();
  BitBtnSelect->setEnabled(row >= 0);
  const bool user = IsUserRow(row);
  BitBtnEdit->setEnabled(user);
  BitBtnSave->setEnabled(user);
  BitBtnDelete->setEnabled(user);
}

void TFormMtgSelect::BitBtnEditClick() {
  const int row = SelectedRow();
  if (!IsUserRow(row)) return;
  MontageType* montage = m_pMtgList->GetUserMontage(static_cast<unsigned long long>(row));
  if (!montage) return;
  // The editor works on the montage in the list itself, so a copy is needed to tell afterwards
  // whether anything changed; the editor's return value is not used.
  const MontageType before(*montage);
  editMontage(*montage, m_lSensors);
  lvMontages->topLevelItem(row)->setText(0, QString::fromStdString(montage->GetName()));
  if (*montage != before) {
    m_bModified = true;
    // The recording shows the changed channels (its current montage may be this one).
    if (m_pFileInfo) m_pFileInfo->ChangeMntg(m_pFileInfo->GetMtgIndex(), false, nullptr);
  }
}

void TFormMtgSelect::BitBtnNewClick() {
  if (!m_pMtgList) return;
  MontageType montage("New Montage");
  editMontage(montage, m_lSensors);
  // The new montage is a local object until this point. One left without channels is discarded,
  // whatever the editor returned, and the list stays untouched.
  if (montage.GetNumTraces() == 0) return;
  m_pMtgList->AppendUserMontage(montage);
  m_bModified = true;
  FillMontageList();
  // The new montage is the last of the user rows, not of the whole list: with 3 user montages
  // after the append it is row 2, ahead of the built-in ones.
  SelectRow(static_cast<int>(m_pMtgList->GetUserMontageCount()) - 1);
}

void TFormMtgSelect::BitBtnSelectClick() {
  m_nMtgIndex = static_cast<unsigned long long>(SelectedRow());
  // No row passes -1: the recording falls back to its stored default montage.
  if (m_pFileInfo) m_pFileInfo->ChangeMntg(SelectedRow(), false, nullptr);
  done(QDialog::Accepted);
}

void TFormMtgSelect::lvMontagesDblClick() { BitBtnSelectClick(); }

void TFormMtgSelect::Report(char const* key, char const* fallback, std::string const& detail) const {
  platform::BoxRequest box;
  box.caption = Msg("Global", "Warning", "Warning").toStdString();
  box.text = Msg(kSection, key, fallback).toStdString() + "\n" + detail;
  box.icon = platform::BoxIcon::Warning;
  // The message window takes a non-const widget, so the cast is what lets this method stay const.
  MSWindow window(const_cast<TFormMtgSelect*>(this));
  syscore::ShowBox(box, &window);
}

// Requires a non-null m_pMtgList, which BitBtnLoadClick checks before calling. The montage is
// built completely before it is appended, so both failure returns leave the list as it was.
bool TFormMtgSelect::LoadMontageFile(std::string const& path) {
  MontageFileData data;
  // A well-formed document without a montage reads successfully but has no traces, so it is
  // reported in the same way as an unreadable file.
  if (ReadMontageFile(path.c_str(), data) != 0 || data.traces.empty()) {
    Report("LoadFailed", "The montage file could not be read:", path);
    return false;
  }
  SensorType const* fallback = nullptr;
  // There is no break, so the last reference sensor in the list wins; fallback stays null when
  // there is none.
  for (SensorType const* s : m_lSensors)
    if (s && IsReference(*s)) fallback = s;
  // A trace naming a sensor the recording lacks is left out: on the
  // reference sensor instead it would show another signal under its label.
  std::vector<LeftOutTrace> leftOut;
  MontageType montage = MontageFromFileByLabel(data, m_lSensors, fallback, &leftOut);
  // The name has to be settled before the message text below is made, as that text includes it.
  if (montage.GetName().empty()) montage.SetName(BaseName(path).c_str());
  const std::string said =
      LeftOutTracesText(montage.GetName(), leftOut, data.traces.size(), montage.GetNumTraces() > 0);
  // With 20 traces in the file and 2 left out, 18 are loaded, the 2 are reported at the end and
  // the result is true. With all 20 left out, nothing is added and the result is false.
  if (montage.GetNumTraces() == 0) {
    Report("LeftOut", "The montage file names sensors this recording lacks:", path + "\n" + said);
    return false;
  }
  m_pMtgList->AppendUserMontage(montage);
  m_bModified = true;
  FillMontageList();
  const int row = static_cast<int>(m_pMtgList->GetUserMontageCount()) - 1;
  SelectRow(row);
  if (m_pFileInfo) m_pFileInfo->ChangeMntg(row, false, nullptr);
  if (!said.empty()) Report("LeftOut", "The montage file names sensors this recording lacks:", path + "\n" + said);
  return true;
}

void TFormMtgSelect::BitBtnLoadClick() {
  // Called for its side effect of creating the folder when it is missing; the returned path is not
  // needed.
  formkit::MontageFolder();
  std::string path;
  if (m_pMtgList && chooseOpenFile(path)) LoadMontageFile(path);
  // Reached after a cancelled or failed load too, so the manager closes in each case and
  // MontageSelect returns kChanged.
  done(kResultYes);
}

void TFormMtgSelect::BitBtnSaveClick() {
  const int row = SelectedRow();
  MontageType const* montage =
      IsUserRow(row) ? m_pMtgList->GetUserMontage(static_cast<unsigned long long>(row)) : nullptr;
  if (montage) {
    std::string path = formkit::MontageFolder() + montage->GetName() + ".mnt";
    // A cancelled chooser ends the condition early: nothing is written and no failure is reported.
    if (chooseSaveFile(path) && WriteMontageFile(*montage, path.c_str()) != 0)
      Report("SaveFailed", "The montage file could not be written:", path);
  }
  done(kResultYes);
}

void TFormMtgSelect::BitBtnDeleteClick() {
  const int row = SelectedRow();
  // The row is tested first, so the question is asked only when there is a user montage to delete.
  if (!IsUserRow(row) || !confirmDelete()) return;
  m_pMtgList->DeleteUserMontage(m_pMtgList->GetUserMontage(static_cast<unsigned long long>(row)));
  m_bModified = true;
  // The recording moves off a deleted montage; its windows follow.
  if (m_pFileInfo) m_pFileInfo->ChangeMntg(m_pFileInfo->GetMtgIndex(), false, nullptr);
  FillMontageList();
  // Deleting row 1 of 3 user montages keeps row 1, now the one that followed. Deleting row 2
  // leaves 2, so the selection goes to row 0 rather than onto a built-in montage.
  SelectRow(row < m_pMtgList->GetUserMontageCount() ? row : 0);
}

void TFormMtgSelect::BitBtnCloseClick() {
  if (m_pFileInfo) m_pFileInfo->ChangeMntg(SelectedRow(), false, nullptr);
  // Applies the row as Select does but ends as rejected, so MontageSelect's code then depends on
  // m_bModified alone.
  reject();
}

void TFormMtgSelect::BitBtnAutoLoadClick() {
  autoLoad();
  // m_bModified is left alone because the recording's montages are not touched here; the result
  // code by itself makes MontageSelect return kChanged.
  done(kResultYes);
}

int MontageSelect(QWidget*, UserType* user, EEGFileInfoType* recording) {
  // The parent argument is ignored and the form is created without an owner.
  TFormMtgSelect form(nullptr, user, recording);
  const int result = form.exec();
  // Only a rejected dialog without modifications counts as unchanged. Cancel after an edit gives
  // kChanged, since the edit stays in effect, and so does Select with nothing edited.
  return result == QDialog::Rejected && !form.IsModified() ? kUnchanged : kChanged;
}
