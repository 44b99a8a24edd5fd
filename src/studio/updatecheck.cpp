/*
 * Downloads the version list from the address in the settings, compares its builds with the
 * running one and tells the user in a message box. Start sends the request and returns at once;
 * the outcome arrives later in Finished. The timer and the size limit only abort the reply, and an
 * aborted reply still emits finished, so success, error and timeout all end in that one method.
 * Finished saves the list, parses it, reports, and records the newest build, which keeps later
 * silent checks quiet about it.
 */
#include "studio/updatecheck.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <cstdlib>
#include <pugixml.hpp>

#include "platform/os/atomicfile.h"
#include "platform/os/folders.h"
#include "studio/studioapp.h"
#include "studio/theframe.h"
#include "syscore/msgbox.h"
#include "syscore/platform.h"
#include "widgets/panekit/globalwindow.h"

namespace studio {
namespace {

constexpr int kDefaultTimeoutSeconds = 15;

std::string Setting(const char* key) {
  const WinPlatform* platform = GW().GetPlatform();
  return platform ? platform->ReadCfgStdString(kUpdateSection, key, "") : std::string();
}

std::string WebSite(const QUrl& address) {
  std::string site = Setting("WebSite");
  if (site.empty()) site = address.host().toStdString();
  return site;
}

void Box(const std::string& caption, const std::string& text, platform::BoxIcon icon) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.icon = icon;
  ScalplineApp* app = ScalplineApp::Current();
  const MSWindow owner(app ? static_cast<QWidget*>(app->GetMainWindow()) : nullptr);
  syscore::ShowBox(box, &owner);
}

const char kDownloadFailed[] = "Unable to download the most recent available version info from the server";

}  // namespace

// Malformed XML returns with parsed not set, which Finished reports as unreadable. Well-formed XML
// without a DOC element counts as parsed with no versions, because pugixml gives an empty range
// for a missing node.
VersionHistory ParseVersionHistory(const std::string& bytes, int runningBuild) {
  VersionHistory history;
  pugi::xml_document doc;
  if (!doc.load_buffer(bytes.data(), bytes.size())) return history;
  history.parsed = true;
  for (pugi::xml_node version : doc.child("DOC").children("Version")) {
    VersionHistoryRecord record;
    record.Ver1 = version.attribute("Ver1").as_int(0);
    record.Ver2 = version.attribute("Ver2").as_int(0);
    record.Ver3 = version.attribute("Ver3").as_int(0);
    record.Build = version.attribute("Build").as_int(0);
    // Taken before older builds are skipped, so latest covers the whole list: with build 120
    // running and 118 and 120 listed, it is 120 while newer stays empty.
    history.latest = std::max(history.latest, record.Build);
    if (record.Build <= runningBuild) continue;
    record.FullVersion = version.attribute("FullVersion").as_string();
    record.Date = version.attribute("Date").as_string();
    record.PageLink = version.attribute("PageLink").as_string();
    record.FileLink = version.attribute("FileLink").as_string();
    for (pugi::xml_node desc : version.children("Desc")) {
      const std::string type = desc.attribute("Type").as_string();
      const std::string text = desc.attribute("Text").as_string();
      if (type == "New")
        record.New.push_back(text);
      else if (type == "Improved")
        record.Improved.push_back(text);
      else if (type == "Fix")
        record.Fix.push_back(text);
      else
        record.Others.push_back(text);
    }
    // A build listed twice keeps its later entry. Reading record.Build here is sound, as std::move
    // is only a cast and the fields move in the assignment itself.
    history.newer[record.Build] = std::move(record);
  }
  return history;
}

std::string VersionReport(const VersionHistory& history, const std::string& webSite) {
  std::string text = "A new version is available at " + webSite + "\n\n";
  for (const auto& [build, record] : history.newer) {
    text += "Version: " + record.FullVersion + "\t(" + record.Date + "):\n\n";
    for (const std::string& line : record.New) text += "\tNew: " + line + "\n";
    for (const std::string& line : record.Improved) text += "\tImproved: " + line + "\n";
    for (const std::string& line : record.Fix) text += "\tFix: " + line + "\n";
    for (const std::string& line : record.Others) text += "\tOthers: " + line + "\n";
  }
  return text;
}

// The build is the number after the last dot, so "1.2.3.4567" gives 4567. Only the low 16 bits are
// kept: 70000 would give 4464. Without a version or a dot it is 0, and every positive build in the
// list then counts as newer.
int RunningBuild() {
  const std::string version = GetCurrProcessVersionString("");
  const size_t dot = version.rfind('.');
  if (version.empty() || dot == std::string::npos) return 0;
  return static_cast<int>(std::strtoul(version.c_str() + dot + 1, nullptr, 10) & 0xFFFF);
}

