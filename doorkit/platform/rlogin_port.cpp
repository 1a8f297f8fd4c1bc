/*
 * Sifts window-size messages out of the caller's input. Pull feeds the line's bytes through Take,
 * whose match state survives between calls, so a message may arrive in pieces; what is left queues
 * in in_ for Read.
 */
#include "doorkit/platform/rlogin_port.h"

namespace doorkit {

namespace {

constexpr uint8_t kWindowMagic[] = {0xff, 0xff, 's', 's'};
constexpr int kWindowBytes = 8;
constexpr int kMostBytesPerPull = 4096;

}  // namespace

void RloginPort::Take(uint8_t b) {
  if (skip_ > 0) {
    size_[kWindowBytes - skip_] = b;
    if (--skip_ == 0) {
      // High byte first: 00 18 gives 24 rows.
      rows_ = size_[0] << 8 | size_[1];
      columns_ = size_[2] << 8 | size_[3];
    }
    return;
  }
  if (b == kWindowMagic[matched_]) {
    if (++matched_ == 4) {
      matched_ = 0;
      skip_ = kWindowBytes;
    }
    return;
  }
  if (matched_ == 2 && b == 0xff) {
    in_.push_back(0xff);  // FF FF FF: the first one was typed, a message may follow
    return;
  }
  // Not a message after all: what was held back was typed.
  for (int i = 0; i < matched_; ++i) in_.push_back(kWindowMagic[i]);
  const bool restart = matched_ > 0;
  matched_ = 0;
  // With matched_ now 0 this recurses only once; b itself may begin a message.
  if (restart) {
    Take(b);
    return;
  }
  in_.push_back(b);
}

void RloginPort::Pull() {
  for (int i = 0; i < kMostBytesPerPull && Line().DataWaiting(); ++i) {
    Take(static_cast<uint8_t>(Line().Read()));
  }
}

bool RloginPort::DataWaiting() {
  Pull();
  return !in_.empty();
}

int RloginPort::Read() {
  if (in_.empty()) Pull();
  if (in_.empty()) return 0;
  const int b = in_.front();
  in_.pop_front();
  return b;
}

void RloginPort::Flush() {
  Pull();
  in_.clear();
}

bool RloginPort::CarrierLost() {
  // Keys already queued are delivered before the loss is reported.
  if (!in_.empty()) return false;
  return Line().CarrierLost();
}

}  // namespace doorkit
