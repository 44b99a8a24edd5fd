/*
 * Exercises the find-or-create helpers for pugixml nodes and ZizoderezHelper, which keeps one XML
 * tree under a DOC element. Fragments are built in a separate source document, added to the helper
 * by a path of element names, then read back as a list of matching nodes or as raw text of the
 * tree. Further tests send the tree through a file into a second helper, and try loads and saves
 * that must fail without disturbing what is held. The last one overrides the header writer to see
 * what the public call passes on.
 */
#include "tracecore/recording/xmlside.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

// The returned node is only a handle into doc, so doc has to outlive it. Calls with the same name
// add siblings, which is how a test gets two Blocks.
pugi::xml_node Block(pugi::xml_document& doc, char const* name, char const* value) {
  pugi::xml_node n = doc.append_child(name);
  n.append_attribute("v").set_value(value);
  return n;
}

// Raw format leaves out indentation and line breaks, so a test can compare a whole tree with one
// string literal.
std::string Dump(pugi::xml_node node) {
  struct Writer : pugi::xml_writer {
    std::string text;
    // pugixml may deliver its output in several chunks, so each is appended; assigning would keep
    // just the last one.
    void write(void const* data, size_t size) override { text.append(static_cast<char const*>(data), size); }
  } w;
  node.print(w, "", pugi::format_raw);
  return w.text;
}

TEST(XmlNodeFunctions, FindOrAppendAsLast) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("R");
  root.append_child("A");
  root.append_attribute("x") = "1";
  EXPECT_EQ(GetChildOrAppend(root, "A"), root.first_child());
  pugi::xml_node b = GetChildOrAppend(root, "B");
  EXPECT_EQ(b, root.last_child());
  EXPECT_EQ(GetAttributeOrAppend(root, "x").as_string(), std::string("1"));
  GetAttributeOrAppend(root, "y").set_value("2");
  // The exact text also shows that asking for the existing A and x made no duplicates, and that B
  // and y went to the end.
  EXPECT_EQ(Dump(root), "<R x=\"1\" y=\"2\"><A/><B/></R>");
  EXPECT_FALSE(tracecore::GetChild(root, "C"));
  EXPECT_FALSE(tracecore::GetAttribute(root, "z"));
  // An empty parent has nowhere to append, so the result is an empty handle, which tests false.
  EXPECT_FALSE(GetChildOrAppend(pugi::xml_node(), "A"));
}

TEST(ZizoderezHelper, LookupOnFreshHelperFindsNothingAndCreatesOnlyDoc) {
  ZizoderezHelper helper;
  EXPECT_TRUE(helper.GetMoreInfoFromPath({"Info", "Block"}).empty());
  // Dumping from the document node, one level above DOC, would also reveal an Info element left
  // behind by the failed lookup or placed beside DOC.
  EXPECT_EQ(Dump(helper.GetXMLDocRoot().root()), "<DOC/>");
  auto root = helper.GetMoreInfoFromRoot();
  ASSERT_EQ(root.size(), 1u);
  EXPECT_STREQ(root.front().name(), "DOC");
}

TEST(ZizoderezHelper, AddByPathAppendsOrReplaces) {
  pugi::xml_document src;
  // b1 and b2 are each added twice below, so an add has to leave its source node usable.
  pugi::xml_node b1 = Block(src, "Block", "1");
  pugi::xml_node b2 = Block(src, "Block", "2");
  pugi::xml_node other = Block(src, "Other", "x");

  ZizoderezHelper helper;
  EXPECT_EQ(helper.AddMoreInfoFromPath({"Info"}, b1, false), 0);
  helper.AddMoreInfoFromPath({"Info"}, other, false);
  helper.AddMoreInfoFromPath({"Info"}, b2, false);
  // The last name in the path selects among the children of Info: both Blocks match, in document
  // order, and Other between them is passed over.
  auto found = helper.GetMoreInfoFromPath({"Info", "Block"});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_STREQ(found.front().attribute("v").value(), "1");
  EXPECT_STREQ(found.back().attribute("v").value(), "2");

  // Replace drops both Blocks and keeps the other child in place.
  helper.AddMoreInfoFromPath({"Info"}, b2, true);
  // Info held Block 1, Other, Block 2. Both Blocks go and the new one is appended, so Other now
  // comes first.
  EXPECT_EQ(Dump(helper.GetXMLDocRoot()), "<DOC><Info><Other v=\"x\"/><Block v=\"2\"/></Info></DOC>");
  EXPECT_EQ(helper.GetMoreInfoFromPath({"Info", "Block"}).size(), 1u);

  // A deeper path is created as needed; the root form appends under DOC.
  helper.AddMoreInfoFromPath({"A", "B"}, b1, false);
  helper.AddMoreInfoFromRoot(other, false);
  EXPECT_EQ(Dump(helper.GetXMLDocRoot()),
            "<DOC><Info><Other v=\"x\"/><Block v=\"2\"/></Info><A><B><Block v=\"1\"/></B></A><Other "
            "v=\"x\"/></DOC>");
}

