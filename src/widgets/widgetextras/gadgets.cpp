/*
 * Builds toolbar and status bar items as Qt actions and derives button icons from bitmap glyphs in
 * the desktop's colours. A button loads its glyph in its constructor and keeps it unaltered;
 * RebuildIcon recolours a copy obtained through the virtual GetGlyphDib, so a new state or palette
 * just needs another RebuildIcon. The check state of the QAction is the button state, and
 * exclusive buttons find each other through the toolbars they sit in. Text fields keep their
 * sizing wishes as label properties that SetText reads back. The slider reports user moves to its
 * notify window by message.
 */
#include "widgets/widgetextras/gadgets.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/glyphlessbuttons.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

// The classic button colours of toolbar bitmaps, mapped to the desktop's.
QImage MapUIColors(const QImage& glyph) {
  if (glyph.isNull()) return glyph;
  // The loop below reads and writes whole 32-bit pixels, so glyphs of other depths are converted
  // first.
  QImage out = glyph.convertToFormat(QImage::Format_ARGB32);
  const QPalette palette = QApplication::palette();
  const QRgb text = palette.color(QPalette::ButtonText).rgb();
  const QRgb shadow = palette.color(QPalette::Dark).rgb();
  const QRgb light = palette.color(QPalette::Light).rgb();
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // Only fully opaque pixels are compared, and the match is exact: 0xC0C0C0 turns transparent,
      // while 0xC1C0C0 keeps its colour.
      if (qAlpha(line[x]) != 255) continue;
      switch (line[x] & 0xFFFFFF) {
        case 0xC0C0C0:
          line[x] = 0;
          break;
        case 0x000000:
          line[x] = text;
          break;
        case 0x808080:
          line[x] = shadow;
          break;
        case 0xFFFFFF:
          line[x] = light;
          break;
        default:
          break;
      }
    }
  }
  return out;
}

}  // namespace

// --- PTextGadget ---------------------------------------------------------------------

namespace {
// What a caption asked for: its width in characters, and whether it keeps its
// whole text.
constexpr char kCharsProperty[] = "qexChars";
constexpr char kWholeTextProperty[] = "qexWholeText";
}  // namespace

PTextGadget::PTextGadget(int id, TBorderStyle border, TAlign align, unsigned int numChars, const char* text,
                         QFont* font)
    : QWidgetAction(nullptr), m_label(new QLabel) {
  // The label carries the same identifier as its object name, in decimal.
  widgetextras::SetCommandId(this, id);
  m_label->setObjectName(QString::number(id));
  m_label->setTextFormat(Qt::PlainText);
  if (font) m_label->setFont(*font);
  switch (border) {
    case None:
      m_label->setFrameStyle(QFrame::NoFrame);
      break;
    case Plain:
      m_label->setFrameStyle(QFrame::Box | QFrame::Plain);
      break;
    case Raised:
      m_label->setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
    case Recessed:
      m_label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
    case Embossed:
      m_label->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
      break;
  }
  m_label->setAlignment((align == Left     ? Qt::AlignLeft
                         : align == Center ? Qt::AlignHCenter
                                           : Qt::AlignRight) |
                        Qt::AlignVCenter);
  // The metrics are taken after the font is set, so the width fits the font the label really uses.
  const QFontMetrics metrics(m_label->font());
  // A caption (no border, as on toolbars) keeps its whole text; a framed
  // status field keeps the width asked for.
  m_label->setProperty(kCharsProperty, numChars);
  // Both properties must be set before SetText runs below, because it reads them to choose the
  // minimum width.
  m_label->setProperty(kWholeTextProperty, border == None);
  // The 4 covers the two side margins of 2 set below. With an average character of 7 pixels, 10
  // characters and a frame of 1, the minimum is 70 + 2 + 4 = 76.
  m_label->setMinimumWidth(metrics.averageCharWidth() * static_cast<int>(numChars) +
                           2 * m_label->frameWidth() + 4);
  m_label->setContentsMargins(2, 0, 2, 0);
  SetText(text);
  // The action takes ownership of the label here.
  setDefaultWidget(m_label);
}

PTextGadget::~PTextGadget() = default;

