#pragma once
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/vxengine/symbols.h"

namespace Vx {

// An ordered alphabet that owns its symbols. Files (".abl" logical, ".abs"
// semantic) are XML: <alphabet kind="logical|semantic" name=".." type="char|string">
// with one <symbol text=".."/> a symbol (semantic ones carry prob=".."), and for
// a logical alphabet an optional <special text=".."/> for the abstention.
class VxAlphabet {
 public:
  using Symbols = std::vector<std::unique_ptr<VxSymbol>>;

  explicit VxAlphabet(std::string name);
  virtual ~VxAlphabet();
  VxAlphabet(const VxAlphabet&) = delete;
  VxAlphabet& operator=(const VxAlphabet&) = delete;

  // A new empty symbol of the alphabet's kind, or null without a creator.
  virtual VxSymbol* NewSymbol() const = 0;
  // The symbol at position 0 .. size - 1, or null.
  virtual VxSymbol* GetSymbol(int index) const;
  // The symbol with this text, or null; exact=false also compares case-blind.
  virtual VxSymbol* FindSymbol(const std::string& text, bool exact) const;
  // Writes the alphabet file; false when it cannot be written (the old file stays).
  virtual bool Write(const char* path) const;
  virtual std::string GetSymbolType() const = 0;
  // Fills an <alphabet> node as the file holds it.
  void WriteNode(pugi::xml_node& root) const;

  std::size_t size() const { return m_symbols.size(); }
  const std::string& GetName() const { return m_name; }
  void SetName(const std::string& n) { m_name = n; }
  // Index of the symbol (by identity, else by text), -1 when absent.
  int IndexOf(const VxSymbol* s) const;
  int GetIndex(const VxSymbol* s) const { return IndexOf(s); }
  // Takes the symbol over; false (and deletes it) for null or a duplicate text.
  virtual bool AddSymbol(VxSymbol* s);
  void ClearSymbolsList();
  // Reorders the symbols into the next permutation by text; false, and back to
  // ascending order, after the last.
  virtual bool NextPermutation();
  Symbols::const_iterator begin() const { return m_symbols.begin(); }
  Symbols::const_iterator end() const { return m_symbols.end(); }

 protected:
  virtual void WriteExtra(pugi::xml_node& node) const;
  Symbols m_symbols;
  std::string m_name;
};

class VxLogicalAlphabet : public VxAlphabet {
 public:
  // Takes the special (abstention) symbol and the creator over; either may be null.
  VxLogicalAlphabet(const std::string& name, VxLogicalSymbol* special, VxLogicalSymbolCreator* creator);
  ~VxLogicalAlphabet() override;
  VxSymbol* NewSymbol() const override;
  std::string GetSymbolType() const override;
  VxLogicalSymbol* GetSpecialSymbol() const { return m_special.get(); }
  bool AddSymbol(VxSymbol* s) override;
  std::unique_ptr<VxLogicalAlphabet> Copy() const;

 protected:
  void WriteExtra(pugi::xml_node& node) const override;

 private:
  std::unique_ptr<VxLogicalSymbol> m_special;
  std::unique_ptr<VxLogicalSymbolCreator> m_creator;
};

class VxSemanticAlphabet : public VxAlphabet {
 public:
  VxSemanticAlphabet(const std::string& name, VxSemanticSymbolCreator* creator);
  ~VxSemanticAlphabet() override;
  VxSymbol* NewSymbol() const override;
  std::string GetSymbolType() const override;
  bool AddSymbol(VxSymbol* s) override;

  // Probabilities keyed by the symbol's text.
  std::map<std::string, double> GetSymbolsProb() const;
  // Accepted when every key is a symbol of the alphabet, every value is in
  // [0, 1] and they sum to 1 within 1e-6; symbols not named get 0.
  bool SetSymbolsProb(const std::map<std::string, double>& probs);
  double GetProb(const VxSymbol* s) const;
  bool NextPermutation() override;
  std::unique_ptr<VxSemanticAlphabet> Copy() const;

 protected:
  void WriteExtra(pugi::xml_node& node) const override;

 private:
  std::unique_ptr<VxSemanticSymbolCreator> m_creator;
  std::vector<double> m_probs;  // one a symbol, in alphabet order
};

// A new alphabet read from the file, or null when the file is missing or corrupt.
std::unique_ptr<VxLogicalAlphabet> CreateLogicalAlphabetFromFile(const char* path);
std::unique_ptr<VxSemanticAlphabet> CreateSemanticAlphabetFromFile(const char* path);
// The same from file text in memory, or from an <alphabet> node inside another file.
std::unique_ptr<VxLogicalAlphabet> ParseLogicalAlphabet(const std::string& text);
std::unique_ptr<VxSemanticAlphabet> ParseSemanticAlphabet(const std::string& text);
std::unique_ptr<VxLogicalAlphabet> LogicalAlphabetFromNode(const pugi::xml_node& root);
std::unique_ptr<VxSemanticAlphabet> SemanticAlphabetFromNode(const pugi::xml_node& root);

}  // namespace Vx
