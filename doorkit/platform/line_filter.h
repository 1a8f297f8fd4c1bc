// A port that stands on another port (the caller's real line) and changes only
// what passes through it: telnet's commands, the caller's character set.
#pragma once

#include <memory>

#include "doorkit/platform/port.h"

namespace doorkit {

// Forwards each call to the wrapped port, so a subclass overrides only what it alters. Port gives
// some methods default bodies, and one not forwarded here would compile yet hide the line's
// answer: Pending would report 0 while output still waits.
class LineFilter : public Port {
 public:
  // Takes ownership. The pointer must not be null, as the forwards dereference it unchecked.
  explicit LineFilter(std::unique_ptr<Port> line) : line_(std::move(line)) {}

  bool Open(int handshake) override { return line_->Open(handshake); }
  void Close() override { line_->Close(); }
  bool IsOpen() const override { return line_->IsOpen(); }
  void Send(std::string_view bytes) override { line_->Send(bytes); }
  bool DataWaiting() override { return line_->DataWaiting(); }
  int Read() override { return line_->Read(); }
  void Flush() override { line_->Flush(); }
  bool CarrierLost() override { return line_->CarrierLost(); }
  void SetDtr(bool on) override { line_->SetDtr(on); }
  size_t Pending() const override { return line_->Pending(); }
  bool Drain() override { return line_->Drain(); }
  int DrainFd() const override { return line_->DrainFd(); }
  void ReleaseForExec() override { line_->ReleaseForExec(); }
  void TakeBackAfterExec() override { line_->TakeBackAfterExec(); }
  std::string TerminalForHandOver() const override { return line_->TerminalForHandOver(); }
  void AdoptHandedOverTerminal(std::string_view text) override {
    line_->AdoptHandedOverTerminal(text);
  }
  std::optional<bool> CallerUtf8() const override { return line_->CallerUtf8(); }
  // Watches the wrapped line only. Input a subclass has already pulled into its own queue does not
  // make this readable, so check DataWaiting before sleeping on it.
  int WaitFd() const override { return line_->WaitFd(); }
  bool UsesStdio() const override { return line_->UsesStdio(); }

 protected:
  Port& Line() { return *line_; }
  const Port& Line() const { return *line_; }

 private:
  std::unique_ptr<Port> line_;
};

}  // namespace doorkit
