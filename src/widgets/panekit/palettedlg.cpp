/*
 * Lets the user pick one of three colour scales, each drawn live by DrawPalette above a radio
 * button. The choice travels through the process-wide index: SetupWindow reads it to preset a
 * button, the buttons keep m_selection current, and accept writes it back. A caller therefore sets
 * the index before opening the dialog and reads it afterwards.
 */
#include "widgets/panekit/palettedlg.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include "widgets/panekit/palette.h"
#include "widgets/panekit/panekitmodule.h"

namespace {

// A sunken frame showing one colour scale, top to bottom.
class ScaleFrame : public QFrame {
 public:
  ScaleFrame(int scale, QWidget* parent) : QFrame(parent), m_scale(scale) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setMinimumSize(48, 160);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter painter(this);
    QFont font;
    font.setWeight(QFont::Normal);
    // Labels are off, so the null platform and unit are not used. The inset of 2 leaves room for
    // the 2-pixel outline, which the pen centres on the rectangle's edge.
    DrawPalette(painter, nullptr, m_scale, contentsRect().adjusted(2, 2, -2, -2), 2, font, false, false,
                nullptr, 0, 0, TA_CENTER);
  }

 private:
  int m_scale;
};

}  // namespace

PaletteDlg::PaletteDlg(QWidget* parent) : PDialog(parent, kTemplateId, PaneKitModule()) {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const int labelIds[3] = {kLabelGray, kLabelRedBlue, kLabelRainbow};
  for (int scale = 0; scale < 3; ++scale) {
    auto* frame = new ScaleFrame(scale, this);
    widgetextras::SetItemId(frame, kFrameIds[scale]);
    // The three buttons share the dialog as parent, which makes Qt treat them as one exclusive
    // group.
    m_radios[scale] = new QRadioButton(this);
    widgetextras::SetItemId(m_radios[scale], kRadioIds[scale]);
    auto* label = new QLabel(this);
    widgetextras::SetItemId(label, labelIds[scale]);
    label->setBuddy(m_radios[scale]);
    auto* row = new QHBoxLayout;
    row->addWidget(m_radios[scale]);
    row->addWidget(label, 1);
    grid->addWidget(frame, 0, scale, Qt::AlignHCenter);
    grid->addLayout(row, 1, scale);
    connect(m_radios[scale], &QRadioButton::toggled, this, [this, scale](bool on) {
      // The button being switched off sends the signal too; only the one switched on may set the
      // selection.
      if (on) m_selection = scale;
    });
  }
  layout->addLayout(grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

PaletteDlg::~PaletteDlg() = default;

void PaletteDlg::SetupWindow() {
  PDialog::SetupWindow();
  SetDlgItemMsg("IDPAL_ST_RAINBOW", kLabelRainbow);
  SetDlgItemMsg("IDPAL_ST_REDBLUE", kLabelRedBlue);
  SetDlgItemMsg("IDPAL_ST_GRAY", kLabelGray);
  m_selection = GetDlgPalIndex();
  // An index outside 0 to 2 leaves all buttons off, and accept then leaves the process-wide index
  // alone unless the user picks one.
  if (m_selection >= 0 && m_selection < 3) m_radios[m_selection]->setChecked(true);
}

void PaletteDlg::accept() {
  if (m_selection >= 0 && m_selection < 3) SetDlgPalIndex(m_selection);
  PDialog::accept();
}
