#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QNetworkAccessManager;
#include <QNetworkReply>
class QUrl;

// One newer version of the version list ("History64.xml": root "DOC", elements
// "Version" with "Ver1", "Ver2", "Ver3", "Build", "FullVersion", "Date",
// "PageLink", "FileLink" and "Desc" children with "Type" and "Text").
struct VersionHistoryRecord {
  int Ver1 = 0, Ver2 = 0, Ver3 = 0, Build = 0;
  std::string FullVersion, Date, PageLink, FileLink;
  std::vector<std::string> New, Fix, Improved, Others;
};

namespace studio {

// The update settings (platform settings, section "Update"): "Address", the
// https address of the version list (empty: no check); "WebSite", the text
// that names the maker's site in the messages (default: the address's host);
// "Timeout", seconds a download may take (default 15).
constexpr char kUpdateSection[] = "Update";
// The largest version list read.
constexpr long long kMaxVersionListBytes = 1 << 20;

struct VersionHistory {
  bool parsed = false;
  int latest = 0;  // the highest Build of the list
  std::map<int, VersionHistoryRecord> newer;
};

// The versions of the list newer than the running build; parsed false for a
// document that is not well-formed XML.
VersionHistory ParseVersionHistory(const std::string& bytes, int runningBuild);
// The text of the report the user asked for.
std::string VersionReport(const VersionHistory& history, const std::string& webSite);
// The running program's build (the fourth number of its version); 0 without one.
int RunningBuild();
// Addresses the check may read: https, or plain http to this machine only (tests).
bool IsAcceptableUpdateUrl(const QUrl& url);
// Where the downloaded list is kept: the user's cache folder.
std::string VersionListPath();

// One update check: downloads the version list in the background (size cap and
// timeout), stores it in the cache folder, compares and tells the user; the
// settings Version/This and Version/LatestAvailable are written when the list
// was read. Only the version list is read: no page or file it names is
// fetched or run.
class UpdateCheck : public QObject {
 public:
  UpdateCheck(bool verbose, int runningBuild);
  ~UpdateCheck() override;
  // False when nothing was started (no address, or one the check refuses;
  // the verbose check has said so).
  bool Start();
  bool IsRunning() const { return m_reply != nullptr; }

 private:
  void Finished();
  void Fail();

  bool m_verbose;
  int m_runningBuild;
  std::unique_ptr<QNetworkAccessManager> m_network;
  QPointer<QNetworkReply> m_reply;
  QTimer m_timer;
  bool m_tooLarge = false;
};

}  // namespace studio
