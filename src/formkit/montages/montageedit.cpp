/*
 * Lets the user build a montage by pairing sensor buttons. The constructor copies the montage and
 * sorts the sensors into buttons and the average-reference list, with parallel vectors that lead
 * from a button or row back to its sensor. The channel handlers change the working copy m_Mtg and
 * then call UpdateAll, which refills the trace list and m_links; HeadPicture paints from m_links
 * at its next paint event. The name and the average-reference ticks stay in their controls until
 * StoreToMontage copies them into m_Mtg. MontageEdit wraps this in a modal run and compares the
 * montage before and after.
 */
#include "formkit/montages/montageedit.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "formkit/formkit.h"
#include "formkit/helpers/columnfit.h"
#include "formkit/montages/chninfo.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/pmodule.h"

namespace formkit {

// The head seen from above (nose at the top) inside the reference frame, with
// the channels' links drawn over it.
class HeadPicture : public QWidget {
 public:
  // Keeps a reference to the form and asks it for the links at each paint, so the form must
  // outlive this widget; as a descendant of the form it does.
  HeadPicture(QWidget* parent, TMontageForm const& form) : QWidget(parent), m_form(form) {
    // Tells Qt not to clear the background first, which obliges paintEvent to cover the whole
    // rectangle; its white fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // The head's outline in this widget's coordinates.
  QRectF head;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    const QPointF c = head.center();
    const double rx = head.width() / 2, ry = head.height() / 2;
    // Nose, then ears, drawn before the outline so the outline closes them.
    QPainterPath nose;
    // At 0.12 of the half width the ellipse stands at sqrt(1 - 0.0144) = 0.993 of its half height,
    // so the nose's two feet land on the outline.
    nose.moveTo(c.x() - rx * 0.12, c.y() - ry * 0.993);
    nose.lineTo(c.x(), c.y() - ry * 1.12);
    nose.lineTo(c.x() + rx * 0.12, c.y() - ry * 0.993);
    p.drawPath(nose);
    // One path serves both ears: side mirrors it, so the curve bulges to the left for -1 and to
    // the right for 1.
    for (int side : {-1, 1}) {
      const double x = c.x() + side * rx;
      QPainterPath ear;
      ear.moveTo(x, c.y() - ry * 0.16);
      ear.cubicTo(x + side * rx * 0.075, c.y() - ry * 0.2, x + side * rx * 0.075, c.y() + ry * 0.2, x,
                  c.y() + ry * 0.16);
      p.drawPath(ear);
    }
    p.drawEllipse(head);
    // Links come last so that they lie over the outline. The sensor buttons are separate widgets
    // raised above this one and cover the ends of the links.
    for (TMontageForm::Link const& link : m_form.Links()) {
      p.setPen(QPen(link.color, 3, Qt::SolidLine, Qt::RoundCap));
      if (!link.curve) {
        p.drawLine(link.from, link.to);
        continue;
      }
      QPainterPath path(link.from);
      path.cubicTo(link.c1, link.c2, link.to);
      p.drawPath(path);
    }
  }

 private:
  TMontageForm const& m_form;
};

}  // namespace formkit

namespace {

constexpr char kSection[] = "MaskForm";
// Compared with GetType() to decide whether a sensor may stand on the head, joins the cephalic set
// and has its links drawn.
constexpr int kEEG = 0x20001;

QString Msg(char const* section, char const* key, char const* fallback) {
  return formkit::Text(section, key, fallback);
}

// Returns the widget with its own type, so that creation, naming and placing fit in one
// assignment. The position counts from the widget's parent.
template <class W>
W* Named(W* widget, char const* name, int x, int y, int w, int h) {
  widget->setObjectName(name);
  widget->setGeometry(x, y, w, h);
  return widget;
}

// The whole name must match apart from case: "rf" passes, "RF1" does not, and a null sensor gives
// false.
bool IsRF(SensorType const* s) {
  return s && QString::fromStdString(s->GetName()).compare("RF", Qt::CaseInsensitive) == 0;
}

}  // namespace

