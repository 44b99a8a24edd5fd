// The update check against a version list served on this machine.
#include "studio/updatecheck.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include "platform/os/folders.h"
#include "studio/studiocommands.h"
#include "studio_fixture.h"
#include "syscore/platform.h"

using studiotest::Boxes;
using studiotest::Workbench;

namespace {

const char kHistory[] = R"(<?xml version="1.0"?>
<DOC>
  <Version Ver1="7" Ver2="0" Ver3="8" Build="10" FullVersion="7.0.8.10" Date="2023-01-10"/>
  <Version Ver1="7" Ver2="1" Ver3="0" Build="12" FullVersion="7.1.0.12" Date="2023-06-01"
           PageLink="https://example.org/page" FileLink="https://example.org/setup.exe">
    <Desc Type="New" Text="Scalp maps in 3-D"/>
    <Desc Type="Fix" Text="EDF+ annotations past the end"/>
    <Desc Type="new" Text="lower-case type"/>
    <Desc Type="Improved" Text="Faster filters"/>
  </Version>
  <Version Ver1="9" Ver2="9" Ver3="9" Build="11" FullVersion="7.0.9.11" Date="2023-03-01"/>
</DOC>)";

// Answers every request with the body (or never, when told to be silent).
class Server {
 public:
  Server() {
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        ++requests;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray request = socket->readAll();
          if (silent) return;
          // "/moved" is where a redirect of this server leads.
          const bool moved = request.contains("GET /moved ");
          const QByteArray& content = moved ? history : body;
          const QByteArray reply =
              "HTTP/1.0 " + QByteArray(moved ? "200 OK" : status) + (moved ? QByteArray() : location) +
              "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(content.size()) +
              "\r\n\r\n" + content;
          socket->write(reply);
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/History64.xml";
  }
  QTcpServer server;
  QByteArray body = kHistory;
  const QByteArray history = kHistory;
  const char* status = "200 OK";
  QByteArray location;
  bool silent = false;
  int requests = 0;
};

// Runs a check to its end (the check's own timeout ends it; a minute at most on a busy machine).
void Check(Workbench& wb, bool verbose, int build) {
  wb.app->CheckForUpdates(verbose, build);
  QElapsedTimer clock;
  clock.start();
  while (wb.app->IsCheckingForUpdates() && clock.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(wb.app->IsCheckingForUpdates());
}

// Points the check at the server; the boxes of the start are forgotten.
void UseServer(const Server& server, Boxes& boxes) {
  boxes.seen.clear();
  GW().GetPlatform()->WriteCfgString("Update", "Address", server.Url().c_str());
  GW().GetPlatform()->WriteCfgString("Update", "WebSite", "www.example.org");
}

TEST(UpdateCheck, VerboseListsOnlyNewerBuildsAndStoresWhatWasSeen) {
  Server server;
  Boxes boxes;
  Workbench wb;
  UseServer(server, boxes);
  Check(wb, true, 11);
  ASSERT_EQ(boxes.seen.size(), 1u);
  const platform::BoxRequest& box = boxes.seen[0];
  EXPECT_EQ(box.caption, "Warning");
  EXPECT_EQ(box.icon, platform::BoxIcon::None);
  EXPECT_EQ(box.text,
            "A new version is available at www.example.org\n\n"
            "Version: 7.1.0.12\t(2023-06-01):\n\n"
            "\tNew: Scalp maps in 3-D\n"
            "\tImproved: Faster filters\n"
            "\tFix: EDF+ annotations past the end\n"
            "\tOthers: lower-case type\n");
  EXPECT_EQ(GW().GetPlatform()->ReadCfgInt("Version", "This", -1), 11);
  EXPECT_EQ(GW().GetPlatform()->ReadCfgInt("Version", "LatestAvailable", -1), 12);
  // The list is kept in the user's cache folder, and nothing it names was fetched.
  EXPECT_TRUE(platform::FileExists(studio::VersionListPath()));
  EXPECT_EQ(studio::VersionListPath().rfind(platform::CacheHome(), 0), 0u);
  EXPECT_EQ(server.requests, 1);

  // Up to date: the good news.
  boxes.seen.clear();
  Check(wb, true, 12);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "You already have the latest version");
  EXPECT_EQ(boxes.seen[0].caption, "Good news!!");
}

