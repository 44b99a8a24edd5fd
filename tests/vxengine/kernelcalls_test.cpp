// What the speller, classifier and recording programs call of the kernel
// beyond its files and figures: an encoder made empty, copied and given its
// alphabets; abstention and end-of-sequence symbols; cleaning that keeps
// abstentions; decoding of part of a code; permutation positions; the live
// speller's step results and look-ahead; corrector-aware and a-posteriori
// costs; symbol creators; classification results and data-set names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/vxengine/classifier.h"
#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/corrector.h"
#include "platform/vxengine/encoder.h"
#include "platform/vxengine/metrics.h"

namespace {

namespace fs = std::filesystem;
using Seq = Vx::LogicalSequence;
using Sem = std::vector<const Vx::VxSemanticSymbol*>;

// An encoder made the way the recording readers and the classifier forms make
// one: empty alphabets from the creators, then filled in place.
// Logical 0 1 U (U undo), semantic a b c; a = 0, b = 1 0, c = 1 1.
std::unique_ptr<Vx::TEncoder> Speller() {
  Vx::TLogicalSymbol<char> abstention('?');
  auto e = std::make_unique<Vx::TEncoder>("Speller", &abstention, new Vx::TLogicalSymbol<char>('#'),
                                          new Vx::TLogicalSymbolCreator<char>(),
                                          new Vx::TSemanticSymbolCreator<char>());
  for (char c : {'0', '1', 'U'}) e->GetLSA()->AddSymbol(new Vx::TLogicalSymbol<char>(c));
  for (char c : {'a', 'b', 'c'}) e->GetSSA()->AddSymbol(new Vx::TSemanticSymbol<char>(c));
  e->SetLSA(e->GetLSA());  // handed back after the change
  e->SetUndo(e->GetLSA()->GetSymbol(2));
  auto l = [&](int i) { return static_cast<const Vx::VxLogicalSymbol*>(e->GetLSA()->GetSymbol(i)); };
  auto s = [&](int i) { return static_cast<const Vx::VxSemanticSymbol*>(e->GetSSA()->GetSymbol(i)); };
  Vx::SymbolCodingMap m{{s(0), {l(0)}}, {s(1), {l(1), l(0)}}, {s(2), {l(1), l(1)}}};
  EXPECT_TRUE(e->SetSymbolCodingMap("Huffman", m));
  return e;
}

const Vx::VxLogicalSymbol* L(const Vx::TEncoder& e, const char* t) {
  return static_cast<const Vx::VxLogicalSymbol*>(e.GetLSA()->FindSymbol(t, true));
}
const Vx::VxSemanticSymbol* S(const Vx::TEncoder& e, const char* t) {
  return static_cast<const Vx::VxSemanticSymbol*>(e.GetSSA()->FindSymbol(t, true));
}

}  // namespace