int PTextGadget::GetId() const { return widgetextras::CommandId(this); }

// Null text counts as empty. The action's own text is set even when the label is gone, since a
// status bar may have destroyed it.
void PTextGadget::SetText(const char* text) {
  const QString value = QString::fromUtf8(text ? text : "");
  setText(value);
  if (!m_label) return;
  m_label->setText(value);
  if (!m_label->property(kWholeTextProperty).toBool()) return;
  // A crowded toolbar squeezes its widgets to their least width: a label is
  // never squeezed past its text, in the font the desktop's scale gives it.
  const QFontMetrics metrics(m_label->font());
  const int frame = 2 * m_label->frameWidth() + 4;
  // The wider of the two wishes wins: 10 characters of 7 pixels ask for 70, but a text 95 wide
  // raises that to 95 before the frame is added. A later shorter text lets the minimum shrink
  // again.
  m_label->setMinimumWidth(std::max(metrics.averageCharWidth() * m_label->property(kCharsProperty).toInt(),
                                    metrics.horizontalAdvance(value)) +
                           frame);
}

void PTextGadget::AddToStatusBar(QStatusBar* bar, int stretch) {
  if (!bar || !m_label) return;
  bar->addWidget(m_label, stretch);
  // The action hid its widget when it took it; in the bar it shows.
  m_label->show();
}

std::string PTextGadget::GetText() const { return m_label ? m_label->text().toStdString() : std::string(); }

// --- PButtonGadget -----------------------------------------------------------------

PButtonGadget::PButtonGadget(PModule* module, int glyphResId, int commandId, TType type, bool enabled,
                             TState state, bool /*sharedGlyph*/)
    : QAction(nullptr), m_module(module), m_type(type) {
  widgetextras::SetCommandId(this, commandId);
  // This has to come before SetButtonState, which ignores buttons that are not checkable.
  setCheckable(type == Exclusive || type == NonExclusive || type == SemiExclusive);
  setEnabled(enabled);
  setAutoRepeat(type == RepeatCmd);
  if (glyphResId) m_glyph = LoadGlyph(glyphResId);
  // No toolbar holds the button yet, so an exclusive button created Down releases no other one
  // here.
  PButtonGadget::SetButtonState(state);
  // Inside this constructor the virtual GetGlyphDib resolves to the base version; a derived class
  // with glyphs of its own must rebuild the icon again.
  RebuildIcon();
  connect(this, &QAction::triggered, this, [this](bool checked) { OnTriggered(checked); });
}

PButtonGadget::~PButtonGadget() = default;

void NameGlyphlessButtons(std::map<int, std::unique_ptr<QAction>> const& gadgets,
                          std::map<int, char const*> const& texts) {
  for (auto const& entry : gadgets) {
    auto* button = dynamic_cast<PButtonGadget*>(entry.second.get());
    // Actions of other classes are skipped. The glyph tested is the one for the current state, so
    // a two-glyph button is judged by the picture it shows now.
    if (!button || !button->GetGlyphDib().isNull()) continue;
    auto text = texts.find(button->GetId());
    if (text != texts.end()) button->setText(text->second);
  }
}

QImage PButtonGadget::LoadGlyph(int resId) const { return m_module ? m_module->LoadBitmap(resId) : QImage(); }

int PButtonGadget::GetId() const { return widgetextras::CommandId(this); }

// Indeterminate is not stored: a button set to it is checked and reads back as Down.
PButtonGadget::TState PButtonGadget::GetButtonState() const { return isChecked() ? Down : Up; }

void PButtonGadget::SetButtonState(TState state) {
  if (!isCheckable()) return;
  setChecked(state != Up);
  // Indeterminate checks the button too, but leaves the other exclusive buttons as they are.
  if (state == Down) ReleaseOthers();
}

void PButtonGadget::ReleaseOthers() {
  if (m_type != Exclusive) return;
  // The search covers each toolbar that holds this action, from end to end; separators do not
  // divide it into groups.
  for (QObject* owner : associatedObjects()) {
    auto* bar = dynamic_cast<QToolBar*>(owner);
    if (!bar) continue;
    for (QAction* action : bar->actions()) {
      auto* other = dynamic_cast<PButtonGadget*>(action);
      // Unchecking by setChecked emits toggled but not triggered, so the other button's
      // OnTriggered does not run and press itself down again.
      if (other && other != this && other->GetButtonType() == Exclusive && other->isChecked())
        other->setChecked(false);
    }
  }
}

