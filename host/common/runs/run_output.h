// Where a recording goes as it is written, and when: the sealed parts of
// the recording handed to a sink (a file on the desktop, the browser's
// storage in the page) at least once a second, so a killed program leaves
// a whole recording at most a second short. A sink that fails is told of
// once and never written to again: what it kept stays whole, and nothing
// is added after a gap.
//
//   no sink --to()--> writing --append fails--> stopped (told once)
//                        |
//                        +--keep() after each seal: the new sealed bytes
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace wumple {

class RunSink {
 public:
  virtual ~RunSink() = default;
  // Adds `bytes` at the end. False, with the reason in `why`, when they
  // could not all be kept: the sink then holds what it held before them
  // (as near as it can).
  virtual bool append(std::string_view bytes, std::string& why) = 0;
  // What the sink is, for a player's message ("run-....txt").
  virtual std::string name() const = 0;
};

class RunOutput {
 public:
  // The recording goes to `sink` from now on, beginning with `text`'s
  // first `sealed` bytes.
  void to(std::unique_ptr<RunSink> sink, const std::string& text, std::size_t sealed);
  // Hands the sink what was sealed since the last time.
  void keep(const std::string& text, std::size_t sealed);
  bool writing() const { return sink_ != nullptr && !stopped_; }
  bool stopped() const { return stopped_; }
  // The bytes the sink holds.
  std::size_t kept() const { return kept_; }

  // The seal's timer, on the live host's clock: due at most `every`
  // seconds after the last seal.
  bool seal_due(double now) const { return now >= next_seal_; }
  void sealed_at(double now) { next_seal_ = now + every_; }
  double next_seal() const { return next_seal_; }
  void seal_every(double seconds) { every_ = seconds; }

  // Told once when the sink fails: the sink's name and the reason.
  std::function<void(const std::string& name, const std::string& why)> on_stop;

 private:
  std::unique_ptr<RunSink> sink_;
  std::size_t kept_ = 0;
  bool stopped_ = false;
  double every_ = 0.9;
  double next_seal_ = 0;
};

}  // namespace wumple
