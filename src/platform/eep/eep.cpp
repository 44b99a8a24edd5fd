/*
 * Reads and writes CNT recordings, RIFF or RF64 containers whose samples are packed as bit-coded
 * differences. Opening walks the chunks, parses the text header, checks the layout that later
 * reads index without checks, decodes the first epoch, and then takes pauses and markers from the
 * files beside the recording. Afterwards eep_seek and eep_read_sraw move one shared position and
 * decode through a cache of a single epoch, so a handle carries state from call to call. The
 * functions in namespace eep include the block decoder that reading uses and its encoder, with
 * writers for the recording and both companion files.
 */
#include "platform/eep/eep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

namespace {

// ---------------------------------------------------------------------------
// Bit strings

class BitReader {
 public:
  // Reads bits from the most significant end of each byte. The range is borrowed and has to
  // outlive the reader, with end not before p.
  BitReader(uint8_t const* p, uint8_t const* end) : m_p(p), m_bits(static_cast<uint64_t>(end - p) * 8) {}
  bool Get(unsigned n, uint32_t& v) {
    // The position never passes the bit count, so the subtraction cannot wrap. A refused read
    // changes neither the position nor v.
    if (n > 32 || m_bits - m_pos < n) return false;
    uint64_t out = 0;
    for (unsigned i = 0; i < n;) {
      const uint64_t byte = m_p[m_pos >> 3];
      const unsigned offset = static_cast<unsigned>(m_pos & 7);
      // Takes as many bits as the current byte still offers. Reading 5 bits from offset 6 takes 2
      // from this byte and then the top 3 of the next.
      const unsigned take = std::min(8 - offset, n - i);
      out = out << take | ((byte >> (8 - offset - take)) & ((1u << take) - 1));
      i += take;
      m_pos += take;
    }
    v = static_cast<uint32_t>(out);
    return true;
  }
  // Interprets the bits as two's complement: with n = 4 the bits 1011 read as 11 and become 11 -
  // 16 = -5. A width of 0 consumes nothing and yields 0.
  bool Signed(unsigned n, int64_t& v) {
    uint32_t u;
    if (!Get(n, u)) return false;
    if (n == 0) v = 0;
    else if (n == 32) v = static_cast<int32_t>(u);
    else v = (u >> (n - 1)) ? static_cast<int64_t>(u) - (int64_t(1) << n) : static_cast<int64_t>(u);
    return true;
  }
  // Rounded up to whole bytes, because each block starts on a byte boundary and the unused bits of
  // the last byte are padding.
  size_t BytesUsed() const { return static_cast<size_t>((m_pos + 7) / 8); }

 private:
  uint8_t const* m_p;
  uint64_t m_bits;
  uint64_t m_pos = 0;
};

class BitWriter {
 public:
  // Writes the low n bits, highest first, and ignores those above. A negative number cast to 64
  // bits is thereby stored as n-bit two's complement, the form that BitReader::Signed expects.
  void Put(unsigned n, uint64_t v) {
    for (unsigned i = n; i-- > 0;) {
      if ((m_pos & 7) == 0) bytes.push_back(0);
      if ((v >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (m_pos & 7));
      ++m_pos;
    }
  }
  std::vector<uint8_t> bytes;

 private:
  uint64_t m_pos = 0;
};

// How a sample is predicted: from the one before it, from the last two, or from the change in the
// channel coded before. The numbers are stored in the low three bits of a block's tag, so they are
// part of the file format.
enum Coding { kTime = 1, kTime2 = 2, kChan = 3 };

// Residual of sample i under a coding (i >= 1), in 64 bits.
int64_t Residual(int coding, int32_t const* x, int32_t const* prev, size_t i) {
  // For samples 10, 13, 17 kTime gives 3 and 4, while kTime2 gives 3 and then 4 - 3 = 1. If the
  // previous channel holds 20, 22, 25, kChan gives 3 - 2 = 1 and 4 - 3 = 1. Computing in 64 bits
  // keeps differences of extreme values exact.
  const int64_t d = int64_t(x[i]) - x[i - 1];
  if (coding == kTime) return d;
  if (coding == kTime2) return i == 1 ? d : d - (int64_t(x[i - 1]) - x[i - 2]);
  return d - (int64_t(prev[i]) - prev[i - 1]);
}

// The smallest two's complement width that holds v. The range is lopsided: -1 needs 1 bit but 1
// needs 2, and -8 fits in 4 bits while 8 needs 5.
unsigned WidthOf(int64_t v) {
  unsigned w = 1;
  while (w < 64 && (v < -(int64_t(1) << (w - 1)) || v >= (int64_t(1) << (w - 1)))) ++w;
  return w;
}

// ---------------------------------------------------------------------------
// Files

uint64_t LittleEndian(uint8_t const* p, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

bool ReadAt(std::FILE* f, uint64_t offset, void* out, size_t n) {
  // An offset beyond off_t would turn negative in the cast below, so it is refused first. A short
  // read counts as a failure too.
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, f) == n;
}

std::string Trim(std::string s) {
  const char* ws = " \t\r\n";
  s.erase(0, s.find_first_not_of(ws));
  const size_t last = s.find_last_not_of(ws);
  // If nothing but white space was left, the string is already empty here and npos must not be
  // incremented, since it would wrap to 0.
  s.erase(last == std::string::npos ? 0 : last + 1);
  return s;
}

// "[Section]" followed by its lines, of a text header.
std::map<std::string, std::vector<std::string>> Sections(std::string const& text) {
  // Lines ahead of the first section are dropped, and a section name that occurs twice collects
  // the lines of both.
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(text);
  std::string line, current;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      // Creates the entry even when no line follows, so a section that is present but empty can be
      // told from an absent one.
      out[current];
      continue;
    }
    if (!current.empty()) out[current].push_back(line);
  }
  return out;
}

bool ParseNumber(std::string const& text, double& v) {
  std::istringstream in(text);
  // The classic locale fixes the point as decimal separator, whatever the user's settings. Text
  // after the number is tolerated here, unlike in the header's counts.
  in.imbue(std::locale::classic());
  in >> v;
  return !in.fail() && std::isfinite(v);
}

}  // namespace

