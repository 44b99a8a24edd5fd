#pragma once
// The subject of a recording: six free texts, copied across modules as a value.
// Nothing is validated or converted. The names identify a person: they are
// shown to the user and written into files the user saves, never into the
// development logs or dumps.

#include <string>

class PatientRecord {
 public:
  PatientRecord() = default;
  PatientRecord(PatientRecord const&) = default;
  PatientRecord& operator=(PatientRecord const&) = default;
  ~PatientRecord() = default;
  void Assign(PatientRecord const& other) { *this = other; }

  // Empties all six texts.
  void Clear();

  char const* GetLastName() const { return m_lastName.c_str(); }
  char const* GetFirstName() const { return m_firstName.c_str(); }
  char const* GetFullName() const { return m_fullName.c_str(); }
  char const* GetBirthDate() const { return m_birthDate.c_str(); }
  char const* GetPID() const { return m_pid.c_str(); }
  char const* GetGender() const { return m_gender.c_str(); }

  // Each rebuilds the full name as first name, one blank, last name.
  void SetFirstName(char const* name);
  void SetLastName(char const* name);
  // These set their own text only.
  void SetFullName(char const* name) { m_fullName = name ? name : ""; }
  void SetBirthDate(char const* date) { m_birthDate = date ? date : ""; }
  void SetPID(char const* pid) { m_pid = pid ? pid : ""; }
  void SetGender(char const* gender) { m_gender = gender ? gender : ""; }

 private:
  void RebuildFullName() { m_fullName = m_firstName + " " + m_lastName; }

  std::string m_lastName;
  std::string m_firstName;
  std::string m_fullName;
  std::string m_birthDate;
  std::string m_pid;
  std::string m_gender;
};
