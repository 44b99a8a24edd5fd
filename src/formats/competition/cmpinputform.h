#pragma once
// The BCI-competition input form: how many sensors the signal file
// interleaves, their names and types, the sampling rate, and the stimulus
// code and type files, whose tables become "CodeNN" and "TypeNN" state events.

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class CMPFileInfoType;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace cmp {
std::vector<std::string_view> Tokens(std::string_view line);
bool IsBlank(std::string_view line);
}  // namespace cmp

class TCMPInputForm : public QDialog {
 public:
  using Table = std::vector<std::vector<int32_t>>;

  explicit TCMPInputForm(CMPFileInfoType* recording, QWidget* parent = nullptr);

  // The published handlers.
  void ebSensorsChange();
  void ButtonCodesClick();
  void ButtonTypesClick();
  // Applies the form to the recording (page size, rate, sensors, events).
  void BitBtnOkClick();

  // A stimulus file's table: its non-empty lines, each as many integers as
  // the first has (missing ones 0). False, with `problem` in words, when the
  // file cannot be read, is a binary file or holds a value that is not a number.
  static bool ReadTable(std::string const& path, Table& out, std::string* problem = nullptr);
  void SetCodeTable(Table t) { m_codes = std::move(t); }
  void SetTypeTable(Table t) { m_types = std::move(t); }
  int PageSize() const { return m_pageSize; }

  QSpinBox* udSensors = nullptr;
  QLineEdit* ebSensors = nullptr;
  QLineEdit* ebPageSamples = nullptr;
  QTableWidget* sgHeader = nullptr;
  QSpinBox* udSR = nullptr;
  QPushButton* ButtonCodes = nullptr;
  QPushButton* ButtonTypes = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* BitBtn2 = nullptr;

 private:
  // Asks for a stimulus file in the dialog of that name and reads it into the
  // table; a file refused is said, and the table stays as it was.
  void LoadTable(Table& table, char const* name, char const* title);
  void MakeEvents(Table const& table, char const* pattern);

  CMPFileInfoType* m_recording;
  std::string m_fileName, m_firstLine;
  int m_pageSize = 0;
  Table m_codes, m_types;
};
