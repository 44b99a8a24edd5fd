#pragma once
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QWidgetAction>
#include <string>

class PModule;
class QFont;
class QStatusBar;

// Gadgets of toolbars and status bars. A gadget is an action: toolbars show it
// as a button (or as its widget), menus as an item; its command identifier
// (widgetextras::CommandId) says what it starts.

// A text field: a label with a border, an alignment and room for a number of
// characters.
class PTextGadget : public QWidgetAction {
 public:
  enum TBorderStyle { None, Plain, Raised, Recessed, Embossed };
  enum TAlign { Left, Center, Right };

  // The font (not owned, may be null) is copied.
  PTextGadget(int id, TBorderStyle border = Recessed, TAlign align = Left, unsigned int numChars = 10,
              const char* text = nullptr, QFont* font = nullptr);
  ~PTextGadget() override;

  int GetId() const;
  void SetText(const char* text);
  std::string GetText() const;
  // The label that shows the text.
  QLabel* Label() const { return m_label; }
  // Puts the label into a status bar (a toolbar takes the gadget itself).
  void AddToStatusBar(QStatusBar* bar, int stretch = 0);

 private:
  QPointer<QLabel> m_label;
};

// A tool button whose picture (glyph) is a bitmap of a message module. The
// classic button colours of the bitmap follow the desktop: light grey (the
// button face) becomes transparent, black the button text, dark grey the
// shadow and white the highlight.
class PButtonGadget : public QAction {
 public:
  enum TType { Command, Exclusive, NonExclusive, SemiExclusive, RepeatCmd };
  enum TState { Up, Down, Indeterminate };

  // Without a module, or a glyph id of 0, the button has no glyph and shows its
  // text. An exclusive button stays down when clicked; when it goes down it
  // releases the other exclusive buttons of its toolbar.
  PButtonGadget(PModule* module, int glyphResId, int commandId, TType type = Command, bool enabled = true,
                TState state = Up, bool sharedGlyph = false);
  ~PButtonGadget() override;

  int GetId() const;
  TType GetButtonType() const { return m_type; }
  TState GetButtonState() const;
  virtual void SetButtonState(TState state);

  // A copy of the glyph the button shows now (null when it has none).
  virtual QImage GetGlyphDib() const;
  // Rebuilds the picture with the desktop's current colours.
  void SysColorChange();

  PModule* GetModule() const { return m_module; }

 protected:
  void RebuildIcon();
  QImage LoadGlyph(int resId) const;

  PModule* m_module;  // not owned
  QImage m_glyph;
  TType m_type;

 private:
  void OnTriggered(bool checked);
  void ReleaseOthers();
};

// A button with one glyph while up and another while down.
class PUpDownButtonGadget : public PButtonGadget {
 public:
  PUpDownButtonGadget(PModule* module, int upGlyphId, int downGlyphId, int commandId,
                      TType type = NonExclusive, bool enabled = true, TState state = Up,
                      bool sharedGlyph = false);
  ~PUpDownButtonGadget() override;

  void SetButtonState(TState state) override;
  QImage GetGlyphDib() const override;
  int GetGlyphResId() const;

 private:
  QImage m_upGlyph;
  QImage m_downGlyph;
  int m_upId;
  int m_downId;
};

// A horizontal slider for a toolbar. It tells its notify window its position
// by a window message (widgetextras::MessageEvent) whose number the owner
// chooses: while the thumb is dragged and when it is dropped with the thumb's
// position; after any other move (keys, page clicks) with the slider's
// position, and then the notify window takes the keyboard focus.
class THSliderGadget : public QSlider {
 public:
  THSliderGadget(QWidget* notifyWindow, int notifyMessage, int width, int height, int minimum, int maximum,
                 int position);
  ~THSliderGadget() override;

  QWidget* GetNotifyWindow() const { return m_notify; }
  int GetNotifyMessage() const { return m_message; }

 private:
  void Notify(int position, bool passFocus);

  QPointer<QWidget> m_notify;
  int m_message;
};