TEST(UpdateCheck, SilentCheckAtStartRunsInTheBackgroundAndWarnsOnceForEachNewBuild) {
  Server server;
  Boxes boxes;
  // The check at start does not hold the main window back: it is still
  // running when the window is there, and its warning comes with the answer.
  Workbench wb([&server] { GW().GetPlatform()->WriteCfgString("Update", "Address", server.Url().c_str()); });
  EXPECT_TRUE(wb.app->IsCheckingForUpdates());
  EXPECT_TRUE(wb.frame()->isVisible());
  UseServer(server, boxes);
  QElapsedTimer clock;
  clock.start();
  while (wb.app->IsCheckingForUpdates() && clock.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "A new version is available at www.example.org");
  EXPECT_EQ(boxes.seen[0].icon, platform::BoxIcon::Warning);
  Check(wb, false, 11);
  EXPECT_EQ(boxes.seen.size(), 1u);
}

TEST(UpdateCheck, FailuresGiveAnAnswerOnlyWhenAskedAndWriteNoSetting) {
  Server server;
  Boxes boxes;
  Workbench wb;
  UseServer(server, boxes);
  const std::string failed = "Unable to download the most recent available version info from the server";
  struct Case {
    const char* status;
    QByteArray body;
    std::string verboseText;
  } cases[] = {{"200 OK", "<DOC><Version Build=\"12\"", "The version information could not be read."},
               {"404 Not Found", "", failed},
               {"200 OK", QByteArray(studio::kMaxVersionListBytes + 10, ' '), failed}};
  for (const Case& c : cases) {
    server.status = c.status;
    server.body = c.body;
    boxes.seen.clear();
    Check(wb, false, 11);
    EXPECT_TRUE(boxes.seen.empty()) << c.status;
    Check(wb, true, 11);
    ASSERT_EQ(boxes.seen.size(), 1u) << c.status;
    EXPECT_EQ(boxes.seen[0].text, c.verboseText);
    EXPECT_EQ(GW().GetPlatform()->ReadCfgInt("Version", "LatestAvailable", -1), -1);
  }

  // Redirects are followed only to addresses the check would read itself.
  server.status = "302 Found";
  server.location = "\r\nLocation: http://example.org/History64.xml";
  boxes.seen.clear();
  const int before = server.requests;
  Check(wb, true, 11);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, failed);
  EXPECT_EQ(server.requests, before + 1);
  server.location = QByteArray("\r\nLocation: ") +
                    QByteArray::fromStdString(server.Url()).replace("History64.xml", "moved");
  boxes.seen.clear();
  Check(wb, true, 11);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].caption, "Warning");
  EXPECT_EQ(server.requests, before + 3);
  server.location.clear();

  // A server that does not answer: the check ends at its timeout.
  server.silent = true;
  GW().GetPlatform()->WriteCfgInt("Update", "Timeout", 1);
  boxes.seen.clear();
  Check(wb, true, 11);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, failed);

  // Only https, or plain http to this machine.
  EXPECT_TRUE(studio::IsAcceptableUpdateUrl(QUrl("https://example.org/History64.xml")));
  EXPECT_TRUE(studio::IsAcceptableUpdateUrl(QUrl("http://127.0.0.1:8080/h.xml")));
  EXPECT_FALSE(studio::IsAcceptableUpdateUrl(QUrl("http://example.org/History64.xml")));
  EXPECT_FALSE(studio::IsAcceptableUpdateUrl(QUrl("file:///etc/passwd")));
  GW().GetPlatform()->WriteCfgString("Update", "Address", "http://example.org/History64.xml");
  boxes.seen.clear();
  EXPECT_TRUE(wb.frame()->EvCommand(studio::CM_CHECK_UPDATES));
  EXPECT_FALSE(wb.app->IsCheckingForUpdates());
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text.rfind(failed, 0), 0u);
}

TEST(VersionHistory, SameBuildTwiceKeepsTheLaterAndVersionNumbersDoNotCount) {
  const auto history = studio::ParseVersionHistory(
      "<DOC><Version Build=\"12\" FullVersion=\"first\"/><Version Build=\"12\" Ver1=\"99\" "
      "FullVersion=\"second\"/>"
      "</DOC>",
      11);
  ASSERT_EQ(history.newer.size(), 1u);
  EXPECT_EQ(history.newer.at(12).FullVersion, "second");
  // No running version: every build above 0 is newer; no DOC root: nothing is.
  EXPECT_EQ(studio::ParseVersionHistory(kHistory, 0).newer.size(), 3u);
  const auto empty = studio::ParseVersionHistory("<Other/>", 0);
  EXPECT_TRUE(empty.parsed);
  EXPECT_TRUE(empty.newer.empty());
  EXPECT_EQ(empty.latest, 0);
}

}  // namespace