// The codes are handed out as pointers into these entries, so the table must not be changed while
// a caller holds one.
struct trg_t {
  struct Entry {
    std::string code;
    uint64_t sample;
  };
  std::vector<Entry> entries;
};

// All state of an open recording. The FILE is borrowed and is not closed when the structure goes
// away. Once CheckLayout has passed, order is a permutation of the channels and epochs holds one
// rising offset per epoch, and the reading functions depend on both.
struct eeg_t {
  std::FILE* f = nullptr;
  std::vector<eegchan_s> chans;
  std::vector<uint16_t> order;  // block k holds channel order[k]
  double rate = 0;
  uint64_t samplec = 0;
  uint64_t dataOffset = 0, dataSize = 0;
  uint64_t epochLength = 0;
  std::vector<uint64_t> epochs;  // byte offsets in the data chunk
  bool hasStart = false;
  double startDays = 0, startFraction = 0;
  uint64_t position = 0;
  int lastError = CNTERR_NONE;
  // The last decoded epoch: channel-major, epoch samples per channel.
  int64_t cachedEpoch = -1;
  // Holds one epoch, with all samples of channel 0 first, then those of channel 1. cachedEpoch
  // says which epoch it is, or -1 when the content is not usable.
  std::vector<int32_t> cache;
  trg_t triggers;
  struct Stretch {
    uint64_t first, count;
    double days, fraction;  // its start on the wall clock
    double seconds;         // its start after the recording's
  };
  std::vector<Stretch> stretches;
  std::string segmentsFault;  // why the segments file beside was not used
};

