#include "psdkit/careselect.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "psdkit/psdkit.h"
#include "tracecore/sensors.h"

CARElectSelDlg::CARElectSelDlg(QWidget* parent, std::list<SensorType const*>& selection,
                               std::list<SensorType const*> const& candidates)
    : PDialog(parent, kTemplateId, PsdKitModule()), m_selection(selection), m_candidates(candidates) {
  setWindowTitle(psdkit::Text("CARElectSelDlg", "Caption", "Electrodes Selection"));
  m_list = new QListWidget(this);
  widgetextras::SetItemId(m_list, IDC_LIST);
  // Several columns: items flow top to bottom, then into the next column.
  m_list->setFlow(QListView::TopToBottom);
  m_list->setWrapping(true);
  m_list->setResizeMode(QListView::Adjust);
  m_list->setSelectionMode(QAbstractItemView::MultiSelection);
  m_list->setMinimumSize(420, 260);
  auto* ok = new QPushButton("OK", this);
  widgetextras::SetItemId(ok, 1);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  widgetextras::SetItemId(cancel, 2);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list, 1);
  layout->addLayout(buttons);
}

CARElectSelDlg::~CARElectSelDlg() = default;

void CARElectSelDlg::SetupWindow() {
  PDialog::SetupWindow();
  m_list->setUpdatesEnabled(false);
  m_list->clear();
  const QSize cell(kColumnWidth, m_list->fontMetrics().height() + 4);
  for (SensorType const* s : m_candidates) {
    auto* item = new QListWidgetItem(s ? QString::fromStdString(s->GetName()) : QString(), m_list);
    item->setSizeHint(cell);
    if (std::find(m_selection.begin(), m_selection.end(), s) != m_selection.end()) item->setSelected(true);
  }
  m_list->setUpdatesEnabled(true);
  m_list->update();
}

void CARElectSelDlg::done(int result) {
  if (result == QDialog::Accepted) {
    // Make sure the items exist even when the dialog never showed.
    Create();
    m_selection.clear();
    int i = 0;
    for (SensorType const* s : m_candidates)
      if (QListWidgetItem* item = m_list->item(i++); item && item->isSelected()) m_selection.push_back(s);
  }
  PDialog::done(result);
}