// Used for the configured address and again for each redirect. Plain http is accepted only for
// localhost or a literal loopback address; QHostAddress does no name lookup, so another name for
// this machine is refused.
bool IsAcceptableUpdateUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  if (url.scheme() != QLatin1String("http")) return false;
  const QHostAddress host(url.host());
  return url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}

std::string VersionListPath() {
  const std::string folder = platform::CacheHome() + "QexStudio/";
  platform::MakeDirs(folder);
  return folder + "History64.xml";
}

UpdateCheck::UpdateCheck(bool verbose, int runningBuild) : m_verbose(verbose), m_runningBuild(runningBuild) {
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
    if (m_reply) m_reply->abort();
  });
}

UpdateCheck::~UpdateCheck() {
  if (m_reply) {
    // Must come before abort, which emits finished and would otherwise run Finished on an object
    // being destroyed.
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
  }
}

bool UpdateCheck::Start() {
  const QUrl address(QString::fromStdString(Setting("Address")));
  if (!IsAcceptableUpdateUrl(address)) {
    if (m_verbose)
      Box("Error",
          std::string(kDownloadFailed) +
              "\n\nThe update address (section \"Update\", key \"Address\" of the settings) is not set, or "
              "is "
              "not an https address.",
          platform::BoxIcon::Warning);
    return false;
  }
  m_network = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(address);
  // A redirect is followed only to an address the check would read itself.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  m_reply = m_network->get(request);
  QObject::connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
    if (!m_reply) return;
    if (IsAcceptableUpdateUrl(target))
      m_reply->redirectAllowed();
    else
      m_reply->abort();
  });
  QObject::connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
    if (received > kMaxVersionListBytes || total > kMaxVersionListBytes) {
      // Set before abort, because abort can run Finished at once and Finished reads the flag. The
      // total is -1 when the server gives no length; then only the received count catches a long
      // list.
      m_tooLarge = true;
      if (m_reply) m_reply->abort();
    }
  });
  QObject::connect(m_reply, &QNetworkReply::finished, this, [this] { Finished(); });
  const WinPlatform* platform = GW().GetPlatform();
  const int seconds = platform ? platform->ReadCfgInt(kUpdateSection, "Timeout", kDefaultTimeoutSeconds)
                               : kDefaultTimeoutSeconds;
  // Limits the whole transfer, not just a pause in it. A setting of 0 becomes 1 second and 500
  // becomes 120.
  m_timer.start(std::clamp(seconds, 1, 120) * 1000);
  return true;
}

void UpdateCheck::Fail() {
  if (m_verbose) Box("Error", kDownloadFailed, platform::BoxIcon::Warning);
}

void UpdateCheck::Finished() {
  m_timer.stop();
  QNetworkReply* reply = m_reply;
  // Cleared first, so that neither the timer nor the destructor touches a reply already due for
  // deletion. deleteLater is needed because this runs inside the reply's own signal.
  m_reply = nullptr;
  if (!reply) return;
  reply->deleteLater();
  const QUrl address = reply->url();
  // A reply without an HTTP status reads as 0 and fails here too.
  if (reply->error() != QNetworkReply::NoError || m_tooLarge ||
      reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 != 2) {
    Fail();
    return;
  }
  const QByteArray body = reply->readAll();
  if (body.size() > kMaxVersionListBytes) {
    Fail();
    return;
  }
  const std::string bytes(body.constData(), static_cast<size_t>(body.size()));
  // Kept for the user to look at; a failed write does not stop the check.
  platform::WriteFileAtomic(VersionListPath(), bytes);

  const VersionHistory history = ParseVersionHistory(bytes, m_runningBuild);
  if (!history.parsed) {
    // Whoever asked gets an answer; the settings stay as they were.
    if (m_verbose) Box("Error", "The version information could not be read.", platform::BoxIcon::Warning);
    return;
  }
  WinPlatform* platform = GW().GetPlatform();
  // Read before the new value is written below. If 120 was stored and the list reaches 125, a
  // silent check shows its box once; 125 is then stored, and silent checks stay quiet until a
  // higher build appears.
  const int told = platform ? platform->ReadCfgInt("Version", "LatestAvailable", 0) : 0;
  const std::string site = WebSite(address);
  if (!history.newer.empty()) {
    if (m_verbose)
      Box("Warning", VersionReport(history, site), platform::BoxIcon::None);
    else if (told < history.latest)
      Box("Warning", "A new version is available at " + site, platform::BoxIcon::Warning);
  } else if (m_verbose) {
    Box("Good news!!", "You already have the latest version", platform::BoxIcon::None);
  }
  if (platform) {
    platform->WriteCfgInt("Version", "This", m_runningBuild);
    platform->WriteCfgInt("Version", "LatestAvailable", history.latest);
  }
}

}  // namespace studio