namespace {

// The recording's own trigger table: entries of a sample position (32 bits
// signed in RIFF, 64 bits in RF64) and an 8-byte code padded with zeros.
void ReadTriggerChunk(eeg_t& e, std::vector<uint8_t> const& table, int width) {
  constexpr size_t kCode = 8;
  // An entry takes 12 bytes in RIFF and 16 in RF64; an incomplete one at the end of the table is
  // ignored.
  const size_t entry = static_cast<size_t>(width) + kCode;
  for (size_t at = 0; at + entry <= table.size(); at += entry) {
    const uint64_t raw = LittleEndian(table.data() + at, width);
    // A negative position of a RIFF table lies before the recording.
    if (width == 4 && (raw & 0x80000000u)) continue;
    char const* code = reinterpret_cast<char const*>(table.data() + at + static_cast<size_t>(width));
    // A code that fills all 8 bytes has no terminating zero, so its length is bounded by strnlen.
    e.triggers.entries.push_back({Trim(std::string(code, strnlen(code, kCode))), raw});
  }
}

// Walks the chunk tree, keeps the small tables in memory and only notes where the sample data
// lies. Sizes and offsets are 4 bytes wide in RIFF and 8 in RF64, and width carries that
// difference throughout.
int ReadContainer(eeg_t& e, std::string& header, std::string& info) {
  uint8_t head[24];
  if (!ReadAt(e.f, 0, head, 12)) return CNTERR_FORMAT;
  const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
  if (!rf64 && std::memcmp(head, "RIFF", 4) != 0) return CNTERR_FORMAT;
  const int width = rf64 ? 8 : 4;
  // Read again at the right length: id, size field and form name take 12 bytes in RIFF but 16 in
  // RF64.
  if (!ReadAt(e.f, 0, head, static_cast<size_t>(8 + width))) return CNTERR_FORMAT;
  if (std::memcmp(head + 4 + width, "CNT ", 4) != 0) return CNTERR_FORMAT;
  if (fseeko(e.f, 0, SEEK_END) != 0) return CNTERR_FILE;
  const uint64_t fileSize = static_cast<uint64_t>(ftello(e.f));
  bool haveChan = false, haveEp = false, haveData = false;
  std::vector<uint8_t> epBytes, chanBytes;

  // The chunks of [begin, end): ids, sizes and the lists' contents.
  struct Range {
    uint64_t begin, end;
  };
  // Nested lists are put on a stack of ranges instead of being handled by recursion, so the
  // nesting depth cannot exhaust the call stack; guard limits how many ranges are visited.
  std::vector<Range> todo{{static_cast<uint64_t>(8 + width), fileSize}};
  int guard = 0;
  while (!todo.empty() && ++guard < 100000) {
    Range r = todo.back();
    todo.pop_back();
    uint64_t pos = r.begin;
    while (pos + 4 + width <= r.end) {
      uint8_t h[12];
      if (!ReadAt(e.f, pos, h, static_cast<size_t>(4 + width))) break;
      const uint64_t size = LittleEndian(h + 4, width);
      const uint64_t body = pos + 4 + width;
      // The loop condition ensures that body does not lie past r.end, so the subtraction cannot
      // wrap, whereas body + size could for a huge size.
      if (size > r.end - body) return CNTERR_DATA;
      const std::string id(reinterpret_cast<char*>(h), 4);
      auto readBody = [&](std::vector<uint8_t>& out, uint64_t limit) {
        // The limit is tested before the buffer is allocated, so a false size field cannot ask for
        // an enormous block.
        if (size > limit) return false;
        out.resize(static_cast<size_t>(size));
        return size == 0 || ReadAt(e.f, body, out.data(), out.size());
      };
      std::vector<uint8_t> text;
      if (id == "LIST") {
        // The first 4 bytes of a list name its type and are not a chunk. A list shorter than that
        // gives a range whose begin lies after its end, which the inner loop skips.
        todo.push_back({body + 4, body + size});
      } else if (id == "eeph") {
        if (!readBody(text, 64u << 20)) return CNTERR_HEADER;
        header.assign(text.begin(), text.end());
      } else if (id == "info") {
        if (readBody(text, 64u << 20)) info.assign(text.begin(), text.end());
      } else if (id == "chan") {
        haveChan = readBody(chanBytes, 1u << 20);
      } else if (id == "ep  ") {
        haveEp = readBody(epBytes, 256u << 20);
      } else if (id == "evt ") {
        std::vector<uint8_t> table;
        if (readBody(table, 256u << 20)) ReadTriggerChunk(e, table, width);
      } else if (id == "data") {
        haveData = true;
        e.dataOffset = body;
        e.dataSize = size;
      }
      // Chunks are padded to an even length that the size field leaves out: a body of 5 bytes
      // takes up 6.
      pos = body + size + (size & 1);
    }
  }
  if (header.empty()) return CNTERR_HEADER;
  if (!haveData || !haveEp || !haveChan) return CNTERR_DATA;
  for (size_t i = 0; i + 1 < chanBytes.size(); i += 2)
    e.order.push_back(static_cast<uint16_t>(chanBytes[i] | chanBytes[i + 1] << 8));
  // The table starts with the epoch length, and the block offsets follow. In RIFF a table of 12
  // bytes holds the length and two offsets.
  if (epBytes.size() < static_cast<size_t>(width)) return CNTERR_DATA;
  e.epochLength = LittleEndian(epBytes.data(), width);
  for (size_t i = static_cast<size_t>(width); i + width <= epBytes.size(); i += static_cast<size_t>(width))
    e.epochs.push_back(LittleEndian(epBytes.data() + i, width));
  return CNTERR_NONE;
}

int ReadHeader(eeg_t& e, std::string const& header, std::string& why) {
  auto sections = Sections(header);
  // Each of the three counts is the first line of its section, a number and nothing after it;
  // the refusal names the section and the text it holds.
  auto field = [&](char const* name, double& v, double low, double high, char const* wanted) {
    auto it = sections.find(name);
    if (it == sections.end() || it->second.empty()) {
      why = std::string("its header has no \"[") + name + "]\" section";
      return false;
    }
    std::string const& text = it->second[0];
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> v;
    const bool whole = !in.fail() && (in >> std::ws).eof();
    if (whole && std::isfinite(v) && v > low && v < high) return true;
    why = std::string("its header's \"[") + name + "]\" holds \"" + text + "\", not " + wanted;
    return false;
  };
  double rate = 0, samples = 0, channels = 0;
  // The limits are exclusive, which is why the sample count has a lower limit of -1: a recording
  // of 0 samples is accepted, while 0 channels are not.
  if (!field("Sampling Rate", rate, 0, 1e7, "a rate above 0 Hz") ||
      !field("Samples", samples, -1, 1e15, "a number of samples") ||
      !field("Channels", channels, 0, 32768, "a number of channels from 1 to 32767"))
    return CNTERR_HEADER;
  e.rate = rate;
  e.samplec = static_cast<uint64_t>(samples);
  // A missing section yields an empty list here, which the comparison of counts below refuses,
  // because the channel count is at least 1.
  auto const& lines = sections["Basic Channel Data"];
  if (lines.size() != static_cast<size_t>(channels)) {
    why = "its header's \"[Channels]\" gives " + std::to_string(static_cast<long long>(channels)) +
          " channels, its \"[Basic Channel Data]\" describes " + std::to_string(lines.size());
    return CNTERR_HEADER;
  }
  for (std::string const& line : lines) {
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    std::string label, unit, ref;
    eegchan_s c{};
    // The label and both scale factors are required; unit and reference may be missing and then
    // stay empty.
    if (!(in >> label >> c.iscale >> c.rscale)) return CNTERR_HEADER;
    in >> unit >> ref;
    // The structure was zeroed and at most size - 1 characters are copied, so an overlong label is
    // cut but still ends in a zero.
    std::strncpy(c.lab, label.c_str(), sizeof c.lab - 1);
    std::strncpy(c.runit, unit.c_str(), sizeof c.runit - 1);
    if (ref.rfind("REF:", 0) == 0) std::strncpy(c.reflab, ref.c_str() + 4, sizeof c.reflab - 1);
    e.chans.push_back(c);
  }
  return CNTERR_NONE;
}

// Verifies what LoadEpoch takes for granted. It writes each block at order[k] times the epoch's
// length and reads between neighbouring offsets, so a repeated channel or a falling offset has to
// be caught here.
int CheckLayout(eeg_t& e) {
  const size_t n = e.chans.size();
  if (e.order.size() != n) return CNTERR_DATA;
  std::vector<bool> seen(n, false);
  for (uint16_t k : e.order) {
    if (k >= n || seen[k]) return CNTERR_DATA;
    seen[k] = true;
  }
  if (e.samplec == 0) return CNTERR_NONE;
  if (e.epochLength == 0 || e.epochLength > (1u << 24)) return CNTERR_DATA;
  // Rounds up: 1000 samples in epochs of 400 need (1000 + 399) / 400 = 3 epochs, the last with 200
  // samples.
  const uint64_t needed = (e.samplec + e.epochLength - 1) / e.epochLength;
  if (e.epochs.size() < needed) return CNTERR_DATA;
  // Surplus offsets are dropped; the last epoch then extends to the end of the data chunk.
  e.epochs.resize(static_cast<size_t>(needed));
  for (size_t i = 0; i < e.epochs.size(); ++i)
    if (e.epochs[i] >= e.dataSize || (i > 0 && e.epochs[i] <= e.epochs[i - 1])) return CNTERR_DATA;
  // Each sample takes at least a bit in every channel.
  if (e.samplec / 8 > e.dataSize / n + e.epochs.size()) return CNTERR_DATA;
  return CNTERR_NONE;
}

// The file beside the recording of the same name with another extension,
// whole; false when there is none or it is larger than a file of its kind.
bool ReadBeside(char const* fname, char const* extension, std::string& bytes) {
  if (!fname) return false;
  std::string path(fname);
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  // The dot must belong to the file name. In a path such as "rec.d/file" it belongs to the
  // directory, and replacing from there would name a different file.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  path = path.substr(0, dot) + extension;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.size() <= (64u << 20);
}

// Seconds from one wall-clock time to another.
double SecondsBetween(double fromDays, double fromSeconds, double days, double seconds) {
  // Days and seconds are subtracted separately before they are joined, so a small fraction is not
  // lost against a large day number.
  return (days - fromDays) * 86400.0 + (seconds - fromSeconds);
}

// The stretches: the segments file's, after a first stretch from the
// recording's start of the samples they leave before them. A file whose
// stretches do not fit the recording, or that cannot be read whole, is
// taken as absent (one stretch), and why is kept for the reader to tell.
void ReadSegmentsFile(eeg_t& e, char const* fname) {
  // The single stretch is set up first and replaced only at the very end, so each early return
  // leaves a usable recording without pauses.
  e.stretches = {{0, e.samplec, e.startDays, e.startFraction, 0.0}};
  e.segmentsFault.clear();
  std::string bytes;
  if (!e.hasStart || !ReadBeside(fname, ".seg", bytes)) return;
  auto fault = [&e](std::string const& why) { e.segmentsFault = why; };
  std::istringstream in(bytes);
  std::string line;
  if (!std::getline(in, line) || Trim(line).rfind("NumberSegments=", 0) != 0)
    return fault("its first line is not \"NumberSegments= n\"");
  double declared = -1;
  {
    // Skips the 15 characters of "NumberSegments=".
    std::istringstream count(Trim(line).substr(15));
    count.imbue(std::locale::classic());
    std::string rest;
    // The limit is one above the number of lines accepted below, as the count may include the
    // first stretch that is not listed.
    if (!(count >> declared) || (count >> rest) || !(declared >= 1 && declared <= 100001) ||
        declared != std::floor(declared))
      return fault("its \"NumberSegments=\" is not a count of stretches");
  }
  std::vector<eeg_t::Stretch> listed;
  uint64_t total = 0;
  int number = 1;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty()) continue;
    std::istringstream fields(line);
    fields.imbue(std::locale::classic());
    double days = 0, fraction = 0, count = 0;
    std::string rest;
    const std::string at = "its line " + std::to_string(number) + " (\"" + line.substr(0, 60) + "\")";
    if (!(fields >> days >> fraction >> count) || (fields >> rest))
      return fault(at + " is not a start day, a fraction of a second and a sample count");
    if (!std::isfinite(days) || !std::isfinite(fraction) || !(days > 0 && days < 1e6) ||
        !(fraction >= 0 && fraction < 1) || !(count >= 1 && count <= 1e15) || count != std::floor(count))
      return fault(at + " gives a start or a sample count out of range");
    const uint64_t n = static_cast<uint64_t>(count);
    // The running total never exceeds samplec, so this subtraction cannot wrap, and the comparison
    // avoids the overflow that total + n might meet.
    if (n > e.samplec - total) return fault("its stretches hold more samples than the recording");
    total += n;
    const double seconds = SecondsBetween(e.startDays, e.startFraction, days, fraction);
    // Each stretch starts after the one before it ended.
    if (!listed.empty() && !(seconds >= listed.back().seconds))
      return fault(at + " starts before the stretch before it");
    listed.push_back({0, n, days, fraction, seconds});
    if (listed.size() > 100000) return fault("it lists more stretches than a recording holds");
  }
  if (listed.empty()) return fault("it lists no stretch");
  std::vector<eeg_t::Stretch> out;
  // If 1000 samples are recorded and the lines cover 600, samples 0 to 399 form a stretch of their
  // own from the recording's start, and the first listed one begins at sample 400.
  if (total < e.samplec) out.push_back({0, e.samplec - total, e.startDays, e.startFraction, 0.0});
  uint64_t first = e.samplec - total;
  for (eeg_t::Stretch s : listed) {
    s.first = first;
    first += s.count;
    out.push_back(s);
  }
  // The count counts every stretch, the first one from the recording's
  // start too (some writers leave that one out): a line lost or added would
  // move the pauses.
  if (static_cast<double>(out.size()) != declared && static_cast<double>(listed.size()) != declared)
    return fault("its \"NumberSegments=\" gives " + std::to_string(static_cast<long long>(declared)) +
                 " stretches where its lines make " + std::to_string(out.size()));
  // A stretch that would start before the recording, or before the first
  // one ends, places nothing.
  if (out.front().seconds < 0) return fault("its first stretch starts before the recording");
  // Half a sample is allowed for rounding. At 500 Hz, 1000 samples last 2 s, so the next stretch
  // may start from 1.999 s after the start of this one.
  for (size_t i = 1; i < out.size(); ++i)
    if (out[i].seconds + 0.5 / e.rate < out[i - 1].seconds + static_cast<double>(out[i - 1].count) / e.rate)
      return fault("a stretch starts before the one before it has ended");
  e.stretches = std::move(out);
}