TEST(ZizoderezHelper, SaveAndLoadRoundTripInLatin1) {
  const std::string path = qextest::MakeTempDir() + "/side.xml";
  pugi::xml_document src;
  pugi::xml_node b = src.append_child("Block");
  b.append_attribute("unit") = "\xC2\xB5V";     // µV
  b.append_attribute("euro") = "\xE2\x82\xAC";  // not in Latin-1
  b.append_child("Inner").append_attribute("n") = "3";
  // Beside characters beyond Latin-1: markup characters, a tab, a control
  // character, a character outside the 16-bit plane, text and CDATA.
  const char* mixed = "<\xCE\xB1 & \"\xCE\xB2\">\t\x01 \xF0\x9F\x98\x80 '\xC3\xA9'";
  b.append_attribute("mixed") = mixed;
  b.append_child("Text").text() = mixed;
  // Character references are not recognised inside CDATA, so the first character here, which
  // Latin-1 lacks, cannot simply be escaped in place as in ordinary text.
  b.append_child("Data").append_child(pugi::node_cdata).set_value("\xE4\xB8\xAD <x> & y");

  ZizoderezHelper helper;
  helper.AddMoreInfoFromPath({"Info"}, b, false);
  ASSERT_TRUE(helper.SaveXMLDoc(path.c_str()));

  // The encoding is checked on the raw bytes, because a reload converts them to UTF-8 and would
  // hide how they were stored.
  const std::string bytes = qextest::ReadFile(path);
  EXPECT_NE(bytes.find("ISO-8859-1"), std::string::npos);
  EXPECT_NE(bytes.find("unit=\"\xB5V\""), std::string::npos) << "the micro sign is one byte";
  EXPECT_NE(bytes.find("\n\t<Info>"), std::string::npos) << "one tab a level";

  ZizoderezHelper loaded;
  ASSERT_TRUE(loaded.LoadXMLDoc(path.c_str()));
  auto blocks = loaded.GetMoreInfoFromPath({"Info", "Block"});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_STREQ(blocks.front().attribute("unit").value(), "\xC2\xB5V");
  EXPECT_STREQ(blocks.front().child("Inner").attribute("n").value(), "3");
  EXPECT_STREQ(blocks.front().attribute("euro").value(), "\xE2\x82\xAC");
  EXPECT_STREQ(blocks.front().attribute("mixed").value(), mixed);
  EXPECT_STREQ(blocks.front().child("Text").text().get(), mixed);
  // text() reads a single character-data node, so the content has to come back in one piece;
  // whether it is still CDATA is not checked.
  EXPECT_STREQ(blocks.front().child("Data").text().get(), "\xE4\xB8\xAD <x> & y");
}

TEST(ZizoderezHelper, BadFilesLeaveDocumentAndTargetAlone) {
  const std::string dir = qextest::MakeTempDir();
  const std::string good = dir + "/good.xml";
  const std::string bad = dir + "/bad.xml";
  // Info is never closed, so parsing stops at the mismatched end tag; the missing file below fails
  // earlier, at opening.
  qextest::WriteFile(bad, "<DOC><Info></DOC>");

  pugi::xml_document src;
  ZizoderezHelper helper;
  helper.AddMoreInfoFromRoot(Block(src, "Block", "1"), false);
  ASSERT_TRUE(helper.SaveXMLDoc(good.c_str()));
  const std::string before = qextest::ReadFile(good);

  EXPECT_FALSE(helper.LoadXMLDoc(bad.c_str()));
  EXPECT_FALSE(helper.LoadXMLDoc((dir + "/missing.xml").c_str()));
  // Paths start below DOC, so a block added through the root form is found by its name alone.
  EXPECT_EQ(helper.GetMoreInfoFromPath({"Block"}).size(), 1u) << "a failed load keeps the document";

  EXPECT_FALSE(helper.SaveXMLDoc((dir + "/no/such/folder/x.xml").c_str()));
  EXPECT_FALSE(helper.SaveXMLDoc(nullptr));
  EXPECT_EQ(qextest::ReadFile(good), before);
}

TEST(ZizoderezHelper, WriteHeaderGoesThroughTheVirtualWriter) {
  struct Writer : ZizoderezHelper {
    int WriteHeaderXML(char const* side, char const* main, std::list<SensorType const*> const& sensors,
                       GenericPlatform*) override {
      seen = std::string(side) + "|" + main + "|" + std::to_string(sensors.size());
      // An arbitrary non-zero value, distinct from the base result of 0, shows that WriteHeader
      // hands back what the override returns.
      return 7;
    }
    std::string seen;
  } w;
  // Only the number of entries is used by the override, so null pointers will do.
  std::list<SensorType const*> sensors{nullptr, nullptr};
  EXPECT_EQ(w.WriteHeader("a.xml", "a.qex", sensors, nullptr), 7);
  EXPECT_EQ(w.seen, "a.xml|a.qex|2");
  ZizoderezHelper base;
  EXPECT_EQ(base.WriteHeader("a.xml", "a.qex", sensors, nullptr), 0);
}

}  // namespace
