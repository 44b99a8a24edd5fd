/*
 * Pairs each tool program's name with a function that builds its main form, so that a test can
 * loop over the tools without knowing their classes. No form exists until a pair's function is
 * called, and each call makes a new parentless widget that the caller must delete. The overload
 * taking names filters the full table by program name.
 */
#pragma once
// The main form of every tool program, made as the program makes it at start.
#include <QWidget>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/averagedump/exporterpform.h"
#include "tools/batchtranscoder/multiconverter.h"
#include "tools/channeljoiner/mergerform.h"
#include "tools/codebookmaker/codebookform.h"
#include "tools/componentsplitter/exporticaform.h"
#include "tools/concatenator/appenderform.h"
#include "tools/epochaverager/erpcreatorform.h"
#include "tools/glyphsetmaker/alphabetgenform.h"
#include "tools/matrixforge/mainformconfusionmatrix.h"
#include "tools/patterncleaner/cleanerform.h"
#include "tools/permutationsearch/permutationsearchform.h"
#include "tools/qexinspector/inspectorform.h"
#include "tools/ratebench/mainformmetrics.h"
#include "tools/shufflesearch/shufflesearchform.h"
#include "tools/spellerpad/spellerpadform.h"
#include "tools/spellerreplay/replayform.h"
#include "tools/targetttest/ttestform.h"
#include "tools/transcodewizard/fileconverter.h"
#include "tools/typingpad/typingpadform.h"

namespace formsfit {

using FormMaker = std::pair<char const*, std::function<QWidget*()>>;

// Every tool, by its program's name.
inline std::vector<FormMaker> ToolMainForms() {
  // Some class names repeat across tools, so the namespaces matter: codebookmaker::TForm1 and the
  // plain TForm1 of PatternCleaner are different forms. Each lambda's pointer converts to
  // QWidget*, whose virtual destructor lets callers delete any form through the base.
  return {
      {"AverageDump", [] { return new TFormExportErpForML; }},
      {"BatchTranscoder", [] { return new TMultiConverterForm; }},
      {"ChannelJoiner", [] { return new TFileMergerForm; }},
      {"CodebookMaker", [] { return new codebookmaker::TForm1; }},
      {"ComponentSplitter", [] { return new TExportICAForm; }},
      {"Concatenator", [] { return new TFileAppenderForm; }},
      {"EpochAverager", [] { return new TErpCreatorForm; }},
      {"GlyphSetMaker", [] { return new TFormAlphabetGen; }},
      {"MatrixForge", [] { return new TMainFormConfusionMatrix; }},
      {"PatternCleaner", [] { return new TForm1; }},
      {"PermutationSearch", [] { return new permutationsearch::TOptimizerMainForm; }},
      {"QexInspector", [] { return new TQexInspectorForm; }},
      {"RateBench", [] { return new TFormMetrics; }},
      {"ShuffleSearch", [] { return new shufflesearch::TOptimizerMainForm; }},
      {"SpellerPad", [] { return new spellerpad::TMainForm; }},
      {"SpellerReplay", [] { return new spellerreplay::TMainForm; }},
      {"TargetTTest", [] { return new TTargetTTestForm; }},
      {"TranscodeWizard", [] { return new TFileConverterForm; }},
      {"TypingPad", [] { return new typingpad::TMainForm; }},
  };
}

// The tools of `names` only, in the same order.
inline std::vector<FormMaker> ToolMainForms(std::initializer_list<std::string_view> names) {
  // A name that matches no tool is dropped silently, and a name given twice still yields one
  // entry.
  std::vector<FormMaker> chosen;
  // The call without arguments picks the overload above, so this does not recurse. Names compare
  // as string_view, by their characters and not by pointer.
  for (FormMaker const& form : ToolMainForms())
    if (std::find(names.begin(), names.end(), std::string_view(form.first)) != names.end()) chosen.push_back(form);
  // Order comes from the table: {"TypingPad", "RateBench"} returns RateBench first.
  return chosen;
}

}  // namespace formsfit