// The stored sample of a wall-clock time: in the last stretch that starts at
// or before it, or at the first sample of the next one when it falls after
// that stretch's end; false before the first stretch.
bool StoredSampleOf(eeg_t const& e, double days, double seconds, uint64_t& sample) {
  const double half = 0.5 / e.rate;
  size_t k = e.stretches.size();
  // Searches from the last stretch backwards. A time up to half a sample before a start still
  // belongs to that stretch, since rounding would place it on its first sample.
  while (k > 0 &&
         !(SecondsBetween(e.stretches[k - 1].days, e.stretches[k - 1].fraction, days, seconds) > -half))
    --k;
  if (k == 0) return false;
  eeg_t::Stretch const& s = e.stretches[k - 1];
  const double t = SecondsBetween(s.days, s.fraction, days, seconds) * e.rate;
  if (!(t < 1e15)) return false;
  // The tolerance above can leave a slightly negative value, and converting that to unsigned would
  // give a huge sample number.
  sample = s.first + static_cast<uint64_t>(std::max(0ll, std::llround(t)));
  // A time within a pause moves to the sample after it. At 500 Hz with 500 samples from 0 s and
  // the next stretch at 3 s, a marker at 2 s computes to 1000 and is set to 500.
  if (k < e.stretches.size()) sample = std::min(sample, e.stretches[k].first);
  return true;
}