// The form edits m_Mtg, a copy, and reaches the caller's montage through m_pMtg. It keeps the
// address of the sensor list, not a copy, so the list and its sensors must stay alive as long as
// the form.
TMontageForm::TMontageForm(QWidget* parent, std::list<SensorType const*> const& sensors, MontageType& montage)
    : QDialog(parent), m_Mtg(montage), m_pMtg(&montage), m_pSensors(&sensors) {
  setObjectName("TMontageForm");
  setWindowTitle(Msg(kSection, "Caption", "Montage"));
  setFixedSize(889, 636);

  Panel1 = Named(new QFrame(this), "Panel1", 0, 0, 593, 606);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  iHead = Named(new formkit::HeadPicture(Panel1, *this), "iHead", 6, 5, 580, 529);
  Frame = Named(new QFrame(Panel1), "Frame", 44, 36, 492, 490);
  // Never shown: the frame only holds the rectangle from which the head's outline and the sensor
  // positions are derived.
  Frame->hide();
  // From Panel1's coordinates to the picture's own: the frame at (44, 36) less the picture's
  // position (6, 5) puts the outline at (38, 31), still 492 by 490.
  iHead->head = QRectF(Frame->geometry().translated(-iHead->pos()));
  SB1 = Named(new QScrollArea(Panel1), "SB1", 2, 541, 586, 60);
  // Made without a parent because setWidget hands it to the scroll area, which then owns it.
  auto* row = new QWidget;
  row->setObjectName("SB1Row");
  SB1->setWidget(row);
  SB1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  Label3 = Named(new QLabel(Msg(kSection, "MontageName", "Montage Name"), this), "Label3", 598, 10, 90, 17);
  LabelMtg = Named(new QLineEdit(this), "LabelMtg", 691, 8, 190, 21);
  BTOK = Named(new QPushButton("OK", this), "BTOK", 722, 608, 75, 25);
  BTOK->setEnabled(false);
  BTOK->setDefault(true);
  Cancel = Named(new QPushButton(Msg(kSection, "Cancel", "Cancel"), this), "Cancel", 806, 608, 75, 25);

  Panel2 = Named(new QFrame(this), "Panel2", 595, 32, 289, 321);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  BitBtnSens = Named(new QPushButton(Msg(kSection, "Sensitivity", "Sensitivity"), Panel2), "BitBtnSens", 8, 8,
                     130, 25);
  CTN = Named(new QFrame(Panel2), "CTN", 146, 8, 135, 25);
  CTN->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Label1 = Named(new QLabel(QString::fromUtf8("N° Traces:"), CTN), "Label1", 6, 4, 70, 17);
  Label2 = Named(new QLabel("0", CTN), "Label2", 80, 4, 50, 17);
  BitBtnAllVsRef = Named(new QPushButton("All vs. RF", Panel2), "BitBtnAllVsRef", 8, 40, 273, 25);
  BitBtnAllVsChn =
      Named(new QPushButton("All vs. selected sensor", Panel2), "BitBtnAllVsChn", 8, 68, 273, 25);
  BitBtnAllVsChn->setEnabled(false);
  BitBtn1 = Named(new QPushButton("All cephalic vs. selected sensor", Panel2), "BitBtn1", 8, 96, 273, 25);
  BitBtn1->setEnabled(false);
  lvTraces = Named(new QTreeWidget(Panel2), "lvTraces", 8, 126, 273, 110);
  lvTraces->setRootIsDecorated(false);
  lvTraces->setAllColumnsShowFocus(true);
  lvTraces->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvTraces->setSelectionMode(QAbstractItemView::SingleSelection);
  lvTraces->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvTraces->setHeaderLabels({"Trace Label", "Type", "Sens 1", "Sens 2"});
  lvTraces->setColumnWidth(0, 80);
  lvTraces->setColumnWidth(1, 70);
  lvTraces->setColumnWidth(2, 55);
  lvTraces->setColumnWidth(3, 55);
  SBDeleteTrace = Named(new QPushButton(Msg(kSection, "DelTrace", "Delete Trace"), Panel2), "SBDeleteTrace",
                        8, 240, 273, 25);
  SBDeleteTrace->setEnabled(false);
  cbArrows = Named(new QCheckBox("Show Links", Panel2), "cbArrows", 8, 270, 130, 20);
  cbStraightLines = Named(new QCheckBox("Straight Lines", Panel2), "cbStraightLines", 146, 270, 135, 20);
  cbBlackLines = Named(new QCheckBox("Black Lines", Panel2), "cbBlackLines", 8, 294, 130, 20);
  for (QCheckBox* c : {cbArrows, cbStraightLines, cbBlackLines}) c->setChecked(true);

  GroupBox1 = Named(new QGroupBox("Average Reference Sensors", this), "GroupBox1", 594, 359, 290, 247);
  lvCAR = Named(new QTreeWidget(GroupBox1), "lvCAR", 8, 22, 274, 183);
  lvCAR->setRootIsDecorated(false);
  lvCAR->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvCAR->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvCAR->setHeaderLabels({"Sensor", "Type", "Class"});
  // The state names of a BCI2000 recording ("StimulusCode", "StimulusType")
  // differ at their ends: every column as wide as its texts, the list
  // scrolling sideways when they are more than its box.
  formkit::FitColumnsToText(lvCAR);
  BitBtnSelectAll = Named(new QPushButton("Select All", GroupBox1), "BitBtnSelectAll", 8, 213, 86, 25);
  BitBtnUnselectAll =
      Named(new QPushButton("Unselect All", GroupBox1), "BitBtnUnselectAll", 102, 213, 86, 25);
  BitBtnToggleAll = Named(new QPushButton("Toggle all", GroupBox1), "BitBtnToggleAll", 196, 213, 86, 25);

  // Sensor buttons: on the head by their 2-D position, the rest in the row.
  const double scale = (Frame->width() + Frame->height() - 31) * 0.25;
  const int cx = Frame->x() + Frame->width() / 2;
  const int cy = Frame->y() + Frame->height() / 2;
  int rowPos = 9;
  QFont buttonFont = font();
  buttonFont.setPointSize(7);
  for (SensorType const* s : sensors) {
    if (!s) continue;
    // A computed entry that carries no samples but the reference placeholder
    // (the annotation signal of an EDF+ or BDF+ file, which holds text) has
    // nothing a trace could draw.
    if (s->IsVirtual() && !s->IsSignal() && !IsReference(*s)) continue;
    // Only physical sensors can be ticked for the average reference. Each gets its row and its
    // entry in m_carSensors together, as StoreToMontage finds the sensor by row number; sorting
    // the list would break that link.
    if (!s->IsVirtual()) {
      auto* item = new QTreeWidgetItem(lvCAR);
      item->setText(0, QString::fromStdString(s->GetName()));
      item->setText(1, QString::fromStdString(s->GetTypeString()));
      item->setText(2, "Real");
      item->setCheckState(0, m_Mtg.GetAvgSensors().count(s) ? Qt::Checked : Qt::Unchecked);
      m_carSensors.push_back(s);
    }
    // The form is the parent for now. A button that still has it after the placing below counts as
    // unplaced and is not shown.
    auto* b = new QToolButton(this);
    b->setText(QString::fromStdString(s->GetName()));
    b->setCheckable(true);
    b->setFont(buttonFont);
    b->setAutoRaise(false);
    // Room for the text: a name of three characters gets 5 * 3 + 18 = 33 pixels.
    const int width = 5 * static_cast<int>(s->GetName().size()) + 18;
    // These two vectors grow in step, since SBClick and GetSensorButton go from one to the other
    // by index.
    m_vSensorButtons.push_back(b);
    m_buttonSensors.push_back(s);
    connect(b, &QToolButton::clicked, this, [this, b] { SBClick(b); });
    if (!s->IsVirtual() && s->GetType() == kEEG && s->HasCoords2D()) {
      std::array<double, 2> xy{};
      s->GetCoords2D(xy);
      b->setParent(Panel1);
      // The offsets 18 and 13 move the corner up and left so that the button sits about centred on
      // its point: a sensor at (0, 0) gets its corner at (272, 268). Half the height is exactly
      // 13, while half the width depends on the name.
      b->setGeometry(static_cast<int>(std::trunc(xy[0] * scale + cx - 18)),
                     static_cast<int>(std::trunc(xy[1] * scale + cy - 13)), width, 26);
      // The head picture is a sibling in Panel1 and fills this area, so the button has to be
      // lifted above it.
      b->raise();
    } else if (!s->IsVirtual() && s->GetType() == kEEG) {
      // An EEG sensor without a place: no visible button.
      b->hide();
    } else {
      // Everything that is not a physical EEG sensor goes here, left to right with gaps of 5:
      // after a first button 28 wide at 9, the next one starts at 42.
      b->setParent(row);
      b->setGeometry(rowPos, 6, width, 26);
      rowPos += width + 5;
    }
  }
  // As wide as its buttons, so that the area scrolls sideways when they do not fit, but never
  // narrower than the visible part.
  row->resize(std::max(rowPos, SB1->viewport()->width()), 44);
  // setParent hides a widget, so the placed buttons must be shown again explicitly.
  for (QToolButton* b : m_vSensorButtons)
    if (b->parent() != this) b->show();

  connect(LabelMtg, &QLineEdit::textChanged, this, [this] { LabelMtgChange(); });
  connect(BTOK, &QPushButton::clicked, this, [this] { BTOKClick(); });
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtnSens, &QPushButton::clicked, this, [this] { BitBtnSensClick(); });
  connect(BitBtnAllVsRef, &QPushButton::clicked, this, [this] { BitBtnAllVsRefClick(); });
  connect(BitBtnAllVsChn, &QPushButton::clicked, this, [this] { BitBtnAllVsChnClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(lvTraces, &QTreeWidget::itemSelectionChanged, this, [this] { lvTracesSelectItem(); });
  connect(SBDeleteTrace, &QPushButton::clicked, this, [this] { SBDeleteTraceClick(); });
  // Connected to clicked, not toggled: a setChecked from code does not redraw the links, only the
  // user's click does.
  for (QCheckBox* c : {cbArrows, cbStraightLines, cbBlackLines})
    connect(c, &QCheckBox::clicked, this, [this] { cbArrowsClick(); });
  connect(BitBtnSelectAll, &QPushButton::clicked, this, [this] { BitBtnSelectAllClick(); });
  connect(BitBtnUnselectAll, &QPushButton::clicked, this, [this] { BitBtnUnselectAllClick(); });
  connect(BitBtnToggleAll, &QPushButton::clicked, this, [this] { BitBtnToggleAllClick(); });

  // The signals are connected by now, but setText emits nothing when the text stays empty, so the
  // state of OK is also set by a direct call.
  LabelMtg->setText(QString::fromStdString(m_Mtg.GetName()));
  LabelMtgChange();
  UpdateAll();
}

TMontageForm::~TMontageForm() = default;

// A linear search by address, not by name; two sensors of the same name keep separate buttons.
QToolButton* TMontageForm::GetSensorButton(SensorType const* sensor) const {
  for (size_t i = 0; i < m_vSensorButtons.size(); ++i)
    if (m_buttonSensors[i] == sensor) return m_vSensorButtons[i];
  return nullptr;
}

// Changes the working copy only and refreshes nothing, so that the handlers adding whole sets can
// call UpdateAll once after their loop.
void TMontageForm::AppendChannel(SensorType const* active, SensorType const* reference) {
  ChnType channel(active, reference);
  m_Mtg.AppendChannel(channel);
}

// Works in two steps with m_pSelSensor as the memory between them. Clicking Fp1 stores it;
// clicking Cz then appends Fp1 against Cz and forgets both. The order decides which sensor is
// active and which is the reference.
void TMontageForm::SBClick(QToolButton* button) {
  const auto it = std::find(m_vSensorButtons.begin(), m_vSensorButtons.end(), button);
  if (it != m_vSensorButtons.end()) {
    SensorType const* sensor = m_buttonSensors[static_cast<size_t>(it - m_vSensorButtons.begin())];
    if (!m_pSelSensor) {
      m_pSelSensor = sensor;
      // A click has already put the checkable button down; this line does the same for a caller
      // that invokes the handler directly.
      button->setChecked(true);
    } else {
      SensorType const* first = m_pSelSensor;
      // Forgotten before anything else happens, so the next click starts a new pair. Clicking the
      // waiting sensor again also ends here and appends nothing, which is how a choice is taken
      // back.
      m_pSelSensor = nullptr;
      HighlightSensor(first, false);
      HighlightSensor(sensor, false);
      if (sensor != first) {
        AppendChannel(first, sensor);
        UpdateAll();
      }
    }
  }
  // Both set buttons need a chosen sensor, so they follow m_pSelSensor after either step.
  BitBtnAllVsChn->setEnabled(m_pSelSensor != nullptr);
  BitBtn1->setEnabled(m_pSelSensor != nullptr);
}

void TMontageForm::LabelMtgChange() { BTOK->setEnabled(!LabelMtg->text().isEmpty()); }

// Appends every physical sensor against the reference placeholder. The search runs to the end of
// the list, so the last match counts if there are several. Channels already in the montage are
// kept.
void TMontageForm::BitBtnAllVsRefClick() {
  SensorType const* reference = nullptr;
  for (SensorType const* s : *m_pSensors)
    if (IsRF(s)) reference = s;
  // Without the reference placeholder there is nothing to refer to.
  if (!reference) return;
  for (SensorType const* s : *m_pSensors)
    if (s && !s->IsVirtual()) AppendChannel(s, reference);
  UpdateAll();
}

// Takes the physical sensors of the chosen sensor's own type, so that an EEG sensor, for example,
// is not set against one of another kind.
void TMontageForm::BitBtnAllVsChnClick() {
  SensorType const* chosen = m_pSelSensor;
  if (!chosen) return;
  for (SensorType const* s : *m_pSensors)
    if (s && !s->IsVirtual() && s->GetType() == chosen->GetType()) AppendChannel(s, chosen);
  if (QToolButton* b = GetSensorButton(chosen)) b->setChecked(false);
  UpdateAll();
}

// Cephalic here means a physical EEG sensor with 2-D coordinates. The chosen sensor itself is not
// tested and may be of another type or virtual.
void TMontageForm::BitBtn1Click() {
  SensorType const* chosen = m_pSelSensor;
  if (!chosen) return;
  for (SensorType const* s : *m_pSensors)
    if (s && !s->IsVirtual() && s->GetType() == kEEG && s->HasCoords2D()) AppendChannel(s, chosen);
  if (QToolButton* b = GetSensorButton(chosen)) b->setChecked(false);
  UpdateAll();
}

// To be called after each change to the channels. The list comes first, because refilling it drops
// the selection that UpdateDeleteButton then looks at.
void TMontageForm::UpdateAll() {
  UpdateTraceList();
  UpdateDeleteButton();
  DrawLinks();
}

// Adds one row per channel in the montage's order; SelectedChannel relies on this and uses the row
// number as the channel number. A side without a sensor shows "-".
void TMontageForm::UpdateTraceList() {
  lvTraces->clear();
  auto name = [](SensorType const* s) { return s ? QString::fromStdString(s->GetName()) : QString("-"); };
  for (auto it = m_Mtg.BeginChn(); it != m_Mtg.EndChn(); ++it) {
    auto* item = new QTreeWidgetItem(lvTraces);
    item->setText(0, QString::fromStdString(it->GetLabel()));
    item->setText(1, QString::fromStdString(it->GetTypeString()));
    item->setText(2, name(it->GetSensorPos()));
    item->setText(3, name(it->GetSensorNeg()));
  }
  Label2->setText(QString::number(m_Mtg.GetNumTraces()));
}

void TMontageForm::UpdateDeleteButton() {
  SBDeleteTrace->setEnabled(!lvTraces->selectedItems().isEmpty());
  LabelMtgChange();
}

// The result is a pointer from the working copy, to be used before the channels change, not kept.
ChnType const* TMontageForm::SelectedChannel() const {
  const QList<QTreeWidgetItem*> selected = lvTraces->selectedItems();
  if (selected.isEmpty()) return nullptr;
  const int row = lvTraces->indexOfTopLevelItem(selected.front());
  return row >= 0 ? m_Mtg.GetChn(static_cast<unsigned>(row)) : nullptr;
}

void TMontageForm::lvTracesSelectItem() {
  // The sensors of the row left un-highlight, those of the new row highlight;
  // a sensor waiting for its partner stays down.
  for (SensorType const* s : {m_shownPos, m_shownNeg})
    if (s && s != m_pSelSensor) HighlightSensor(s, false);
  m_shownPos = m_shownNeg = nullptr;
  // Un-highlighting comes before highlighting because the rows may share a sensor: going from
  // Fp1-Cz to Fp2-Cz, Cz is switched off and on again. In the other order it would end up off.
  if (ChnType const* channel = SelectedChannel()) {
    m_shownPos = channel->GetSensorPos();
    m_shownNeg = channel->GetSensorNeg();
    HighlightSensor(m_shownPos, true);
    HighlightSensor(m_shownNeg, true);
  }
  SBDeleteTrace->setEnabled(SelectedChannel() != nullptr);
}

void TMontageForm::SBDeleteTraceClick() {
  ChnType const* selected = SelectedChannel();
  if (!selected) return;
  // The copy keeps its values through the removal, whatever becomes of the pointer.
  ChnType channel(*selected);
  HighlightSensor(channel.GetSensorPos(), false);
  HighlightSensor(channel.GetSensorNeg(), false);
  // Reset along with the highlight, so that the next selection does not try to switch off the
  // sensors of a deleted row.
  m_shownPos = m_shownNeg = nullptr;
  m_Mtg.RemoveChannel(channel);
  UpdateAll();
}

// Sets three things together: the pressed state, bold type and the text colour. A null sensor or
// one without a button is passed over, so callers need not check the sides of a channel.
void TMontageForm::HighlightSensor(SensorType const* sensor, bool on) {
  QToolButton* b = sensor ? GetSensorButton(sensor) : nullptr;
  if (!b) return;
  b->setChecked(on);
  QFont f = b->font();
  f.setBold(on);
  b->setFont(f);
  QPalette palette = b->palette();
  palette.setColor(QPalette::ButtonText,
                   on ? palette.color(QPalette::Highlight) : palette.color(QPalette::WindowText));
  b->setPalette(palette);
}

// Builds m_links anew from the working copy; with the links switched off the list stays empty and
// the head is painted bare. The two style boxes have no effect then and are disabled.
void TMontageForm::DrawLinks() {
  cbStraightLines->setEnabled(cbArrows->isChecked());
  cbBlackLines->setEnabled(cbArrows->isChecked());
  m_links.clear();
  if (cbArrows->isChecked()) {
    // A montage may name sensors that are not in this form's list; those have no button to draw
    // from.
    auto drawable = [this](SensorType const* s) {
      return s && !s->IsVirtual() && s->GetType() == kEEG &&
             std::find(m_pSensors->begin(), m_pSensors->end(), s) != m_pSensors->end();
    };
    // Buttons and picture are both placed in Panel1, so subtracting the picture's position gives
    // the point in the coordinates it paints in. A button 33 wide at (272, 268) gives (272 + 16 -
    // 6, 268 + 13 - 5) = (282, 276).
    auto centre = [this](QToolButton const* b) {
      return QPointF(b->x() + b->width() / 2 - iHead->x(), b->y() + b->height() / 2 - iHead->y());
    };
    for (auto it = m_Mtg.BeginChn(); it != m_Mtg.EndChn(); ++it) {
      SensorType const* pos = it->GetSensorPos();
      SensorType const* neg = it->GetSensorNeg();
      if (!drawable(pos) || !drawable(neg)) continue;
      QToolButton* bPos = GetSensorButton(pos);
      QToolButton* bNeg = GetSensorButton(neg);
      // Only buttons placed on the head have a place to draw from.
      if (!bPos || !bNeg || bPos->parentWidget() != Panel1 || bNeg->parentWidget() != Panel1) continue;
      Link link;
      if (cbBlackLines->isChecked()) {
        link.color = Qt::black;
      } else {
        // Values from 0 to 239 keep the colour off the white ground. New ones are drawn at each
        // rebuild, so a link's colour changes whenever the links are refreshed. The generator
        // starts from its default seed, so a new form repeats the same sequence.
        const int r = static_cast<int>(m_random() % 240);
        const int g = static_cast<int>(m_random() % 240);
        const int b = static_cast<int>(m_random() % 240);
        link.color = QColor(r, g, b);
      }
      const QPointF b = centre(bPos);
      const QPointF a = centre(bNeg);
      link.from = QPointF(std::trunc(b.x()), std::trunc(b.y()));
      link.to = QPointF(std::trunc(a.x()), std::trunc(a.y()));
      if (!cbStraightLines->isChecked()) {
        link.curve = true;
        // The shift is the link's length over 3.3, signed towards the far end, and equal on both
        // axes, so that level and upright links bow too. From (100, 200) to (430, 200) the length
        // is 330 and d is 100: the control points are (200, 300) and (530, 300), and the link sags
        // below the line.
        const double d = std::hypot(link.to.x() - link.from.x(), link.to.y() - link.from.y()) / 3.3;
        const double dx = link.from.x() <= link.to.x() ? d : -d;
        const double dy = link.from.y() <= link.to.y() ? d : -d;
        link.c1 = QPointF(std::trunc(b.x() + dx), std::trunc(b.y() + dy));
        link.c2 = QPointF(std::trunc(a.x() + dx), std::trunc(a.y() + dy));
      }
      m_links.push_back(link);
    }
  }
  // Only asks for a repaint; the picture reads m_links when the paint event arrives.
  iHead->update();
}

// Brings the working copy up to date with the controls that do not write to it as they change. The
// set is emptied first, so unticked sensors leave it, and so does a sensor that has no row in the
// list.
void TMontageForm::StoreToMontage() {
  m_Mtg.ClearAvgSensors();
  for (int i = 0; i < lvCAR->topLevelItemCount(); ++i)
    if (lvCAR->topLevelItem(i)->checkState(0) == Qt::Checked)
      m_Mtg.AddAvgSensor(m_carSensors[static_cast<size_t>(i)]);
  m_Mtg.SetName(LabelMtg->text().toUtf8().constData());
}

void TMontageForm::BitBtnSensClick() {
  // Stored first so that the dialog gets the name and ticks as they stand now. They reach the
  // working copy only; Cancel still leaves the caller's montage as it was.
  StoreToMontage();
  ViewMontageInfo(this, &m_Mtg, false);
}

void TMontageForm::BTOKClick() {
  if (LabelMtg->text().isEmpty()) {
    platform::BoxRequest box;
    box.caption = Msg("Global", "Warning", "Warning").toStdString();
    box.text = Msg("Warning", "NameMissing", "Please give the montage a name.").toStdString();
    box.icon = platform::BoxIcon::Warning;
    MSWindow window(this);
    syscore::ShowBox(box, &window);
  } else if (m_Mtg.GetNumTraces() == 0) {
    // A montage without channels would show no trace: the editor stays open
    // with the name and the choices made so far.
    platform::BoxRequest box;
    box.caption = Msg("Global", "Warning", "Warning").toStdString();
    box.text =
        "The montage \"" + LabelMtg->text().toStdString() +
        "\" has no channel yet, so it would show no trace. Click a sensor, then the sensor it is measured "
        "against, or add a whole set with the buttons; or Cancel.";
    box.icon = platform::BoxIcon::Warning;
    MSWindow window(this);
    syscore::ShowBox(box, &window);
    return;
  } else {
    // The name and ticks must be in the working copy before it is assigned to the caller's
    // montage. That assignment is the only place where the form writes to it.
    StoreToMontage();
    *m_pMtg = m_Mtg;
  }
  accept();
}

void TMontageForm::cbArrowsClick() { DrawLinks(); }

// This and the next two handlers change ticks only. The links do not depend on them, so nothing is
// redrawn.
void TMontageForm::BitBtnSelectAllClick() {
  for (int i = 0; i < lvCAR->topLevelItemCount(); ++i) lvCAR->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TMontageForm::BitBtnUnselectAllClick() {
  for (int i = 0; i < lvCAR->topLevelItemCount(); ++i)
    lvCAR->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

void TMontageForm::BitBtnToggleAllClick() {
  for (int i = 0; i < lvCAR->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvCAR->topLevelItem(i);
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

int MontageEdit(QWidget* parent, MontageType& montage, std::list<SensorType const*> const& sensors,
                int& changed) {
  // The dialog's result is not used: comparing with this copy decides. OK after adding a channel
  // gives changed = 1 and 32755, while OK on an untouched montage counts as unchanged.
  const MontageType before(montage);
  {
    TMontageForm form(parent, sensors, montage);
    form.exec();
  }
  changed = montage == before ? 0 : 1;
  return changed ? 32755 : 32767;
}
