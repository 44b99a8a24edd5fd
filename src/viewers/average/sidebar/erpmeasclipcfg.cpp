#include "viewers/average/sidebar/erpmeasclipcfg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/os/folders.h"
#include "syscore/config.h"

namespace {

constexpr char kSection[] = "Clipboard";

}  // namespace

ErpMeasClipboardCfg::ErpMeasClipboardCfg(std::string path)
    : m_store(std::make_unique<XMLConfigParams>()), m_path(std::move(path)) {
  if (m_path.empty()) {
    const std::string folder = platform::ConfigHome() + "QexStudio/";
    platform::MakeDirs(folder);
    m_path = folder + "ErpMeasCfg.xml";
  }
  Load();
}

ErpMeasClipboardCfg::~ErpMeasClipboardCfg() { Save(); }

void ErpMeasClipboardCfg::Load() {
  // A file not made yet simply gives the defaults.
  m_store->Load(m_path.c_str(), platform::FileExists(m_path));
  auto read = [this](char const* key, bool& flag) { flag = m_store->ReadInt(kSection, key, flag) != 0; };
  read("Header", m_Header);
  read("Name", m_Name);
  read("Info", m_Info);
  read("Description", m_Description);
  read("Value", m_Value);
  read("Unit", m_Unit);
  read("Transpose", m_Transpose);
}

int ErpMeasClipboardCfg::Save() {
  auto write = [this](char const* key, bool flag) { m_store->WriteInt(kSection, key, flag ? 1 : 0); };
  write("Header", m_Header);
  write("Name", m_Name);
  write("Info", m_Info);
  write("Description", m_Description);
  write("Value", m_Value);
  write("Unit", m_Unit);
  write("Transpose", m_Transpose);
  return m_store->Save();
}

std::string ErpMeasuresTable(std::vector<MeasureRow> const& rows, ErpMeasClipboardCfg const& cfg) {
  static const MeasureRow titles{"Average", "Measure", "Value", "Meas Unit", "Descr"};
  std::vector<MeasureRow const*> written;
  if (cfg.m_Header) written.push_back(&titles);
  for (MeasureRow const& r : rows) written.push_back(&r);
  std::vector<size_t> columns;
  const bool keep[] = {cfg.m_Name, cfg.m_Info, cfg.m_Value, cfg.m_Unit, cfg.m_Description};
  for (size_t c = 0; c < 5; ++c)
    if (keep[c]) columns.push_back(c);
  std::string text;
  if (!cfg.m_Transpose) {
    for (size_t r = 0; r < written.size(); ++r) {
      if (r) text += '\n';
      for (size_t c : columns) text += (*written[r])[c] + '\t';
    }
  } else {
    for (size_t c : columns) {
      for (MeasureRow const* row : written) text += (*row)[c] + '\t';
      text += '\n';
    }
  }
  return text;
}

TERPMeasConfig::TERPMeasConfig(QWidget* owner, ErpMeasClipboardCfg* options)
    : QDialog(owner), m_options(options) {
  setObjectName(QStringLiteral("ERPMeasConfig"));
  setWindowTitle(QStringLiteral("ERP Measures Config"));
  resize(199, 268);
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Clipboard"), this);
  group->setObjectName(QStringLiteral("gbClipboard"));
  auto* inner = new QVBoxLayout(group);
  auto check = [group, inner](char const* name, char const* text) {
    auto* c = new QCheckBox(QString::fromLatin1(text), group);
    c->setObjectName(QString::fromLatin1(name));
    inner->addWidget(c);
    return c;
  };
  cbClipHeader = check("cbClipHeader", "Header");
  cbClipName = check("cbClipName", "Average Name");
  cbClipInfo = check("cbClipInfo", "Short Measure Description");
  cbClipValue = check("cbClipValue", "Value");
  cbClipUnits = check("cbClipUnits", "Measure Unit");
  cbClipDescription = check("cbClipDescription", "Long Measure Description");
  inner->addSpacing(16);
  cbClipTranspose = check("cbClipTranspose", "Transpose");
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
  BitBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addWidget(BitBtnOK);
  buttons->addWidget(BitBtnCancel);
  layout->addLayout(buttons);
  connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormActivate();
}

void TERPMeasConfig::FormActivate() {
  if (!m_options) return;
  cbClipHeader->setChecked(m_options->m_Header);
  cbClipName->setChecked(m_options->m_Name);
  cbClipInfo->setChecked(m_options->m_Info);
  cbClipValue->setChecked(m_options->m_Value);
  cbClipUnits->setChecked(m_options->m_Unit);
  cbClipDescription->setChecked(m_options->m_Description);
  cbClipTranspose->setChecked(m_options->m_Transpose);
}

void TERPMeasConfig::accept() {
  if (m_options) {
    m_options->m_Header = cbClipHeader->isChecked();
    m_options->m_Name = cbClipName->isChecked();
    m_options->m_Info = cbClipInfo->isChecked();
    m_options->m_Value = cbClipValue->isChecked();
    m_options->m_Unit = cbClipUnits->isChecked();
    m_options->m_Description = cbClipDescription->isChecked();
    m_options->m_Transpose = cbClipTranspose->isChecked();
  }
  QDialog::accept();
}