// The trigger table of the events file beside the recording: its markers,
// each with a description (the trigger's code) and an absolute time.
void ReadEventsFile(eeg_t& e, char const* fname) {
  std::string bytes;
  // Markers carry absolute times, so without a start date they cannot be placed. The stretches
  // have to be known already, because StoredSampleOf maps through them.
  if (!e.hasStart || !ReadBeside(fname, ".evt", bytes)) return;
  const std::string tag = "class dcEventMarker_c";
  auto const* p = reinterpret_cast<uint8_t const*>(bytes.data());
  const size_t size = bytes.size();
  // A length-prefixed text (one byte, or 0xFF then two bytes).
  auto text = [&](size_t& at, std::string& out) {
    // The caller moves `at` forward by fixed amounts without checking, so it may already be past
    // the end. A failure returns false before any byte outside the buffer is read.
    if (at >= size) return false;
    size_t n = p[at++];
    if (n == 0xFF) {
      if (at + 2 > size) return false;
      n = p[at] | p[at + 1] << 8;
      at += 2;
      if (n == 0xFFFF) return false;
    }
    if (at + n > size) return false;
    out.assign(bytes, at, n);
    at += n;
    return true;
  };
  auto f64 = [&](size_t& at, double& v) {
    if (at + 8 > size) return false;
    // The bytes are assembled into an integer first and its bits then copied, so the result does
    // not depend on the host's byte order.
    uint64_t u = LittleEndian(p + at, 8);
    std::memcpy(&v, &u, 8);
    at += 8;
    return true;
  };
  // Finds markers by their class name and does not parse the whole structure. If one cannot be
  // read, the search resumes one byte further on and later markers are still found.
  for (size_t found = bytes.find(tag); found != std::string::npos; found = bytes.find(tag, found + 1)) {
    // Marker: id (4), identity (16), 4 bytes, name, visible name, type (4),
    // state (4), a byte, duration and its offset, the time (days and seconds),
    // 4 bytes, the description.
    size_t at = found + tag.size() + 4 + 16 + 4;
    std::string name, visible, description;
    double duration, offset, days, seconds;
    if (!text(at, name) || !text(at, visible)) continue;
    at += 4 + 4 + 1;
    if (!f64(at, duration) || !f64(at, offset) || !f64(at, days) || !f64(at, seconds)) continue;
    at += 4;
    if (!text(at, description) || !std::isfinite(days) || !std::isfinite(seconds)) continue;
    uint64_t sample = 0;
    if (!StoredSampleOf(e, days, seconds, sample)) continue;
    // A marker the recording's own table holds already is not taken twice.
    const bool known =
        std::any_of(e.triggers.entries.begin(), e.triggers.entries.end(),
                    [&](trg_t::Entry const& x) { return x.sample == sample && x.code == description; });
    if (!known) e.triggers.entries.push_back({description, sample});
  }
}

// Decodes epoch `index` into the cache.
int LoadEpoch(eeg_t& e, uint64_t index) {
  // Makes reading in small pieces cheap, as an epoch is decoded once while the position stays
  // inside it. The index has to be below the number of epochs.
  if (static_cast<int64_t>(index) == e.cachedEpoch) return CNTERR_NONE;
  const uint64_t begin = e.epochs[index];
  const uint64_t end = index + 1 < e.epochs.size() ? e.epochs[index + 1] : e.dataSize;
  const uint64_t first = index * e.epochLength;
  // The last epoch may be shorter: with 1000 samples in epochs of 400, epoch 2 has min(400, 1000 -
  // 800) = 200 samples per channel.
  const size_t n = static_cast<size_t>(std::min(e.epochLength, e.samplec - first));
  std::vector<uint8_t> bytes(static_cast<size_t>(end - begin));
  if (!ReadAt(e.f, e.dataOffset + begin, bytes.data(), bytes.size())) return CNTERR_FILE;
  const size_t channels = e.chans.size();
  // The mark is withdrawn before the cache is overwritten. Otherwise a failure halfway would leave
  // mixed data that a later call takes for the old epoch.
  e.cachedEpoch = -1;
  e.cache.assign(channels * n, 0);
  uint8_t const* p = bytes.data();
  uint8_t const* stop = p + bytes.size();
  int32_t const* previous = nullptr;
  for (size_t k = 0; k < channels; ++k) {
    // Blocks come in file order, and order[k] gives the row where this one belongs.
    int32_t* out = e.cache.data() + static_cast<size_t>(e.order[k]) * n;
    int status = CNTERR_NONE;
    const size_t used = eep::DecodeBlock(p, stop, previous, n, out, &status);
    if (used == 0) return status;
    p += used;
    // The reference for the next block is the one decoded just before it in the file, which need
    // not be the channel with the next lower number.
    previous = out;
  }
  e.cachedEpoch = static_cast<int64_t>(index);
  return CNTERR_NONE;
}

}  // namespace

