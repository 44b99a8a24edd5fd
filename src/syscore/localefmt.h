#pragma once
#include <string>

// Numbers with a fixed count of decimals and a chosen decimal mark, and
// durations as hours, minutes and seconds. Texts shown to the user take the
// locale's mark ("Loc" forms); texts written to files take the dot ("Eng").
class GenericLocale {
 public:
  GenericLocale() = default;
  virtual ~GenericLocale();

  virtual std::string GetName() const { return {}; }
  virtual std::string GetInfo() const { return {}; }
  virtual std::string GetVersion() const { return {}; }
  virtual char GetDecimalChar() const { return '.'; }
  virtual char GetTimeSep() const { return ':'; }
  // "hh:mm:ss" (at least two digits each, the time separator between) into
  // buffer, at most size - 1 bytes and terminated; returns buffer. wrap24
  // takes the hours modulo 24. A negative duration is written with a leading
  // minus sign.
  virtual char* GetTime(int seconds, char* buffer, int size, bool wrap24) const;

  // The exact value of the double rounded half away from zero to the given
  // decimals (at most 1074), with mark as decimal mark. A negative value that
  // rounds to zero keeps its sign when there are decimals ("-0.00"). Into
  // buffer (at most size - 1 bytes, terminated; returns buffer), or as a text
  // of at most 63 characters.
  char* FloatToStr(char* buffer, int size, double value, unsigned int decimals, char mark) const;
  std::string FloatToStr(double value, unsigned int decimals, char mark) const;
  char* FloatToStrLoc(char* buffer, int size, double value, unsigned int decimals) const;
  std::string FloatToStrLoc(double value, unsigned int decimals) const;
  char* FloatToStrEng(char* buffer, int size, double value, unsigned int decimals) const;
  std::string FloatToStrEng(double value, unsigned int decimals) const;

  // The C library's conversion under the numeric locale the process runs under.
  double StrToFloat(char* text) const;
  // A number the user typed: the locale's decimal mark (or a dot) as the mark,
  // whatever the process's numeric locale.
  double StrLocToFloat(char* text) const;
  // A number written with a dot: each "." of text is replaced, in place, by
  // the locale's mark, and the text is then read as StrLocToFloat does.
  double StrEngToFloat(char* text) const;
};

// The desktop's locale: the decimal mark is the user's (their numeric locale
// as the toolkit reports it), read afresh at every call; the time separator
// stays ":".
class MSWinLocale : public GenericLocale {
 public:
  char GetDecimalChar() const override;
};
