// The "Events Manager"'s export and import of event-list files.
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <fstream>

#include "formkit/events/eventexportform.h"
#include "formkit/events/eventlistfiles.h"
#include "formkit/events/eventsearchform.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "widgets/widgetextras/exportfolder.h"

namespace {

void Tell(QWidget* owner, std::string const& text, platform::BoxIcon icon) {
  platform::BoxRequest box;
  box.caption = icon == platform::BoxIcon::Warning ? "Warning" : "Error";
  box.text = text;
  box.icon = icon;
  MSWindow window(owner);
  syscore::ShowBox(box, &window);
}

// The filter index (from 1) of the chosen filter text.
int IndexOf(QStringList const& filters, QString const& chosen) {
  return static_cast<int>(filters.indexOf(chosen)) + 1;
}

// The import format of a file: its extension when that names one format
// alone (the system's own list, a CMP word list), whatever filter the dialog
// showed; else the chosen filter's (index from 1).
int ImportFormatOf(QString const& path, int chosen) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == "qev") return 3;
  if (ext == "cmp") return 5;
  return chosen;
}

}  // namespace

void TEventSearchForm::BitBtnExportListClick() {
  // A list without events holds the rate line alone, whose import adds
  // nothing: no file is worth writing.
  if (m_Model->Rows().empty()) {
    Tell(this, "There are no events to export: the list shows none.", platform::BoxIcon::Warning);
    return;
  }
  const QStringList filters{"Text File (*.txt)",
                            "Cartool File (*.mrk)",
                            "EEG Lab File (*.txt)",
                            "Custom (*.txt)",
                            "Internal Qex Events Format (*.qev)",
                            "Brain Vision Analyzer (*.vmrk)"};
  QString chosen = filters[4];
  // The dialog asks before it overwrites a file.
  const QString path = QFileDialog::getSaveFileName(
      this, "Export List", widgetextras::ExportPath("event_list.qev"), filters.join(";;"), &chosen);
  if (path.isEmpty()) return;
  widgetextras::RememberExportFolder(path);
  ExportTo(IndexOf(filters, chosen), path.toStdString());
}

void TEventSearchForm::BitBtnImportListClick() {
  const QStringList filters{"Text File (One type) (*.txt)", "Text File (Smpl + Spot Type) (*.txt)",
                            "Internal Qex Events Format (*.qev)", "Micromed Event List (*.asc *.txt)",
                            "CMP File Type (*.cmp)"};
  QString chosen = filters[1];
  const QString path = QFileDialog::getOpenFileName(this, "Import List", widgetextras::ExportFolder(),
                                                    filters.join(";;"), &chosen);
  if (path.isEmpty()) return;
  ImportFrom(ImportFormatOf(path, IndexOf(filters, chosen)), path.toStdString());
}

int TEventSearchForm::ExportTo(int filterIndex, std::string const& path) {
  if (!m_Events || !m_Cursor || filterIndex < formkit::kExportPlain ||
      filterIndex > formkit::kExportBrainVision)
    return -30;
  formkit::CustomColumns layout;
  if (filterIndex == formkit::kExportCustom) {
    TFormEventExport form(this, m_User);
    if (form.exec() != QDialog::Accepted) return 1;
    layout = form.Layout();
    if (formkit::OnlyDiffColumn(layout)) {
      platform::BoxRequest box;
      box.caption = "Warning";
      box.text =
          "The first exported value is 0, because no difference can be computed.\n"
          "Do you want to remove this meaningless value?";
      box.buttons = platform::BoxButtons::YesNo;
      box.defaultAnswer = platform::BoxAnswer::Yes;
      MSWindow window(this);
      layout.skipFirst = syscore::ShowBox(box, &window) == platform::BoxAnswer::Yes;
    }
  }
  const int r = formkit::WriteEventList(filterIndex, path, m_Model->Rows(), *m_Events, *m_Cursor, layout,
                                        m_Notifier ? m_Notifier->DataFile() : std::string());
  if (r != 0) {
    Tell(this,
         "The event list could not be written to " + formkit::EventListFileName(filterIndex, path) + ".",
         platform::BoxIcon::Critical);
    return r;
  }
  // A list that holds every event added to the recording keeps them: the
  // close of a file that cannot store events need not offer them again. A
  // list that holds some of them (a filtered one) leaves the offer as it is.
  const auto added =
      std::count_if(m_Model->Rows().begin(), m_Model->Rows().end(),
                    [&](formkit::EventRow const& row) { return m_Events->IsAddedEvent(row.event); });
  if (static_cast<unsigned long long>(added) == m_Events->GetNumAddedEvents()) m_Events->ForgetAddedEvents();
  return r;
}

int TEventSearchForm::ImportFrom(int filterIndex, std::string const& path) {
  if (!m_Events || !m_Cursor || !m_AllowImport) return -30;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Tell(this, "The event list " + path + " could not be opened.", platform::BoxIcon::Critical);
    return -10;
  }
  formkit::ImportReport report;
  int r = 0;
  {
    PauseManagedFlag pause(m_Events->m_mfEvents, nullptr);
    r = formkit::ReadEventList(filterIndex, in, *m_Events, *m_Cursor, report);
    Collect();
    Refresh();
  }
  if (report.events > 0 || report.types > 0) AnnounceChange();
  if (r == -20)
    Tell(this, formkit::ImportStopText(report), platform::BoxIcon::Warning);
  else if (report.outside + report.before + report.reversed + report.badClass > 0)
    Tell(this, formkit::ImportOutsideText(report), platform::BoxIcon::Warning);
  else if (r == 0 && report.events == 0)
    // An empty list (or one of the wrong kind for the chosen filter) must not
    // pass for one whose events were added.
    Tell(this, formkit::EmptyEventListText(path), platform::BoxIcon::Warning);
  return r;
}