TEST(KernelCalls, EmptyEncoderCopiesAndItsMarks) {
  Vx::TEncoder empty("Encoder", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(empty.GetName(), "Encoder");
  EXPECT_EQ(empty.GetLSA(), nullptr);
  EXPECT_FALSE(empty.CanEncode());
  EXPECT_FALSE(empty.CanDecode());
  EXPECT_EQ(empty.GetAbstentionSymbol(), nullptr);

  auto e = Speller();
  EXPECT_EQ(e->GetAlgo(), "Huffman");
  EXPECT_TRUE(e->CanEncode());
  EXPECT_EQ(e->GetUndoIndex(), 2);
  ASSERT_NE(e->GetAbstentionSymbol(), nullptr);
  EXPECT_EQ(e->GetAbstentionSymbol()->GetText(), "?");
  EXPECT_EQ(e->GetEOSS()->GetText(), "#");
  EXPECT_EQ(e->GetLSA()->GetSpecialSymbol()->GetText(), "?");

  // A copy owns its own alphabets; assigning replaces everything.
  Vx::TEncoder copy(*e);
  e->GetLSA()->ClearSymbolsList();
  e->SetLSA(e->GetLSA());
  EXPECT_FALSE(e->CanEncode());  // the coding went with the symbols
  EXPECT_TRUE(e->EncodeOne(S(*e, "a"), false).empty());
  EXPECT_TRUE(copy.CanEncode());
  EXPECT_EQ(copy.EncodeOne(S(copy, "b"), false), (Seq{L(copy, "1"), L(copy, "0")}));
  empty = copy;
  EXPECT_EQ(empty.GetName(), "Speller");
  EXPECT_EQ(empty.GetUndoSymbol()->GetText(), "U");
  EXPECT_NE(empty.GetLSA(), copy.GetLSA());

  // The marks survive the encoder file (semantic symbols without probabilities too).
  const fs::path dir = fs::temp_directory_path() / ("vxcalls_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "s.enc").string();
  ASSERT_TRUE(copy.Write(path.c_str()));
  Vx::TEncoder back("P300");
  ASSERT_EQ(back.Read(path.c_str()), 0);
  EXPECT_EQ(back.GetAbstentionSymbol()->GetText(), "?");
  EXPECT_EQ(back.GetEOSS()->GetText(), "#");
  EXPECT_EQ(back.GetSSA()->size(), 3u);
  // A recording header's "Encoder" node, named by "Name".
  pugi::xml_document header;
  pugi::xml_node node = header.append_child("Encoder");
  copy.WriteXML(node);
  node.remove_attribute("name");
  node.append_attribute("Name") = "FromHeader";
  Vx::TEncoder fromHeader("P300");
  ASSERT_EQ(fromHeader.ReadXML(node), 0);
  EXPECT_EQ(fromHeader.GetName(), "FromHeader");
  EXPECT_TRUE(fromHeader.CanEncode());
  std::ofstream(path, std::ios::trunc) << "<encoder eos='##'><alphabet kind='logical' type='char' name='L'>"
                                          "<symbol text='0'/></alphabet></encoder>";
  EXPECT_EQ(back.Read(path.c_str()), -2);  // "##" is no char
  fs::remove_all(dir);
}

TEST(KernelCalls, CleaningDecodingAndPermutationPositions) {
  auto e = Speller();
  const auto* zero = L(*e, "0");
  const auto* one = L(*e, "1");
  const auto* undo = L(*e, "U");
  const auto* abst = e->GetAbstentionSymbol();
  // 1, abstention, 1, undo (takes back the second 1 past nothing), 0.
  const Seq raw{one, abst, one, undo, zero};
  EXPECT_EQ(e->CleanSequence(raw), (Seq{one, zero}));
  EXPECT_EQ(e->CleanSequence(raw.begin(), raw.end(), false), (Seq{one, nullptr, zero}));
  // Undo after an abstention takes back the selection before the abstention.
  EXPECT_EQ(e->CleanSequence(Seq{one, abst, undo}, false), (Seq{nullptr}));

  Sem out;
  const Seq typed{one, zero, nullptr, e->GetEOSS(), zero};
  ASSERT_TRUE(e->Decode(typed.begin(), typed.end(), out));
  EXPECT_EQ(out, (Sem{S(*e, "b"), S(*e, "a")}));
  // Corrections are applied before decoding: 1 1 U ? 0 1 0 reads 1 0 1 0.
  const Seq corrected{one, one, undo, abst, zero, one, zero};
  ASSERT_TRUE(e->Decode(corrected.begin(), corrected.end(), out));
  EXPECT_EQ(out, (Sem{S(*e, "b"), S(*e, "b")}));
  const Vx::TLogicalSymbol<char> stranger('x');
  const Seq broken{one, &stranger};
  EXPECT_FALSE(e->Decode(broken.begin(), broken.end(), out));
  EXPECT_TRUE(out.empty());

  // Decoding works with part of the semantic symbols coded; encoding does not.
  Vx::SymbolCodingMap part{{S(*e, "a"), {zero}}, {S(*e, "b"), {one}}};
  ASSERT_TRUE(e->SetSymbolCodingMap("Part", part));
  EXPECT_FALSE(e->CanEncode());
  EXPECT_TRUE(e->CanDecode());

  // The position counts the orders next_permutation_LSA walks through.
  Seq order;
  int index = -1;
  ASSERT_TRUE(e->GetPermutationInfo(order, index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(order, (Seq{zero, one, undo}));
  for (int expected = 1; e->next_permutation_LSA(); ++expected) {
    ASSERT_TRUE(e->GetPermutationInfo(order, index));
    EXPECT_EQ(index, expected);
  }
  ASSERT_TRUE(e->GetPermutationInfo(order, index));
  EXPECT_EQ(index, 0);  // back to the first order after the last
  Vx::TEncoder none;
  EXPECT_FALSE(none.GetPermutationInfo(order, index));
}

TEST(KernelCalls, LiveSpellerStepsAndLookAhead) {
  auto e = Speller();
  const auto* zero = L(*e, "0");
  const auto* one = L(*e, "1");
  const auto* undo = L(*e, "U");
  Vx::VxControlInterface ci;
  Sem emitted;
  EXPECT_EQ(ci.OnClassified(one, emitted), -1);
  ci.SetEncoder(e.get());
  struct Step {
    const Vx::VxLogicalSymbol* in;
    int result;
    Sem emitted;
    const char* text;
  };
  const Step steps[] = {
      {one, 0, {}, ""},                        // pending 1
      {zero, 0, {S(*e, "b")}, "b"},            // 1 0 = b
      {e->GetAbstentionSymbol(), 0, {}, "b"},  // nothing happens
      {zero, 0, {S(*e, "a")}, "ba"},           // a
      {undo, 1, {}, "b"},                      // a taken back
      {one, 0, {}, "b"},
      {one, 0, {S(*e, "c")}, "bc"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    EXPECT_EQ(ci.OnClassified(s.in, emitted), s.result);
    EXPECT_EQ(emitted, s.emitted);
    EXPECT_EQ(ci.GetText(), s.text);
  }
  EXPECT_EQ(ci.GetSS_SeqOut(), (Sem{S(*e, "b"), S(*e, "c")}));
  EXPECT_EQ(ci.GetCleanedLS_SeqIn(false), (Seq{one, zero, nullptr, one, one}));
  EXPECT_EQ(ci.GetCleanedLS_SeqIn(true), (Seq{one, zero, one, one}));

  // With 1 pending, 0 leads to b and 1 to c; with nothing pending 1 leads to both.
  ci.OnClassified(one, emitted);
  Vx::LStoSSMap ahead = ci.GetLStoSSMap();
  ASSERT_EQ(ahead.size(), 2u);
  EXPECT_EQ(ahead[0], (std::pair{zero, Sem{S(*e, "b")}}));
  EXPECT_EQ(ahead[1], (std::pair{one, Sem{S(*e, "c")}}));
  ci.Reset();
  ahead = ci.GetLStoSSMap();
  EXPECT_EQ(ahead[1].second, (Sem{S(*e, "b"), S(*e, "c")}));
}

TEST(KernelCalls, CostsFollowTheBoundCorrectorAndWeights) {
  auto e = Speller();
  Vx::ConfusionMatrix cm("ECM", "");
  EXPECT_EQ(cm.GetName(), "ECM");
  EXPECT_FALSE(cm.IsValid());
  cm.SetLSA(e->GetLSA(), false);
  // 0 asked 30 times, 1 asked 10 times; unwanted undos in both rows.
  EasyMat<int> counts;
  counts.push_back({24, 3, 3, 0});
  counts.push_back({1, 7, 2, 0});
  counts.push_back({0, 0, 10, 0});
  ASSERT_TRUE(cm.SetMatrix(counts));
  EXPECT_DOUBLE_EQ(Vx::GetAccuracy(cm), 41.0 / 50.0);
  EXPECT_TRUE(std::isnan(Vx::GetAccuracy(Vx::ConfusionMatrix())));

  Vx::VxControlInterface ci(e.get(), &cm);
  EXPECT_EQ(ci.GetErrorCorrector(), nullptr);
  // The code (a: 0, b: 1 0, c: 1 1, equally likely) selects 0 twice and 1
  // three times in 5: rows weighted 0.4 and 0.6, mean codeword length 5/3.
  // E_U = 1; a_0 = 1.1 / 0.8, b_0 = 0.1 / 0.8; a_1 = 1.1 / 0.7, b_1 = 0.2 / 0.7;
  // standard: E = (0.4 a_0 + 0.6 a_1) / (1 - 0.4 b_0 - 0.6 b_1) = 10.45 / 5.45.
  const double standard = ci.GetESC();
  EXPECT_NEAR(standard, 10.45 / 5.45, 1e-12);
  Vx::SmartCorrector smart;
  ci.SetErrorCorrector(&smart);
  EXPECT_EQ(ci.GetErrorCorrector(), &smart);
  // Smart: an unwanted undo costs only itself, E = 0.4 a_0 + 0.6 a_1.
  EXPECT_NEAR(ci.GetESC(), 10.45 / 7, 1e-12);
  EXPECT_DOUBLE_EQ(ci.GetESC(), Vx::GetESC(cm, smart, 2, std::vector<double>{0.4, 0.6, 0}));
  // Semantic symbols per selection: 1 / (5/3 x ESC).
  EXPECT_NEAR(ci.GetEfficiency(), 3.0 / 5.0 * 7 / 10.45, 1e-12);

  // A posteriori A weights the rows as asked (30 and 10), C as the code uses them.
  EXPECT_DOUBLE_EQ(ci.GetExpectedSelectionCostAPosterioriA(), Vx::GetESC(cm, smart, 2, false));
  EXPECT_NEAR(ci.GetExpectedSelectionCostAPosterioriA(), 0.75 * 1.1 / 0.8 + 0.25 * 1.1 / 0.7, 1e-12);
  EXPECT_DOUBLE_EQ(ci.GetEfficiencyAPosterioriA(),
                   1.0 / (5.0 / 3.0 * ci.GetExpectedSelectionCostAPosterioriA()));
  EXPECT_DOUBLE_EQ(ci.GetEfficiencyAPosterioriC(), ci.GetEfficiency());
  EXPECT_NE(ci.GetEfficiencyAPosterioriC(), ci.GetEfficiencyAPosterioriA());
  // Expected length of 10 semantic symbols: 10 x mean codeword length x ESC.
  EXPECT_DOUBLE_EQ(ci.GetExpectedEncodedLength(10), 10 * (5.0 / 3.0) * ci.GetESC(false));
  EXPECT_DOUBLE_EQ(ci.GetExpectedEncodedLength(10), 10 / ci.GetEfficiency());
  EXPECT_EQ(ci.GetExpectedEncodedLength(0), 0.0);
}

TEST(KernelCalls, CreatorsResultsAndDataSets) {
  Vx::TSemanticSymbolCreator<std::string> words;
  pugi::xml_document doc;
  pugi::xml_node n = doc.append_child("symbol");
  n.append_attribute("text") = "hello";
  std::unique_ptr<Vx::VxSymbol> s(words.CreateSymbolXML(n));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetText(), "hello");
  Vx::TLogicalSymbolCreator<char> chars;
  EXPECT_EQ(std::unique_ptr<Vx::VxSymbol>(chars.CreateSymbolXML(n)), nullptr);  // not one char
  EXPECT_EQ(chars.GetSymbolType(), "char");
  EXPECT_EQ(words.GetSymbolType(), "string");
  EXPECT_EQ(Vx::TLogicalSymbolCreator<int>().GetSymbolType(), typeid(int).name());

  Vx::TLogicalSymbol<char> a('a'), b('b');
  Vx::ClassifierResult r;
  r.asked = &a;
  r.classified = &a;
  EXPECT_TRUE(r.IsCorrect());
  r.abstention = true;
  EXPECT_FALSE(r.IsCorrect());
  r.abstention = false;
  r.classified = &b;
  EXPECT_FALSE(r.IsCorrect());

  EXPECT_EQ(Vx::DataSetBase("ERP").GetName(), "ERP");
  EXPECT_EQ(Vx::DataSetBase().GetName(), "");
}