QImage PButtonGadget::GetGlyphDib() const { return m_glyph.copy(); }

void PButtonGadget::SysColorChange() { RebuildIcon(); }

void PButtonGadget::RebuildIcon() {
  // The mapping starts from the stored glyph, not from the last icon, so repeated colour changes
  // do not build on each other.
  const QImage glyph = MapUIColors(GetGlyphDib());
  setIcon(glyph.isNull() ? QIcon() : QIcon(QPixmap::fromImage(glyph)));
}

void PButtonGadget::OnTriggered(bool checked) {
  // Qt has already flipped the check state when triggered arrives, so a click on a button that was
  // down comes in with checked false.
  if (m_type != Exclusive) return;
  // An exclusive button is released only by another one.
  if (!checked) setChecked(true);
  ReleaseOthers();
}

// --- PUpDownButtonGadget ---------------------------------------------------------------

PUpDownButtonGadget::PUpDownButtonGadget(PModule* module, int upGlyphId, int downGlyphId, int commandId,
                                         TType type, bool enabled, TState state, bool sharedGlyph)
    : PButtonGadget(module, 0, commandId, type, enabled, state, sharedGlyph),
      m_upId(upGlyphId),
      m_downId(downGlyphId) {
  // The base constructor got glyph id 0 and made an empty icon; the glyphs are loaded here and the
  // icon is built at the end.
  if (upGlyphId) m_upGlyph = LoadGlyph(upGlyphId);
  if (downGlyphId) m_downGlyph = LoadGlyph(downGlyphId);
  m_glyph = m_upGlyph;
  // The toggled signal also covers clicks and a release by another exclusive button, neither of
  // which goes through SetButtonState.
  connect(this, &QAction::toggled, this, [this](bool) { RebuildIcon(); });
  RebuildIcon();
}

PUpDownButtonGadget::~PUpDownButtonGadget() = default;

void PUpDownButtonGadget::SetButtonState(TState state) {
  PButtonGadget::SetButtonState(state);
  RebuildIcon();
}

QImage PUpDownButtonGadget::GetGlyphDib() const {
  // A state without a loaded glyph gives a null image, and the button then has no icon in that
  // state.
  return (GetButtonState() != Up ? m_downGlyph : m_upGlyph).copy();
}

int PUpDownButtonGadget::GetGlyphResId() const { return GetButtonState() != Up ? m_downId : m_upId; }

// --- THSliderGadget ----------------------------------------------------------------

THSliderGadget::THSliderGadget(QWidget* notifyWindow, int notifyMessage, int width, int height, int minimum,
                               int maximum, int position)
    : QSlider(Qt::Horizontal), m_notify(notifyWindow), m_message(notifyMessage) {
  setObjectName(QString::number(notifyMessage));
  setFixedSize(width, height);
  setRange(minimum, maximum);
  // Range and position are set before the signals are connected, so setup sends no message.
  setValue(position);
  connect(this, &QAbstractSlider::sliderMoved, this, [this](int pos) { Notify(pos, false); });
  connect(this, &QAbstractSlider::sliderReleased, this, [this] { Notify(sliderPosition(), false); });
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
    // Dragging triggers SliderMove as well, but is reported by sliderMoved; passing it on here
    // would send the position twice and take the focus in mid-drag.
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;
    // At this moment sliderPosition() has already moved while value() still holds the old value.
    Notify(sliderPosition(), true);
  });
}

THSliderGadget::~THSliderGadget() = default;

void THSliderGadget::Notify(int position, bool passFocus) {
  if (!m_notify) return;
  widgetextras::SendWindowMessage(m_notify, static_cast<unsigned int>(m_message),
                                  static_cast<quintptr>(position), 0);
  // The window is tested again because handling the message may have destroyed it. Focus moves
  // only if the slider holds it.
  if (passFocus && m_notify && hasFocus()) m_notify->setFocus();
}
