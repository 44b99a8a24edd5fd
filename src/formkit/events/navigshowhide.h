#pragma once
// How the recording viewer's navigator draws the events of one type
// (DrawAttr), and the dialog in which the user chooses it for every event
// type of a recording: shown or hidden, where its marks start and stop
// vertically (per cent of the bar), and their colour. The dialog edits a copy
// and gives it back only on OK.

#include <QDialog>
#include <QPen>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class XEventType;

struct DrawAttr {
  // A Windows colour value: red in the low byte, then green, then blue.
  std::uint32_t Color = 255;
  std::int32_t StartYPerc = 50;
  std::int32_t StopYPerc = 120;
  bool ShowBar = true;
  bool ShowTip = true;
  bool ShowTrax = true;
  // Made by the first drawing in Color; never copied, so a changed colour
  // gets a new pen.
  std::unique_ptr<QPen> Pen;

  DrawAttr() = default;
  DrawAttr(std::uint32_t color, std::int32_t start, std::int32_t stop)
      : Color(color), StartYPerc(start), StopYPerc(stop) {}
  DrawAttr(DrawAttr const& other) { *this = other; }
  DrawAttr& operator=(DrawAttr const& other);
  ~DrawAttr();
  // The six values, not the pen.
  bool SameValues(DrawAttr const& other) const;
  // The pen of Color, made when missing.
  QPen const& GetPen();
};

using DrawAttrMap = std::map<XEventType const*, DrawAttr>;

// The class label of a type ("Spot", "State", "Unknown"), also before the
// recording's label table is filled.
std::string EventClassLabel(XEventType const* type);

class TNavigShowHideForm : public QDialog {
 public:
  enum Column { ColName, ColType, ColState, ColStart, ColStop, ColColor };

  TNavigShowHideForm(QWidget* parent, DrawAttrMap* table);
  ~TNavigShowHideForm() override;

  void FillList();
  // Handlers, named after their controls.
  void lvEvTypesSelectItem();
  void cbDisplayClick();
  void leStartPosChange();
  void leStopPosChange();
  void CBSpotClick() { ApplyFilter(); }
  void CBStateClick() { ApplyFilter(); }
  void BitBtnColorClick();
  // The colour chosen for the selected rows.
  void ApplyColor(std::uint32_t color);
  void ButOK();

  DrawAttrMap const& WorkingCopy() const { return m_copy; }
  QTreeWidget* lvEvTypes = nullptr;
  QCheckBox* cbDisplay = nullptr;
  QLineEdit* leStartPos = nullptr;
  QSpinBox* udStartPos = nullptr;
  QLineEdit* leStopPos = nullptr;
  QSpinBox* udStopPos = nullptr;
  QLabel* imColor = nullptr;
  QPushButton* BitBtnColor = nullptr;
  QCheckBox* CBSpot = nullptr;
  QCheckBox* CBState = nullptr;
  QCheckBox* CBOthers = nullptr;
  // The colour of the selection; kNoColor when the rows differ.
  std::uint32_t GetShownColor() const { return m_shownColor; }
  static constexpr std::uint32_t kNoColor = 0x1FFFFFFF;

 private:
  void ApplyFilter();
  void PosChange(bool start);
  void PaintColorCells();
  void ShowColor(std::uint32_t color);
  std::vector<XEventType const*> SelectedTypes() const;

  DrawAttrMap* m_table;  // the caller's, not owned
  DrawAttrMap m_copy;
  // The selected rows' positions as they were when the selection was made:
  // what a row goes back to while its edit holds no position.
  std::map<XEventType const*, std::pair<std::int32_t, std::int32_t>> m_selectedPos;
  std::uint32_t m_shownColor = kNoColor;
  bool m_busy = false;
};