namespace eep {

// Decodes one channel of one epoch and returns the bytes consumed, or 0 on failure with the reason
// in status. An n of 0 returns 0 without an error. The caller provides room for n values in out
// and, if given, n values in previous.
size_t DecodeBlock(uint8_t const* p, uint8_t const* end, int32_t const* previous, size_t n, int32_t* out,
                   int* status) {
  *status = CNTERR_CORRUPT;
  if (n == 0) {
    *status = CNTERR_NONE;
    return 0;
  }
  BitReader in(p, end);
  uint32_t coding;
  if (!in.Get(4, coding)) return 0;
  // The top bit of the tag selects the wide header, 4 + 6 + 6 + 32 = 48 bits in place of 4 + 4 + 4
  // + 16 = 28; the other three bits name the coding.
  const bool wide = (coding & 8) != 0;
  coding &= 7;
  if (coding < kTime || coding > kChan || (coding == kChan && !previous)) {
    *status = CNTERR_CODING;
    return 0;
  }
  uint32_t width, escape;
  int64_t first;
  if (!in.Get(wide ? 6 : 4, width) || !in.Get(wide ? 6 : 4, escape) || !in.Signed(wide ? 32 : 16, first)) return 0;
  // The six-bit fields can hold up to 63, but residuals are read as at most 32 bits.
  if (width > 32 || escape > 32) {
    *status = CNTERR_CODING;
    return 0;
  }
  // The most negative value of the width announces an escaped residual: with 4 bits it is -8. A
  // width of 0 means that each residual is 0, so the mark is set to a value that cannot be read.
  const int64_t mark = width == 0 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (width - 1));
  out[0] = static_cast<int32_t>(first);
  for (size_t i = 1; i < n; ++i) {
    int64_t r = 0;
    if (!in.Signed(width, r)) return 0;
    if (r == mark && !in.Signed(escape, r)) return 0;
    // Samples wrap in 32 bits, as they were encoded.
    uint32_t d = static_cast<uint32_t>(r);
    // The previous difference is added back for kTime2. At i = 1 there is none yet, so that
    // residual is a plain difference, just as Residual produces it.
    if (coding == kTime2 && i >= 2) d += static_cast<uint32_t>(out[i - 1]) - static_cast<uint32_t>(out[i - 2]);
    if (coding == kChan) d += static_cast<uint32_t>(previous[i]) - static_cast<uint32_t>(previous[i - 1]);
    // Unsigned arithmetic makes the wrap well defined, where a signed overflow would not be.
    out[i] = static_cast<int32_t>(static_cast<uint32_t>(out[i - 1]) + d);
  }
  *status = CNTERR_NONE;
  return in.BytesUsed();
}

std::vector<uint8_t> EncodeBlock(int32_t const* x, int32_t const* previous, size_t n) {
  // The coding whose residuals are smallest, and the width that most of
  // them fit; the others escape.
  int best = kTime;
  std::vector<int64_t> residuals, trial(n > 0 ? n - 1 : 0);
  uint64_t bestCost = std::numeric_limits<uint64_t>::max();
  // Compares the codings by the sum of their absolute residuals. The strict comparison keeps the
  // earlier coding on a tie, and the first channel of an epoch, having no predecessor, is never
  // offered kChan.
  for (int coding : {kTime, kTime2, kChan}) {
    if (coding == kChan && !previous) continue;
    uint64_t cost = 0;
    for (size_t i = 1; i < n; ++i) {
      trial[i - 1] = Residual(coding, x, previous, i);
      cost += static_cast<uint64_t>(trial[i - 1] < 0 ? -trial[i - 1] : trial[i - 1]);
    }
    if (cost < bestCost) {
      bestCost = cost;
      best = coding;
      residuals = trial;
    }
  }
  std::vector<unsigned> widths;
  for (int64_t r : residuals) widths.push_back(WidthOf(r));
  unsigned escape = 1, width = 1;
  for (unsigned w : widths) escape = std::max(escape, w);
  if (!widths.empty()) {
    std::vector<unsigned> sorted = widths;
    // Picks the width at nine tenths of the sorted list, so rare large jumps escape and do not
    // widen each residual. For 20 residuals this is index 18, and for a list that is not empty it
    // stays below the size.
    const size_t at = sorted.size() * 9 / 10;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at), sorted.end());
    width = sorted[at];
    // The mark itself must escape: one bit more than the values need.
    width = std::min(32u, width + 1);
  }
  escape = std::min(32u, escape);
  BitWriter out;
  const int32_t first = n ? x[0] : 0;
  const bool narrow = escape < 16 && first >= -32768 && first < 32768;
  // Adds 8 to the coding for the wide header: kTime2 gives a tag of 2 when narrow and 10 when
  // wide.
  out.Put(4, (narrow ? 0u : 8u) | static_cast<unsigned>(best));
  out.Put(narrow ? 4 : 6, width);
  out.Put(narrow ? 4 : 6, escape);
  out.Put(narrow ? 16 : 32, static_cast<uint32_t>(first));
  const int64_t mark = -(int64_t(1) << (width - 1));
  for (size_t i = 0; i < residuals.size(); ++i) {
    const int64_t r = residuals[i];
    // Residuals are taken in 32 bits, as the decoder wraps them.
    const int64_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(r));
    const bool fits = WidthOf(wrapped) <= width && wrapped != mark;
    // With a width of 5, 12 is stored directly, while 16 needs 6 bits and is written as the mark
    // -16 followed by the value in escape bits. The value -16 itself also has to escape, or it
    // would be read as a mark.
    if (fits) {
      out.Put(width, static_cast<uint64_t>(wrapped));
    } else {
      out.Put(width, static_cast<uint64_t>(mark));
      out.Put(escape, static_cast<uint64_t>(wrapped));
    }
  }
  return out.bytes;
}

