// The recording handed to its sink a sealed part at a time.
#include "host/common/runs/run_output.h"

#include <utility>

namespace wumple {

void RunOutput::to(std::unique_ptr<RunSink> sink, const std::string& text, std::size_t sealed) {
  sink_ = std::move(sink);
  kept_ = 0;
  stopped_ = false;
  keep(text, sealed);
}

void RunOutput::keep(const std::string& text, std::size_t sealed) {
  if (!writing() || sealed <= kept_) return;
  std::string why;
  if (sink_->append(std::string_view(text).substr(kept_, sealed - kept_), why)) {
    kept_ = sealed;
    return;
  }
  stopped_ = true;
  if (on_stop) on_stop(sink_->name(), why);
}

}  // namespace wumple
