#pragma once
// The "Trace Settings" dialog: one row a channel of a montage with its type,
// sensitivity, polarity, display status and rectification, and four combo
// boxes that set these for every chosen row at once (the selected rows and the
// focused one). It works on a copy of the montage, written back at OK; a
// montage left with every channel hidden then shows its first channel.

#include <QString>
#include <array>
#include <string>
#include <vector>

#include "tracecore/recording/montage.h"
#include "widgets/widgetextras/pdialog.h"

class QCheckBox;
class QComboBox;
class QTreeWidget;

class ChnInfoDlg : public PDialog {
 public:
  static constexpr int kTemplateId = 1486;
  // Control identifiers.
  static constexpr int IDC_LIST = 101;
  static constexpr int IDC_SENS = 201;
  static constexpr int IDC_POLARITY = 202;
  static constexpr int IDC_DISPLAY = 203;
  static constexpr int IDC_RECTIFY = 204;
  static constexpr int IDC_EEG = 108;
  static constexpr int IDC_POLYGRAPHIC = 109;
  static constexpr int IDC_OTHERS = 111;
  static constexpr int IDC_OPTIONS_GROUP = 400;
  static constexpr int IDC_GROUPS_GROUP = 401;
  static constexpr int IDC_SENS_LABEL = 501;
  static constexpr int IDC_POLARITY_LABEL = 502;
  static constexpr int IDC_DISPLAY_LABEL = 503;
  static constexpr int IDC_RECTIFY_LABEL = 504;
  // The sensitivity step a new dialog shows ("20 µV/mm").
  static constexpr int kInitialSens = 20;

  // The montage stays the caller's (may be null: an empty list); rectify
  // enables the rectification combo.
  ChnInfoDlg(QWidget* parent, MontageType* montage, bool rectify);
  ~ChnInfoDlg() override;

  void SetupWindow() override;
  void done(int result) override;

  // What the controls do; public so that a host or a test can drive them.
  // Sets the combo's setting (by its identifier) on the chosen rows.
  void ApplyCombo(int comboId);
  // Shows in each combo the value the chosen rows share; a combo keeps its
  // entry when they differ.
  void ShowCommonSettings();
  // Selects the rows of the ticked channel groups.
  void SelectGroups();
  // The text of a row's column 1 to 5 (empty for any other column).
  QString RowText(int row, int column) const;

  QTreeWidget* List() const { return m_list; }
  QComboBox* Combo(int id) const;
  QCheckBox* GroupBox(int id) const;
  MontageType const& WorkingCopy() const { return m_Mtg; }

 private:
  std::string Msg(char const* section, char const* key) const;
  void RefreshRows();

  QTreeWidget* m_list;
  QComboBox* m_sens;
  QComboBox* m_polarity;
  QComboBox* m_display;
  QComboBox* m_rectify;
  QCheckBox* m_eeg;
  QCheckBox* m_poly;
  QCheckBox* m_others;
  std::array<std::string, 6> m_titles;
  bool m_busy = false;
  bool m_rectifyOption;
  MontageType* m_pMtg;  // not owned
  MontageType m_Mtg;
};

// Runs the dialog modally on the montage: 1 after OK, 2 after Cancel.
int ViewMontageInfo(QWidget* parent, MontageType* montage, bool rectify);