// Expects the samples channel by channel: with 2 channels and 6 samples, n is 3 and channel 1
// starts at index 3. The whole file is assembled in memory before it is written.
bool WriteCnt(std::string const& path, std::vector<std::string> const& labels, std::vector<int32_t> const& samples,
              WriteOptions const& o) {
  const size_t channels = labels.size();
  if (channels == 0 || samples.size() % channels != 0 || o.epochLength == 0) return false;
  const size_t n = samples.size() / channels;
  const int width = o.rf64 ? 8 : 4;
  auto le = [](std::string& s, uint64_t v, int w) {
    for (int i = 0; i < w; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto chunk = [&](std::string const& id, std::string const& body) {
    std::string c = id;
    // The size field gives the body without its padding byte, which the reader adds back when it
    // steps to the next chunk.
    le(c, body.size(), width);
    c += body;
    if (body.size() & 1) c.push_back('\0');
    return c;
  };
  std::string data, ep, chan;
  std::vector<uint64_t> offsets;
  std::vector<int32_t> block;
  for (size_t first = 0; first < n; first += o.epochLength) {
    // The offset is taken before the epoch's blocks are appended, so it points at the first of
    // them relative to the start of the data.
    offsets.push_back(data.size());
    const size_t m = std::min<size_t>(o.epochLength, n - first);
    // Starts empty for each epoch, so no block refers to an earlier epoch and each can be decoded
    // alone, as random access requires.
    std::vector<int32_t> prev;
    for (size_t c = 0; c < channels; ++c) {
      block.assign(samples.begin() + static_cast<std::ptrdiff_t>(c * n + first),
                   samples.begin() + static_cast<std::ptrdiff_t>(c * n + first + m));
      std::vector<uint8_t> bytes = EncodeBlock(block.data(), prev.empty() ? nullptr : prev.data(), m);
      data.append(bytes.begin(), bytes.end());
      prev = block;
    }
  }
  le(ep, o.epochLength, width);
  for (uint64_t off : offsets) le(ep, off, width);
  for (size_t c = 0; c < channels; ++c) le(chan, c, 2);
  std::ostringstream h;
  h.imbue(std::locale::classic());
  // Seventeen significant digits are enough for a double to be read back exactly.
  h.precision(17);
  h << "[File Version]\n4.2\n[Sampling Rate]\n" << o.rate << "\n[Samples]\n" << n << "\n[Channels]\n"
    << channels << "\n[Basic Channel Data]\n;label    calibration factor\n";
  for (auto const& l : labels) h << l << " " << o.iscale << " " << o.rscale << " " << o.unit << "\n";
  std::string list = "raw3" + chunk("chan", chan) + chunk("data", data) + chunk("ep  ", ep);
  std::string body = "CNT " + chunk("LIST", list) + chunk("eeph", h.str());
  if (!o.triggers.empty()) {
    std::string table;
    for (auto const& [sample, code] : o.triggers) {
      le(table, sample, width);
      // The code field has a fixed 8 bytes: longer codes are cut, shorter ones filled with zeros.
      std::string padded = code.substr(0, 8);
      padded.resize(8, '\0');
      table += padded;
    }
    body += chunk("evt ", table);
  }
  // A start of 0 or less is left out altogether; the reader accepts only a day number above 0.
  if (o.startDays > 0) {
    std::ostringstream info;
    info.imbue(std::locale::classic());
    info.precision(17);
    info << "[StartDate]\n" << o.startDays << "\n[StartFraction]\n" << o.startFraction << "\n";
    body += chunk("info", info.str());
  }
  std::string file = o.rf64 ? "RF64" : "RIFF";
  le(file, body.size(), width);
  file += body;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

// A negative `declared` writes the actual number of stretches; another value is written as given,
// even if it does not match the lines.
bool WriteSegments(std::string const& path, std::vector<std::pair<WallTime, uint64_t>> const& stretches,
                   int declared) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << "NumberSegments= " << (declared < 0 ? static_cast<int>(stretches.size()) : declared) << "\r\n";
  out << std::scientific;
  out.precision(20);
  for (auto const& [start, count] : stretches)
    out << start.days << " " << start.seconds << " " << count << "\r\n";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out.str();
  return static_cast<bool>(file);
}

// Writes the fields in the order in which ReadEventsFile steps over them, so the two have to
// change together. The leading bytes and the library record are not parsed on reading, which looks
// for the markers' class name.
bool WriteEvents(std::string const& path, std::vector<std::pair<WallTime, std::string>> const& markers) {
  auto le = [](std::string& s, uint64_t v, int w) {
    for (int i = 0; i < w; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto text = [](std::string& s, std::string const& t) {
    // Lengths below 255 take one byte. From 255 on, the byte 0xFF announces a two-byte length, low
    // byte first.
    if (t.size() < 0xFF) {
      s.push_back(static_cast<char>(t.size()));
    } else {
      s.push_back('\xFF');
      s.push_back(static_cast<char>(t.size() & 0xFF));
      s.push_back(static_cast<char>((t.size() >> 8) & 0xFF));
    }
    s += t;
  };
  auto f64 = [&le](std::string& s, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    le(s, u, 8);
  };
  std::string file(24, '\0');
  file += "\xFF\xFF\xFF\xFF";
  text(file, "class dcEventsLibrary_c");
  le(file, markers.size(), 4);
  for (auto const& [at, description] : markers) {
    file += "\xFF\xFF\xFF\xFF";
    text(file, "class dcEventMarker_c");
    // This number, the 16 identity bytes and the 4 bytes after them make the 24 bytes that the
    // reader skips behind the class name.
    le(file, 1, 4);
    file += std::string(16, '\0');  // identity
    le(file, 0, 4);
    text(file, "Event Marker");
    text(file, "");
    le(file, 1, 4);  // type
    le(file, 0, 4);  // state
    file.push_back('\0');
    f64(file, 0.0);  // duration
    f64(file, 0.0);  // its offset
    f64(file, at.days);
    f64(file, at.seconds);
    le(file, 1, 4);
    text(file, description);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

}  // namespace eep

// Returns a handle to be released with eep_free, or null with the reason in status. The FILE is
// used but not closed, even on failure, and must stay open as long as samples are read. Both
// status and why may be null.
eeg_t* eep_init_from_file(char const* fname, std::FILE* f, int* status, std::string* why) {
  int dummy;
  if (!status) status = &dummy;
  if (!f) {
    *status = CNTERR_FILE;
    return nullptr;
  }
  // Owned by a smart pointer until the end, so each failing return frees the partly filled
  // structure.
  auto e = std::make_unique<eeg_t>();
  e->f = f;
  std::string header, info;
  int s = ReadContainer(*e, header, info);
  std::string fault;
  if (s == CNTERR_NONE) s = ReadHeader(*e, header, fault);
  if (why) *why = fault;
  if (s == CNTERR_NONE) s = CheckLayout(*e);
  // The first epoch is decoded now, so a coding this library does not read is
  // reported at open rather than at the first page.
  if (s == CNTERR_NONE && e->samplec > 0) s = LoadEpoch(*e, 0);
  *status = s;
  if (s != CNTERR_NONE) return nullptr;
  auto sections = Sections(info);
  double days = 0, fraction = 0;
  // A missing or implausible date does not fail the opening; the recording merely has no start,
  // and neither companion file is then used.
  if (!sections["StartDate"].empty() && ParseNumber(sections["StartDate"][0], days) && days > 0 && days < 1e6) {
    e->hasStart = true;
    e->startDays = days;
    if (!sections["StartFraction"].empty() && ParseNumber(sections["StartFraction"][0], fraction) &&
        fraction >= 0 && fraction < 1)
      e->startFraction = fraction;
  }
  // The segments come first, because placing a marker in the events file needs the stretches.
  ReadSegmentsFile(*e, fname);
  ReadEventsFile(*e, fname);
  return e.release();
}

// Also ends the life of the trigger table and of the code pointers obtained from it; the FILE
// remains the caller's to close.
void eep_free(eeg_t* cnt) { delete cnt; }

// The cast loses nothing, since ReadHeader admits at most 32767 channels.
short eep_get_chanc(eeg_t const* cnt) { return cnt ? static_cast<short>(cnt->chans.size()) : 0; }

eegchan_s eep_get_chan(eeg_t const* cnt, int index) {
  if (!cnt || index < 0 || static_cast<size_t>(index) >= cnt->chans.size()) return eegchan_s{};
  return cnt->chans[static_cast<size_t>(index)];
}

double eep_get_period(eeg_t const* cnt) { return cnt && cnt->rate > 0 ? 1.0 / cnt->rate : 0.0; }

uint64_t eep_get_samplec(eeg_t const* cnt) { return cnt ? cnt->samplec : 0; }

bool eep_get_start(eeg_t const* cnt, double* days, double* fraction) {
  if (!cnt || !cnt->hasStart) return false;
  if (days) *days = cnt->startDays;
  if (fraction) *fraction = cnt->startFraction;
  return true;
}

std::string eep_segments_fault(eeg_t const* cnt) { return cnt ? cnt->segmentsFault : std::string(); }

int eep_get_stretchc(eeg_t const* cnt) { return cnt ? static_cast<int>(cnt->stretches.size()) : 0; }

// The output pointers may each be null. An index out of range returns false and writes nothing.
bool eep_get_stretch(eeg_t const* cnt, int i, uint64_t* first, uint64_t* count, double* seconds) {
  if (!cnt || i < 0 || static_cast<size_t>(i) >= cnt->stretches.size()) return false;
  eeg_t::Stretch const& s = cnt->stretches[static_cast<size_t>(i)];
  if (first) *first = s.first;
  if (count) *count = s.count;
  if (seconds) *seconds = s.seconds;
  return true;
}

int eep_seek(eeg_t* cnt, int kind, uint64_t s, int relative) {
  if (!cnt || kind != DATATYPE_EEG) return CNTERR_RANGE;
  const uint64_t target = relative ? cnt->position + s : s;
  // The second test catches a wrapped sum, which also refuses a negative step passed as a large
  // unsigned number. The position one past the last sample is allowed, and a refused seek leaves
  // the old one in place.
  if (target > cnt->samplec || (relative && target < cnt->position)) return cnt->lastError = CNTERR_RANGE;
  cnt->position = target;
  return CNTERR_NONE;
}

// Reads n samples of every channel, so buf needs room for n times the channel count. A request
// reaching past the end is refused as a whole and not shortened.
int eep_read_sraw(eeg_t* cnt, int kind, int32_t* buf, uint64_t n) {
  if (!cnt || kind != DATATYPE_EEG || !buf) return CNTERR_RANGE;
  if (n > cnt->samplec - cnt->position) return cnt->lastError = CNTERR_RANGE;
  const size_t channels = cnt->chans.size();
  uint64_t done = 0;
  while (done < n) {
    const uint64_t s = cnt->position;
    const uint64_t epoch = s / cnt->epochLength;
    // On failure the position has already moved past the epochs copied before, and the start of
    // buf holds their samples.
    if (const int st = LoadEpoch(*cnt, epoch)) return cnt->lastError = st;
    const uint64_t first = epoch * cnt->epochLength;
    const size_t length = static_cast<size_t>(std::min(cnt->epochLength, cnt->samplec - first));
    // Stops at the end of the epoch. With epochs of 400, position 350 and n = 100, this takes 50
    // samples and the next round the other 50.
    const uint64_t take = std::min<uint64_t>(n - done, first + length - s);
    for (uint64_t i = 0; i < take; ++i) {
      const size_t at = static_cast<size_t>(s - first + i);
      // Turns the cache's order around: it stores channel after channel, while the caller receives
      // one row per sample with the channels side by side.
      int32_t* row = buf + (done + i) * channels;
      for (size_t c = 0; c < channels; ++c) row[c] = cnt->cache[c * length + at];
    }
    done += take;
    cnt->position += take;
  }
  return CNTERR_NONE;
}

// Reports the latest failure of a seek or read; a later success does not clear it.
int eep_last_error(eeg_t const* cnt) { return cnt ? cnt->lastError : CNTERR_FILE; }

char const* eep_error_text(int status) {
  switch (status) {
    case CNTERR_NONE: return "no error";
    case CNTERR_FILE: return "the file cannot be read";
    case CNTERR_FORMAT: return "not an ANT continuous recording (RIFF or RF64 of form CNT)";
    case CNTERR_HEADER: return "the recording's header is missing or unusable";
    case CNTERR_DATA: return "the recording's sample chunks are missing or do not match its header";
    case CNTERR_CODING: return "a sample block of an unknown coding";
    case CNTERR_CORRUPT: return "a sample block runs past its epoch";
    case CNTERR_RANGE: return "a position beyond the recording";
    default: return "unknown error";
  }
}

// The table belongs to the handle and must not be freed separately.
trg_t* eep_get_trg(eeg_t* cnt) { return cnt ? &cnt->triggers : nullptr; }

int trg_get_c(trg_t const* trg) { return trg ? static_cast<int>(trg->entries.size()) : 0; }

// The returned text stays valid as long as the table does. An index out of range gives null and
// leaves sample unwritten.
char const* trg_get(trg_t const* trg, int i, uint64_t* sample) {
  if (!trg || i < 0 || static_cast<size_t>(i) >= trg->entries.size()) return nullptr;
  if (sample) *sample = trg->entries[static_cast<size_t>(i)].sample;
  return trg->entries[static_cast<size_t>(i)].code.c_str();
}
