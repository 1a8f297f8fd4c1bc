// UTF-8 at the caller's line, and the question that finds a UTF-8 terminal.
#include "doorkit/platform/utf8_port.h"

#include <array>
#include <optional>

#include "doorkit/platform/console.h"
#include "doorkit/platform/key_decoder.h"

namespace doorkit {

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// CR, a two-byte character (U+00E9), then "where is the cursor?".
constexpr std::string_view kProbe = "\r\xc3\xa9\x1b[6n";
// The character goes again, whatever the terminal made of it.
constexpr std::string_view kProbeErase = "\r  \r";
// A report is ESC [ row ; col R: a few bytes. Anything longer is typing.
constexpr size_t kMostReportBytes = 16;
// No screen has more rows or columns than this; a longer number still ends a
// report (it is the terminal's answer, not keys), but never reads as column 2.
constexpr int kMostReportValue = 9999;

// The column of the first cursor-position report in `bytes`, and where it lies;
// col is 0 when a number was out of any screen's range.
struct Report {
  size_t start, length;
  int col;
};
std::optional<Report> FindReport(const std::string& bytes) {
  for (size_t esc = bytes.find('\x1b'); esc != std::string::npos;
       esc = bytes.find('\x1b', esc + 1)) {
    size_t i = esc + 1;
    if (i >= bytes.size() || bytes[i] != '[') continue;
    ++i;
    bool inCol = false, digits = false, outOfRange = false;
    int value = 0;
    for (; i < bytes.size() && i - esc < kMostReportBytes; ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        if (value > kMostReportValue / 10) {
          outOfRange = true;
        } else {
          value = value * 10 + (c - '0');
        }
        digits = true;
      } else if (c == ';' && !inCol && digits) {
        value = 0;
        digits = false;
        inCol = true;
      } else if (c == 'R' && inCol && digits) {
        return Report{esc, i - esc + 1, outOfRange ? 0 : value};
      } else {
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

bool IsLineControl(uint8_t b) {
  switch (b) {
    case 0x00:  // NUL: padding
    case 0x07:  // BEL
    case 0x08:  // BS
    case 0x09:  // TAB
    case 0x0A:  // LF
    case 0x0C:  // FF
    case 0x0D:  // CR
    case 0x16:  // ^V and ^Y: AVATAR's commands
    case 0x19:
    case 0x1B:  // ESC
      return true;
    default:
      return false;
  }
}

std::string Cp437ToUtf8Line(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if ((b >= 0x20 && b < 0x80) || IsLineControl(b)) {
      out += ch;
    } else {
      AppendUtf8(out, Cp437ToUnicode(b));
    }
  }
  return out;
}

bool Utf8Port::Open(int handshake) {
  const bool opened = Line().Open(handshake);
  in_.clear();
  missing_ = 0;
  if (detect_) Detect();
  return opened;
}

void Utf8Port::Detect() {
  utf8_ = false;
  Line().Send(kProbe);
  std::string got;
  std::optional<Report> report;
  const int64_t start = clock_.Now().millisOfDay;
  for (;;) {
    while (got.size() < 4096 && Line().DataWaiting()) got += static_cast<char>(Line().Read());
    report = FindReport(got);
    if (report || Line().CarrierLost()) break;
    int64_t waited = clock_.Now().millisOfDay - start;
    if (waited < 0 || waited >= kCharsetProbeMillis) break;  // midnight counts as late
    const int fd = Line().WaitFd();
    clock_.Wait(std::span<const int>(&fd, fd >= 0 ? 1 : 0),
                static_cast<int>(kCharsetProbeMillis - waited));
  }
  if (report) {
    utf8_ = report->col == 2;
    got.erase(report->start, report->length);
  }
  Line().Send(kProbeErase);
  // Keys the caller typed meanwhile are his input, read in the line's charset.
  for (char c : got) Take(static_cast<uint8_t>(c));
}

void Utf8Port::Send(std::string_view bytes) {
  if (utf8_) {
    Line().Send(Cp437ToUtf8Line(bytes));
  } else {
    Line().Send(bytes);
  }
}

void Utf8Port::Take(uint8_t b) {
  if (!utf8_ || b < 0x80) {
    missing_ = 0;
    in_.push_back(b);
    return;
  }
  if (b < 0xC0) {  // a continuation byte
    if (missing_ == 0) return;
    partial_ = (partial_ << 6) | (b & 0x3F);
    if (--missing_ > 0) return;
    std::optional<uint8_t> c = UnicodeToCp437(partial_);
    // Only a glyph of the upper half: a typed U+263A must not become a ^A.
    if (c && *c >= 0x80) in_.push_back(*c);
    return;
  }
  if (b < 0xE0) {
    partial_ = b & 0x1F;
    missing_ = 1;
  } else if (b < 0xF0) {
    partial_ = b & 0x0F;
    missing_ = 2;
  } else if (b < 0xF8) {
    partial_ = b & 0x07;
    missing_ = 3;
  } else {
    missing_ = 0;
  }
}

void Utf8Port::Pull() {
  for (int i = 0; i < 4096 && Line().DataWaiting(); ++i) Take(static_cast<uint8_t>(Line().Read()));
}

bool Utf8Port::DataWaiting() {
  Pull();
  return !in_.empty();
}

int Utf8Port::Read() {
  if (in_.empty()) Pull();
  if (in_.empty()) return 0;
  int b = in_.front();
  in_.pop_front();
  return b;
}

void Utf8Port::Flush() {
  in_.clear();
  missing_ = 0;
  Line().Flush();
}

bool Utf8Port::CarrierLost() {
  if (!in_.empty()) return false;
  return Line().CarrierLost();
}

}  // namespace doorkit
